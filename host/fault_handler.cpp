/*
 * Installs one SIGSEGV handler that offers the faulting address to a resolver, held in an atomic,
 * before it lets the default action end the process.
 */
#include "host/fault_handler.h"

#include <signal.h>

#include <atomic>
#include <cstring>

namespace host {
namespace {

std::atomic<FaultResolver> g_resolver{nullptr};

void OnSegmentationFault(int signal, siginfo_t* info, void*) {
  const FaultResolver resolver = g_resolver.load(std::memory_order_relaxed);
  if (resolver != nullptr && resolver(info->si_addr)) return;
  struct sigaction fallback;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // Blocked until the handler returns; then it ends the process.
  raise(signal);
}

}  // namespace

void InstallFaultHandler(FaultResolver resolver) {
  // Stored before the handler is installed, so a fault that arrives right after sigaction already
  // finds its resolver.
  g_resolver.store(resolver, std::memory_order_relaxed);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = OnSegmentationFault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
}

}  // namespace host
