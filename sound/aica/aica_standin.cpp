// Stand-in for the sound chip until it is built: its registers read 0, writes
// are dropped and the tick does nothing.
#include "sound/aica/aica_area.h"

uint8_t AICA::ReadByte(uint32_t) { return 0; }
uint16_t AICA::ReadWord(uint32_t) { return 0; }
uint32_t AICA::ReadDword(uint32_t) { return 0; }
void AICA::WriteByte(uint32_t, uint8_t) {}
void AICA::WriteWord(uint32_t, uint16_t) {}
void AICA::WriteDword(uint32_t, uint32_t) {}
void AICA::Tick() {}
