/*
 * Links a message kind into a global list when it is first raised and counts the rest with an
 * atomic. First decides whether ShowMessageOnce opens a box, and registers the exit handler that
 * prints what RepeatedMessageCounts builds from the list. The lock covers the list and the exit
 * flag, not the counters.
 */
#include "host/repeated_message.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace host {
namespace {

std::mutex g_KindsLock;
MessageKind* g_pKinds = nullptr;  // guarded by g_KindsLock
bool g_bCountsAtExit = false;     // guarded by g_KindsLock

// 1234567 as "1,234,567".
std::string Grouped(uint64_t value) {
  std::string digits = std::to_string(value);
  // Working from the right keeps the earlier positions valid: 1234567 gets commas at 4, then at 1.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

void PrintCountsAtExit() {
  const std::string counts = RepeatedMessageCounts();
  if (!counts.empty()) std::fputs(counts.c_str(), stderr);
}

}  // namespace

bool MessageKind::First() {
  // The repeats cost one atomic add: a guest may cause millions a frame.
  if (uSeen.fetch_add(1, std::memory_order_relaxed) != 0) return false;
  std::lock_guard<std::mutex> lock(g_KindsLock);
  pNext = g_pKinds;
  g_pKinds = this;
  if (!g_bCountsAtExit) {
    g_bCountsAtExit = true;
    std::atexit(PrintCountsAtExit);
  }
  return true;
}

void ShowMessageOnce(MessageKind& kind, const char* text, const char* caption, MessageIcon icon) {
  if (kind.First()) ShowMessageBox(text, caption, icon);
}

std::string RepeatedMessageCounts() {
  std::vector<const MessageKind*> kinds;
  {
    std::lock_guard<std::mutex> lock(g_KindsLock);
    for (const MessageKind* kind = g_pKinds; kind != nullptr; kind = kind->pNext)
      kinds.push_back(kind);
  }
  std::string lines;
  // The list is newest first, so it is walked backwards.
  for (auto kind = kinds.rbegin(); kind != kinds.rend(); ++kind) {
    const uint64_t seen = (*kind)->Seen();
    if (seen > 1)
      lines += std::string((*kind)->Name()) + ": " + Grouped(seen - 1) + " more time" +
               (seen == 2 ? "" : "s") + "\n";
  }
  return lines;
}

void ForgetMessageKinds() {
  std::lock_guard<std::mutex> lock(g_KindsLock);
  // The exit flag stays set, since a second registration would print the counts twice.
  while (g_pKinds != nullptr) {
    MessageKind* const kind = g_pKinds;
    g_pKinds = kind->pNext;
    kind->pNext = nullptr;
    kind->uSeen.store(0, std::memory_order_relaxed);
  }
}

}  // namespace host
