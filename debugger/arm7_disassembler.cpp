/*
 * Turns one ARM or Thumb instruction in sound RAM into a line of text. Each entry point reads the
 * opcode, finds the first row of its table whose masked bits match, and expands that row's format:
 * plain characters are copied, and a '%' with a letter hands the opcode to an ARM or Thumb
 * directive that prints one operand. The same letter can mean different things in the two sets.
 * Output goes through a LineWriter bounded by the caller's buffer, so a long line is cut short but
 * stays terminated. The result is the number of bytes the instruction takes.
 */
#include "debugger/arm7_disassembler.h"

#include "machine/memory/memory_map.h"

namespace {

constexpr uint32_t kSoundRamMask = 0x1FFFFF;

// An opcode matches when its bits under uMask equal uValue, so a uValue bit outside uMask would
// keep the row from ever matching. Thumb rows use the low 16 bits only.
struct Arm7Row {
  uint32_t uMask;
  uint32_t uValue;
  const char* pszFormat;
};

// First match wins; the last row catches everything.
constexpr Arm7Row kArmRows[] = {
    {0x0E000010, 0x06000010, "[ undefined ]"},
    {0x0FF000F0, 0x01200010, "bx%c %r0"},
    {0x0F000000, 0x0A000000, "b%c %o"},
    {0x0F000000, 0x0B000000, "bl%c %o"},
    {0x0F000000, 0x0F000000, "swi%c %q"},
    {0x0FBF0FFF, 0x010F0000, "mrs%c %r3, %p"},
    {0x0DB0F000, 0x0120F000, "msr%c %p, %i"},
    {0x0FE000F0, 0x00000090, "mul%c%s %r4, %r0, %r2"},
    {0x0FE000F0, 0x00200090, "mla%c%s %r4, %r0, %r2, %r3"},
    {0x0FA000F0, 0x00800090, "%umull%c%s %r3, %r4, %r0, %r2"},
    {0x0FA000F0, 0x00A00090, "%umlal%c%s %r3, %r4, %r0, %r2"},
    {0x0FB00FF0, 0x01000090, "swp%c%b %r3, %r0, [%r4]"},
    {0x0FB000F0, 0x01000090, "[ ??? ]"},
    {0x0C100000, 0x04000000, "str%c%b%t %r3, %a"},
    {0x0C100000, 0x04100000, "ldr%c%b%t %r3, %a"},
    {0x0E100090, 0x00000090, "str%c%h %r3, %a"},
    {0x0E100090, 0x00100090, "ldr%c%h %r3, %a"},
    {0x0E100000, 0x08000000, "stm%c%m %r4%l"},
    {0x0E100000, 0x08100000, "ldm%c%m %r4%l"},
    {0x0DE00000, 0x00000000, "and%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x00200000, "eor%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x00400000, "sub%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x00600000, "rsb%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x00800000, "add%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x00A00000, "adc%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x00C00000, "sbc%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x00E00000, "rsc%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x01000000, "tst%c%s %r4, %i"},
    {0x0DE00000, 0x01200000, "teq%c%s %r4, %i"},
    {0x0DE00000, 0x01400000, "cmp%c%s %r4, %i"},
    {0x0DE00000, 0x01600000, "cmn%c%s %r4, %i"},
    {0x0DE00000, 0x01800000, "orr%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x01A00000, "mov%c%s %r3, %i"},
    {0x0DE00000, 0x01C00000, "bic%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x01E00000, "mvn%c%s %r3, %i"},
    {0x0F000010, 0x0E000000, "cdp%c %P, %N, %r3, %R4, %R0%V"},
    {0x0E100000, 0x0C000000, "stc%c%L %P, %r3, %A"},
    {0x0F100010, 0x0E000010, "mcr%c %P, %N, %r3, %R4, %R0%V"},
    {0x0F100010, 0x0E100010, "mrc%c %P, %N, %r3, %R4, %R0%V"},
    {0x00000000, 0x00000000, "[ ??? ]"},
};

// Order matters where rows overlap. The bx row precedes the 0xFCC0 row, which would otherwise take
// 0x4700; exact 0xB500 and 0xBD00 precede the general push and pop, whose empty list would leave a
// stray comma; and swi precedes the conditional branch, which also covers 0xDF00.
constexpr Arm7Row kThumbRows[] = {
    {0xF800, 0x0000, "lsl %r0, %r3, %o"},
    {0xF800, 0x0800, "lsr %r0, %r3, %u"},
    {0xF800, 0x1000, "asr %r0, %r3, %u"},
    {0xFE00, 0x1800, "add %r0, %r3, %r6"},
    {0xFE00, 0x1A00, "sub %r0, %r3, %r6"},
    {0xFE00, 0x1C00, "add %r0, %r3, %i"},
    {0xFE00, 0x1E00, "sub %r0, %r3, %i"},
    {0xF800, 0x2000, "mov %r8, %O"},
    {0xF800, 0x2800, "cmp %r8, %O"},
    {0xF800, 0x3000, "add %r8, %O"},
    {0xF800, 0x3800, "sub %r8, %O"},
    {0xFFC0, 0x4000, "and %r0, %r3"},
    {0xFFC0, 0x4040, "eor %r0, %r3"},
    {0xFFC0, 0x4080, "lsl %r0, %r3"},
    {0xFFC0, 0x40C0, "lsr %r0, %r3"},
    {0xFFC0, 0x4100, "asr %r0, %r3"},
    {0xFFC0, 0x4140, "adc %r0, %r3"},
    {0xFFC0, 0x4180, "sbc %r0, %r3"},
    {0xFFC0, 0x41C0, "ror %r0, %r3"},
    {0xFFC0, 0x4200, "tst %r0, %r3"},
    {0xFFC0, 0x4240, "neg %r0, %r3"},
    {0xFFC0, 0x4280, "cmp %r0, %r3"},
    {0xFFC0, 0x42C0, "cmn %r0, %r3"},
    {0xFFC0, 0x4300, "orr %r0, %r3"},
    {0xFFC0, 0x4340, "mul %r0, %r3"},
    {0xFFC0, 0x4380, "bic %r0, %r3"},
    {0xFFC0, 0x43C0, "mvn %r0, %r3"},
    {0xFF80, 0x4700, "bx %h36"},
    {0xFCC0, 0x4400, "[ ??? ]"},
    {0xFF00, 0x4400, "add %h07, %h36"},
    {0xFF00, 0x4500, "cmp %h07, %h36"},
    {0xFF00, 0x4600, "mov %h07, %h36"},
    {0xF800, 0x4800, "ldr %r8, [%I] (=%J)"},
    {0xFA00, 0x5000, "str%b %r0, [%r3, %r6]"},
    {0xFA00, 0x5800, "ldr%b %r0, [%r3, %r6]"},
    {0xFE00, 0x5200, "strh %r0, [%r3, %r6]"},
    {0xFE00, 0x5600, "ldsb %r0, [%r3, %r6]"},
    {0xFE00, 0x5A00, "ldrh %r0, [%r3, %r6]"},
    {0xFE00, 0x5E00, "ldsh %r0, [%r3, %r6]"},
    {0xE800, 0x6000, "str%B %r0, [%r3, %p]"},
    {0xE800, 0x6800, "ldr%B %r0, [%r3, %p]"},
    {0xF800, 0x8000, "strh %r0, [%r3, %e]"},
    {0xF800, 0x8800, "ldrh %r0, [%r3, %e]"},
    {0xF800, 0x9000, "str %r8, [sp, %w]"},
    {0xF800, 0x9800, "ldr %r8, [sp, %w]"},
    {0xF800, 0xA000, "add %r8, pc, %w (=%K)"},
    {0xF800, 0xA800, "add %r8, sp, %w"},
    {0xFF00, 0xB000, "add sp, %s"},
    {0xFFFF, 0xB500, "push {lr}"},
    {0xFF00, 0xB400, "push {%l}"},
    {0xFF00, 0xB500, "push {%l,lr}"},
    {0xFFFF, 0xBD00, "pop {pc}"},
    {0xFF00, 0xBD00, "pop {%l,pc}"},
    {0xFF00, 0xBC00, "pop {%l}"},
    {0xF800, 0xC000, "stmia %r8!, {%l}"},
    {0xF800, 0xC800, "ldmia %r8!, {%l}"},
    {0xFF00, 0xDF00, "swi %m"},
    {0xF000, 0xD000, "b%c %W"},
    {0xF800, 0xE000, "b %a"},
    {0xF800, 0xF000, "bl %A"},
    {0xF800, 0xF800, "blh %Z"},
    {0xFF00, 0xBE00, "bkpt %O"},
    {0x0000, 0x0000, "[ ??? ]"},
};

static_assert(sizeof kArmRows / sizeof kArmRows[0] == 40);
static_assert(sizeof kThumbRows / sizeof kThumbRows[0] == 63);

constexpr const char* kRegisterNames[16] = {"r0", "r1", "r2", "r3", "r4",  "r5", "r6", "r7",
                                            "r8", "r9", "r10", "r11", "r12", "sp", "lr", "pc"};
constexpr const char* kConditionNames[16] = {"eq", "ne", "cs", "cc", "mi", "pl", "vs", "vc",
                                             "hi", "ls", "ge", "lt", "gt", "le", "",   "nv"};
constexpr const char* kShiftNames[5] = {"lsl", "lsr", "asr", "ror", "rrx"};
constexpr unsigned kRotateWithExtend = 4;
constexpr const char* kNumberTexts[16] = {"0", "1", "2",  "3",  "4",  "5",  "6",  "7",
                                          "8", "9", "10", "11", "12", "13", "14", "15"};
// Indexed by bits 23-24 (U, P).
constexpr const char* kBlockModes[4] = {"da", "ia", "db", "ib"};
// Stack names for the same U and P bits depend on the direction: index 1 (increment after) is fd
// for a load and ea for a store, so a push, index 2, and its matching pop both read as fd.
constexpr const char* kStackLoadModes[4] = {"fa", "fd", "ea", "ed"};
constexpr const char* kStackStoreModes[4] = {"ed", "ea", "fd", "fa"};
constexpr uint32_t kStackPointer = 13;

// Byte by byte, so a read at the end of sound RAM wraps to its start
// instead of leaving the buffer.
uint32_t ReadSoundRam(uint32_t address, unsigned bytes) {
  uint32_t value = 0;
  for (unsigned b = 0; b < bytes; ++b) {
    // The lowest address goes into the lowest byte: 78 56 34 12 reads as 0x12345678. The mask
    // applies to each byte, so four bytes from 0x1FFFFE take their last two from offsets 0 and 1.
    value |= static_cast<uint32_t>(g_pSoundRam[(address + b) & kSoundRamMask]) << (8 * b);
  }
  return value;
}

uint32_t Bits(uint32_t op, unsigned first, unsigned count) {
  return (op >> first) & ((1u << count) - 1);
}

bool Bit(uint32_t op, unsigned bit) { return (op >> bit) & 1; }

// Flipping the sign bit and subtracting it again carries it upwards in unsigned arithmetic:
// 0xFFFFFE in 24 bits becomes 0x7FFFFE, then 0xFFFFFFFE, which adds as -2. Bits above the field
// must already be clear.
uint32_t SignExtend(uint32_t value, unsigned bits) {
  const uint32_t sign = 1u << (bits - 1);
  return (value ^ sign) - sign;
}

// One directive's digit argument; a missing digit reads as 0 and is not
// consumed.
unsigned TakeDigit(const char*& p) {
  // At most one digit is consumed, so %h07 supplies 0 and then 7 through two calls, each moving
  // the caller's pointer on.
  if (*p < '0' || *p > '9') return 0;
  return static_cast<unsigned>(*p++ - '0');
}

// Holds the write position between pieces: each append returns the new one, and end_ is one past
// the buffer. The constructor writes nothing, so the entry points put a terminator in the buffer
// first.
class LineWriter {
 public:
  LineWriter(char* output, size_t size) : p_(output), end_(output + size) {}

  void Text(const char* text) { p_ = Arm7AppendText(p_, end_, text); }
  void Hex(uint32_t value, unsigned digits) { p_ = Arm7AppendHex(p_, end_, value, digits); }
  void Address(uint32_t address) {
    Text("$");
    Hex(address, 8);
  }
  void Register(uint32_t number) { Text(kRegisterNames[number & 15]); }
  // Runs of one print the name, runs of two both names, longer runs first-last.
  void RegisterList(uint32_t mask, unsigned count) {
    // Mask 0x4037 over 16 registers prints r0-r2,r4,r5,lr. The count keeps the scan off higher
    // opcode bits, since callers pass the whole opcode: ARM with 16, Thumb with 8.
    bool first = true;
    for (unsigned r = 0; r < count;) {
      if (!Bit(mask, r)) {
        ++r;
        continue;
      }
      unsigned last = r;
      while (last + 1 < count && Bit(mask, last + 1)) ++last;
      if (!first) Text(",");
      first = false;
      Register(r);
      if (last == r + 1) Text(",");
      if (last > r + 1) Text("-");
      if (last > r) Register(last);
      r = last + 1;
    }
  }
 private:
  char* p_;
  char* end_;
};

// --- ARM directives ---------------------------------------------------------

void PrintShifterOperand(LineWriter& out, uint32_t op) {
  if (Bit(op, 25)) {
    // An immediate is eight bits rotated right by twice the four-bit field: low bits 0x4FF give
    // 0xFF rotated by 8, printed as #0xff000000. Rotation 0 is split off because a shift by 32
    // would be undefined.
    const uint32_t rotate = 2 * Bits(op, 8, 4);
    const uint32_t value = Bits(op, 0, 8);
    out.Text("#0x");
    out.Hex(rotate == 0 ? value : (value >> rotate) | (value << (32 - rotate)), 0);
    return;
  }
  out.Register(Bits(op, 0, 4));
  const bool byRegister = Bit(op, 4);
  unsigned type = Bits(op, 5, 2);
  uint32_t amount = Bits(op, 7, 5);
  // With an immediate amount of 0 the types change meaning: ror becomes rrx, lsl means no shift
  // and prints nothing, and lsr and asr mean 32, printed as 0x20. Amounts taken from a register
  // have no such cases.
  if (!byRegister && amount == 0 && type == 3) type = kRotateWithExtend;
  if (!byRegister && amount == 0 && type == 0) return;
  out.Text(", ");
  out.Text(kShiftNames[type]);
  if (byRegister) {
    out.Text(" ");
    out.Register(Bits(op, 8, 4));
    return;
  }
  if (amount == 0 && (type == 1 || type == 2)) amount = 32;
  if (type == kRotateWithExtend) return;
  out.Text(" #0x");
  out.Hex(amount, 2);
}

// The ARM pc reads as the instruction's address plus 8, so an instruction at 0x100 with offset
// 0x10 added names 0x118. The word stored there is shown beside the address.
void PrintLiteral(LineWriter& out, uint32_t op, uint32_t pc, uint32_t offset) {
  const uint32_t address = Bit(op, 23) ? pc + 8 + offset : pc + 8 - offset;
  out.Text("[");
  out.Address(address);
  out.Text("] (=");
  out.Address(ReadSoundRam(address, 4));
  out.Text(")");
}

// Only a pre-indexed word or byte transfer at pc without write-back names a
// literal. A post-indexed one uses pc itself and then writes back, so it
// prints in the generic form, as every halfword transfer at pc does.
void PrintTransferAddress(LineWriter& out, uint32_t op, uint32_t pc) {
  const uint32_t halfwordOffset = Bits(op, 8, 4) * 16 + Bits(op, 0, 4);
  if ((op & 0x072F0000) == 0x050F0000) {
    PrintLiteral(out, op, pc, Bits(op, 0, 12));
    return;
  }
  const bool preIndexed = Bit(op, 24);
  const bool wordOrByte = Bit(op, 26);
  out.Text("[");
  out.Register(Bits(op, 16, 4));
  if (!preIndexed) out.Text("]");
  // The two families flag a register offset differently: bit 25 set for word and byte transfers,
  // bit 22 clear for halfword ones. Only the former can shift it, which is why the shift tests
  // below include wordOrByte.
  const bool registerOffset = (Bit(op, 25) && wordOrByte) || (!Bit(op, 22) && !wordOrByte);
  if (registerOffset) {
    out.Text(", ");
    if (!Bit(op, 23)) out.Text("-");
    out.Register(Bits(op, 0, 4));
    const uint32_t amount = Bits(op, 7, 5);
    const unsigned type = Bits(op, 5, 2);
    const bool byRegister = Bit(op, 4);
    if (wordOrByte && amount == 0 && type == 3) {
      out.Text(", rrx");  // ROR #0 encodes RRX
    } else if (wordOrByte && (amount != 0 || byRegister || type == 1 || type == 2)) {
      out.Text(", ");
      out.Text(kShiftNames[type]);
      if (byRegister) {
        out.Text(" ");
        out.Register(Bits(op, 8, 4));
      } else {
        out.Text(" #0x");
        out.Hex(amount == 0 ? 32 : amount, 2);
      }
    }
  } else {
    const uint32_t offset = wordOrByte ? Bits(op, 0, 12) : halfwordOffset;
    if (offset != 0) {
      out.Text(", ");
      if (!Bit(op, 23)) out.Text("-");
      out.Text("#0x");
      out.Hex(offset, 0);
    }
  }
  if (preIndexed) {
    out.Text("]");
    if (Bit(op, 21)) out.Text("!");
  }
}

void PrintCoprocessorAddress(LineWriter& out, uint32_t op, uint32_t pc) {
  const uint32_t offset = 4 * Bits(op, 0, 8);
  // With pc as base, pre-indexed and without write-back, the address is resolved but no literal is
  // fetched. The eight-bit offset counts words, so 3 means 12 bytes.
  if ((op & 0x012F0000) == 0x010F0000) {
    out.Address(Bit(op, 23) ? pc + 8 + offset : pc + 8 - offset);
    return;
  }
  out.Text("[");
  out.Register(Bits(op, 16, 4));
  if (!Bit(op, 24)) out.Text("]");
  if (offset != 0) {
    out.Text(", ");
    if (!Bit(op, 23)) out.Text("-");
    out.Text("#0x");
    out.Hex(offset, 0);
  }
  if (Bit(op, 24)) {
    out.Text("]");
    if (Bit(op, 21)) out.Text("!");
  }
}

void PrintPsr(LineWriter& out, uint32_t op) {
  out.Text(Bit(op, 22) ? "spsr" : "cpsr");
  if (Bits(op, 20, 4) == 0) return;
  out.Text("_");
  if (Bit(op, 19)) out.Text("f");
  if (Bit(op, 18)) out.Text("s");
  if (Bit(op, 17)) out.Text("x");
  if (Bit(op, 16)) out.Text("c");
}

// A digit here selects a nibble of the opcode: %r3 reads bits 12-15. p already points past the
// letter, and a directive that takes a digit moves it on.
void ExpandArmDirective(LineWriter& out, char letter, const char*& p, uint32_t op, uint32_t pc) {
  switch (letter) {
    case 'c': out.Text(kConditionNames[Bits(op, 28, 4)]); break;
    case 'r': out.Register(Bits(op, 4 * TakeDigit(p), 4)); break;
    case 's': if (Bit(op, 20)) out.Text("s"); break;
    case 'u': out.Text(Bit(op, 22) ? "s" : "u"); break;
    case 'b': if (Bit(op, 22)) out.Text("b"); break;
    // Post-indexing writes back in any case, so bit 21 with bit 24 clear marks the user-mode form
    // instead, such as ldrt.
    case 't': if (Bit(op, 21) && !Bit(op, 24)) out.Text("t"); break;
    case 'h':
      if (Bit(op, 6)) out.Text("s");
      out.Text(Bit(op, 5) ? "h" : "b");
      break;
    // The 24-bit offset counts words from the address plus 8: 0xFFFFFE is -2, that is -8 bytes, so
    // the branch targets itself.
    case 'o': out.Address(pc + 8 + 4 * SignExtend(Bits(op, 0, 24), 24)); break;
    case 'q':
      out.Text("$");
      out.Hex(Bits(op, 0, 24), 6);
      break;
    case 'p': PrintPsr(out, op); break;
    case 'i': PrintShifterOperand(out, op); break;
    case 'a': PrintTransferAddress(out, op, pc); break;
    case 'm': {
      const uint32_t mode = Bits(op, 23, 2);
      if (Bits(op, 16, 4) != kStackPointer) {
        out.Text(kBlockModes[mode]);
      } else {
        out.Text(Bit(op, 20) ? kStackLoadModes[mode] : kStackStoreModes[mode]);
      }
      break;
    }
    case 'l':
      if (Bit(op, 21)) out.Text("!");
      out.Text(", {");
      out.RegisterList(op, 16);
      out.Text("}");
      if (Bit(op, 22)) out.Text("^");
      break;
    case 'A': PrintCoprocessorAddress(out, op, pc); break;
    case 'L': if (Bit(op, 22)) out.Text("l"); break;
    case 'P':
      out.Text("p");
      out.Text(kNumberTexts[Bits(op, 8, 4)]);
      break;
    case 'N': out.Text(kNumberTexts[Bit(op, 4) ? Bits(op, 21, 3) : Bits(op, 20, 4)]); break;
    case 'R':
      out.Text("c");
      out.Text(kNumberTexts[Bits(op, 4 * TakeDigit(p), 4)]);
      break;
    case 'V':
      if (Bits(op, 5, 3) != 0) {
        out.Text(", ");
        out.Text(kNumberTexts[Bits(op, 5, 3)]);
      }
      break;
    default: break;  // no directive: the letter prints nothing
  }
}

// --- Thumb directives -------------------------------------------------------

// Returns true when the directive printed a BL pair.
bool ExpandThumbDirective(LineWriter& out, char letter, const char*& p, uint32_t op, uint32_t pc) {
  // For literals the Thumb pc reads as the address plus 4 with the low two bits cleared: at 0x102
  // an immediate of 1 gives 0x108.
  const uint32_t literal = (pc & 0xFFFFFFFC) + 4 + 4 * Bits(op, 0, 8);
  switch (letter) {
    case 'r': out.Register(Bits(op, TakeDigit(p), 3)); break;
    case 'h': {
      // The digits give the position of the low three bits and the bit that adds 8: for 0x4685,
      // %h07 gives 5 + 8, which is sp, and %h36 gives r0.
      const unsigned first = TakeDigit(p);
      const unsigned high = TakeDigit(p);
      out.Register(Bits(op, first, 3) + (Bit(op, high) ? 8 : 0));
      break;
    }
    case 'o':
      out.Text("#0x");
      out.Hex(Bits(op, 6, 5), 2);
      break;
    case 'u': {
      // LSR and ASR encode a shift by 32 as 0; LSL #0 stays 0 (%o).
      const uint32_t amount = Bits(op, 6, 5);
      out.Text("#0x");
      out.Hex(amount == 0 ? 32 : amount, 2);
      break;
    }
    case 'p':
      out.Text("#0x");
      out.Hex(Bits(op, 6, 5) * (Bit(op, 12) ? 1 : 4), 0);
      break;
    case 'e':
      out.Text("#0x");
      out.Hex(2 * Bits(op, 6, 5), 0);
      break;
    case 'i':
      out.Text("#0x");
      out.Hex(Bits(op, 6, 3), 0);
      break;
    case 'O':
      out.Text("#0x");
      out.Hex(Bits(op, 0, 8), 0);
      break;
    case 'w':
      out.Text("#0x");
      out.Hex(4 * Bits(op, 0, 8), 0);
      break;
    case 's':
      // Bit 7 is a plain sign, not part of a two's complement number: 0xB082 prints as add sp,
      // -#0x8.
      if (Bit(op, 7)) out.Text("-");
      out.Text("#0x");
      out.Hex(4 * Bits(op, 0, 7), 0);
      break;
    case 'I':
    case 'K': out.Address(literal); break;
    case 'J': out.Address(ReadSoundRam(literal, 4)); break;
    case 'b': if (Bit(op, 10)) out.Text("b"); break;
    case 'B': if (Bit(op, 12)) out.Text("b"); break;
    case 'c': out.Text(kConditionNames[Bits(op, 8, 4)]); break;
    case 'W': out.Address((pc & 0xFFFFFFFE) + 4 + 2 * SignExtend(Bits(op, 0, 8), 8)); break;
    case 'a': out.Address(pc + 4 + 2 * SignExtend(Bits(op, 0, 11), 11)); break;
    case 'A': {
      // BL spans two halfwords: the first holds the upper 11 bits of a 22-bit offset in halfwords,
      // the next the lower 11. 0xF000 0xF802 at 0x100 gives offset 2 and target 0x108. Returning
      // true makes the entry point report four bytes.
      const uint32_t next = ReadSoundRam(pc + 2, 2);
      const uint32_t offset = SignExtend(Bits(op, 0, 11) * 2048 + Bits(next, 0, 11), 22);
      out.Address(pc + 4 + 2 * offset);
      return true;
    }
    case 'Z':
      out.Text("$");
      out.Hex(2 * Bits(op, 0, 11), 4);
      break;
    case 'm':
      out.Text("$");
      out.Hex(Bits(op, 0, 8), 2);
      break;
    case 'l': out.RegisterList(op, 8); break;
    default: break;
  }
  return false;
}

// The callback receives the position after the letter and may move it past digits. The step back
// afterwards offsets the loop's own increment: for "%r3," the digit is consumed, p returns to '3',
// and the loop goes on at ','. A lone '%' at the end is dropped.
template <typename Expand>
void ExpandFormat(LineWriter& out, const char* format, Expand expand) {
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      const char text[2] = {*p, '\0'};
      out.Text(text);
      continue;
    }
    if (p[1] == '\0') break;
    const char letter = *++p;
    ++p;
    expand(letter, p);
    --p;
  }
}

template <size_t n>
const char* MatchRow(const Arm7Row (&rows)[n], uint32_t op) {
  for (const Arm7Row& row : rows) {
    if ((op & row.uMask) == row.uValue) return row.pszFormat;
  }
  return rows[n - 1].pszFormat;
}

void BeginLine(LineWriter& out, uint32_t address, uint32_t options) {
  if (!(options & kArm7ShowAddress)) return;
  out.Hex(address, 8);
  out.Text(" ");
}

}  // namespace

// Writes a terminator after each piece, so the buffer is a valid string between calls. One byte is
// held back for it: "abcdef" into five bytes leaves "abcd". With out at end nothing is written.
char* Arm7AppendText(char* out, char* end, const char* text) {
  while (*text != '\0' && out + 1 < end) *out++ = *text++;
  if (out < end) *out = '\0';
  return out;
}

// A digits of 0 asks for the shortest form, at least one digit: 0x1A0 prints 1a0 and 0 prints 0.
// Otherwise the width is fixed and must not exceed 8: small values get leading zeros and higher
// digits are dropped, so 0x123 in two digits prints 23.
char* Arm7AppendHex(char* out, char* end, uint32_t value, unsigned digits) {
  if (digits == 0) {
    digits = 1;
    while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
  }
  char text[9];
  for (unsigned d = 0; d < digits && d < 8; ++d) {
    text[digits - 1 - d] = "0123456789abcdef"[(value >> (4 * d)) & 0xF];
  }
  text[digits < 8 ? digits : 8] = '\0';
  return Arm7AppendText(out, end, text);
}

uint32_t Arm7DisassembleArm(uint32_t address, char* output, size_t size, uint32_t options) {
  if (size == 0) return 4;
  output[0] = '\0';
  LineWriter out(output, size);
  BeginLine(out, address, options);
  const uint32_t op = ReadSoundRam(address, 4);
  ExpandFormat(out, MatchRow(kArmRows, op), [&](char letter, const char*& p) {
    ExpandArmDirective(out, letter, p, op, address);
  });
  return 4;
}

// A Thumb instruction takes two bytes, but a BL pair is printed as one line and reported as four,
// so a caller advancing by the result passes over its second half. The callback collects that flag
// from the directives.
uint32_t Arm7DisassembleThumb(uint32_t address, char* output, size_t size, uint32_t options) {
  if (size == 0) return 2;
  output[0] = '\0';
  LineWriter out(output, size);
  BeginLine(out, address, options);
  const uint32_t op = ReadSoundRam(address, 2);
  bool pair = false;
  ExpandFormat(out, MatchRow(kThumbRows, op), [&](char letter, const char*& p) {
    pair |= ExpandThumbDirective(out, letter, p, op, address);
  });
  return pair ? 4 : 2;
}
