// Arithmetic, comparison, division steps, multiplies, logic and shifts.
// Every T result goes to uT; Q and M live in SR itself.
#include "machine/sh4/operands.h"
#include "machine/sh4/sh4.h"

using sh4::Next;
using sh4::RegM;
using sh4::RegN;

namespace {

// Bit 31, used both as the sign of MACL in MAC.W saturation and as the direction flag in Rm for
// SHAD and SHLD.
constexpr uint32_t kSign = 0x80000000;
// Q and M are moved in and out of SR by these shifts but cleared with the masks kSrQ and kSrM, so
// shift and mask must name the same bit. A mismatch would leave stale bits behind in DIV0S and
// DIV1.
constexpr int kQShift = 8;
constexpr int kMShift = 9;

// MAC.L with S = 1 keeps the sum within 48 signed bits.
constexpr int64_t kMacSaturateMin = -(int64_t{1} << 47);
// Split by SetMac, the upper limit is MACH 0x00007FFF, MACL 0xFFFFFFFF; the lower one is MACH
// 0xFFFF8000, MACL 0.
constexpr int64_t kMacSaturateMax = (int64_t{1} << 47) - 1;

// uT must be exactly 0 or 1: ADDC adds it, ROTCL and DIV1 OR it into bit 0, and ROTCR shifts it up
// to bit 31. Any other nonzero value would corrupt those results.
inline uint32_t Bit(bool value) { return value ? 1 : 0; }

inline uint32_t Imm(uint32_t opcode, const InstructionForm* form) { return form->i.Get(opcode); }

// Widened before the shift, since shifting a 32-bit MACH by 32 would be undefined. The unsigned
// result lets the MAC forms add modulo 2^64 without signed overflow.
inline uint64_t Mac(const Sh4Cpu* cpu) { return (uint64_t{cpu->MACH} << 32) | cpu->MACL; }

inline void SetMac(Sh4Cpu* cpu, uint64_t value) {
  cpu->MACH = static_cast<uint32_t>(value >> 32);
  cpu->MACL = static_cast<uint32_t>(value);
}

// The byte at GBR + R0, for the AND.B/OR.B/XOR.B/TST.B forms.
inline uint32_t R0GbrAddress(const Sh4Cpu* cpu) { return cpu->GBR + cpu->R[0]; }

// Read-modify-write of one guest byte. It calls Next itself, so the handlers built on it must not
// call Next again.
template <typename Op>
void ModifyR0GbrByte(Sh4Cpu* cpu, Op op) {
  // Computed once, so the read and the write hit the same byte. The sum wraps modulo 2^32.
  const uint32_t address = R0GbrAddress(cpu);
  GuestWrite8(address, op(GuestRead8(address)));
  Next(cpu);
}

}  // namespace

// --- add, subtract, negate -------------------------------------------------

void Sh4Cpu::OpAdd_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) += RegM(cpu, opcode, form);
  Next(cpu);
}

// The SH-4 sign-extends this immediate, so one form also subtracts: ADD #-4 adds 0xFFFFFFFC. T is
// left alone, as in the register form.
void Sh4Cpu::OpAdd_Imm_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) += sh4::SignedImm(opcode, form);
  Next(cpu);
}

void Sh4Cpu::OpAddc_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // Rm is copied because it may be the same register as Rn, which is written through a reference
  // further down.
  const uint32_t rm = RegM(cpu, opcode, form);
  uint32_t& rn = RegN(cpu, opcode, form);
  const uint32_t sum = rn + rm;
  const uint32_t result = sum + cpu->uT;
  // Either addition can carry, but not both: after a wrap the first sum is at most 0xFFFFFFFE, so
  // adding T cannot wrap again. With Rn = 0xFFFFFFFF, Rm = 0 and T = 1, the second test catches
  // the carry and the result is 0. Both tests need the old Rn, hence the late store.
  cpu->uT = Bit(sum < rn || result < sum);
  rn = result;
  Next(cpu);
}

void Sh4Cpu::OpAddv_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t rm = RegM(cpu, opcode, form);
  uint32_t& rn = RegN(cpu, opcode, form);
  const uint32_t result = rn + rm;
  // Signed overflow happens when the operands agree in sign and the result differs from them.
  // 0x7FFFFFFF + 1 gives 0x80000000: bit 31 of both factors is 1, so T = 1. The old T is not an
  // input here.
  cpu->uT = (~(rn ^ rm) & (rn ^ result)) >> 31;
  rn = result;
  Next(cpu);
}

void Sh4Cpu::OpSub_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) -= RegM(cpu, opcode, form);
  Next(cpu);
}

void Sh4Cpu::OpSubc_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t rm = RegM(cpu, opcode, form);
  uint32_t& rn = RegN(cpu, opcode, form);
  const uint32_t difference = rn - rm;
  const uint32_t result = difference - cpu->uT;
  // The borrow can come from Rm or from the incoming T. With Rn = Rm = 5 and T = 1, the difference
  // 0 is below 1, so T = 1 and Rn becomes 0xFFFFFFFF.
  cpu->uT = Bit(rn < rm || difference < cpu->uT);
  rn = result;
  Next(cpu);
}

void Sh4Cpu::OpSubv_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t rm = RegM(cpu, opcode, form);
  uint32_t& rn = RegN(cpu, opcode, form);
  const uint32_t result = rn - rm;
  // A subtraction overflows when the operands differ in sign and the result's sign differs from
  // Rn's. 0x80000000 - 1 gives 0x7FFFFFFF, so T = 1.
  cpu->uT = ((rn ^ rm) & (rn ^ result)) >> 31;
  rn = result;
  Next(cpu);
}

// Unsigned negation wraps, so 0x80000000 maps to itself and T does not report it.
void Sh4Cpu::OpNeg_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) = 0 - RegM(cpu, opcode, form);
  Next(cpu);
}

void Sh4Cpu::OpNegc_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t negated = 0 - RegM(cpu, opcode, form);
  const uint32_t result = negated - cpu->uT;
  // 0 - Rm borrows for every nonzero Rm. For Rm = 0 a borrow arises just from T = 1, where the
  // result wraps to 0xFFFFFFFF and exceeds the negated value 0.
  cpu->uT = Bit(negated != 0 || result > negated);
  RegN(cpu, opcode, form) = result;
  Next(cpu);
}

// T is set when the count reaches zero. Starting from 0 wraps to 0xFFFFFFFF with T = 0, so a loop
// on T would then run 2^32 times.
void Sh4Cpu::OpDt_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  uint32_t& rn = RegN(cpu, opcode, form);
  rn -= 1;
  cpu->uT = Bit(rn == 0);
  Next(cpu);
}

// --- compare ---------------------------------------------------------------------

void Sh4Cpu::OpCmpEq_Imm_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The immediate is extended to 32 bits before the comparison, so #-1 matches R0 = 0xFFFFFFFF,
  // not 0x000000FF.
  cpu->uT = Bit(cpu->R[0] == sh4::SignedImm(opcode, form));
  Next(cpu);
}

void Sh4Cpu::OpCmpEq_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->uT = Bit(RegN(cpu, opcode, form) == RegM(cpu, opcode, form));
  Next(cpu);
}

// HS and HI compare as unsigned, GE and GT as signed. With Rn = 0x80000000 and Rm = 1, HS sets T
// and GE clears it.
void Sh4Cpu::OpCmpHs_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->uT = Bit(RegN(cpu, opcode, form) >= RegM(cpu, opcode, form));
  Next(cpu);
}

void Sh4Cpu::OpCmpGe_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->uT = Bit(static_cast<int32_t>(RegN(cpu, opcode, form)) >=
                static_cast<int32_t>(RegM(cpu, opcode, form)));
  Next(cpu);
}

void Sh4Cpu::OpCmpHi_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->uT = Bit(RegN(cpu, opcode, form) > RegM(cpu, opcode, form));
  Next(cpu);
}

void Sh4Cpu::OpCmpGt_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->uT = Bit(static_cast<int32_t>(RegN(cpu, opcode, form)) >
                static_cast<int32_t>(RegM(cpu, opcode, form)));
  Next(cpu);
}

// Zero counts as a match here, while CMP/PL excludes it.
void Sh4Cpu::OpCmpPz_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->uT = Bit(static_cast<int32_t>(RegN(cpu, opcode, form)) >= 0);
  Next(cpu);
}

void Sh4Cpu::OpCmpPl_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->uT = Bit(static_cast<int32_t>(RegN(cpu, opcode, form)) > 0);
  Next(cpu);
}

void Sh4Cpu::OpCmpStr_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // A zero byte in the XOR marks a position where both registers hold the same byte. 0x11223344
  // against 0xAA22BBCC gives 0xBB008888, whose second byte is zero, so T = 1. Matches count at
  // equal positions alone.
  const uint32_t x = RegN(cpu, opcode, form) ^ RegM(cpu, opcode, form);
  cpu->uT = Bit((x & 0xFF000000) == 0 || (x & 0x00FF0000) == 0 || (x & 0x0000FF00) == 0 ||
                (x & 0x000000FF) == 0);
  Next(cpu);
}

// --- division steps -------------------------------------------------------------------

void Sh4Cpu::OpDiv0s_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t q = RegN(cpu, opcode, form) >> 31;
  const uint32_t m = RegM(cpu, opcode, form) >> 31;
  cpu->SR = (cpu->SR & ~(kSrQ | kSrM)) | (q << kQShift) | (m << kMShift);
  cpu->uT = q ^ m;
  Next(cpu);
}

// The unsigned start state: with Q = M = 0 the first DIV1 subtracts.
void Sh4Cpu::OpDiv0u(Sh4Cpu* cpu, uint32_t, const InstructionForm*) {
  cpu->SR &= ~(kSrQ | kSrM);
  cpu->uT = 0;
  Next(cpu);
}

// One non-restoring step: subtract when Q equals M, else add; the new Q
// combines Rn's old top bit, M and the step's carry or borrow.
void Sh4Cpu::OpDiv1_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t rm = RegM(cpu, opcode, form);
  uint32_t& rn = RegN(cpu, opcode, form);
  // Q is read before SR is rewritten, since it selects between subtracting and adding. M stays
  // constant through the steps.
  const uint32_t oldQ = (cpu->SR >> kQShift) & 1;
  const uint32_t m = (cpu->SR >> kMShift) & 1;
  // Saved before the shift drops it; it acts as bit 32 of the partial remainder when the new Q is
  // formed.
  const uint32_t topBit = rn >> 31;
  // T feeds the next dividend bit in at the bottom. Programs usually put it there with a ROTCL on
  // the low dividend word between steps.
  const uint32_t shifted = (rn << 1) | cpu->uT;
  uint32_t flag;
  if (oldQ == m) {
    rn = shifted - rm;
    flag = Bit(shifted < rm);
  } else {
    rn = shifted + rm;
    flag = Bit(rn < shifted);
  }
  // Dividing binary 11 by 3 after DIV0U, from Rn = 0 with T = 1: 1 - 3 borrows, so Rn =
  // 0xFFFFFFFE, Q = 1 and T = 0. With T = 1 again, the shifted value 0xFFFFFFFD plus 3 carries to
  // 0, so Q = 1 ^ 0 ^ 1 = 0 and T = 1. The T results 0, 1 are the quotient bits, leaving remainder
  // 0.
  const uint32_t q = topBit ^ m ^ flag;
  cpu->SR = (cpu->SR & ~kSrQ) | (q << kQShift);
  cpu->uT = Bit(q == m);
  Next(cpu);
}

// --- multiply and multiply-accumulate --------------------------------------------------

void Sh4Cpu::OpDmulsL_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // Widening to 64 bits before multiplying keeps the high half. 0x80000000 squared is 2^62, giving
  // MACH 0x40000000 and MACL 0.
  const int64_t product = int64_t{static_cast<int32_t>(RegN(cpu, opcode, form))} *
                          static_cast<int32_t>(RegM(cpu, opcode, form));
  SetMac(cpu, static_cast<uint64_t>(product));
  Next(cpu);
}

void Sh4Cpu::OpDmuluL_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  SetMac(cpu, uint64_t{RegN(cpu, opcode, form)} * RegM(cpu, opcode, form));
  Next(cpu);
}

void Sh4Cpu::OpMulL_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The low 32 bits are the same for signed and unsigned operands, so one form serves both. MACH
  // keeps its old value.
  cpu->MACL = RegN(cpu, opcode, form) * RegM(cpu, opcode, form);
  Next(cpu);
}

void Sh4Cpu::OpMulsW_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The low halves of the registers are taken as signed; the product fits 32 bits, so MACH is not
  // written. 0xFFFF times 2 gives MACL 0xFFFFFFFE.
  const int32_t product = int32_t{static_cast<int16_t>(RegN(cpu, opcode, form))} *
                          static_cast<int16_t>(RegM(cpu, opcode, form));
  cpu->MACL = static_cast<uint32_t>(product);
  Next(cpu);
}

void Sh4Cpu::OpMuluW_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The largest product, 0xFFFF * 0xFFFF = 0xFFFE0001, still fits an unsigned 32-bit value.
  cpu->MACL = (RegN(cpu, opcode, form) & 0xFFFF) * (RegM(cpu, opcode, form) & 0xFFFF);
  Next(cpu);
}

// Rm is read and advanced before Rn, so with m = n the two longs are
// consecutive. The sum is a full 64-bit addition; S = 1 saturates it to
// 48 signed bits.
void Sh4Cpu::OpMacL_AtRInc_AtRInc(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const int32_t a = static_cast<int32_t>(sh4::PopSigned<4>(RegM(cpu, opcode, form)));
  const int32_t b = static_cast<int32_t>(sh4::PopSigned<4>(RegN(cpu, opcode, form)));
  const uint64_t product = static_cast<uint64_t>(int64_t{a} * b);
  // Adding as unsigned makes a wrap past 64 bits well defined, which matters with S = 0, where
  // nothing limits the sum.
  int64_t sum = static_cast<int64_t>(Mac(cpu) + product);
  if (cpu->SR & kSrS) {
    if (sum < kMacSaturateMin) sum = kMacSaturateMin;
    if (sum > kMacSaturateMax) sum = kMacSaturateMax;
  }
  SetMac(cpu, static_cast<uint64_t>(sum));
  Next(cpu);
}

// With S = 0 the product joins the 64-bit MACH:MACL; with S = 1 only MACL
// takes it, saturating to 32 signed bits, and MACH stays as it was.
void Sh4Cpu::OpMacW_AtRInc_AtRInc(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const int32_t a = static_cast<int32_t>(sh4::PopSigned<2>(RegM(cpu, opcode, form)));
  const int32_t b = static_cast<int32_t>(sh4::PopSigned<2>(RegN(cpu, opcode, form)));
  const int32_t product = a * b;  // at most 2^30 in size
  if (!(cpu->SR & kSrS)) {
    // The product is sign-extended to 64 bits first, so a negative one also borrows from MACH.
    // Adding -1 to MACH:MACL = 1:0 gives 0:0xFFFFFFFF.
    SetMac(cpu, Mac(cpu) + static_cast<uint64_t>(int64_t{product}));
  } else {
    const uint32_t old = cpu->MACL;
    const uint32_t addend = static_cast<uint32_t>(product);
    uint32_t result = old + addend;
    // Overflow needs operands of equal sign and a result of the other sign. MACL 0x7FFFFFFF plus 1
    // gives 0x80000000, which is replaced by 0x7FFFFFFF; the old sign picks the limit.
    const bool overflow = ((old ^ result) & kSign) && !((old ^ addend) & kSign);
    if (overflow) result = (old & kSign) ? 0x80000000 : 0x7FFFFFFF;
    cpu->MACL = result;
  }
  Next(cpu);
}

// --- sign and zero extension ---------------------------------------------------------------

void Sh4Cpu::OpExtsB_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) = sh4::SignExtend8(RegM(cpu, opcode, form));
  Next(cpu);
}

void Sh4Cpu::OpExtsW_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) = sh4::SignExtend16(RegM(cpu, opcode, form));
  Next(cpu);
}

void Sh4Cpu::OpExtuB_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) = RegM(cpu, opcode, form) & 0xFF;
  Next(cpu);
}

void Sh4Cpu::OpExtuW_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) = RegM(cpu, opcode, form) & 0xFFFF;
  Next(cpu);
}

// --- logic (immediates are zero-extended) --------------------------------------------------------

void Sh4Cpu::OpAnd_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) &= RegM(cpu, opcode, form);
  Next(cpu);
}

// Zero extension means this also clears bits 8 to 31 of R0, whereas the OR and XOR immediates
// leave those bits unchanged.
void Sh4Cpu::OpAnd_Imm_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->R[0] &= Imm(opcode, form);
  Next(cpu);
}

void Sh4Cpu::OpAndB_Imm_AtR0Gbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t imm = Imm(opcode, form);
  ModifyR0GbrByte(cpu, [imm](uint32_t byte) { return byte & imm; });
}

void Sh4Cpu::OpNot_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) = ~RegM(cpu, opcode, form);
  Next(cpu);
}

void Sh4Cpu::OpOr_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) |= RegM(cpu, opcode, form);
  Next(cpu);
}

void Sh4Cpu::OpOr_Imm_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->R[0] |= Imm(opcode, form);
  Next(cpu);
}

void Sh4Cpu::OpOrB_Imm_AtR0Gbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t imm = Imm(opcode, form);
  ModifyR0GbrByte(cpu, [imm](uint32_t byte) { return byte | imm; });
}

// No bus lock: only this CPU touches guest memory while it runs.
void Sh4Cpu::OpTasB_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t address = RegN(cpu, opcode, form);
  const uint32_t byte = GuestRead8(address);
  // T reports the byte as it was before bit 7 is set: 0 gives T = 1 and stores 0x80, while 0x80
  // gives T = 0 and is stored again unchanged.
  cpu->uT = Bit(byte == 0);
  GuestWrite8(address, byte | 0x80);
  Next(cpu);
}

// T is set when the AND is zero, so TST Rn,Rn tests a register for zero. The AND itself is
// discarded.
void Sh4Cpu::OpTst_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->uT = Bit((RegN(cpu, opcode, form) & RegM(cpu, opcode, form)) == 0);
  Next(cpu);
}

void Sh4Cpu::OpTst_Imm_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->uT = Bit((cpu->R[0] & Imm(opcode, form)) == 0);
  Next(cpu);
}

// Reads the byte without writing it back, so it does not go through ModifyR0GbrByte.
void Sh4Cpu::OpTstB_Imm_AtR0Gbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->uT = Bit((GuestRead8(R0GbrAddress(cpu)) & Imm(opcode, form)) == 0);
  Next(cpu);
}

void Sh4Cpu::OpXor_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) ^= RegM(cpu, opcode, form);
  Next(cpu);
}

void Sh4Cpu::OpXor_Imm_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->R[0] ^= Imm(opcode, form);
  Next(cpu);
}

void Sh4Cpu::OpXorB_Imm_AtR0Gbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t imm = Imm(opcode, form);
  ModifyR0GbrByte(cpu, [imm](uint32_t byte) { return byte ^ imm; });
}

// --- rotates and shifts ----------------------------------------------------------------------------

void Sh4Cpu::OpRotl_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  uint32_t& rn = RegN(cpu, opcode, form);
  // T is taken before Rn is overwritten, then reused as the bit that wraps round: 0x80000001
  // becomes 0x00000003 with T = 1.
  cpu->uT = rn >> 31;
  rn = (rn << 1) | cpu->uT;
  Next(cpu);
}

void Sh4Cpu::OpRotr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  uint32_t& rn = RegN(cpu, opcode, form);
  cpu->uT = rn & 1;
  rn = (rn >> 1) | (cpu->uT << 31);
  Next(cpu);
}

void Sh4Cpu::OpRotcl_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  uint32_t& rn = RegN(cpu, opcode, form);
  // The old T must be saved before the outgoing bit replaces it. Rn and T rotate as one 33-bit
  // value, so chained ROTCLs shift a multiword number left.
  const uint32_t oldT = cpu->uT;
  cpu->uT = rn >> 31;
  rn = (rn << 1) | oldT;
  Next(cpu);
}

void Sh4Cpu::OpRotcr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  uint32_t& rn = RegN(cpu, opcode, form);
  const uint32_t oldT = cpu->uT;
  cpu->uT = rn & 1;
  // The old T enters at bit 31. After SHLR on a high word, ROTCR on the low word continues a
  // 64-bit right shift.
  rn = (rn >> 1) | (oldT << 31);
  Next(cpu);
}

// A negative Rm shifts right by 32 - (Rm AND 31); a multiple of 32 shifts
// everything out.
void Sh4Cpu::OpShad_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t rm = RegM(cpu, opcode, form);
  uint32_t& rn = RegN(cpu, opcode, form);
  const uint32_t count = rm & 31;
  const int32_t value = static_cast<int32_t>(rn);
  // The sign of Rm gives the direction and its low five bits the count; bits 5 to 30 are ignored,
  // so Rm = 33 shifts left by 1.
  if (!(rm & kSign)) {
    rn <<= count;
  } else if (count != 0) {
    // Rm = -4 has low bits 28, so the shift is 32 - 28 = 4, and Rn = -16 becomes -1. The signed
    // value copies the sign bit in from the left.
    rn = static_cast<uint32_t>(value >> (32 - count));
  } else {
    // Count 0 is handled apart because a C++ shift by 32 is undefined. The sign fills the whole
    // register.
    rn = value < 0 ? 0xFFFFFFFF : 0;
  }
  Next(cpu);
}

void Sh4Cpu::OpShld_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t rm = RegM(cpu, opcode, form);
  uint32_t& rn = RegN(cpu, opcode, form);
  const uint32_t count = rm & 31;
  if (!(rm & kSign)) {
    rn <<= count;
  } else if (count != 0) {
    // Same count as SHAD, but on the unsigned register, so zeros come in: Rm = -4 turns 0xFFFFFFF0
    // into 0x0FFFFFFF.
    rn >>= 32 - count;
  } else {
    rn = 0;
  }
  Next(cpu);
}

// SHAL and SHLL are the same operation.
void Sh4Cpu::OpShal_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // OpShll_R sets T and calls Next, so neither is repeated here.
  OpShll_R(cpu, opcode, form);
}

void Sh4Cpu::OpShar_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  uint32_t& rn = RegN(cpu, opcode, form);
  cpu->uT = rn & 1;
  // The signed shift keeps bit 31, so -3 becomes -2 with T = 1: it rounds toward minus infinity,
  // unlike C++ division.
  rn = static_cast<uint32_t>(static_cast<int32_t>(rn) >> 1);
  Next(cpu);
}

void Sh4Cpu::OpShll_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  uint32_t& rn = RegN(cpu, opcode, form);
  cpu->uT = rn >> 31;
  rn <<= 1;
  Next(cpu);
}

void Sh4Cpu::OpShlr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  uint32_t& rn = RegN(cpu, opcode, form);
  cpu->uT = rn & 1;
  rn >>= 1;
  Next(cpu);
}

// The fixed shifts by 2, 8 and 16 leave T unchanged, unlike the single-bit ones, and the bits
// shifted out are lost.
void Sh4Cpu::OpShll2_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) <<= 2;
  Next(cpu);
}

void Sh4Cpu::OpShlr2_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) >>= 2;
  Next(cpu);
}

void Sh4Cpu::OpShll8_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) <<= 8;
  Next(cpu);
}

void Sh4Cpu::OpShlr8_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) >>= 8;
  Next(cpu);
}

void Sh4Cpu::OpShll16_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) <<= 16;
  Next(cpu);
}

// The right shifts act on unsigned registers, so zeros come in: 0x87654321 becomes 0x00008765.
void Sh4Cpu::OpShlr16_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) >>= 16;
  Next(cpu);
}
