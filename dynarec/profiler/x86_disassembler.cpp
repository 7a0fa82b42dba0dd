/*
 * Decodes one x86 instruction per call into Intel-style text. Disassemble works in a fixed order:
 * it clears the state, takes prefixes and REX, picks an opcode table entry, has DecodeModRm read
 * the addressing bytes, follows sub-tables to a plain entry, then prints. Immediates and jump
 * offsets are read by PrintOperand while it prints, so operands must be printed in encoding order.
 * The steps share the object's members, so an object handles one instruction at a time. Code bytes
 * are fetched through ReadByte, which stops at the end of the input.
 */
#include "dynarec/profiler/x86_disassembler.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kErrorText = "Internal disassembler error !";

// Without a REX prefix, byte registers 4 to 7 are the high halves ah to bh; with one they are spl
// to dil, as in the next array.
const char* const kByteRegisters[8] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
const char* const kByteRegistersRex[16] = {"al", "cl", "dl", "bl", "spl", "bpl", "sil", "dil",
                                           "r8b", "r9b", "r10b", "r11b", "r12b", "r13b", "r14b", "r15b"};
const char* const kWordRegisters[16] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di",
                                        "r8w", "r9w", "r10w", "r11w", "r12w", "r13w", "r14w", "r15w"};
const char* const kDwordRegisters[16] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi",
                                         "r8d", "r9d", "r10d", "r11d", "r12d", "r13d", "r14d", "r15d"};
const char* const kQwordRegisters[16] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi",
                                         "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15"};
const char* const kSegmentRegisters[8] = {"es", "cs", "ss", "ds", "fs", "gs", "??", "??"};
const char* const kAddress16[8] = {"bx+si", "bx+di", "bp+si", "bp+di", "si", "di", "bp", "bx"};
// 16-bit forms through BP default to SS.
const char* const kDefaultSegment16[8] = {"ds", "ds", "ss", "ss", "ds", "ds", "ss", "ds"};
// Index names for 32-bit mode. Slot 4 encodes "no index", so PrintMemory skips it.
const char* const kSibIndex[8] = {"eax", "ecx", "edx", "ebx", "???", "ebp", "esi", "edi"};

// Opcodes that do not exist in 64-bit mode.
bool IsInvalidInLongMode(uint8_t op) {
  // C4 and C5 are les and lds in the opcode map. Listing them here means AVX instructions, which
  // start with these bytes in 64-bit mode, print as (invalid).
  static const uint8_t kInvalid[] = {0x06, 0x07, 0x0E, 0x16, 0x17, 0x1E, 0x1F, 0x27, 0x2F, 0x37, 0x3F, 0x60,
                                     0x61, 0x62, 0x82, 0x9A, 0xC4, 0xC5, 0xCE, 0xD4, 0xD5, 0xD6, 0xEA};
  for (uint8_t invalid : kInvalid) {
    if (op == invalid) return true;
  }
  return false;
}

// Takes the place of arpl at opcode 63 in 64-bit mode. The source stays 4 bytes at any operand
// size: 48 63 C1 prints movsxd rax, ecx.
const X86OpcodeEntry kMovsxd = {"movsxd", kX86Plain, {kX86G, kX86E, kX86None}, {0, 4, 0}, nullptr};
// Has no operands and suppresses the ModRM read, so the reported length ends right after the
// opcode.
const X86OpcodeEntry kInvalid = {"(invalid)", kX86Plain, {kX86None, kX86None, kX86None}, {0, 0, 0}, nullptr};

}  // namespace

// Text that does not fit is cut and the output stays null-terminated. A full or zero-sized buffer
// is left untouched.
void X86Disassembler::Append(const char* format, ...) {
  if (uOutputLength + 1 >= uOutputSize) return;
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(pOutput + uOutputLength, uOutputSize - uOutputLength, format, args);
  va_end(args);
  if (written > 0) uOutputLength += static_cast<size_t>(written);
  // vsnprintf returns the length it wanted, not what it stored. With size 8 and 5 characters
  // present, adding 4 gives 9, which is set back to 7, the terminator's index.
  if (uOutputLength >= uOutputSize) uOutputLength = uOutputSize - 1;
}

bool X86Disassembler::ReadByte(uint8_t& value) {
  // The flag outlives this call because PrintOperand returns nothing; Disassemble tests it after
  // printing.
  if (pRead >= pEnd) {
    bTruncated = true;
    return false;
  }
  value = *pRead++;
  return true;
}

// Little-endian, `bytes` of them.
bool X86Disassembler::ReadValue(uint64_t& value, unsigned bytes) {
  // Bytes 78 56 34 12 give 0x12345678. The result is zero-extended, so callers that need a sign
  // cast to the narrow signed type first. On failure it holds only the bytes read so far.
  value = 0;
  for (unsigned b = 0; b < bytes; ++b) {
    uint8_t byte;
    if (!ReadByte(byte)) return false;
    value |= static_cast<uint64_t>(byte) << (8 * b);
  }
  return true;
}

uint32_t X86Disassembler::OperandBytes() const { return uOperandSize / 8; }

// Reads ModRM, SIB and displacement in their encoded order. In 48 8B 44 24 08 the byte 44 gives
// mod 1, reg 0, rm 4; rm 4 calls for the SIB byte 24 (index 4, base 4) and mod 1 for the one-byte
// displacement 8. The text becomes mov rax, qword ptr ss:[rsp+0x8].
bool X86Disassembler::DecodeModRm(bool registerOnly) {
  if (!ReadByte(bModRm)) return false;
  // Forcing mod to 3 keeps register-only opcodes from consuming SIB or displacement bytes,
  // whatever the top two bits hold.
  uMod = registerOnly ? 3 : bModRm >> 6;
  uReg = (bModRm >> 3) & 7;
  uRm = bModRm & 7;
  if (uMod == 3) return true;
  uint64_t raw = 0;
  if (uAddressSize == 16) {
    // This encoding would be [bp]; it means a bare 16-bit address instead.
    if (uMod == 0 && uRm == 6) {
      bDisplacementOnly = true;
      if (!ReadValue(raw, 2)) return false;
      iDisplacement = static_cast<uint16_t>(raw);
    } else if (uMod == 1) {
      if (!ReadValue(raw, 1)) return false;
      iDisplacement = static_cast<int8_t>(raw);
    } else if (uMod == 2) {
      if (!ReadValue(raw, 2)) return false;
      iDisplacement = static_cast<uint16_t>(raw);
    }
    return true;
  }
  // REX.B plays no part in this test, so r12 as a base needs a SIB byte just as rsp does.
  if (uRm == 4) {
    bHasSib = true;
    if (!ReadByte(bSib)) return false;
    uScale = bSib >> 6;
    uIndex = (bSib >> 3) & 7;
    uBase = bSib & 7;
    // Base 5 under mod 0 means no base register but a four-byte displacement, which is known only
    // once the SIB byte is read.
    if (uMod == 0 && uBase == 5) bDisplacementOnly = true;
  } else if (uMod == 0 && uRm == 5) {
    bDisplacementOnly = true;
    // In 32-bit mode the same encoding is an absolute address. The SIB form without a base stays
    // absolute in both modes.
    bRipRelative = bLongMode;
  }
  if (uMod == 1) {
    if (!ReadValue(raw, 1)) return false;
    iDisplacement = static_cast<int8_t>(raw);
  } else if (uMod == 2 || bDisplacementOnly) {
    if (!ReadValue(raw, 4)) return false;
    iDisplacement = static_cast<int32_t>(raw);
  }
  return true;
}

// Other sizes print nothing. Operand code M relies on this by passing 0xFF, so lea shows its
// address without a size.
void X86Disassembler::PrintSizeKeyword(uint32_t sizeBytes) {
  switch (sizeBytes) {
    case 1: Append("byte ptr "); break;
    case 2: Append("word ptr "); break;
    case 4: Append("dword ptr "); break;
    case 8: Append("qword ptr "); break;
    case 10: Append("tword ptr "); break;
    case 16: Append("oword ptr "); break;
    default: break;
  }
}

void X86Disassembler::PrintRegister(uint32_t sizeBytes, uint32_t number) {
  number &= 15;
  switch (sizeBytes) {
    // The whole REX byte is tested, not its bits: a plain 40 prefix already turns register 4 from
    // ah into spl.
    case 1: Append("%s", uRex != 0 ? kByteRegistersRex[number] : kByteRegisters[number & 7]); break;
    case 2: Append("%s", kWordRegisters[number]); break;
    case 8: Append("%s", kQwordRegisters[number]); break;
    default: Append("%s", kDwordRegisters[number]); break;
  }
}

// The Part's memory forms; in 64-bit mode with 16 registers, signed
// displacements and RIP-relative addresses.
void X86Disassembler::PrintMemory(uint32_t sizeBytes) {
  PrintSizeKeyword(sizeBytes);
  // ModRM and SIB hold three-bit register numbers; the REX bits supply the fourth, worth 8.
  const uint32_t rexB = (uRex & 1) ? 8 : 0;
  const uint32_t rexX = (uRex & 2) ? 8 : 0;
  if (uAddressSize == 16) {
    const char* segment = pszSegmentOverride ? pszSegmentOverride : kDefaultSegment16[uRm];
    if (bDisplacementOnly) {
      Append("[%s:0x%x]", pszSegmentOverride ? pszSegmentOverride : "ds", static_cast<uint32_t>(iDisplacement));
    } else if (iDisplacement == 0) {
      Append("%s:[%s]", segment, kAddress16[uRm]);
    } else {
      // The mask shows a sign-extended byte displacement as a 16-bit offset: -2 prints as 0xfffe.
      Append("%s:[%s+0x%x]", segment, kAddress16[uRm], static_cast<uint32_t>(iDisplacement) & 0xFFFF);
    }
    return;
  }
  const char* const* names = uAddressSize == 64 ? kQwordRegisters : kDwordRegisters;
  // In 64-bit mode a displacement of -8 prints as -0x8, in 32-bit mode as +0xfffffff8. With
  // leading set, the plus sign is left out because nothing stands before the number.
  auto displacement = [&](bool leading) {
    if (bLongMode) {
      const uint64_t magnitude = iDisplacement < 0 ? 0 - static_cast<uint64_t>(iDisplacement)
                                                   : static_cast<uint64_t>(iDisplacement);
      Append("%s0x%llx", iDisplacement < 0 ? "-" : (leading ? "" : "+"),
             static_cast<unsigned long long>(magnitude));
    } else {
      Append("%s0x%x", leading ? "" : "+", static_cast<uint32_t>(iDisplacement));
    }
  };
  if (bRipRelative) {
    Append("%s:[rip", pszSegmentOverride ? pszSegmentOverride : "ds");
    displacement(false);
    Append("]");
    // Held back in aComment because more operands may follow; Disassemble appends it after the
    // last one.
    std::snprintf(aComment, sizeof aComment, " ; 0x%llx",
                  static_cast<unsigned long long>(uIp + static_cast<uint64_t>(iDisplacement)));
    return;
  }
  if (!bHasSib) {
    if (bDisplacementOnly) {
      Append("[%s:", pszSegmentOverride ? pszSegmentOverride : "ds");
      displacement(true);
      Append("]");
      return;
    }
    const uint32_t base = uRm | rexB;
    const char* segment = pszSegmentOverride ? pszSegmentOverride : ((base & 7) == 5 ? "ss" : "ds");
    Append("%s:[%s", segment, names[base]);
    if (iDisplacement != 0) displacement(false);
    Append("]");
    return;
  }
  const uint32_t base = uBase | rexB;
  const uint32_t index = uIndex | rexX;
  // Tested without REX.B, because r13 under mod 0 also stands for "no base".
  const bool hasBase = !(uMod == 0 && uBase == 5);
  // Tested after REX.X is added: 4 means no index, while 12 is r12 and a valid index.
  const bool hasIndex = index != 4;
  const char* segment =
      pszSegmentOverride ? pszSegmentOverride : (hasBase && (uBase == 4 || uBase == 5) ? "ss" : "ds");
  const char* indexName = bLongMode ? names[index] : kSibIndex[uIndex];
  Append("%s:[", segment);
  if (hasBase) Append("%s", names[base]);
  if (hasIndex) {
    Append("%s%s", hasBase ? "+" : "", indexName);
    if (uScale != 0) Append("*%u", 1u << uScale);
  }
  // Without a base the displacement is printed even when it is 0, since it may be the whole
  // address.
  if (!hasBase) {
    if (bLongMode) {
      displacement(!hasIndex);
    } else {
      Append("%s0x%x", hasIndex ? "+" : "", static_cast<uint32_t>(iDisplacement));
    }
  } else if (iDisplacement != 0) {
    displacement(false);
  }
  Append("]");
}

// Prints one operand from its table entry. ModRM operands use fields already decoded, while
// immediates, offsets and far pointers advance pRead here. When such a read fails the operand is
// left out, and Disassemble discards the whole text.
void X86Disassembler::PrintOperand(uint32_t printer, uint32_t argument) {
  const uint32_t rexR = (uRex & 4) ? 8 : 0;
  const uint32_t rexB = (uRex & 1) ? 8 : 0;
  auto size = [&](uint32_t arg) -> uint32_t {
    if (arg == 0) return OperandBytes();
    if (arg == 0x100) return (uRex & 8) ? 8 : 4;  // d, or q under REX.W
    if (arg == 0x200) return bLongMode ? 8 : 4;   // control and debug moves
    return arg;
  };
  // Stack operations and indirect branches are 64 bits wide in 64-bit mode without REX.W; a 66
  // prefix makes them 16 bits.
  auto stackSize = [&]() -> uint32_t { return bLongMode ? (uOperandSize == 16 ? 2 : 8) : OperandBytes(); };
  uint64_t value = 0;
  switch (printer) {
    case kX86None: break;
    case kX86E:
      if (uMod == 3) PrintRegister(size(argument), uRm | rexB);
      else PrintMemory(size(argument));
      break;
    case kX86EStack:
      if (uMod == 3) PrintRegister(stackSize(), uRm | rexB);
      else PrintMemory(stackSize());
      break;
    case kX86M:
      if (uMod == 3) Append("(bad)");
      else PrintMemory(size(argument));
      break;
    case kX86Q:
      if (uMod == 3) Append("mm%u", static_cast<unsigned>(uRm));
      else PrintMemory(argument);
      break;
    case kX86W:
      if (uMod == 3) Append("xmm%u", static_cast<unsigned>(uRm | rexB));
      else PrintMemory(argument);
      break;
    case kX86G: PrintRegister(size(argument), uReg | rexR); break;
    case kX86R: PrintRegister(size(argument), uRm | rexB); break;
    case kX86Fixed: {
      // 0x202 splits into kind 2 and number 2, which is dx. Kind 0 follows the operand size, so
      // one table code gives ax, eax or rax.
      const uint32_t kind = argument >> 8;
      PrintRegister(kind == 0 ? OperandBytes() : kind, argument & 0xFF);
      break;
    }
    case kX86OpcodeReg: PrintRegister(size(argument), (uOpcode & 7) | rexB); break;
    case kX86StackReg: PrintRegister(stackSize(), (uOpcode & 7) | rexB); break;
    case kX86Segment: Append("%s", kSegmentRegisters[argument & 7]); break;
    case kX86Sw: Append("%s", kSegmentRegisters[uReg]); break;
    case kX86P: Append("mm%u", static_cast<unsigned>(uReg)); break;
    case kX86V: Append("xmm%u", static_cast<unsigned>(uReg | rexR)); break;
    case kX86Control: Append("cr%u", static_cast<unsigned>(uReg | rexR)); break;
    case kX86Debug: Append("db%u", static_cast<unsigned>(uReg | rexR)); break;
    case kX86Test: Append("tr%u", static_cast<unsigned>(uReg)); break;
    case kX86St0: Append("st(0)"); break;
    case kX86Sti: Append("st(%u)", static_cast<unsigned>(uRm)); break;
    case kX86One: Append("1"); break;
    case kX86Imm:
    case kX86ImmFull: {
      // A 64-bit operand still carries a 4-byte immediate, except under kX86ImmFull.
      uint32_t bytes = argument != 0 ? argument : (uOperandSize == 16 ? 2 : 4);
      if (printer == kX86ImmFull && uOperandSize == 64) bytes = 8;
      if (!ReadValue(value, bytes)) return;
      // The processor sign-extends that immediate: 48 C7 C0 FF FF FF FF prints mov rax,
      // 0xffffffffffffffff.
      if (bLongMode && argument == 0 && uOperandSize == 64 && bytes == 4) {
        value = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(value)));
      }
      Append("0x%llx", static_cast<unsigned long long>(value));
      break;
    }
    case kX86ImmSByte: {
      if (!ReadValue(value, 1)) return;
      // The byte is shown as the value it is extended to: 83 C0 FF prints add eax, 0xffffffff.
      int64_t extended = static_cast<int8_t>(value);
      if (!bLongMode || uOperandSize == 32) {
        Append("0x%x", static_cast<uint32_t>(extended));
      } else if (uOperandSize == 16) {
        Append("0x%x", static_cast<uint32_t>(extended) & 0xFFFF);
      } else {
        Append("0x%llx", static_cast<unsigned long long>(extended));
      }
      break;
    }
    case kX86StringSource:
    case kX86StringDestination: {
      if (argument & 0x80) Append("es:");
      PrintSizeKeyword(size(argument & 0x7F));
      const bool source = printer == kX86StringSource;
      const char* name = uAddressSize == 64 ? (source ? "rsi" : "rdi")
                         : uAddressSize == 32 ? (source ? "esi" : "edi")
                                              : (source ? "si" : "di");
      Append("[%s]", name);
      break;
    }
    case kX86OffsetByte:
    case kX86OffsetFull:
      if (!ReadValue(value, uAddressSize / 8)) return;
      if (printer == kX86OffsetByte) Append("byte ptr ");
      Append("[%s:0x%llx]", pszSegmentOverride ? pszSegmentOverride : "ds", static_cast<unsigned long long>(value));
      break;
    case kX86JumpByte:
    case kX86JumpFull: {
      const unsigned bytes = printer == kX86JumpByte ? 1 : (!bLongMode && uOperandSize == 16 ? 2 : 4);
      if (!ReadValue(value, bytes)) return;
      const int64_t offset = bytes == 1 ? static_cast<int8_t>(value)
                             : bytes == 2 ? static_cast<int16_t>(value)
                                          : static_cast<int32_t>(value);
      // Offsets count from the end of the instruction. The offset is its last field, so pRead
      // already stands there: EB FE at 0x1000 gives 0x1000 + 2 - 2 = 0x1000.
      uint64_t target = uIp + static_cast<uint64_t>(pRead - pFirst) + static_cast<uint64_t>(offset);
      if (bLongMode) {
        Append("0x%llx", static_cast<unsigned long long>(target));
      } else {
        target &= uOperandSize == 16 ? 0xFFFF : 0xFFFFFFFF;
        Append("0x%x", static_cast<uint32_t>(target));
      }
      break;
    }
    case kX86FarPointer: {
      uint64_t selector = 0;
      const unsigned bytes = uOperandSize == 16 ? 2 : 4;
      // The offset is encoded before the selector but printed after it, hence two reads before any
      // output.
      if (!ReadValue(value, bytes) || !ReadValue(selector, 2)) return;
      Append(bytes == 2 ? "%04x:%04x" : "%04x:%08x", static_cast<uint32_t>(selector), static_cast<uint32_t>(value));
      break;
    }
    case kX86FarMemory: Append("*** Ep unfinished ***"); break;
    case kX86FarMemoryPair: Append("*** Ea unfinished ***"); break;
    default: break;
  }
}

// "a:b:c" by operand size 16, 32, 64.
const char* X86Disassembler::Mnemonic(const char* text) {
  // The result stays valid only until the next call on the same thread; text without a colon is
  // returned as it is.
  static thread_local char chosen[32];
  if (std::strchr(text, ':') == nullptr) return text;
  const int wanted = uOperandSize == 16 ? 0 : uOperandSize == 32 ? 1 : 2;
  int part = 0;
  const char* start = text;
  for (const char* p = text;; ++p) {
    if (*p == ':' || *p == '\0') {
      const size_t length = static_cast<size_t>(p - start);
      // The last part also serves larger sizes: insw:insd gives insd at 64 bits.
      if (part == wanted || *p == '\0') {
        std::snprintf(chosen, sizeof chosen, "%.*s", static_cast<int>(length), start);
        return chosen;
      }
      ++part;
      start = p + 1;
    }
  }
}

uint32_t X86Disassembler::Disassemble(uint32_t operandSize, uint32_t addressSize, uint64_t ip,
                                      const uint8_t* bytes, size_t available, char* output, size_t size) {
  bLongMode = addressSize == 64;
  // The caller's operandSize is ignored in 64-bit mode, where 32 bits is the default and prefixes
  // or REX.W change it.
  uOperandSize = bLongMode ? 32 : operandSize;
  uAddressSize = addressSize;
  bModRm = uMod = uReg = uRm = 0;
  bHasSib = false;
  bSib = uScale = uIndex = uBase = 0;
  iDisplacement = 0;
  bDisplacementOnly = bRipRelative = false;
  pszSegmentOverride = nullptr;
  uPrefixCount = uPrefixFlags = 0;
  uRex = 0;
  uIp = ip;
  pFirst = pRead = bytes;
  pEnd = bytes + available;
  bTruncated = false;
  pOutput = output;
  uOutputSize = size;
  uOutputLength = 0;
  aComment[0] = '\0';
  // The early returns below leave the text empty because nothing is printed before the entry is
  // resolved.
  if (size > 0) output[0] = '\0';

  const X86OpcodeEntry* main = X86MainTable();
  uint8_t byte;
  if (!ReadByte(byte)) return 0;
  for (;;) {
    // Must come before the table lookup, where 40 to 4F are the 32-bit inc and dec.
    if (bLongMode && (byte & 0xF0) == 0x40) {
      uRex = byte;  // counts only right before the opcode
      if (!ReadByte(byte)) return 0;
      continue;
    }
    const X86OpcodeEntry& entry = main[byte];
    if (entry.uAttribute != kX86Prefix) break;
    uRex = 0;
    switch (byte) {
      case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
        pszSegmentOverride = entry.pszMnemonic;
        break;
      case 0x66:
        uOperandSize = uOperandSize == 16 ? (bLongMode ? 32 : 32) : 16;
        uPrefixFlags |= 1;
        break;
      case 0x67:
        uAddressSize = bLongMode ? (uAddressSize == 64 ? 32 : 64) : (uAddressSize == 16 ? 32 : 16);
        break;
      case 0xF0: break;
      case 0xF2: uPrefixFlags |= 2; break;
      case 0xF3: uPrefixFlags |= 4; break;
      default:
        std::fprintf(stderr, "%s\n", kErrorText);
        return 0;
    }
    // Prefixes beyond the array's 16 places still take effect but are not printed.
    if (uPrefixCount < sizeof aPrefixes) aPrefixes[uPrefixCount++] = byte;
    if (!ReadByte(byte)) return 0;
  }
  // Applied after the prefix loop so that REX.W wins over a 66 prefix.
  if (uRex & 8) uOperandSize = 64;
  uOpcode = byte;
  uint32_t index = byte;
  if (byte == 0x0F) {
    if (!ReadByte(byte)) return 0;
    // uOpcode takes the second byte because its low three bits can name a register, as in 0F CB,
    // bswap ebx.
    uOpcode = byte;
    index = 256 + byte;
  }
  const X86OpcodeEntry* entry = &main[index];
  // Limited to one-byte opcodes: 06 is invalid, but 0F 06 is clts.
  if (bLongMode && index < 256 && IsInvalidInLongMode(static_cast<uint8_t>(index))) entry = &kInvalid;
  if (bLongMode && index == 0x63) entry = &kMovsxd;
  // Moves to and from control, debug and test registers ignore mod.
  const bool registerOnly = index >= 0x120 && index <= 0x127;
  // Has to precede the loop below, which selects by reg and mod, and the operands, whose
  // immediates follow the addressing bytes.
  if (entry != &kInvalid && X86ModRmTable()[index] && !DecodeModRm(registerOnly)) return 0;

  // Each pass replaces the entry with one from a sub-table, until a plain entry can be printed. A
  // group may lead on to a mod split or an SSE prefix group.
  for (int depth = 0; entry->uAttribute != kX86Plain; ++depth) {
    switch (entry->uAttribute) {
      case kX86Group: entry = &entry->pSubTable[uReg]; break;
      case kX86ModSplit: entry = &entry->pSubTable[uMod == 3 ? 1 : 0]; break;
      case kX86Fpu:
        // The low six ModRM bits are reg and rm. D9 C1 gives (D9 - D8) * 64 + 1 = 65, which is fld
        // st(1).
        entry = uMod == 3 ? &X86FpuRegisterTable()[(uOpcode - 0xD8) * 64 + (bModRm & 0x3F)]
                          : &entry->pSubTable[uReg];
        break;
      case kX86Now3d: {
        uint8_t suffix;
        // The 3DNow! opcode byte comes after ModRM, SIB and displacement, so it can be read only
        // now.
        if (!ReadByte(suffix)) return 0;
        entry = &X86Now3dTable()[suffix];
        break;
      }
      case kX86SsePrefix: {
        // Indexed by the flag bits: none, 66, F2 and F3 give slots 0 to 3, and combinations give
        // -1.
        static const int kSlot[8] = {0, 1, 2, -1, 3, -1, -1, -1};
        const int slot = kSlot[uPrefixFlags & 7];
        if (slot < 0) return 0;
        // The prefix has become part of the mnemonic: F3 0F 10 prints movss, not rep movss.
        if (uPrefixFlags != 0 && uPrefixCount > 0) --uPrefixCount;
        entry = &entry->pSubTable[slot];
        break;
      }
      default:
        std::fprintf(stderr, "%s\n", kErrorText);
        return 0;
    }
    if (depth > 4) {
      std::fprintf(stderr, "%s\n", kErrorText);
      return 0;
    }
  }

  for (uint32_t p = 0; p < uPrefixCount; ++p) Append("%s ", main[aPrefixes[p]].pszMnemonic);
  Append("%s", Mnemonic(entry->pszMnemonic));
  for (int k = 0; k < 3; ++k) {
    if (entry->aPrinters[k] == kX86None) break;
    Append(k == 0 ? " " : ", ");
    PrintOperand(entry->aPrinters[k], entry->aArguments[k]);
  }
  // An immediate may run out while its operand is printed, so the partial text is dropped here.
  if (bTruncated) {
    if (size > 0) output[0] = '\0';
    return 0;
  }
  if (aComment[0] != '\0') Append("%s", aComment);
  return static_cast<uint32_t>(pRead - pFirst);
}
