// PC-relative literals (MOV.W and MOV.L @(disp,PC)) on the whole memory
// map: read when the code runs, from RAM at every mirror, from the boot
// ROM and, through the page tables, from flash. The RAM and boot-ROM
// blocks are followed by guard pages, so a read past their end faults.
#include <cstring>

#include "dynarec/regalloc/reg_allocator.h"
#include "dynarec/translator_frame.h"
#include "recompiler_fixture.h"

namespace {

using namespace x64;

class PcLiteralTest : public RecompilerTest {
 protected:
  // Compiles the instruction as if it stood at `pc` (R1 in a host register
  // of the local allocator) and returns code that runs it and stores R1.
  void (*Compile(uint32_t pc, uint16_t opcode))() {
    Dynarec& d = dynarec();
    const InstructionForm* form = cpu().GetInstructionForm(opcode);
    const uint32_t code = Stub(
        [&](Emitter& e) {
          for (R64 reg : {rbx, rbp, r12, r13, r14, r15}) e.push(reg);
          d.eBlockType = E_BLOCK_MULTI_ACCESS;
          d.pRegAllocator->BeginRegion(nullptr, 0);
          d.uCompilePc = pc;
          (d.*d.CompileTable[form->uSlot])(opcode, form);
          d.pRegAllocator->SpillAll();
          for (R64 reg : {r15, r14, r13, r12, rbp, rbx}) e.pop(reg);
        },
        1);
    return reinterpret_cast<void (*)()>(static_cast<uintptr_t>(code));
  }

  uint32_t Run(void (*code)()) {
    cpu().R[1] = 0xDEADBEEF;
    code();
    return cpu().R[1];
  }
};

constexpr uint16_t kMovL = 0xD100;  // mov.l @(0,pc),r1
constexpr uint16_t kMovW = 0x9100;  // mov.w @(0,pc),r1

TEST_F(PcLiteralTest, LiteralChangedAfterCompilationIsSeen) {
  uint8_t* literal = GetRamPointer(0x8C010104);
  std::memcpy(literal, "\x11\x22\x33\x44", 4);
  auto code = Compile(0x8C010100, kMovL);
  EXPECT_EQ(Run(code), 0x44332211u);
  std::memcpy(literal, "\x55\x66\x77\x88", 4);
  EXPECT_EQ(Run(code), 0x88776655u);
}

TEST_F(PcLiteralTest, LiteralsInEveryAreaReadTheirOwnBytes) {
  struct Row {
    const char* name;
    uint32_t pc;
    uint16_t opcode;
    uint8_t* host;  // where the literal's bytes lie
    uint32_t expected;
  };
  const Row rows[] = {
      {"RAM 0x0C", 0x0C012000, kMovL, g_pRam + 0x012004, 0x0C0C0C0C},
      {"RAM 0x8C", 0x8C012100, kMovL | 3, g_pRam + 0x012110, 0x8C8C8C8C},
      {"RAM 0xAC", 0xAC012202, kMovW | 1, g_pRam + 0x012208, 0xFFFFACAC},
      {"RAM mirror 0x8D", 0x8D012300, kMovL, g_pRam + 0x012304, 0x8D8D8D8D},
      {"RAM mirror 0x0F", 0x0F012400, kMovW, g_pRam + 0x012404, 0x00007F0F},
      {"last long of RAM", 0x8CFFFFF8, kMovL, g_pRam + 0xFFFFFC, 0x12345678},
      {"last word of RAM", 0xACFFFFFA, kMovW, g_pRam + 0xFFFFFE, 0xFFFF8765},
      {"last long of the boot ROM", 0x801FFFF8, kMovL, g_pBios + 0x1FFFFC, 0xB105B105},
      {"last word of the boot ROM", 0xA01FFFFA, kMovW, g_pBios + 0x1FFFFE, 0x00000B10},
      {"flash", 0x00200100, kMovL | 1, g_pFlash + 0x108, 0xF1A5F1A5},
      {"flash word", 0xA0200200, kMovW | 2, g_pFlash + 0x208, 0xFFFFF1A5},
  };
  for (const Row& row : rows) {
    const uint32_t value = row.expected;
    const uint32_t size = (row.opcode & 0xF000) == 0xD000 ? 4 : 2;
    std::memcpy(row.host, &value, size);
    EXPECT_EQ(Run(Compile(row.pc, row.opcode)), row.expected) << row.name;
  }
}

}  // namespace
