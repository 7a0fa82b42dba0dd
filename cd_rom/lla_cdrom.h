// Low-level access to a real CD drive: the one class the CD-ROM library
// exports. Objects are made and freed only by Create_lla_cdrom and
// Destroy_lla_cdrom; every record and buffer passed in belongs to the caller.
#pragma once

#include <cstdint>

#include "cd_rom/cdrive_records.h"

#define CD_ROM_EXPORT __attribute__((visibility("default")))

class Cdev_cdrom;

enum TError : uint32_t {
  E_OK = 0,
  E_NO_DRIVE = 1,  // the drive path names no usable drive
};

constexpr uint32_t kNoTableOfContents = 0xFFFFFFFF;

class CD_ROM_EXPORT Clla_cdrom {
 public:
  Clla_cdrom();
  // Shares the device and the records, so both objects would free them.
  Clla_cdrom& operator=(const Clla_cdrom&) = delete;
  ~Clla_cdrom();

  // Opens the drive ("d:" and so on); E_OK also when it holds no disc or
  // the letter names no device (it then reads as an empty drive).
  TError Init(const char* drive);
  // Closes the drive and frees what Init made.
  void End();

  // 0 and the drive-order table of contents, or kNoTableOfContents and the
  // record untouched when no disc is readable.
  uint32_t ReadTOCHW(CDrive::TDriveTOC* toc);
  uint32_t ReadInfoSession(CDrive::TInfoSession* info);
  // Reads count 2,048-byte user-data sectors from fad on (Mode 2 Form 1
  // when mode2 is set): count x 2,048 when every sector was read, else -1
  // (the sectors read are copied, the others left as they were). The fifth
  // argument is not used.
  int ReadSectors(void* dest, int fad, int count, bool mode2, bool flag);
  // Notices a disc being removed or inserted.
  void Refresh();
  // Both pass the request on and report nothing: 0.
  uint32_t PauseAudio();
  uint32_t seek_audio_msf(uint8_t m, uint8_t s, uint8_t f);
  void AbortCommand();
  bool IsOk() const;
  bool IsLastLoadCompleted() const;

  Cdev_cdrom* pDevice = nullptr;
  uint8_t bOk = 0;
  uint8_t bLastLoadCompleted = 0;  // set by nothing
  CDrive::TDriveTOC* pTOC = nullptr;
  CDrive::TInfoSession infoSession{};
  // The last ReadSectors' arguments.
  void* pLastDest = nullptr;
  int nLastCount = 0;
  int nLastLba = 0;
  uint8_t bLastMode2 = 0;
  uint8_t bTocValid = 0;  // the last track-table read succeeded

 private:
  // Builds the drive-order record from the device's track table.
  uint32_t ReadTOCHWInternal(CDrive::TDriveTOC* toc);
  // Rereads the track table and, when it holds up, the sessions and pTOC.
  void ResetTOC();
  void InvalidateToc();
};

CD_ROM_EXPORT Clla_cdrom* Create_lla_cdrom();
// Null is ignored.
CD_ROM_EXPORT void Destroy_lla_cdrom(Clla_cdrom* cdrom);
