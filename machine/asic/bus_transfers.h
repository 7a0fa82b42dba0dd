// Transfers over the console's buses take emulated time. A DMA moves its data
// when it starts; what the guest sees of its end (the status bit, the end
// interrupt, the SH-4 DMA controller's end state) waits until the bus would
// have carried every byte. A guest that restarts a transfer in a loop thus
// gets as many transfers a frame as the console gives it, not one every few
// instructions.
#pragma once

#include <cstdint>

// Peak rates, in bytes per second of emulated time.
// Channel 2 runs over the SH-4's external bus: 64 bits at 100 MHz.
constexpr uint64_t kSh4BusBytesPerSecond = 800'000'000;
// The G2 bus to the sound chip: 16 bits at 25 MHz.
constexpr uint64_t kG2BusBytesPerSecond = 50'000'000;
// The Maple bus: a 2 Mbit/s serial line, counted over the command frames
// sent and the replies received.
constexpr uint64_t kMapleBusBytesPerSecond = 2'000'000 / 8;

// An emulated frame is 1/60 s whatever the speed setting: the setting gives
// the SH-4 more or fewer cycles a frame, not the buses more bandwidth.
constexpr uint64_t kBusFramesPerSecond = 60;

// The transfers that can be in flight, one per channel.
enum class BusTransfer : uint32_t {
  kChannel2,
  kG2Channel0,
  kG2Channel1,
  kG2Channel2,
  kG2Channel3,
  kMaple,
  kCount,
};

inline BusTransfer G2Transfer(uint32_t channel) {
  return static_cast<BusTransfer>(static_cast<uint32_t>(BusTransfer::kG2Channel0) + channel);
}

// Runs once the transfer's bus time has passed, with the transfer already idle.
using BusCompletion = void (*)(BusTransfer which);

// SH-4 cycles that `bytes` take at `bytesPerSecond` with the current frame
// length, rounded up.
uint64_t BusTransferCycles(uint64_t bytes, uint64_t bytesPerSecond);

// Starts the bus time of a transfer of `bytes` on an idle `which`.
void BeginBusTransfer(BusTransfer which, uint64_t bytes, uint64_t bytesPerSecond, BusCompletion complete);
bool IsBusTransferBusy(BusTransfer which);

// Lets `cycles` SH-4 cycles pass: every transfer whose time is up ends.
void AdvanceBusTransfers(uint64_t cycles);
// From the peripherals' tick: the cycles run since the previous one pass.
void TickBusTransfers();
// Forgets every transfer in flight without ending it: no interrupt follows.
void DropBusTransfers();
