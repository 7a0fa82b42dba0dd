// The one seam between the CD drive layer and the kernel: open, close, SG_IO
// and the cdrom ioctls. Tests install a fake drive here; the CD-ROM library
// does not export the setter. Also the command blocks and SG_IO headers the
// layer sends, built apart so they can be checked byte by byte.
#pragma once

#include <scsi/sg.h>

#include <cstddef>
#include <cstdint>

namespace host {

class CdDeviceCalls {
 public:
  virtual ~CdDeviceCalls() = default;
  virtual int Open(const char* path, int flags) = 0;
  virtual int Close(int fd) = 0;
  // ioctl(fd, SG_IO, header)
  virtual int SgIo(int fd, sg_io_hdr_t* header) = 0;
  // ioctl(fd, request, argument) for the cdrom requests
  virtual int Control(int fd, unsigned long request, long argument) = 0;
};

// Routes every device call to `calls` (null: the kernel's again); returns
// the previous seam.
CdDeviceCalls* SetCdDeviceCalls(CdDeviceCalls* calls);

// A SCSI command descriptor block.
struct CdCommand {
  uint8_t bytes[12];
  uint8_t length;
};

constexpr uint8_t kReadTocOpcode = 0x43;  // READ TOC/PMA/ATIP
constexpr uint8_t kReadCdOpcode = 0xBE;
constexpr uint8_t kSeek10Opcode = 0x2B;
constexpr uint8_t kTocFormatTracks = 0;
constexpr uint8_t kTocFormatFullToc = 2;
constexpr size_t kCdSenseSize = 32;

// READ TOC with MSF addresses; `number` is the track (format 0) or the
// session (format 2) to start from.
CdCommand ReadTocCommand(uint8_t format, uint8_t number, uint16_t allocation);
// READ CD of one sector: any sector type, sync, headers, user data, EDC/ECC.
CdCommand ReadCdCommand(uint32_t lba);
CdCommand Seek10Command(uint32_t lba);

// An SG_IO header for `command` reading `length` bytes into `data` (no data
// phase when length is 0), with a sense buffer.
sg_io_hdr_t MakeSgIoHeader(CdCommand& command, void* data, size_t length, uint8_t* sense,
                           unsigned timeoutMs);
// The ioctl succeeded and the device, the host adapter and the driver all
// report good status.
bool SgIoSucceeded(int ioctlResult, const sg_io_hdr_t& header);

}  // namespace host
