// Random programs, recompiled and interpreted: a prologue, a loop (with
// forward BT/BF skips inside, closed by DT and BF or BF/S with a random
// slot) and an epilogue, ending in SLEEP. The loop runs as a loop region
// with guest registers held in host registers across it, so every
// instruction on the handler call must store and reload exactly what it
// uses. Memory instructions address a scratch area of RAM through R8-R11,
// which nothing else changes, or through GBR (which stays in the scratch
// area) and R0 (set to a small offset right before each R0-indexed form).
// PC-relative loads read the program and what follows it. SR loads come as
// sequences that keep privileged mode with every interrupt masked and
// switch banks inside loops. Each program runs under one FPU mode, set in
// its prologue by an FPSCR load and FSCHG (a block keeps the mode it was
// compiled in, while the interpreter follows FPSCR), with special values
// and small integers in FR and XF. Both engines must end with the same
// registers, by name, and the same scratch area.
//
// Left out, because each engine keeps its own result there and neither is
// the SH-4's: FTRC of a NaN or of a value beyond 32 bits, FDIV by zero in
// single precision, and FMAC, FIPR, FTRV and FSRRA on operands where one
// rounding (the interpreter's) and a rounding at each step (recompiled
// code) differ. The interpreter runs step by step, and a program that meets
// one of these is dropped.
#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/sse_control.h"
#include "recompiler_fixture.h"

namespace {

constexpr uint32_t kProgram = 0x8C020000;  // above the page-table start rule
constexpr int kPrograms = 200;
constexpr int kMaxAttempts = 3000;
constexpr uint32_t kMaxSteps = 8000000;
constexpr uint32_t kMaxFrames = 400;
constexpr uint16_t kSleep = 0x001B;
constexpr uint16_t kBtSkip = 0x8900;  // bt over the next instruction
constexpr uint16_t kBfSkip = 0x8B00;
constexpr uint16_t kDtR14 = 0x4E10;
constexpr uint32_t kLoopCounter = 14;
// R8-R11 point into the scratch area; the loops move them by a few KB at most.
constexpr uint32_t kFirstPointer = 8;
constexpr uint32_t kPointerCount = 4;
constexpr uint32_t kScratch = 0x8C100000;
constexpr uint32_t kScratchSize = 0x10000;
constexpr uint32_t kGbr = kScratch + 0x4000;
constexpr uint16_t kMovImmR0 = 0xE000;  // mov #imm,r0

const char* const kHandlerNames[] = {
#define X(name) #name,
#include "machine/sh4/forms_handler_names.inc"
#undef X
};

// Forms that change control flow, switch banks or the FPU mode, stop the
// CPU, move GBR, or reach memory through two moving registers stay out.
bool Excluded(const InstructionForm& form) {
  const std::string name = kHandlerNames[form.uSlot];
  if (form.uFlags & (E_FORM_DELAYED | E_FORM_ENDS_BLOCK)) return true;
  for (const char* part : {"Ldc_R_Gbr", "LdcL_AtRInc_Gbr", "OpMacL_", "OpMacW_", "Ldtlb", "Bt", "Bf",
                           "Ldc_R_Sr", "LdcL_AtRInc_Sr"})
    if (name.find(part) != std::string::npos) return true;
  return false;
}

// PC-relative forms read relative to their own address, which a delay
// slot does not have on the SH-4.
bool PcRelative(const InstructionForm& form) {
  return std::string(kHandlerNames[form.uSlot]).find("AtPc") != std::string::npos;
}

// The field of the register a memory form addresses through, or null when
// the form reaches no memory: the source operand's when it is the memory
// one (m, or n for forms with one register), else the destination's (n).
const FormField* AddressField(const InstructionForm& form) {
  const std::string name = kHandlerNames[form.uSlot];
  const size_t first = name.find('_');
  const size_t at = name.find("_At");
  if (at == std::string::npos || PcRelative(form)) return nullptr;
  if (name.find("AtDispGbr") != std::string::npos || name.find("AtR0Gbr") != std::string::npos) return nullptr;
  const bool source = at == first;
  if (!source || form.m.uMask == 0) return &form.n;
  return &form.m;
}

// Zeros, infinities, NaNs, denormals, and small integers and halves, whose
// sums and products stay exact in single precision.
uint32_t RandomFloat(std::mt19937& random) {
  static constexpr uint32_t kSpecials[] = {0x00000000, 0x80000000, 0x7F800000, 0xFF800000, 0x7FC00000,
                                           0xFFC12345, 0x00000001, 0x807FFFFF, 0x3F800000, 0x4F000000};
  if (random() % 4 == 0) return kSpecials[random() % std::size(kSpecials)];
  return std::bit_cast<uint32_t>(static_cast<float>(static_cast<int>(random() % 33) - 16) / 2.0f);
}

float F(uint32_t bits) { return std::bit_cast<float>(bits); }
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }
bool IsNan(uint32_t bits) { return (bits & 0x7F800000) == 0x7F800000 && (bits & 0x7FFFFF) != 0; }
// The interpreter's rounding of a double to single (by the guest's word).
uint32_t Single(double value) { return Bits(static_cast<float>(value)); }

// Whether the instruction about to run (at the interpreter's PC) is one
// whose result each engine forms its own way, for these operands.
bool KeptPerEngine(Sh4Cpu& c) {
  const uint32_t opcode = ReadGuestWord(c.PC);
  const InstructionForm* form = c.GetInstructionForm(opcode);
  if (form == nullptr) return false;
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  const bool single = !(c.FPSCR & kFpscrPr);
  host::LoadSseControl(c.uMxcsr);
  bool kept = false;
  switch (form->uSlot) {
    case 192: {  // FTRC
      const float value = F(c.FR[m]);
      kept = single && (IsNan(c.FR[m]) || value >= 2147483648.0f || value < -2147483648.0f);
      break;
    }
    case 185:  // FDIV
      kept = single && F(c.FR[m]) == 0.0f;
      break;
    case 187: {  // FMAC
      const float product = F(c.FR[0]) * F(c.FR[m]);
      const uint32_t stepwise = Bits(product + F(c.FR[n]));
      kept = stepwise != Single(double{F(c.FR[0])} * double{F(c.FR[m])} + double{F(c.FR[n])});
      break;
    }
    case 203: {  // FIPR
      float p[4];
      double q[4];
      for (int i = 0; i < 4; ++i) {
        p[i] = F(c.FR[4 * n + i]) * F(c.FR[4 * m + i]);
        q[i] = double{F(c.FR[4 * n + i])} * double{F(c.FR[4 * m + i])};
      }
      const float even = p[0] + p[2];
      const float odd = p[1] + p[3];
      kept = Bits(even + odd) != Single(((q[2] + q[1]) + q[0]) + q[3]);
      break;
    }
    case 204: {  // FTRV
      const uint32_t* v = &c.FR[4 * n];
      for (int r = 0; r < 4; ++r) {
        const float a0 = F(c.XF[r]) * F(v[0]), a1 = F(c.XF[4 + r]) * F(v[1]);
        const float a2 = F(c.XF[8 + r]) * F(v[2]), a3 = F(c.XF[12 + r]) * F(v[3]);
        const float left = a0 + a1;
        const float right = a2 + a3;
        double sum = double{F(c.XF[12 + r])} * double{F(v[3])};
        for (int k = 2; k >= 0; --k) sum += double{F(c.XF[4 * k + r])} * double{F(v[k])};
        kept |= Bits(left + right) != Single(sum);
      }
      break;
    }
    case 208: {  // FSRRA
      const float root = std::sqrt(F(c.FR[n]));
      kept = Bits(1.0f / root) != Single(1.0 / std::sqrt(double{F(c.FR[n])}));
      break;
    }
    default: break;
  }
  host::LoadSseControl(host::kHostMxcsr);
  return kept;
}

struct Program {
  std::vector<uint16_t> code;
  uint32_t loops;
};

class RandomLoopTest : public RecompilerTest {
 protected:
  // An instruction that leaves the loop counter alone and changes no
  // pointer but the one it addresses through (by its increment or
  // decrement); an R0-indexed one comes after a MOV that sets R0. `single`
  // asks for one instruction that may stand in a delay slot or be skipped.
  std::vector<uint16_t> RandomInstruction(std::mt19937& random, bool single) {
    for (;;) {
      uint16_t opcode = static_cast<uint16_t>(random());
      const InstructionForm* form = cpu().GetInstructionForm(opcode);
      if (form == nullptr || Excluded(*form)) continue;
      const bool indexed = (form->uFlags & E_FORM_R0_INDEXED) != 0;
      if (single && (indexed || PcRelative(*form))) continue;
      uint32_t address = ~0u;
      if (const FormField* field = AddressField(*form)) {
        address = kFirstPointer + random() % kPointerCount;
        opcode = static_cast<uint16_t>((opcode & ~field->uMask) | (address << field->uShift));
        // A load into its own address register would aim it anywhere.
        if (field == &form->m && form->n.uMask != 0 && form->n.Get(opcode) == address) continue;
      }
      if (form->ModifiesRegister(kLoopCounter, opcode)) continue;
      bool movesPointer = false;
      for (uint32_t r = kFirstPointer; r < kFirstPointer + kPointerCount; ++r)
        movesPointer |= r != address && form->ModifiesRegister(r, opcode);
      if (movesPointer) continue;
      if (!indexed) return {opcode};
      return {static_cast<uint16_t>(kMovImmR0 | 4 * (random() % 16)), opcode};
    }
  }

  // An SR load keeping MD, BL clear and IMASK 15, with RB and T random:
  // through R0 (LDC) or through memory at R8 (LDC.L, R8 comes back).
  static std::vector<uint16_t> SrLoad(std::mt19937& random) {
    const uint16_t high = (random() & 1) ? 0x60 : 0x40;  // MD, MD | RB
    std::vector<uint16_t> code = {static_cast<uint16_t>(kMovImmR0 | high), 0x4028, 0x4018,  // shll16, shll8
                                  static_cast<uint16_t>(0xCBF0 | (random() & 1))};         // or #0xF0|T
    if (random() & 1) {
      code.push_back(0x400E);  // ldc r0,sr
    } else {
      code.push_back(0x2806);  // mov.l r0,@-r8
      code.push_back(0x4807);  // ldc.l @r8+,sr
    }
    return code;
  }

  // The program's FPU mode: FPSCR through R1 (PR, SZ, FR, DN from a byte
  // moved to bits 16-23; RM 0 or 1), then perhaps FSCHG and FRCHG.
  static std::vector<uint16_t> FpuMode(std::mt19937& random) {
    const uint16_t bits = static_cast<uint16_t>((random() & 0x38) | 0x04);  // PR SZ FR, DN
    std::vector<uint16_t> code = {static_cast<uint16_t>(0xE100 | bits), 0x4128,  // mov #bits,r1; shll16 r1
                                  static_cast<uint16_t>(0x7100 | (random() & 1)), 0x416A};  // add #rm; lds r1,fpscr
    if (random() & 1) code.push_back(0xF3FD);  // fschg
    if (random() & 1) code.push_back(0xFBFD);  // frchg
    return code;
  }

  Program MakeProgram(std::mt19937& random) {
    Program p;
    p.loops = 1 + random() % 40;
    for (uint16_t opcode : FpuMode(random)) p.code.push_back(opcode);
    const auto add = [&](int count, bool skips) {
      for (int k = 0; k < count; ++k) {
        const bool skip = skips && random() % 6 == 0;
        if (skip) p.code.push_back(random() & 1 ? kBtSkip : kBfSkip);
        const bool sr = !skip && random() % 24 == 0;
        for (uint16_t opcode : sr ? SrLoad(random) : RandomInstruction(random, skip)) p.code.push_back(opcode);
      }
    };
    add(static_cast<int>(random() % 6), false);
    const uint32_t head = static_cast<uint32_t>(p.code.size());
    add(1 + static_cast<int>(random() % 16), true);
    p.code.push_back(kDtR14);
    const bool delayed = random() & 1;
    // bf or bf/s back to the head: disp = (head - (branch + 2)) halfwords.
    const int32_t disp = static_cast<int32_t>(head) - static_cast<int32_t>(p.code.size()) - 2;
    p.code.push_back(static_cast<uint16_t>((delayed ? 0x8F00 : 0x8B00) | (disp & 0xFF)));
    if (delayed) p.code.push_back(RandomInstruction(random, true)[0]);
    add(static_cast<int>(random() % 4), false);
    if (random() & 1) {
      for (uint16_t opcode : FpuMode(random)) p.code.push_back(opcode);
      add(static_cast<int>(random() % 3), false);
    }
    p.code.push_back(kSleep);
    return p;
  }

  // The same start for both engines: random registers, privileged mode with
  // every interrupt masked, single precision.
  void Start(const Program& p, uint32_t seed) {
    std::mt19937 random(seed);
    Load(p.code, kProgram);
    Sh4Cpu& c = cpu();
    for (uint32_t& r : c.R) r = random();
    for (uint32_t& r : c.R_BANK) r = random();
    for (uint32_t& r : c.FR) r = RandomFloat(random);
    for (uint32_t& r : c.XF) r = RandomFloat(random);
    c.R[kLoopCounter] = p.loops;
    for (uint32_t r = kFirstPointer; r < kFirstPointer + kPointerCount; ++r)
      c.R[r] = kScratch + kScratchSize / 4 + (random() % (kScratchSize / 2) & ~3u);
    uint8_t* scratch = GetRamPointer(kScratch);
    for (uint32_t k = 0; k < kScratchSize; ++k) scratch[k] = static_cast<uint8_t>(random());
    c.SR = 0x400000F0;
    c.uT = random() & 1;
    c.MACH = random();
    c.MACL = random();
    c.FPUL = random();
    c.GBR = kGbr;
    c.FPSCR = 0x00040000;
    c.PC = kProgram;
  }

  // The end state, by name.
  std::vector<std::pair<std::string, uint32_t>> State() {
    Sh4Cpu& c = cpu();
    std::vector<std::pair<std::string, uint32_t>> s;
    const auto addArray = [&](const char* name, const uint32_t* values, int count) {
      for (int k = 0; k < count; ++k) s.emplace_back(name + std::to_string(k), values[k]);
    };
    addArray("R", c.R, 16);
    addArray("R_BANK", c.R_BANK, 8);
    addArray("FR", c.FR, 16);
    addArray("XF", c.XF, 16);
    for (const auto& [name, value] :
         {std::pair{"SR", c.GetSR()}, {"GBR", c.GBR}, {"SSR", c.SSR}, {"SPC", c.SPC}, {"SGR", c.SGR},
          {"VBR", c.VBR}, {"PR", c.PR}, {"DBR", c.DBR}, {"MACH", c.MACH}, {"MACL", c.MACL},
          {"FPUL", c.FPUL}, {"FPSCR", c.FPSCR}}) {
      s.emplace_back(name, value);
    }
    for (uint32_t k = 0; k < kScratchSize; k += 4) s.emplace_back("scratch+" + std::to_string(k), Ram32(kScratch + k));
    return s;
  }
};

std::string Listing(const Program& p) {
  std::string text;
  char word[8];
  for (uint16_t opcode : p.code) {
    std::snprintf(word, sizeof word, "%04X ", opcode);
    text += word;
  }
  return text;
}

TEST_F(RandomLoopTest, RecompiledProgramsEndAsInterpretedOnes) {
  std::mt19937 random(0x5EED1217);
  int compared = 0;
  for (int attempt = 0; attempt < kMaxAttempts && compared < kPrograms; ++attempt) {
    const Program program = MakeProgram(random);
    const uint32_t seed = random();
    SCOPED_TRACE("program " + std::to_string(attempt) + ": " + Listing(program));

    RebuildMachine();
    Start(program, seed);
    bool dropped = false;
    for (uint32_t step = 0; step < kMaxSteps && !cpu().bSleeping && !dropped; ++step) {
      dropped = KeptPerEngine(cpu());
      if (dropped) break;
      host::LoadSseControl(cpu().uMxcsr);
      const uint32_t status = cpu().DebugStep();
      host::LoadSseControl(host::kHostMxcsr);
      ASSERT_EQ(status, kSh4StatusOk) << std::hex << "at PC " << cpu().PC;
    }
    if (dropped) continue;
    ASSERT_TRUE(cpu().bSleeping) << "the interpreter did not reach SLEEP";
    ++compared;
    const auto interpreted = State();

    RebuildMachine();
    Start(program, seed);
    for (uint32_t frame = 0; frame < kMaxFrames && !cpu().bSleeping; ++frame) dynarec().RunFrame();
    ASSERT_TRUE(cpu().bSleeping) << "the recompiled run did not reach SLEEP";
    const auto recompiled = State();

    for (size_t k = 0; k < interpreted.size(); ++k)
      ASSERT_EQ(interpreted[k].second, recompiled[k].second) << interpreted[k].first;
  }
  EXPECT_EQ(compared, kPrograms) << "too many programs dropped";
}

}  // namespace
