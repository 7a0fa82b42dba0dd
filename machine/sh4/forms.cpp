/*
 * Holds the SH-4 instruction forms as a table and answers which general registers an instruction
 * touches. Each row pairs a 16-character bit pattern with a slot, flags and a cycle count, and
 * ParseFormField turns the operand letters of a pattern into a shift and a mask. The decode-table
 * build has to run that parser over the rows before the three register queries can see Rm or Rn.
 * Those queries pick register numbers out of an opcode with the m and n fields, and the flags
 * decide whether the register is read, changed or replaced.
 */
#include "machine/sh4/forms.h"

// Scans from the left, where index 0 stands for opcode bit 15. In 0110nnnnmmmm0011 the letter m
// covers indexes 8 to 11, so the shift is 15 - 11 = 4 and the mask is 0xF << 4 = 0xF0; n covers 4
// to 7 and gives shift 8 and mask 0xF00. A second run of the same letter would be ignored, so a
// pattern has to keep each operand in one piece.
void ParseFormField(FormField& field, const char* pattern, char letter) {
  // A value of -1 can't be an index: first below zero means the run has not begun, and last below
  // zero after the loop means that nothing ended it.
  int first = -1;
  int last = -1;
  for (int index = 0; index < 16; ++index) {
    // The loop has two phases: until first is set it looks for the letter, and from the next
    // character on it looks for one that differs. A run of a single letter works too, with first
    // and last equal.
    if (first < 0) {
      if (pattern[index] == letter) first = index;
    } else if (pattern[index] != letter) {
      // The character that ends the run is not part of it. For 1111mmm010111101 the 0 at index 7
      // ends the run and last becomes 6, so the field is 3 bits wide, with shift 9 and mask 0xE00.
      last = index - 1;
      // Without the break, each later character that differs would push last further right and
      // widen the mask over fixed bits.
      break;
    }
  }
  // A missing letter is normal: 0000000000001001 has no operands at all. The zero mask adds
  // nothing to the bits the decode-table build varies, and keeps it from setting the Rm or Rn
  // flag. Get then returns 0, which looks just like register 0, so a caller must check the flag or
  // the mask before it uses the number.
  if (first < 0) {
    field = FormField{0, 0};
    return;
  }
  // Nothing ended the run, so it reaches opcode bit 0. In 1010dddddddddddd it starts at index 4
  // and last becomes 15, which gives shift 0, 12 bits and mask 0xFFF.
  if (last < 0) last = 15;
  const uint32_t shift = 15 - last;
  field = FormField{shift, ((1u << (last - first + 1)) - 1) << shift};
}

// Tells whether the instruction needs the old value of general register r. The opcode must belong
// to this form, and the decode-table build must have added E_FORM_READS_RM and E_FORM_USES_RN;
// before that only the R0 test can succeed. For example, 0x312C matches 0011nnnnmmmm1100 with n =
// 1 and m = 2 and reads both, while 0x6123 matches 0110nnnnmmmm0011 and reads only register 2,
// since E_FORM_WRITES_RN marks register 1 as replaced.
bool InstructionForm::ReadsRegister(uint32_t r, uint32_t opcode) const {
  // R0 needs its own test because a form such as 10001000iiiiiiii names it in no field.
  // E_FORM_WRITES_R0 fails this test but does not settle the answer: 10000100mmmmdddd with m = 0
  // writes R0 and also uses it as the address, which the Rm test then reports.
  if (r == 0 && (uFlags & E_FORM_USES_R0) && !(uFlags & E_FORM_WRITES_R0)) return true;
  // A post-incremented Rm counts as read as well, because its old value is the address. Forms
  // whose m field is a floating-point register don't carry this flag.
  if ((uFlags & E_FORM_READS_RM) && r == m.Get(opcode)) return true;
  // A register that serves only as an address counts as read: the store 0010nnnnmmmm0010 has
  // neither E_FORM_WRITES_RN nor E_FORM_MODIFIES_RN, so its Rn gives true here.
  return (uFlags & E_FORM_USES_RN) && r == n.Get(opcode) && !(uFlags & E_FORM_WRITES_RN);
}

// Tells whether r may hold another value afterwards, be it replaced or updated, so it is true
// wherever OverwritesRegister is. It can be true together with ReadsRegister: 0x7101 matches
// 0111nnnniiiiiiii with n = 1, needs the old register 1 and changes it. The compare
// 0011nnnnmmmm0000 carries no flag for a change, so both its operands give false. Floating-point
// registers are not covered.
bool InstructionForm::ModifiesRegister(uint32_t r, uint32_t opcode) const {
  // E_FORM_USES_R0 alone only says that R0 is an operand, as in the store 10000000nnnndddd; a
  // second flag has to say that it changes.
  if (r == 0 && (uFlags & E_FORM_USES_R0) && (uFlags & (E_FORM_WRITES_R0 | E_FORM_MODIFIES_R0)))
    return true;
  // Post-increment changes the source as well. 0x6126 matches 0110nnnnmmmm0110 with n = 1 and m =
  // 2: it loads register 1 and moves register 2 on, so both give true.
  if ((uFlags & E_FORM_READS_RM) && r == m.Get(opcode) && (uFlags & E_FORM_POSTINC_RM)) return true;
  // Pre-decrement stores carry E_FORM_MODIFIES_RN for their address: 0x2126 matches
  // 0010nnnnmmmm0110, so register 1 changes while the stored register 2 does not.
  return (uFlags & E_FORM_USES_RN) && r == n.Get(opcode) &&
         (uFlags & (E_FORM_WRITES_RN | E_FORM_MODIFIES_RN));
}

// Tells whether r, as a destination, is replaced and not updated. That alone doesn't make the old
// value dead: 0x6113 matches 0110nnnnmmmm0011 with n = m = 1, so it overwrites register 1 and
// reads it too. Code that wants to drop an earlier write to r must ask ReadsRegister as well. A
// post-incremented Rm doesn't count here, because its new value depends on the old one.
bool InstructionForm::OverwritesRegister(uint32_t r, uint32_t opcode) const {
  // E_FORM_MODIFIES_R0 is not tested: 11001001iiiiiiii ANDs into R0, so the old bits still matter.
  if (r == 0 && (uFlags & E_FORM_USES_R0) && (uFlags & E_FORM_WRITES_R0)) return true;
  // Rows whose n is a floating-point register lack E_FORM_USES_RN, so a load into FR3 is not taken
  // for a write to R3.
  return (uFlags & E_FORM_USES_RN) && r == n.Get(opcode) && (uFlags & E_FORM_WRITES_RN);
}

// The operand fields start zero; the decode-table build fills them.
// Forms 31-34 (loads into R0 through GBR or PC) carry USES_R0 with WRITES_R0
// so the register-use helpers see their R0 write.
#define FORM(pattern, slot, flags, cycles) {pattern, slot, flags, cycles, {}, {}, {}, {}}

// A row's slot must equal its position, because the decode table stores the slot and the CPU uses
// it to index both this array and the handlers. A new row therefore goes at the end with the next
// number, a larger kFormCount and a handler in the same place. The slot is stored in one byte and
// must differ from kNoForm. Patterns must not overlap: the build works in row order, so a later
// row would silently take the shared opcodes. The array isn't const because the build writes
// fields and flags into it.
InstructionForm g_aInstructionForms[kFormCount] = {
    FORM("1110nnnniiiiiiii", 0, E_FORM_WRITES_RN, 1),  // OpMov_Imm_R
    FORM("1001nnnndddddddd", 1, E_FORM_WRITES_RN, 1),  // OpMovW_AtPc_R
    FORM("1101nnnndddddddd", 2, E_FORM_WRITES_RN, 1),  // OpMovL_AtPc_R
    FORM("0110nnnnmmmm0011", 3, E_FORM_WRITES_RN, 1),  // OpMov_R_R
    FORM("0010nnnnmmmm0000", 4, E_FORM_MEM_WRITE, 1),  // OpMovB_R_AtR
    FORM("0010nnnnmmmm0001", 5, E_FORM_MEM_WRITE, 1),  // OpMovW_R_AtR
    FORM("0010nnnnmmmm0010", 6, E_FORM_MEM_WRITE, 1),  // OpMovL_R_AtR
    FORM("0110nnnnmmmm0000", 7, E_FORM_WRITES_RN | E_FORM_MEM_READ, 1),  // OpMovB_AtR_R
    FORM("0110nnnnmmmm0001", 8, E_FORM_WRITES_RN | E_FORM_MEM_READ, 1),  // OpMovW_AtR_R
    FORM("0110nnnnmmmm0010", 9, E_FORM_WRITES_RN | E_FORM_MEM_READ, 1),  // OpMovL_AtR_R
    FORM("0010nnnnmmmm0100", 10, E_FORM_MODIFIES_RN | E_FORM_MEM_WRITE, 1),  // OpMovB_R_AtDecR
    FORM("0010nnnnmmmm0101", 11, E_FORM_MODIFIES_RN | E_FORM_MEM_WRITE, 1),  // OpMovW_R_AtDecR
    FORM("0010nnnnmmmm0110", 12, E_FORM_MODIFIES_RN | E_FORM_MEM_WRITE, 1),  // OpMovL_R_AtDecR
    FORM("0110nnnnmmmm0100", 13, E_FORM_WRITES_RN | E_FORM_POSTINC_RM | E_FORM_MEM_READ, 1),  // OpMovB_AtRInc_R
    FORM("0110nnnnmmmm0101", 14, E_FORM_WRITES_RN | E_FORM_POSTINC_RM | E_FORM_MEM_READ, 1),  // OpMovW_AtRInc_R
    FORM("0110nnnnmmmm0110", 15, E_FORM_WRITES_RN | E_FORM_POSTINC_RM | E_FORM_MEM_READ, 1),  // OpMovL_AtRInc_R
    FORM("10000000nnnndddd", 16, E_FORM_USES_R0 | E_FORM_MEM_WRITE, 1),  // OpMovB_R0_AtDispR
    FORM("10000001nnnndddd", 17, E_FORM_USES_R0 | E_FORM_MEM_WRITE, 1),  // OpMovW_R0_AtDispR
    FORM("0001nnnnmmmmdddd", 18, E_FORM_MEM_WRITE, 1),  // OpMovL_R_AtDispR
    FORM("10000100mmmmdddd", 19, E_FORM_USES_R0 | E_FORM_WRITES_R0 | E_FORM_MEM_READ, 1),  // OpMovB_AtDispR_R0
    FORM("10000101mmmmdddd", 20, E_FORM_USES_R0 | E_FORM_WRITES_R0 | E_FORM_MEM_READ, 1),  // OpMovW_AtDispR_R0
    FORM("0101nnnnmmmmdddd", 21, E_FORM_WRITES_RN | E_FORM_MEM_READ, 1),  // OpMovL_AtDispR_R
    FORM("0000nnnnmmmm0100", 22, E_FORM_USES_R0 | E_FORM_R0_INDEXED | E_FORM_MEM_WRITE, 1),  // OpMovB_R_AtR0R
    FORM("0000nnnnmmmm0101", 23, E_FORM_USES_R0 | E_FORM_R0_INDEXED | E_FORM_MEM_WRITE, 1),  // OpMovW_R_AtR0R
    FORM("0000nnnnmmmm0110", 24, E_FORM_USES_R0 | E_FORM_R0_INDEXED | E_FORM_MEM_WRITE, 1),  // OpMovL_R_AtR0R
    FORM("0000nnnnmmmm1100", 25, E_FORM_USES_R0 | E_FORM_WRITES_RN | E_FORM_R0_INDEXED | E_FORM_MEM_READ, 1),  // OpMovB_AtR0R_R
    FORM("0000nnnnmmmm1101", 26, E_FORM_USES_R0 | E_FORM_WRITES_RN | E_FORM_R0_INDEXED | E_FORM_MEM_READ, 1),  // OpMovW_AtR0R_R
    FORM("0000nnnnmmmm1110", 27, E_FORM_USES_R0 | E_FORM_WRITES_RN | E_FORM_R0_INDEXED | E_FORM_MEM_READ, 1),  // OpMovL_AtR0R_R
    FORM("11000000dddddddd", 28, E_FORM_USES_R0, 1),  // OpMovB_R0_AtDispGbr
    FORM("11000001dddddddd", 29, E_FORM_USES_R0, 1),  // OpMovW_R0_AtDispGbr
    FORM("11000010dddddddd", 30, E_FORM_USES_R0, 1),  // OpMovL_R0_AtDispGbr
    FORM("11000100dddddddd", 31, E_FORM_USES_R0 | E_FORM_WRITES_R0, 1),  // OpMovB_AtDispGbr_R0
    FORM("11000101dddddddd", 32, E_FORM_USES_R0 | E_FORM_WRITES_R0, 1),  // OpMovW_AtDispGbr_R0
    FORM("11000110dddddddd", 33, E_FORM_USES_R0 | E_FORM_WRITES_R0, 1),  // OpMovL_AtDispGbr_R0
    FORM("11000111dddddddd", 34, E_FORM_USES_R0 | E_FORM_WRITES_R0, 1),  // OpMova_AtPc_R0
    FORM("0000nnnn00101001", 35, E_FORM_WRITES_RN, 1),  // OpMovt_R
    FORM("0110nnnnmmmm1000", 36, E_FORM_WRITES_RN, 1),  // OpSwapB_R_R
    FORM("0110nnnnmmmm1001", 37, E_FORM_WRITES_RN, 1),  // OpSwapW_R_R
    FORM("0010nnnnmmmm1101", 38, E_FORM_MODIFIES_RN, 1),  // OpXtrct_R_R
    FORM("0011nnnnmmmm1100", 39, E_FORM_MODIFIES_RN, 1),  // OpAdd_R_R
    FORM("0111nnnniiiiiiii", 40, E_FORM_MODIFIES_RN, 1),  // OpAdd_Imm_R
    FORM("0011nnnnmmmm1110", 41, E_FORM_MODIFIES_RN, 1),  // OpAddc_R_R
    FORM("0011nnnnmmmm1111", 42, E_FORM_MODIFIES_RN, 1),  // OpAddv_R_R
    FORM("10001000iiiiiiii", 43, E_FORM_USES_R0, 1),  // OpCmpEq_Imm_R0
    FORM("0011nnnnmmmm0000", 44, 0, 1),  // OpCmpEq_R_R
    FORM("0011nnnnmmmm0010", 45, 0, 1),  // OpCmpHs_R_R
    FORM("0011nnnnmmmm0011", 46, 0, 1),  // OpCmpGe_R_R
    FORM("0011nnnnmmmm0110", 47, 0, 1),  // OpCmpHi_R_R
    FORM("0011nnnnmmmm0111", 48, 0, 1),  // OpCmpGt_R_R
    FORM("0100nnnn00010001", 49, 0, 1),  // OpCmpPz_R
    FORM("0100nnnn00010101", 50, 0, 1),  // OpCmpPl_R
    FORM("0010nnnnmmmm1100", 51, 0, 1),  // OpCmpStr_R_R
    FORM("0011nnnnmmmm0100", 52, E_FORM_MODIFIES_RN, 1),  // OpDiv1_R_R
    FORM("0010nnnnmmmm0111", 53, 0, 1),  // OpDiv0s_R_R
    FORM("0000000000011001", 54, 0, 1),  // OpDiv0u
    FORM("0011nnnnmmmm1101", 55, 0, 3),  // OpDmulsL_R_R
    FORM("0011nnnnmmmm0101", 56, 0, 3),  // OpDmuluL_R_R
    FORM("0100nnnn00010000", 57, E_FORM_MODIFIES_RN, 1),  // OpDt_R
    FORM("0110nnnnmmmm1110", 58, E_FORM_WRITES_RN, 1),  // OpExtsB_R_R
    FORM("0110nnnnmmmm1111", 59, E_FORM_WRITES_RN, 1),  // OpExtsW_R_R
    FORM("0110nnnnmmmm1100", 60, E_FORM_WRITES_RN, 1),  // OpExtuB_R_R
    FORM("0110nnnnmmmm1101", 61, E_FORM_WRITES_RN, 1),  // OpExtuW_R_R
    FORM("0000nnnnmmmm1111", 62, E_FORM_MODIFIES_RN | E_FORM_POSTINC_RM, 3),  // OpMacL_AtRInc_AtRInc
    FORM("0100nnnnmmmm1111", 63, E_FORM_MODIFIES_RN | E_FORM_POSTINC_RM, 3),  // OpMacW_AtRInc_AtRInc
    FORM("0000nnnnmmmm0111", 64, 0, 3),  // OpMulL_R_R
    FORM("0010nnnnmmmm1111", 65, 0, 3),  // OpMulsW_R_R
    FORM("0010nnnnmmmm1110", 66, 0, 3),  // OpMuluW_R_R
    FORM("0110nnnnmmmm1011", 67, E_FORM_WRITES_RN, 1),  // OpNeg_R_R
    FORM("0110nnnnmmmm1010", 68, E_FORM_WRITES_RN, 1),  // OpNegc_R_R
    FORM("0011nnnnmmmm1000", 69, E_FORM_MODIFIES_RN, 1),  // OpSub_R_R
    FORM("0011nnnnmmmm1010", 70, E_FORM_MODIFIES_RN, 1),  // OpSubc_R_R
    FORM("0011nnnnmmmm1011", 71, E_FORM_MODIFIES_RN, 1),  // OpSubv_R_R
    FORM("0010nnnnmmmm1001", 72, E_FORM_MODIFIES_RN, 1),  // OpAnd_R_R
    FORM("11001001iiiiiiii", 73, E_FORM_USES_R0 | E_FORM_MODIFIES_R0, 1),  // OpAnd_Imm_R0
    FORM("11001101iiiiiiii", 74, E_FORM_USES_R0 | E_FORM_R0_INDEXED, 4),  // OpAndB_Imm_AtR0Gbr
    FORM("0110nnnnmmmm0111", 75, E_FORM_WRITES_RN, 1),  // OpNot_R_R
    FORM("0010nnnnmmmm1011", 76, E_FORM_MODIFIES_RN, 1),  // OpOr_R_R
    FORM("11001011iiiiiiii", 77, E_FORM_USES_R0 | E_FORM_MODIFIES_R0, 1),  // OpOr_Imm_R0
    FORM("11001111iiiiiiii", 78, E_FORM_USES_R0 | E_FORM_R0_INDEXED, 4),  // OpOrB_Imm_AtR0Gbr
    FORM("0100nnnn00011011", 79, E_FORM_MEM_WRITE, 5),  // OpTasB_AtR
    FORM("0010nnnnmmmm1000", 80, 0, 1),  // OpTst_R_R
    FORM("11001000iiiiiiii", 81, E_FORM_USES_R0, 1),  // OpTst_Imm_R0
    FORM("11001100iiiiiiii", 82, E_FORM_USES_R0 | E_FORM_R0_INDEXED, 3),  // OpTstB_Imm_AtR0Gbr
    FORM("0010nnnnmmmm1010", 83, E_FORM_MODIFIES_RN, 1),  // OpXor_R_R
    FORM("11001010iiiiiiii", 84, E_FORM_USES_R0 | E_FORM_MODIFIES_R0, 1),  // OpXor_Imm_R0
    FORM("11001110iiiiiiii", 85, E_FORM_USES_R0 | E_FORM_R0_INDEXED, 4),  // OpXorB_Imm_AtR0Gbr
    FORM("0100nnnn00000100", 86, E_FORM_MODIFIES_RN, 1),  // OpRotl_R
    FORM("0100nnnn00000101", 87, E_FORM_MODIFIES_RN, 1),  // OpRotr_R
    FORM("0100nnnn00100100", 88, E_FORM_MODIFIES_RN, 1),  // OpRotcl_R
    FORM("0100nnnn00100101", 89, E_FORM_MODIFIES_RN, 1),  // OpRotcr_R
    FORM("0100nnnnmmmm1100", 90, E_FORM_MODIFIES_RN, 1),  // OpShad_R_R
    FORM("0100nnnn00100000", 91, E_FORM_MODIFIES_RN, 1),  // OpShal_R
    FORM("0100nnnn00100001", 92, E_FORM_MODIFIES_RN, 1),  // OpShar_R
    FORM("0100nnnnmmmm1101", 93, E_FORM_MODIFIES_RN, 1),  // OpShld_R_R
    FORM("0100nnnn00000000", 94, E_FORM_MODIFIES_RN, 1),  // OpShll_R
    FORM("0100nnnn00000001", 95, E_FORM_MODIFIES_RN, 1),  // OpShlr_R
    FORM("0100nnnn00001000", 96, E_FORM_MODIFIES_RN, 1),  // OpShll2_R
    FORM("0100nnnn00001001", 97, E_FORM_MODIFIES_RN, 1),  // OpShlr2_R
    FORM("0100nnnn00011000", 98, E_FORM_MODIFIES_RN, 1),  // OpShll8_R
    FORM("0100nnnn00011001", 99, E_FORM_MODIFIES_RN, 1),  // OpShlr8_R
    FORM("0100nnnn00101000", 100, E_FORM_MODIFIES_RN, 1),  // OpShll16_R
    FORM("0100nnnn00101001", 101, E_FORM_MODIFIES_RN, 1),  // OpShlr16_R
    FORM("10001011dddddddd", 102, 0, 1),  // OpBf_Disp
    FORM("10001111dddddddd", 103, E_FORM_DELAYED, 1),  // OpBfS_Disp
    FORM("10001001dddddddd", 104, 0, 1),  // OpBt_Disp
    FORM("10001101dddddddd", 105, E_FORM_DELAYED, 1),  // OpBtS_Disp
    FORM("1010dddddddddddd", 106, E_FORM_DELAYED, 1),  // OpBra_Disp
    FORM("0000nnnn00100011", 107, E_FORM_DELAYED | E_FORM_ENDS_BLOCK, 2),  // OpBraf_R
    FORM("1011dddddddddddd", 108, E_FORM_DELAYED | E_FORM_ENDS_BLOCK, 1),  // OpBsr_Disp
    FORM("0000nnnn00000011", 109, E_FORM_DELAYED | E_FORM_ENDS_BLOCK, 2),  // OpBsrf_R
    FORM("0100nnnn00101011", 110, E_FORM_DELAYED | E_FORM_ENDS_BLOCK, 2),  // OpJmp_AtR
    FORM("0100nnnn00001011", 111, E_FORM_DELAYED | E_FORM_ENDS_BLOCK, 2),  // OpJsr_AtR
    FORM("0000000000001011", 112, E_FORM_DELAYED | E_FORM_ENDS_BLOCK, 2),  // OpRts
    FORM("0000000000101000", 113, 0, 1),  // OpClrmac
    FORM("0000000001001000", 114, 0, 1),  // OpClrs
    FORM("0000000000001000", 115, 0, 1),  // OpClrt
    FORM("0100mmmm00001110", 116, 0, 4),  // OpLdc_R_Sr
    FORM("0100mmmm00011110", 117, 0, 3),  // OpLdc_R_Gbr
    FORM("0100mmmm00101110", 118, 0, 1),  // OpLdc_R_Vbr
    FORM("0100mmmm00111110", 119, 0, 1),  // OpLdc_R_Ssr
    FORM("0100mmmm01001110", 120, 0, 1),  // OpLdc_R_Spc
    FORM("0100mmmm11111010", 121, 0, 1),  // OpLdc_R_Dbr
    FORM("0100mmmm1nnn1110", 122, 0, 1),  // OpLdc_R_RBank
    FORM("0100mmmm00000111", 123, E_FORM_POSTINC_RM, 4),  // OpLdcL_AtRInc_Sr
    FORM("0100mmmm00010111", 124, E_FORM_POSTINC_RM, 3),  // OpLdcL_AtRInc_Gbr
    FORM("0100mmmm00100111", 125, E_FORM_POSTINC_RM, 1),  // OpLdcL_AtRInc_Vbr
    FORM("0100mmmm00110111", 126, E_FORM_POSTINC_RM, 1),  // OpLdcL_AtRInc_Ssr
    FORM("0100mmmm01000111", 127, E_FORM_POSTINC_RM, 1),  // OpLdcL_AtRInc_Spc
    FORM("0100mmmm11110110", 128, E_FORM_POSTINC_RM, 1),  // OpLdcL_AtRInc_Dbr
    FORM("0100mmmm1nnn0111", 129, E_FORM_POSTINC_RM, 1),  // OpLdcL_AtRInc_RBank
    FORM("0100mmmm00001010", 130, 0, 1),  // OpLds_R_Mach
    FORM("0100mmmm00011010", 131, 0, 1),  // OpLds_R_Macl
    FORM("0100mmmm00101010", 132, 0, 2),  // OpLds_R_Pr
    FORM("0100mmmm00000110", 133, E_FORM_POSTINC_RM, 1),  // OpLdsL_AtRInc_Mach
    FORM("0100mmmm00010110", 134, E_FORM_POSTINC_RM, 1),  // OpLdsL_AtRInc_Macl
    FORM("0100mmmm00100110", 135, E_FORM_POSTINC_RM, 2),  // OpLdsL_AtRInc_Pr
    FORM("0000000000111000", 136, 0, 1),  // OpLdtlb
    FORM("0000nnnn11000011", 137, E_FORM_USES_R0, 1),  // OpMovcaL_R0_AtR
    FORM("0000000000001001", 138, 0, 1),  // OpNop
    FORM("0000nnnn10010011", 139, 0, 1),  // OpOcbi_AtR
    FORM("0000nnnn10100011", 140, 0, 1),  // OpOcbp_AtR
    FORM("0000nnnn10110011", 141, 0, 1),  // OpOcbwb_AtR
    FORM("0000nnnn10000011", 142, 0, 1),  // OpPref_AtR
    FORM("0000000000101011", 143, E_FORM_DELAYED | E_FORM_ENDS_BLOCK, 5),  // OpRte
    FORM("0000000001011000", 144, 0, 1),  // OpSets
    FORM("0000000000011000", 145, 0, 1),  // OpSett
    FORM("0000000000011011", 146, E_FORM_ENDS_BLOCK, 4),  // OpSleep
    FORM("0000nnnn00000010", 147, E_FORM_WRITES_RN, 2),  // OpStc_Sr_R
    FORM("0000nnnn00010010", 148, E_FORM_WRITES_RN, 2),  // OpStc_Gbr_R
    FORM("0000nnnn00100010", 149, E_FORM_WRITES_RN, 2),  // OpStc_Vbr_R
    FORM("0000nnnn00110010", 150, E_FORM_WRITES_RN, 2),  // OpStc_Ssr_R
    FORM("0000nnnn01000010", 151, E_FORM_WRITES_RN, 2),  // OpStc_Spc_R
    FORM("0000nnnn00111010", 152, E_FORM_WRITES_RN, 2),  // OpStc_Sgr_R
    FORM("0000nnnn11111010", 153, E_FORM_WRITES_RN, 2),  // OpStc_Dbr_R
    FORM("0000nnnn1mmm0010", 154, E_FORM_WRITES_RN, 2),  // OpStc_RBank_R
    FORM("0100nnnn00000011", 155, E_FORM_MODIFIES_RN, 2),  // OpStcL_Sr_AtDecR
    FORM("0100nnnn00010011", 156, E_FORM_MODIFIES_RN, 2),  // OpStcL_Gbr_AtDecR
    FORM("0100nnnn00100011", 157, E_FORM_MODIFIES_RN, 2),  // OpStcL_Vbr_AtDecR
    FORM("0100nnnn00110011", 158, E_FORM_MODIFIES_RN, 2),  // OpStcL_Ssr_AtDecR
    FORM("0100nnnn01000011", 159, E_FORM_MODIFIES_RN, 2),  // OpStcL_Spc_AtDecR
    FORM("0100nnnn00110010", 160, E_FORM_MODIFIES_RN, 2),  // OpStcL_Sgr_AtDecR
    FORM("0100nnnn11110010", 161, E_FORM_MODIFIES_RN, 2),  // OpStcL_Dbr_AtDecR
    FORM("0100nnnn1mmm0011", 162, E_FORM_MODIFIES_RN, 2),  // OpStcL_RBank_AtDecR
    FORM("0000nnnn00001010", 163, E_FORM_WRITES_RN, 1),  // OpSts_Mach_R
    FORM("0000nnnn00011010", 164, E_FORM_WRITES_RN, 1),  // OpSts_Macl_R
    FORM("0000nnnn00101010", 165, E_FORM_WRITES_RN, 1),  // OpSts_Pr_R
    FORM("0100nnnn00000010", 166, E_FORM_MODIFIES_RN, 1),  // OpStsL_Mach_AtDecR
    FORM("0100nnnn00010010", 167, E_FORM_MODIFIES_RN, 1),  // OpStsL_Macl_AtDecR
    FORM("0100nnnn00100010", 168, E_FORM_MODIFIES_RN, 1),  // OpStsL_Pr_AtDecR
    FORM("11000011iiiiiiii", 169, E_FORM_ENDS_BLOCK, 7),  // OpTrapa_Imm
    FORM("1111nnnn10001101", 170, E_FORM_N_IS_FR | E_FORM_WRITES_FRN, 1),  // OpFldi0_Fr
    FORM("1111nnnn10011101", 171, E_FORM_N_IS_FR | E_FORM_WRITES_FRN, 1),  // OpFldi1_Fr
    FORM("1111nnnnmmmm1100", 172, E_FORM_M_IS_FR | E_FORM_N_IS_FR | E_FORM_WRITES_FRN, 1),  // OpFmov_Fr_Fr
    FORM("1111nnnnmmmm1000", 173, E_FORM_N_IS_FR | E_FORM_WRITES_FRN | E_FORM_MEM_READ, 1),  // OpFmovS_AtR_Fr
    FORM("1111nnnnmmmm0110", 174, E_FORM_USES_R0 | E_FORM_N_IS_FR | E_FORM_WRITES_FRN | E_FORM_R0_INDEXED | E_FORM_MEM_READ, 1),  // OpFmovS_AtR0R_Fr
    FORM("1111nnnnmmmm1001", 175, E_FORM_POSTINC_RM | E_FORM_N_IS_FR | E_FORM_WRITES_FRN | E_FORM_MEM_READ, 1),  // OpFmovS_AtRInc_Fr
    FORM("1111nnnnmmmm1010", 176, E_FORM_M_IS_FR | E_FORM_MEM_WRITE, 1),  // OpFmovS_Fr_AtR
    FORM("1111nnnnmmmm1011", 177, E_FORM_MODIFIES_RN | E_FORM_M_IS_FR | E_FORM_MEM_WRITE, 1),  // OpFmovS_Fr_AtDecR
    FORM("1111nnnnmmmm0111", 178, E_FORM_USES_R0 | E_FORM_M_IS_FR | E_FORM_R0_INDEXED | E_FORM_MEM_WRITE, 1),  // OpFmovS_Fr_AtR0R
    FORM("1111mmmm00011101", 179, E_FORM_M_IS_FR, 1),  // OpFlds_Fr_Fpul
    FORM("1111nnnn00001101", 180, E_FORM_N_IS_FR | E_FORM_WRITES_FRN, 1),  // OpFsts_Fpul_Fr
    FORM("1111nnnn01011101", 181, E_FORM_N_IS_FR | E_FORM_MODIFIES_FRN, 1),  // OpFabs_Fr
    FORM("1111nnnnmmmm0000", 182, E_FORM_M_IS_FR | E_FORM_N_IS_FR | E_FORM_MODIFIES_FRN, 1),  // OpFadd_Fr_Fr
    FORM("1111nnnnmmmm0100", 183, E_FORM_M_IS_FR | E_FORM_N_IS_FR, 1),  // OpFcmpEq_Fr_Fr
    FORM("1111nnnnmmmm0101", 184, E_FORM_M_IS_FR | E_FORM_N_IS_FR, 2),  // OpFcmpGt_Fr_Fr
    FORM("1111nnnnmmmm0011", 185, E_FORM_M_IS_FR | E_FORM_N_IS_FR | E_FORM_MODIFIES_FRN, 10),  // OpFdiv_Fr_Fr
    FORM("1111nnnn00101101", 186, E_FORM_N_IS_FR | E_FORM_WRITES_FRN, 1),  // OpFloat_Fpul_Fr
    FORM("1111nnnnmmmm1110", 187, E_FORM_M_IS_FR | E_FORM_N_IS_FR | E_FORM_MODIFIES_FRN | E_FORM_USES_FR0, 1),  // OpFmac_Fr0_Fr_Fr
    FORM("1111nnnnmmmm0010", 188, E_FORM_M_IS_FR | E_FORM_N_IS_FR | E_FORM_MODIFIES_FRN, 1),  // OpFmul_Fr_Fr
    FORM("1111nnnn01001101", 189, E_FORM_N_IS_FR | E_FORM_MODIFIES_FRN, 1),  // OpFneg_Fr
    FORM("1111nnnn01101101", 190, E_FORM_N_IS_FR | E_FORM_MODIFIES_FRN, 9),  // OpFsqrt_Fr
    FORM("1111nnnnmmmm0001", 191, E_FORM_M_IS_FR | E_FORM_N_IS_FR | E_FORM_MODIFIES_FRN, 1),  // OpFsub_Fr_Fr
    FORM("1111mmmm00111101", 192, E_FORM_M_IS_FR, 1),  // OpFtrc_Fr_Fpul
    FORM("1111mmm010111101", 193, E_FORM_M_IS_FR, 2),  // OpFcnvds_Dr_Fpul
    FORM("1111nnn010101101", 194, E_FORM_N_IS_FR | E_FORM_WRITES_FRN, 2),  // OpFcnvsd_Fpul_Dr
    FORM("0100mmmm01101010", 195, E_FORM_ENDS_BLOCK, 1),  // OpLds_R_Fpscr
    FORM("0100mmmm01011010", 196, 0, 1),  // OpLds_R_Fpul
    FORM("0100mmmm01100110", 197, E_FORM_ENDS_BLOCK | E_FORM_POSTINC_RM, 1),  // OpLdsL_AtRInc_Fpscr
    FORM("0100mmmm01010110", 198, E_FORM_POSTINC_RM, 1),  // OpLdsL_AtRInc_Fpul
    FORM("0000nnnn01101010", 199, E_FORM_WRITES_RN, 1),  // OpSts_Fpscr_R
    FORM("0000nnnn01011010", 200, E_FORM_WRITES_RN, 1),  // OpSts_Fpul_R
    FORM("0100nnnn01100010", 201, E_FORM_MODIFIES_RN, 1),  // OpStsL_Fpscr_AtDecR
    FORM("0100nnnn01010010", 202, E_FORM_MODIFIES_RN, 1),  // OpStsL_Fpul_AtDecR
    FORM("1111nnmm11101101", 203, E_FORM_M_IS_FR | E_FORM_N_IS_FR | E_FORM_MODIFIES_FRN, 1),  // OpFipr_Fv_Fv
    FORM("1111nn0111111101", 204, E_FORM_N_IS_FR | E_FORM_MODIFIES_FRN, 4),  // OpFtrv_Xmtrx_Fv
    FORM("1111101111111101", 205, E_FORM_ENDS_BLOCK, 1),  // OpFrchg
    FORM("1111001111111101", 206, E_FORM_ENDS_BLOCK, 1),  // OpFschg
    FORM("1111nnn011111101", 207, E_FORM_N_IS_FR | E_FORM_WRITES_FRN, 1),  // OpFsca_Fpul_Dr
    FORM("1111nnnn01111101", 208, E_FORM_N_IS_FR | E_FORM_WRITES_FRN, 1),  // OpFsrra_Fr
};

#undef FORM
