/*
 * Talks to a CD drive through its device node. The read and seek functions build a command block,
 * and Send wraps it in an SG_IO header, runs it and turns the outcome into a byte count or -1.
 * Status and pause use plain cdrom ioctls instead. Every device call goes through g_pCalls, which
 * SetCdDeviceCalls can point elsewhere.
 */
#include "host/cd_device.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "host/cd_device_calls.h"
#include "host/cd_drives.h"

namespace host {
namespace {

class KernelCdDeviceCalls final : public CdDeviceCalls {
 public:
  int Open(const char* path, int flags) override { return open(path, flags); }
  int Close(int fd) override { return close(fd); }
  int SgIo(int fd, sg_io_hdr_t* header) override { return ioctl(fd, SG_IO, header); }
  int Control(int fd, unsigned long request, long argument) override {
    return ioctl(fd, request, argument);
  }
};

KernelCdDeviceCalls g_kernelCalls;
CdDeviceCalls* g_pCalls = &g_kernelCalls;

void PutBigEndian32(uint8_t* bytes, uint32_t value) {
  bytes[0] = static_cast<uint8_t>(value >> 24);
  bytes[1] = static_cast<uint8_t>(value >> 16);
  bytes[2] = static_cast<uint8_t>(value >> 8);
  bytes[3] = static_cast<uint8_t>(value);
}

// Runs `command`; the bytes transferred, or -1.
int Send(int fd, CdCommand command, void* data, size_t length) {
  if (fd == kNoCdDevice) return -1;
  uint8_t sense[kCdSenseSize] = {};
  sg_io_hdr_t header = MakeSgIoHeader(command, data, length, sense, kCdCommandTimeoutMs);
  if (!SgIoSucceeded(g_pCalls->SgIo(fd, &header), header)) return -1;
  // The residue is the part of the request that was not transferred: 804 bytes asked with 784 left
  // over gives 20. A residue outside 0 to length is ignored and the full length reported.
  if (header.resid < 0 || static_cast<size_t>(header.resid) > length) return static_cast<int>(length);
  return static_cast<int>(length - static_cast<size_t>(header.resid));
}

}  // namespace

CdDeviceCalls* SetCdDeviceCalls(CdDeviceCalls* calls) {
  CdDeviceCalls* previous = g_pCalls;
  g_pCalls = calls != nullptr ? calls : &g_kernelCalls;
  return previous;
}

// The allocation length goes high byte first into bytes 7 and 8: 804 is 0x0324, sent as 0x03,
// 0x24.
CdCommand ReadTocCommand(uint8_t format, uint8_t number, uint16_t allocation) {
  constexpr uint8_t kMsf = 0x02;
  return {{kReadTocOpcode, kMsf, format, 0, 0, 0, number, static_cast<uint8_t>(allocation >> 8),
           static_cast<uint8_t>(allocation), 0},
          10};
}

CdCommand ReadCdCommand(uint32_t lba) {
  constexpr uint8_t kAnySectorType = 0x00;
  constexpr uint8_t kOneBlock = 1;
  constexpr uint8_t kWholeSector = 0xF8;  // sync, all headers, user data, EDC/ECC
  CdCommand command = {{kReadCdOpcode, kAnySectorType, 0, 0, 0, 0, 0, 0, kOneBlock, kWholeSector, 0, 0},
                       12};
  // The sector address fills bytes 2 to 5, high byte first: LBA 256 becomes 00 00 01 00.
  PutBigEndian32(&command.bytes[2], lba);
  return command;
}

CdCommand Seek10Command(uint32_t lba) {
  CdCommand command = {{kSeek10Opcode}, 10};
  PutBigEndian32(&command.bytes[2], lba);
  return command;
}

// The header only points at the command, data and sense buffers, so all three must outlive the
// ioctl. That is why the command comes by reference: Send passes its own copy, which lives until
// the call is done.
sg_io_hdr_t MakeSgIoHeader(CdCommand& command, void* data, size_t length, uint8_t* sense,
                           unsigned timeoutMs) {
  sg_io_hdr_t header = {};
  header.interface_id = 'S';
  header.dxfer_direction = length != 0 ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
  header.cmd_len = command.length;
  header.cmdp = command.bytes;
  header.dxfer_len = static_cast<unsigned>(length);
  header.dxferp = length != 0 ? data : nullptr;
  header.mx_sb_len = static_cast<unsigned char>(kCdSenseSize);
  header.sbp = sense;
  header.timeout = timeoutMs;
  return header;
}

// The ioctl can return 0 although the drive refused the command, so the three status fields in the
// header count as well.
bool SgIoSucceeded(int ioctlResult, const sg_io_hdr_t& header) {
  return ioctlResult == 0 && header.status == 0 && header.host_status == 0 &&
         header.driver_status == 0;
}

int OpenCdDrive(char letter) {
  const std::string path = CdDevicePath(letter);
  if (path.empty()) return kNoCdDevice;
  // The descriptor must not reach the programs the emulator starts (xdg-open).
  int fd = g_pCalls->Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fd = g_pCalls->Open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  return fd < 0 ? kNoCdDevice : fd;
}

void CloseCdDrive(int fd) {
  if (fd != kNoCdDevice) g_pCalls->Close(fd);
}

int ReadCdToc(int fd, uint8_t* reply, size_t size) {
  return Send(fd, ReadTocCommand(kTocFormatTracks, 0, static_cast<uint16_t>(size)), reply, size);
}

int ReadCdFullToc(int fd, uint8_t* reply, size_t size) {
  return Send(fd, ReadTocCommand(kTocFormatFullToc, 1, static_cast<uint16_t>(size)), reply, size);
}

// A short transfer counts as a failure, since the caller relies on a whole sector.
bool ReadCdRawSector(int fd, uint32_t lba, uint8_t* sector) {
  return Send(fd, ReadCdCommand(lba), sector, kCdRawSectorSize) == static_cast<int>(kCdRawSectorSize);
}

bool IsCdDiscReady(int fd) {
  if (fd == kNoCdDevice) return false;
  // The media check runs only once the drive reports a disc, so a change is not asked about while
  // the drive is still empty or loading. An ioctl error fails either comparison and reads as not
  // ready.
  return g_pCalls->Control(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT) == CDS_DISC_OK &&
         g_pCalls->Control(fd, CDROM_MEDIA_CHANGED, CDSL_CURRENT) == 0;
}

void PauseCdAudio(int fd) {
  if (fd != kNoCdDevice) g_pCalls->Control(fd, CDROMPAUSE, 0);
}

void SeekCd(int fd, uint32_t lba) { Send(fd, Seek10Command(lba), nullptr, 0); }

}  // namespace host
