/*
 * Turns an SH-4 opcode into one line of text through tables. The CPU's decode table gives the
 * opcode's instruction form, the form's slot number picks a formatter, and formatter k prints row
 * k of the format table, pulling each operand out of the opcode through the form's bit fields. An
 * object needs Init or InitUnshared before Disassemble, because its slots start out null. Init
 * also publishes the object in a global that the trace link reads, and the destructor of the
 * object still published there undoes both.
 */
#include "debugger/sh4_disassembler.h"

#include <cstdio>
#include <array>
#include <utility>

#include "machine/sh4/forms.h"
#include "machine/sh4/sh4.h"

// Does not own the object. The latest Init wins, so an earlier holder may still exist without
// being the one named here.
Sh4Disassembler* g_pSh4Disassembler = nullptr;

namespace {

// How a formatter takes one operand from the opcode.
enum OperandKind : uint8_t {
  // Must stay zero: operands left out of a row's braces are zero-initialised and so become kNone.
  kNone,
  kN,     // the n field
  kM,     // the m field
  kD,     // the d field, raw (never scaled by the access size)
  kI,     // the i field, unsigned
  kIs,    // the i field sign-extended from 8 bits
  kW,     // word literal: pc + 4 + 2d
  kL,     // long literal: (pc & ~3) + 4 + 4d
  kB8,    // branch: pc + 4 + 2 x d sign-extended from 8 bits
  kB12,   // branch: pc + 4 + 2 x d sign-extended from 12 bits
};

struct FormText {
  const char* pszFormat;  // printf-style: %d, %X or %x, one per operand
  OperandKind aOperands[3];
};

// Row k formats form k. The spellings are the system's own, "fsra" and the
// ".l"-less lds and sts forms included; nothing depends on FPSCR.
constexpr FormText kFormTexts[kFormCount] = {
    {"mov #%d,R%d", {kIs, kN}},  // 0
    {"mov.w @(%X),R%d", {kW, kN}},  // 1
    {"mov.l @(%X),R%d", {kL, kN}},  // 2
    {"mov R%d,R%d", {kM, kN}},  // 3
    {"mov.b R%d,@R%d", {kM, kN}},  // 4
    {"mov.w R%d,@R%d", {kM, kN}},  // 5
    {"mov.l R%d,@R%d", {kM, kN}},  // 6
    {"mov.b @R%d,R%d", {kM, kN}},  // 7
    {"mov.w @R%d,R%d", {kM, kN}},  // 8
    {"mov.l @R%d,R%d", {kM, kN}},  // 9
    {"mov.b R%d,@-R%d", {kM, kN}},  // 10
    {"mov.w R%d,@-R%d", {kM, kN}},  // 11
    {"mov.l R%d,@-R%d", {kM, kN}},  // 12
    {"mov.b @R%d+,R%d", {kM, kN}},  // 13
    {"mov.w @R%d+,R%d", {kM, kN}},  // 14
    {"mov.l @R%d+,R%d", {kM, kN}},  // 15
    {"mov.b R0,@(%d,R%d)", {kD, kN}},  // 16
    {"mov.w R0,@(%d,R%d)", {kD, kN}},  // 17
    {"mov.l R%d,@(%d,R%d)", {kM, kD, kN}},  // 18
    {"mov.b @(%d,R%d),R0", {kD, kM}},  // 19
    {"mov.w @(%d,R%d),R0", {kD, kM}},  // 20
    {"mov.l @(%d,R%d),R%d", {kD, kM, kN}},  // 21
    {"mov.b R%d,@(R0,R%d)", {kM, kN}},  // 22
    {"mov.w R%d,@(R0,R%d)", {kM, kN}},  // 23
    {"mov.l R%d,@(R0,R%d)", {kM, kN}},  // 24
    {"mov.b @(R0,R%d),R%d", {kM, kN}},  // 25
    {"mov.w @(R0,R%d),R%d", {kM, kN}},  // 26
    {"mov.l @(R0,R%d),R%d", {kM, kN}},  // 27
    {"mov.b R0,@(%d,GBR)", {kD}},  // 28
    {"mov.w R0,@(%d,GBR)", {kD}},  // 29
    {"mov.l R0,@(%d,GBR)", {kD}},  // 30
    {"mov.b @(%d,GBR),R0", {kD}},  // 31
    {"mov.w @(%d,GBR),R0", {kD}},  // 32
    {"mov.l @(%d,GBR),R0", {kD}},  // 33
    {"mova @(%X),R0", {kL}},  // 34
    {"movt R%d", {kN}},  // 35
    {"swap.b R%d,R%d", {kM, kN}},  // 36
    {"swap.w R%d,R%d", {kM, kN}},  // 37
    {"xtrct R%d,R%d", {kM, kN}},  // 38
    {"add R%d,R%d", {kM, kN}},  // 39
    {"add #%d,R%d", {kIs, kN}},  // 40
    {"addc R%d,R%d", {kM, kN}},  // 41
    {"addv R%d,R%d", {kM, kN}},  // 42
    {"cmp/eq #%d,R0", {kIs}},  // 43
    {"cmp/eq R%d,R%d", {kM, kN}},  // 44
    {"cmp/hs R%d,R%d", {kM, kN}},  // 45
    {"cmp/ge R%d,R%d", {kM, kN}},  // 46
    {"cmp/hi R%d,R%d", {kM, kN}},  // 47
    {"cmp/gt R%d,R%d", {kM, kN}},  // 48
    {"cmp/pz R%d", {kN}},  // 49
    {"cmp/pl R%d", {kN}},  // 50
    {"cmp/str R%d,R%d", {kM, kN}},  // 51
    {"div1 R%d,R%d", {kM, kN}},  // 52
    {"div0s R%d,R%d", {kM, kN}},  // 53
    {"div0u", {}},  // 54
    {"dmuls.l R%d,R%d", {kM, kN}},  // 55
    {"dmulu.l R%d,R%d", {kM, kN}},  // 56
    {"dt R%d", {kN}},  // 57
    {"exts.b R%d,R%d", {kM, kN}},  // 58
    {"exts.w R%d,R%d", {kM, kN}},  // 59
    {"extu.b R%d,R%d", {kM, kN}},  // 60
    {"extu.w R%d,R%d", {kM, kN}},  // 61
    {"mac.l @R%d+,@R%d+", {kM, kN}},  // 62
    {"mac.w @R%d+,@R%d+", {kM, kN}},  // 63
    {"mul.l R%d,R%d", {kM, kN}},  // 64
    {"muls.w R%d,R%d", {kM, kN}},  // 65
    {"mulu.w R%d,R%d", {kM, kN}},  // 66
    {"neg R%d,R%d", {kM, kN}},  // 67
    {"negc R%d,R%d", {kM, kN}},  // 68
    {"sub R%d,R%d", {kM, kN}},  // 69
    {"subc R%d,R%d", {kM, kN}},  // 70
    {"subv R%d,R%d", {kM, kN}},  // 71
    {"and R%d,R%d", {kM, kN}},  // 72
    {"and #%d,R0", {kI}},  // 73
    {"and.b #%d,@(R0,GBR)", {kI}},  // 74
    {"not R%d,R%d", {kM, kN}},  // 75
    {"or R%d,R%d", {kM, kN}},  // 76
    {"or #%d,R0", {kI}},  // 77
    {"or.b #%d,@(R0,GBR)", {kI}},  // 78
    {"tas.b @R%d", {kN}},  // 79
    {"tst R%d,R%d", {kM, kN}},  // 80
    {"tst #%d,R0", {kI}},  // 81
    {"tst.b #%d,@(R0,GBR)", {kI}},  // 82
    {"xor R%d,R%d", {kM, kN}},  // 83
    {"xor #%d,R0", {kI}},  // 84
    {"xor.b #%d,@(R0,GBR)", {kI}},  // 85
    {"rotl R%d", {kN}},  // 86
    {"rotr R%d", {kN}},  // 87
    {"rotcl R%d", {kN}},  // 88
    {"rotcr R%d", {kN}},  // 89
    {"shad R%d,R%d", {kM, kN}},  // 90
    {"shal R%d", {kN}},  // 91
    {"shar R%d", {kN}},  // 92
    {"shld R%d,R%d", {kM, kN}},  // 93
    {"shll R%d", {kN}},  // 94
    {"shlr R%d", {kN}},  // 95
    {"shll2 R%d", {kN}},  // 96
    {"shlr2 R%d", {kN}},  // 97
    {"shll8 R%d", {kN}},  // 98
    {"shlr8 R%d", {kN}},  // 99
    {"shll16 R%d", {kN}},  // 100
    {"shlr16 R%d", {kN}},  // 101
    {"bf %x", {kB8}},  // 102
    {"bf/s %x", {kB8}},  // 103
    {"bt %x", {kB8}},  // 104
    {"bt/s %x", {kB8}},  // 105
    {"bra %x", {kB12}},  // 106
    {"braf R%d", {kN}},  // 107
    {"bsr %x", {kB12}},  // 108
    {"bsrf R%d", {kN}},  // 109
    {"jmp @R%d", {kN}},  // 110
    {"jsr @R%d", {kN}},  // 111
    {"rts", {}},  // 112
    {"clrmac", {}},  // 113
    {"clrs", {}},  // 114
    {"clrt", {}},  // 115
    {"ldc R%d,SR", {kM}},  // 116
    {"ldc R%d,GBR", {kM}},  // 117
    {"ldc R%d,VBR", {kM}},  // 118
    {"ldc R%d,SSR", {kM}},  // 119
    {"ldc R%d,SPC", {kM}},  // 120
    {"ldc R%d,DBR", {kM}},  // 121
    {"ldc R%d,R%d_BANK", {kM, kN}},  // 122
    {"ldc.l @R%d+,SR", {kM}},  // 123
    {"ldc.l @R%d+,GBR", {kM}},  // 124
    {"ldc.l @R%d+,VBR", {kM}},  // 125
    {"ldc.l @R%d+,SSR", {kM}},  // 126
    {"ldc.l @R%d+,SPC", {kM}},  // 127
    {"ldc.l @R%d+,DBR", {kM}},  // 128
    {"ldc.l @R%d+,R%d_BANK", {kM, kN}},  // 129
    {"lds R%d,MACH", {kM}},  // 130
    {"lds R%d,MACL", {kM}},  // 131
    {"lds R%d,PR", {kM}},  // 132
    {"lds @R%d+,MACH", {kM}},  // 133
    {"lds @R%d+,MACL", {kM}},  // 134
    {"lds @R%d+,PR", {kM}},  // 135
    {"ldtlb", {}},  // 136
    {"movca.l R0,@R%d", {kN}},  // 137
    {"nop", {}},  // 138
    {"ocbi @R%d", {kN}},  // 139
    {"ocbp @R%d", {kN}},  // 140
    {"ocbwb @R%d", {kN}},  // 141
    {"pref @R%d", {kN}},  // 142
    {"rte", {}},  // 143
    {"sets", {}},  // 144
    {"sett", {}},  // 145
    {"sleep", {}},  // 146
    {"stc SR,R%d", {kN}},  // 147
    {"stc GBR,R%d", {kN}},  // 148
    {"stc VBR,R%d", {kN}},  // 149
    {"stc SSR,R%d", {kN}},  // 150
    {"stc SPC,R%d", {kN}},  // 151
    {"stc SGR,R%d", {kN}},  // 152
    {"stc DBR,R%d", {kN}},  // 153
    {"stc R%d_BANK,R%d", {kM, kN}},  // 154
    {"stc.l SR,@-R%d", {kN}},  // 155
    {"stc.l GBR,@-R%d", {kN}},  // 156
    {"stc.l VBR,@-R%d", {kN}},  // 157
    {"stc.l SSR,@-R%d", {kN}},  // 158
    {"stc.l SPC,@-R%d", {kN}},  // 159
    {"stc.l SGR,@-R%d", {kN}},  // 160
    {"stc.l DBR,@-R%d", {kN}},  // 161
    {"stc.l R%d_BANK,@-R%d", {kM, kN}},  // 162
    {"sts MACH,R%d", {kN}},  // 163
    {"sts MACL,R%d", {kN}},  // 164
    {"sts PR,R%d", {kN}},  // 165
    {"sts.l MACH,@-R%d", {kN}},  // 166
    {"sts.l MACL,@-R%d", {kN}},  // 167
    {"sts.l PR,@-R%d", {kN}},  // 168
    {"trapa #%d", {kI}},  // 169
    {"fldi0 FR%d", {kN}},  // 170
    {"fldi1 FR%d", {kN}},  // 171
    {"fmov FR%d,FR%d", {kM, kN}},  // 172
    {"fmov.s @R%d,FR%d", {kM, kN}},  // 173
    {"fmov.s @(R0,R%d),FR%d", {kM, kN}},  // 174
    {"fmov.s @R%d+,FR%d", {kM, kN}},  // 175
    {"fmov.s FR%d,@R%d", {kM, kN}},  // 176
    {"fmov.s FR%d,@-R%d", {kM, kN}},  // 177
    {"fmov.s FR%d,@(R0,R%d)", {kM, kN}},  // 178
    {"flds FR%d,FPUL", {kM}},  // 179
    {"fsts FPUL,FR%d", {kN}},  // 180
    {"fabs FR%d", {kN}},  // 181
    {"fadd FR%d,FR%d", {kM, kN}},  // 182
    {"fcmp/eq FR%d,FR%d", {kM, kN}},  // 183
    {"fcmp/gt FR%d,FR%d", {kM, kN}},  // 184
    {"fdiv FR%d,FR%d", {kM, kN}},  // 185
    {"float FPUL,FR%d", {kN}},  // 186
    {"fmac FR0,FR%d,FR%d", {kM, kN}},  // 187
    {"fmul FR%d,FR%d", {kM, kN}},  // 188
    {"fneg FR%d", {kN}},  // 189
    {"fsqrt FR%d", {kN}},  // 190
    {"fsub FR%d,FR%d", {kM, kN}},  // 191
    {"ftrc FR%d,FPUL", {kM}},  // 192
    {"fcnvds DR%d,FPUL", {kM}},  // 193
    {"fcnvds FPUL,DR%d", {kN}},  // 194
    {"lds R%d,FPSCR", {kM}},  // 195
    {"lds R%d,FPUL", {kM}},  // 196
    {"lds @R%d+,FPSCR", {kM}},  // 197
    {"lds @R%d+,FPUL", {kM}},  // 198
    {"sts FPSCR,R%d", {kN}},  // 199
    {"sts FPUL,R%d", {kN}},  // 200
    {"sts.l FPSCR,@-R%d", {kN}},  // 201
    {"sts FPUL,@-R%d", {kN}},  // 202
    {"fipr FV%d,FV%d", {kM, kN}},  // 203
    {"ftrv XMTRX,FV%d", {kN}},  // 204
    {"frchg", {}},  // 205
    {"fschg", {}},  // 206
    {"fsca FPUL,DR%d", {kN}},  // 207
    {"fsra FR%d", {kN}},  // 208
};

// Flips the sign bit, then subtracts it, which borrows through the upper bits when it was set.
// With 8 bits, 0xFE becomes 0x7E and then 0xFFFFFFFE, or -2, while 0x05 becomes 0x85 and then 5
// again. The value must have no bits above the given width.
int32_t SignExtend(uint32_t value, unsigned bits) {
  const uint32_t sign = 1u << (bits - 1);
  return static_cast<int32_t>((value ^ sign) - sign);
}

// Here pc is the address of the instruction itself. The 4 added below is the SH-4 rule that
// PC-relative operands count from two instructions further on. All sums are unsigned and wrap at
// 32 bits.
uint32_t OperandValue(OperandKind kind, uint32_t opcode, uint32_t pc, const InstructionForm& form) {
  switch (kind) {
    case kN: return form.n.Get(opcode);
    case kM: return form.m.Get(opcode);
    case kD: return form.d.Get(opcode);
    case kI: return form.i.Get(opcode);
    case kIs: return static_cast<uint32_t>(SignExtend(form.i.Get(opcode), 8));
    // With pc 0x8C010002 and d = 3 this gives 0x8C01000C.
    case kW: return pc + 4 + 2 * form.d.Get(opcode);
    // Long literals are 4-byte aligned although an instruction may sit on any even address, so the
    // low bits of pc go first: 0x8C010002 with d = 3 gives 0x8C010000 + 4 + 12 = 0x8C010010.
    case kL: return (pc & 0xFFFFFFFC) + 4 + 4 * form.d.Get(opcode);
    // A negative displacement works through unsigned wraparound: d = 0xFE is -2, doubled to -4,
    // which cancels the 4 and yields pc, a branch to itself.
    case kB8: return pc + 4 + 2 * static_cast<uint32_t>(SignExtend(form.d.Get(opcode), 8));
    case kB12: return pc + 4 + 2 * static_cast<uint32_t>(SignExtend(form.d.Get(opcode), 12));
    case kNone: break;
  }
  return 0;
}

// Copies the format, printing each conversion with the next operand; %d
// takes it signed, %X and %x unsigned.
void FormatText(const FormText& text, uint32_t opcode, char* output, size_t size, uint32_t pc,
                const InstructionForm& form) {
  // With no room even for the NUL there is nothing to write, and size - 1 further down would wrap.
  if (size == 0) return;
  size_t length = 0;
  size_t operand = 0;
  // Stops one short of the buffer so that the closing NUL has a place.
  for (const char* p = text.pszFormat; *p != '\0' && length + 1 < size; ++p) {
    // A percent sign that ends the format has no conversion letter and is copied as text.
    if (*p != '%' || p[1] == '\0') {
      output[length++] = *p;
      continue;
    }
    // Moves onto the conversion letter; the loop's own increment then steps past it.
    const char conversion = *++p;
    // A conversion beyond the third has no operand to read and prints 0 instead of running off the
    // array.
    const uint32_t value = operand < 3 ? OperandValue(text.aOperands[operand], opcode, pc, form) : 0;
    ++operand;
    int written;
    if (conversion == 'd') {
      written = std::snprintf(output + length, size - length, "%d", static_cast<int32_t>(value));
    } else if (conversion == 'X') {
      written = std::snprintf(output + length, size - length, "%X", value);
    } else {
      written = std::snprintf(output + length, size - length, "%x", value);
    }
    if (written < 0) break;
    length += static_cast<size_t>(written);
    // snprintf returns the length it wanted, not what fitted. With size 8, length 5 and a
    // four-digit number, length would become 9; it is pulled back to 7, where the NUL belongs, and
    // the loop ends.
    if (length >= size) length = size - 1;
  }
  output[length] = '\0';
}

// The row number is a template argument because Sh4Formatter has no parameter to carry it. Each
// instance is thus a plain function bound to one row.
template <size_t k>
void FormatForm(uint32_t opcode, char* output, size_t size, uint32_t pc, const InstructionForm* form) {
  FormatText(kFormTexts[k], opcode & 0xFFFF, output, size, pc, *form);
}

// Expands to FormatForm<0>, FormatForm<1> and so on, so entry k always matches row k.
template <size_t... k>
constexpr std::array<Sh4Formatter, kFormCount> MakeFormatters(std::index_sequence<k...>) {
  return {FormatForm<k>...};
}

// Built at compile time, so it is ready even if a disassembler is initialised during static
// construction.
constexpr std::array<Sh4Formatter, kFormCount> kFormatters =
    MakeFormatters(std::make_index_sequence<kFormCount>());

// The trace's link: the object's text while there is one.
void DisassembleForTrace(uint32_t opcode, uint32_t address, char* text, size_t size) {
  // Needs no null test as long as this link is installed only by Init, which sets the global
  // first.
  g_pSh4Disassembler->Disassemble(opcode, text, size, address);
}

}  // namespace

// Only the object the global names may undo the sharing. A private one, or one replaced by a later
// Init, must leave the current holder's trace alone.
Sh4Disassembler::~Sh4Disassembler() {
  if (g_pSh4Disassembler != this) return;
  g_pSh4Disassembler = nullptr;
  // Goes back to the default link, not to whatever was installed before Init. Without this the
  // trace would call through a null global.
  g_Sh4Links.Disassemble = DefaultSh4Links().Disassemble;
}

// The CPU pointer is borrowed and is used on each Disassemble call, so the CPU must outlive that
// use. The flag stays 0 while the slots are being refilled.
void Sh4Disassembler::InitUnshared(Sh4Cpu* cpu) {
  bInitialized = 0;
  pCpu = cpu;
  // Clears all 256 slots, including those past kFormCount that the next loop does not reach.
  for (Sh4Formatter& slot : pfnFormatters) slot = nullptr;
  for (size_t k = 0; k < kFormCount; ++k) pfnFormatters[k] = kFormatters[k];
  bInitialized = 1;
}

// InitUnshared leaves the flag at 1, so it is lowered again until the global and the trace link
// are both in place.
void Sh4Disassembler::Init(Sh4Cpu* cpu) {
  InitUnshared(cpu);
  bInitialized = 0;
  // Set before the link, since the linked function dereferences it.
  g_pSh4Disassembler = this;
  g_Sh4Links.Disassemble = DisassembleForTrace;
  bInitialized = 1;
}

// Lowers the flag and nothing else. The slots, the CPU pointer, the global and the trace link
// stay, and Disassemble does not consult the flag, so it still works afterwards; the sharing ends
// in the destructor.
void Sh4Disassembler::Close() { bInitialized = 0; }

// The CPU passed at initialisation must be non-null, because its decode table is read for each
// call.
void Sh4Disassembler::Disassemble(uint32_t opcode, char* output, size_t size, uint32_t pc) const {
  const InstructionForm* form = pCpu->GetInstructionForm(opcode & 0xFFFF);
  if (form == nullptr) {
    std::snprintf(output, size, "unknown %x", opcode & 0xFFFF);
    return;
  }
  // The slot number must have a formatter, that is, lie below kFormCount. The same form is handed
  // on so that the operand fields match the row that was chosen.
  pfnFormatters[form->uSlot](opcode, output, size, pc, form);
}
