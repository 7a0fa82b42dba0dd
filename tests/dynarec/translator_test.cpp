// The move, load, store, integer and system-register translators against
// the interpreter's handlers: random opcodes of every translated form,
// random operands mixed
// with the edge values, each operand in a host register (dirty or clean)
// or in the CPU object, and every memory form on each path (direct RAM in a
// specialised block, RAM through the page tables, a host page, a recording
// handler area). Both must leave the same registers (both banks), T, the
// control registers, memory, and handler and store-queue calls in the same
// order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dynarec/translator_frame.h"
#include "jit_machine.h"
#include "machine/memory/guest_access.h"

namespace {

using namespace x64;

constexpr uint32_t kEdges[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
constexpr uint32_t kDataSize = 0x400;
constexpr uint32_t kCodeSize = 0x410;  // the opcode and its farthest literal

struct Area {
  const char* name;
  uint32_t base;  // the middle of 1 KB the accesses stay in
  BlockType type;
};

const Area kAreas[] = {
    {"direct RAM", 0x8C020200, E_BLOCK_SYSTEM_MEM_ACCESS},
    {"RAM mirror, page tables", 0x0C020200, E_BLOCK_PROFILER},
    {"host page", JitMachine::kHostPage + 0x200, E_BLOCK_MULTI_ACCESS},
    {"handler area", JitMachine::kDeviceArea + 0x200, E_BLOCK_PROFILER},
    {"handler area from a direct block", JitMachine::kHandlerArea + 0x200, E_BLOCK_SYSTEM_MEM_ACCESS},
};

struct State {
  std::array<uint32_t, 16> r{};
  std::array<uint32_t, 8> bank{};
  uint32_t t = 0, mach = 0, macl = 0, gbr = 0;
  uint32_t sr = 0, vbr = 0, ssr = 0, spc = 0, sgr = 0, dbr = 0, pr = 0;
  std::vector<uint8_t> ram, page, code;
  std::vector<HandlerAccess> log;
  friend bool operator==(const State&, const State&) = default;
};

std::string Describe(const State& s) {
  char part[64];
  std::snprintf(part, sizeof part, "T=%u SR=%08x MACH=%08x MACL=%08x calls=%zu", s.t, s.sr, s.mach, s.macl,
                s.log.size());
  return DescribeRegisters("R", s.r) + DescribeRegisters("B", s.bank) + part;
}

// Store-queue flushes go into the handler log, marked by size 0.
void RecordFlush(uint32_t address) {
  JitMachine::Log().push_back({address, 0, 0, true,
                               (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) & 15) == 0});
}

class TranslatorTest : public JitMachine {
 protected:
  void SetUp() override {
    JitMachine::SetUp();
    UseTranslators(
        {translate::TransferTranslators(), translate::ArithmeticTranslators(), translate::SystemTranslators()});
    g_Sh4Links.FlushStoreQueue = RecordFlush;
  }

  uint8_t* Ram(uint32_t address) { return ram + (address & 0xFFFFFF); }
  uint8_t* Page(uint32_t address) { return hostPage + (address & 0xFFFF); }

  State Capture() {
    State s;
    std::memcpy(s.r.data(), cpu->R, sizeof cpu->R);
    std::memcpy(s.bank.data(), cpu->R_BANK, sizeof cpu->R_BANK);
    s.t = cpu->uT;
    s.mach = cpu->MACH;
    s.macl = cpu->MACL;
    s.gbr = cpu->GBR;
    s.sr = cpu->SR & ~kSrT;
    s.vbr = cpu->VBR;
    s.ssr = cpu->SSR;
    s.spc = cpu->SPC;
    s.sgr = cpu->SGR;
    s.dbr = cpu->DBR;
    s.pr = cpu->PR;
    s.ram.assign(Ram(kAreas[0].base) - kDataSize / 2, Ram(kAreas[0].base) + kDataSize / 2);
    s.page.assign(Page(kAreas[2].base) - kDataSize / 2, Page(kAreas[2].base) + kDataSize / 2);
    s.code.assign(Ram(kCodeAddress), Ram(kCodeAddress) + kCodeSize);
    s.log = Log();
    return s;
  }

  void Restore(const State& s) {
    std::memcpy(cpu->R, s.r.data(), sizeof cpu->R);
    std::memcpy(cpu->R_BANK, s.bank.data(), sizeof cpu->R_BANK);
    cpu->uT = s.t;
    cpu->MACH = s.mach;
    cpu->MACL = s.macl;
    cpu->GBR = s.gbr;
    cpu->SR = s.sr;
    cpu->uGprBank = (s.sr & kSrMd) && (s.sr & kSrRb) ? 1 : 0;
    cpu->VBR = s.vbr;
    cpu->SSR = s.ssr;
    cpu->SPC = s.spc;
    cpu->SGR = s.sgr;
    cpu->DBR = s.dbr;
    cpu->PR = s.pr;
    std::memcpy(Ram(kAreas[0].base) - kDataSize / 2, s.ram.data(), s.ram.size());
    std::memcpy(Page(kAreas[2].base) - kDataSize / 2, s.page.data(), s.page.size());
    std::memcpy(Ram(kCodeAddress), s.code.data(), s.code.size());
    Log().clear();
  }

  // Runs `opcode` on both engines from `initial`, with `held` registers in
  // host registers (`dirty` ones with garbage in their CPU cells).
  void Compare(uint16_t opcode, const State& initial, const std::vector<int>& held,
               const std::vector<bool>& dirty, BlockType type) {
    Restore(initial);
    std::memcpy(Ram(kCodeAddress), &opcode, 2);
    cpu->PC = kCodeAddress;
    Interpret(opcode);
    const State expected = Capture();

    Restore(initial);
    dynarec.eBlockType = type;
    Begin(Hold(initial.r, held, dirty));
    Translate(opcode);
    EXPECT_EQ(dynarec.uCompilePc, kCodeAddress + 2);
    End();
    Run();
    const State actual = Capture();
    EXPECT_EQ(actual, expected) << "\n  got  " << Describe(actual) << "\n want " << Describe(expected);
  }
};

uint32_t RandomValue(std::mt19937& random) {
  return random() % 3 == 0 ? kEdges[random() % std::size(kEdges)] : static_cast<uint32_t>(random());
}

uint32_t AccessSize(uint32_t slot) {
  if (slot >= 4 && slot <= 33) return 1u << ((slot - 4) % 3);
  return 0;
}

// LDC.L and LDS.L @Rm+ (address in m), STC.L and STS.L @-Rn (in n).
bool PopsControl(uint32_t slot) { return (slot >= 123 && slot <= 129) || (slot >= 133 && slot <= 135); }
bool PushesControl(uint32_t slot) { return (slot >= 155 && slot <= 162) || (slot >= 166 && slot <= 168); }

// PREF addresses: both ends of the store queues, just outside them, RAM.
constexpr uint32_t kPrefAddresses[] = {0xE3FFFFFC, 0xE0000000, 0xE4000000, 0xDFFFFFFF, 0x8C020000, 0xE2000040};

TEST_F(TranslatorTest, EveryFormAgreesWithItsHandler) {
  std::mt19937 random(0x25);
  std::vector<uint32_t> slots;
  for (const auto& table : {translate::TransferTranslators(), translate::ArithmeticTranslators(),
                            translate::SystemTranslators()})
    for (const translate::TranslatorSlot& slot : table) slots.push_back(slot.uSlot);
  ASSERT_EQ(slots.size(), 80u + 48u);

  for (uint32_t slot : slots) {
    const InstructionForm& form = g_aInstructionForms[slot];
    const uint32_t size = AccessSize(slot);
    const bool memory = size != 0 && slot != 1 && slot != 2;  // not the PC-relative loads
    for (int round = 0; round < 60; ++round) {
      uint16_t opcode = RandomOpcode(form, random);
      // Same register on both sides now and then.
      if (form.m.uMask != 0 && form.n.uMask != 0 && round % 5 == 0)
        opcode = static_cast<uint16_t>((opcode & ~form.m.uMask) | (form.n.Get(opcode) << form.m.uShift));
      const uint32_t n = form.n.Get(opcode);
      const uint32_t m = form.m.Get(opcode);
      const Area& area = kAreas[round % std::size(kAreas)];

      State initial;
      for (uint32_t& r : initial.r) r = RandomValue(random);
      initial.t = random() & 1;
      initial.mach = random();
      initial.macl = random();
      initial.gbr = random();
      initial.sr = static_cast<uint32_t>(random()) & ~kSrT;
      for (uint32_t& r : initial.bank) r = RandomValue(random);
      for (uint32_t* r : {&initial.vbr, &initial.ssr, &initial.spc, &initial.sgr, &initial.dbr, &initial.pr})
        *r = RandomValue(random);
      initial.ram.resize(kDataSize);
      initial.page.resize(kDataSize);
      initial.code.resize(kCodeSize);
      for (auto* bytes : {&initial.ram, &initial.page, &initial.code})
        for (uint8_t& byte : *bytes) byte = static_cast<uint8_t>(random());

      if (memory) {
        // Addresses inside the area, aligned to the access: the base
        // register (and R0 or GBR) point there; displacements reach at most
        // 60 bytes (@(disp,Rn)) or 1020 (GBR).
        const bool gbr = slot >= 28;
        const bool indexed = slot >= 22 && slot <= 27;
        const uint32_t base = area.base - (gbr ? 0x200 : 0x20);
        if (gbr) initial.gbr = base;
        if (indexed) initial.r[0] = 4 * (random() % 8);
        const bool loads = (form.uFlags & E_FORM_MEM_READ) != 0;
        const uint32_t baseReg = gbr ? 0 : loads ? m : n;
        if (!gbr) initial.r[baseReg] = base;
        if (indexed && baseReg == 0) initial.r[0] = base / 2;  // @(R0,R0)
      }
      if (PopsControl(slot)) initial.r[m] = area.base - 0x20;
      if (PushesControl(slot)) initial.r[n] = area.base - 0x20;
      if (slot == 142) initial.r[n] = kPrefAddresses[round % std::size(kPrefAddresses)];
      // An SR load now and then switches the bank with MD and RB both set.
      if (slot == 116 && round % 2) initial.r[m] |= kSrMd | kSrRb;

      // R0, Rn, Rm and two others; each held or not.
      std::vector<int> candidates = {0, static_cast<int>(n), static_cast<int>(m),
                                     static_cast<int>(random() % 16), static_cast<int>(random() % 16)};
      std::vector<int> held;
      std::vector<bool> dirty;
      for (int r : candidates) {
        if (std::find(held.begin(), held.end(), r) != held.end() || random() % 3 == 0) continue;
        held.push_back(r);
        dirty.push_back(random() & 1);
      }
      const bool system = PopsControl(slot) || PushesControl(slot);
      const BlockType type = memory || system ? area.type : static_cast<BlockType>(random() % 3);
      SCOPED_TRACE("slot " + std::to_string(slot) + " opcode " + std::to_string(opcode) + " round " +
                   std::to_string(round) + " (" + (memory || system ? area.name : "no memory") + ")");
      Compare(opcode, initial, held, dirty, type);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
