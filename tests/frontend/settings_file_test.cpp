#include "frontend/settings_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/settings.h"
#include "support/temp_dir.h"

namespace {

void ResetSettings() {
  std::strcpy(g_szDrive, "g:");
  g_uCableType = 0;
  g_bUseZWrite = 0;
  g_bUseAlphaTestZWrite = 0;
  g_bSettingsFound = 1;
}

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSettings(); }
  void TearDown() override { ResetSettings(); }
  TempWorkingDir dir_;
};

TEST_F(SettingsFileTest, RoundTripThroughTheFile) {
  std::strcpy(g_szDrive, "e:");
  g_uCableType = 2;
  g_bUseZWrite = 1;
  g_bUseAlphaTestZWrite = 1;
  WriteSettings();
  const std::vector<unsigned char> expected = {1, 0, 0, 0, 'e', 0, 0, 0,
                                               2, 0, 0, 0, 1,   1, 0, 0};
  EXPECT_EQ(ReadFileBytes(kSettingsFileName), expected);

  ResetSettings();
  ReadSettings();
  EXPECT_STREQ(g_szDrive, "e:");
  EXPECT_EQ(g_uCableType, 2);
  EXPECT_EQ(g_bUseZWrite, 1);
  EXPECT_EQ(g_bUseAlphaTestZWrite, 1);
  EXPECT_EQ(g_bSettingsFound, 1);
}

// Only the 1-byte form and a whole record of version 1 are taken; anything
// else leaves every default.
TEST_F(SettingsFileTest, ReadsOnlyWholeKnownRecords) {
  const std::vector<unsigned char> full = {1, 0, 0, 0, 'f', 9, 9, 9, 2, 7, 7, 7, 1, 1, 9, 9};
  std::vector<unsigned char> version2 = full;
  version2[0] = 2;
  std::vector<unsigned char> longer = full;
  longer.resize(24, 0xEE);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* drive;
    uint8_t cable;
    uint8_t zwrite;
  };
  const Case cases[] = {
      {"one byte", {'e'}, "e:", 0, 0},
      {"one capital letter", {'E'}, "E:", 0, 0},
      // The 1-byte form takes only a letter as the drive.
      {"one digit", {'7'}, "g:", 0, 0},
      {"one newline", {'\n'}, "g:", 0, 0},
      {"one zero byte", {0}, "g:", 0, 0},
      {"one high byte", {0xE9}, "g:", 0, 0},
      {"whole record", full, "f:", 2, 1},
      {"longer than a record", longer, "f:", 2, 1},
      {"truncated record", std::vector<unsigned char>(full.begin(), full.begin() + 12), "g:", 0, 0},
      {"version only", {1, 0, 0, 0}, "g:", 0, 0},
      {"empty", {}, "g:", 0, 0},
      {"version 2", version2, "g:", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSettings();
    WriteFileBytes(kSettingsFileName, c.bytes);
    ReadSettings();
    EXPECT_STREQ(g_szDrive, c.drive);
    EXPECT_EQ(g_uCableType, c.cable);
    EXPECT_EQ(g_bUseZWrite, c.zwrite);
    EXPECT_EQ(g_bUseAlphaTestZWrite, c.zwrite);
    EXPECT_EQ(g_bSettingsFound, 1);
  }
}

TEST_F(SettingsFileTest, MissingFileKeepsDefaultsAndIsNoted) {
  ReadSettings();
  EXPECT_EQ(g_bSettingsFound, 0);
  EXPECT_STREQ(g_szDrive, "g:");
}

}  // namespace
