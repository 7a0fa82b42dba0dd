/*
 * Moves sound blocks in a loop between the emulation thread and the output thread. Render fills
 * pCurrent, PushReady queues it once it holds 441 frames, and Fill copies the oldest queued block
 * out and passes it to PushFree, where Render finds it again instead of allocating. The ready
 * queue and the free queue each have a lock of their own, and no function here holds both at once.
 * Init has to run before Render, which otherwise returns without mixing.
 */
#include "sound/sound_mixer.h"

#include <algorithm>
#include <cstring>

SoundMixer g_SoundMixer;
MixerSoundSource g_SoundSource;

namespace {

SoundBlock* NewBlock() { return new SoundBlock{0, {}, nullptr}; }

// Unlinks one block per turn under the lock and deletes it after the lock is released, so the
// other thread waits for a pointer change at most, not for the heap.
void FreeBlocks(std::mutex& lock, SoundBlock*& head, SoundBlock*& tail) {
  for (;;) {
    SoundBlock* block;
    {
      std::lock_guard guard(lock);
      block = head;
      if (!block) break;
      head = block->pNext;
      if (!head) tail = nullptr;
    }
    delete block;
  }
}

}  // namespace

double IntPower(int32_t exponent, double base) {
  // Negating in unsigned arithmetic keeps the smallest int32_t from overflowing. With exponent 2
  // and base 4.0, the first turn only squares the base to 16 and the second multiplies it into the
  // result.
  uint32_t n = exponent < 0 ? 0u - static_cast<uint32_t>(exponent) : static_cast<uint32_t>(exponent);
  double result = 1.0;
  while (n != 0) {
    if (n & 1) result *= base;
    base *= base;
    n >>= 1;
  }
  return exponent < 0 ? 1.0 / result : result;
}

int SoundMixer::Init(SoundOutput* output, uint32_t speedSync) {
  Shutdown();
  bInitialized = 1;
  pOutput = output;
  uBlockFrames.store(0);
  pCurrent = NewBlock();
  dSpeedFactor.store(1.0, std::memory_order_relaxed);
  pReadyHead = pReadyTail = nullptr;
  uReadyCount = 0;
  pFreeHead = pFreeTail = nullptr;
  uSpeedSync = speedSync;
  return 0;
}

void SoundMixer::Shutdown() {
  if (!bInitialized) return;
  bInitialized = 0;
  delete pOutput;
  pOutput = nullptr;
  {
    std::lock_guard guard(csReady);
    uReadyCount = 0;
  }
  FreeBlocks(csReady, pReadyHead, pReadyTail);
  FreeBlocks(csFree, pFreeHead, pFreeTail);
  delete pCurrent;
  pCurrent = nullptr;
}

void SoundMixer::Render(uint32_t frames) {
  if (!bInitialized) return;
  while (frames != 0) {
    // Room is at least 1, since a full block is replaced at once below. Starting from an empty
    // block, 1000 frames are mixed as 441, 441 and 118.
    const uint32_t room = kBlockFrames - static_cast<uint32_t>(pCurrent->uFrames);
    const uint32_t k = std::min(frames, room);
    channels.Mix(k, pCurrent->aFrames + 2 * pCurrent->uFrames);
    pCurrent->uFrames += static_cast<int32_t>(k);
    if (pCurrent->uFrames == static_cast<int32_t>(kBlockFrames)) {
      PushReady(pCurrent);
      SoundBlock* next = PopFree();
      if (!next) next = NewBlock();
      next->uFrames = 0;
      pCurrent = next;
    }
    frames -= k;
  }
}

void SoundMixer::PushReady(SoundBlock* block) {
  block->pNext = nullptr;
  SoundBlock* dropped = nullptr;
  {
    std::lock_guard guard(csReady);
    if (pReadyTail) {
      pReadyTail->pNext = block;
    } else {
      pReadyHead = block;
    }
    pReadyTail = block;
    // The 65th block pushes out the head. The queue then holds more than one block, so pReadyTail
    // stays valid.
    if (++uReadyCount > kMaxReadyBlocks) {
      // Nothing drains the queue: the oldest block is recycled.
      dropped = pReadyHead;
      pReadyHead = dropped->pNext;
      --uReadyCount;
    }
  }
  // Runs after csReady is released, so the two locks never nest.
  if (dropped) PushFree(dropped);
}

void SoundMixer::PushFree(SoundBlock* block) {
  block->pNext = nullptr;
  std::lock_guard guard(csFree);
  if (pFreeTail) {
    pFreeTail->pNext = block;
  } else {
    pFreeHead = block;
  }
  pFreeTail = block;
}

uint32_t SoundMixer::ReadyCount() {
  std::lock_guard guard(csReady);
  return uReadyCount;
}

SoundBlock* SoundMixer::PopReady() {
  std::lock_guard guard(csReady);
  SoundBlock* block = pReadyHead;
  if (block) {
    pReadyHead = block->pNext;
    if (!pReadyHead) pReadyTail = nullptr;
    --uReadyCount;
  }
  return block;
}

SoundBlock* SoundMixer::PopFree() {
  std::lock_guard guard(csFree);
  SoundBlock* block = pFreeHead;
  if (block) {
    pFreeHead = block->pNext;
    if (!pFreeHead) pFreeTail = nullptr;
  }
  return block;
}

void MixerSoundSource::Fill(void* buffer) {
  SoundMixer& mixer = g_SoundMixer;
  const uint32_t ready = mixer.ReadyCount();
  // (8 / (n + 1))^2: 64 with an empty queue, 1 with seven blocks.
  mixer.dSpeedFactor.store(IntPower(2, 1.0 / ((ready + 1) * 0.125)), std::memory_order_relaxed);
  // The cap keeps the copy inside one block, 1764 bytes at most.
  const size_t bytes = std::min(mixer.uBlockFrames.load(), kBlockFrames) * 4;
  SoundBlock* block = mixer.PopReady();
  if (block) {
    std::memcpy(buffer, block->aFrames, bytes);
    mixer.PushFree(block);
  } else {
    std::memset(buffer, 0, bytes);
  }
}

void MixerSoundSource::SetBlockFrames(uint32_t frames) { g_SoundMixer.uBlockFrames.store(frames); }
