// Packet commands: the 12 bytes the guest writes through the data port.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "host/message_box.h"
#include "host/repeated_message.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/disc/disc_source.h"
#include "machine/gdrom/gdrom.h"

namespace {

constexpr uint32_t kPacketSize = 12;
// GET_TOC is the exception: it takes a 16-bit length from bytes 3 and 4 instead.
constexpr uint32_t kAlloc = 4;  // packet byte with the reply length asked for

enum PacketCommand : uint8_t {
  kTestUnit = 0x00,
  kReqStat = 0x10,
  kReqMode = 0x11,
  kSetMode = 0x12,
  kReqError = 0x13,
  kGetToc = 0x14,
  kReqSes = 0x15,
  kCdPlay = 0x20,
  kCdSeek = 0x21,
  kCdRead = 0x30,
  kGetScd = 0x40,
};

constexpr uint8_t kSeekPause = 4;

// Paused, track 1, index 1, FAD 150.
constexpr uint8_t kStatReply[] = {0x01, 0x20, 0x01, 0x01, 0x01, 0x00, 0x00, 0x96, 0x00, 0x00};

// Subcode replies by format: 00 15, then the length most significant first.
constexpr uint8_t kSubcodeQ[] = {
    0x00, 0x15, 0x00, 0x64,
    0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00,
    0x00, 0x00, 0x40, 0x40, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, 0x00,
    0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x40, 0x40, 0x40, 0x40, 0x00,
};
constexpr uint8_t kSubcodePosition[] = {0x00, 0x15, 0x00, 0x0E, 0x01, 0x01, 0x01,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x96};
constexpr uint8_t kSubcodeCatalogue[] = {0x00, 0x15, 0x00, 0x18, 0x02, 0x00, 0x00, 0x00,
                                         0x00, '0',  '0',  '0',  '0',  '0',  '0',  '0',
                                         '0',  '0',  '0',  '0',  '0',  '0',  0x00, 0x00};
constexpr uint8_t kSubcodeRecording[] = {0x00, 0x15, 0x00, 0x18, 0x03, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, '0',  '0',
                                         '0',  '0',  '0',  '0',  '0',  0x00, 0x00, 0x00};
// The length field counts its own four header bytes, so it equals the array size: 0x64 is 100,
// 0x0E is 14 and 0x18 is 24. Change the field and the array together.
static_assert(sizeof kSubcodeQ == 100 && sizeof kSubcodePosition == 14);
static_assert(sizeof kSubcodeCatalogue == 24 && sizeof kSubcodeRecording == 24);

struct Reply {
  const uint8_t* bytes;
  uint32_t size;
};
// Indexed by packet byte 1, so the order is the format number. GetSubcode takes its upper bound
// from the size of this table.
constexpr Reply kSubcodeReplies[] = {
    {kSubcodeQ, sizeof kSubcodeQ},
    {kSubcodePosition, sizeof kSubcodePosition},
    {kSubcodeCatalogue, sizeof kSubcodeCatalogue},
    {kSubcodeRecording, sizeof kSubcodeRecording},
};

// The mask drops the disc type in bits 4-7, so a drive status of 0x21 compares equal to
// kDrivePaused.
uint8_t DriveState() { return g_Gdrom.bDriveStatus & 0x0F; }

// Sends `length` bytes, of which the first `size` come from `bytes` and the
// rest are zero.
void SendReply(const uint8_t* bytes, uint32_t size, uint32_t length) {
  // The guest chooses the length, so it is clamped to the buffer before anything is written.
  length = std::min(length, kPacketBufferSize);
  uint8_t* out = g_Gdrom.pPacketBuffer;
  // A short request cuts the source and a long one is padded: size 2 with length 10 copies 2 bytes
  // and clears 8, so no old packet bytes reach the guest.
  const uint32_t copied = std::min(size, length);
  std::memmove(out, bytes, copied);
  std::memset(out + copied, 0, length - copied);
  GDROM::SendBytesToHost(length);
}

void TestUnit() {
  switch (DriveState()) {
    case kDrivePaused:
      // Drops a CHECK bit left by an earlier failure before the command completes.
      g_Gdrom.bStatus &= ~kStatusCheck;
      GDROM::CompleteCommand();
      break;
    case kDriveNoDisc:
      GDROM::CompleteWithSense(kSenseNoDisc);
      break;
    // Busy and any state other than paused or no disc end up here.
    default:
      GDROM::CompleteWithSense(kSenseBecomingReady);
      break;
  }
}

// The mode table from packet byte 2 on; bytes past the table read 0.
void RequestMode(const uint8_t* packet) {
  const uint32_t start = packet[2];
  // Start 16 with a requested length of 20 gives 16 table bytes and 4 zeros. From start 32 on
  // nothing is available, and the pointer is held at the end of the table.
  const uint32_t available = start < kModeTableSize ? kModeTableSize - start : 0;
  SendReply(g_Gdrom.aModeTable + std::min(start, kModeTableSize), available, packet[kAlloc]);
}

void SetMode(const uint8_t* packet) {
  GdromState& s = g_Gdrom;
  const uint8_t alloc = packet[kAlloc];
  // With no mode data to follow, the command ends at once; otherwise it stays open and the guest
  // has to write the data words.
  if (alloc == 0) {
    GDROM::CompleteCommand();
    return;
  }
  // The length came from one packet byte, so the high half of the byte count is 0.
  s.bByteCountHigh = 0;
  s.bByteCountLow = alloc;
  s.uModeBytesLeft = alloc;
  // Rewinds the word index into the packet buffer for the data phase.
  s.uPioWord = 0;
  s.bStatus = (s.bStatus & ~(kStatusBusy | kStatusCheck)) | kStatusDataRequest;
  s.bModeDataPhase = 1;
  // Raised last, so a guest that reacts to it finds the byte count, DRQ and the data phase already
  // set up.
  AsicRaiseInterrupt(E_ASIC_GDROM);
}

void GetToc(const uint8_t* packet) {
  // Left uninitialised: it is used only after ReadTOCHW has returned 0.
  CDrive::TDriveTOC toc;
  if (!g_pDiscSource || g_pDiscSource->ReadTOCHW(&toc) != 0) {
    GDROM::CompleteWithSense(kSenseNoDisc);
    return;
  }
  // The length is big-endian: bytes 0x01, 0x98 ask for 408. Anything beyond the record reads 0.
  SendReply(reinterpret_cast<const uint8_t*>(&toc), sizeof toc, packet[3] << 8 | packet[4]);
}

// Session n = 0: the session count and lead-out; session n: its first track
// and start FAD. Without a session list the words read 0.
void RequestSession(const uint8_t* packet) {
  CDrive::TInfoSession info{};
  // A failed read may have filled part of the record, so it is cleared again.
  if (g_pDiscSource && g_pDiscSource->ReadInfoSession(&info) != 0) info = CDrive::TInfoSession{};
  // Word 0 of the record is skipped: session 0 selects word 1, session 1 word 2. The check below
  // leaves the reply words zero when the number runs past the record.
  const uint32_t word = packet[2] + 1u;
  uint8_t reply[6] = {1, 0, 0, 0, 0, 0};
  if (word < sizeof info / 4) std::memcpy(reply + 2, reinterpret_cast<const uint8_t*>(&info) + 4 * word, 4);
  SendReply(reply, sizeof reply, packet[kAlloc]);
}

void GetSubcode(const uint8_t* packet) {
  if (DriveState() == kDriveNoDisc) {
    GDROM::CompleteWithSense(kSenseNoDisc);
    return;
  }
  const uint8_t format = packet[1];
  if (format >= std::size(kSubcodeReplies)) {
    GDROM::CompleteWithSense(kSenseInvalidField);
    return;
  }
  const Reply& reply = kSubcodeReplies[format];
  // Capped at the reply's own size, so a long request is not zero-padded. Format 1 with a length
  // of 4 sends just the header 00 15 00 0E.
  SendReply(reply.bytes, reply.size, std::min<uint32_t>(reply.size, packet[kAlloc]));
}

host::MessageKind g_UnsupportedMessage{"unsupported gd-rom command"};

void Unsupported(uint8_t command) {
  // The command is not completed: the drive stays busy. A guest that keeps
  // sending such commands is told of the first only.
  if (!g_UnsupportedMessage.First()) return;
  char text[64];
  std::snprintf(text, sizeof text, "gd-rom command %x not supported", command);
  host::ShowMessageBox(text, "ERROR", host::MessageIcon::kError);
}

}  // namespace

// Needs all 12 bytes in the packet buffer. Byte 0 selects the handler, which normally ends in a
// reply, a plain completion or a sense. SET_MODE with data waits for the guest's words instead,
// and an unsupported command is left open.
void GDROM::ProcessPacket() {
  // Replies are built where the packet lies, so it is copied first.
  uint8_t packet[kPacketSize];
  std::memcpy(packet, g_Gdrom.pPacketBuffer, kPacketSize);
  switch (packet[0]) {
    case kTestUnit: TestUnit(); break;
    case kReqStat:
      // A fixed reply that does not consult bDriveStatus; the requested length can only shorten
      // it.
      SendReply(kStatReply, sizeof kStatReply, std::min<uint32_t>(packet[kAlloc], sizeof kStatReply));
      break;
    case kReqMode: RequestMode(packet); break;
    case kSetMode: SetMode(packet); break;
    // Sends all 10 sense bytes whatever length the packet asks for, and leaves uSense unchanged.
    case kReqError: SendReply(g_Gdrom.uSense, kSenseSize, kSenseSize); break;
    case kGetToc: GetToc(packet); break;
    case kReqSes: RequestSession(packet); break;
    case kCdPlay: CompleteCommand(); break;
    case kCdSeek:
      if (packet[1] == kSeekPause && g_pDiscSource) g_pDiscSource->PauseAudio();
      CompleteCommand();
      break;
    case kCdRead: CdRead(packet); break;
    case kGetScd: GetSubcode(packet); break;
    default: Unsupported(packet[0]); break;
  }
}
