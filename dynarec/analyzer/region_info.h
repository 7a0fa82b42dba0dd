// The description of one region of guest code that the region analyzer
// hands to the compiler: which instructions it covers, its basic-block
// nodes, register liveness and the registers known to hold RAM addresses.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

constexpr uint32_t kRegionSlots = 700;  // instruction slots from uStart
constexpr uint32_t kRegionNodes = 200;

enum RegionNodeKind : uint32_t {
  E_NODE_ENTRY = 0,  // node 0, start and end 0
  E_NODE_EXIT = 1,   // the last node, start and end all ones
  E_NODE_BLOCK = 2,
};

enum RegionNodeFlags : uint32_t {
  E_NODE_IN_LOOP = 1,
  E_NODE_LOOP_HEADER = 2,
};

struct RegionNode {
  struct RegisterUse {
    uint8_t bUsed;        // the node accesses the register
    uint32_t uFirstUse;   // address of the first instruction that does
  };

  uint32_t eKind = E_NODE_BLOCK;
  uint32_t uStart = 0;     // first instruction
  uint32_t uEnd = 0;       // last instruction
  uint32_t uKill = 0;      // registers first written without being read
  uint32_t uGen = 0;       // registers first read
  int32_t iOrder = -1;     // depth-first order number
  uint32_t uLiveIn = 0;    // registers live at the node's start
  uint32_t uLiveOut = 0;   // registers live at its end (entry node: on entry to the region)
  uint32_t uFlags = 0;     // RegionNodeFlags
  uint32_t uRamRegs = 0;   // registers holding RAM addresses at the end
  uint8_t bVisited = 0;
  RegisterUse regUse[16] = {};
  std::vector<RegionNode*> successors;
  std::vector<RegionNode*> predecessors;
};

struct RegionInfo {
  std::bitset<kRegionSlots> present;     // bit (a - uStart) / 2: a is in the region
  std::bitset<kRegionSlots> blockStart;  // a basic block starts at that instruction
  uint32_t uStart = 0;  // first instruction
  uint32_t uEnd = 0;    // last instruction (inclusive)
  uint32_t ramRegMasks[kRegionSlots] = {};
  std::unique_ptr<RegionNode[]> nodePool;  // kRegionNodes nodes, made by RegionAnalyzer::Init
  uint32_t uNodesUsed = 0;
  RegionNode* nodes[kRegionNodes] = {};
  RegionNode* ordered[kRegionNodes] = {};
  uint32_t uNodeCount = 0;
  uint32_t uStop = 0;  // the walk goes no further than this address

  // The instruction at `address` belongs to the region.
  bool IsPresent(uint32_t address) const { return Bit(present, address); }
  // A basic block begins at `address`.
  bool IsBlockStart(uint32_t address) const { return Bit(blockStart, address); }
  // The instruction at `address` is the last of its basic block.
  bool EndsBlock(uint32_t address) const {
    return IsPresent(address) && (!IsPresent(address + 2) || IsBlockStart(address + 2));
  }
  // Register r is known to hold a system-RAM address just before the
  // instruction at `address` (loop regions only).
  bool IsRamAddressReg(uint32_t r, uint32_t address) const {
    if (address < uStart || address > uEnd) return false;
    const uint32_t slot = (address - uStart) / 2;
    return slot < kRegionSlots && (ramRegMasks[slot] >> r & 1) != 0;
  }

 private:
  bool Bit(const std::bitset<kRegionSlots>& set, uint32_t address) const {
    if (address < uStart || address > uEnd) return false;
    const uint32_t slot = (address - uStart) / 2;
    return slot < kRegionSlots && set[slot];
  }
};
