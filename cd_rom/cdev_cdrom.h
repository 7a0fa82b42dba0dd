// One CD drive as the library sees it: the path it was opened by, the
// device descriptor, and the drive's track table as last read. Made only by
// Cdev_cdrom::Create; owned by a Clla_cdrom.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cd_rom/cdrive_records.h"

struct TTrackEntry {
  int32_t nLba;         // logical block address of the track's start (FAD - 150)
  uint8_t uControlAdr;  // the drive's byte: ADR in the high nibble, control in the low
  uint8_t uReserved;    // the descriptor's first byte
};

constexpr size_t kMaxTrackEntries = 100;  // 99 tracks and the lead-out
constexpr int kRawSectorOk = 0;
constexpr int kRawSectorFailed = 1;

class Cdev_cdrom {
 public:
  // Opens the drive named by `path` ("d:" or "\\.\d:"): null when the path
  // is rejected. A drive that cannot be opened still gives an object, which
  // reads no table of contents and no sectors.
  static Cdev_cdrom* Create(const char* path);
  // Closes the device and frees the path.
  ~Cdev_cdrom();
  Cdev_cdrom(const Cdev_cdrom&) = delete;
  Cdev_cdrom& operator=(const Cdev_cdrom&) = delete;
  // A letter and ':', or "\\.\" followed by a letter and ':'.
  static bool IsValidPath(const char* text);

  // Opens the device of the path's letter; false only for a rejected path.
  bool Open();
  // Closes the descriptor (if any); the path stays for the next Open.
  void Close();
  // Reads the track table; false when the drive has none that holds up.
  bool ReadTrackTable();
  // The sessions, after the track table; the record is zeroed first.
  bool ReadFullTOC(CDrive::TInfoSession* out);
  // One raw sector (2,352 bytes): Mode 1 user data at byte 16, Mode 2 Form 1
  // at byte 24. kRawSectorFailed, after the "error" message, when it fails.
  int ReadRawSector(void* buffer, int lba);

  char* pszPath = nullptr;  // owned copy
  uint8_t bOpen = 0;
  uint8_t bTocRead = 0;
  int hDevice = -1;  // descriptor, -1 when nothing is open
  TTrackEntry aTracks[kMaxTrackEntries] = {};  // tracks first to last, then the lead-out
  uint8_t uTrackCount = 0;
  uint8_t uFirstTrack = 0;

 private:
  Cdev_cdrom() = default;
  // One session from the track table, for a drive without a usable full TOC.
  void SingleSession(CDrive::TInfoSession* out) const;
};
