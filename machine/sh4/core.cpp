/*
 * Interprets SH-4 guest code: the opcode at PC selects a byte in bDecode, and that byte selects a
 * handler in pfnOps. Init has to fill both tables before instructions can run. RunSlice steps a
 * batch of instructions, finishes a pending delay slot, advances frame time, ticks the peripherals
 * and then takes at most one queued interrupt. SR, uT and uGprBank hold parts of one state, which
 * SwitchRegisterBank brings back into line after SR changes. Peripherals, BIOS calls and interrupt
 * priorities are reached through g_Sh4Links.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "common/emulation_settings.h"
#include "host/low_arena.h"
#include "host/process.h"
#include "host/sse_control.h"
#include "machine/memory/guest_access.h"
#include "machine/sh4/onchip/store_queue.h"
#include "machine/sh4/sh4.h"
#include "machine/sh4/soft_reset.h"

Sh4Cpu* g_pSh4Cpu = nullptr;
uint32_t g_uCyclesPerFrame = kBaseCyclesPerFrame;
uint32_t g_uFramesSincePresent = 0;
uint32_t g_uFrameTicks = 0;
uint8_t g_bTrace = 0;
FILE* g_pTraceFile = nullptr;
int g_iTraceError = 0;

namespace {

constexpr const char* kTraceFileName = "debug.txt";
constexpr uint32_t kIntevtAddress = 0x1F000028;  // INTEVT through page 0x1F00
constexpr uint32_t kInterruptVectorOffset = 0x600;

// The trace cannot go on (a full disk, a folder under its name): it stops,
// and says why, instead of losing lines unseen.
void StopTrace(int error) {
  g_bTrace = 0;
  g_iTraceError = error;
  std::fprintf(stderr, "%s: can't write %s: %s; the trace stops\n", host::ProgramName(), kTraceFileName,
               std::strerror(error));
  if (g_pTraceFile != nullptr) std::fclose(g_pTraceFile);
  g_pTraceFile = nullptr;
}

// Stand-ins for the parts of the machine not wired in yet.
uint32_t NoInterruptPriority(uint32_t) { return 0; }
void Nothing() {}
void NoBiosCall(uint32_t) {}
void DisassembleAsHex(uint32_t opcode, uint32_t, char* text, size_t size) {
  std::snprintf(text, size, ".word 0x%04X", opcode & 0xFFFF);
}

const Sh4Links kDefaultLinks = {
    NoInterruptPriority, Nothing, Nothing, Nothing, Nothing, NoBiosCall, StoreQueue::Flush,
    DisassembleAsHex, Nothing, Nothing, Nothing,
};

bool IsBiosVector(uint32_t address) {
  return address >= kBiosVectorFirst && address <= kBiosVectorLast;
}

}  // namespace

Sh4Links g_Sh4Links = kDefaultLinks;

const Sh4Links& DefaultSh4Links() { return kDefaultLinks; }

uint32_t CyclesPerFrameFor(uint32_t speedPercent) {
  // The speed is capped before scaling, and the 64-bit type keeps the product from wrapping before
  // the division; 50 gives half of kBaseCyclesPerFrame.
  const uint64_t percent = std::min(speedPercent, kMaxSpeedPercent);
  return static_cast<uint32_t>(percent * kBaseCyclesPerFrame / 100);
}

uint32_t ReadGuestWord(uint32_t address) { return GuestRead16(address); }

void AcceptSh4Interrupt() { g_pSh4Cpu->AcceptInterrupt(); }

// --- PendingInterruptList ----------------------------------------------------

bool PendingInterruptList::Contains(uint32_t intevt) const {
  for (uint32_t index = 0; index < uCount; ++index)
    if (aEntries[index].uIntevt == intevt) return true;
  return false;
}

// Keeps the list sorted by falling priority, which lets AcceptInterrupt look at the first entry
// alone. The strict comparison leaves equal priorities in arrival order: adding a 5 to 9, 5, 2
// moves only the 2 and gives 9, 5, 5, 2. A full list refuses the entry whatever its priority.
bool PendingInterruptList::Insert(PendingInterrupt entry) {
  if (uCount == kMaxPendingInterrupts) return false;
  uint32_t at = uCount;
  while (at > 0 && aEntries[at - 1].uPriority < entry.uPriority) {
    aEntries[at] = aEntries[at - 1];
    --at;
  }
  aEntries[at] = entry;
  ++uCount;
  return true;
}

void PendingInterruptList::RemoveFirst() {
  // On an empty list uCount - 1 would wrap and give memmove a huge length.
  if (uCount == 0) return;
  std::memmove(&aEntries[0], &aEntries[1], (uCount - 1) * sizeof aEntries[0]);
  --uCount;
}

// --- Sh4Cpu ------------------------------------------------------------------

void* Sh4Cpu::operator new(size_t size) {
  void* block = host::LowAlloc(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void Sh4Cpu::operator delete(void* block) { host::LowFree(block); }

Sh4Cpu::Sh4Cpu() {
  std::fill(std::begin(pfnOps), std::end(pfnOps), nullptr);
  bInitialized = 0;
  // With every opcode marked kNoForm, a Step before Init reports kSh4StatusNoForm instead of
  // calling a null entry of pfnOps.
  std::memset(bDecode, kNoForm, sizeof bDecode);
  Reset();
}

Sh4Cpu::~Sh4Cpu() {
  Close();
  pendingIrqs.Clear();
}

uint32_t Sh4Cpu::Init() {
  bInitialized = 0;
  BuildDecodeTable();
  std::fill(std::begin(pfnOps), std::end(pfnOps), nullptr);
  std::copy(std::begin(g_aFormHandlers), std::end(g_aFormHandlers), pfnOps);
  Reset();
  bInitialized = 1;
  return 0;
}

void Sh4Cpu::Reset() {
  std::memset(R, 0, sizeof R);
  std::memset(R_BANK, 0, sizeof R_BANK);
  std::memset(FR, 0, sizeof FR);
  std::memset(XF, 0, sizeof XF);
  PC = GBR = SR = SSR = SPC = SGR = VBR = PR = DBR = MACL = MACH = FPUL = FPSCR = 0;
  uGprBank = uFprBank = uT = 0;
  uFrameCycles = uJumpTarget = uSliceCycles = uSpill = 0;
  fTemp = 0.0f;
  bSleeping = bHandlerUsed = bIrqChanged = 0;
  uMxcsr = 0;

  SR = 0x700000F0;  // MD, RB and BL set, interrupt mask 15
  SwitchRegisterBank();

  // Round toward zero with denormals flushed. The host word is not touched
  // here: only generated code and handlers run under uMxcsr.
  FPSCR = 0x00040001;
  uMxcsr = kMxcsrTruncate;
  SwitchFpuBank();

  PC = 0xA0000000;
  PR = 0x8C000004;
  R[15] = 0x8C00F400;

  uDelayTarget = 0;
  bDelayPending = 0;
  uFrameCycles = 0;
  bSleeping = 0;
  bIrqChanged = 0;
  uFrameCount = 0;
  uStatus = kSh4StatusOk;
}

void Sh4Cpu::Close() { bInitialized = 0; }

uint32_t Sh4Cpu::BuildDecodeTable() {
  std::memset(bDecode, kNoForm, sizeof bDecode);
  for (InstructionForm& form : g_aInstructionForms) {
    ParseFormField(form.m, form.pszPattern, 'm');
    ParseFormField(form.n, form.pszPattern, 'n');
    ParseFormField(form.i, form.pszPattern, 'i');
    ParseFormField(form.d, form.pszPattern, 'd');
    uint32_t fixed = 0;
    for (int index = 0; index < 16; ++index)
      if (form.pszPattern[index] == '1') fixed |= 1u << (15 - index);
    const uint32_t variable = form.m.uMask | form.n.uMask | form.i.uMask | form.d.uMask;
    // Walk every subset of the variable bits.
    uint32_t v = 0;
    // The subtraction borrows across the fixed bits, so v moves to the next subset: for a mask of
    // 5 it goes 0, 1, 4, 5 and back to 0. The test comes last so that a form without operand bits,
    // such as 0000000000001001, still gets its one entry.
    do {
      bDecode[fixed | v] = static_cast<uint8_t>(form.uSlot);
      v = (v - variable) & variable;
    } while (v != 0);
  }
  // Needs the masks parsed above. Floating-point fields are skipped, or the register queries would
  // take FR5 for R5. A second build ORs in the same bits and changes nothing.
  for (InstructionForm& form : g_aInstructionForms) {
    if (form.n.uMask != 0 && !(form.uFlags & E_FORM_N_IS_FR)) form.uFlags |= E_FORM_USES_RN;
    if (form.m.uMask != 0 && !(form.uFlags & E_FORM_M_IS_FR)) form.uFlags |= E_FORM_READS_RM;
  }
  return 0;
}

const InstructionForm* Sh4Cpu::GetInstructionForm(uint32_t opcode) const {
  const uint8_t index = bDecode[opcode & 0xFFFF];
  if (index == kNoForm) return nullptr;
  return &g_aInstructionForms[index];
}

void Sh4Cpu::SetPC(uint32_t address) {
  PC = address;
  if (bDelayPending && g_bBiosHle && IsBiosVector(address)) g_Sh4Links.BiosCall(address);
}

void Sh4Cpu::CompleteDelayedBranch() {
  // PC holds the target before BiosCall runs, so a call that moves PC has the last word;
  // bDelayPending stays set until it returns.
  PC = uDelayTarget;
  if (g_bBiosHle && IsBiosVector(PC)) g_Sh4Links.BiosCall(PC);
  bDelayPending = 0;
}

void Sh4Cpu::WriteTraceLine(uint32_t opcode) {
  if (g_pTraceFile == nullptr) {
    g_pTraceFile = std::fopen(kTraceFileName, "a");
    if (g_pTraceFile == nullptr) return StopTrace(errno);
  }
  char text[512];
  g_Sh4Links.Disassemble(opcode, PC, text, sizeof text);
  std::fprintf(g_pTraceFile, "%8X %s\n", PC, text);
  for (int n = 0; n < 16; ++n) std::fprintf(g_pTraceFile, "R%d:%x ", n, R[n]);
  std::fprintf(g_pTraceFile, "\n");
  if (std::fflush(g_pTraceFile) != 0 || std::ferror(g_pTraceFile)) StopTrace(errno);
}

uint32_t Sh4Cpu::Step() {
  const uint32_t opcode = ReadGuestWord(PC);
  const uint8_t index = bDecode[opcode];
  if (index == kNoForm) {
    uStatus = kSh4StatusNoForm;
    return uStatus;
  }
  if (g_bTrace) WriteTraceLine(opcode);
  const InstructionForm* form = &g_aInstructionForms[index];
  // Handlers compute under the guest's rounding; host code never does.
  host::LoadSseControl(uMxcsr);
  pfnOps[form->uSlot](this, opcode, form);
  host::LoadSseControl(host::kHostMxcsr);
  return uStatus;
}

// Charges uSliceCycles only; uFrameCycles, the peripherals and queued interrupts are left to
// RunSlice.
uint32_t Sh4Cpu::DebugStep() {
  // Run > Reset asks between steps: the step is the reset.
  if (PerformPendingSh4Reset()) return kSh4StatusOk;
  const InstructionForm* form = GetInstructionForm(ReadGuestWord(PC));
  uint32_t result = kSh4StatusOk;
  if (!bSleeping) {
    const bool wasPending = bDelayPending != 0;
    result = Step();
    if (wasPending && result != kSh4StatusNoForm) CompleteDelayedBranch();
  }
  if (form != nullptr) uSliceCycles += form->uCycles;
  // A reset the instruction asked for comes before the next instruction.
  if (PerformPendingSh4Reset()) return kSh4StatusOk;
  return result;
}

uint32_t Sh4Cpu::RunSlice() {
  // Run > Reset asks between slices.
  PerformPendingSh4Reset();
  uint32_t executed = 0;
  while (!bSleeping && executed < kSliceInstructions) {
    // Read before the step, because a delayed branch leaves bDelayPending set: testing it
    // afterwards would jump before the delay slot had run.
    const bool wasPending = bDelayPending != 0;
    const uint32_t status = Step();
    // A missing form ran nothing, so PC stays on it.
    if (wasPending && status != kSh4StatusNoForm) CompleteDelayedBranch();
    ++executed;
    // A reset the instruction asked for ends the slice: the new boot runs
    // from the next one.
    if (PerformPendingSh4Reset()) return kSh4StatusOk;
    if (status != kSh4StatusOk) return status;
  }
  // A slice never ends between a branch and its delay slot.
  if (bDelayPending) {
    const uint32_t status = Step();
    if (status != kSh4StatusNoForm) CompleteDelayedBranch();
    if (PerformPendingSh4Reset()) return kSh4StatusOk;
    if (status != kSh4StatusOk) return status;
  }
  // Time moves on even if a sleeping CPU executed nothing, so a peripheral can still queue the
  // interrupt that wakes it. The excess carries over: with, say, 300 cycles a slice and 1000 a
  // frame, the fourth slice reaches 1200, ticks once and leaves 200.
  uFrameCycles += kSliceCycles;
  if (uFrameCycles >= g_uCyclesPerFrame) {
    uFrameCycles -= g_uCyclesPerFrame;
    FrameTick();
  }
  g_Sh4Links.TickPeripherals();
  AcceptInterrupt();
  return kSh4StatusOk;
}

uint32_t Sh4Cpu::GetSR() {
  SR = (SR & ~kSrT) | (uT & 1);
  return SR;
}

// Must follow a change to SR. R holds the active set and R_BANK the other one, so the swap and
// uGprBank have to change together. uT is reloaded from SR, so a T bit that GetSR has not merged
// yet is lost here.
void Sh4Cpu::SwitchRegisterBank() {
  const uint32_t bank = ((SR & kSrMd) && (SR & kSrRb)) ? 1 : 0;
  if (bank != uGprBank) {
    uGprBank = bank;
    std::swap_ranges(R, R + 8, R_BANK);
  }
  uT = SR & kSrT;
  if (!pendingIrqs.Empty()) bIrqChanged = 1;
}

void Sh4Cpu::SwitchFpuBank() {
  const uint32_t bank = (FPSCR & kFpscrFr) ? 1 : 0;
  if (bank != uFprBank) {
    uFprBank = bank;
    std::swap_ranges(FR, FR + 16, XF);
  }
}

// Returns 1 only when the list is full; a priority of 0 and an interrupt that is already queued
// both give 0.
uint32_t Sh4Cpu::QueueInterrupt(uint32_t intevt) {
  const uint32_t priority = g_Sh4Links.GetInterruptPriority(intevt);
  if (priority == 0) return 0;
  bIrqChanged = 1;
  if (pendingIrqs.Contains(intevt)) return 0;
  return pendingIrqs.Insert(PendingInterrupt{intevt, priority}) ? 0 : 1;
}

void Sh4Cpu::AcceptInterrupt() {
  // Between a branch and its delay slot, SPC alone could not bring back the branch target.
  if (bDelayPending || pendingIrqs.Empty()) return;
  if (!bSleeping && (SR & kSrBl)) return;  // a sleeping CPU accepts even with BL set
  const PendingInterrupt first = pendingIrqs[0];
  // The list is sorted, so when the first entry fails the rest do too. An equal priority is not
  // enough: with a mask of 5, priority 5 waits and 6 is taken.
  if (first.uPriority <= ((SR & kSrImask) >> 4)) return;

  bSleeping = 0;
  pendingIrqs.RemoveFirst();
  // Merges uT into SR first: SSR must save the live T bit, and SwitchRegisterBank would otherwise
  // reload uT from a stale one.
  GetSR();
  SPC = PC;
  SSR = SR;
  SGR = R[15];
  SR |= kSrMd | kSrRb | kSrBl;
  SwitchRegisterBank();
  GuestWrite32(kIntevtAddress, first.uIntevt);
  SetPC(VBR + kInterruptVectorOffset);
  // Comes after SwitchRegisterBank, which sets the flag again while more interrupts wait.
  bIrqChanged = 0;
}

void Sh4Cpu::FrameTick() {
  ++uFrameCount;
  ++g_uFramesSincePresent;
  g_Sh4Links.RealTimeClockFrameTick();
  g_Sh4Links.ResetVideoTimingFlags();
  // Worked out anew each frame, so a changed speed sets the length of the next one.
  g_uCyclesPerFrame = CyclesPerFrameFor(g_uSpeedPercent);
  ++g_uFrameTicks;
  if (g_uFrameTicks & 0x40) g_Sh4Links.RefreshDriveStatus();
  g_Sh4Links.SaveChangedImages();
}
