/*
 * Builds the identity records of the controller and the memory card through one shared fill
 * routine.
 */
#include <cstring>

#include "machine/maple/maple.h"

namespace {

void Fill(MapleDeviceInfo& info, uint32_t function, uint32_t functionData, const char* name,
          const uint8_t (&standby)[2], const uint8_t (&maximum)[2]) {
  // Leaves the other two function data words, the connector direction and the licence text zero.
  std::memset(&info, 0, sizeof info);
  info.uFunction = function;
  info.uFunctionData[0] = functionData;
  info.uAreaCode = 0xFF;
  std::memset(info.szProductName, ' ', sizeof info.szProductName);
  // Copies no terminator; the name must fit in 30 bytes.
  std::memcpy(info.szProductName, name, std::strlen(name));
  std::memcpy(info.uStandbyPower, standby, sizeof standby);
  std::memcpy(info.uMaximumPower, maximum, sizeof maximum);
}

}  // namespace

void MapleDeviceInfo::InitController() {
  Fill(*this, kMapleFunctionController, 0xFE060F00, "Dreamcast Controller", {0x01, 0xAE},
       {0x01, 0xF4});
}

void MapleDeviceInfo::InitVmu() {
  Fill(*this, kMapleFunctionStorage, 0x00110F00, "VISUAL MEMORY", {0x00, 0x7C}, {0x00, 0x82});
}
