// The built libcd_rom.so: the programs load it from beside them, it exports
// exactly the library's names, and those run.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "cd_rom/lla_cdrom.h"
#include "host/message_box.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBin = fs::path(VELORUND_BINARY_DIR) / "bin";
const fs::path kLibrary = kBin / "libcd_rom.so";

std::string Output(const std::vector<std::string>& argv) {
  std::vector<std::string> bounded = {"/usr/bin/timeout", "60"};
  bounded.insert(bounded.end(), argv.begin(), argv.end());
  const ProcessResult result = RunProcess(bounded);
  EXPECT_EQ(result.exitCode, 0) << argv[0] << ": " << result.err;
  return result.out;
}

TEST(CdRomLibrary, TheProgramsLoadItFromBesideThem) {
  for (const char* program : {"velorund", "velorund_headless", "velorund_oldgfx"}) {
    if (!fs::exists(kBin / program)) continue;  // velorund_oldgfx comes later
    SCOPED_TRACE(program);
    const std::string out = Output({"ldd", (kBin / program).string()});
    const std::string expected = "libcd_rom.so => " + fs::canonical(kLibrary).string() + " ";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
  }
}

TEST(CdRomLibrary, ExportsExactlyItsNames) {
  std::istringstream out(Output({"nm", "-D", "--defined-only", "-C", kLibrary.string()}));
  std::set<std::string> names;
  for (std::string line; std::getline(out, line);) {
    const size_t name = line.find(' ', line.find(' ') + 1);  // after the address and the type
    if (name != std::string::npos) names.insert(line.substr(name + 1));
  }
  const std::set<std::string> expected = {
      "Create_lla_cdrom()",
      "Destroy_lla_cdrom(Clla_cdrom*)",
      "Clla_cdrom::Clla_cdrom()",
      "Clla_cdrom::~Clla_cdrom()",
      "Clla_cdrom::Init(char const*)",
      "Clla_cdrom::End()",
      "Clla_cdrom::ReadTOCHW(CDrive::TDriveTOC*)",
      "Clla_cdrom::ReadInfoSession(CDrive::TInfoSession*)",
      "Clla_cdrom::ReadSectors(void*, int, int, bool, bool)",
      "Clla_cdrom::Refresh()",
      "Clla_cdrom::PauseAudio()",
      "Clla_cdrom::seek_audio_msf(unsigned char, unsigned char, unsigned char)",
      "Clla_cdrom::AbortCommand()",
      "Clla_cdrom::IsOk() const",
      "Clla_cdrom::IsLastLoadCompleted() const",
      "Clla_cdrom::ReadTOCHWInternal(CDrive::TDriveTOC*)",
      "Clla_cdrom::ResetTOC()",
      "Clla_cdrom::InvalidateToc()",
      "Ccd_rom::Ccd_rom()",
      "Ccd_rom::operator=(Ccd_rom const&)",
      "fncd_rom()",
      "ncd_rom",
  };
  EXPECT_EQ(names, expected);
}

// Through the library's own code: the vestigial exports, and a rejected
// drive path that is made, refused and freed.
TEST(CdRomLibrary, ItsExportsRun) {
  void* library = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto* fncd = reinterpret_cast<int (*)()>(dlsym(library, "_Z8fncd_romv"));
  auto* ncd = static_cast<int*>(dlsym(library, "ncd_rom"));
  auto* create = reinterpret_cast<Clla_cdrom* (*)()>(dlsym(library, "_Z16Create_lla_cdromv"));
  auto* destroy = reinterpret_cast<void (*)(Clla_cdrom*)>(dlsym(library, "_Z17Destroy_lla_cdromP10Clla_cdrom"));
  auto* init = reinterpret_cast<TError (*)(Clla_cdrom*, const char*)>(dlsym(library, "_ZN10Clla_cdrom4InitEPKc"));
  ASSERT_TRUE(fncd && ncd && create && destroy && init);
  EXPECT_EQ(fncd(), 42);
  EXPECT_EQ(*ncd, 0);
  Clla_cdrom* cdrom = create();
  ASSERT_NE(cdrom, nullptr);
  EXPECT_EQ(init(cdrom, "1:"), E_NO_DRIVE);
  destroy(cdrom);
  destroy(nullptr);
  dlclose(library);
}

int g_iHooksRun = 0;
void CountHook() { ++g_iHooksRun; }

// A library that carries its own copy of the box, as this one does, runs the
// program's hook before each box it opens, so that a box left open holds
// no save back. A stand-in linked as the library is reads a failing sector
// from the fake drive, which opens its box.
TEST(CdRomLibrary, ItsBoxesRunTheProgramsHookFirst) {
  host::SetBeforeMessageBox(CountHook);
  void* probe = dlopen(CD_LIBRARY_PROBE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(probe, nullptr) << dlerror();
  auto* read = reinterpret_cast<int (*)()>(dlsym(probe, "ReadAFailingSector"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read(), 1) << "boxes";
  EXPECT_EQ(g_iHooksRun, 1);
  host::SetBeforeMessageBox(nullptr);
  dlclose(probe);
}

}  // namespace
