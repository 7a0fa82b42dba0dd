// A stand-in for libcd_rom.so, linked as it is (the library's code with its
// own copies of the host layers, every name hidden) but for one entry: a read
// of a failing sector from the fake drive, which opens the library's box.
#include <cstdint>
#include <vector>

#include "cd_rom/fake_cd_drive.h"
#include "cd_rom/lla_cdrom.h"
#include "host/message_box.h"
#include "host/repeated_message.h"

namespace {

int g_iBoxes = 0;

void CountBox(const char*, const char*, host::MessageIcon) { ++g_iBoxes; }

}  // namespace

// The boxes this copy showed: one for the failed read.
extern "C" [[gnu::visibility("default")]] int ReadAFailingSector() {
  cd_test::FakeCdDrive drive;
  drive.disc = cd_test::FakeDisc{{{1, 4, 150}}, 150 + 4, cd_test::Bytes(4 * 2048, 0x5A)};
  drive.failingLbas = {1};
  host::ForgetMessageKinds();
  const host::MessageBoxSink previous = host::SetMessageBoxSink(CountBox);
  g_iBoxes = 0;
  Clla_cdrom* cdrom = Create_lla_cdrom();
  std::vector<uint8_t> dest(2 * 2048);
  if (cdrom->Init("d:") == E_OK) cdrom->ReadSectors(dest.data(), 150, 2, false, true);
  Destroy_lla_cdrom(cdrom);
  host::SetMessageBoxSink(previous);
  return g_iBoxes;
}
