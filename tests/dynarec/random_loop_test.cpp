// Random programs, recompiled and interpreted: a prologue, a loop (with
// forward BT/BF skips inside, closed by DT and BF or BF/S with a random
// slot) and an epilogue, ending in SLEEP. The loop runs as a loop region
// with guest registers held in host registers across it, so every
// instruction on the handler call must store and reload exactly what it
// uses. Memory instructions address a scratch area of RAM through R8-R11,
// which nothing else changes, or through GBR (which stays in the scratch
// area) and R0 (set to a small offset right before each R0-indexed form).
// PC-relative loads read the program and what follows it. Both engines must
// end with the same registers, by name, and the same scratch area.
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "recompiler_fixture.h"

namespace {

constexpr uint32_t kProgram = 0x8C020000;  // above the page-table start rule
constexpr int kPrograms = 200;
constexpr uint32_t kMaxSlices = 4000;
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
  for (const char* part : {"Ldc_R_Gbr", "LdcL_AtRInc_Gbr", "Mac", "Pref", "Ldtlb", "Bt", "Bf", "Sr"})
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

  Program MakeProgram(std::mt19937& random) {
    Program p;
    p.loops = 1 + random() % 40;
    const auto add = [&](int count, bool skips) {
      for (int k = 0; k < count; ++k) {
        const bool skip = skips && random() % 6 == 0;
        if (skip) p.code.push_back(random() & 1 ? kBtSkip : kBfSkip);
        for (uint16_t opcode : RandomInstruction(random, skip)) p.code.push_back(opcode);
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
    for (uint32_t& r : c.FR) r = random() & 0x7F7FFFFF;
    for (uint32_t& r : c.XF) r = random() & 0x7F7FFFFF;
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
  for (int n = 0; n < kPrograms; ++n) {
    const Program program = MakeProgram(random);
    const uint32_t seed = random();
    SCOPED_TRACE("program " + std::to_string(n) + ": " + Listing(program));

    RebuildMachine();
    Start(program, seed);
    for (uint32_t slice = 0; slice < kMaxSlices && !cpu().bSleeping; ++slice)
      ASSERT_EQ(cpu().RunSlice(), kSh4StatusOk) << std::hex << "at PC " << cpu().PC;
    ASSERT_TRUE(cpu().bSleeping) << "the interpreter did not reach SLEEP";
    const auto interpreted = State();

    RebuildMachine();
    Start(program, seed);
    for (uint32_t frame = 0; frame < kMaxFrames && !cpu().bSleeping; ++frame) dynarec().RunFrame();
    ASSERT_TRUE(cpu().bSleeping) << "the recompiled run did not reach SLEEP";
    const auto recompiled = State();

    for (size_t k = 0; k < interpreted.size(); ++k)
      ASSERT_EQ(interpreted[k].second, recompiled[k].second) << interpreted[k].first;
  }
}

}  // namespace
