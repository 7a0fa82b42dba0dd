// The recompiler object. Other subsystems reach it through g_pDynarec for
// the reset request, the invalidation of RAM written by DMA, and the bracket
// around calls into host libraries.
#pragma once

#include <cstdint>

class Sh4Cpu;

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

  // --- fields (order follows the recompiler's data model) ---------------
  uint8_t bInitialized = 0;
  uint8_t* pCodeBuffer = nullptr;
  uint32_t uCodeOffset = 0;
  uint8_t* pRecordBuffer = nullptr;
  uint32_t uRecordOffset = 0;
  uint32_t uCodeLimit = 0;
  Sh4Cpu* pCpu = nullptr;
  uint8_t bHostCall = 0;
  uint8_t bResetPending = 0;

 private:
  uint32_t uSavedMxcsr = 0;
};

extern Dynarec g_Dynarec;
extern Dynarec* g_pDynarec;  // set by StartEmulation once the machine is built
