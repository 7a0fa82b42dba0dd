// The process-wide SIGSEGV handler: a fault that the resolver owns is
// resolved and the faulting instruction runs again; any other fault restores
// the default action and is raised again, so a real crash still crashes.
#pragma once

namespace host {

// Called inside the signal handler with the faulting data address; true when
// the fault was resolved. It must not allocate.
using FaultResolver = bool (*)(void* address);

void InstallFaultHandler(FaultResolver resolver);

}  // namespace host
