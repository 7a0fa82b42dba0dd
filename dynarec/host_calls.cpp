#include "host/sse_control.h"
#include "dynarec/dynarec.h"
#include "machine/sh4/sh4.h"

Dynarec g_Dynarec;
Dynarec* g_pDynarec = nullptr;

void Dynarec::BeginHostCall() {
  // A bracket can start in host code (a read during compilation) as well as
  // under the guest's word, so the word in force is kept, not assumed.
  uSavedMxcsr = host::ReadSseControl();
  host::LoadSseControl(host::kHostMxcsr);
  bHostCall = 1;
}

void Dynarec::EndHostCall() {
  host::LoadSseControl(uSavedMxcsr);
  bHostCall = 0;
}

void Dynarec::RequestReset() { bResetPending = 1; }
