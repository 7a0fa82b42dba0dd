// Data transfer: the MOV family in every addressing mode, MOVA, MOVT,
// MOVCA.L, SWAP and XTRCT.
#include "machine/sh4/operands.h"
#include "machine/sh4/sh4.h"

using sh4::Next;
using sh4::RegM;
using sh4::RegN;

namespace {

// MOV.x Rm,@Rn
template <unsigned Size>
void StoreAtRn(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // Rm is passed whole and the Size argument decides how much of it is stored: with 0x12345678 in
  // Rm, MOV.B writes 0x78 and MOV.W writes 0x5678.
  sh4::WriteSized<Size>(RegN(cpu, opcode, form), RegM(cpu, opcode, form));
  Next(cpu);
}

// MOV.x @Rm,Rn
template <unsigned Size>
void LoadAtRm(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // Bytes and words are sign-extended to the full register, so a byte of 0x80 arrives as
  // 0xFFFFFF80. When n equals m the address is used first and then replaced by the loaded value.
  RegN(cpu, opcode, form) = sh4::LoadSigned<Size>(RegM(cpu, opcode, form));
  Next(cpu);
}

// MOV.x Rm,@-Rn: Rm is taken before Rn moves (MOV.L Rn,@-Rn stores the old Rn).
template <unsigned Size>
void StoreAtDecRn(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The copy matters when both fields name one register, because Push moves Rn: MOV.L R1,@-R1 with
  // R1 at 0x1000 writes 0x1000 to address 0xFFC.
  const uint32_t value = RegM(cpu, opcode, form);
  sh4::Push<Size>(RegN(cpu, opcode, form), value);
  Next(cpu);
}

// MOV.x @Rm+,Rn: the loaded value is written last (MOV.L @Rn+,Rn keeps it).
template <unsigned Size>
void LoadAtRmInc(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // Rm steps by Size inside this call, so the separate assignment below lands after the step.
  // MOV.L @R1+,R1 with R1 at 0x1000 ends with the longword from 0x1000, not with 0x1004.
  const uint32_t value = sh4::PopSigned<Size>(RegM(cpu, opcode, form));
  RegN(cpu, opcode, form) = value;
  Next(cpu);
}

// MOV.x Rm,@(R0,Rn)
template <unsigned Size>
void StoreAtR0Rn(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // R0 is the fixed index register and is added as bytes, without scaling by Size. The sum wraps
  // at 32 bits, so a negative index works.
  sh4::WriteSized<Size>(cpu->R[0] + RegN(cpu, opcode, form), RegM(cpu, opcode, form));
  Next(cpu);
}

// MOV.x @(R0,Rm),Rn
template <unsigned Size>
void LoadAtR0Rm(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The address is complete before Rn is written, so Rn may be R0 or Rm.
  RegN(cpu, opcode, form) = sh4::LoadSigned<Size>(cpu->R[0] + RegM(cpu, opcode, form));
  Next(cpu);
}

// MOV.x R0,@(disp,GBR)
template <unsigned Size>
void StoreR0AtDispGbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The displacement counts units of Size bytes, so the same field value 3 means GBR + 3 for MOV.B
  // and GBR + 12 for MOV.L.
  sh4::WriteSized<Size>(sh4::DispAddress<Size>(cpu->GBR, opcode, form), cpu->R[0]);
  Next(cpu);
}

// MOV.x @(disp,GBR),R0
template <unsigned Size>
void LoadR0AtDispGbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->R[0] = sh4::LoadSigned<Size>(sh4::DispAddress<Size>(cpu->GBR, opcode, form));
  Next(cpu);
}

}  // namespace

void Sh4Cpu::OpMov_Imm_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The 8-bit immediate is sign-extended: 0xFF puts 0xFFFFFFFF in Rn. Larger constants usually
  // come from the PC-relative loads below.
  RegN(cpu, opcode, form) = sh4::SignedImm(opcode, form);
  Next(cpu);
}

void Sh4Cpu::OpMovW_AtPc_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // PC still holds this instruction's own address, which is the base of the displacement, so Next
  // has to stay after the load.
  RegN(cpu, opcode, form) = sh4::LoadSigned<2>(sh4::PcRelativeWord(cpu->PC, opcode, form));
  Next(cpu);
}

void Sh4Cpu::OpMovL_AtPc_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // By the SH-4's definition the base is PC rounded down to a longword, plus 4: at 0x1002 a
  // displacement of 1 reads 0x1008. The word form does not round.
  RegN(cpu, opcode, form) = sh4::LoadSigned<4>(sh4::PcRelativeLong(cpu->PC, opcode, form));
  Next(cpu);
}

void Sh4Cpu::OpMov_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  RegN(cpu, opcode, form) = RegM(cpu, opcode, form);
  Next(cpu);
}

// The B, W and L handlers of an addressing mode differ just in the size they pass, so a change in
// the template reaches all three instructions.
void Sh4Cpu::OpMovB_R_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  StoreAtRn<1>(cpu, opcode, form);
}

void Sh4Cpu::OpMovW_R_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  StoreAtRn<2>(cpu, opcode, form);
}

void Sh4Cpu::OpMovL_R_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  StoreAtRn<4>(cpu, opcode, form);
}

void Sh4Cpu::OpMovB_AtR_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  LoadAtRm<1>(cpu, opcode, form);
}

void Sh4Cpu::OpMovW_AtR_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  LoadAtRm<2>(cpu, opcode, form);
}

void Sh4Cpu::OpMovL_AtR_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  LoadAtRm<4>(cpu, opcode, form);
}

void Sh4Cpu::OpMovB_R_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  StoreAtDecRn<1>(cpu, opcode, form);
}

void Sh4Cpu::OpMovW_R_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  StoreAtDecRn<2>(cpu, opcode, form);
}

void Sh4Cpu::OpMovL_R_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  StoreAtDecRn<4>(cpu, opcode, form);
}

void Sh4Cpu::OpMovB_AtRInc_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  LoadAtRmInc<1>(cpu, opcode, form);
}

void Sh4Cpu::OpMovW_AtRInc_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  LoadAtRmInc<2>(cpu, opcode, form);
}

void Sh4Cpu::OpMovL_AtRInc_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  LoadAtRmInc<4>(cpu, opcode, form);
}

void Sh4Cpu::OpMovB_R0_AtDispR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The byte and word displacement forms have no field for a second register, so R0 is implied;
  // the longword form below names Rm.
  sh4::WriteSized<1>(sh4::DispAddress<1>(RegN(cpu, opcode, form), opcode, form), cpu->R[0]);
  Next(cpu);
}

void Sh4Cpu::OpMovW_R0_AtDispR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::WriteSized<2>(sh4::DispAddress<2>(RegN(cpu, opcode, form), opcode, form), cpu->R[0]);
  Next(cpu);
}

void Sh4Cpu::OpMovL_R_AtDispR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The 4-bit displacement is scaled by 4, which reaches 0 to 60 bytes above Rn; it is unsigned
  // and cannot reach below.
  sh4::WriteSized<4>(sh4::DispAddress<4>(RegN(cpu, opcode, form), opcode, form),
                     RegM(cpu, opcode, form));
  Next(cpu);
}

void Sh4Cpu::OpMovB_AtDispR_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // When Rm is R0 the address is formed first, so the load may overwrite its own base.
  cpu->R[0] = sh4::LoadSigned<1>(sh4::DispAddress<1>(RegM(cpu, opcode, form), opcode, form));
  Next(cpu);
}

void Sh4Cpu::OpMovW_AtDispR_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  cpu->R[0] = sh4::LoadSigned<2>(sh4::DispAddress<2>(RegM(cpu, opcode, form), opcode, form));
  Next(cpu);
}

void Sh4Cpu::OpMovL_AtDispR_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // As with the R0 forms, Rn may be the base register, because it is written after the load.
  RegN(cpu, opcode, form) =
      sh4::LoadSigned<4>(sh4::DispAddress<4>(RegM(cpu, opcode, form), opcode, form));
  Next(cpu);
}

void Sh4Cpu::OpMovB_R_AtR0R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  StoreAtR0Rn<1>(cpu, opcode, form);
}

void Sh4Cpu::OpMovW_R_AtR0R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  StoreAtR0Rn<2>(cpu, opcode, form);
}

void Sh4Cpu::OpMovL_R_AtR0R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  StoreAtR0Rn<4>(cpu, opcode, form);
}

void Sh4Cpu::OpMovB_AtR0R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  LoadAtR0Rm<1>(cpu, opcode, form);
}

void Sh4Cpu::OpMovW_AtR0R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  LoadAtR0Rm<2>(cpu, opcode, form);
}

void Sh4Cpu::OpMovL_AtR0R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  LoadAtR0Rm<4>(cpu, opcode, form);
}

// GBR is the base and R0 the implied data register, so the whole 8-bit operand field is left for
// the displacement.
void Sh4Cpu::OpMovB_R0_AtDispGbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  StoreR0AtDispGbr<1>(cpu, opcode, form);
}

void Sh4Cpu::OpMovW_R0_AtDispGbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  StoreR0AtDispGbr<2>(cpu, opcode, form);
}

void Sh4Cpu::OpMovL_R0_AtDispGbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  StoreR0AtDispGbr<4>(cpu, opcode, form);
}

void Sh4Cpu::OpMovB_AtDispGbr_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  LoadR0AtDispGbr<1>(cpu, opcode, form);
}

void Sh4Cpu::OpMovW_AtDispGbr_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  LoadR0AtDispGbr<2>(cpu, opcode, form);
}

void Sh4Cpu::OpMovL_AtDispGbr_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  LoadR0AtDispGbr<4>(cpu, opcode, form);
}

void Sh4Cpu::OpMova_AtPc_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // Only the address is computed and no memory is read. It comes from the same helper as in
  // OpMovL_AtPc_R, so equal displacements at one PC name the same longword.
  cpu->R[0] = sh4::PcRelativeLong(cpu->PC, opcode, form);
  Next(cpu);
}

void Sh4Cpu::OpMovt_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The flag is copied without masking, so whatever sets uT has to leave exactly 0 or 1 in it, as
  // SETT and CLRT do.
  RegN(cpu, opcode, form) = cpu->uT;
  Next(cpu);
}

void Sh4Cpu::OpSwapB_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t rm = RegM(cpu, opcode, form);
  // Only the two low bytes trade places and the upper half passes through: 0x11223344 gives
  // 0x11224433.
  RegN(cpu, opcode, form) = (rm & 0xFFFF0000) | ((rm & 0xFF) << 8) | ((rm >> 8) & 0xFF);
  Next(cpu);
}

void Sh4Cpu::OpSwapW_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t rm = RegM(cpu, opcode, form);
  // The halves trade places: 0x11223344 gives 0x33441122.
  RegN(cpu, opcode, form) = (rm << 16) | (rm >> 16);
  Next(cpu);
}

void Sh4Cpu::OpXtrct_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // Takes the middle 32 bits of the pair Rm:Rn. With Rm 0x11112222 and Rn 0x33334444, Rn becomes
  // 0x22223333. The right side uses the old Rn through the reference, and if both fields name one
  // register the result is its halves swapped.
  const uint32_t rm = RegM(cpu, opcode, form);
  uint32_t& rn = RegN(cpu, opcode, form);
  rn = (rm << 16) | (rn >> 16);
  Next(cpu);
}

// No cache line is allocated: the store goes straight to memory.
void Sh4Cpu::OpMovcaL_R0_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::WriteSized<4>(RegN(cpu, opcode, form), cpu->R[0]);
  Next(cpu);
}
