// A CD drive's device node as the CD-ROM library reads it: open by drive
// letter, MMC commands (READ TOC, READ CD, SEEK) and the drive's status,
// pause and seek. Every call reaches the device through the seam of
// host/cd_device_calls.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

constexpr int kNoCdDevice = -1;
constexpr size_t kCdTocSize = 804;          // READ TOC format 0: header and 100 descriptors
constexpr size_t kCdFullTocSize = 1093;     // format 2: header and 99 descriptors
constexpr size_t kCdRawSectorSize = 2352;   // sync, header, data, EDC/ECC
constexpr unsigned kCdCommandTimeoutMs = 60000;

// The letter's device (host::CdDevicePath) opened read-only, else read-write,
// both non-blocking so a drive with no disc opens too; kNoCdDevice when the
// letter names no device or neither open succeeds.
int OpenCdDrive(char letter);
// Ignores kNoCdDevice.
void CloseCdDrive(int fd);

// The reply into `reply` (zeroed by the caller); the bytes the drive
// transferred, or -1 when the command failed.
int ReadCdToc(int fd, uint8_t* reply, size_t size);      // format 0, MSF
int ReadCdFullToc(int fd, uint8_t* reply, size_t size);  // format 2 from session 1
// One raw sector of kCdRawSectorSize bytes: false when it could not be read.
bool ReadCdRawSector(int fd, uint32_t lba, uint8_t* sector);
// A disc is in the drive, readable, and the same since the last check.
bool IsCdDiscReady(int fd);
// Results are not reported: a drive may refuse either.
void PauseCdAudio(int fd);
void SeekCd(int fd, uint32_t lba);

}  // namespace host
