// The recompiler object. Other subsystems reach it through g_pDynarec for
// the reset request, the invalidation of RAM written by DMA, and the bracket
// around calls into host libraries.
#pragma once

#include <cstdint>
#include <map>

#include "dynarec/analyzer/region_analyzer.h"
#include "dynarec/block_record.h"
#include "dynarec/emitter/emitter.h"

class Sh4Cpu;
struct RecompilerLinks;
class RegAllocator;
class FpuRegAllocator;
struct InstructionForm;

// How a block reaches guest memory (held in its record's eType).
enum BlockType : uint32_t {
  E_BLOCK_PROFILER = 0,           // page tables; counts runs, notes handler use
  E_BLOCK_SYSTEM_MEM_ACCESS = 1,  // straight to system RAM when the address is there
  E_BLOCK_MULTI_ACCESS = 2,       // page tables
};

// uCompileFlags: what the instruction just compiled did.
enum CompileFlags : uint32_t {
  E_COMPILE_CYCLES_FLUSHED = 1,  // it flushed the pending cycles
  E_COMPILE_DYNAMIC_EXIT = 2,    // it left with a run-time target already in PC
};

// The labelOffsets key of a block's final `ret`.
constexpr uint32_t kFinalReturnKey = 0xFFFFFFFE;

// Local label numbers the shared sequences bind before they return; code
// around a sequence call must not have its own labels pending under them.
constexpr uint32_t kSequenceLabelFirst = 0x4D00;
constexpr uint32_t kSequenceLabelLast = 0x4D0F;

// Where a direct system-RAM access goes: (address & uMask) + pBase.
struct RamWindow {
  uint32_t uMask;
  uint8_t* pBase;
};

// Sizes of the recompiler's buffers.
constexpr uint32_t kCodeBufferSize = 0x1001000;  // 16 MB and head room for the last instruction
constexpr uint32_t kCodeLimit = 0x1000000;
constexpr uint32_t kRecordBufferSize = 0x800000;
constexpr uint32_t kDispatcherSize = 0x10000;
// Space every compilation starts with; when less is left the cache is
// flushed. Blocks of x86-64 code run longer than the 8 KB a 32-bit host
// needed, so a block that does not fit stays rare.
constexpr uint32_t kCodeReserve = 0x10000;
constexpr uint32_t kRecordReserve = 0x2000;
// SH-4 cycles between two event ticks.
constexpr uint32_t kEventTickCycles = 2000;
// Added to the type given to CompileCallback by block prologues: the
// compilation must not flush the cache under the prologue that asked.
constexpr uint32_t kCompileFromPrologue = 0x100;

// A jump to a guest address waiting to be linked: the code offset just after
// its rel32 field, and for each of R0-R15 the host register that holds it at
// the jump (-1: the value is in the CPU object).
struct PendingExit {
  uint32_t uOffset;
  int aHostRegs[16];
};

class Dynarec {
 public:
  // An instruction translator: compiles one instruction at uCompilePc.
  using Translator = void (Dynarec::*)(uint32_t opcode, const InstructionForm* form);

  Dynarec() = default;
  ~Dynarec();
  Dynarec(const Dynarec&) = delete;
  Dynarec& operator=(const Dynarec&) = delete;

  // --- core.cpp: life cycle, buffers and the lookup table --------------
  uint32_t Init(Sh4Cpu* cpu);  // returns 0
  void AfterInit();
  void Shutdown();
  // Flushes the whole cache when either buffer has less than its reserve
  // left; returns true when it did.
  bool CheckSpace();
  void Flush();
  void DebugPatch();
  uint32_t* GetLookupSlot(uint32_t address);
  uint32_t ReadLookupSlot(uint32_t address);
  void EmitPrefetchSlot(uint32_t address);

  // --- profiler/profile_dump.cpp: block dumps; nothing calls these --------
  void EnableProfileDump();
  void EnableProfileDumpOnRequest();

  // --- dispatcher.cpp: the frame loop -------------------------------------
  bool GenerateDispatcher();  // false when its buffer cannot be had
  void RunFrame();
  // Called from the dispatcher every 2,000 cycles and in each sleeping turn.
  static void EventTick();
  // Called from generated code: compiles the block of the current PC;
  // `request` is a BlockType, plus kCompileFromPrologue from a block
  // prologue. Returns the host address of code to enter.
  static uint64_t CompileCallback(uint32_t request, Dynarec* dynarec);

  // --- host_calls.cpp ---------------------------------------------------
  // Bracket every call from the emulation into a host library: the bracket
  // runs under the host's SSE word and gives the guest's back afterwards.
  void BeginHostCall();
  void EndHostCall();
  // A reset waits (machine/sh4/soft_reset.h): the frame ends after the
  // running block, where RunFrame performs it.
  void RequestReset();
  // Forgets compiled blocks starting in a RAM range about to be overwritten.
  void InvalidateRange(uint32_t address, uint32_t length);

  // --- code_buffer.cpp --------------------------------------------------
  // Called by the emitter when an instruction would leave fewer than
  // x64::kOverrunMargin bytes before uCodeLimit: sets bBufferOverrun (the
  // emitter then writes nothing more) and tells the user once. The block
  // being compiled must be dropped and compiled again after a flush.
  void BufferOverrun();

  // --- compile_block.cpp: blocks, regions, exits --------------------------
  // Compiles the region at the current PC as a block of the given type and
  // publishes it; returns the host address of its code.
  uint64_t CompileBlock(uint32_t type, bool fromPrologue = false);
  void CompileRegion(BlockRecord* record);
  // Compiles the instruction at uCompilePc; a null form fetches it (delay
  // slots).
  void CompileInstruction(uint32_t opcode, const InstructionForm* form);
  void FlushCycles();
  // Links the pending exits, all of them or all but those to `skipTarget`.
  void ResolveExits(uint32_t skipTarget = kNoSkip);
  void SpillSnapshot(const int* hostRegs);
  void KeepOnlyLabel(uint32_t key);

  // --- branches.cpp: the twelve branch translators ------------------------
  void CompileBf(uint32_t opcode, const InstructionForm* form);
  void CompileBt(uint32_t opcode, const InstructionForm* form);
  void CompileBfS(uint32_t opcode, const InstructionForm* form);
  void CompileBtS(uint32_t opcode, const InstructionForm* form);
  void CompileBra(uint32_t opcode, const InstructionForm* form);
  void CompileBraf(uint32_t opcode, const InstructionForm* form);
  void CompileBsr(uint32_t opcode, const InstructionForm* form);
  void CompileBsrf(uint32_t opcode, const InstructionForm* form);
  void CompileJmp(uint32_t opcode, const InstructionForm* form);
  void CompileJsr(uint32_t opcode, const InstructionForm* form);
  void CompileRts(uint32_t opcode, const InstructionForm* form);
  void CompileRte(uint32_t opcode, const InstructionForm* form);

  // --- transfers.cpp: load, store and move translators ---------------------
  // Size is the access width in bytes (1, 2, 4).
  void CompileMovImm(uint32_t opcode, const InstructionForm* form);
  void CompileMovWPc(uint32_t opcode, const InstructionForm* form);
  void CompileMovLPc(uint32_t opcode, const InstructionForm* form);
  void CompileMov(uint32_t opcode, const InstructionForm* form);
  template <uint32_t Size> void CompileMovStore(uint32_t opcode, const InstructionForm* form);
  template <uint32_t Size> void CompileMovLoad(uint32_t opcode, const InstructionForm* form);
  template <uint32_t Size> void CompileMovPush(uint32_t opcode, const InstructionForm* form);
  template <uint32_t Size> void CompileMovPop(uint32_t opcode, const InstructionForm* form);
  template <uint32_t Size> void CompileMovStoreDisp(uint32_t opcode, const InstructionForm* form);
  template <uint32_t Size> void CompileMovLoadDisp(uint32_t opcode, const InstructionForm* form);
  template <uint32_t Size> void CompileMovStoreIndexed(uint32_t opcode, const InstructionForm* form);
  template <uint32_t Size> void CompileMovLoadIndexed(uint32_t opcode, const InstructionForm* form);
  template <uint32_t Size> void CompileMovStoreGbr(uint32_t opcode, const InstructionForm* form);
  template <uint32_t Size> void CompileMovLoadGbr(uint32_t opcode, const InstructionForm* form);
  void CompileMova(uint32_t opcode, const InstructionForm* form);
  void CompileMovt(uint32_t opcode, const InstructionForm* form);
  void CompileSwapB(uint32_t opcode, const InstructionForm* form);

  // --- arithmetic.cpp: arithmetic, logic, shift, compare, multiply --------
  template <int Op> void CompileAlu(uint32_t opcode, const InstructionForm* form);
  template <int Op> void CompileAluImm(uint32_t opcode, const InstructionForm* form);
  template <uint8_t Condition> void CompileCompare(uint32_t opcode, const InstructionForm* form);
  template <uint8_t Condition> void CompileCompareZero(uint32_t opcode, const InstructionForm* form);
  void CompileCmpEqImm(uint32_t opcode, const InstructionForm* form);
  void CompileTst(uint32_t opcode, const InstructionForm* form);
  void CompileTstImm(uint32_t opcode, const InstructionForm* form);
  void CompileDt(uint32_t opcode, const InstructionForm* form);
  template <bool Negate> void CompileNegNot(uint32_t opcode, const InstructionForm* form);
  template <bool Signed, uint32_t Size> void CompileExtend(uint32_t opcode, const InstructionForm* form);
  template <bool Left, uint32_t Count> void CompileShiftBy(uint32_t opcode, const InstructionForm* form);
  template <int Op> void CompileShiftOne(uint32_t opcode, const InstructionForm* form);
  void CompileRotcl(uint32_t opcode, const InstructionForm* form);
  void CompileMulL(uint32_t opcode, const InstructionForm* form);
  template <bool Signed> void CompileMulW(uint32_t opcode, const InstructionForm* form);
  template <bool Signed> void CompileDmul(uint32_t opcode, const InstructionForm* form);

  // --- system_registers.cpp: system-register and control translators -----
  // Which is the control register moved (an enumerator of that file).
  void CompileClrt(uint32_t opcode, const InstructionForm* form);
  void CompileNoCode(uint32_t opcode, const InstructionForm* form);
  void CompilePref(uint32_t opcode, const InstructionForm* form);
  template <int Which> void CompileStoreControl(uint32_t opcode, const InstructionForm* form);
  template <int Which> void CompilePushControl(uint32_t opcode, const InstructionForm* form);
  template <int Which> void CompileLoadControl(uint32_t opcode, const InstructionForm* form);
  template <int Which> void CompilePopControl(uint32_t opcode, const InstructionForm* form);

  // --- fpu.cpp: floating-point translators ----------------------------------
  template <uint32_t Bits> void CompileFldi(uint32_t opcode, const InstructionForm* form);
  void CompileFmov(uint32_t opcode, const InstructionForm* form);
  void CompileFmovLoad(uint32_t opcode, const InstructionForm* form);
  void CompileFmovLoadIndexed(uint32_t opcode, const InstructionForm* form);
  void CompileFmovPop(uint32_t opcode, const InstructionForm* form);
  void CompileFmovStore(uint32_t opcode, const InstructionForm* form);
  void CompileFmovStoreIndexed(uint32_t opcode, const InstructionForm* form);
  void CompileFmovPush(uint32_t opcode, const InstructionForm* form);
  void CompileFlds(uint32_t opcode, const InstructionForm* form);
  void CompileFsts(uint32_t opcode, const InstructionForm* form);
  void CompileLdsFpul(uint32_t opcode, const InstructionForm* form);
  template <bool Negate> void CompileFsign(uint32_t opcode, const InstructionForm* form);
  template <int Op> void CompileFarith(uint32_t opcode, const InstructionForm* form);
  template <bool Equal> void CompileFcmp(uint32_t opcode, const InstructionForm* form);
  void CompileFloat(uint32_t opcode, const InstructionForm* form);
  void CompileFtrc(uint32_t opcode, const InstructionForm* form);
  void CompileFsqrt(uint32_t opcode, const InstructionForm* form);
  void CompileFsrra(uint32_t opcode, const InstructionForm* form);
  void CompileFmac(uint32_t opcode, const InstructionForm* form);
  void CompileFipr(uint32_t opcode, const InstructionForm* form);
  void CompileFtrv(uint32_t opcode, const InstructionForm* form);

  // --- state_sequences.cpp: moves between host registers and Sh4Cpu -----
  void EmitLoadGuestReg(int hostReg, uint32_t r);   // mov host, [R r]
  void EmitStoreGuestReg(int hostReg, uint32_t r);  // mov [R r], host
  void EmitLoadFr(int xmm, uint32_t i);             // movss xmm, [FR i]
  void EmitStoreFr(int xmm, uint32_t i);            // movss [FR i], xmm
  // out[i] = the host register holding Ri, or -1 (the snapshot of an exit).
  void SnapshotRegs(int out[16]);
  // Stores every dirty host-held register; the allocator state is kept.
  void EmitFlushDirty();
  void EmitStoreAllocated();  // stores every host-held register
  void EmitLoadAllocated();   // reloads every host-held register from Sh4Cpu
  // push / pop of a host register when the allocator holds a guest value in it.
  void EmitPushIfUsed(int hostReg);
  void EmitPopIfUsed(int hostReg);
  void EmitReadSr();     // leaves SR (with T) in EAX
  void EmitSrChanged();  // after SR was written: bank switch, T reload

  // --- guest_memory.cpp: guest memory from generated code ----------------
  // Each takes the host register holding the guest address (any general
  // register; copied into EAX first and not read again) and the guest
  // operand. They may clobber every register System V does not preserve
  // (RAX, RCX, RDX, RSI, RDI, R8-R11, all XMM); the registers the allocators
  // hand out survive. 8- and 16-bit reads sign-extend.
  void EmitRead8(int addressReg, uint32_t n);
  void EmitRead16(int addressReg, uint32_t n);
  void EmitRead32(int addressReg, uint32_t n);
  void EmitWrite8(int addressReg, uint32_t m);
  void EmitWrite16(int addressReg, uint32_t m);
  void EmitWrite32(int addressReg, uint32_t m);
  void EmitRead32ToMem(int addressReg, void* cell);
  void EmitWrite32FromMem(int addressReg, const void* cell);
  void EmitReadFloat(int addressReg, uint32_t i);  // FR i (16-31: XF)
  void EmitWriteFloat(int addressReg, uint32_t i);
  // Two 32-bit accesses, at the address and the address + 4.
  void EmitRead64ToMem(int addressReg, void* cells);
  void EmitWrite64FromMem(int addressReg, const void* cells);
  void EmitReadFloatPair(int addressReg, uint32_t i);  // FR i and FR i+1
  void EmitWriteFloatPair(int addressReg, uint32_t i);
  // Whether the access of the instruction at uCompilePc goes straight to
  // system RAM (with a null form the opcode is read there). `window`, when
  // given, receives the RAM mask and base.
  bool IsRamAccess(uint32_t opcode, const InstructionForm* form, RamWindow* window = nullptr);
  // The call that ends a page-table path: handler entry in EAX, address in
  // EDI, value to write in ESI.
  void EmitHandlerCall();

  // --- div_idiom.cpp: the division idiom at uCompilePc as one division ----
  // Emitted in place of DIV0U (DIV0S) and its 32 ROTCL/DIV1 pairs; adds
  // their 65 cycles and moves uCompilePc past them. The same Rq, Rr, T,
  // SR.Q and SR.M as the 65 instructions, for every operand.
  void EmitDiv0uIdiom();
  void EmitDiv0sIdiom();

  // --- interpreter_fallback.cpp -------------------------------------------
  // The default translator: calls the instruction's interpreter handler.
  void CompileHandlerCall(uint32_t opcode, const InstructionForm* form);

  static constexpr uint32_t kNoSkip = 0xFFFFFFFF;

  // --- fields (order follows the recompiler's data model) ---------------
  uint8_t bInitialized = 0;
  uint8_t* pCodeBuffer = nullptr;
  uint32_t uCodeOffset = 0;
  uint8_t* pRecordBuffer = nullptr;
  uint32_t uRecordOffset = 0;
  uint32_t uCodeLimit = 0;
  Sh4Cpu* pCpu = nullptr;
  RegAllocator* pRegAllocator = nullptr;        // local, or the loop allocator
  uint32_t* pBlockLookup = nullptr;             // kLookupEntries host code addresses
  FpuRegAllocator* pFpuRegAllocator = nullptr;  // likewise for FR registers
  std::map<uint32_t, uint32_t> labelOffsets;          // node start -> code offset
  std::multimap<uint32_t, uint32_t> labelFixups;      // label -> offset after rel8
  std::multimap<uint32_t, PendingExit> pendingExits;  // guest target -> exit
  // Compilation state (the block compiler sets these; the sequences read them).
  uint32_t uCompilePc = 0;       // guest address of the instruction being compiled
  uint32_t uPendingCycles = 0;   // cycles compiled since the last flush into uSliceCycles
  RegionAnalyzer analyzer;        // finds and describes regions (Init with the CPU and 100)
  RegionInfo* pRegion = nullptr;  // the region being compiled
  uint8_t bSavedT = 0;            // T kept across a delay slot by generated code
  Translator CompileTable[256] = {};      // by instruction-form slot
  BlockRecord* pCurrentRecord = nullptr;  // newest record since the last flush
  uint32_t uCompileFlags = 0;    // CompileFlags, cleared before each instruction
  // The type of the block being compiled: its record's eType, kept in step
  // with it by the block compiler.
  BlockType eBlockType = E_BLOCK_PROFILER;
  uint8_t bLastNode = 0;     // the region's last node is being compiled
  uint8_t bDelaySlot = 0;    // a branch is compiling its delay slot
  uint8_t bLoopRamMode = 0;  // the fast copy of a guarded loop region is being compiled
  uint8_t bHostCall = 0;
  uint8_t bBufferOverrun = 0;  // set by BufferOverrun, cleared by the compiler

  x64::Emitter emit{*this};

 private:
  struct GuestAccess;
  void EmitGuestAccess(int addressReg, const GuestAccess& access);
  void EmitHostAccess(const GuestAccess& access, int valueReg, const x64::Mem& at);
  void EmitPairAccess(int addressReg, bool write, const void* first, const void* second);
  void EmitDivIdiom(bool isSigned);
  void EmitUnsignedDivision(const x64::Operand& q, const x64::Operand& d, const x64::Operand& r,
                            x64::Mark exact);
  void EmitSignedDivision(const x64::Operand& q, const x64::Operand& d, const x64::Operand& r,
                          x64::Mark exact);
  void EmitDivisionResult(const x64::Operand& q, const x64::Operand& r, bool isSigned);

  // core.cpp
  void ReleaseState();
  // compile_block.cpp
  uint64_t CompileAt(uint32_t type);
  void EmitCompileRequest(uint32_t type);
  void EmitBiosPrologue(const BlockRecord& record);
  void EmitCodeCheckPrologue(const BlockRecord& record);
  void EmitProfilingPrologue();
  void CompileGuardedLoop(BlockRecord* record);
  void EmitExitStub(uint32_t target, const PendingExit& exit);
  // branches.cpp
  void CompileConditional(uint32_t opcode, x64::Cond taken, bool delayed);
  bool IsLoopBackEdge(int32_t displacement, uint32_t target) const;
  void EmitCyclesOrLoopCheck(int32_t displacement, uint32_t target);
  void CompileDelaySlot();
  void EndDynamicJump(uint32_t branchPc);
  void EmitRelativeTarget(uint32_t opcode, const InstructionForm* form, bool link);
  void EmitRegisterTarget(uint32_t opcode, const InstructionForm* form);
  void EmitJumpTargetToPc();

  uint32_t uSavedMxcsr = 0;
  uint8_t* pReturnStub = nullptr;  // a ret in the dispatcher buffer
  RegAllocator* pLocalRegAllocator = nullptr;
  FpuRegAllocator* pLocalFpuRegAllocator = nullptr;
};

extern Dynarec g_Dynarec;
extern Dynarec* g_pDynarec;  // set by StartEmulation once the machine is built
// The machine's links to the recompiler, all calling g_Dynarec: installed in
// g_RecompilerLinks with g_pDynarec.
const RecompilerLinks& DynarecLinks();

// Shows a message box without owner window. Points at stderr until the host
// message box is wired in; tests point it at a recorder.
extern void (*g_pfnDynarecMessage)(const char* text, const char* caption);

extern uint8_t* g_pDispatcher;  // the generated frame loop
extern uint8_t g_bFrameDone;    // set by the event tick at the end of a frame, and by a reset request

// The sound processor as the event tick drives it: g_pArm7's bRunning and
// Arm7Cpu::Run by default; tests replace them to watch the calls.
struct Arm7Links {
  bool (*IsRunning)();  // out of reset
  uint32_t (*Run)(uint32_t cycles);
};
extern Arm7Links g_Arm7Links;
const Arm7Links& DefaultArm7Links();
