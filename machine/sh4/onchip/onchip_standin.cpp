// Stand-in for the on-chip peripherals until they are built: every area
// reads 0 and drops writes (without flagging the access), and the life-cycle
// routines and the timer tick do nothing.
#include "machine/sh4/onchip/mapped_io.h"
#include "machine/sh4/onchip/onchip.h"
#include "machine/sh4/onchip/operand_cache.h"
#include "machine/sh4/onchip/store_queue.h"
#include "machine/sh4/onchip/tlb.h"

// The unnamed parameters show that neither address nor value is looked at, so a read cannot depend
// on an earlier write.
uint32_t MappedIo::ReadByte(uint32_t) { return 0; }
uint32_t MappedIo::ReadWord(uint32_t) { return 0; }
uint32_t MappedIo::ReadDword(uint32_t) { return 0; }
void MappedIo::WriteByte(uint32_t, uint32_t) {}
void MappedIo::WriteWord(uint32_t, uint32_t) {}
void MappedIo::WriteLong(uint32_t, uint32_t) {}

// From here on the definitions repeat signatures found in operand_cache.cpp, tlb.cpp,
// store_queue.cpp, onchip.cpp and tmu.cpp. A program can link one set or the other, not both.
uint32_t OperandCacheRam::ReadByte(uint32_t) { return 0; }
uint32_t OperandCacheRam::ReadWord(uint32_t) { return 0; }
uint32_t OperandCacheRam::ReadDword(uint32_t) { return 0; }
void OperandCacheRam::WriteByte(uint32_t, uint32_t) {}
void OperandCacheRam::WriteWord(uint32_t, uint32_t) {}
void OperandCacheRam::WriteLong(uint32_t, uint32_t) {}

uint32_t OperandCacheArray::ReadDword(uint32_t) { return 0; }
void OperandCacheArray::WriteLong(uint32_t, uint32_t) {}

// The ITLB pair behaves just as in tlb.cpp; the UTLB pair below differs, since a written entry
// does not read back.
uint32_t ItlbAddressArray::ReadDword(uint32_t) { return 0; }
void ItlbAddressArray::WriteLong(uint32_t, uint32_t) {}
uint32_t ItlbDataArray::ReadDword(uint32_t) { return 0; }
void ItlbDataArray::WriteLong(uint32_t, uint32_t) {}
uint32_t UtlbAddressArray::ReadDword(uint32_t) { return 0; }
void UtlbAddressArray::WriteLong(uint32_t, uint32_t) {}
uint32_t UtlbDataArray::ReadDword(uint32_t) { return 0; }
void UtlbDataArray::WriteLong(uint32_t, uint32_t) {}

// Queue writes are lost, so a flush has nothing to send and changes no memory.
void StoreQueue::WriteLong(uint32_t, uint32_t) {}
void StoreQueue::Flush(uint32_t) {}

void ClearUtlb() {}
void ShutdownUtlb() {}
// The interrupt priority link keeps the value it had.
void ResetOnChipPeripherals() {}
void ShutdownOnChipPeripherals() {}
void TmuTick() {}
