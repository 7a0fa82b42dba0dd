/*
 * Passes disc requests on to a CD-ROM library object for a real drive. Open creates that object
 * and Close destroys it; in between, the methods forward to it, and without it they give the base
 * class's answer or do nothing. They test pCdrom, not bOpen.
 */
#include "cd_rom/lla_cdrom.h"
#include "machine/disc/disc_source.h"

// The qualified call frees the library object here; the base destructor runs only
// DiscSource::Close, which does not know pCdrom.
DriveDiscSource::~DriveDiscSource() { DriveDiscSource::Close(); }

int DriveDiscSource::Open(const char* drive) {
  // Closes a drive left open by an earlier Open before pCdrom is overwritten.
  BeginOpen();
  pCdrom = Create_lla_cdrom();
  const TError error = pCdrom ? pCdrom->Init(drive) : E_NO_DRIVE;
  if (error != E_OK) Close();
  return static_cast<int>(error);
}

bool DriveDiscSource::Close() {
  // The object is freed whether or not Init succeeded, and never used again.
  Destroy_lla_cdrom(pCdrom);
  pCdrom = nullptr;
  return DiscSource::Close();
}

int DriveDiscSource::ReadTOC(CDrive::TDriveTOC* toc) {
  if (!pCdrom) return DiscSource::ReadTOC(toc);
  CDrive::TDriveTOC driveOrder;
  const int result = static_cast<int>(pCdrom->ReadTOCHW(&driveOrder));
  if (result != 0) return result;
  const uint32_t* in = &driveOrder.uEntry[0];
  uint32_t* out = &toc->uEntry[0];
  // Swaps the whole structure, so the entry table must come first in it. Drive bytes 41 00 00 96
  // load as 0x96000041 on a little-endian host and become 0x41000096, with FAD 150 in the low 24
  // bits.
  for (size_t i = 0; i < sizeof driveOrder / sizeof *in; ++i) out[i] = __builtin_bswap32(in[i]);
  return 0;
}

int DriveDiscSource::ReadTOCHW(CDrive::TDriveTOC* toc) {
  if (!pCdrom) return DiscSource::ReadTOCHW(toc);
  return static_cast<int>(pCdrom->ReadTOCHW(toc));
}

int DriveDiscSource::ReadInfoSession(CDrive::TInfoSession* info) {
  if (!pCdrom) return DiscSource::ReadInfoSession(info);
  return static_cast<int>(pCdrom->ReadInfoSession(info));
}

void DriveDiscSource::Refresh() {
  if (pCdrom) pCdrom->Refresh();
}

int DriveDiscSource::PauseAudio() {
  if (!pCdrom) return DiscSource::PauseAudio();
  return static_cast<int>(pCdrom->PauseAudio());
}

int DriveDiscSource::SeekAudioMsf(uint8_t m, uint8_t s, uint8_t f) {
  if (!pCdrom) return DiscSource::SeekAudioMsf(m, s, f);
  return static_cast<int>(pCdrom->seek_audio_msf(m, s, f));
}

int DriveDiscSource::ReadSectors(void* dest, int fad, int count, bool mode2, bool flag) {
  if (!pCdrom) return DiscSource::ReadSectors(dest, fad, count, mode2, flag);
  return pCdrom->ReadSectors(dest, fad, count, mode2, flag);
}

bool DriveDiscSource::IsLastLoadCompleted() {
  if (!pCdrom) return DiscSource::IsLastLoadCompleted();
  return pCdrom->IsLastLoadCompleted();
}

void DriveDiscSource::AbortCommand() {
  if (pCdrom) pCdrom->AbortCommand();
}
