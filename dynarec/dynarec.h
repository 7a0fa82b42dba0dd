// The recompiler object. Other subsystems reach it through g_pDynarec for
// the reset request, the invalidation of RAM written by DMA, and the bracket
// around calls into host libraries.
#pragma once

#include <cstdint>
#include <map>

#include "dynarec/emitter/emitter.h"

class Sh4Cpu;
class RegAllocator;
class FpuRegAllocator;

// A jump to a guest address waiting to be linked: the code offset just after
// its rel32 field, and for each of R0-R15 the host register that holds it at
// the jump (-1: the value is in the CPU object).
struct PendingExit {
  uint32_t uOffset;
  int aHostRegs[16];
};

class Dynarec {
 public:
  // --- host_calls.cpp ---------------------------------------------------
  // Bracket every call from the emulation into a host library: the bracket
  // runs under the host's SSE word and gives the guest's back afterwards.
  void BeginHostCall();
  void EndHostCall();
  // The next frame starts with the SH-4 reset state.
  void RequestReset();
  // Forgets compiled blocks starting in a RAM range about to be overwritten.
  void InvalidateRange(uint32_t address, uint32_t length);

  // --- code_buffer.cpp --------------------------------------------------
  // Called by the emitter when an instruction would leave fewer than
  // x64::kOverrunMargin bytes before uCodeLimit: sets bBufferOverrun (the
  // emitter then writes nothing more) and tells the user once. The block
  // being compiled must be dropped and compiled again after a flush.
  void BufferOverrun();

  // --- state_sequences.cpp: moves between host registers and Sh4Cpu -----
  void EmitLoadGuestReg(int hostReg, uint32_t r);   // mov host, [R r]
  void EmitStoreGuestReg(int hostReg, uint32_t r);  // mov [R r], host
  void EmitLoadFr(int xmm, uint32_t i);             // movss xmm, [FR i]
  void EmitStoreFr(int xmm, uint32_t i);            // movss [FR i], xmm

  // --- fields (order follows the recompiler's data model) ---------------
  uint8_t bInitialized = 0;
  uint8_t* pCodeBuffer = nullptr;
  uint32_t uCodeOffset = 0;
  uint8_t* pRecordBuffer = nullptr;
  uint32_t uRecordOffset = 0;
  uint32_t uCodeLimit = 0;
  Sh4Cpu* pCpu = nullptr;
  RegAllocator* pRegAllocator = nullptr;        // local, or the loop allocator
  FpuRegAllocator* pFpuRegAllocator = nullptr;  // likewise for FR registers
  std::multimap<uint32_t, uint32_t> labelFixups;      // label -> offset after rel8
  std::multimap<uint32_t, PendingExit> pendingExits;  // guest target -> exit
  uint8_t bHostCall = 0;
  uint8_t bResetPending = 0;
  uint8_t bBufferOverrun = 0;  // set by BufferOverrun, cleared by the compiler

  x64::Emitter emit{*this};

 private:
  uint32_t uSavedMxcsr = 0;
};

extern Dynarec g_Dynarec;
extern Dynarec* g_pDynarec;  // set by StartEmulation once the machine is built

// Shows a message box without owner window. Points at stderr until the host
// message box is wired in; tests point it at a recorder.
extern void (*g_pfnDynarecMessage)(const char* text, const char* caption);
