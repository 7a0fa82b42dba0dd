#include "machine/disc/disc_source.h"

#include "machine/sh4/recompiler_links.h"

ImageDiscSource g_ImageDiscSource;
DriveDiscSource g_DriveDiscSource;
DiscSource* g_pDiscSource = nullptr;

DiscSource::~DiscSource() { DiscSource::Close(); }

bool DiscSource::Close() {
  const bool wasOpen = bOpen != 0;
  bOpen = 0;
  return wasOpen;
}

int DiscSource::ReadTOC(CDrive::TDriveTOC* /*toc*/) { return -1; }
int DiscSource::ReadTOCHW(CDrive::TDriveTOC* /*toc*/) { return -1; }
int DiscSource::ReadInfoSession(CDrive::TInfoSession* /*info*/) { return -1; }
void DiscSource::Refresh() {}
int DiscSource::PauseAudio() { return 0; }
int DiscSource::SeekAudioMsf(uint8_t /*m*/, uint8_t /*s*/, uint8_t /*f*/) { return 0; }

int DiscSource::ReadSectors(void* /*dest*/, int /*fad*/, int /*count*/, bool /*mode2*/, bool /*flag*/) {
  return -1;
}

bool DiscSource::IsLastLoadCompleted() { return true; }
void DiscSource::AbortCommand() {}
int DiscSource::Reserved11() { return 1; }
int DiscSource::Reserved12(int /*value*/) { return 0; }

void DiscSource::BeginOpen() {
  Close();
  bOpen = 1;
}

int DiscSource::ReadSectorsHostCall(void* dest, int fad, int count, bool mode2, bool flag) {
  // Reads while the machine is being built, before the recompiler exists,
  // meet the stand-ins: they need no bracket.
  g_RecompilerLinks.BeginHostCall();
  const int result = ReadSectors(dest, fad, count, mode2, flag);
  g_RecompilerLinks.EndHostCall();
  return result;
}
