// The SH-4 instruction forms: one row per form drives the interpreter's
// handler slots, the recompiler's compile table and the disassembler.
#pragma once

#include <cstddef>
#include <cstdint>

enum FormFlags : uint32_t {
  E_FORM_DELAYED = 0x1,        // the next instruction is its delay slot
  E_FORM_ENDS_BLOCK = 0x4,     // a translated block stops after it
  E_FORM_READS_RM = 0x8,       // added by the decode-table build
  E_FORM_USES_RN = 0x10,       // added by the decode-table build
  E_FORM_USES_R0 = 0x20,       // R0 is an implicit operand
  E_FORM_WRITES_R0 = 0x40,     // R0 is written without being read
  E_FORM_WRITES_RN = 0x80,     // Rn is written without being read
  E_FORM_MODIFIES_RN = 0x100,  // Rn is read and written
  E_FORM_POSTINC_RM = 0x200,   // Rm is post-incremented
  E_FORM_MODIFIES_R0 = 0x400,  // R0 is read and written
  E_FORM_M_IS_FR = 0x800,      // the m field names a floating-point register
  E_FORM_N_IS_FR = 0x1000,     // the n field names a floating-point register
  E_FORM_MODIFIES_FRN = 0x2000,
  E_FORM_WRITES_FRN = 0x4000,
  E_FORM_USES_FR0 = 0x8000,    // FMAC's implicit FR0
  E_FORM_R0_INDEXED = 0x10000, // address is R0 plus a register or GBR
  E_FORM_MEM_WRITE = 0x20000,
  E_FORM_MEM_READ = 0x40000,
};

// Bit 0x2 is carried by no form; region analysis still stops on it.
constexpr uint32_t kFormStopsRegion = 0x2;

struct FormField {
  uint32_t uShift;
  uint32_t uMask;

  uint32_t Get(uint32_t opcode) const { return (opcode & uMask) >> uShift; }
};

struct InstructionForm {
  const char* pszPattern;  // 16 characters, first = opcode bit 15
  uint32_t uSlot;          // the form's own index
  uint32_t uFlags;
  uint32_t uCycles;
  FormField m;  // source register (or pair / vector number)
  FormField n;  // destination register
  FormField i;  // immediate
  FormField d;  // displacement

  bool ReadsRegister(uint32_t r, uint32_t opcode) const;
  bool ModifiesRegister(uint32_t r, uint32_t opcode) const;
  bool OverwritesRegister(uint32_t r, uint32_t opcode) const;
};

constexpr size_t kFormCount = 209;

extern InstructionForm g_aInstructionForms[kFormCount];

// Fills `field` from the first run of `letter` in `pattern`; no run gives
// shift 0 and mask 0.
void ParseFormField(FormField& field, const char* pattern, char letter);
