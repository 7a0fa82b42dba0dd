// Low-level access to a real CD drive: the one class the CD-ROM library
// exports. Objects are made and freed only by Create_lla_cdrom and
// Destroy_lla_cdrom; every record and buffer passed in belongs to the caller.
#pragma once

#include <cstdint>

#include "cd_rom/cdrive_records.h"

class Cdev_cdrom;

enum TError : uint32_t {
  E_OK = 0,
  E_NO_DRIVE = 1,  // the drive path names no usable drive
};

constexpr uint32_t kNoTableOfContents = 0xFFFFFFFF;

class Clla_cdrom {
 public:
  // Opens the drive ("d:" and so on); E_OK also when it holds no disc.
  TError Init(const char* drive);
  void End();
  ~Clla_cdrom();
  Clla_cdrom& operator=(const Clla_cdrom&) = delete;

  // 0 and the drive-order table of contents, or kNoTableOfContents and the
  // record untouched when no disc is readable.
  uint32_t ReadTOCHW(CDrive::TDriveTOC* toc);
  uint32_t ReadInfoSession(CDrive::TInfoSession* info);
  // Reads count 2,048-byte user-data sectors from fad on (Mode 2 Form 1
  // when mode2 is set); the fifth argument is not used.
  int ReadSectors(void* dest, int fad, int count, bool mode2, bool flag);
  // Notices a disc being removed or inserted.
  void Refresh();
  uint32_t PauseAudio();
  uint32_t seek_audio_msf(uint8_t m, uint8_t s, uint8_t f);
  void AbortCommand();
  bool IsOk() const { return bOk != 0; }
  bool IsLastLoadCompleted() const { return bLastLoadCompleted != 0; }

  Cdev_cdrom* pDevice = nullptr;
  uint8_t bOk = 0;
  uint8_t bLastLoadCompleted = 0;
  CDrive::TDriveTOC* pTOC = nullptr;
  CDrive::TInfoSession infoSession{};
  void* pLastDest = nullptr;
  int nLastCount = 0;
  int nLastLba = 0;
  uint8_t bLastMode2 = 0;
  uint8_t bTocValid = 0;
};

Clla_cdrom* Create_lla_cdrom();
// Null is ignored.
void Destroy_lla_cdrom(Clla_cdrom* cdrom);
