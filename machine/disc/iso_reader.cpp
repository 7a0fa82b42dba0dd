// The read-only ISO9660 reader. Every size, offset and length comes from
// the disc, so each one is checked against the record, the sector and the
// directory that holds it: a malformed image is a disc that cannot be read.
#include <algorithm>
#include <climits>
#include <cstring>

#include "machine/disc/disc_source.h"

namespace {

// Primary volume descriptor.
constexpr uint32_t kVolumeDescriptorBlock = 16;
constexpr uint8_t kPrimaryVolumeSignature[6] = {0x01, 'C', 'D', '0', '0', '1'};
constexpr uint32_t kRootRecordOffset = 156;

// Directory record fields.
constexpr uint32_t kRecordLength = 0;
constexpr uint32_t kRecordExtent = 2;   // little-endian 32-bit
constexpr uint32_t kRecordSize = 10;    // little-endian 32-bit
constexpr uint32_t kRecordFlags = 25;
constexpr uint32_t kRecordNameLength = 32;
constexpr uint32_t kRecordName = 33;
constexpr uint8_t kFlagDirectory = 0x02;

// System-use (Rock Ridge) entries: signature, length, version, then data.
constexpr uint32_t kSuspHeader = 4;
constexpr uint32_t kNameEntryText = 5;  // NM: flags byte, then the name

constexpr uint32_t kTrackWords = 99;
constexpr uint32_t kDataControl = 4;

uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsComponent(char c) { return c == '/' || c == '\0'; }

size_t ComponentLength(const char* component) {
  size_t length = 0;
  while (!EndsComponent(component[length])) ++length;
  return length;
}

// An ISO9660 name against one path component: the version suffix and an
// empty extension are not part of the name, and case does not matter.
bool CompareIsoName(const uint8_t* name, uint32_t nameLength, const char* component) {
  uint32_t i = 0;
  for (; i < nameLength; ++i) {
    const char c = static_cast<char>(name[i]);
    if (c == ';') break;
    if (c == '.' && (i + 1 == nameLength || name[i + 1] == ';')) break;
    // A name byte of 0 or '/' must not carry the comparison past the component.
    if (EndsComponent(component[i]) || Lower(c) != Lower(component[i])) return false;
  }
  return EndsComponent(component[i]);
}

// A Rock Ridge name matches when it begins with the component: the reader
// has always matched alternate names by the component's length.
bool CompareAlternateName(const uint8_t* name, uint32_t nameLength, const char* component) {
  const size_t length = ComponentLength(component);
  if (nameLength < length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (Lower(static_cast<char>(name[i])) != Lower(component[i])) return false;
  }
  return true;
}

struct AlternateName {
  const uint8_t* text = nullptr;
  uint32_t length = 0;
};

// The last NM name in a record's system-use area [begin, end). An entry
// shorter than its header or running past the area ends the walk.
AlternateName FindAlternateName(const uint8_t* area, uint32_t areaLength) {
  AlternateName found;
  uint32_t offset = 0;
  while (areaLength - offset >= kSuspHeader) {
    const uint8_t* entry = area + offset;
    const uint32_t length = entry[2];
    if (entry[3] != 1 && entry[3] != 2) break;
    if (length < kSuspHeader || length > areaLength - offset) break;
    if (entry[0] == 'N' && entry[1] == 'M' && length >= kNameEntryText) {
      found.text = entry + kNameEntryText;
      found.length = length - kNameEntryText;
    }
    offset += length;
  }
  return found;
}

bool RecordMatches(const uint8_t* record, uint32_t recordLength, const char* component) {
  const uint32_t nameLength = record[kRecordNameLength];
  uint32_t suspStart = kRecordName + nameLength + ((nameLength % 2 == 0) ? 1 : 0);
  suspStart = std::min(suspStart, recordLength);
  const AlternateName alternate = FindAlternateName(record + suspStart, recordLength - suspStart);
  if (alternate.text) return CompareAlternateName(alternate.text, alternate.length, component);
  return CompareIsoName(record + kRecordName, nameLength, component);
}

}  // namespace

uint32_t DiscSource::FindLastDataTrack(const CDrive::TDriveTOC& toc) {
  const uint32_t first = (toc.uFirst >> 16) & 0xFF;
  const uint32_t last = (toc.uLast >> 16) & 0xFF;
  if (first < 1 || last > kTrackWords || last < first) return 0;
  for (uint32_t track = last; track >= first; --track) {
    const uint32_t word = toc.uEntry[track - 1];
    if (word >> 28 == kDataControl) return word & 0xFFFFFF;
  }
  return 0;
}

bool DiscSource::ReadIsoSector(uint8_t* sector, uint64_t fad) {
  if (fad > INT_MAX) return false;
  return ReadSectorsHostCall(sector, static_cast<int>(fad), 1, false, true) ==
         static_cast<int>(kSectorSize);
}

int DiscSource::IsoMount() {
  CDrive::TDriveTOC toc;
  if (ReadTOC(&toc) != 0) return 1;
  uDataTrackFad = FindLastDataTrack(toc);
  if (uDataTrackFad == 0) return 1;
  uint8_t sector[kSectorSize];
  if (!ReadIsoSector(sector, uint64_t{uDataTrackFad} + kVolumeDescriptorBlock)) return 1;
  if (std::memcmp(sector, kPrimaryVolumeSignature, sizeof kPrimaryVolumeSignature) != 0) return 1;
  std::memcpy(rootRecord, sector + kRootRecordOffset, kIsoRecordSize);
  uRootExtent = ReadLe32(rootRecord + kRecordExtent);
  uRootSize = ReadLe32(rootRecord + kRecordSize);
  return 0;
}

int DiscSource::IsoFindEntry(const char* component, int kind, uint32_t extent, uint32_t size,
                             uint8_t* outRecord) {
  // Directory sizes are signed on the disc's side: 2 GB and more is none.
  int64_t remaining = static_cast<int32_t>(size);
  uint8_t sector[kSectorSize];
  for (uint64_t fad = uint64_t{extent} + kFadOffset; remaining > 0; ++fad, remaining -= kSectorSize) {
    if (!ReadIsoSector(sector, fad)) return 1;
    const uint32_t limit = static_cast<uint32_t>(std::min<int64_t>(remaining, kSectorSize));
    uint32_t offset = 0;
    while (offset < limit && sector[offset + kRecordLength] != 0) {
      const uint8_t* record = sector + offset;
      const uint32_t length = record[kRecordLength];
      // Records never cross a sector end, and each holds its whole name.
      if (length < kIsoRecordSize || length > kSectorSize - offset ||
          kRecordName + record[kRecordNameLength] > length) {
        return 1;
      }
      if (RecordMatches(record, length, component) &&
          record[kRecordFlags] == (kind == kIsoDirectory ? kFlagDirectory : 0)) {
        std::memcpy(outRecord, record, kIsoRecordSize);
        return 0;
      }
      offset += length;
    }
  }
  return 1;
}

int DiscSource::IsoWalkPath(const char* path, int kind, const uint8_t* startRecord,
                            uint8_t* outRecord) {
  std::memmove(outRecord, startRecord, kIsoRecordSize);
  const char* component = path;
  for (const char* slash; (slash = std::strchr(component, '/')) != nullptr; component = slash + 1) {
    if (slash == component) continue;
    const int result = IsoFindEntry(component, kIsoDirectory, ReadLe32(outRecord + kRecordExtent),
                                    ReadLe32(outRecord + kRecordSize), outRecord);
    if (result != 0) return result;
  }
  if (*component != '\0') {
    return IsoFindEntry(component, kind, ReadLe32(outRecord + kRecordExtent),
                        ReadLe32(outRecord + kRecordSize), outRecord);
  }
  return kind == kIsoFile ? 1 : 0;
}

int DiscSource::IsoOpenFile(const char* path, IsoFile* file) {
  uint8_t record[kIsoRecordSize];
  const int result = IsoWalkPath(path, kIsoFile, rootRecord, record);
  if (result != 0) return result;
  file->uExtent = ReadLe32(record + kRecordExtent);
  file->uPosition = 0;
  file->uSize = ReadLe32(record + kRecordSize);
  return 0;
}

int DiscSource::IsoReadFile(IsoFile* file, void* dest, int count) {
  uint8_t sector[kSectorSize];
  auto* out = static_cast<uint8_t*>(dest);
  int total = 0;
  while (count > 0 && file->uPosition < file->uSize) {
    const uint32_t inSector = file->uPosition % kSectorSize;
    const uint32_t n = std::min({static_cast<uint32_t>(count), file->uSize - file->uPosition,
                                 kSectorSize - inSector});
    const uint64_t fad = uint64_t{file->uExtent} + kFadOffset + file->uPosition / kSectorSize;
    if (!ReadIsoSector(sector, fad)) return -1;
    std::memcpy(out, sector + inSector, n);
    out += n;
    file->uPosition += n;
    total += static_cast<int>(n);
    count -= static_cast<int>(n);
  }
  return total;
}

int DiscSource::IsoLoadFile(const char* path, void* dest, size_t destSize) {
  IsoFile file;
  if (IsoOpenFile(path, &file) != 0) return 0;
  const size_t room = std::min<size_t>(destSize, INT_MAX);
  return IsoReadFile(&file, dest, static_cast<int>(std::min<size_t>(file.uSize, room)));
}

uint32_t DiscSource::IsoFileSize(const char* path) {
  IsoFile file;
  return IsoOpenFile(path, &file) == 0 ? file.uSize : 0;
}

int DiscSource::IsoLoadIpBin(void* dest) {
  IsoFile file;
  const int result = IsoOpenFile("IP.BIN", &file);
  if (result != 0) return result;
  if (file.uSize != kIpBinSize) return 1;
  return IsoReadFile(&file, dest, kIpBinSize) == static_cast<int>(kIpBinSize) ? 0 : 1;
}
