// Operands of the x86-64 emitter: registers by encoding number, memory
// operands, immediates and condition codes. Every operand carries its width,
// so an instruction takes its operand size from its operands.
#pragma once

#include <cstdint>

namespace x64 {

// Misuse of the emitter by a code generator: prints the reason and aborts,
// since emitting anything else would run wrong code later.
[[noreturn]] void EmitterFault(const char* reason);

enum class Width : uint8_t { k8 = 1, k16 = 2, k32 = 4, k64 = 8, k128 = 16 };

struct R64 {
  uint8_t n;
  friend constexpr bool operator==(R64, R64) = default;
};
struct R32 {
  uint8_t n;
  friend constexpr bool operator==(R32, R32) = default;
};
struct R16 {
  uint8_t n;
  friend constexpr bool operator==(R16, R16) = default;
};
// Numbers 4-7 name SPL-DIL (which need a REX prefix) unless `high` is set,
// when they name AH-BH (which exist only without one).
struct R8 {
  uint8_t n;
  bool high = false;
  friend constexpr bool operator==(R8, R8) = default;
};
struct Xmm {
  uint8_t n;
  friend constexpr bool operator==(Xmm, Xmm) = default;
};

inline constexpr R64 rax{0}, rcx{1}, rdx{2}, rbx{3}, rsp{4}, rbp{5}, rsi{6}, rdi{7};
inline constexpr R64 r8{8}, r9{9}, r10{10}, r11{11}, r12{12}, r13{13}, r14{14}, r15{15};
inline constexpr R32 eax{0}, ecx{1}, edx{2}, ebx{3}, esp{4}, ebp{5}, esi{6}, edi{7};
inline constexpr R32 r8d{8}, r9d{9}, r10d{10}, r11d{11}, r12d{12}, r13d{13}, r14d{14}, r15d{15};
inline constexpr R16 ax{0}, cx{1}, dx{2}, bx{3}, sp{4}, bp{5}, si{6}, di{7};
inline constexpr R16 r8w{8}, r9w{9}, r10w{10}, r11w{11}, r12w{12}, r13w{13}, r14w{14}, r15w{15};
inline constexpr R8 al{0}, cl{1}, dl{2}, bl{3}, spl{4}, bpl{5}, sil{6}, dil{7};
inline constexpr R8 r8b{8}, r9b{9}, r10b{10}, r11b{11}, r12b{12}, r13b{13}, r14b{14}, r15b{15};
inline constexpr R8 ah{4, true}, ch{5, true}, dh{6, true}, bh{7, true};
inline constexpr Xmm xmm0{0}, xmm1{1}, xmm2{2}, xmm3{3}, xmm4{4}, xmm5{5}, xmm6{6}, xmm7{7};
inline constexpr Xmm xmm8{8}, xmm9{9}, xmm10{10}, xmm11{11}, xmm12{12}, xmm13{13}, xmm14{14},
    xmm15{15};

// Views of a general register given by number (allocators hand out numbers).
constexpr R64 Gpr64(int n) { return R64{static_cast<uint8_t>(n)}; }
constexpr R32 Gpr32(int n) { return R32{static_cast<uint8_t>(n)}; }
constexpr R16 Gpr16(int n) { return R16{static_cast<uint8_t>(n)}; }
constexpr R8 Gpr8(int n) { return R8{static_cast<uint8_t>(n)}; }
constexpr Xmm XmmReg(int n) { return Xmm{static_cast<uint8_t>(n)}; }

constexpr uint8_t kNoRegister = 0xFF;

// A memory operand. Absolute addresses are 32-bit and lie below 2 GB, so the
// sign-extended disp32 of long mode reaches them without a base register.
struct Mem {
  enum class Kind : uint8_t {
    kBase,       // [base + disp]
    kBaseIndex,  // [base + index * scale + disp]
    kAbsolute,   // [disp32]
    kAbsIndex,   // [index * scale + disp32]
  };
  Kind kind;
  Width width;
  uint8_t base = kNoRegister;
  uint8_t index = kNoRegister;
  uint8_t scale = 1;
  int32_t disp = 0;
};

// mem8 ... mem128 build memory operands of their width:
//   mem32(rbx, 0x10)           [rbx + 0x10]
//   mem32(rbx, rcx, 4, 8)      [rbx + rcx * 4 + 8]
//   mem32(&cpu->R[3])          the absolute host address of a field
//   mem32(0x12345678)          an absolute address given as a number
//   mem32(table, rax, 4)       [rax * 4 + table]
struct MemOf {
  Width width;

  Mem operator()(R64 base, int32_t disp = 0) const;
  Mem operator()(R64 base, R64 index, int scale, int32_t disp = 0) const;
  Mem operator()(const void* address) const;
  Mem operator()(uint32_t address) const;
  Mem operator()(const void* table, R64 index, int scale) const;
  Mem operator()(uint32_t table, R64 index, int scale) const;
};

inline constexpr MemOf mem8{Width::k8}, mem16{Width::k16}, mem32{Width::k32}, mem64{Width::k64},
    mem128{Width::k128};

// Any operand of an instruction. Converts implicitly from registers, memory
// operands and integers (immediates), so an instruction reads
// `e.add(ebx, 5)` or `e.mov(eax, mem32(&cpu->PC))`.
struct Operand {
  enum class Kind : uint8_t { kGpr, kXmm, kMem, kImm };

  constexpr Operand(R64 r) : kind(Kind::kGpr), width(Width::k64), reg(r.n) {}
  constexpr Operand(R32 r) : kind(Kind::kGpr), width(Width::k32), reg(r.n) {}
  constexpr Operand(R16 r) : kind(Kind::kGpr), width(Width::k16), reg(r.n) {}
  constexpr Operand(R8 r) : kind(Kind::kGpr), width(Width::k8), reg(r.n), highByte(r.high) {}
  constexpr Operand(Xmm x) : kind(Kind::kXmm), width(Width::k128), reg(x.n) {}
  constexpr Operand(const Mem& m) : kind(Kind::kMem), width(m.width), mem(m) {}
  constexpr Operand(int64_t value) : kind(Kind::kImm), width(Width::k64), imm(value) {}

  bool IsGpr() const { return kind == Kind::kGpr; }
  bool IsXmm() const { return kind == Kind::kXmm; }
  bool IsMem() const { return kind == Kind::kMem; }
  bool IsImm() const { return kind == Kind::kImm; }
  bool IsRegOrMem() const { return IsGpr() || IsMem(); }
  // The same register of the same width and kind.
  bool SameRegister(const Operand& other) const {
    return kind == other.kind && kind != Kind::kMem && kind != Kind::kImm &&
           width == other.width && reg == other.reg && highByte == other.highByte;
  }

  Kind kind;
  Width width;
  uint8_t reg = kNoRegister;
  bool highByte = false;
  Mem mem{Mem::Kind::kAbsolute, Width::k32};
  int64_t imm = 0;
};

// Condition numbers: the low nibble of Jcc and SETcc.
enum class Cond : uint8_t {
  O = 0x0,
  NO = 0x1,
  B = 0x2,
  C = 0x2,
  AE = 0x3,
  NC = 0x3,
  E = 0x4,
  Z = 0x4,
  NE = 0x5,
  NZ = 0x5,
  BE = 0x6,
  A = 0x7,
  S = 0x8,
  NS = 0x9,
  P = 0xA,
  NP = 0xB,
  L = 0xC,
  GE = 0xD,
  LE = 0xE,
  G = 0xF,
};

// A position in the code buffer that a later backward jump targets.
struct Mark {
  uint32_t offset;
};

}  // namespace x64
