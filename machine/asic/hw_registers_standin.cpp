// Stand-in for the system ASIC until its register block is built: reads give
// 0, writes are dropped (without flagging the access), and the life cycle and
// tick do nothing.
#include "machine/asic/hw_registers.h"

uint32_t HWRegisters::ReadByte(uint32_t) { return 0; }
uint32_t HWRegisters::ReadWord(uint32_t) { return 0; }
uint32_t HWRegisters::ReadDword(uint32_t) { return 0; }
void HWRegisters::WriteByte(uint32_t, uint32_t) {}
void HWRegisters::WriteWord(uint32_t, uint32_t) {}
void HWRegisters::WriteLong(uint32_t, uint32_t) {}

void HWRegisters::Init() {}
void HWRegisters::Shutdown() {}
void HWRegisters::Tick() {}
