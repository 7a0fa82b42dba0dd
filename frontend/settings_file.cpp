/*
 * Moves the settings globals to and from a small file of fixed size. ReadSettings takes either a
 * one-byte drive letter or a full versioned record, and leaves the settings at their present
 * values for anything else; WriteSettings writes the full record.
 */
#include "frontend/settings_file.h"

#include <cstdio>
#include <cstring>

#include "frontend/settings.h"
#include "host/saved_file.h"

namespace {

constexpr size_t kDriveOffset = 4;
constexpr size_t kCableTypeOffset = 8;
constexpr size_t kZWriteOffset = 12;
constexpr size_t kAlphaTestZWriteOffset = 13;

host::SavedFile g_SettingsFile{kSettingsFileName, kSettingsFileSize};

void SetDriveLetter(char letter) {
  std::snprintf(g_szDrive, sizeof g_szDrive, "%c:", letter);
}

}  // namespace

void ReadSettings() {
  std::FILE* file = g_SettingsFile.Open();
  if (file == nullptr) {
    g_bSettingsFound = 0;
    return;
  }
  uint8_t record[kSettingsFileSize];
  // The read stops at the record's size, so a longer file is taken as a whole record.
  const size_t size = std::fread(record, 1, sizeof record, file);
  std::fclose(file);

  if (size == 1) {
    // The short form is a drive letter alone; any other byte is no drive.
    const uint8_t letter = record[0];
    if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))
      SetDriveLetter(static_cast<char>(letter));
    return;
  }
  // Only a whole record of the known version is taken.
  uint32_t version = 0;
  if (size < sizeof record) return;
  std::memcpy(&version, record, sizeof version);
  if (version != kSettingsVersion) return;
  SetDriveLetter(static_cast<char>(record[kDriveOffset]));
  // WriteSettings stores four bytes here and this takes the first, which on a little-endian host
  // holds values up to 255: NTSC is stored as 2, 0, 0, 0.
  g_uCableType = record[kCableTypeOffset];
  g_bUseZWrite = record[kZWriteOffset];
  g_bUseAlphaTestZWrite = record[kAlphaTestZWriteOffset];
}

void WriteSettings() {
  // Zeroed first so that the bytes between the fields have a fixed value.
  uint8_t record[kSettingsFileSize] = {};
  const uint32_t version = kSettingsVersion;
  const uint32_t cableType = g_uCableType;
  std::memcpy(record, &version, sizeof version);
  record[kDriveOffset] = static_cast<uint8_t>(g_szDrive[0]);
  std::memcpy(record + kCableTypeOffset, &cableType, sizeof cableType);
  record[kZWriteOffset] = g_bUseZWrite;
  record[kAlphaTestZWriteOffset] = g_bUseAlphaTestZWrite;

  g_SettingsFile.Save(record);
}
