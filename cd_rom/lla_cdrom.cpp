/*
 * Presents one CD drive through cached records and direct sector reads. Init, and later Refresh
 * when a disc appears, fill the cache through ResetTOC; ReadTOCHW and ReadInfoSession then copy
 * from memory without touching the drive. bTocValid says whether the cached table may be handed
 * out. Callers give positions as FADs or minutes, seconds and frames, which are turned into block
 * addresses for the device.
 */
#include "cd_rom/lla_cdrom.h"

#include <climits>
#include <cstring>
#include <new>

#include "cd_rom/cdev_cdrom.h"
#include "cd_rom/record_words.h"
#include "host/cd_device.h"

namespace {

constexpr int kUserDataSize = 2048;
// 12 sync bytes and 4 header bytes; the Mode 2 subheader adds 8.
constexpr size_t kMode1DataOffset = 16;      // after sync and header
constexpr size_t kMode2Form1DataOffset = 24;  // after sync, header and subheader

// The drive keeps ADR in the high nibble; the record wants control there.
uint8_t SwapNibbles(uint8_t controlAdr) { return static_cast<uint8_t>(controlAdr << 4 | controlAdr >> 4); }

}  // namespace

// Null when memory runs out. The object has no drive until Init is called.
Clla_cdrom* Create_lla_cdrom() { return new (std::nothrow) Clla_cdrom(); }

void Destroy_lla_cdrom(Clla_cdrom* cdrom) { delete cdrom; }

Clla_cdrom::Clla_cdrom() = default;

Clla_cdrom::~Clla_cdrom() { End(); }

TError Clla_cdrom::Init(const char* drive) {
  End();
  // Set before the drive is tried, so that End frees pTOC even after E_NO_DRIVE. IsOk thus tells
  // that Init has run, not that a drive was found.
  bOk = 1;
  pTOC = new CDrive::TDriveTOC{};
  pDevice = Cdev_cdrom::Create(drive);
  if (pDevice == nullptr) return E_NO_DRIVE;
  bLastLoadCompleted = 0;
  ResetTOC();
  return E_OK;
}

void Clla_cdrom::End() {
  if (!bOk) return;
  delete pDevice;  // closes the drive
  pDevice = nullptr;
  delete pTOC;
  pTOC = nullptr;
  // With the flag down ReadTOCHW returns early and does not copy from the null pTOC.
  InvalidateToc();
  bOk = 0;
}

uint32_t Clla_cdrom::ReadTOCHW(CDrive::TDriveTOC* toc) {
  if (!bTocValid) return kNoTableOfContents;
  std::memcpy(toc, pTOC, sizeof *toc);
  return 0;
}

// Answers 0 whatever bTocValid says; whether a disc is readable is learnt from ReadTOCHW.
uint32_t Clla_cdrom::ReadInfoSession(CDrive::TInfoSession* info) {
  std::memcpy(info, &infoSession, sizeof *info);
  return 0;
}

int Clla_cdrom::ReadSectors(void* dest, int fad, int count, bool mode2, bool /*flag*/) {
  // The arguments are recorded before any check, so they also describe a rejected request.
  bLastMode2 = mode2;
  nLastCount = count;
  nLastLba = fad - kFadOfLba0;
  pLastDest = dest;
  bLastLoadCompleted = 0;
  if (count <= 0) return 0;
  // The limit, 1,048,575 sectors, keeps the returned byte count within an int.
  if (count > INT_MAX / kUserDataSize || pDevice == nullptr) return -1;
  const size_t dataOffset = mode2 ? kMode2Form1DataOffset : kMode1DataOffset;
  auto* out = static_cast<uint8_t*>(dest);
  bool readAll = true;
  for (int i = 0; i < count; ++i) {
    uint8_t raw[host::kCdRawSectorSize] = {};
    if (pDevice->ReadRawSector(raw, nLastLba + i) != kRawSectorOk) {
      readAll = false;
      // Later sectors are still read, each to its own place: sector 2 goes to offset 4096 even
      // when sector 1 failed.
      continue;
    }
    std::memcpy(out + static_cast<size_t>(i) * kUserDataSize, raw + dataOffset, kUserDataSize);
  }
  return readAll ? count * kUserDataSize : -1;
}

// Acts only when readiness and bTocValid disagree. A ready disc whose table cannot be read leaves
// the flag at 0, so the next call tries again.
void Clla_cdrom::Refresh() {
  if (pDevice == nullptr) return;
  const bool ready = host::IsCdDiscReady(pDevice->hDevice);
  if (bTocValid) {
    if (!ready) InvalidateToc();
  } else if (ready) {
    // The drive is reopened before the new disc's table is read.
    pDevice->Close();
    pDevice->Open();
    ResetTOC();
  }
}

uint32_t Clla_cdrom::PauseAudio() {
  if (pDevice != nullptr) host::PauseCdAudio(pDevice->hDevice);
  return 0;
}

uint32_t Clla_cdrom::seek_audio_msf(uint8_t m, uint8_t s, uint8_t f) {
  if (pDevice != nullptr)
    host::SeekCd(pDevice->hDevice, static_cast<uint32_t>(static_cast<int32_t>(MsfToFad(m, s, f)) - kFadOfLba0));
  return 0;
}

void Clla_cdrom::AbortCommand() {}

bool Clla_cdrom::IsOk() const { return bOk != 0; }

bool Clla_cdrom::IsLastLoadCompleted() const { return bLastLoadCompleted != 0; }

uint32_t Clla_cdrom::ReadTOCHWInternal(CDrive::TDriveTOC* toc) {
  const TTrackEntry* tracks = pDevice->aTracks;
  const uint8_t count = pDevice->uTrackCount;
  const uint8_t first = pDevice->uFirstTrack;
  const TTrackEntry& leadOut = tracks[count];
  // Fills every entry with 0xFFFFFFFF, the mark of an absent track, before the present ones are
  // written.
  std::memset(toc->uEntry, 0xFF, sizeof toc->uEntry);
  // The shift by 16 puts the track number in record byte 1. Control/ADR 0x14 becomes 0x41.
  PutRecordWord(&toc->uFirst, SwapNibbles(tracks[0].uControlAdr), uint32_t{first} << 16);
  PutRecordWord(&toc->uLast, SwapNibbles(leadOut.uControlAdr), uint32_t(first + count - 1) << 16);
  PutRecordWord(&toc->uLeadOut, SwapNibbles(leadOut.uControlAdr),
                static_cast<uint32_t>(leadOut.nLba + kFadOfLba0));
  for (uint8_t i = 0; i < count; ++i) {
    // Indexed by track number, not by position: on a disc starting at track 3, aTracks[0] goes to
    // uEntry[2].
    PutRecordWord(&toc->uEntry[first + i - 1], SwapNibbles(tracks[i].uControlAdr),
                  static_cast<uint32_t>(tracks[i].nLba + kFadOfLba0));
  }
  return 0;
}

// Needs a device. The track table comes first because the sessions and pTOC are both built from
// it; when it fails they keep their old contents behind a cleared flag.
void Clla_cdrom::ResetTOC() {
  bTocValid = pDevice->ReadTrackTable() ? 1 : 0;
  if (!bTocValid) return;
  pDevice->ReadFullTOC(&infoSession);
  ReadTOCHWInternal(pTOC);
}

void Clla_cdrom::InvalidateToc() { bTocValid = 0; }
