// The settings file "velorund.cfg" in the working directory: 16 bytes,
// little-endian: version 1, the drive letter at 4, the cable type as a
// 32-bit word at 8, the two ZWrite flags at 12 and 13. A 1-byte file holds
// only the drive letter.
#pragma once

#include <cstdint>

constexpr const char* kSettingsFileName = "velorund.cfg";
constexpr uint32_t kSettingsVersion = 1;
constexpr uint32_t kSettingsFileSize = 16;

// A missing file clears g_bSettingsFound, as does one that cannot be read (a
// FIFO, a device, a folder: said on standard error); a file that is too
// short or of another version changes nothing.
void ReadSettings();
// Replaces the file whole through a temporary one. A longer, read-only or
// unreadable file is never written; a link is written through. Refusals and
// failures are one line on standard error.
void WriteSettings();
