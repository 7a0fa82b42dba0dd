// The floating-point translators against the interpreter's handlers, under
// the guest's SSE word: random opcodes of every translated form, operands
// mixed with signed zeros, infinities, NaNs with payloads and denormals,
// under PR, SZ, RM 0 and 1 and both FR banks, memory forms on each path.
// Bit-exact with the handler, but for the results each engine keeps its
// own way (FTRC out of range, FDIV by zero) and the sums that round at each
// step here (FMAC, FIPR, FTRV, FSRRA), which follow a scalar
// single-precision model in the Parts' order. Also: modes fixed when a
// block is compiled.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dynarec/translator_frame.h"
#include "host/sse_control.h"
#include "jit_machine.h"
#include "machine/memory/guest_access.h"

namespace {

using namespace x64;

constexpr uint32_t kArea = 0x8C020200;
constexpr uint32_t kPageArea = JitMachine::kHostPage + 0x200;
constexpr uint32_t kHandlerAreaBase = JitMachine::kDeviceArea + 0x200;
constexpr uint32_t kDataSize = 0x200;

constexpr uint32_t kSpecials[] = {
    0x00000000, 0x80000000, 0x7F800000, 0xFF800000,  // zeros, infinities
    0x7FC00000, 0xFFC12345, 0x7F812345, 0xFF800001,  // quiet and signalling NaNs
    0x00000001, 0x807FFFFF, 0x00400000,              // denormals
    0x3F800000, 0xBF800000, 0x7F7FFFFF, 0x00800000,  // 1, -1, largest, smallest normal
    0x4F000000, 0xCF000000, 0x4F32D05E, 0xCF32D05E,  // +-2^31, +-3e9
};

float F(uint32_t bits) { return std::bit_cast<float>(bits); }
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
bool IsNan(uint32_t bits) { return (bits & 0x7F800000) == 0x7F800000 && (bits & 0x7FFFFF) != 0; }

struct State {
  std::array<uint32_t, 16> r{}, fr{}, xf{};
  uint32_t fpul = 0, fpscr = 0, t = 0;
  std::vector<uint8_t> ram, page;
  std::vector<HandlerAccess> log;
  friend bool operator==(const State&, const State&) = default;
};

std::string Describe(const State& s) {
  char part[64];
  std::snprintf(part, sizeof part, "FPUL=%08x T=%u R%s calls=%zu", s.fpul, s.t, "..", s.log.size());
  return DescribeRegisters("FR", s.fr) + DescribeRegisters("XF", s.xf) + part;
}

class FpuTranslatorTest : public JitMachine {
 protected:
  void SetUp() override {
    JitMachine::SetUp();
    UseTranslators({translate::TransferTranslators(), translate::ArithmeticTranslators(),
                    translate::SystemTranslators(), translate::FpuTranslators()});
    fpu_.Init(&dynarec);
    dynarec.pFpuRegAllocator = &fpu_;
  }
  void TearDown() override {
    host::LoadSseControl(host::kHostMxcsr);
    JitMachine::TearDown();
  }

  uint8_t* Ram(uint32_t address) { return ram + (address & 0xFFFFFF); }
  uint8_t* Page(uint32_t address) { return hostPage + (address & 0xFFFF); }

  State Capture() {
    State s;
    std::memcpy(s.r.data(), cpu->R, sizeof cpu->R);
    std::memcpy(s.fr.data(), cpu->FR, sizeof cpu->FR);
    std::memcpy(s.xf.data(), cpu->XF, sizeof cpu->XF);
    s.fpul = cpu->FPUL;
    s.fpscr = cpu->FPSCR;
    s.t = cpu->uT;
    s.ram.assign(Ram(kArea) - kDataSize / 2, Ram(kArea) + kDataSize / 2);
    s.page.assign(Page(kPageArea) - kDataSize / 2, Page(kPageArea) + kDataSize / 2);
    s.log = Log();
    return s;
  }

  void Restore(const State& s) {
    std::memcpy(cpu->R, s.r.data(), sizeof cpu->R);
    std::memcpy(cpu->FR, s.fr.data(), sizeof cpu->FR);
    std::memcpy(cpu->XF, s.xf.data(), sizeof cpu->XF);
    cpu->FPUL = s.fpul;
    cpu->FPSCR = s.fpscr;
    cpu->uFprBank = (s.fpscr & kFpscrFr) ? 1 : 0;
    cpu->uMxcsr = (s.fpscr & kFpscrRm) ? kMxcsrTruncate : kMxcsrNearest;
    cpu->uT = s.t;
    std::memcpy(Ram(kArea) - kDataSize / 2, s.ram.data(), s.ram.size());
    std::memcpy(Page(kPageArea) - kDataSize / 2, s.page.data(), s.page.size());
    Log().clear();
  }

  State Interpreted(uint16_t opcode, const State& initial) {
    Restore(initial);
    cpu->PC = kCodeAddress;
    host::LoadSseControl(cpu->uMxcsr);
    Interpret(opcode);
    host::LoadSseControl(host::kHostMxcsr);
    return Capture();
  }

  // Compiles `opcode` under the CPU's FPSCR of `initial` (Rn, Rm and R0
  // held as `held` says) and runs it from `run` under run's SSE word.
  State Recompiled(uint16_t opcode, const State& initial, const State& run, const std::vector<int>& held) {
    Restore(initial);
    std::vector<Placement> placements;
    for (size_t k = 0; k < held.size(); ++k) placements.push_back({held[k], kHosts[k], true, run.r[held[k]]});
    Begin(placements);
    Translate(opcode);
    EXPECT_EQ(dynarec.uCompilePc, kCodeAddress + 2);
    End();
    Restore(run);
    host::LoadSseControl(cpu->uMxcsr);
    Run();
    host::LoadSseControl(host::kHostMxcsr);
    return Capture();
  }

  LocalFpuRegAllocator fpu_;
};

uint32_t RandomFloat(std::mt19937& random) {
  switch (random() % 4) {
    case 0: return kSpecials[random() % std::size(kSpecials)];
    case 1: return Bits(static_cast<float>(static_cast<int>(random() % 2001) - 1000) / 8.0f);
    default: return static_cast<uint32_t>(random());
  }
}

uint32_t RandomOrdinary(std::mt19937& random) {
  for (;;) {
    const uint32_t bits = RandomFloat(random);
    if (!IsNan(bits)) return bits;
  }
}

// The results the Parts give recompiled code where the handler differs, in
// single precision under the SSE word in force (the test loads the guest's
// around it). Returns false for forms compared with the handler.
bool ModelResult(uint32_t slot, uint16_t opcode, const InstructionForm& form, State& s) {
  const uint32_t n = form.n.Get(opcode);
  const uint32_t m = form.m.Get(opcode);
  switch (slot) {
    case 187: {  // FMAC
      const float product = F(s.fr[0]) * F(s.fr[m]);
      s.fr[n] = Bits(product + F(s.fr[n]));
      return true;
    }
    case 203: {  // FIPR
      const uint32_t b = 4 * n, c = 4 * m;
      float p[4];
      for (int i = 0; i < 4; ++i) p[i] = F(s.fr[b + i]) * F(s.fr[c + i]);
      const float even = p[0] + p[2];
      const float odd = p[1] + p[3];
      s.fr[b + 3] = Bits(even + odd);
      return true;
    }
    case 204: {  // FTRV
      const uint32_t b = 4 * n;
      float v[4];
      for (int i = 0; i < 4; ++i) v[i] = F(s.fr[b + i]);
      for (int j = 0; j < 4; ++j) {
        const float a0 = F(s.xf[j]) * v[0], a1 = F(s.xf[4 + j]) * v[1];
        const float a2 = F(s.xf[8 + j]) * v[2], a3 = F(s.xf[12 + j]) * v[3];
        const float left = a0 + a1;
        const float right = a2 + a3;
        s.fr[b + j] = Bits(left + right);
      }
      return true;
    }
    case 208: {  // FSRRA
      const float root = std::sqrt(F(s.fr[n]));
      s.fr[n] = Bits(1.0f / root);
      return true;
    }
    default: return false;
  }
}

constexpr uint32_t kModelSlots[] = {187, 203, 204, 208};

TEST_F(FpuTranslatorTest, EveryFormAgreesWithItsHandlerOrTheModel) {
  std::mt19937 random(0x26);
  for (const translate::TranslatorSlot& entry : translate::FpuTranslators()) {
    const uint32_t slot = entry.uSlot;
    const InstructionForm& form = g_aInstructionForms[slot];
    const bool modelled = std::find(std::begin(kModelSlots), std::end(kModelSlots), slot) != std::end(kModelSlots);
    for (int round = 0; round < 96; ++round) {
      const uint32_t fpscr = (round & 1 ? kFpscrPr : 0) | (round & 2 ? kFpscrSz : 0) | (round & 4 ? 1u : 0) |
                             (round & 8 ? kFpscrFr : 0) | 0x00040000;
      const uint16_t opcode = RandomOpcode(form, random);
      State initial;
      for (uint32_t& r : initial.r) r = static_cast<uint32_t>(random());
      for (uint32_t& f : initial.fr) f = modelled ? RandomOrdinary(random) : RandomFloat(random);
      for (uint32_t& f : initial.xf) f = modelled ? RandomOrdinary(random) : RandomFloat(random);
      initial.fpul = random() % 3 == 0 ? RandomFloat(random) : static_cast<uint32_t>(random());
      initial.fpscr = fpscr;
      initial.t = random() & 1;
      initial.ram.resize(kDataSize);
      initial.page.resize(kDataSize);
      for (auto* bytes : {&initial.ram, &initial.page})
        for (uint8_t& byte : *bytes) byte = static_cast<uint8_t>(random());
      // Memory forms address one of the areas, 8-aligned, through their
      // general register (and R0).
      const uint32_t areas[] = {kArea, kPageArea, kHandlerAreaBase};
      const uint32_t base = areas[round % 3] - 0x40;
      const uint32_t n = form.n.Get(opcode);
      const uint32_t m = form.m.Get(opcode);
      if (form.uFlags & E_FORM_MEM_READ) initial.r[m] = base;
      if (form.uFlags & E_FORM_MEM_WRITE) initial.r[n] = base;
      if (form.uFlags & E_FORM_R0_INDEXED) initial.r[0] = 8 * (random() % 4);
      if ((form.uFlags & E_FORM_R0_INDEXED) && ((form.uFlags & E_FORM_MEM_READ) ? m : n) == 0)
        initial.r[0] = base / 2;
      dynarec.eBlockType = round % 3 == 0 && round % 2 ? E_BLOCK_SYSTEM_MEM_ACCESS : E_BLOCK_PROFILER;
      std::vector<int> held;
      if (round % 4 < 2) held = {static_cast<int>(n), static_cast<int>(m)};
      if (held.size() == 2 && held[0] == held[1]) held.pop_back();
      if (round % 8 == 1 && std::find(held.begin(), held.end(), 0) == held.end()) held.push_back(0);

      SCOPED_TRACE("slot " + std::to_string(slot) + " opcode " + std::to_string(opcode) + " fpscr " +
                   std::to_string(fpscr));
      const State actual = Recompiled(opcode, initial, initial, held);
      State expected = Interpreted(opcode, initial);
      const bool pr = (fpscr & kFpscrPr) != 0;
      if (modelled && !(slot == 187 && false)) {
        State model = initial;
        Restore(initial);
        host::LoadSseControl(cpu->uMxcsr);
        ModelResult(slot, opcode, form, model);
        host::LoadSseControl(host::kHostMxcsr);
        expected.fr = model.fr;
      }
      if (slot == 192 && !pr) {  // FTRC: 0x80000000 for a NaN or beyond 32 bits
        const float value = F(initial.fr[m]);
        if (IsNan(initial.fr[m]) || value >= 2147483648.0f || value < -2147483648.0f) expected.fpul = 0x80000000;
      }
      if (slot == 185 && !pr && F(initial.fr[m]) == 0.0f) {  // FDIV by zero: SSE's infinity or NaN
        host::LoadSseControl(cpu->uMxcsr);
        const volatile float numerator = F(initial.fr[n]);
        const volatile float divisor = F(initial.fr[m]);
        expected.fr[n] = Bits(numerator / divisor);
        host::LoadSseControl(host::kHostMxcsr);
      }
      EXPECT_EQ(actual, expected) << "\n  got  " << Describe(actual) << "\n want " << Describe(expected);
      if (HasFailure()) return;
    }
  }
}

// The kept per-engine results, each engine's value side by side.
TEST_F(FpuTranslatorTest, ResultsKeptPerEngine) {
  struct Row {
    const char* name;
    uint16_t opcode;
    uint32_t fr1, fr2;
    uint32_t interpreted, recompiled;  // FPUL (FTRC) or FR1 (FDIV)
  };
  constexpr uint16_t kFtrcFr1 = 0xF13D;  // ftrc fr1,fpul
  constexpr uint16_t kFdiv = 0xF123;     // fdiv fr2,fr1
  const Row rows[] = {
      {"ftrc 3.0e9", kFtrcFr1, 0x4F32D05E, 0, 0xB2D05E00, 0x80000000},
      {"ftrc 2^31", kFtrcFr1, 0x4F000000, 0, 0x80000000, 0x80000000},
      {"ftrc -3.0e9", kFtrcFr1, 0xCF32D05E, 0, 0x4D2FA200, 0x80000000},
      {"ftrc NaN", kFtrcFr1, 0x7FC00000, 0, 0x00000000, 0x80000000},
      {"fdiv 1 / +0", kFdiv, 0x3F800000, 0x00000000, 0x3F800000, 0x7F800000},
      {"fdiv 1 / -0", kFdiv, 0x3F800000, 0x80000000, 0x3F800000, 0xFF800000},
      {"fdiv 0 / 0", kFdiv, 0x00000000, 0x00000000, 0x00000000, 0xFFC00000},
  };
  for (const Row& row : rows) {
    State initial;
    initial.fr[1] = row.fr1;
    initial.fr[2] = row.fr2;
    initial.fpscr = 0x00040000;
    initial.ram.resize(kDataSize);
    initial.page.resize(kDataSize);
    const bool ftrc = row.opcode == kFtrcFr1;
    const State interpreted = Interpreted(row.opcode, initial);
    const State recompiled = Recompiled(row.opcode, initial, initial, {});
    EXPECT_EQ(ftrc ? interpreted.fpul : interpreted.fr[1], row.interpreted) << row.name;
    EXPECT_EQ(ftrc ? recompiled.fpul : recompiled.fr[1], row.recompiled) << row.name;
  }
}

// FNEG keeps a NaN's payload, FABS of -0 is +0, FCMP/EQ of a NaN gives T = 0
// (also with itself), and with PR = 1 FABS and FNEG change the double's sign
// in FR(n & 14).
TEST_F(FpuTranslatorTest, SignBitsAndUnorderedCompares) {
  struct Row {
    const char* name;
    uint16_t opcode;
    uint32_t fpscr;
    uint32_t fr2, fr3;
    uint32_t wantFr2, wantFr3, wantT;
  };
  const Row rows[] = {
      {"fneg NaN", 0xF24D, 0, 0x7FC12345, 0, 0xFFC12345, 0, 1},
      {"fabs -0", 0xF25D, 0, 0x80000000, 0, 0x00000000, 0, 1},
      {"fabs -NaN", 0xF25D, 0, 0xFF812345, 0, 0x7F812345, 0, 1},
      {"fcmp/eq NaN,NaN", 0xF224, 0, 0x7FC00000, 0, 0x7FC00000, 0, 0},
      {"fcmp/eq 1,NaN", 0xF234, 0, 0x3F800000, 0x7FC00000, 0x3F800000, 0x7FC00000, 0},
      {"fcmp/eq -0,+0", 0xF234, 0, 0x80000000, 0x00000000, 0x80000000, 0x00000000, 1},
      {"fcmp/gt NaN", 0xF235, 0, 0x7FC00000, 0x3F800000, 0x7FC00000, 0x3F800000, 0},
      {"fneg dr2 from fr3 (PR)", 0xF34D, kFpscrPr, 0x3FF00000, 0x12345678, 0xBFF00000, 0x12345678, 1},
      {"fabs dr2 from fr3 (PR)", 0xF35D, kFpscrPr, 0xBFF00000, 0x92345678, 0x3FF00000, 0x92345678, 1},
  };
  for (const Row& row : rows) {
    State initial;
    initial.fr[2] = row.fr2;
    initial.fr[3] = row.fr3;
    initial.fpscr = row.fpscr | 0x00040000;
    initial.t = 1;
    initial.ram.resize(kDataSize);
    initial.page.resize(kDataSize);
    const State interpreted = Interpreted(row.opcode, initial);
    const State recompiled = Recompiled(row.opcode, initial, initial, {});
    EXPECT_EQ(recompiled, interpreted) << row.name;
    EXPECT_EQ(recompiled.fr[2], row.wantFr2) << row.name;
    EXPECT_EQ(recompiled.fr[3], row.wantFr3) << row.name;
    EXPECT_EQ(recompiled.t, row.wantT) << row.name;
  }
}

// A block serves the PR and SZ it was compiled under: compiled under PR = 1,
// FDIV stays a handler call (which then divides in single precision and
// keeps FRn on a zero divisor); compiled under PR = 0 it stays SSE code on
// FR1 even when run under PR = 1. Compiled under SZ = 0, FMOV moves one
// register when run under SZ = 1, and the other way round.
TEST_F(FpuTranslatorTest, ModesAreFixedWhenCompiled) {
  constexpr uint16_t kFdiv = 0xF123;  // fdiv fr2,fr1
  State base;
  base.fr[1] = 0x3F800000;
  base.fr[2] = 0x00000000;
  base.fr[0] = 0x40000000;
  base.fpscr = 0x00040000;
  base.ram.resize(kDataSize);
  base.page.resize(kDataSize);
  State pr1 = base;
  pr1.fpscr |= kFpscrPr;
  EXPECT_EQ(Recompiled(kFdiv, pr1, base, {}).fr[1], 0x3F800000u) << "handler under PR = 0";
  EXPECT_EQ(Recompiled(kFdiv, base, pr1, {}).fr[1], 0x7F800000u) << "SSE under PR = 1";

  constexpr uint16_t kFmov = 0xF22C;  // fmov fr2,fr2 / dr2,dr2: use fr4 <- fr2
  constexpr uint16_t kFmov42 = 0xF42C;
  (void)kFmov;
  State moves = base;
  moves.fr[2] = 0x11111111;
  moves.fr[3] = 0x22222222;
  State sz1 = moves;
  sz1.fpscr |= kFpscrSz;
  const State single = Recompiled(kFmov42, moves, sz1, {});
  EXPECT_EQ(single.fr[4], 0x11111111u);
  EXPECT_EQ(single.fr[5], 0u) << "compiled under SZ = 0: one register";
  const State pair = Recompiled(kFmov42, sz1, moves, {});
  EXPECT_EQ(pair.fr[4], 0x11111111u);
  EXPECT_EQ(pair.fr[5], 0x22222222u) << "compiled under SZ = 1: the pair";
}

}  // namespace
