// The qemu-sh4 differential's cases (tests/guest/diff_*.S), recompiled: each
// body runs from its own address in RAM, followed by SLEEP, on the whole
// machine frame by frame, and must end as qemu-sh4 ends it (or with the
// case's EXPECT value; values that point into the body are compared
// relative to where each ran). Every body runs 13 times, so its block runs while
// profiled and again once it is compiled for direct RAM access.
#include <string>
#include <vector>

#include "recompiler_fixture.h"
#include "support/sh4_diff_program.h"

namespace {

using namespace sh4diff;

constexpr uint32_t kBodies = 0x8C200000;
constexpr uint16_t kSleep = 0x001B;
constexpr int kRuns = 13;
// PC-relative results (MOVA, return addresses) reach this far past a body.
constexpr uint32_t kPcReach = 0x400;
constexpr uint32_t kMaxFrames = 50;

class QemuDiffTest : public RecompilerTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    RecompilerTest::SetUp();
    g_uSpeedPercent = 1;  // short frames: a sleeping CPU ends one soon
    g_uCyclesPerFrame = CyclesPerFrameFor(g_uSpeedPercent);
  }

  // The case's starting state, as sh4run gives it: SR holds only T and S,
  // the banks follow SR and FPSCR.
  void Start(const Case& c, uint32_t at) {
    Sh4Cpu& cpu = this->cpu();
    cpu.SR = c.initial[kSr] & (sh4diff::kSrT | sh4diff::kSrS);
    cpu.SwitchRegisterBank();
    cpu.FPSCR = c.initial[kFpscr] & kFpscrMask;
    cpu.uMxcsr = (cpu.FPSCR & kFpscrRm) ? kMxcsrTruncate : kMxcsrNearest;
    cpu.SwitchFpuBank();
    for (uint32_t r = 0; r < 16; ++r) {
      cpu.R[r] = c.initial[kR0 + r];
      cpu.FR[r] = c.initial[kFr0 + r];
      cpu.XF[r] = c.initial[kXf0 + r];
    }
    for (uint32_t& r : cpu.R_BANK) r = 0;
    cpu.PR = c.initial[kPr];
    cpu.GBR = c.initial[kGbr];
    cpu.MACH = c.initial[kMach];
    cpu.MACL = c.initial[kMacl];
    cpu.FPUL = c.initial[kFpul];
    cpu.SSR = cpu.SPC = cpu.SGR = cpu.VBR = cpu.DBR = 0;
    cpu.PC = at;
    cpu.bSleeping = 0;
    const std::vector<uint8_t> scratch = program_.ScratchInitial();
    std::memcpy(GetRamPointer(program_.Scratch()), scratch.data(), scratch.size());
  }

  // The end state; register values that point into the body's own range
  // (at `at`) are moved to where qemu ran it (`runAt`).
  Outcome Finish(uint32_t at, uint32_t runAt) {
    Sh4Cpu& cpu = this->cpu();
    Outcome o;
    o.words.assign(kContextWords, 0);
    for (uint32_t r = 0; r < 16; ++r) {
      o.words[kR0 + r] = cpu.R[r];
      o.words[kFr0 + r] = cpu.FR[r];
      o.words[kXf0 + r] = cpu.XF[r];
    }
    o.words[kPr] = cpu.PR;
    for (uint32_t field = kR0; field <= kPr; ++field)
      if (o.words[field] - at < kPcReach) o.words[field] += runAt - at;
    o.words[kGbr] = cpu.GBR;
    o.words[kMach] = cpu.MACH;
    o.words[kMacl] = cpu.MACL;
    o.words[kFpscr] = cpu.FPSCR;
    o.words[kFpul] = cpu.FPUL;
    o.t = cpu.uT & 1;
    o.s = (cpu.SR & sh4diff::kSrS) ? 1 : 0;
    const uint8_t* scratch = GetRamPointer(program_.Scratch());
    o.scratch.assign(scratch, scratch + kScratchSize);
    return o;
  }

  // The type of the block published for a guest address.
  uint32_t TypeOfBlockAt(uint32_t address) {
    const uint32_t entry = dynarec().ReadLookupSlot(address);
    if (entry == 0) return ~0u;
    const BlockHeader* header = reinterpret_cast<const BlockHeader*>(entry - sizeof(BlockHeader));
    return reinterpret_cast<const BlockRecord*>(static_cast<uintptr_t>(header->uRecord))->eType;
  }

  Program program_;
};

TEST_P(QemuDiffTest, RecompilerMatchesQemu) {
  ASSERT_TRUE(program_.Load(GetParam())) << "missing " << GetParam() << ".bin";
  const std::vector<Case>& cases = program_.Cases();
  std::string error;
  const std::vector<Outcome> qemu = program_.RunQemu(error);
  ASSERT_EQ(qemu.size(), cases.size()) << error;

  // Every body at its own address, keeping its address modulo 4.
  std::vector<uint32_t> at;
  uint32_t next = kBodies;
  for (const Case& c : cases) {
    at.push_back(next);
    std::memcpy(GetRamPointer(next), c.body.data(), c.body.size());
    GuestWrite16(next + c.length, kSleep);
    next = (next + c.length + 2 + 3) & ~3u;
  }

  uint32_t failed = 0;
  uint32_t direct = 0;
  for (uint32_t index = 0; index < cases.size(); ++index) {
    for (int run = 0; run < kRuns; ++run) {
      Start(cases[index], at[index]);
      uint32_t frames = 0;
      while (!cpu().bSleeping && frames++ < kMaxFrames) dynarec().RunFrame();
      std::vector<std::string> problems;
      if (cpu().PC != at[index] + cases[index].length + 2)
        problems.push_back("stopped at " + Hex32(cpu().PC) + ", not after the body's SLEEP");
      for (std::string& line : program_.Differences(index, qemu[index], Finish(at[index], cases[index].runAt), "recompiled")) problems.push_back(line);
      if (problems.empty()) continue;
      if (++failed <= 20) {
        std::string message = program_.Describe(index) + " run " + std::to_string(run + 1);
        for (const std::string& problem : problems) message += "\n  " + problem;
        ADD_FAILURE() << message;
      }
      break;
    }
    direct += TypeOfBlockAt(at[index]) == E_BLOCK_SYSTEM_MEM_ACCESS ? 1 : 0;
  }
  EXPECT_EQ(failed, 0u) << "of " << cases.size() << " cases";
  // The bodies reach only RAM: after their counted runs, each block starting
  // at a body runs in its direct-RAM form.
  EXPECT_EQ(direct, cases.size());
}

INSTANTIATE_TEST_SUITE_P(Programs, QemuDiffTest, ::testing::Values("diff_integer", "diff_system", "diff_fpu"));

}  // namespace
