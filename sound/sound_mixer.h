// Turns the 64 voices into 16-bit stereo at 44,100 Hz in blocks of 441
// frames (10 ms). The emulation thread renders whatever the sample clock
// owes and queues each full block; the output thread takes the oldest for
// each buffer it has played, recycles it, and from the queue's length sets
// the speed factor that paces the sample clock (about seven blocks queued).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "sound/aica/channel_bank.h"
#include "sound/sound_device.h"

constexpr uint32_t kBlockFrames = 441;
// A ready queue that nothing drains (no output device, or a host running
// frames faster than the console) stops growing here: the oldest is dropped.
constexpr uint32_t kMaxReadyBlocks = 64;

struct SoundBlock {
  int32_t uFrames;                   // frames filled, 0-441
  int16_t aFrames[kBlockFrames * 2];  // stereo, left first
  SoundBlock* pNext;                 // next block of its queue
};

class SoundMixer {
 public:
  SoundMixer() = default;
  ~SoundMixer() { Shutdown(); }
  SoundMixer(const SoundMixer&) = delete;
  SoundMixer& operator=(const SoundMixer&) = delete;

  // Takes ownership of `output` (may be null); returns 0.
  int Init(SoundOutput* output, uint32_t speedSync);
  // Deletes the output first, so that it no longer pulls, then every block.
  void Shutdown();
  // Mixes `frames` frames into the blocks; nothing while not initialised.
  void Render(uint32_t frames);
  void PushReady(SoundBlock* block);
  void PushFree(SoundBlock* block);
  // Blocks waiting in the ready queue.
  uint32_t ReadyCount();

  uint8_t bInitialized = 0;
  ChannelBank channels;
  SoundOutput* pOutput = nullptr;
  SoundBlock* pCurrent = nullptr;    // the block being filled
  SoundBlock* pReadyHead = nullptr;  // full blocks, oldest first; under csReady
  SoundBlock* pReadyTail = nullptr;
  uint32_t uReadyCount = 0;
  SoundBlock* pFreeHead = nullptr;   // played blocks; under csFree
  SoundBlock* pFreeTail = nullptr;
  std::atomic<uint32_t> uBlockFrames{0};  // copy size of Fill, set by the output
  std::mutex csReady;
  std::mutex csFree;
  uint32_t uSpeedSync = 0;                 // 1: the sample clock follows dSpeedFactor
  std::atomic<double> dSpeedFactor{1.0};   // written by the output thread

 private:
  SoundBlock* PopReady();
  SoundBlock* PopFree();

  friend class MixerSoundSource;
};

// The output's view of g_SoundMixer.
class MixerSoundSource final : public SoundSource {
 public:
  void Fill(void* buffer) override;
  void SetBlockFrames(uint32_t frames) override;
};

// base to an integer power by repeated squaring; the reciprocal for a
// negative exponent.
double IntPower(int32_t exponent, double base);

extern SoundMixer g_SoundMixer;
extern MixerSoundSource g_SoundSource;
