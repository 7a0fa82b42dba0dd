#include <cstring>
#include <iterator>

#include "host/sse_control.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/asic/asic_links.h"
#include "machine/asic/bus_transfers.h"
#include "machine/asic/hw_registers.h"
#include "machine/maple/maple.h"
#include "machine/memory/guest_span.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"

uint32_t g_uLastInputFrame = 0xFFFFFFFF;

namespace {

void PollNothing() {}
void LeaveAtRest(int, ControllerCondition*) {}

const InputLinks kStandInInput = {
    .UpdateInput = PollNothing,
    .GetInputState = LeaveAtRest,
};

}  // namespace

InputLinks g_InputLinks = kStandInInput;

const InputLinks& StandInInputLinks() { return kStandInInput; }

namespace {

constexpr uint32_t kFrameHeadWords = 3;  // header, reply address, command word
constexpr uint32_t kMaxReplyWords = 131; // a block read: first word, function, location, 128 data
constexpr uint32_t kMinWriteWords = 2;   // function and location words
constexpr uint32_t kMaxWriteWords = 2 + kVmuBlockSize / 4;

// A controller port's addresses and reply words.
struct ControllerPort {
  uint8_t uController;
  uint8_t uHost;
  uint32_t uInfoReply;
  uint32_t uConditionReply;
};

constexpr ControllerPort kControllerPorts[] = {
    {kMaplePort0Controller, kMaplePort0Host, kMaplePort0ControllerInfo, kMaplePort0Condition},
    {kMaplePort1Controller, kMaplePort1Host, kMaplePort1ControllerInfo, kMaplePort1Condition},
};

// The media-information record less its reserved last word, which the
// reply leaves as the guest's memory held it.
constexpr uint16_t kVmuMediaInfo[kVmuMediaInfoBytes / 2] = {255, 0, 255, 254, 1, 253, 13,
                                                           0,   200, 31, 0};

// What a controller reads with no plug-in bound: nothing pressed, sticks centred.
constexpr ControllerCondition kIdleCondition = {{0xFF, 0xFF}, 0, 0, 0x80, 0x80, 0, 0};

uint32_t LoadWord(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// A command frame, located by its offset in the RAM block: the walk follows
// offsets, so it can neither run past the block nor wrap into a mirror.
struct Frame {
  uint32_t uPort;
  uint32_t uReplyAddress;
  uint8_t uCode;
  uint8_t uDestination;
  uint8_t uSource;
  uint8_t uLength;        // data words, as the command word counts them
  uint64_t uDataOffset;   // of the first data word

  bool AddressedTo(uint8_t destination, uint8_t source) const {
    return uDestination == destination && uSource == source;
  }
  bool ToCard() const { return uPort == 0 && AddressedTo(kMaplePort0Card, kMaplePort0Host); }

  // Data word `index`, or false when it lies past the end of RAM.
  bool DataWord(uint32_t index, uint32_t* value) const {
    const uint64_t offset = uDataOffset + 4ull * index;
    if (offset + 4 > kRamSize) return false;
    *value = LoadWord(g_pRam + offset);
    return true;
  }
};

// A reply built on the side and written to guest RAM only when it fits.
class Reply {
 public:
  void Word(uint32_t value) { Append(&value, sizeof value); }
  void Append(const void* data, uint32_t size) {
    std::memcpy(aBytes + uSize, data, size);
    uSize += size;
  }
  void WriteTo(uint32_t address) const {
    const GuestSpan span = RamSpan(address, uSize);
    if (span.uLength == uSize) std::memcpy(span.pHost, aBytes, uSize);
  }
  uint32_t Size() const { return uSize; }

  bool bCardWritten = false;  // the card file is rewritten once the reply is out

 private:
  uint8_t aBytes[4 * kMaxReplyWords];
  uint32_t uSize = 0;
};

const ControllerPort* ControllerOn(uint32_t port) {
  return port < std::size(kControllerPorts) ? &kControllerPorts[port] : nullptr;
}

void DeviceRequest(const Frame& frame, Reply& reply) {
  MapleDeviceInfo info;
  const ControllerPort* controller = ControllerOn(frame.uPort);
  if (controller && frame.AddressedTo(controller->uController, controller->uHost)) {
    info.InitController();
    reply.Word(controller->uInfoReply);
  } else if (frame.ToCard()) {
    info.InitVmu();
    reply.Word(kMapleCardInfo);
  } else {
    reply.Word(kMapleNoResponse);
    return;
  }
  reply.Append(&info, sizeof info);
}

void Reset(const Frame&, Reply& reply) { reply.Word(kMapleNotSupported); }

void GetCondition(const Frame& frame, Reply& reply) {
  const ControllerPort* controller = ControllerOn(frame.uPort);
  if (!controller || !frame.AddressedTo(controller->uController, controller->uHost)) {
    reply.Word(kMapleNotSupported);
    return;
  }
  uint32_t function = 0;
  if (frame.uLength != 1 || !frame.DataWord(0, &function) || function != kMapleFunctionController) {
    reply.Word(kMapleNoResponse);
    return;
  }
  reply.Word(controller->uConditionReply);
  reply.Word(kMapleFunctionController);
  ControllerCondition condition = kIdleCondition;
  g_InputLinks.GetInputState(static_cast<int>(frame.uPort), &condition);
  reply.Append(&condition, sizeof condition);
}

bool CardPresent(const Frame& frame) { return frame.ToCard() && g_pVmuImage != nullptr; }

// Block number of a location word: its bytes 2 and 3, most significant first.
uint32_t BlockOf(uint32_t location) { return (location >> 16 & 0xFF) << 8 | location >> 24; }

void GetMediaInfo(const Frame& frame, Reply& reply) {
  if (!CardPresent(frame)) {
    reply.Word(kMapleNoResponse);
    return;
  }
  reply.Word(kMapleCardMediaInfo);
  reply.Word(kMapleFunctionStorage);
  reply.Append(kVmuMediaInfo, sizeof kVmuMediaInfo);
}

void BlockRead(const Frame& frame, Reply& reply) {
  if (!CardPresent(frame)) {
    reply.Word(kMapleNoResponse);
    return;
  }
  uint32_t location = 0;
  if (!frame.DataWord(1, &location) || BlockOf(location) >= kVmuBlockCount) {
    reply.Word(kMapleNotSupported);
    return;
  }
  reply.Word(kMapleCardBlock);
  reply.Word(kMapleFunctionStorage);
  reply.Word(location);
  reply.Append(g_pVmuImage + BlockOf(location) * kVmuBlockSize, kVmuBlockSize);
}

// The data always lands at the start of the block; the phase is not used.
void BlockWrite(const Frame& frame, Reply& reply) {
  if (!CardPresent(frame)) {
    reply.Word(kMapleNoResponse);
    return;
  }
  uint32_t location = 0;
  const uint64_t source = frame.uDataOffset + 8;
  const uint32_t bytes = frame.uLength * 4u - 8;
  if (frame.uLength < kMinWriteWords || frame.uLength > kMaxWriteWords ||
      !frame.DataWord(1, &location) || BlockOf(location) >= kVmuBlockCount ||
      source + bytes > kRamSize) {
    reply.Word(kMapleNotSupported);
    return;
  }
  std::memcpy(g_pVmuImage + BlockOf(location) * kVmuBlockSize, g_pRam + source, bytes);
  reply.Word(kMapleCardAcknowledge);
  reply.bCardWritten = true;
}

void GetLastError(const Frame& frame, Reply& reply) {
  reply.Word(CardPresent(frame) ? kMapleCardAcknowledge : kMapleNoResponse);
}

using CommandHandler = void (*)(const Frame& frame, Reply& reply);

struct CommandRow {
  uint8_t uCode;
  CommandHandler pfnHandler;
};

constexpr CommandRow kCommands[] = {
    {kMapleDeviceRequest, DeviceRequest}, {kMapleReset, Reset},
    {kMapleGetCondition, GetCondition},   {kMapleGetMediaInfo, GetMediaInfo},
    {kMapleBlockRead, BlockRead},         {kMapleBlockWrite, BlockWrite},
    {kMapleGetLastError, GetLastError},
};

// Answers a frame; returns the bytes of its reply.
uint32_t Answer(const Frame& frame) {
  Reply reply;
  CommandHandler handler = nullptr;
  for (const CommandRow& row : kCommands)
    if (row.uCode == frame.uCode) handler = row.pfnHandler;
  if (handler != nullptr)
    handler(frame, reply);
  else
    reply.Word(kMapleNoResponse);
  reply.WriteTo(frame.uReplyAddress);
  if (reply.bCardWritten) NoteVmuWritten();
  return reply.Size();
}

void EndMapleDma(BusTransfer) { AsicRaiseInterrupt(E_ASIC_MAPLE_DMA_DONE); }

// The plug-in polls its devices at most once per emulated frame, however
// many transfers the guest starts.
void PollInputOncePerFrame() {
  const uint32_t frame = g_pSh4Cpu ? g_pSh4Cpu->uFrameCount : 0;
  if (frame == g_uLastInputFrame) return;
  g_InputLinks.UpdateInput();
  g_uLastInputFrame = frame;
}

}  // namespace

void RunMapleDma() {
  // The plug-in and the card file are host code: keep the guest's SSE word
  // away from them.
  host::HostSseScope hostWord;
  const uint32_t list = HWRegisters::GetDword(SB_MDSTAR);
  if (!IsRamAddress(list)) return;
  PollInputOncePerFrame();

  // A list that never sets the last-frame bit ends at the end of RAM. The
  // bus carries every frame sent and every reply.
  uint64_t offset = list & (kRamSize - 1);
  uint64_t busBytes = 0;
  while (offset + 4 <= kRamSize) {
    const uint32_t header = LoadWord(g_pRam + offset);
    if ((header >> kMaplePatternShift & kMaplePatternMask) != 0) {
      offset += 4;
      busBytes += 4;
    } else {
      if (offset + 4 * kFrameHeadWords > kRamSize) break;
      const uint32_t command = LoadWord(g_pRam + offset + 8);
      const Frame frame = {
          .uPort = header >> kMaplePortShift & kMaplePortMask,
          .uReplyAddress = LoadWord(g_pRam + offset + 4) & kMapleReplyAlignMask,
          .uCode = static_cast<uint8_t>(command),
          .uDestination = static_cast<uint8_t>(command >> 8),
          .uSource = static_cast<uint8_t>(command >> 16),
          .uLength = static_cast<uint8_t>(command >> 24),
          .uDataOffset = offset + 4 * kFrameHeadWords,
      };
      const uint64_t next = frame.uDataOffset + 4ull * (header & kMapleDataWordsMask);
      busBytes += next - offset + Answer(frame);
      offset = next;
    }
    if (header & kMapleLastFrame) break;
  }
  BeginBusTransfer(BusTransfer::kMaple, busBytes, kMapleBusBytesPerSecond, EndMapleDma);
}

void ConnectMapleBus() { g_AsicLinks.RunMapleDma = RunMapleDma; }

void DisconnectMapleBus() { g_AsicLinks.RunMapleDma = StandInAsicLinks().RunMapleDma; }

uint8_t MakeMapleAddress(uint32_t port, uint32_t unit) {
  if (port > 3 || unit > 5) return 0xFF;
  uint8_t address = static_cast<uint8_t>(port << 6 | 0x20);
  if (unit >= 1) address |= static_cast<uint8_t>(1u << (unit - 1));
  return address;
}
