// The register allocators: which host registers they hand out, what they
// evict, and the loads and stores they emit (decoded with capstone, the
// addresses of the CPU's register cells shown by name).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code_fixture.h"
#include "dynarec/regalloc/reg_allocator.h"
#include "machine/sh4/sh4.h"
#include "support/guest_pages.h"

namespace {

using namespace x64;

// Indexed by the host register's encoding number, so 3 is ebx and 12 is r12d, as in iHostReg.
const char* const kHostNames[16] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi",
                                    "r8d", "r9d", "r10d", "r11d", "r12d", "r13d", "r14d", "r15d"};

// Gives each test its own CPU and a local allocator bound to the fixture's recompiler. Tests
// compare two views: the text of the emitted code and the allocator's mapping tables.
class RegAllocTest : public CodeFixture {
 protected:
  void SetUp() override {
    CodeFixture::SetUp();
    cpu = std::make_unique<Sh4Cpu>();
    cpu->Init();
    dynarec.pCpu = cpu.get();
    local.Init(&dynarec);
  }

  // What was emitted since `from`, with the CPU's cells named.
  std::string Emitted(uint32_t from) const {
    // Every cell address is searched for in the disassembly and replaced together with its "dword
    // ptr" prefix, so expected strings hold names and do not depend on where the CPU was
    // allocated.
    std::string text = Text(from);
    auto rename = [&text](const void* cell, const std::string& name) {
      char address[32];
      // The closing bracket is part of the pattern, so an address cannot match as the beginning of
      // a longer one.
      std::snprintf(address, sizeof address, "dword ptr [0x%x]", host::HostAddress32(cell));
      // Repeats until no match is left, because one register may be loaded and stored several
      // times; it ends because the replacement contains no address.
      for (size_t at; (at = text.find(address)) != std::string::npos;)
        text.replace(at, std::strlen(address), "[" + name + "]");
    };
    for (int k = 0; k < 16; ++k) {
      rename(&cpu->R[k], "R" + std::to_string(k));
      rename(&cpu->FR[k], "FR" + std::to_string(k));
      rename(&cpu->XF[k], "XF" + std::to_string(k));
    }
    return text;
  }

  // "R1=r12d* R4=ebx": each mapped guest register, * when dirty; checks
  // that the two tables agree and that only the six registers are used.
  static std::string Mapping(const RegAllocator& a) {
    std::string text;
    for (int g = 0; g < 16; ++g) {
      const int h = a.guestRegs[g].iHostReg;
      EXPECT_EQ(a.guestRegs[g].bMapped != 0, h != kNoReg) << "R" << g;
      if (h == kNoReg) continue;
      EXPECT_EQ(a.hostRegs[h].iGuestReg, g) << "R" << g;
      EXPECT_TRUE(h == 3 || h == 5 || h >= 12) << "host " << h << " is not allocatable";
      if (!text.empty()) text += " ";
      text += "R" + std::to_string(g) + "=" + kHostNames[h] + (a.hostRegs[h].bDirty ? "*" : "");
    }
    // The reverse pass finds what the first cannot: a host register still naming a guest register
    // that has moved elsewhere or is no longer mapped, such as a stale entry left by an eviction.
    for (int h = 0; h < 16; ++h) {
      const int g = a.hostRegs[h].iGuestReg;
      if (g != kNoReg) {
        EXPECT_EQ(a.guestRegs[g].iHostReg, h) << "host " << h;
      }
    }
    return text;
  }

  std::unique_ptr<Sh4Cpu> cpu;
  LocalRegAllocator local;
};

// One allocator call as data, so that a case can list a sequence. kDirty takes its register from
// dst, and kSpill uses no operand.
struct Step {
  enum Kind { kAllocate, kDirty, kSpill } kind;
  int dst = kNoReg, src1 = kNoReg, src2 = kNoReg;
  uint32_t flags = 0;
};

Step Alloc(int dst, int src1, int src2, uint32_t flags = 0) { return {Step::kAllocate, dst, src1, src2, flags}; }
Step Dirty(int r) { return {Step::kDirty, r}; }
Step Spill() { return {Step::kSpill}; }

// Fills all six host registers in allocation order: R0=r12d, R1=r13d, R2=ebx, R3=ebp, R4=r14d,
// R5=r15d. The next new register must therefore evict. They stay clean except for the one passed
// as `dirty`.
std::vector<Step> FillSix(int dirty = kNoReg) {
  std::vector<Step> steps;
  for (int r = 0; r < 6; ++r) steps.push_back(Alloc(r, kNoReg, kNoReg, kDstWriteOnly));
  if (dirty != kNoReg) steps.push_back(Dirty(dirty));
  return steps;
}

struct LocalCase {
  const char* name;
  std::vector<Step> setup;
  std::vector<Step> steps;
  const char* emitted;  // by `steps` only
  const char* mapping;  // after them
};

// The expected registers follow from the order r12, r13, rbx, rbp, r14, r15. In the case with two
// sources in place, R0 and R1 hold r12 and r13, so R6 takes rbx from R2, and as R2 is clean only
// the load appears. In the spill case R5 is the fifth register allocated and so sits in r14.
const std::vector<LocalCase>& LocalCases() {
  static const std::vector<LocalCase> cases = {
      {"write-only flag dropped when dst is also src1", {}, {Alloc(3, 3, kNoReg, kDstWriteOnly)},
       "mov r12d, [R3]", "R3=r12d"},
      {"write-only dst is not loaded", {}, {Alloc(1, 2, kNoReg, kDstWriteOnly)},
       "mov r13d, [R2]", "R1=r12d R2=r13d"},
      {"write-only src1 is not loaded", {}, {Alloc(kNoReg, 5, 6, kSrc1WriteOnly)},
       "mov r13d, [R6]", "R5=r12d R6=r13d"},
      {"src1 that is also src2 is loaded once", {}, {Alloc(kNoReg, 5, 5, kSrc1WriteOnly)},
       "mov r12d, [R5]", "R5=r12d"},
      {"dst that is also src2 is loaded", {}, {Alloc(7, 2, 7, kDstWriteOnly)},
       "mov r12d, [R7]; mov r13d, [R2]", "R2=r13d R7=r12d"},
      {"three operands take the order R12, R13, RBX", {}, {Alloc(1, 2, 3)},
       "mov r12d, [R1]; mov r13d, [R2]; mov ebx, [R3]", "R1=r12d R2=r13d R3=ebx"},
      {"a mapped register stays and is not reloaded", {Alloc(3, kNoReg, kNoReg), Dirty(3)},
       {Alloc(3, 3, kNoReg), Alloc(kNoReg, 3, kNoReg)}, "", "R3=r12d*"},
      {"all six taken: dst evicts the first register not holding a source, storing it",
       FillSix(1), {Alloc(9, 0, kNoReg)}, "mov [R1], r13d; mov r13d, [R9]",
       "R0=r12d R2=ebx R3=ebp R4=r14d R5=r15d R9=r13d"},
      {"a clean victim is not stored", FillSix(), {Alloc(9, 0, kNoReg)}, "mov r13d, [R9]",
       "R0=r12d R2=ebx R3=ebp R4=r14d R5=r15d R9=r13d"},
      {"two sources in place: dst evicts the third register", FillSix(), {Alloc(6, 0, 1)},
       "mov ebx, [R6]", "R0=r12d R1=r13d R3=ebp R4=r14d R5=r15d R6=ebx"},
      {"dst and src1 both evict, src1 avoiding dst's register", FillSix(), {Alloc(7, 8, kNoReg)},
       "mov r12d, [R7]; mov r13d, [R8]", "R2=ebx R3=ebp R4=r14d R5=r15d R7=r12d R8=r13d"},
      {"spill stores only dirty registers and frees them all",
       {Alloc(0, kNoReg, kNoReg, kDstWriteOnly), Alloc(1, kNoReg, kNoReg, kDstWriteOnly),
        Alloc(2, kNoReg, kNoReg, kDstWriteOnly), Alloc(3, kNoReg, kNoReg, kDstWriteOnly),
        Alloc(5, kNoReg, kNoReg, kDstWriteOnly), Dirty(5)},
       {Spill()}, "mov [R5], r14d", ""},
      {"marking -1 or an unmapped register dirty does nothing", {}, {Dirty(kNoReg), Dirty(4)}, "", ""},
  };
  return cases;
}

void RunSteps(RegAllocator& a, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::kAllocate: a.Allocate(step.dst, step.src1, step.src2, step.flags); break;
      case Step::kDirty: a.MarkDirty(step.dst); break;
      case Step::kSpill: a.SpillAll(); break;
    }
  }
}

TEST_F(RegAllocTest, LocalAllocationSequences) {
  for (const LocalCase& c : LocalCases()) {
    SCOPED_TRACE(c.name);
    Restart();
    // Each case's expectations assume empty tables, with r12 handed out first, so no mapping of
    // the previous case may survive to this point.
    local.BeginRegion(nullptr, 0);
    RunSteps(local, c.setup);
    // Taken after the setup steps, so their loads are not part of the compared text.
    const uint32_t from = dynarec.uCodeOffset;
    RunSteps(local, c.steps);
    EXPECT_EQ(Emitted(from), c.emitted);
    EXPECT_EQ(Mapping(local), c.mapping);
  }
}

TEST_F(RegAllocTest, QueriesAnswerForTheGeneralRegisterSetOnly) {
  local.Allocate(1, 2, 3, 0);
  // Continues the order after R1=r12d, R2=r13d and R3=ebx: R4=ebp, R5=r14d, R6=r15d. This is why
  // R6 is looked up as host 15 below.
  local.Allocate(4, 5, 6, 0);  // R12, R13, RBX, RBP, R14, R15 all in use
  local.MarkDirty(6);
  for (int r = 1; r <= 6; ++r) {
    EXPECT_EQ(local.GetMappingKind(r), 1) << "R" << r;  // R12-R15 too: never the old kind 2
    EXPECT_EQ(local.GetHighReg(r), kNoReg);
  }
  EXPECT_EQ(local.GetMappingKind(7), 0);
  EXPECT_EQ(local.GetHostReg(6), 15);
  EXPECT_EQ(local.GetGuestReg(15), 6);
  EXPECT_TRUE(local.IsHostRegInUse(15));
  EXPECT_TRUE(local.IsHostRegDirty(15));
  EXPECT_FALSE(local.IsHostRegDirty(12));
  EXPECT_FALSE(local.IsHostRegInUse(1));  // RCX is never handed out
  EXPECT_EQ(local.GetScratchReg(), kNoReg);
  // With all six taken and no source to protect, the first register in the order, r12 holding R1,
  // is evicted and recorded in iVictim; SpillAll sets that back to 0.
  local.Allocate(7, kNoReg, kNoReg, 0);
  EXPECT_EQ(local.iVictim, 12);
  local.SpillAll();
  EXPECT_EQ(local.iVictim, 0);
  EXPECT_EQ(Mapping(local), "");
}

// Runs the emitted code instead of comparing its text, so a lost store or a missing reload shows
// up as a wrong guest value.
TEST_F(RegAllocTest, EmittedLoadsAndStoresMoveGuestValues) {
  const Mark start = e.Here();
  // The code is called from C++, so the return address already occupies one stack slot on entry.
  e.SetStackSlots(1);
  // These are the six allocatable registers, and System V requires a function to preserve them for
  // its caller.
  for (R64 saved : {rbx, rbp, r12, r13, r14, r15}) e.push(saved);
  // Without the write-only flag R1 is loaded as well as R2, which the add needs because it reads
  // its destination.
  local.Allocate(1, 2, kNoReg, 0);  // R1 += R2
  e.add(Gpr32(local.GetHostReg(1)), Gpr32(local.GetHostReg(2)));
  local.MarkDirty(1);
  local.Allocate(3, kNoReg, kNoReg, kDstWriteOnly);  // R3 = 0x77
  e.mov(Gpr32(local.GetHostReg(3)), 0x77);
  local.MarkDirty(3);
  // R1, R2 and R3 already hold three host registers, so R4 to R6 take the remaining three and R7
  // to R9 have to evict. R7 pushes out R1, whose sum must be stored at that moment or it is lost.
  for (int r = 4; r <= 9; ++r) {  // R4..R9 = R4..R9 + 1, evicting as it goes
    local.Allocate(r, r, kNoReg, 0);
    e.add(Gpr32(local.GetHostReg(r)), 1);
    local.MarkDirty(r);
  }
  // Must come before the pops, which overwrite the host registers that still hold dirty guest
  // values.
  local.SpillAll();
  for (R64 saved : {r15, r14, r13, r12, rbp, rbx}) e.pop(saved);
  e.ret();

  // The cells are filled only after the code was emitted; its loads read them when it runs.
  for (int r = 0; r < 16; ++r) cpu->R[r] = 100 * r;
  Entry<void (*)()>(start)();
  EXPECT_EQ(cpu->R[1], 100u + 200u);
  EXPECT_EQ(cpu->R[2], 200u);
  EXPECT_EQ(cpu->R[3], 0x77u);
  for (int r = 4; r <= 9; ++r) EXPECT_EQ(cpu->R[r], 100u * r + 1) << "R" << r;
  // R10 is used by no step, so a changed value would mean a store to the wrong cell.
  EXPECT_EQ(cpu->R[10], 1000u);
}

// A loop region at 0x8C010000 whose code is placed in guest memory.
class LoopAllocTest : public RegAllocTest {
 protected:
  static constexpr uint32_t kStart = 0x8C010000;

  // The region is built by hand, without the analyzer. Its first node is the entry node, whose
  // uLiveOut tells the allocator which registers are live on entry.
  void SetUp() override {
    RegAllocTest::SetUp();
    code = pages.Map(kStart);
    loop.Init(&dynarec);
    region.uStart = kStart;
    region.nodes[0] = &entry;
    entry.eKind = E_NODE_ENTRY;
  }
  // Puts the opcodes at the region's start; all are present except those
  // from `absentFrom` on.
  void Place(const std::vector<uint16_t>& opcodes, size_t absentFrom = SIZE_MAX) {
    for (size_t k = 0; k < opcodes.size(); ++k) {
      std::memcpy(code + 2 * k, &opcodes[k], 2);
      region.present[k] = k < absentFrom;
    }
    // uEnd is the address of the last opcode, not the one after it: nine opcodes give kStart + 16.
    // Absent opcodes at the end still count towards it.
    region.uEnd = kStart + 2 * static_cast<uint32_t>(opcodes.size() - 1);
  }

  GuestPages pages;
  uint8_t* code = nullptr;
  LoopRegAllocator loop;
  RegionInfo region;
  RegionNode entry;
};

// SH-4 encodings.
constexpr uint16_t AddR4R0 = 0x304C;  // add r4,r0: R4 read in m, R0 in n (not counted)
constexpr uint16_t MovR4R0 = 0x6043;  // mov r4,r0
constexpr uint16_t MovR1R0 = 0x6013;  // mov r1,r0
// The register number goes into bits 8 to 11, so Dt(5) is 0x4510.
constexpr uint16_t Dt(int n) { return static_cast<uint16_t>(0x4010 | n << 8); }

// The ranking decides the host register: the loop allocator hands out rbx first and r12 second, so
// R1 with 7 gets ebx and R4 with 6 gets r12d. R5 gets nothing, as its only use is marked absent.
TEST_F(LoopAllocTest, MostUsedRegistersWithTheLiveOnEntryBonus) {
  // R4 six times, R1 twice, R0 only in n fields; a DT R5 outside the region.
  Place({AddR4R0, AddR4R0, MovR4R0, MovR4R0, Dt(4), Dt(4), MovR1R0, MovR1R0, Dt(5)}, 8);
  entry.uLiveOut = 1u << 1;  // R1 live on entry: 2 + 5 = 7 beats R4's 6

  const uint32_t from = dynarec.uCodeOffset;
  loop.BeginRegion(&region, 0);
  EXPECT_EQ(Emitted(from), "mov ebx, [R1]; mov r12d, [R4]");
  EXPECT_EQ(Mapping(loop), "R1=ebx* R4=r12d*");
  EXPECT_EQ(loop.GetHostReg(0), kNoReg);
  EXPECT_EQ(loop.GetHostReg(5), kNoReg);

  // The normal copy of a guarded loop is entered with them loaded.
  const uint32_t mode1 = dynarec.uCodeOffset;
  // Mode 1 sets up the same mapping as mode 0 but emits no loads.
  loop.BeginRegion(&region, 1);
  EXPECT_EQ(Emitted(mode1), "");
  EXPECT_EQ(Mapping(loop), "R1=ebx* R4=r12d*");

  // The assignment holds for the whole region; the spill stores them all.
  loop.Allocate(7, 8, 9, 0);
  EXPECT_EQ(loop.GetHostReg(7), kNoReg);
  const uint32_t spill = dynarec.uCodeOffset;
  loop.SpillAll();
  // Both are stored although the test never called MarkDirty, because BeginRegion marks each
  // assigned register dirty.
  EXPECT_EQ(Emitted(spill), "mov [R1], ebx; mov [R4], r12d");
  EXPECT_EQ(Mapping(loop), "");
}

// The spill stores every assigned register, so one that was not loaded would write an unrelated
// host value into its cell. R4 is counted twice and R1 once, which puts R4 in ebx.
TEST_F(LoopAllocTest, NothingLiveOnEntryStillLoadsWhatWillBeStoredBack) {
  Place({AddR4R0, MovR4R0, MovR1R0});
  entry.uLiveOut = 0;
  const uint32_t from = dynarec.uCodeOffset;
  loop.BeginRegion(&region, 0);
  EXPECT_EQ(Emitted(from), "mov ebx, [R4]; mov r12d, [R1]");
  EXPECT_EQ(Mapping(loop), "R1=r12d* R4=ebx*");
}

TEST_F(LoopAllocTest, SixRegistersAtMostInTheLoopOrderWithTiesByNumber) {
  // Counts: R1 8, R2 7, R3 6, R9 6, R4 5, R5 4, R6 3 ... R8 1.
  std::vector<uint16_t> opcodes;
  // Indexed by guest register. Ranked by count this gives R1, R2, R3, R9, R4, R5, which take rbx,
  // r12, r13, r14, r15, rbp in turn. R3 and R9 tie at 6 and the lower number goes first; R6 with 3
  // is the first left out.
  const int counts[16] = {0, 8, 7, 6, 5, 4, 3, 2, 1, 6, 0, 0, 0, 0, 0, 0};
  for (int r = 1; r < 16; ++r)
    for (int k = 0; k < counts[r]; ++k) opcodes.push_back(Dt(r));
  Place(opcodes);
  entry.uLiveOut = 0;
  loop.BeginRegion(&region, 1);
  EXPECT_EQ(Mapping(loop), "R1=ebx* R2=r12d* R3=r13d* R4=r15d* R5=ebp* R9=r14d*");
}

// Both FPU allocators accept the same calls as the general ones but never report a mapping, even
// for a register just allocated and marked dirty, so a spill has nothing to store.
TEST_F(RegAllocTest, FpuAllocatorsKeepEveryFrRegisterInMemory) {
  LocalFpuRegAllocator fpuLocal;
  fpuLocal.Init(&dynarec);
  g_LoopFpuRegAllocator.Init(&dynarec);
  for (FpuRegAllocator* fpu : {static_cast<FpuRegAllocator*>(&fpuLocal),
                               static_cast<FpuRegAllocator*>(&g_LoopFpuRegAllocator)}) {
    fpu->Allocate(1, 2, 3, 0);
    fpu->MarkDirty(1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(fpu->GetXmmReg(i), kNoReg);
    for (int x = 0; x < 16; ++x) EXPECT_FALSE(fpu->IsRegInUse(x));
    const uint32_t from = dynarec.uCodeOffset;
    fpu->SpillAll();
    EXPECT_EQ(Emitted(from), "");
  }
}

// In all four calls the host register comes first and the guest register second, for loads and
// stores alike. FR number 18 is 16 + 2 and therefore reaches XF2.
TEST_F(RegAllocTest, GuestRegisterCellSequences) {
  dynarec.EmitLoadGuestReg(12, 3);
  dynarec.EmitStoreGuestReg(3, 15);
  dynarec.EmitLoadFr(1, 3);
  dynarec.EmitStoreFr(9, 18);  // FR 16-31 are the other bank
  EXPECT_EQ(Emitted(0), "mov r12d, [R3]; mov [R15], ebx; movss xmm1, [FR3]; movss [XF2], xmm9");
}

}  // namespace
