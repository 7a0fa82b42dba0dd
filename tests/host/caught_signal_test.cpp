// A termination signal caught on one thread is seen on the others: by this
// thread's CaughtTerminationSignal and, through SDL's timer thread, as a quit
// event on the queue. The signal is raised on a thread of its own, so the
// handler runs there, as when it reaches the writer or the sound thread; that
// thread lives on until the flag has been read here. Its own target also
// builds this test with host/process.cpp under ThreadSanitizer.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/process.h"

namespace {

constexpr auto kWait = std::chrono::seconds(20);  // generous: a loaded machine, a sanitizer

// Raises `signal` on a new thread, which then waits for `seen` (or the bound).
class SignalThread {
 public:
  SignalThread(int signal, const std::atomic<bool>& seen)
      : thread([signal, &seen] {
          raise(signal);
          const auto end = std::chrono::steady_clock::now() + kWait;
          while (!seen.load() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
        }) {}
  ~SignalThread() { thread.join(); }

 private:
  std::thread thread;
};

TEST(CaughtTerminationSignal, RaisedOnAnotherThreadIsSeenHere) {
  host::CatchTerminationSignals();
  ASSERT_EQ(host::CaughtTerminationSignal(), 0);
  std::atomic<bool> seen{false};
  SignalThread raiser(SIGTERM, seen);
  const auto end = std::chrono::steady_clock::now() + kWait;
  while (host::CaughtTerminationSignal() == 0 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  const int caught = host::CaughtTerminationSignal();
  seen = true;
  EXPECT_EQ(caught, SIGTERM);
}

// As in velorund: the watch starts first, then the window's start of SDL's
// video takes the event queue too.
TEST(CaughtTerminationSignal, PostsOneQuitEvent) {
  host::CatchTerminationSignals();
  host::PostQuitOnTerminationSignal();
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  std::atomic<bool> seen{false};
  {
    SignalThread raiser(SIGINT, seen);
    SDL_Event event{};
    const auto end = std::chrono::steady_clock::now() + kWait;
    bool quit = false;
    while (!quit && std::chrono::steady_clock::now() < end)
      quit = SDL_WaitEventTimeout(&event, 100) == 1 && event.type == SDL_QUIT;
    seen = true;
    EXPECT_TRUE(quit);
  }
  EXPECT_EQ(host::CaughtTerminationSignal(), SIGINT);
  // Once: the watch stops after posting, so a dialog opened on the way out
  // is not ended again.
  SDL_Event event{};
  bool again = false;
  for (int i = 0; i < 5 && !again; ++i) again = SDL_WaitEventTimeout(&event, 100) == 1 && event.type == SDL_QUIT;
  EXPECT_FALSE(again);
  SDL_Quit();
}

}  // namespace
