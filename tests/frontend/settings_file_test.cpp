/*
 * Checks the settings file from both sides: the 16 bytes that WriteSettings produces, and which
 * contents ReadSettings accepts. Both work on global settings, so each test sets the globals,
 * makes the call and then looks at the globals or the file. The fixture resets them around each
 * test and gives it a temporary working directory.
 */
#include "frontend/settings_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/settings.h"
#include "support/file_forms.h"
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
  // The version takes the first four bytes, the drive letter is at offset 4, the cable type at 8
  // and the two ZWrite flags at 12 and 13. The rest is written as zero.
  const std::vector<unsigned char> expected = {1, 0, 0, 0, 'e', 0, 0, 0,
                                               2, 0, 0, 0, 1,   1, 0, 0};
  EXPECT_EQ(ReadFileBytes(kSettingsFileName), expected);

  // Without this reset the checks below would pass on the values still in memory, even if nothing
  // were read.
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
  // The 9s and 7s are nonzero filler: a cable field of 2, 7, 7, 7 must still read as 2, and the
  // bytes after the drive letter must not reach g_szDrive.
  const std::vector<unsigned char> full = {1, 0, 0, 0, 'f', 9, 9, 9, 2, 7, 7, 7, 1, 1, 9, 9};
  std::vector<unsigned char> version2 = full;
  version2[0] = 2;
  std::vector<unsigned char> longer = full;
  // Bytes past the sixteenth are ignored, so this reads the same as the plain record.
  longer.resize(24, 0xEE);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* drive;
    uint8_t cable;
    // Expected for both ZWrite flags, which are equal in every case here.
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
    // A file whose contents are refused still counts as found.
    EXPECT_EQ(g_bSettingsFound, 1);
  }
}

// The file is replaced as the images are: whatever the user left under its
// name keeps its bytes, type and mode, a link to a regular file is written
// through, and each refusal is one line, said once. A file that cannot be
// read counts as missing.
TEST_F(SettingsFileTest, WritingKeepsWhatTheUserLeftUnderTheName) {
  for (const FileFormCase& c : AllFileForms()) {
    SCOPED_TRACE(c.label);
    ResetSettings();
    // A fresh directory for each form, so that files left by one don't affect the next.
    TempWorkingDir dir;
    if (!MakeFileForm(kSettingsFileName, c.form)) continue;
    std::vector<std::pair<std::string, FileState>> kept;
    // Recorded before the first read or write, so the comparison afterwards covers both.
    for (const std::string& path : KeptPaths(kSettingsFileName, c.form)) kept.emplace_back(path, LookAt(path));

    testing::internal::CaptureStderr();
    ReadSettings();
    g_uCableType = 2;
    WriteSettings();
    // Writing twice shows whether a refusal is repeated: the file name may appear only once in the
    // captured text.
    WriteSettings();
    const std::string err = testing::internal::GetCapturedStderr();

    for (const auto& [path, state] : kept) EXPECT_TRUE(LookAt(path) == state) << path << " changed";
    EXPECT_EQ(Occurrences(err, kSettingsFileName), c.refused ? 1u : 0u) << err;
    // A planted temporary counts as missing when read, yet the write that follows must succeed and
    // leave no temporary behind.
    const bool readable = c.form != FileForm::kLinkToDevice && c.form != FileForm::kFifo &&
                          c.form != FileForm::kDirectory && c.form != FileForm::kPlantedTemporary;
    EXPECT_EQ(g_bSettingsFound, readable ? 1 : 0);
    // The defaults with only the cable type, at offset 8, changed to 2.
    const std::vector<unsigned char> written = {1, 0, 0, 0, 'g', 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    if (c.form == FileForm::kLinkToRegular) {
      EXPECT_EQ(ReadFileBytes("user-velorund.cfg"), written);
    }
    if (c.form == FileForm::kPlantedTemporary) {
      EXPECT_EQ(ReadFileBytes(kSettingsFileName), written);
      EXPECT_TRUE(LeftTemporaries(kSettingsFileName).empty());
    }
  }
}

TEST_F(SettingsFileTest, MissingFileKeepsDefaultsAndIsNoted) {
  // ResetSettings left g_bSettingsFound at 1, so the 0 must come from this read.
  ReadSettings();
  EXPECT_EQ(g_bSettingsFound, 0);
  EXPECT_STREQ(g_szDrive, "g:");
}

}  // namespace
