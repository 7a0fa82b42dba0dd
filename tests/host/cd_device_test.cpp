// The CD drive layer's command blocks against the MMC layouts, typed here
// byte by byte, the SG_IO header it sends, and how it opens a drive.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cd_device.h"
#include "host/cd_device_calls.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Cuts the command's byte array at its length field, so a comparison checks the block's length
// along with its bytes.
Bytes BytesOf(const host::CdCommand& command) { return Bytes(command.bytes, command.bytes + command.length); }

// Multi-byte fields are checked most significant byte first: an allocation length of 804 is 0x0324
// and goes out as 03 24, and 1093 is 0x0445, sent as 04 45.
TEST(CdDevice, CommandBlocksFollowTheMmcLayouts) {
  const struct {
    const char* what;
    host::CdCommand command;
    Bytes expected;
  } cases[] = {
      // READ TOC/PMA/ATIP: opcode, MSF bit, format, 3 reserved, track/session,
      // allocation length (2, MSB first), control.
      {"TOC format 0", host::ReadTocCommand(0, 0, 804), {0x43, 0x02, 0x00, 0, 0, 0, 0x00, 0x03, 0x24, 0x00}},
      {"TOC format 2", host::ReadTocCommand(2, 1, 1093), {0x43, 0x02, 0x02, 0, 0, 0, 0x01, 0x04, 0x45, 0x00}},
      // READ CD: opcode, sector type, LBA (4, MSB first), transfer length (3),
      // sync/header/user data/EDC-ECC flags, subchannel, control.
      {"READ CD", host::ReadCdCommand(0x12345678),
       {0xBE, 0x00, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x01, 0xF8, 0x00, 0x00}},
      {"READ CD of LBA 0", host::ReadCdCommand(0), {0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0xF8, 0, 0}},
      // SEEK(10): opcode, reserved, LBA (4, MSB first), 3 reserved, control.
      {"SEEK(10)", host::Seek10Command(0x00A1B2C3), {0x2B, 0x00, 0x00, 0xA1, 0xB2, 0xC3, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(BytesOf(c.command), c.expected) << c.what;
}

TEST(CdDevice, SgIoHeaderReadsIntoTheBufferWithSense) {
  host::CdCommand command = host::ReadCdCommand(16);
  uint8_t sector[host::kCdRawSectorSize];
  uint8_t sense[host::kCdSenseSize];
  // The header points at the caller's command, buffer and sense arrays instead of copying them, so
  // all three have to outlive it; that is why the command is a named local.
  const sg_io_hdr_t in = host::MakeSgIoHeader(command, sector, sizeof sector, sense, 60000);
  EXPECT_EQ(in.interface_id, 'S');
  EXPECT_EQ(in.dxfer_direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(in.cmd_len, 12);
  EXPECT_EQ(in.cmdp, command.bytes);
  EXPECT_EQ(in.dxfer_len, 2352u);
  EXPECT_EQ(in.dxferp, sector);
  EXPECT_EQ(in.sbp, sense);
  EXPECT_EQ(in.mx_sb_len, host::kCdSenseSize);
  EXPECT_EQ(in.timeout, 60000u);
  EXPECT_EQ(in.iovec_count, 0);

  // A seek moves no data: with a null buffer and length 0 the direction must be NONE. The command
  // length is now 10 where READ CD had 12, so it has to come from the command.
  host::CdCommand seek = host::Seek10Command(5);
  const sg_io_hdr_t none = host::MakeSgIoHeader(seek, nullptr, 0, sense, 60000);
  EXPECT_EQ(none.dxfer_direction, SG_DXFER_NONE);
  EXPECT_EQ(none.cmd_len, 10);
  EXPECT_EQ(none.dxfer_len, 0u);
}

// A return of 0 from the ioctl does not yet mean that the command worked. Each failing row sets a
// single field, so leaving out one of the four checks breaks exactly one row.
TEST(CdDevice, SuccessNeedsTheIoctlAndEveryStatus) {
  const struct {
    int ioctl;
    uint8_t status;
    uint16_t host;
    uint16_t driver;
    bool ok;
  } cases[] = {
      {0, 0, 0, 0, true},
      {-1, 0, 0, 0, false},
      {0, 0x02, 0, 0, false},     // CHECK CONDITION
      {0, 0, 0x0003, 0, false},   // DID_TIME_OUT
      {0, 0, 0, 0x08, false},     // DRIVER_SENSE
  };
  for (const auto& c : cases) {
    sg_io_hdr_t header = {};
    header.status = c.status;
    header.host_status = c.host;
    header.driver_status = c.driver;
    EXPECT_EQ(host::SgIoSucceeded(c.ioctl, header), c.ok) << c.ioctl << " " << int(c.status) << " "
                                                          << c.host << " " << c.driver;
  }
}

// Records the opens; `refused` flags are turned away.
class OpenRecorder final : public host::CdDeviceCalls {
 public:
  // Installs itself for its own lifetime and puts the previous calls back at the end, so the
  // braces around each case below give it a fresh record.
  OpenRecorder() : previous_(host::SetCdDeviceCalls(this)) {}
  ~OpenRecorder() override { host::SetCdDeviceCalls(previous_); }
  int Open(const char* path, int flags) override {
    opens.push_back({path, flags});
    // Only the access mode is compared, whatever other flags come along. The default of -1 matches
    // no masked mode, so nothing is refused; O_RDONLY is 0 and could not serve as "none".
    if (path != existing || (flags & O_ACCMODE) == refused) return -1;
    return 7;
  }
  int Close(int fd) override {
    closed.push_back(fd);
    return 0;
  }
  int SgIo(int, sg_io_hdr_t*) override { return -1; }
  int Control(int, unsigned long, long) override { return -1; }

  struct Call {
    std::string path;
    int flags;
  };
  std::string existing = "/dev/sr0";
  int refused = -1;
  std::vector<Call> opens;
  std::vector<int> closed;

 private:
  host::CdDeviceCalls* previous_;
};

TEST(CdDevice, OpensReadOnlyThenReadWriteNonBlocking) {
  constexpr int kFlags = O_NONBLOCK | O_CLOEXEC;
  {
    OpenRecorder calls;
    EXPECT_EQ(host::OpenCdDrive('d'), 7);
    ASSERT_EQ(calls.opens.size(), 1u);
    EXPECT_EQ(calls.opens[0].path, "/dev/sr0");
    EXPECT_EQ(calls.opens[0].flags, O_RDONLY | kFlags);
    host::CloseCdDrive(7);
    // Closing the "no device" value must not reach Close: the record below holds 7 alone.
    host::CloseCdDrive(host::kNoCdDevice);
    EXPECT_EQ(calls.closed, std::vector<int>{7});
  }
  {
    OpenRecorder calls;
    calls.refused = O_RDONLY;
    EXPECT_EQ(host::OpenCdDrive('D'), 7);
    ASSERT_EQ(calls.opens.size(), 2u);
    EXPECT_EQ(calls.opens[1].flags, O_RDWR | kFlags);
  }
  {
    OpenRecorder calls;
    EXPECT_EQ(host::OpenCdDrive('e'), host::kNoCdDevice);  // /dev/sr1 is not there
    // Two opens, since the read-write attempt follows the failed read-only one even for a missing
    // path.
    EXPECT_EQ(calls.opens.size(), 2u);
    EXPECT_EQ(calls.opens[0].path, "/dev/sr1");
  }
  {
    OpenRecorder calls;
    // Drive letters start at 'd' for sr0, so 'c' is the last one below the range; the digit and
    // the colon are not letters.
    for (char letter : {'a', 'c', '1', ':'}) EXPECT_EQ(host::OpenCdDrive(letter), host::kNoCdDevice);
    EXPECT_TRUE(calls.opens.empty());  // those letters name no device
  }
}

}  // namespace
