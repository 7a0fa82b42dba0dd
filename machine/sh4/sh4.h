// The SH-4 main processor: register file, handler slots, decode table,
// cycle and frame counters, delayed-branch state and pending interrupts.
//
// The class is a map of its folder: each group of members names the file
// that defines it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "machine/sh4/forms.h"

class Sh4Cpu;

// An instruction handler: a plain function, so generated code can call it
// through its slot with (cpu, opcode, form) in RDI, ESI, RDX.
using Sh4Handler = void (*)(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);

// uStatus values.
enum Sh4Status : uint32_t {
  kSh4StatusOk = 0,
  kSh4StatusStop = 2,    // TRAPA executed, or an access to an unmapped area
  kSh4StatusNoForm = 3,  // the opcode has no instruction form
};

constexpr uint32_t kSh4SlotCount = 256;
constexpr uint32_t kNoForm = 0xFF;
constexpr uint32_t kMaxPendingInterrupts = 60;
constexpr uint32_t kSliceInstructions = 2000;
constexpr uint32_t kSliceCycles = 2000;
constexpr uint32_t kBaseCyclesPerFrame = 1800000;  // at 100 % speed

// SR bits.
constexpr uint32_t kSrT = 0x00000001;
constexpr uint32_t kSrS = 0x00000002;
constexpr uint32_t kSrImask = 0x000000F0;
constexpr uint32_t kSrQ = 0x00000100;
constexpr uint32_t kSrM = 0x00000200;
constexpr uint32_t kSrFd = 0x00008000;
constexpr uint32_t kSrBl = 0x10000000;
constexpr uint32_t kSrRb = 0x20000000;
constexpr uint32_t kSrMd = 0x40000000;

// FPSCR bits.
constexpr uint32_t kFpscrRm = 0x00000003;
constexpr uint32_t kFpscrPr = 0x00080000;
constexpr uint32_t kFpscrSz = 0x00100000;
constexpr uint32_t kFpscrFr = 0x00200000;
constexpr uint32_t kFpscrMask = 0x003FFFFF;

// SSE control-word images: every exception masked, round to nearest or
// toward zero.
constexpr uint32_t kMxcsrNearest = 0x1F80;
constexpr uint32_t kMxcsrTruncate = 0x7F80;

// The boot ROM's call vectors: a delayed branch into this range runs the
// high-level replacement instead of guest code while g_bBiosHle is set.
constexpr uint32_t kBiosVectorFirst = 0x8C000000;
constexpr uint32_t kBiosVectorLast = 0x8C0000FF;

struct PendingInterrupt {
  uint32_t uIntevt;    // SH-4 INTEVT code, such as 0x320
  uint32_t uPriority;  // level 1 to 15 from the interrupt controller
};

// At most 60 entries, highest priority first, equal priorities in the order
// they were queued. Fixed storage: the CPU object lives in the low arena and
// nothing on the interrupt path allocates.
class PendingInterruptList {
 public:
  uint32_t Size() const { return uCount; }
  bool Empty() const { return uCount == 0; }
  const PendingInterrupt& operator[](uint32_t index) const { return aEntries[index]; }
  bool Contains(uint32_t intevt) const;
  // Inserts after the entries of the same or higher priority; false when full.
  bool Insert(PendingInterrupt entry);
  void RemoveFirst();
  void Clear() { uCount = 0; }

 private:
  PendingInterrupt aEntries[kMaxPendingInterrupts];
  uint32_t uCount = 0;
};

// Calls into the rest of the machine. Each points at its owner's routine
// once that part exists; tests replace them to watch or steer the CPU.
struct Sh4Links {
  uint32_t (*GetInterruptPriority)(uint32_t intevt);  // interrupt controller
  void (*TickPeripherals)();                          // memory map
  void (*RealTimeClockFrameTick)();                   // memory map
  void (*ResetVideoTimingFlags)();                    // system ASIC
  void (*RefreshDriveStatus)();                       // GD-ROM drive
  void (*BiosCall)(uint32_t address);                 // boot-ROM calls
  void (*FlushStoreQueue)(uint32_t address);          // on-chip store queues (PREF)
  // Writes the text of one instruction for the trace.
  void (*Disassemble)(uint32_t opcode, uint32_t address, char* text, size_t size);
  // What the boot ROM does once the CPU has been reset: nothing where the
  // real one runs from the reset vector; its stand-in boots the program again.
  void (*BootAfterReset)();
  void (*SaveChangedImages)();                        // memory map, at each frame's end
  void (*DropTransfers)();                            // system ASIC: DMA in flight, at a reset
};

extern Sh4Links g_Sh4Links;
const Sh4Links& DefaultSh4Links();

class Sh4Cpu {
 public:
  // --- core.cpp ---------------------------------------------------------
  Sh4Cpu();
  ~Sh4Cpu();
  Sh4Cpu(const Sh4Cpu&) = delete;
  Sh4Cpu& operator=(const Sh4Cpu&) = delete;

  // The object lives in the low arena: generated code names its fields with
  // 32-bit absolute operands.
  static void* operator new(size_t size);
  static void operator delete(void* block);

  uint32_t Init();
  void Reset();
  void Close();
  uint32_t BuildDecodeTable();
  const InstructionForm* GetInstructionForm(uint32_t opcode) const;
  void SetPC(uint32_t address);
  uint32_t Step();
  uint32_t DebugStep();
  uint32_t RunSlice();
  uint32_t GetSR();
  void SwitchRegisterBank();
  uint32_t GetR(uint32_t n) const { return R[n & 15]; }
  uint32_t SetR(uint32_t n, uint32_t value) { return R[n & 15] = value; }
  uint32_t GetFpscrSz() const { return (FPSCR & kFpscrSz) ? 1 : 0; }
  uint32_t GetFpscrPr() const { return (FPSCR & kFpscrPr) ? 1 : 0; }
  uint32_t GetFpscrRm() const { return FPSCR & kFpscrRm; }
  uint32_t QueueInterrupt(uint32_t intevt);
  void AcceptInterrupt();
  void FrameTick();
  void SwitchFpuBank();

  // --- interp_fpu.cpp -----------------------------------------------------
  // The cell of FR[index] (0-15) or XF[index - 16] (16-31) for generated code.
  uint32_t* GetFRPointer(uint32_t index);

  // --- handler slots, decode table and registers (field order is fixed) --
  Sh4Handler pfnOps[kSh4SlotCount];  // slot k: handler of form k
  uint8_t bInitialized;
  uint8_t bDecode[65536];  // DecodeTable: opcode -> form index, 0xFF for none

  alignas(16) uint32_t R[16];       // R0-R15 of the current bank
  alignas(16) uint32_t R_BANK[8];   // the other bank of R0-R7
  alignas(16) uint32_t FR[16];      // current FPU bank, bit patterns
  alignas(16) uint32_t XF[16];      // other FPU bank, also XMTRX
  uint32_t PC;
  uint32_t GBR;    // global base register
  uint32_t SR;     // status register; bit 0 valid only after GetSR
  uint32_t SSR;    // saved SR
  uint32_t SPC;    // saved PC
  uint32_t SGR;    // saved R15
  uint32_t VBR;    // vector base register
  uint32_t PR;     // procedure register
  uint32_t DBR;    // debug base register
  uint32_t MACL;
  uint32_t MACH;
  uint32_t FPUL;   // FPU communication register
  uint32_t FPSCR;  // FPU status and control
  uint32_t uGprBank;      // 1 when SR.MD and SR.RB are both set
  uint32_t uFprBank;      // FPSCR.FR at the last bank exchange
  uint32_t uT;            // the T flag, 0 or 1
  uint32_t uFrameCycles;  // cycles run in the current emulated frame
  uint32_t uJumpTarget;   // computed-jump target of translated code
  uint32_t uSliceCycles;  // cycles since the last event tick
  uint32_t uSpill;        // spill word of translated code
  float fTemp;            // float temporary of translated code
  uint8_t bSleeping;      // set by SLEEP until an interrupt is accepted
  uint8_t bHandlerUsed;   // a counting block went through an area handler
  uint8_t bIrqChanged;    // the pending-interrupt state changed
  uint32_t uDelayTarget;  // target of the pending delayed branch
  uint8_t bDelayPending;  // the instruction at PC is a delay slot
  uint32_t uMxcsr;        // SSE control word matching FPSCR.RM
  uint32_t uStatus;       // Sh4Status of the last instruction
  uint32_t uFrameCount;   // emulated frames since reset
  PendingInterruptList pendingIrqs;

  // --- instruction handlers, one per form, stored in pfnOps by Init ------
  // interp_transfer.cpp: data transfer (MOV family, MOVA, MOVT, MOVCA.L, SWAP, XTRCT)
  static void OpMov_Imm_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovW_AtPc_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovL_AtPc_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMov_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovB_R_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovW_R_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovL_R_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovB_AtR_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovW_AtR_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovL_AtR_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovB_R_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovW_R_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovL_R_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovB_AtRInc_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovW_AtRInc_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovL_AtRInc_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovB_R0_AtDispR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovW_R0_AtDispR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovL_R_AtDispR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovB_AtDispR_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovW_AtDispR_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovL_AtDispR_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovB_R_AtR0R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovW_R_AtR0R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovL_R_AtR0R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovB_AtR0R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovW_AtR0R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovL_AtR0R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovB_R0_AtDispGbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovW_R0_AtDispGbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovL_R0_AtDispGbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovB_AtDispGbr_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovW_AtDispGbr_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovL_AtDispGbr_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMova_AtPc_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovt_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpSwapB_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpSwapW_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpXtrct_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMovcaL_R0_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);

  // interp_arith.cpp: arithmetic, logic and shifts
  static void OpAdd_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpAdd_Imm_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpAddc_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpAddv_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpCmpEq_Imm_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpCmpEq_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpCmpHs_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpCmpGe_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpCmpHi_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpCmpGt_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpCmpPz_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpCmpPl_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpCmpStr_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpDiv1_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpDiv0s_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpDiv0u(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpDmulsL_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpDmuluL_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpDt_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpExtsB_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpExtsW_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpExtuB_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpExtuW_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMacL_AtRInc_AtRInc(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMacW_AtRInc_AtRInc(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMulL_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMulsW_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpMuluW_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpNeg_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpNegc_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpSub_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpSubc_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpSubv_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpAnd_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpAnd_Imm_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpAndB_Imm_AtR0Gbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpNot_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpOr_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpOr_Imm_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpOrB_Imm_AtR0Gbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpTasB_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpTst_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpTst_Imm_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpTstB_Imm_AtR0Gbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpXor_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpXor_Imm_R0(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpXorB_Imm_AtR0Gbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpRotl_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpRotr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpRotcl_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpRotcr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpShad_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpShal_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpShar_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpShld_R_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpShll_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpShlr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpShll2_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpShlr2_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpShll8_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpShlr8_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpShll16_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpShlr16_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);

  // interp_system.cpp: system, branch and exception instructions
  static void OpBf_Disp(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpBfS_Disp(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpBt_Disp(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpBtS_Disp(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpBra_Disp(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpBraf_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpBsr_Disp(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpBsrf_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpJmp_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpJsr_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpRts(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpClrmac(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpClrs(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpClrt(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdc_R_Sr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdc_R_Gbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdc_R_Vbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdc_R_Ssr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdc_R_Spc(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdc_R_Dbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdc_R_RBank(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdcL_AtRInc_Sr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdcL_AtRInc_Gbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdcL_AtRInc_Vbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdcL_AtRInc_Ssr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdcL_AtRInc_Spc(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdcL_AtRInc_Dbr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdcL_AtRInc_RBank(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLds_R_Mach(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLds_R_Macl(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLds_R_Pr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdsL_AtRInc_Mach(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdsL_AtRInc_Macl(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdsL_AtRInc_Pr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdtlb(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpNop(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpOcbi_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpOcbp_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpOcbwb_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpPref_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpRte(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpSets(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpSett(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpSleep(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStc_Sr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStc_Gbr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStc_Vbr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStc_Ssr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStc_Spc_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStc_Sgr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStc_Dbr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStc_RBank_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStcL_Sr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStcL_Gbr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStcL_Vbr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStcL_Ssr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStcL_Spc_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStcL_Sgr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStcL_Dbr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStcL_RBank_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpSts_Mach_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpSts_Macl_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpSts_Pr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStsL_Mach_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStsL_Macl_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStsL_Pr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpTrapa_Imm(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);

  // interp_fpu.cpp: floating-point unit
  static void OpFldi0_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFldi1_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFmov_Fr_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFmovS_AtR_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFmovS_AtR0R_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFmovS_AtRInc_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFmovS_Fr_AtR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFmovS_Fr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFmovS_Fr_AtR0R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFlds_Fr_Fpul(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFsts_Fpul_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFabs_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFadd_Fr_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFcmpEq_Fr_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFcmpGt_Fr_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFdiv_Fr_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFloat_Fpul_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFmac_Fr0_Fr_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFmul_Fr_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFneg_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFsqrt_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFsub_Fr_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFtrc_Fr_Fpul(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFcnvds_Dr_Fpul(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFcnvsd_Fpul_Dr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLds_R_Fpscr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLds_R_Fpul(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdsL_AtRInc_Fpscr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpLdsL_AtRInc_Fpul(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpSts_Fpscr_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpSts_Fpul_R(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStsL_Fpscr_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpStsL_Fpul_AtDecR(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFipr_Fv_Fv(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFtrv_Xmtrx_Fv(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFrchg(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFschg(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFsca_Fpul_Dr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
  static void OpFsrra_Fr(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form);
 private:
  // --- core.cpp ---------------------------------------------------------
  void CompleteDelayedBranch();
  void WriteTraceLine(uint32_t opcode);
};

static_assert(offsetof(Sh4Cpu, R) % 16 == 0, "bank swaps move R with aligned SSE stores");
static_assert(offsetof(Sh4Cpu, R_BANK) % 16 == 0, "bank swaps move R_BANK with aligned SSE stores");
static_assert(offsetof(Sh4Cpu, FR) % 16 == 0, "FIPR and FTRV load FR with aligned SSE loads");
static_assert(offsetof(Sh4Cpu, XF) % 16 == 0, "FTRV loads XF with aligned SSE loads");
static_assert(offsetof(Sh4Cpu, XF) == offsetof(Sh4Cpu, FR) + 64, "FR 0-31 index both banks");

// The handler of form k, in form order; Init copies it into pfnOps.
extern const Sh4Handler g_aFormHandlers[kFormCount];

extern Sh4Cpu* g_pSh4Cpu;
extern uint32_t g_uCyclesPerFrame;      // SH-4 cycles per emulated frame
extern uint32_t g_uFramesSincePresent;  // read and cleared by the statistics line
extern uint32_t g_uFrameTicks;          // bit 6 selects drive-status refresh frames
extern uint8_t g_bTrace;                // Step writes a trace line while set
extern FILE* g_pTraceFile;
// The system's error that stopped the trace (debug.txt could not be opened
// or written; said once on standard error), 0 while none did.
extern int g_iTraceError;

// Cycles per frame for a speed percent, computed in 64 bits and capped.
uint32_t CyclesPerFrameFor(uint32_t speedPercent);

// The double whose bit pattern is high x 2^32 + low (a DR register pair).
double PackDouble(uint32_t high, uint32_t low);

// Fetches an opcode through the 16-bit read page table.
uint32_t ReadGuestWord(uint32_t address);

// The dispatcher calls this by its address.
void AcceptSh4Interrupt();
