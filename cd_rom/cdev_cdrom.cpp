/*
 * Opens a CD drive by its letter and parses its replies into a track table and a session record.
 * ReadTrackTable must succeed before ReadFullTOC, which takes the lead-out, and the single-session
 * fallback, from that table. Each reply is cut to the bytes that count before its descriptors are
 * walked. The track table holds logical block addresses; the session record holds FADs, which are
 * 150 higher.
 */
#include "cd_rom/cdev_cdrom.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "cd_rom/cd_messages.h"
#include "cd_rom/record_words.h"
#include "host/cd_device.h"

namespace {

host::MessageKind g_SectorMessage{"failed sector read"};

// Two length bytes, then the first and last track or session number.
constexpr size_t kTocHeaderSize = 4;
constexpr size_t kTrackDescriptorSize = 8;
constexpr size_t kSessionDescriptorSize = 11;
constexpr uint8_t kMaxTrack = 99;
// Matches the 100 entries of TInfoSession::uSession.
constexpr uint8_t kMaxSession = 100;
constexpr uint8_t kFirstPointer = 0x80;  // points A0-C0 describe the session, not a track

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

uint32_t BigEndian16(const uint8_t* bytes) { return static_cast<uint32_t>(bytes[0] << 8 | bytes[1]); }

// The reply bytes that count: those transferred, within its length field
// (which leaves out its own two bytes).
size_t ReplyLength(const uint8_t* reply, int transferred) {
  // Compared as int, so a negative count also gives 0 and does not turn into a huge size.
  if (transferred < static_cast<int>(kTocHeaderSize)) return 0;
  // A length field of 18 means 20 bytes: the header and two track descriptors, enough for one
  // track and the lead-out.
  return std::min<size_t>(static_cast<size_t>(transferred), BigEndian16(reply) + 2);
}

}  // namespace

Cdev_cdrom* Cdev_cdrom::Create(const char* path) {
  if (path == nullptr) return nullptr;
  auto* device = new Cdev_cdrom();
  // Copied before Open, which validates and reads pszPath; the destructor frees it on the failure
  // path too.
  device->pszPath = strdup(path);
  device->bOpen = 1;
  if (!device->Open()) {
    delete device;
    return nullptr;
  }
  return device;
}

Cdev_cdrom::~Cdev_cdrom() {
  Close();
  std::free(pszPath);
}

bool Cdev_cdrom::IsValidPath(const char* text) {
  if (text == nullptr) return false;
  // The length is settled first, so the fixed indexes below stay inside the string.
  switch (std::strlen(text)) {
    case 2:
      return IsLetter(text[0]) && text[1] == ':';
    case 6:
      return std::strncmp(text, "\\\\.\\", 4) == 0 && IsLetter(text[4]) && text[5] == ':';
    default:
      return false;
  }
}

// Closes any earlier descriptor first, so it can be called again to reopen the drive. The letter
// is next to last in both path forms: index 0 of two characters, index 4 of six.
bool Cdev_cdrom::Open() {
  if (!IsValidPath(pszPath)) return false;
  Close();
  // A letter without a device keeps no descriptor: an empty drive.
  hDevice = host::OpenCdDrive(pszPath[std::strlen(pszPath) - 2]);
  return true;
}

void Cdev_cdrom::Close() {
  host::CloseCdDrive(hDevice);
  // Reset so that a second Close does not hand the host a descriptor already closed.
  hDevice = host::kNoCdDevice;
}

// All checks come before the first write, so a failed read leaves the previous table and counts in
// place.
bool Cdev_cdrom::ReadTrackTable() {
  uint8_t reply[host::kCdTocSize] = {};
  const size_t length = ReplyLength(reply, host::ReadCdToc(hDevice, reply, sizeof reply));
  if (length == 0) return false;
  const uint8_t first = reply[2];
  const uint8_t last = reply[3];
  // At most 99 tracks, so that with the lead-out they fit the 100 entries of aTracks. Tracks 1 to
  // 3 need 4 + 4 * 8 = 36 reply bytes.
  if (first < 1 || first > last || last > kMaxTrack) return false;
  const uint8_t count = static_cast<uint8_t>(last - first + 1);
  // The tracks and the lead-out.
  if (length < kTocHeaderSize + (count + 1u) * kTrackDescriptorSize) return false;
  for (size_t i = 0; i <= count; ++i) {
    const uint8_t* descriptor = reply + kTocHeaderSize + i * kTrackDescriptorSize;
    TTrackEntry& entry = aTracks[i];
    // Converted to signed before subtracting, so a start below FAD 150 becomes negative and does
    // not wrap. 00:02:00 is FAD 150, block 0.
    entry.nLba = static_cast<int32_t>(MsfToFad(descriptor[5], descriptor[6], descriptor[7])) - kFadOfLba0;
    entry.uControlAdr = descriptor[1];
    entry.uReserved = descriptor[0];
  }
  uFirstTrack = first;
  uTrackCount = count;
  bTocRead = 1;
  return true;
}

// Returns true on every path: a reply that is unusable or lists no track is replaced by one
// session made from the track table.
bool Cdev_cdrom::ReadFullTOC(CDrive::TInfoSession* out) {
  std::memset(out, 0, sizeof *out);
  uint8_t reply[host::kCdFullTocSize] = {};
  const size_t length = ReplyLength(reply, host::ReadCdFullToc(hDevice, reply, sizeof reply));
  const uint8_t first = reply[2];
  const uint8_t last = reply[3];
  if (length == 0 || first < 1 || first > last || last > kMaxSession) {
    SingleSession(out);
    return true;
  }
  // Each session gets the first track entry after the previous session's.
  uint32_t session = first;
  for (size_t offset = kTocHeaderSize;
       offset + kSessionDescriptorSize <= length && session <= kMaxSession;
       offset += kSessionDescriptorSize) {
    const uint8_t* descriptor = reply + offset;
    if (descriptor[0] == 0) break;
    const uint8_t point = descriptor[3];
    // Entries must come in session order. With points A0, 1 and 2 in session 1, A0 is skipped, 1
    // is recorded, and 2 no longer matches because the search has moved on to session 2.
    if (point < kFirstPointer && descriptor[0] == session) {
      PutRecordWord(&out->uSession[session - 1], point,
                    MsfToFad(descriptor[8], descriptor[9], descriptor[10]));
      ++session;
    }
  }
  if (session == first) {
    SingleSession(out);
    return true;
  }
  // Counted from the reply's header, not from the entries found above.
  const uint8_t sessionCount = static_cast<uint8_t>(last - first + 1);
  out->uSessionCount = sessionCount;
  PutRecordWord(&out->uLeadOut, sessionCount, static_cast<uint32_t>(aTracks[uTrackCount].nLba + kFadOfLba0));
  return true;
}

// Needs a filled track table: the lead-out sits just past the last track, at aTracks[uTrackCount].
void Cdev_cdrom::SingleSession(CDrive::TInfoSession* out) const {
  std::memset(out, 0, sizeof *out);
  out->uSessionCount = 1;
  PutRecordWord(&out->uLeadOut, 1, static_cast<uint32_t>(aTracks[uTrackCount].nLba + kFadOfLba0));
  PutRecordWord(&out->uSession[0], uFirstTrack, static_cast<uint32_t>(aTracks[0].nLba + kFadOfLba0));
}

int Cdev_cdrom::ReadRawSector(void* buffer, int lba) {
  if (!host::ReadCdRawSector(hDevice, static_cast<uint32_t>(lba), static_cast<uint8_t*>(buffer))) {
    // The message appears only for the first failure of a run; the return value reports each one.
    ShowCdMessage(g_SectorMessage, "error", "ioControl");
    return kRawSectorFailed;
  }
  return kRawSectorOk;
}
