/*
 * Maps drive letters to /dev/sr nodes and asks the driver behind a node whether it is a CD-ROM
 * drive.
 */
#include "host/cd_drives.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace host {

std::string CdDevicePath(char letter) {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  if (letter < kFirstCdDriveLetter || letter > 'z') return {};
  // 'D' and 'd' give /dev/sr0, 'f' gives /dev/sr2.
  return "/dev/sr" + std::to_string(letter - kFirstCdDriveLetter);
}

bool IsCdRomDrive(char letter) {
  const std::string path = CdDevicePath(letter);
  if (path.empty()) return false;
  // Non-blocking, so an empty drive opens too.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  const bool isCd = ioctl(fd, CDROM_GET_CAPABILITY, 0) >= 0;
  close(fd);
  return isCd;
}

}  // namespace host
