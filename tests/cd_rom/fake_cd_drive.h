// A CD drive behind the device seam, answering the commands as a drive
// would: READ TOC formats 0 and 2 built from a scripted disc (or given
// bytes, for malformed replies), READ CD in the raw Mode 1 or Mode 2 Form 1
// layout around the disc's 2,048-byte sectors, SEEK, and the cdrom status
// ioctls. It records what it was asked and counts open descriptors.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/cd_device.h"
#include "host/cd_device_calls.h"

namespace cd_test {

using Bytes = std::vector<uint8_t>;

struct FakeTrack {
  uint8_t number;
  uint8_t control;  // 4 data, 0 audio
  uint32_t fad;
  uint8_t session = 1;
};

struct FakeDisc {
  std::vector<FakeTrack> tracks;  // in order
  uint32_t leadOutFad;            // the last session's
  Bytes sectors;                  // user data of LBA 0 on, 2,048 bytes each
  bool mode2 = false;             // raw layout: Mode 2 Form 1, else Mode 1
  uint8_t leadOutControl = 4;
  uint8_t adr = 1;
};

// MSF bytes of a frame address.
inline void PutMsf(uint8_t* out, uint32_t fad) {
  out[0] = static_cast<uint8_t>(fad / (60 * 75));
  out[1] = static_cast<uint8_t>(fad / 75 % 60);
  out[2] = static_cast<uint8_t>(fad % 75);
}

class FakeCdDrive final : public host::CdDeviceCalls {
 public:
  FakeCdDrive();
  ~FakeCdDrive() override;
  FakeCdDrive(const FakeCdDrive&) = delete;
  FakeCdDrive& operator=(const FakeCdDrive&) = delete;

  int Open(const char* path, int flags) override;
  int Close(int fd) override;
  int SgIo(int fd, sg_io_hdr_t* header) override;
  int Control(int fd, unsigned long request, long argument) override;

  // The replies a drive gives for this disc.
  static Bytes TocReply(const FakeDisc& disc);
  static Bytes FullTocReply(const FakeDisc& disc);
  static Bytes RawSector(const FakeDisc& disc, uint32_t lba);

  // --- the script ---------------------------------------------------------
  std::optional<FakeDisc> disc;           // none: the drive is empty
  std::set<std::string> devices = {"/dev/sr0"};
  bool refuseReadOnly = false;            // an O_RDONLY open fails
  std::optional<Bytes> tocBytes;          // replaces the format 0 reply
  std::optional<Bytes> fullTocBytes;      // replaces the format 2 reply
  bool failFullToc = false;
  std::set<uint32_t> failingLbas;
  bool mediaChanged = false;              // reported once, then cleared

  // --- what was asked -----------------------------------------------------
  struct OpenCall {
    std::string path;
    int flags;
  };
  std::vector<OpenCall> opens;
  std::vector<Bytes> commands;  // every CDB
  std::vector<uint32_t> readLbas;
  std::vector<uint32_t> seekLbas;
  int pauses = 0;
  int closes = 0;
  std::set<int> openDescriptors;

 private:
  host::CdDeviceCalls* previous_;
  int nextDescriptor_ = 100;
};

}  // namespace cd_test
