/*
 * Checks that WriteDebugLog creates no file while g_bDebugLog is 0, then appends lines of limited
 * length.
 */
#include "common/debug_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

TEST(DebugLogTest, SilentUntilSwitchedOnThenBounded) {
  TempWorkingDir dir;
  WriteDebugLog("WARNING_L1::HWRegisters::ReadWord at %08X", 0x005F6900u);
  EXPECT_FALSE(std::filesystem::exists("kk2.txt"));

  g_bDebugLog = 1;
  WriteDebugLog("INFO::SystemBIOS::Call %s", "menu");
  // Of the 5000 characters 2999 are kept, and the line ending still follows them.
  WriteDebugLog("%s", std::string(5000, 'x').c_str());
  g_bDebugLog = 0;
  const auto bytes = ReadFileBytes("kk2.txt");
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text, "INFO::SystemBIOS::Call menu\n\r" + std::string(2999, 'x') + "\n\r");
}

}  // namespace
