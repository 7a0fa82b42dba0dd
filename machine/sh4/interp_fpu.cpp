// Floating-point unit.
//
// FR and XF hold 32-bit patterns; copies, FABS, FNEG and the moves are bit
// operations. Arithmetic runs on SSE float and double under the host word
// the caller loaded from uMxcsr, so results round as FPSCR.RM says, as in
// recompiled code. Sums of products (FMAC, FIPR, FTRV) and FSRRA are formed
// in double and rounded to single once, when stored.
#include <xmmintrin.h>
#include <emmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "host/sse_control.h"
#include "machine/memory/guest_access.h"
#include "machine/sh4/operands.h"
#include "machine/sh4/sh4.h"
#include "machine/sh4/system_moves.h"

using sh4::Next;

namespace {

constexpr uint32_t kSignBit = 0x80000000;
constexpr uint32_t kOneBits = 0x3F800000;       // 1.0f
constexpr uint32_t kFscaAngleUnit = 0x38C90FDB;  // 2 pi / 65536 as a single

float F(uint32_t bits) { return std::bit_cast<float>(bits); }
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// Rounds by the host word in force (the guest's), and gives an infinity for
// a double beyond the single range as the hardware does.
float ToSingle(double value) {
  return _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(value)));
}

bool DoublePrecision(const Sh4Cpu* cpu) { return (cpu->FPSCR & kFpscrPr) != 0; }
bool PairTransfer(const Sh4Cpu* cpu) { return (cpu->FPSCR & kFpscrSz) != 0; }

// DRn: FRn holds the high word (sign and exponent), FRn+1 the low word.
double GetDR(const Sh4Cpu* cpu, uint32_t n) { return PackDouble(cpu->FR[n], cpu->FR[n + 1]); }

void SetDR(Sh4Cpu* cpu, uint32_t n, double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  cpu->FR[n] = static_cast<uint32_t>(bits >> 32);
  cpu->FR[n + 1] = static_cast<uint32_t>(bits);
}

uint32_t FieldN(uint32_t opcode, const InstructionForm* form) { return form->n.Get(opcode); }
uint32_t FieldM(uint32_t opcode, const InstructionForm* form) { return form->m.Get(opcode); }

// --- FMOV operands -------------------------------------------------------------

// The first register of a pair move: bit 0 of the field picks XD(field & 0xE)
// over DR(field). FR and XF are one array, so both cells follow.
uint32_t* PairOf(Sh4Cpu* cpu, uint32_t field) {
  return (field & 1) ? &cpu->XF[field & 0xE] : &cpu->FR[field];
}

uint32_t TransferSize(const Sh4Cpu* cpu) { return PairTransfer(cpu) ? 8 : 4; }

void LoadFr(Sh4Cpu* cpu, uint32_t n, uint32_t address) {
  if (!PairTransfer(cpu)) {
    cpu->FR[n] = GuestRead32(address);
    return;
  }
  uint32_t* pair = PairOf(cpu, n);
  pair[0] = GuestRead32(address);
  pair[1] = GuestRead32(address + 4);
}

void StoreFr(Sh4Cpu* cpu, uint32_t m, uint32_t address) {
  if (!PairTransfer(cpu)) {
    GuestWrite32(address, cpu->FR[m]);
    return;
  }
  const uint32_t* pair = PairOf(cpu, m);
  GuestWrite32(address, pair[0]);
  GuestWrite32(address + 4, pair[1]);
}

// --- precision-dependent forms ------------------------------------------------------

// Applies `op` to (FRn, FRm), or with PR = 1 to (DRn, DRm); bit 0 of each
// field is ignored in double precision.
template <typename Op>
void Binary(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form, Op op) {
  const uint32_t n = FieldN(opcode, form);
  const uint32_t m = FieldM(opcode, form);
  if (DoublePrecision(cpu))
    SetDR(cpu, n & 0xE, op(GetDR(cpu, n & 0xE), GetDR(cpu, m & 0xE)));
  else
    cpu->FR[n] = Bits(op(F(cpu->FR[n]), F(cpu->FR[m])));
  Next(cpu);
}

template <typename Test>
void Compare(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form, Test test) {
  const uint32_t n = FieldN(opcode, form);
  const uint32_t m = FieldM(opcode, form);
  const bool result = DoublePrecision(cpu)
                          ? test(GetDR(cpu, n & 0xE), GetDR(cpu, m & 0xE))
                          : test(F(cpu->FR[n]), F(cpu->FR[m]));
  cpu->uT = result ? 1 : 0;
  Next(cpu);
}

// FABS and FNEG: the sign bit of FRn, or with PR = 1 of DR(n & 0xE).
void ChangeSign(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form, bool negate) {
  const uint32_t n = FieldN(opcode, form);
  uint32_t& high = cpu->FR[DoublePrecision(cpu) ? n & 0xE : n];
  high = negate ? high ^ kSignBit : high & ~kSignBit;
  Next(cpu);
}

// --- FPSCR ------------------------------------------------------------------------

void WriteFpscr(Sh4Cpu* cpu, uint32_t value) {
  cpu->FPSCR = value & kFpscrMask;
  cpu->uMxcsr = (value & kFpscrRm) ? kMxcsrTruncate : kMxcsrNearest;
  // Handlers run under uMxcsr, and the recompiler calls this one without
  // reloading the word afterwards: the new rounding applies at once.
  host::LoadSseControl(cpu->uMxcsr);
  cpu->SwitchFpuBank();
}

// libm's sine and cosine are computed under the host's word; the caller
// rounds the results to single under the guest's. Kept out of line so no
// floating-point operation is moved across the control-word loads.
[[gnu::noinline]] void SineCosine(double angle, double* sine, double* cosine) {
  host::HostSseScope hostWord;
  *sine = std::sin(angle);
  *cosine = std::cos(angle);
}

}  // namespace

uint32_t* Sh4Cpu::GetFRPointer(uint32_t index) {
  index &= 31;
  return index < 16 ? &FR[index] : &XF[index - 16];
}

double PackDouble(uint32_t high, uint32_t low) {
  return std::bit_cast<double>(static_cast<uint64_t>(high) << 32 | low);
}

// --- loads of constants and moves --------------------------------------------------

void Sh4Cpu::OpFldi0_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->FR[FieldN(opcode, form)] = 0;
  Next(cpu);
}

void Sh4Cpu::OpFldi1_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->FR[FieldN(opcode, form)] = kOneBits;
  Next(cpu);
}

void Sh4Cpu::OpFmov_Fr_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = FieldN(opcode, form);
  const uint32_t m = FieldM(opcode, form);
  if (PairTransfer(cpu)) {
    const uint32_t* source = PairOf(cpu, m);
    const uint32_t high = source[0];
    const uint32_t low = source[1];
    uint32_t* target = PairOf(cpu, n);
    target[0] = high;
    target[1] = low;
  } else {
    cpu->FR[n] = cpu->FR[m];
  }
  Next(cpu);
}

void Sh4Cpu::OpFmovS_AtR_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  LoadFr(cpu, FieldN(opcode, form), cpu->R[FieldM(opcode, form)]);
  Next(cpu);
}

void Sh4Cpu::OpFmovS_AtR0R_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  LoadFr(cpu, FieldN(opcode, form), cpu->R[0] + cpu->R[FieldM(opcode, form)]);
  Next(cpu);
}

void Sh4Cpu::OpFmovS_AtRInc_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  uint32_t& rm = cpu->R[FieldM(opcode, form)];
  const uint32_t address = rm;
  rm += TransferSize(cpu);
  LoadFr(cpu, FieldN(opcode, form), address);
  Next(cpu);
}

void Sh4Cpu::OpFmovS_Fr_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  StoreFr(cpu, FieldM(opcode, form), cpu->R[FieldN(opcode, form)]);
  Next(cpu);
}

void Sh4Cpu::OpFmovS_Fr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  uint32_t& rn = cpu->R[FieldN(opcode, form)];
  rn -= TransferSize(cpu);
  StoreFr(cpu, FieldM(opcode, form), rn);
  Next(cpu);
}

void Sh4Cpu::OpFmovS_Fr_AtR0R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  StoreFr(cpu, FieldM(opcode, form), cpu->R[0] + cpu->R[FieldN(opcode, form)]);
  Next(cpu);
}

void Sh4Cpu::OpFlds_Fr_Fpul(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->FPUL = cpu->FR[FieldM(opcode, form)];
  Next(cpu);
}

void Sh4Cpu::OpFsts_Fpul_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->FR[FieldN(opcode, form)] = cpu->FPUL;
  Next(cpu);
}

// --- arithmetic ----------------------------------------------------------------------

void Sh4Cpu::OpFabs_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  ChangeSign(cpu, opcode, form, false);
}

void Sh4Cpu::OpFneg_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  ChangeSign(cpu, opcode, form, true);
}

void Sh4Cpu::OpFadd_Fr_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  Binary(cpu, opcode, form, [](auto n, auto m) { return n + m; });
}

void Sh4Cpu::OpFsub_Fr_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  Binary(cpu, opcode, form, [](auto n, auto m) { return n - m; });
}

void Sh4Cpu::OpFmul_Fr_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  Binary(cpu, opcode, form, [](auto n, auto m) { return n * m; });
}

void Sh4Cpu::OpFdiv_Fr_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // Single precision keeps FRn on a zero divisor (the hardware would give an
  // infinity); double precision divides regardless.
  if (!DoublePrecision(cpu) && F(cpu->FR[FieldM(opcode, form)]) == 0.0f) {
    Next(cpu);
    return;
  }
  Binary(cpu, opcode, form, [](auto n, auto m) { return n / m; });
}

void Sh4Cpu::OpFcmpEq_Fr_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  Compare(cpu, opcode, form, [](auto n, auto m) { return n == m; });
}

void Sh4Cpu::OpFcmpGt_Fr_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  Compare(cpu, opcode, form, [](auto n, auto m) { return n > m; });
}

void Sh4Cpu::OpFloat_Fpul_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const int32_t value = static_cast<int32_t>(cpu->FPUL);
  const uint32_t n = FieldN(opcode, form);
  if (DoublePrecision(cpu))
    SetDR(cpu, n & 0xE, static_cast<double>(value));  // exact
  else
    cpu->FR[n] = Bits(static_cast<float>(value));  // rounded by the guest's word
  Next(cpu);
}

void Sh4Cpu::OpFmac_Fr0_Fr_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = FieldN(opcode, form);
  // The product of two singles is exact in double.
  const double product =
      static_cast<double>(F(cpu->FR[0])) * static_cast<double>(F(cpu->FR[FieldM(opcode, form)]));
  cpu->FR[n] = Bits(ToSingle(product + static_cast<double>(F(cpu->FR[n]))));
  Next(cpu);
}

void Sh4Cpu::OpFsqrt_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = FieldN(opcode, form);
  if (DoublePrecision(cpu))
    SetDR(cpu, n & 0xE, std::sqrt(GetDR(cpu, n & 0xE)));
  else
    cpu->FR[n] = Bits(std::sqrt(F(cpu->FR[n])));
  Next(cpu);
}

void Sh4Cpu::OpFtrc_Fr_Fpul(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t m = FieldM(opcode, form);
  const double value = DoublePrecision(cpu) ? GetDR(cpu, m & 0xE) : F(cpu->FR[m]);
  // Truncated to 64 bits, then the low half: no saturation to 32 bits. A NaN
  // or a magnitude of 2^63 or more converts to 0x8000000000000000, low half 0.
  cpu->FPUL = static_cast<uint32_t>(_mm_cvttsd_si64(_mm_set_sd(value)));
  Next(cpu);
}

void Sh4Cpu::OpFcnvds_Dr_Fpul(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t k = FieldM(opcode, form);
  cpu->FPUL = Bits(ToSingle(GetDR(cpu, 2 * k)));
  Next(cpu);
}

void Sh4Cpu::OpFcnvsd_Fpul_Dr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  SetDR(cpu, 2 * FieldN(opcode, form), static_cast<double>(F(cpu->FPUL)));
  Next(cpu);
}

// --- FPSCR and FPUL transfers ------------------------------------------------------------

void Sh4Cpu::OpLds_R_Fpscr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  WriteFpscr(cpu, cpu->R[FieldM(opcode, form)]);
  Next(cpu);
}

void Sh4Cpu::OpLdsL_AtRInc_Fpscr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  uint32_t value = 0;
  sh4::LoadFromRmInc(cpu, opcode, form, value);
  WriteFpscr(cpu, value);
}

void Sh4Cpu::OpLds_R_Fpul(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::LoadFromRm(cpu, opcode, form, cpu->FPUL);
}

void Sh4Cpu::OpLdsL_AtRInc_Fpul(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::LoadFromRmInc(cpu, opcode, form, cpu->FPUL);
}

void Sh4Cpu::OpSts_Fpscr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRn(cpu, opcode, form, cpu->FPSCR & kFpscrMask);
}

void Sh4Cpu::OpSts_Fpul_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRn(cpu, opcode, form, cpu->FPUL);
}

void Sh4Cpu::OpStsL_Fpscr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRnDec(cpu, opcode, form, cpu->FPSCR & kFpscrMask);
}

void Sh4Cpu::OpStsL_Fpul_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRnDec(cpu, opcode, form, cpu->FPUL);
}

// --- vector forms ------------------------------------------------------------------------

void Sh4Cpu::OpFipr_Fv_Fv(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t* a = &cpu->FR[4 * FieldM(opcode, form)];
  uint32_t* b = &cpu->FR[4 * FieldN(opcode, form)];
  double p[4];
  for (int i = 0; i < 4; ++i) p[i] = static_cast<double>(F(a[i])) * static_cast<double>(F(b[i]));
  b[3] = Bits(ToSingle(((p[2] + p[1]) + p[0]) + p[3]));
  Next(cpu);
}

void Sh4Cpu::OpFtrv_Xmtrx_Fv(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  uint32_t* v = &cpu->FR[4 * FieldN(opcode, form)];
  double old[4];
  for (int c = 0; c < 4; ++c) old[c] = F(v[c]);
  // XMTRX is stored by columns: row r, column c is XF[4c + r].
  for (int r = 0; r < 4; ++r) {
    double sum = static_cast<double>(F(cpu->XF[12 + r])) * old[3];
    for (int c = 2; c >= 0; --c) sum += static_cast<double>(F(cpu->XF[4 * c + r])) * old[c];
    v[r] = Bits(ToSingle(sum));
  }
  Next(cpu);
}

// --- mode switches ----------------------------------------------------------------------

void Sh4Cpu::OpFrchg(Sh4Cpu* cpu, uint32_t, const InstructionForm*) {
  cpu->FPSCR ^= kFpscrFr;
  cpu->SwitchFpuBank();
  Next(cpu);
}

void Sh4Cpu::OpFschg(Sh4Cpu* cpu, uint32_t, const InstructionForm*) {
  cpu->FPSCR ^= kFpscrSz;
  Next(cpu);
}

// --- approximations -----------------------------------------------------------------------

void Sh4Cpu::OpFsca_Fpul_Dr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The low 16 bits of FPUL are a signed angle in units of 2 pi / 65536; the
  // product with the single-precision unit is exact in double.
  const double angle = static_cast<double>(static_cast<int16_t>(cpu->FPUL & 0xFFFF)) *
                       static_cast<double>(F(kFscaAngleUnit));
  double sine = 0.0;
  double cosine = 0.0;
  SineCosine(angle, &sine, &cosine);
  const uint32_t n = 2 * FieldN(opcode, form);
  cpu->FR[n] = Bits(ToSingle(sine));
  cpu->FR[n + 1] = Bits(ToSingle(cosine));
  Next(cpu);
}

void Sh4Cpu::OpFsrra_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = FieldN(opcode, form);
  cpu->FR[n] = Bits(ToSingle(1.0 / std::sqrt(static_cast<double>(F(cpu->FR[n])))));
  Next(cpu);
}
