// The region analyzer on SH-4 code assembled with the cross binutils
// (tests/guest/region_cases.S): where regions start and end, their nodes,
// edges and loops, register liveness, the RAM-address registers of loop
// regions, and the division idiom.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dynarec/analyzer/region_analyzer.h"
#include "machine/sh4/sh4.h"
#include "support/guest_pages.h"

namespace {

constexpr uint32_t kOrigin = 0x8C010000;
constexpr uint32_t kCaseSize = 0x200;

uint32_t CaseAddress(uint32_t k) { return kOrigin + kCaseSize * k; }

std::string RegisterList(uint32_t mask) {
  std::string text;
  for (int r = 0; r < 16; ++r) {
    if (!(mask >> r & 1)) continue;
    if (!text.empty()) text += ",";
    text += "R" + std::to_string(r);
  }
  return "{" + text + "}";
}

class RegionAnalyzerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(VELORUND_BINARY_DIR "/guest/region_cases.bin", std::ios::binary);
    const std::vector<char> code{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(code.size(), 0x2600u) << "region_cases.bin missing or short";
    std::memcpy(pages.Map(kOrigin), code.data(), code.size());
    cpu = std::make_unique<Sh4Cpu>();
    cpu->Init();
    analyzer.Init(cpu.get(), 100);
  }

  RegionInfo& Find(uint32_t address) {
    RegionInfo* info = analyzer.FindRegion(address);
    analyzer.Analyze(info);
    return *info;
  }

  // One line per block node, addresses relative to `base`: its range, its
  // flags, its successors (node numbers, X for the exit) and live-in set.
  static std::string Nodes(const RegionInfo& info, uint32_t base) {
    std::string text;
    for (uint32_t i = 1; i + 1 < info.uNodeCount; ++i) {
      const RegionNode& node = *info.nodes[i];
      text += std::to_string(node.uStart - base) + "-" + std::to_string(node.uEnd - base);
      if (node.uFlags & E_NODE_LOOP_HEADER) text += " header";
      if (node.uFlags & E_NODE_IN_LOOP) text += " loop";
      text += " ->";
      for (const RegionNode* to : node.successors) {
        text += " ";
        text += to->eKind == E_NODE_EXIT ? "X" : std::to_string(to - info.nodes[0]);
      }
      text += " in" + RegisterList(node.uLiveIn) + "\n";
    }
    return text;
  }

  GuestPages pages;
  std::unique_ptr<Sh4Cpu> cpu;
  RegionAnalyzer analyzer;
};

struct RegionCase {
  const char* name;
  uint32_t caseNumber;
  uint32_t startOffset;  // where the dispatcher missed, in the case
  uint32_t endOffset;    // the region's last instruction
  const char* nodes;     // as Nodes() prints them
  uint32_t liveOnEntry;
};

uint32_t Regs(std::initializer_list<int> numbers) {
  uint32_t mask = 0;
  for (int r : numbers) mask |= 1u << r;
  return mask;
}

const std::vector<RegionCase>& RegionCases() {
  static const std::vector<RegionCase> cases = {
      {"copy loop closes onto its start", 0, 0, 4, "0-4 header loop -> 1 X in{R4,R5}\n", Regs({4, 5})},
      {"the same loop entered at DT is a straight run", 0, 2, 4, "2-4 -> X in{R5}\n", Regs({5})},
      {"loop with a branch around one instruction", 1, 0, 10,
       "0-4 header loop -> 2 3 in{R4,R5,R6}\n"
       "6-6 loop -> 3 in{R0,R4,R5,R6}\n"
       "8-10 loop -> 1 X in{R4,R5,R6}\n",
       Regs({4, 5, 6})},
      {"loop ending in a delayed branch keeps its slot", 3, 0, 8,
       "0-8 header loop -> 1 X in{R4,R5,R6,R7}\n", Regs({4, 5, 6, 7})},
      {"a forward branch alone: the run stops at it", 4, 0, 2, "0-2 -> X in{R1}\n", Regs({1})},
      {"a branch into a delay slot: the run stops at the first branch", 5, 0, 2,
       "0-2 -> X in{R5}\n", Regs({5})},
      {"no branch: 101 instructions", 6, 0, 200, "0-200 -> X in{R0}\n", Regs({0})},
      {"a delayed branch at start + 200 keeps its slot", 7, 0, 202, "0-202 -> X in{}\n", 0},
      {"JSR ends the region after its slot", 8, 0, 4, "0-4 -> X in{R1}\n", Regs({1})},
      {"RTS ends the region after its slot", 9, 0, 4, "0-4 -> X in{}\n", 0},
      {"SLEEP ends the region", 10, 0, 2, "0-2 -> X in{}\n", 0},
      {"TRAPA ends the region", 11, 0, 2, "0-2 -> X in{}\n", 0},
      {"LDS to FPSCR ends the region", 12, 0, 2, "0-2 -> X in{R1}\n", Regs({1})},
      {"FRCHG ends the region", 13, 0, 2, "0-2 -> X in{}\n", 0},
      {"FSCHG ends the region", 14, 0, 2, "0-2 -> X in{}\n", 0},
      {"a division idiom is walked whole", 15, 0, 132, "0-132 -> X in{R0,R1,R2}\n", Regs({0, 1, 2})},
  };
  return cases;
}

TEST_F(RegionAnalyzerTest, RegionsNodesLoopsAndLiveness) {
  for (const RegionCase& c : RegionCases()) {
    SCOPED_TRACE(c.name);
    const uint32_t base = CaseAddress(c.caseNumber);
    const RegionInfo& info = Find(base + c.startOffset);
    EXPECT_EQ(info.uStart, base + c.startOffset);
    EXPECT_EQ(info.uEnd, base + c.endOffset);
    for (uint32_t a = info.uStart; a <= info.uEnd; a += 2) EXPECT_TRUE(info.IsPresent(a)) << a - base;
    EXPECT_FALSE(info.IsPresent(info.uEnd + 2));
    EXPECT_EQ(Nodes(info, base), c.nodes);
    EXPECT_EQ(RegisterList(info.nodes[0]->uLiveOut), RegisterList(c.liveOnEntry)) << "live on entry";
    // Reverse post-order: the entry first, the exit last, every node once.
    EXPECT_EQ(info.ordered[0], info.nodes[0]);
    EXPECT_EQ(info.ordered[info.uNodeCount - 1]->eKind, E_NODE_EXIT);
    for (uint32_t i = 0; i < info.uNodeCount; ++i) EXPECT_EQ(info.ordered[i]->iOrder, int32_t(i));
  }
}

TEST_F(RegionAnalyzerTest, GenAndKillFollowTheFirstAccess) {
  // Diamond loop: mov.l @r4+,r0 writes R0 before anything reads it; the
  // cmp/eq #0,r0 after it does not make it read first. add r0,r6 reads both.
  const uint32_t base = CaseAddress(1);
  const RegionInfo& info = Find(base);
  ASSERT_EQ(info.uNodeCount, 5u);
  EXPECT_EQ(RegisterList(info.nodes[1]->uGen), "{R4}");
  EXPECT_EQ(RegisterList(info.nodes[1]->uKill), "{R0}");
  EXPECT_EQ(info.nodes[1]->regUse[0].uFirstUse, base);
  EXPECT_EQ(RegisterList(info.nodes[2]->uGen), "{R0,R6}");
  EXPECT_EQ(RegisterList(info.nodes[2]->uKill), "{}");
  EXPECT_EQ(RegisterList(info.nodes[3]->uGen), "{R5}");
  // R0 is live into the add but dead around the loop's back edge.
  EXPECT_EQ(RegisterList(info.nodes[1]->uLiveOut), "{R0,R4,R5,R6}");
  EXPECT_EQ(RegisterList(info.nodes[3]->uLiveOut), "{R4,R5,R6}");
}

struct RamCase {
  const char* name;
  uint32_t caseNumber;
  std::vector<std::pair<int, uint32_t>> registers;  // values at compile time
  uint32_t entryMask;
  std::vector<std::pair<uint32_t, uint32_t>> masks;  // (offset, registers known there)
};

TEST_F(RegionAnalyzerTest, RamAddressRegistersOfLoopRegions) {
  const std::vector<RamCase> cases = {
      {"a post-incremented RAM pointer", 0, {{4, 0x8C100000}, {5, 8}}, Regs({4}), {{0, Regs({4})}}},
      {"any RAM mirror counts", 0, {{4, 0x0D100000}, {5, 8}}, Regs({4}), {{4, Regs({4})}}},
      // R5 holds a RAM address all along, but is no address register.
      {"a pointer outside RAM does not", 0, {{4, 0xA5000000}, {5, 0x8C000000}}, 0, {{0, Regs({5})}}},
      {"RAM in a register the loop never uses as an address", 1, {{4, 0x8C000000}, {6, 0x8C000000}},
       Regs({4}), {{6, Regs({4, 6})}}},
      {"a store through a copy checks the copy's source", 2, {{4, 0x8C100000}, {1, 0x8C000000}},
       Regs({4}), {{0, Regs({1, 4})}, {2, Regs({1, 3, 4})}, {4, Regs({1, 3, 4})}}},
      {"a register reloaded inside the loop loses the property", 3,
       {{4, 0x8C100000}, {6, 0x8C200000}, {7, 0x8C000000}}, Regs({6}),
       {{0, Regs({6, 7})}, {2, Regs({6, 7})}, {4, Regs({6, 7})}, {8, Regs({6, 7})}}},
  };
  for (const RamCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t& r : cpu->R) r = 0;
    for (const auto& [r, value] : c.registers) cpu->R[r] = value;
    const uint32_t base = CaseAddress(c.caseNumber);
    const RegionInfo& info = Find(base);
    ASSERT_TRUE(info.nodes[1]->uFlags & E_NODE_LOOP_HEADER);
    EXPECT_EQ(RegisterList(info.nodes[0]->uRamRegs), RegisterList(c.entryMask));
    for (const auto& [offset, known] : c.masks) {
      uint32_t mask = 0;
      for (uint32_t r = 0; r < 16; ++r) mask |= info.IsRamAddressReg(r, base + offset) ? 1u << r : 0;
      EXPECT_EQ(RegisterList(mask), RegisterList(known)) << "at +" << offset;
    }
    EXPECT_FALSE(info.IsRamAddressReg(4, info.uEnd + 2));
  }
}

TEST_F(RegionAnalyzerTest, StraightRegionsKnowNoRamRegisters) {
  cpu->R[1] = 0x8C000000;
  const RegionInfo& info = Find(CaseAddress(4));
  EXPECT_EQ(info.nodes[0]->uRamRegs, 0u);
  EXPECT_FALSE(info.IsRamAddressReg(1, info.uStart));
}

TEST_F(RegionAnalyzerTest, DivisionIdiomNeedsOneRegisterSetThroughout) {
  struct MatchCase {
    const char* name;
    uint32_t address;
    uint32_t length;
    uint32_t isSigned;
  };
  const MatchCase cases[] = {
      {"DIV0U and 32 pairs", CaseAddress(15), 65, 0},
      {"DIV0S and 32 pairs", CaseAddress(16), 65, 1},
      {"one DIV1 replaced", CaseAddress(17), 0, 0},
      {"the last pair rotates another register", CaseAddress(18), 0, 0},
      {"DIV0S names other registers", CaseAddress(19), 0, 0},
      {"starting at the first ROTCL", CaseAddress(15) + 2, 0, 0},
      {"a loop, not a division", CaseAddress(0), 0, 0},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t flag = 7;
    EXPECT_EQ(analyzer.pDivDetector->Match(c.address, &flag), c.length);
    if (c.length > 0) {
      EXPECT_EQ(flag, c.isSigned);
    }
  }
  DivIdiom idiom{};
  ASSERT_TRUE(analyzer.pDivDetector->Read(CaseAddress(16), idiom));
  EXPECT_EQ(idiom.q, 1u);
  EXPECT_EQ(idiom.d, 0u);
  EXPECT_EQ(idiom.r, 2u);
  EXPECT_TRUE(idiom.isSigned);

  // Without a match the instructions are walked one by one, to the same end.
  const RegionInfo& broken = Find(CaseAddress(17));
  EXPECT_EQ(broken.uEnd, CaseAddress(17) + 132);
}

// Code copied from the cases to the top of the address space, where the
// next address after the last halfword wraps round to 0: each region stops
// at the end of the space, and finding one ends.
TEST_F(RegionAnalyzerTest, RegionsStopAtTheEndOfTheAddressSpace) {
  constexpr uint32_t kTop = 0xFFFF0000;
  struct Piece {
    uint32_t to;
    uint32_t caseNumber;
    uint32_t offset;
    uint32_t bytes;
  };
  struct TopCase {
    const char* name;
    std::vector<Piece> pieces;
    uint32_t start;
    uint32_t end;
    const char* nodes;  // relative to the start
  };
  const TopCase cases[] = {
      {"a straight run ends at the last halfword", {{0xFFFFFF80, 6, 0, 128}}, 0xFFFFFF80, 0xFFFFFFFE,
       "0-126 -> X in{R0}\n"},
      {"a start whose span passes the end", {{0xFFFFFF80, 6, 0, 128}}, 0xFFFFFFF0, 0xFFFFFFFE,
       "0-14 -> X in{R0}\n"},
      {"no instruction in the last halfword", {}, 0xFFFFFFFE, 0xFFFFFFFE, ""},
      {"a loop whose delay slot is the last halfword", {{0xFFFFFFF6, 3, 0, 10}}, 0xFFFFFFF6, 0xFFFFFFFE,
       "0-8 header loop -> 1 X in{R4,R5,R6,R7}\n"},
      // nop at 0xFFFFFFFC, rts at 0xFFFFFFFE: its slot would be at 0.
      {"a delayed branch in the last halfword is left out", {{0xFFFFFF36, 6, 0, 198}, {0xFFFFFFFC, 9, 0, 4}},
       0xFFFFFF36, 0xFFFFFFFC, "0-198 -> X in{R0}\n"},
      // DIV0U and 31 pairs below the end, the last pair at address 0: no
      // idiom, the instructions are walked one by one up to the end.
      {"a division idiom across the end is none", {{0xFFFFFFC0, 15, 0, 64}, {0, 15, 64, 70}}, 0xFFFFFFC0,
       0xFFFFFFFE, "0-62 -> X in{R0,R1,R2}\n"},
  };
  for (const TopCase& c : cases) {
    SCOPED_TRACE(c.name);
    pages.Map(kTop);  // fresh zeroed pages for each case
    pages.Map(0);
    for (const Piece& piece : c.pieces)
      std::memcpy(pages.Host(piece.to), pages.Host(CaseAddress(piece.caseNumber) + piece.offset), piece.bytes);
    const RegionInfo& info = Find(c.start);
    EXPECT_EQ(info.uStart, c.start);
    EXPECT_EQ(info.uEnd, c.end);
    EXPECT_EQ(Nodes(info, c.start), c.nodes);
    for (uint64_t a = c.start; a <= c.end; a += 2) {
      EXPECT_EQ(info.IsPresent(static_cast<uint32_t>(a)), *c.nodes != '\0') << std::hex << a;
    }
    EXPECT_FALSE(info.IsPresent(0));
  }
  // The last case's pages still hold the idiom split across the end.
  EXPECT_EQ(analyzer.pDivDetector->Match(0xFFFFFFC0, nullptr), 0u);
}

TEST_F(RegionAnalyzerTest, EachRegionReplacesTheLast) {
  const RegionInfo& first = Find(CaseAddress(1));
  EXPECT_EQ(first.uNodeCount, 5u);
  const RegionInfo& second = Find(CaseAddress(9));
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.uNodeCount, 3u);
  EXPECT_EQ(second.nodes[1]->uFlags, 0u);
  EXPECT_EQ(second.nodes[1]->predecessors.size(), 1u);
}

}  // namespace
