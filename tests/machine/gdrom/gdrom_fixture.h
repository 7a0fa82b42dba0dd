// The GD-ROM drive wired to the real ASIC register block, driven as the
// guest drives it: byte and word accesses to the task file and data port,
// long writes to the DMA registers, interrupts read back from ISTNRM and
// ISTEXT. System RAM lies in the low arena before a guard page; the disc is
// in memory, each sector marked with its frame address.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host/low_arena.h"
#include "host/message_box.h"
#include "host/repeated_message.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/asic/asic_links.h"
#include "machine/asic/hw_registers.h"
#include "machine/gdrom/gdrom.h"
#include "machine/memory/memory_map.h"
#include "support/guest_ram_test.h"
#include "support/memory_disc_source.h"

namespace gdrom_test {

constexpr uint32_t kP2 = 0xA0000000;         // uncached mirror, as guests reach the block
constexpr uint32_t kRamBase = 0x8C000000;
constexpr uint32_t kDiscSectors = 64;
constexpr uint32_t kDmaDoneBit = 1u << 14;  // ISTNRM
constexpr uint32_t kDriveBit = 1u << 0;     // ISTEXT

struct Messages {
  std::vector<std::string> texts;
  std::vector<std::string> captions;
};
inline Messages* g_pMessages = nullptr;
inline void RecordMessage(const char* text, const char* caption, host::MessageIcon) {
  g_pMessages->texts.push_back(text);
  g_pMessages->captions.push_back(caption);
}

class GdromTest : public GuestRamTest {
 protected:
  void SetUp() override {
    GuestRamTest::SetUp();
    if (HasFatalFailure()) return;
    g_pMessages = &messages_;
    previousSink_ = host::SetMessageBoxSink(RecordMessage);
    host::ForgetMessageKinds();
    disc_ = std::make_unique<MemoryDiscSource>(MarkedSectors(150, kDiscSectors), 150,
                                               std::vector<MemoryDiscSource::Track>{{4, 150}});
    g_pDiscSource = disc_.get();
    GDROM::Connect();
    HWRegisters::Init();  // starts the drive through its hooks
  }
  void TearDown() override {
    HWRegisters::Shutdown();
    GDROM::Disconnect();
    g_Gdrom = GdromState{};
    g_pDiscSource = nullptr;
    g_AsicLinks = StandInAsicLinks();
    host::SetMessageBoxSink(previousSink_);
    g_pMessages = nullptr;
    GuestRamTest::TearDown();
  }

  // --- the guest's side ---------------------------------------------------
  static uint8_t Read8(uint32_t reg) { return static_cast<uint8_t>(HWRegisters::ReadByte(kP2 | reg)); }
  static void Write8(uint32_t reg, uint8_t value) { HWRegisters::WriteByte(kP2 | reg, value); }
  static uint32_t Read32(uint32_t reg) { return HWRegisters::ReadDword(kP2 | reg); }
  static void Write32(uint32_t reg, uint32_t value) { HWRegisters::WriteLong(kP2 | reg, value); }
  static uint8_t AltStatus() { return Read8(GD_ALTSTAT); }

  // ATA PACKET, then the 12 bytes (zero-padded) as six words.
  static void Packet(std::initializer_list<uint8_t> bytes) {
    uint8_t packet[12] = {};
    std::copy(bytes.begin(), bytes.end(), packet);
    Write8(GD_STATUS, 0xA0);
    for (int i = 0; i < 12; i += 2) HWRegisters::WriteWord(kP2 | GD_DATA, packet[i] | packet[i + 1] << 8);
  }
  static uint32_t ByteCount() { return Read8(GD_BCLOW) | Read8(GD_BCHIGH) << 8; }
  // Reads the PIO reply the byte count announces.
  static std::vector<uint8_t> ReadReply() {
    std::vector<uint8_t> reply;
    for (uint32_t n = ByteCount(); n >= 2; n -= 2) {
      const uint16_t word = static_cast<uint16_t>(HWRegisters::ReadWord(kP2 | GD_DATA));
      reply.push_back(static_cast<uint8_t>(word));
      reply.push_back(static_cast<uint8_t>(word >> 8));
    }
    return reply;
  }
  static bool DmaDone() { return Read32(ISTNRM) & kDmaDoneBit; }
  static bool DriveInterrupt() { return Read32(ISTEXT) & kDriveBit; }
  // The interrupt handler's acknowledgements: status read, DMA-done written back.
  static void Acknowledge() {
    Read8(GD_STATUS);
    Write32(ISTNRM, kDmaDoneBit);
  }
  static void StartDma(uint32_t address, uint32_t length) {
    Write32(SB_GDSTAR, address);
    Write32(SB_GDLEN, length);
    Write32(SB_GDEN, 1);
    Write32(SB_GDST, 1);
  }
  static void CdRead(uint32_t fad, uint32_t count, bool dma, uint8_t dataType = 2) {
    Write8(GD_ERROR, dma ? 1 : 0);  // features
    Packet({0x30, static_cast<uint8_t>(dataType << 1 | 0x20), static_cast<uint8_t>(fad >> 16),
            static_cast<uint8_t>(fad >> 8), static_cast<uint8_t>(fad), 0, 0, 0,
            static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)});
  }
  bool HoldsSectors(const uint8_t* bytes, uint32_t fad, uint32_t count) const {
    const auto& image = disc_->image;
    return std::equal(bytes, bytes + count * kSectorSize, image.begin() + (fad - 150) * kSectorSize);
  }

  std::unique_ptr<MemoryDiscSource> disc_;
  Messages messages_;
  host::MessageBoxSink previousSink_ = nullptr;
};

}  // namespace gdrom_test
