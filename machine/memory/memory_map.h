// The guest memories, the page tables' area layout and the address routines
// that devices use to reach guest memory directly.
#pragma once

#include <cstdint>

#include "machine/memory/image_saves.h"

constexpr uint32_t kRamSize = 0x1000000;       // 16 MB system RAM at 0x0C000000
constexpr uint32_t kVramSize = 0x800000;       // 8 MB behind each video-memory path
constexpr uint32_t kSoundRamSize = 0x200000;   // 2 MB at 0x00800000
constexpr uint32_t kFlashSize = 0x20000;       // 128 KB at 0x00200000
constexpr uint32_t kBiosSize = 0x200000;       // 2 MB at 0x00000000
constexpr uint32_t kVmuImageSize = 0x20000;    // 128 KB memory-card image

constexpr const char* kBiosFileName = "dc_bios.bin";
constexpr const char* kFlashFileName = "dc_flash.bin";
constexpr const char* kVmuFileName = "vms.bin";

// The boot ROM's call vectors; each holds its own address after the build.
constexpr uint32_t kBiosCallVectors[] = {0x8C0000B0, 0x8C0000B4, 0x8C0000B8, 0x8C0000BC,
                                         0x8C0000E0};
// The first word of sound RAM: an ARM branch to itself for the sound CPU.
constexpr uint32_t kSoundRamBootAddress = 0xA0800000;
constexpr uint32_t kSoundRamBootWord = 0xEAFFFFF8;

extern uint8_t* g_pRam;
extern uint8_t* g_pVram32;
extern uint8_t* g_pSoundRam;
extern uint8_t* g_pFlash;
extern uint8_t* g_pBios;
extern uint8_t* g_pVmuImage;
extern uint8_t g_bBiosLoaded;  // "dc_bios.bin" was opened and read

// Allocates the guest memories, loads the images from the working directory,
// fills the page tables and starts the devices behind them. Returns 0, or 1
// when a guest memory cannot be allocated (nothing is left allocated then).
uint32_t BuildMemoryMap();
// Stops the devices, frees the guest memories and points every page at the
// unmapped area again.
void ShutdownMemory();

// Points each boot-ROM call vector at itself, as the build leaves them.
void WriteBiosCallVectors();

// Inverts bit 31 of every entry of the six tables.
void FlipPageTables();

// Runs the timers, the ASIC's video timing and drive, and the sound chip's
// clock; called after every slice of 2,000 SH-4 cycles.
void TickPeripherals();

// Address routines: the host address of a guest address, or null.
uint8_t* GetRamPointer(uint32_t address);
uint8_t* GetBiosPointer(uint32_t address);
uint8_t* GetSoundRamPointer(uint32_t address);
uint8_t* GetVram32Pointer(uint32_t address);
// Boot ROM or system RAM (any of its mirrors); null for every other area.
uint8_t* GetRamOrBiosPointer(uint32_t address);
bool IsRamAddress(uint32_t address);
bool IsVram32Address(uint32_t address);
