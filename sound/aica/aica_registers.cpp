// Register reads and writes, and the voice words' effects.
#include <cstring>

#include "common/debug_log.h"
#include "frontend/settings.h"
#include "host/sse_control.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/asic/hw_registers.h"
#include "machine/sh4/sh4.h"
#include "sound/aica/aica_area.h"
#include "sound/arm7/arm7_cpu.h"
#include "sound/sound_mixer.h"

AicaRegisterFile g_AicaRegisterFile;

namespace {

constexpr uint32_t kBlockSize = sizeof g_AicaRegisterFile.aBytes;
// The 64 slots of 0x80 bytes fill 0x0000-0x1FFF, so this is the offset of their last 32-bit word.
constexpr uint32_t kLastVoiceWord = 0x1FFC;
constexpr uint32_t kSlotSize = 0x80;
constexpr uint32_t kIstext = 0x005F6904;
constexpr uint32_t kIstextAica = 1u << 1;

// Voice slot words and fields.
constexpr uint32_t kSlotControl = 0x00;  // KYONB, LPCTL, PCMS, SA high
constexpr uint32_t kSlotStartLow = 0x04;
constexpr uint32_t kSlotLoopStart = 0x08;
constexpr uint32_t kSlotLoopEnd = 0x0C;
constexpr uint32_t kSlotPitch = 0x18;  // OCT 11-14, FNS 0-9
constexpr uint32_t kSlotPan = 0x24;    // DIPAN 0-4
constexpr uint32_t kSlotLevel = 0x28;  // TL in the byte at +0x29
constexpr uint32_t kKeyOnBit = 1u << 14;
constexpr uint32_t kLoopBit = 1u << 9;

// Little-endian bytes at `offset`; bytes past the block read 0.
uint32_t Load(uint32_t offset, uint32_t width) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < width; ++i) {
    if (offset + i < kBlockSize) value |= uint32_t{g_AicaRegisterFile.aBytes[offset + i]} << (8 * i);
  }
  return value;
}

// Bytes past the block are not stored.
void Store(uint32_t offset, uint32_t value, uint32_t width) {
  for (uint32_t i = 0; i < width; ++i) {
    if (offset + i < kBlockSize) g_AicaRegisterFile.aBytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

uint32_t Dword(uint32_t offset) { return Load(offset, 4); }

uint32_t MonitoredPosition() {
  // Six bits select the voice, so the index stays within the 64 channels. An idle voice reports 0
  // rather than the position where it stopped.
  const uint32_t c = (Dword(kAicaMonitorSelect) >> 8) & 0x3F;
  const AicaChannel& ch = g_SoundMixer.channels.aChannels[c];
  return ch.bActive ? ch.uPos : 0;
}

// The cable type sits in bits 8-15 and comes from its own global, so a value stored in that byte
// of the block does not show up here.
uint32_t CableWord() { return (g_uCableType & 0xFFu) << 8 | g_AicaRegisterFile.aBytes[kAicaArmReset]; }

uint32_t FrameCycles() { return g_pSh4Cpu ? g_pSh4Cpu->uFrameCycles : 0; }

float SlotOctaves(uint32_t slot) {
  // A pitch word of 0x7800 gives oct 15, which as a signed 4-bit number is -1, and fns 0: one
  // octave down.
  const uint32_t pitch = Dword(slot + kSlotPitch);
  return PitchToOctaves((pitch >> 11) & 0xF, pitch & 0x3FF);
}

// The voice bank's pitch and level arithmetic, run under the host's SSE
// word; kept out of line so no floating-point operation moves across the
// word's loads.
[[gnu::noinline]] void ApplyToVoice(uint32_t c, uint32_t r) {
  const uint32_t slot = c * kSlotSize;
  ChannelBank& bank = g_SoundMixer.channels;
  const auto pan = static_cast<uint8_t>(Dword(slot + kSlotPan) & 0x1F);
  const uint8_t level = g_AicaRegisterFile.aBytes[slot + kSlotLevel + 1];
  switch (r) {
    case kSlotControl:
    case kSlotStartLow: {
      // Either half of the start address leads here, so with the key-on bit set a write to one of
      // them starts the voice again from its first sample, even while it is playing.
      const uint32_t control = Dword(slot + kSlotControl);
      if (!(control & kKeyOnBit)) {
        bank.aChannels[c].bActive = 0;  // no release phase
        return;
      }
      const uint32_t end = Dword(slot + kSlotLoopEnd);
      // With an end of 0 there is no index to play. The key on is dropped and a voice that is
      // already active carries on unchanged.
      if (end == 0) return;
      // The control word supplies address bits 16-21: control 0x4012 with a low word of 0x3400
      // starts at 0x123400.
      const uint32_t start = (control & 0x3F) << 16 | (Dword(slot + kSlotStartLow) & 0xFFFF);
      const auto loopStart =
          (control & kLoopBit) ? static_cast<int32_t>(Dword(slot + kSlotLoopStart)) : kAicaNoLoop;
      // Bits 7-8 carry the AicaSampleFormat value: control 0x4100 gives 0x82 & 3 = 2, ADPCM.
      bank.KeyOn(c, start, (control >> 7) & 3, end, loopStart, SlotOctaves(slot), level, pan);
      return;
    }
    case kSlotPitch:
      bank.SetPitch(c, SlotOctaves(slot));
      return;
    case kSlotPan:
      bank.SetPan(c, pan);
      return;
    case kSlotLevel:
      bank.SetVolume(c, level);
      return;
    default:
      return;
  }
}

void Write(uint32_t offset, uint32_t value, uint32_t width) {
  if (offset == kAicaMcire) {
    // Ones written here acknowledge pending bits. The AICA bit in ISTEXT drops only when no
    // enabled request is left: pending 0x60 acknowledged with 0x40 leaves 0x20, and with only 0x40
    // enabled the bit is cleared.
    const uint32_t pending = Dword(kAicaMcipd) & ~value;
    Store(kAicaMcipd, pending, 4);
    if ((pending & Dword(kAicaMcieb)) == 0) {
      if (uint8_t* istext = HWRegisters::GetPointer(kIstext)) *istext &= ~kIstextAica;
    }
  }
  if (offset == kAicaScire) Store(kAicaScipd, Dword(kAicaScipd) & ~value, 4);
  if (offset == kAicaMcipd && (value & Dword(kAicaMcieb) & kAicaArmRequestBit)) {
    AsicRaiseInterrupt(E_ASIC_AICA);
  }
  if (offset == kAicaArmReset) {
    // Only a change of bit 0 acts, so this comparison has to run before the Store below replaces
    // the old byte. Setting the bit stops and resets the ARM7, clearing it lets the ARM7 run.
    if ((value ^ g_AicaRegisterFile.aBytes[kAicaArmReset]) & 1) {
      if (g_pArm7) {
        g_pArm7->bRunning = !(value & 1);
        if (value & 1) g_pArm7->Reset();
      }
      // The sample clock restarts at the current cycle, so the next tick measures from the
      // release.
      if (!(value & 1)) g_uAicaSampleClock = FrameCycles();
    }
    if (width == 4) WriteDebugLog("WARNING_L1::AICA::WriteDword %04X at %08X", value, kAicaArmReset);
  }
  const uint32_t word = offset & ~3u;
  // Taken before the Store so that narrow writes can be compared. A 32-bit write updates the voice
  // even when the value is the same, so repeating a key-on dword restarts it, while an 8- or
  // 16-bit write acts only when it changes the word.
  const uint32_t before = Dword(word);
  Store(offset, value, width);
  if (width == 4) {
    AICA::UpdateChannel(offset);
  } else if (Dword(word) != before) {
    AICA::UpdateChannel(word);
  }
}

}  // namespace

uint8_t AICA::ReadByte(uint32_t offset) {
  if (offset == kAicaMonitorPosition) return static_cast<uint8_t>(MonitoredPosition());
  if (offset == kAicaMonitorPosition + 1) return static_cast<uint8_t>(MonitoredPosition() >> 8);
  if (offset == kAicaArmReset + 1) return g_uCableType;
  return static_cast<uint8_t>(Load(offset, 1));
}

uint16_t AICA::ReadWord(uint32_t offset) {
  if (offset == kAicaMonitorPosition) return static_cast<uint16_t>(MonitoredPosition());
  if (offset == kAicaArmReset) return static_cast<uint16_t>(CableWord());
  return static_cast<uint16_t>(Load(offset, 2));
}

uint32_t AICA::ReadDword(uint32_t offset) {
  // The register shows 16 bits, so positions above 0xFFFF wrap when read.
  if (offset == kAicaMonitorPosition) return MonitoredPosition() & 0xFFFF;
  if (offset == kAicaArmReset) return CableWord();
  return Load(offset, 4);
}

void AICA::WriteByte(uint32_t offset, uint8_t value) { Write(offset, value, 1); }
void AICA::WriteWord(uint32_t offset, uint16_t value) { Write(offset, value, 2); }
void AICA::WriteDword(uint32_t offset, uint32_t value) { Write(offset, value, 4); }

void AICA::UpdateChannel(uint32_t offset) {
  if (offset > kLastVoiceWord) return;
  const uint32_t r = offset & (kSlotSize - 1);
  // Loop start and loop end are stored without a direct effect: they are read at key on, so they
  // must be in place before the write that starts the voice.
  if (r != kSlotControl && r != kSlotStartLow && r != kSlotPitch && r != kSlotPan && r != kSlotLevel) return;
  host::HostSseScope hostWord;
  // Offset 0x1FA8 gives voice 63 and word 0x28. The check against kLastVoiceWord keeps the voice
  // number at 63 or less.
  ApplyToVoice(offset / kSlotSize, r);
}
