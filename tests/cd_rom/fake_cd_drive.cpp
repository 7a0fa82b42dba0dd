/*
 * Plays the part of a CD drive for code above the device calls, using a scripted disc held in
 * memory. Construction installs the object as the current device calls and destruction puts the
 * previous ones back, so nested fakes must be destroyed in reverse order. SgIo picks an answer by
 * opcode: it builds the bytes from the disc and copies them out through Reply, or refuses through
 * Check. Both return 0, since a refused command is still a completed call; SgIo keeps -1 for a bad
 * descriptor or header. The disc is consulted on every command, so a test may change it between
 * calls.
 */
#include "cd_rom/fake_cd_drive.h"

#include <fcntl.h>
#include <linux/cdrom.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace cd_test {
namespace {

constexpr uint8_t kCheckCondition = 0x02;
constexpr uint8_t kLeadOutTrack = 0xAA;

uint32_t BigEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
}

// The length leaves out its own two bytes, so this runs after the last descriptor is added. One
// track and the lead-out make 4 + 8 + 8 = 20 bytes, stored as 18.
void SetLength(Bytes& reply) {
  const size_t length = reply.size() - 2;
  reply[0] = static_cast<uint8_t>(length >> 8);
  reply[1] = static_cast<uint8_t>(length);
}

// Holds for 0 to 99: 59 becomes 5 << 4 | 9 = 0x59.
uint8_t Bcd(uint32_t value) { return static_cast<uint8_t>(value / 10 << 4 | value % 10); }

// A full-TOC descriptor: session, ADR/control, point and its P address.
void AddDescriptor(Bytes& reply, uint8_t session, uint8_t controlAdr, uint8_t point, uint8_t pmin,
                   uint8_t psec, uint8_t pframe) {
  const uint8_t bytes[11] = {session, controlAdr, 0, point, 0, 0, 0, 0, pmin, psec, pframe};
  reply.insert(reply.end(), bytes, bytes + 11);
}

// Fails the command as a drive does: CHECK CONDITION with sense data.
int Check(sg_io_hdr_t* header, uint8_t key, uint8_t asc) {
  header->status = kCheckCondition;
  header->masked_status = kCheckCondition >> 1;
  header->driver_status = 0x08;  // DRIVER_SENSE
  // The additional sense code sits at byte 12, so a shorter buffer gets no sense data at all, only
  // the status.
  if (header->sbp != nullptr && header->mx_sb_len >= 14) {
    std::memset(header->sbp, 0, header->mx_sb_len);
    header->sbp[0] = 0x70;
    header->sbp[2] = key;
    // Counts the bytes after the first eight: 8 + 6 = 14, the length reported in sb_len_wr.
    header->sbp[7] = 6;
    header->sbp[12] = asc;
    header->sb_len_wr = 14;
  }
  // Nothing was transferred, so the whole buffer is left over.
  header->resid = static_cast<int>(header->dxfer_len);
  return 0;
}

int Reply(sg_io_hdr_t* header, const Bytes& reply, uint32_t allocation) {
  // The reply is cut to the shortest of the three sizes, but its own length field is not changed.
  // A caller asking for 4 bytes of a 20-byte table still reads 18 there and can tell how much to
  // ask for next.
  const size_t n = std::min<size_t>({reply.size(), allocation, header->dxfer_len});
  std::memcpy(header->dxferp, reply.data(), n);
  header->resid = static_cast<int>(header->dxfer_len - n);
  return 0;
}

}  // namespace

FakeCdDrive::FakeCdDrive() : previous_(host::SetCdDeviceCalls(this)) {}

FakeCdDrive::~FakeCdDrive() { host::SetCdDeviceCalls(previous_); }

int FakeCdDrive::Open(const char* path, int flags) {
  opens.push_back({path, flags});
  if (devices.count(path) == 0) {
    errno = ENOENT;
    return -1;
  }
  // O_RDONLY is zero on Linux, so it cannot be tested as a bit; the access mode is masked out and
  // compared, and other flags do not matter.
  if (refuseReadOnly && (flags & O_ACCMODE) == O_RDONLY) {
    errno = EACCES;
    return -1;
  }
  // Numbers are not reused, so a descriptor kept after Close fails with EBADF even when the drive
  // has been opened again.
  const int fd = nextDescriptor_++;
  openDescriptors.insert(fd);
  return fd;
}

int FakeCdDrive::Close(int fd) {
  ++closes;
  if (openDescriptors.erase(fd) == 0) {
    errno = EBADF;
    return -1;
  }
  return 0;
}

int FakeCdDrive::SgIo(int fd, sg_io_hdr_t* header) {
  if (openDescriptors.count(fd) == 0) {
    errno = EBADF;
    return -1;
  }
  if (header->interface_id != 'S' || header->cmdp == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const uint8_t* cdb = header->cmdp;
  // Copied before the opcode is looked at, so refused commands are recorded too.
  commands.emplace_back(cdb, cdb + header->cmd_len);
  header->status = header->host_status = header->driver_status = 0;
  header->resid = 0;
  switch (cdb[0]) {
    case host::kReadTocOpcode: {
      if (!disc) return Check(header, 0x02, 0x3A);  // not ready, medium not present
      const uint32_t allocation = static_cast<uint32_t>(cdb[7] << 8 | cdb[8]);
      const uint8_t format = cdb[2] & 0x0F;
      if (format == host::kTocFormatTracks) return Reply(header, tocBytes ? *tocBytes : TocReply(*disc), allocation);
      // failFullToc refuses this format alone; format 0 still answers, as from a drive that knows
      // only the plain table.
      if (format != host::kTocFormatFullToc || failFullToc) return Check(header, 0x05, 0x24);
      return Reply(header, fullTocBytes ? *fullTocBytes : FullTocReply(*disc), allocation);
    }
    case host::kReadCdOpcode: {
      if (!disc) return Check(header, 0x02, 0x3A);
      const uint32_t lba = BigEndian32(cdb + 2);
      readLbas.push_back(lba);
      const uint32_t blocks = static_cast<uint32_t>(cdb[6] << 16 | cdb[7] << 8 | cdb[8]);
      // Accepts one block per command, with room for the whole raw sector. The LBA is already in
      // readLbas by now, so refused reads are listed as well.
      if (blocks != 1 || cdb[9] != 0xF8 || header->dxfer_len < host::kCdRawSectorSize)
        return Check(header, 0x05, 0x24);  // illegal request
      // Four sectors of data make LBAs 0 to 3 readable. This check also keeps RawSector within the
      // image.
      if (failingLbas.count(lba) != 0 || lba >= disc->sectors.size() / 2048)
        return Check(header, 0x03, 0x11);  // medium error, unrecovered read error
      return Reply(header, RawSector(*disc, lba), host::kCdRawSectorSize);
    }
    case host::kSeek10Opcode:
      seekLbas.push_back(BigEndian32(cdb + 2));
      return disc ? 0 : Check(header, 0x02, 0x3A);
    default:
      return Check(header, 0x05, 0x20);  // invalid command
  }
}

int FakeCdDrive::Control(int fd, unsigned long request, long /*argument*/) {
  if (openDescriptors.count(fd) == 0) {
    errno = EBADF;
    return -1;
  }
  switch (request) {
    case CDROM_DRIVE_STATUS:
      return disc ? CDS_DISC_OK : CDS_NO_DISC;
    case CDROM_MEDIA_CHANGED: {
      const bool changed = mediaChanged;
      mediaChanged = false;
      return changed ? 1 : 0;
    }
    case CDROMPAUSE:
      ++pauses;
      return disc ? 0 : -1;
    default:
      errno = ENOTTY;
      return -1;
  }
}

Bytes FakeCdDrive::TocReply(const FakeDisc& disc) {
  // Needs at least one track. The two zeros are filled in by SetLength at the end.
  Bytes reply = {0, 0, disc.tracks.front().number, disc.tracks.back().number};
  auto add = [&](uint8_t controlAdr, uint8_t number, uint32_t fad) {
    uint8_t descriptor[8] = {0, controlAdr, number, 0, 0};
    // The address is absolute and in binary: FAD 150 is stored as 0, 2, 0.
    PutMsf(descriptor + 5, fad);
    reply.insert(reply.end(), descriptor, descriptor + 8);
  };
  for (const FakeTrack& track : disc.tracks)
    add(static_cast<uint8_t>(disc.adr << 4 | track.control), track.number, track.fad);
  add(static_cast<uint8_t>(disc.adr << 4 | disc.leadOutControl), kLeadOutTrack, disc.leadOutFad);
  SetLength(reply);
  return reply;
}

Bytes FakeCdDrive::FullTocReply(const FakeDisc& disc) {
  const uint8_t lastSession = disc.tracks.back().session;
  Bytes reply = {0, 0, 1, lastSession};
  for (uint8_t session = 1; session <= lastSession; ++session) {
    std::vector<FakeTrack> tracks;
    for (const FakeTrack& track : disc.tracks)
      if (track.session == session) tracks.push_back(track);
    // A gap in the session numbers adds no descriptors, though the header still gives the highest
    // number.
    if (tracks.empty()) continue;
    // The next session's first track stands in for this one's lead-out.
    uint32_t leadOut = disc.leadOutFad;
    for (const FakeTrack& track : disc.tracks)
      if (track.session > session) {
        // Places the lead-out 150 seconds of 75 frames before the next session: a track at 50000
        // gives 38750. That track must start at 11250 or later, or the subtraction wraps.
        leadOut = track.fad - 11250;
        break;
      }
    const uint8_t adrControl = static_cast<uint8_t>(disc.adr << 4 | tracks.front().control);
    // Points A0 and A1 carry the session's first and last track numbers in the minute byte; A2
    // carries the lead-out address.
    AddDescriptor(reply, session, adrControl, 0xA0, tracks.front().number, 0x20, 0);
    AddDescriptor(reply, session, adrControl, 0xA1, tracks.back().number, 0, 0);
    uint8_t msf[3];
    PutMsf(msf, leadOut);
    AddDescriptor(reply, session, adrControl, 0xA2, msf[0], msf[1], msf[2]);
    for (const FakeTrack& track : tracks) {
      PutMsf(msf, track.fad);
      AddDescriptor(reply, session, static_cast<uint8_t>(disc.adr << 4 | track.control), track.number,
                    msf[0], msf[1], msf[2]);
    }
  }
  SetLength(reply);
  return reply;
}

Bytes FakeCdDrive::RawSector(const FakeDisc& disc, uint32_t lba) {
  Bytes raw(host::kCdRawSectorSize, 0);
  std::fill(raw.begin() + 1, raw.begin() + 11, 0xFF);  // sync: 00, ten FF, 00
  uint8_t msf[3];
  PutMsf(msf, lba + 150);
  // The sector header holds its address in BCD, unlike the tables: LBA 16 is FAD 166, or 0:02:16,
  // stored as 00 02 16.
  for (int i = 0; i < 3; ++i) raw[12 + i] = Bcd(msf[i]);
  raw[15] = disc.mode2 ? 2 : 1;
  size_t data = 16;
  if (disc.mode2) {
    const uint8_t subheader[4] = {0, 0, 0x08, 0};  // form 1, data
    // The subheader is written twice, which moves the user data from byte 16 to byte 24.
    std::copy(subheader, subheader + 4, raw.begin() + 16);
    std::copy(subheader, subheader + 4, raw.begin() + 20);
    data = 24;
  }
  std::copy_n(disc.sectors.begin() + static_cast<std::ptrdiff_t>(lba) * 2048, 2048, raw.begin() + static_cast<std::ptrdiff_t>(data));
  // EDC/ECC stand-in: bytes that must never reach the user data.
  std::fill(raw.begin() + static_cast<std::ptrdiff_t>(data) + 2048, raw.end(), 0xEC);
  return raw;
}

}  // namespace cd_test
