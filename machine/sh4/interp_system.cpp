// System, branch and exception instructions.
//
// Branch handlers never jump themselves. A delayed branch records its target,
// steps PC onto its own delay slot (branch address + 2) and sets
// bDelayPending; whoever steps the CPU completes the branch after the slot,
// and that completion is also where a branch into a boot-ROM vector becomes a
// system call.
#include "machine/memory/guest_access.h"
#include "machine/sh4/operands.h"
#include "machine/sh4/sh4.h"
#include "machine/sh4/system_moves.h"

using sh4::Next;
using sh4::RegM;
using sh4::RegN;

namespace {

constexpr uint32_t kExpevtAddress = 0x1F000024;  // EXPEVT through page 0x1F00
constexpr uint32_t kTraAddress = 0x1F000020;     // TRA
constexpr uint32_t kTrapExceptionCode = 0x160;
constexpr uint32_t kTrapVectorOffset = 0x100;
constexpr uint32_t kStoreQueueFirst = 0xE0000000;
// The last longword address of the range; OpPref_AtR includes both ends in its test.
constexpr uint32_t kStoreQueueLast = 0xE3FFFFFC;

// Target of a PC-relative branch: the displacement counts instructions from
// the branch address + 4.
uint32_t RelativeTarget(const Sh4Cpu* cpu, uint32_t disp) { return cpu->PC + 4 + disp * 2; }

// Sign extension lets the conditional branches reach backwards. A raw displacement of 0xFE becomes
// -2, and RelativeTarget then gives PC + 4 - 4, the branch's own address.
uint32_t Disp8(uint32_t opcode, const InstructionForm* form) {
  return sh4::SignExtend8(form->d.Get(opcode));
}

// BRA and BSR carry 12 bits, so they reach from 2048 instructions before the branch address + 4 to
// 2047 after it; 0xFFE is -2 here.
uint32_t Disp12(uint32_t opcode, const InstructionForm* form) {
  return sh4::SignExtend12(form->d.Get(opcode));
}

// The target arrives already computed because PC moves in here. Anything a caller derives from the
// branch address, such as PR, has to be settled before this call, or it would come out 2 too high.
void DelayedBranch(Sh4Cpu* cpu, uint32_t target) {
  cpu->uDelayTarget = target;
  cpu->PC += 2;
  cpu->bDelayPending = 1;
}

// LDC, LDC.L, RTE and TRAPA change SR through here because its RB bit decides which bank R0-R7
// name. The switch takes no value of its own, so it has to follow the assignment.
void WriteSR(Sh4Cpu* cpu, uint32_t value) {
  cpu->SR = value;  // reserved bits are kept as given
  cpu->SwitchRegisterBank();
}

}  // namespace

// --- branches ----------------------------------------------------------------

void Sh4Cpu::OpBf_Disp(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // BF has no delay slot, so PC is set outright and bDelayPending is left alone. At 0x1000 with
  // displacement 3 a taken branch goes to 0x100A, an untaken one to 0x1002.
  cpu->PC = cpu->uT == 0 ? RelativeTarget(cpu, Disp8(opcode, form)) : cpu->PC + 2;
}

// The untaken target is the instruction after the slot, so completing the branch simply resumes in
// sequence: a branch at 0x1000 runs the slot at 0x1002 and goes on at 0x1004. T is tested here,
// before the slot runs, so a slot that changes T does not alter the decision.
void Sh4Cpu::OpBfS_Disp(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // Recorded as a branch either way: the slot always runs.
  DelayedBranch(cpu, cpu->uT == 0 ? RelativeTarget(cpu, Disp8(opcode, form)) : cpu->PC + 4);
}

void Sh4Cpu::OpBt_Disp(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The reverse test of OpBf_Disp, again without a slot.
  cpu->PC = cpu->uT != 0 ? RelativeTarget(cpu, Disp8(opcode, form)) : cpu->PC + 2;
}

void Sh4Cpu::OpBtS_Disp(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // As in OpBfS_Disp, the direction is fixed before the slot runs and the untaken case is recorded
  // as a branch to PC + 4.
  DelayedBranch(cpu, cpu->uT != 0 ? RelativeTarget(cpu, Disp8(opcode, form)) : cpu->PC + 4);
}

void Sh4Cpu::OpBra_Disp(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  DelayedBranch(cpu, RelativeTarget(cpu, Disp12(opcode, form)));
}

void Sh4Cpu::OpBraf_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // Rn is a byte offset and is not doubled as an encoded displacement is: 0x20 in Rn at 0x1000
  // gives 0x1024. The 32-bit sum wraps, so a negative offset branches backwards.
  DelayedBranch(cpu, cpu->PC + 4 + RegN(cpu, opcode, form));
}

void Sh4Cpu::OpBsr_Disp(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The return address skips the delay slot: a call at 0x1000 returns to 0x1004. It is set before
  // DelayedBranch moves PC, and the slot already sees the new PR.
  cpu->PR = cpu->PC + 4;
  DelayedBranch(cpu, RelativeTarget(cpu, Disp12(opcode, form)));
}

void Sh4Cpu::OpBsrf_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The same base as BRAF and the same return address as BSR; both need PC while it still points
  // at the branch.
  const uint32_t target = cpu->PC + 4 + RegN(cpu, opcode, form);
  cpu->PR = cpu->PC + 4;
  DelayedBranch(cpu, target);
}

// JMP, JSR and RTS record their register target as it is; the boot-ROM
// vector test runs once, when the branch completes after its slot.
void Sh4Cpu::OpJmp_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  DelayedBranch(cpu, RegN(cpu, opcode, form));
}

void Sh4Cpu::OpJsr_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The target is captured now, so the slot may overwrite Rn without changing where the call goes.
  const uint32_t target = RegN(cpu, opcode, form);
  cpu->PR = cpu->PC + 4;
  DelayedBranch(cpu, target);
}

void Sh4Cpu::OpRts(Sh4Cpu* cpu, uint32_t, const InstructionForm*) {
  // PR is copied into the pending target here, so a slot that reloads PR, such as LDS.L @R15+,PR,
  // affects a later return and not this one.
  DelayedBranch(cpu, cpu->PR);
}

// --- flag and MAC clearing and setting ---------------------------------------

void Sh4Cpu::OpClrmac(Sh4Cpu* cpu, uint32_t, const InstructionForm*) {
  cpu->MACH = cpu->MACL = 0;
  Next(cpu);
}

void Sh4Cpu::OpClrs(Sh4Cpu* cpu, uint32_t, const InstructionForm*) {
  // S lives in SR itself, while T is held apart in uT; that is why CLRS and SETS edit SR but CLRT
  // and SETT do not. S does not select a bank, so WriteSR is not needed.
  cpu->SR &= ~kSrS;
  Next(cpu);
}

void Sh4Cpu::OpClrt(Sh4Cpu* cpu, uint32_t, const InstructionForm*) {
  cpu->uT = 0;
  Next(cpu);
}

void Sh4Cpu::OpSets(Sh4Cpu* cpu, uint32_t, const InstructionForm*) {
  cpu->SR |= kSrS;
  Next(cpu);
}

void Sh4Cpu::OpSett(Sh4Cpu* cpu, uint32_t, const InstructionForm*) {
  cpu->uT = 1;
  Next(cpu);
}

// --- loads of control and system registers -----------------------------------

void Sh4Cpu::OpLdc_R_Sr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // Rm is read as the argument, before the new SR can switch banks and change which register Rm
  // names.
  WriteSR(cpu, RegM(cpu, opcode, form));
  Next(cpu);
}

void Sh4Cpu::OpLdc_R_Gbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // GBR needs nothing beyond the copy, so the helper carries out the whole instruction, including
  // the step of PC. SR is the load that cannot go this way, because of its bank switch.
  sh4::LoadFromRm(cpu, opcode, form, cpu->GBR);
}

void Sh4Cpu::OpLdc_R_Vbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::LoadFromRm(cpu, opcode, form, cpu->VBR);
}

void Sh4Cpu::OpLdc_R_Ssr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::LoadFromRm(cpu, opcode, form, cpu->SSR);
}

void Sh4Cpu::OpLdc_R_Spc(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::LoadFromRm(cpu, opcode, form, cpu->SPC);
}

void Sh4Cpu::OpLdc_R_Dbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::LoadFromRm(cpu, opcode, form, cpu->DBR);
}

void Sh4Cpu::OpLdc_R_RBank(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The banked register is the destination, so the n field indexes R_BANK; in OpStc_RBank_R it is
  // the source and the m field does.
  sh4::LoadFromRm(cpu, opcode, form, cpu->R_BANK[form->n.Get(opcode)]);
}

void Sh4Cpu::OpLdcL_AtRInc_Sr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // Rm steps in the bank it belongs to, before the new SR can switch banks.
  const uint32_t address = sh4::PostIncrement<4>(RegM(cpu, opcode, form));
  // The address is the value Rm had before its step: with Rm at 0x8C001000, SR is read from there
  // and Rm ends at 0x8C001004.
  WriteSR(cpu, GuestRead32(address));
  Next(cpu);
}

void Sh4Cpu::OpLdcL_AtRInc_Gbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The pop form of the load: the longword at Rm goes to the register and Rm moves up by 4.
  sh4::LoadFromRmInc(cpu, opcode, form, cpu->GBR);
}

void Sh4Cpu::OpLdcL_AtRInc_Vbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::LoadFromRmInc(cpu, opcode, form, cpu->VBR);
}

void Sh4Cpu::OpLdcL_AtRInc_Ssr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::LoadFromRmInc(cpu, opcode, form, cpu->SSR);
}

void Sh4Cpu::OpLdcL_AtRInc_Spc(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::LoadFromRmInc(cpu, opcode, form, cpu->SPC);
}

void Sh4Cpu::OpLdcL_AtRInc_Dbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::LoadFromRmInc(cpu, opcode, form, cpu->DBR);
}

void Sh4Cpu::OpLdcL_AtRInc_RBank(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::LoadFromRmInc(cpu, opcode, form, cpu->R_BANK[form->n.Get(opcode)]);
}

void Sh4Cpu::OpLds_R_Mach(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::LoadFromRm(cpu, opcode, form, cpu->MACH);
}

void Sh4Cpu::OpLds_R_Macl(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::LoadFromRm(cpu, opcode, form, cpu->MACL);
}

void Sh4Cpu::OpLds_R_Pr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::LoadFromRm(cpu, opcode, form, cpu->PR);
}

void Sh4Cpu::OpLdsL_AtRInc_Mach(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::LoadFromRmInc(cpu, opcode, form, cpu->MACH);
}

void Sh4Cpu::OpLdsL_AtRInc_Macl(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::LoadFromRmInc(cpu, opcode, form, cpu->MACL);
}

void Sh4Cpu::OpLdsL_AtRInc_Pr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // With R15 as Rm this is the usual way a guest function takes its return address back off the
  // stack before RTS; it undoes OpStsL_Pr_AtDecR.
  sh4::LoadFromRmInc(cpu, opcode, form, cpu->PR);
}

// --- cache, TLB and no-operation forms ---------------------------------------

// There is no MMU and no cache model: these only step over themselves.
void Sh4Cpu::OpLdtlb(Sh4Cpu* cpu, uint32_t, const InstructionForm*) { Next(cpu); }
void Sh4Cpu::OpNop(Sh4Cpu* cpu, uint32_t, const InstructionForm*) { Next(cpu); }
void Sh4Cpu::OpOcbi_AtR(Sh4Cpu* cpu, uint32_t, const InstructionForm*) { Next(cpu); }
void Sh4Cpu::OpOcbp_AtR(Sh4Cpu* cpu, uint32_t, const InstructionForm*) { Next(cpu); }
void Sh4Cpu::OpOcbwb_AtR(Sh4Cpu* cpu, uint32_t, const InstructionForm*) { Next(cpu); }

void Sh4Cpu::OpPref_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  const uint32_t address = RegN(cpu, opcode, form);
  // Without a cache a prefetch has no work to do, except in this range, where PREF is the guest's
  // command to send a store queue out to memory. Any other address only steps PC.
  if (address >= kStoreQueueFirst && address <= kStoreQueueLast)
    g_Sh4Links.FlushStoreQueue(address);
  Next(cpu);
}

// --- exceptions and sleep ----------------------------------------------------

void Sh4Cpu::OpRte(Sh4Cpu* cpu, uint32_t, const InstructionForm*) {
  // SR first, so the delay slot already runs under the restored SR and bank.
  WriteSR(cpu, cpu->SSR);
  // SPC already is the address to resume at, with TRAPA's + 2 included, so nothing is added.
  DelayedBranch(cpu, cpu->SPC);
}

// The CPU wakes at the next instruction: an interrupt saves SLEEP + 2, so a
// "sleep; test flag; loop" sequence re-tests its flag after the handler.
void Sh4Cpu::OpSleep(Sh4Cpu* cpu, uint32_t, const InstructionForm*) {
  cpu->bSleeping = 1;
  Next(cpu);
}

// Enters the guest's exception handler at once. The old state goes to SPC, SSR and SGR before SR
// changes; otherwise RTE would bring back the handler's SR instead of the interrupted one.
void Sh4Cpu::OpTrapa_Imm(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The result is dropped: the call is made for its effect on SR, whose T bit is otherwise kept in
  // uT, and so it precedes the copy to SSR.
  cpu->GetSR();
  // The instruction after the trap, so that RTE does not repeat it: a TRAPA at 0x1000 saves
  // 0x1002.
  cpu->SPC = cpu->PC + 2;
  cpu->SSR = cpu->SR;
  cpu->uStatus = kSh4StatusStop;
  cpu->SGR = cpu->R[15];
  // The handler starts in privileged mode, on register bank 1 and with exceptions blocked until it
  // changes SR itself.
  WriteSR(cpu, cpu->SR | kSrMd | kSrRb | kSrBl);
  GuestWrite32(kExpevtAddress, kTrapExceptionCode);
  // The handler finds the trap number scaled by 4: TRAPA #0x10 leaves 0x40 in TRA.
  GuestWrite32(kTraAddress, form->i.Get(opcode) * 4);
  // TRAPA has no delay slot, so PC is set directly instead of through DelayedBranch. With VBR at
  // 0x8C000000 the handler runs at 0x8C000100.
  cpu->SetPC(cpu->VBR + kTrapVectorOffset);
}

// --- stores of control and system registers ----------------------------------

void Sh4Cpu::OpStc_Sr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // SR is fetched through GetSR() and not from the field, because SETT and CLRT change only uT and
  // leave the field behind.
  sh4::StoreToRn(cpu, opcode, form, cpu->GetSR());
}

void Sh4Cpu::OpStc_Gbr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRn(cpu, opcode, form, cpu->GBR);
}

void Sh4Cpu::OpStc_Vbr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRn(cpu, opcode, form, cpu->VBR);
}

void Sh4Cpu::OpStc_Ssr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRn(cpu, opcode, form, cpu->SSR);
}

void Sh4Cpu::OpStc_Spc_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRn(cpu, opcode, form, cpu->SPC);
}

void Sh4Cpu::OpStc_Sgr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // After a TRAPA this is the R15 of the interrupted code, which lets a handler find the old stack
  // after moving R15.
  sh4::StoreToRn(cpu, opcode, form, cpu->SGR);
}

void Sh4Cpu::OpStc_Dbr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRn(cpu, opcode, form, cpu->DBR);
}

void Sh4Cpu::OpStc_RBank_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRn(cpu, opcode, form, cpu->R_BANK[form->m.Get(opcode)]);
}

void Sh4Cpu::OpStcL_Sr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The push form needs GetSR() for the same reason as OpStc_Sr_R: the raw field may hold an old
  // T.
  sh4::StoreToRnDec(cpu, opcode, form, cpu->GetSR());
}

void Sh4Cpu::OpStcL_Gbr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // The push form of the store: Rn moves down by 4 and the longword goes to the new address, so
  // OpLdcL_AtRInc_Gbr with the same register takes it back.
  sh4::StoreToRnDec(cpu, opcode, form, cpu->GBR);
}

void Sh4Cpu::OpStcL_Vbr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRnDec(cpu, opcode, form, cpu->VBR);
}

void Sh4Cpu::OpStcL_Ssr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRnDec(cpu, opcode, form, cpu->SSR);
}

void Sh4Cpu::OpStcL_Spc_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRnDec(cpu, opcode, form, cpu->SPC);
}

void Sh4Cpu::OpStcL_Sgr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRnDec(cpu, opcode, form, cpu->SGR);
}

void Sh4Cpu::OpStcL_Dbr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRnDec(cpu, opcode, form, cpu->DBR);
}

void Sh4Cpu::OpStcL_RBank_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // Here m picks the banked register and n the address register, the reverse of
  // OpLdcL_AtRInc_RBank.
  sh4::StoreToRnDec(cpu, opcode, form, cpu->R_BANK[form->m.Get(opcode)]);
}

void Sh4Cpu::OpSts_Mach_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRn(cpu, opcode, form, cpu->MACH);
}

void Sh4Cpu::OpSts_Macl_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRn(cpu, opcode, form, cpu->MACL);
}

void Sh4Cpu::OpSts_Pr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRn(cpu, opcode, form, cpu->PR);
}

void Sh4Cpu::OpStsL_Mach_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRnDec(cpu, opcode, form, cpu->MACH);
}

void Sh4Cpu::OpStsL_Macl_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  sh4::StoreToRnDec(cpu, opcode, form, cpu->MACL);
}

void Sh4Cpu::OpStsL_Pr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  // With R15 as Rn this saves the return address before a nested BSR or JSR overwrites PR.
  sh4::StoreToRnDec(cpu, opcode, form, cpu->PR);
}
