// A table-driven x86 disassembler for the profiler dumps: the IA-32 map
// (x87, MMX, SSE, SSE2, 3DNow!) in 32-bit mode, and a 64-bit mode for the
// code the recompiler emits.
#pragma once

#include <cstddef>
#include <cstdint>

// What an opcode entry's operand printer prints (its argument in the entry).
enum X86Printer : uint32_t {
  kX86None,
  kX86E,         // register or memory; argument: size in bytes, 0 = operand size
  kX86EStack,    // as kX86E, 64 bits by default in 64-bit mode (push, call, jmp)
  kX86M,         // memory only; argument: size, 0xFF = no size keyword
  kX86Q,         // MMX register or memory; argument: size
  kX86W,         // XMM register or memory; argument: size
  kX86G,         // register by reg; argument: size, 0 = operand size
  kX86R,         // register by rm; argument: size
  kX86Fixed,     // a named register; argument: kind << 8 | number
  kX86OpcodeReg, // register in the opcode's low bits; argument: size, 0 = operand size
  kX86StackReg,  // as kX86OpcodeReg, 64 bits by default in 64-bit mode
  kX86Segment,   // argument: segment number
  kX86Sw,        // segment register by reg
  kX86P,         // MMX register by reg
  kX86V,         // XMM register by reg
  kX86Control,   // cr by reg
  kX86Debug,     // db by reg
  kX86Test,      // tr by reg
  kX86St0,
  kX86Sti,
  kX86One,
  kX86Imm,       // argument: size, 0 = operand size (at most 4 bytes)
  kX86ImmFull,   // operand size, 8 bytes with REX.W (mov r64, imm64)
  kX86ImmSByte,  // a byte sign-extended
  kX86StringSource,       // argument: size | 0x80 for es
  kX86StringDestination,  // argument: size | 0x80 for es
  kX86OffsetByte,
  kX86OffsetFull,
  kX86JumpByte,
  kX86JumpFull,
  kX86FarPointer,
  kX86FarMemory,      // "*** Ep unfinished ***"
  kX86FarMemoryPair,  // "*** Ea unfinished ***"
  kX86PrinterCount,
};

enum X86Attribute : uint32_t {
  kX86Plain = 0,
  kX86Prefix = 1,
  kX86Group = 2,      // by ModRM reg
  kX86ModSplit = 3,   // entry 1 when mod = 3
  kX86Fpu = 4,        // x87 escape
  kX86Now3d = 5,      // 3DNow!: by the suffix byte
  kX86SsePrefix = 6,  // by none, 66, F2, F3
};

// Nine words: mnemonic, attribute, three printers with their arguments, and
// the sub-table of attributes 2 to 6.
struct X86OpcodeEntry {
  const char* pszMnemonic;
  uint32_t uAttribute;
  uint32_t aPrinters[3];
  uint32_t aArguments[3];
  const X86OpcodeEntry* pSubTable;
};

class X86Disassembler {
 public:
  // Decodes the instruction at `bytes` (at most `available` bytes are read)
  // and writes its text; returns its length, or 0 when it cannot be decoded
  // (an unknown prefix or attribute, an SSE prefix combination without an
  // entry, or an instruction cut off by the end of the bytes).
  // `operandSize` and `addressSize` are 16 or 32 in IA-32 mode; 64 for
  // `addressSize` selects the 64-bit mode. `ip` is the instruction's address.
  uint32_t Disassemble(uint32_t operandSize, uint32_t addressSize, uint64_t ip,
                       const uint8_t* bytes, size_t available, char* output, size_t size);

  // printf into the output after what is there.
  void Append(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  bool ReadByte(uint8_t& value);
  bool ReadValue(uint64_t& value, unsigned bytes);
  bool DecodeModRm(bool registerOnly);
  void PrintOperand(uint32_t printer, uint32_t argument);
  void PrintMemory(uint32_t sizeBytes);
  void PrintRegister(uint32_t sizeBytes, uint32_t number);
  void PrintSizeKeyword(uint32_t sizeBytes);
  uint32_t OperandBytes() const;
  const char* Mnemonic(const char* text);

  // Decoder state.
  uint32_t uOperandSize = 32;
  uint32_t uAddressSize = 32;
  bool bLongMode = false;
  uint8_t bModRm = 0, uMod = 0, uReg = 0, uRm = 0;
  bool bHasSib = false;
  uint8_t bSib = 0, uScale = 0, uIndex = 0, uBase = 0;
  int64_t iDisplacement = 0;
  bool bDisplacementOnly = false;
  bool bRipRelative = false;
  const char* pszSegmentOverride = nullptr;
  uint32_t uPrefixCount = 0;
  uint32_t uPrefixFlags = 0;  // 1: 66, 2: F2, 4: F3
  uint8_t uRex = 0;
  uint8_t aPrefixes[16] = {};
  uint64_t uIp = 0;
  const uint8_t* pRead = nullptr;
  const uint8_t* pEnd = nullptr;
  const uint8_t* pFirst = nullptr;
  uint8_t uOpcode = 0;
  bool bTwoByte = false;
  bool bTruncated = false;
  char* pOutput = nullptr;
  size_t uOutputSize = 0;
  size_t uOutputLength = 0;
  char aComment[48] = {};
};

// The tables, built once from the opcode map's text.
const X86OpcodeEntry* X86MainTable();       // 512: one-byte opcodes, then 0F xx
const uint8_t* X86ModRmTable();              // 512: 1 where a ModRM byte follows
const X86OpcodeEntry* X86FpuRegisterTable(); // 8 x 64: D8-DF with mod = 3
const X86OpcodeEntry* X86Now3dTable();       // 256 by suffix byte
