// Stand-in for the CD-ROM library until the drive device is built: it finds
// no drive, so every Init fails and a drive disc source stays closed.
#include "cd_rom/lla_cdrom.h"

Clla_cdrom* Create_lla_cdrom() { return new Clla_cdrom(); }

void Destroy_lla_cdrom(Clla_cdrom* cdrom) { delete cdrom; }

Clla_cdrom::~Clla_cdrom() { End(); }

TError Clla_cdrom::Init(const char* /*drive*/) {
  bLastLoadCompleted = 0;
  bTocValid = 0;
  return E_NO_DRIVE;
}

void Clla_cdrom::End() {
  delete pTOC;
  pTOC = nullptr;
  bOk = 0;
}

uint32_t Clla_cdrom::ReadTOCHW(CDrive::TDriveTOC* /*toc*/) { return kNoTableOfContents; }

uint32_t Clla_cdrom::ReadInfoSession(CDrive::TInfoSession* info) {
  *info = infoSession;
  return 0;
}

int Clla_cdrom::ReadSectors(void* /*dest*/, int /*fad*/, int /*count*/, bool /*mode2*/, bool /*flag*/) {
  return -1;
}

void Clla_cdrom::Refresh() {}

uint32_t Clla_cdrom::PauseAudio() { return 0; }

uint32_t Clla_cdrom::seek_audio_msf(uint8_t /*m*/, uint8_t /*s*/, uint8_t /*f*/) { return 0; }

void Clla_cdrom::AbortCommand() {}
