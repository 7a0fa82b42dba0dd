// Messages the emulated machine causes (a guest's register write, a disc's
// command, a failed sector): a guest can cause one in a loop, so each kind is
// shown once per run and the later ones are only counted. The counts go to
// standard error at exit, one line a kind: "sort dma: 1,234 more times".
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "host/message_box.h"

namespace host {

class MessageKind {
 public:
  // `name` begins the count line; a string that lives as long as the program.
  constexpr explicit MessageKind(const char* name) : pszName(name) {}
  MessageKind(const MessageKind&) = delete;
  MessageKind& operator=(const MessageKind&) = delete;

  // Counts one; true only for the first of this kind since the last Forget.
  bool First();
  const char* Name() const { return pszName; }
  uint64_t Seen() const { return uSeen.load(std::memory_order_relaxed); }

 private:
  friend void ForgetMessageKinds();
  friend std::string RepeatedMessageCounts();

  const char* pszName;
  std::atomic<uint64_t> uSeen{0};
  MessageKind* pNext = nullptr;  // kinds seen, newest first
};

// The box through ShowMessageBox for the first of `kind`; the rest counted.
void ShowMessageOnce(MessageKind& kind, const char* text, const char* caption,
                     MessageIcon icon = MessageIcon::kError);

// The count lines of the kinds seen more than once, in the order first seen.
std::string RepeatedMessageCounts();

// Every kind unseen again, its count dropped (tests).
void ForgetMessageKinds();

}  // namespace host
