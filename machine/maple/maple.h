// The Maple bus: the guest's command frames are answered all at once by a
// standard controller on port 0 (with a memory card in its first slot) and
// one on port 1. Controller states come from the input plug-in, the card's
// blocks from the memory-card image.
#pragma once

#include <cstdint>

#include "common/controller_condition.h"

// Header word of a command frame.
constexpr uint32_t kMapleDataWordsMask = 0xFF;     // data words after the command word
constexpr uint32_t kMaplePatternShift = 8;
constexpr uint32_t kMaplePatternMask = 0x7;        // nonzero: the header word is the whole frame
constexpr uint32_t kMaplePortShift = 16;
constexpr uint32_t kMaplePortMask = 0x3;
constexpr uint32_t kMapleLastFrame = 0x80000000;
constexpr uint32_t kMapleReplyAlignMask = ~0x1Fu;  // replies start on 32-byte boundaries

// Command codes (byte 0 of the command word).
enum MapleCommand : uint8_t {
  kMapleDeviceRequest = 1,
  kMapleReset = 3,
  kMapleGetCondition = 9,
  kMapleGetMediaInfo = 10,
  kMapleBlockRead = 11,
  kMapleBlockWrite = 12,
  kMapleGetLastError = 13,
};

// Maple addresses: unit 0x20 of a port is its main device, bits 0-4 its
// expansion slots; the port is in bits 6-7, and the host is 0x00 | port << 6.
constexpr uint8_t kMaplePort0Controller = 0x20;
constexpr uint8_t kMaplePort0Host = 0x00;
constexpr uint8_t kMaplePort0Card = 0x01;
constexpr uint8_t kMaplePort1Controller = 0x60;
constexpr uint8_t kMaplePort1Host = 0x40;

// Whole first words of the replies.
constexpr uint32_t kMapleNoResponse = 0xFFFFFFFF;
constexpr uint32_t kMapleNotSupported = 0x000000FE;
constexpr uint32_t kMaplePort0ControllerInfo = 0x1C210005;
constexpr uint32_t kMapleCardInfo = 0x1C010005;
constexpr uint32_t kMaplePort1ControllerInfo = 0x1C604005;
constexpr uint32_t kMaplePort0Condition = 0x03210008;
constexpr uint32_t kMaplePort1Condition = 0x03604008;
constexpr uint32_t kMapleCardMediaInfo = 0x07010008;
constexpr uint32_t kMapleCardBlock = 0x82010008;
constexpr uint32_t kMapleCardAcknowledge = 0x00010007;

// Function codes.
constexpr uint32_t kMapleFunctionController = 0x01000000;
constexpr uint32_t kMapleFunctionStorage = 0x02000000;

constexpr uint32_t kVmuBlockSize = 512;
constexpr uint32_t kVmuBlockCount = 256;  // the 128 KB image
constexpr uint32_t kVmuMediaInfoBytes = 22;  // the 24-byte record less its reserved word

// The 28 words of a device-information reply.
struct MapleDeviceInfo {
  uint32_t uFunction;
  uint32_t uFunctionData[3];
  uint8_t uAreaCode;
  uint8_t uConnectorDirection;
  char szProductName[30];  // padded with blanks, no terminator
  char szLicense[60];
  uint8_t uStandbyPower[2];
  uint8_t uMaximumPower[2];

  void InitController();
  void InitVmu();
};
static_assert(sizeof(MapleDeviceInfo) == 112, "copied into guest RAM as is");

// The input plug-in as the bus reads it. The front end points these at the
// plug-in's entry points once it is loaded; the stand-ins poll nothing and
// leave the controllers at rest.
struct InputLinks {
  void (*UpdateInput)();  // polls the host devices, once per emulated frame
  void (*GetInputState)(int port, ControllerCondition* out);
};

extern InputLinks g_InputLinks;
const InputLinks& StandInInputLinks();

// Frame number of the last input poll; 0xFFFFFFFF until the first.
extern uint32_t g_uLastInputFrame;

// Answers the frame list at SB_MDSTAR and raises the Maple DMA end
// interrupt; called when the guest writes SB_MDST with bit 0 set.
void RunMapleDma();

// Points the ASIC's Maple hook at the bus, or back at the idle stand-in.
void ConnectMapleBus();
void DisconnectMapleBus();

// (port << 6) | 0x20, plus bit (unit - 1) for units 1-5; 255 when the port
// or the unit is out of range.
uint8_t MakeMapleAddress(uint32_t port, uint32_t unit);
