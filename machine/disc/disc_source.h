// Disc sources: where the GD-ROM drive and the boot-ROM calls get the table
// of contents, the session list and 2,048-byte user-data sectors, addressed
// by frame address (FAD = logical block address + 150). The base class also
// carries a small read-only ISO9660 reader that works on any source through
// its own sector reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "cd_rom/cdrive_records.h"

class Clla_cdrom;

constexpr int kFadOffset = 150;            // FAD of logical block 0
constexpr uint32_t kSectorSize = 2048;     // user data per sector
constexpr uint32_t kIsoRecordSize = 34;    // a directory record with a 1-byte name
constexpr uint32_t kIpBinSize = 0x8000;

// A file opened by the ISO9660 reader.
struct IsoFile {
  uint32_t uExtent;    // first logical block
  uint32_t uPosition;  // byte position
  uint32_t uSize;      // data length in bytes
};

enum IsoEntryKind : int { kIsoFile = 0, kIsoDirectory = 1 };

class DiscSource {
 public:
  DiscSource() = default;
  DiscSource(const DiscSource&) = delete;
  DiscSource& operator=(const DiscSource&) = delete;

  // Sector reads return the bytes read into dest (count x 2,048 when every
  // sector was read) or a negative value; anything else than count x 2,048
  // is a failed read. The other int results are 0 for success.
  virtual ~DiscSource();
  // Returns whether the source was open.
  virtual bool Close();
  // Host order: each word byte-reversed from drive order.
  virtual int ReadTOC(CDrive::TDriveTOC* toc);
  // Drive order, as the GD-ROM drive hands it to the guest.
  virtual int ReadTOCHW(CDrive::TDriveTOC* toc);
  virtual int ReadInfoSession(CDrive::TInfoSession* info);
  virtual void Refresh();
  virtual int PauseAudio();
  virtual int SeekAudioMsf(uint8_t m, uint8_t s, uint8_t f);
  virtual int ReadSectors(void* dest, int fad, int count, bool mode2, bool flag);
  virtual bool IsLastLoadCompleted();
  virtual void AbortCommand();
  virtual int Reserved11();
  virtual int Reserved12(int value);

  bool IsOpen() const { return bOpen != 0; }

  // Slot ReadSectors under the recompiler's host-call bracket, which keeps
  // the guest's SSE control word away from the host file and device calls.
  int ReadSectorsHostCall(void* dest, int fad, int count, bool mode2, bool flag);

  // --- iso_reader.cpp: results 0 = success unless stated ----------------
  int IsoMount();
  // Loads the whole file, or its first destSize bytes when it is larger:
  // the bytes read, 0 when the file is not found, -1 when a read fails.
  int IsoLoadFile(const char* path, void* dest, size_t destSize);
  // The same into system RAM at a guest address, bounded by the RAM above it.
  int IsoLoadFile(const char* path, uint32_t guestAddress);
  int IsoOpenFile(const char* path, IsoFile* file);
  // Bytes copied (stops at the file's end), -1 when a sector read fails.
  int IsoReadFile(IsoFile* file, void* dest, int count);
  // The file's size, 0 when it is not found.
  uint32_t IsoFileSize(const char* path);
  // Reads the 32 KB "IP.BIN" into dest: 0, or nonzero when it is missing,
  // of another size or unreadable.
  int IsoLoadIpBin(void* dest);
  // Walks '/'-separated components from startRecord; kind applies to the
  // part after the last '/'.
  int IsoWalkPath(const char* path, int kind, const uint8_t* startRecord, uint8_t* outRecord);
  // Searches one directory (extent, size) for a component ending at '/' or
  // the end of the text.
  int IsoFindEntry(const char* component, int kind, uint32_t extent, uint32_t size,
                   uint8_t* outRecord);
  // FAD of the last track with control 4 of a host-order TOC, 0 for none.
  static uint32_t FindLastDataTrack(const CDrive::TDriveTOC& toc);

  uint8_t bOpen = 0;
  uint32_t uDataTrackFad = 0;  // FAD of the last data track, set by IsoMount
  uint8_t rootRecord[kIsoRecordSize] = {};
  uint32_t uRootExtent = 0;
  uint32_t uRootSize = 0;

 protected:
  // Closes the source and marks it open for the caller to fill in.
  void BeginOpen();

 private:
  // One sector of the reader, bracketed; false unless all 2,048 bytes came.
  bool ReadIsoSector(uint8_t* sector, uint64_t fad);
};

// An ISO9660 image file: one data track from FAD 150, sector n at file
// offset n x 2,048.
class ImageDiscSource : public DiscSource {
 public:
  ~ImageDiscSource() override;
  // 0, or 1 when the file cannot be opened or holds no ISO9660 volume
  // (the source is then closed).
  int Open(const char* path);

  bool Close() override;
  int ReadTOC(CDrive::TDriveTOC* toc) override;
  int ReadTOCHW(CDrive::TDriveTOC* toc) override;
  int ReadSectors(void* dest, int fad, int count, bool mode2, bool flag) override;

  std::FILE* pFile = nullptr;
  uint64_t uImageSize = 0;  // bytes, at open
};

// A real CD drive through the CD-ROM library.
class DriveDiscSource : public DiscSource {
 public:
  ~DriveDiscSource() override;
  // The library's TError: 0, or nonzero with the source closed.
  int Open(const char* drive);

  bool Close() override;
  int ReadTOC(CDrive::TDriveTOC* toc) override;
  int ReadTOCHW(CDrive::TDriveTOC* toc) override;
  int ReadInfoSession(CDrive::TInfoSession* info) override;
  void Refresh() override;
  int PauseAudio() override;
  int SeekAudioMsf(uint8_t m, uint8_t s, uint8_t f) override;
  int ReadSectors(void* dest, int fad, int count, bool mode2, bool flag) override;
  bool IsLastLoadCompleted() override;
  void AbortCommand() override;

  Clla_cdrom* pCdrom = nullptr;  // null whenever the source is closed
};

extern ImageDiscSource g_ImageDiscSource;
extern DriveDiscSource g_DriveDiscSource;
extern DiscSource* g_pDiscSource;  // the current source, null until start-up sets it
