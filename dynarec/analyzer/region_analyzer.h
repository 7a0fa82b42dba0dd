// The region analyzer: decides which guest instructions one block covers
// and describes them for the compiler. From the address where the dispatcher
// missed it walks the code forward within a fixed span, following branches;
// a walk that closes a loop onto the start gives a loop region, anything
// else the straight run up to the first branch. The region is then cut into
// basic-block nodes with edges, loops, register use and liveness, and for
// loop regions the registers known to hold system-RAM addresses.
#pragma once

#include <cstdint>
#include <memory>

#include "dynarec/analyzer/div_idiom_detector.h"
#include "dynarec/analyzer/region_info.h"

class Sh4Cpu;
struct InstructionForm;

// Instruction-form slots with successors of their own.
constexpr uint32_t kSlotMovRR = 3;
constexpr uint32_t kSlotBf = 102;
constexpr uint32_t kSlotBfS = 103;
constexpr uint32_t kSlotBt = 104;
constexpr uint32_t kSlotBtS = 105;
constexpr uint32_t kSlotBra = 106;

// Where control goes after an instruction. An address with bit 0 set is a
// branch target, which starts a basic block.
struct Successors {
  uint32_t uCount = 0;
  uint32_t aAddress[2] = {};
};

class RegionAnalyzer;
using SuccessorFn = void (*)(const RegionAnalyzer& analyzer, uint32_t opcode,
                             const InstructionForm* form, uint32_t pc, Successors& out);

class RegionAnalyzer {
 public:
  RegionAnalyzer() = default;
  ~RegionAnalyzer() { Release(); }
  RegionAnalyzer(const RegionAnalyzer&) = delete;
  RegionAnalyzer& operator=(const RegionAnalyzer&) = delete;

  // The walk goes at most 2 x instructionCount bytes past the start.
  void Init(Sh4Cpu* cpu, uint32_t instructionCount);
  void Release();
  // Finds the region starting at `pc`; each call replaces the last region.
  RegionInfo* FindRegion(uint32_t pc);
  // Nodes, edges, loops, order, register use, liveness and, for a loop
  // region, the RAM-address masks. Returns the first block node.
  RegionNode* Analyze(RegionInfo* info);

  SuccessorFn pfnSuccessors[256] = {};  // by instruction-form slot
  uint8_t bInitialized = 0;
  Sh4Cpu* pCpu = nullptr;
  uint32_t uSpan = 0;
  RegionInfo region;
  std::unique_ptr<DivIdiomDetector> pDivDetector;
  uint8_t bFollowBranches = 0;  // the branch callbacks report their targets

 private:
  const InstructionForm* FormAt(uint32_t address, uint32_t& opcode) const;
  void Walk(uint32_t pc);
  void Discover(uint32_t start, uint32_t stop);
  bool BranchIntoDelaySlot() const;
  bool BuildNodes(RegionInfo& info);
  void BuildEdges(RegionInfo& info);
  void FindLoops(RegionInfo& info);
  bool OrderNodes(RegionInfo& info);
  void FindRegisterUse(RegionInfo& info);
  void FindLiveness(RegionInfo& info);
  void FindRamRegs(RegionInfo& info);
};
