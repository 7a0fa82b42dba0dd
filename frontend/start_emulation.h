// Building the emulated machine and pointing the SH-4 at its first
// instruction: an ISO9660 image's "1ST_READ.BIN", a raw program binary
// (optionally with "IP.BIN"), or a CD drive through the boot ROM, as the kept
// command line says. The program runs it from the Run menu; the headless
// runner runs the same code without a window.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kProgramLoadAddress = 0x8C010000;
constexpr uint32_t kIpBinLoadAddress = 0x8C008000;
constexpr uint32_t kIpBinEntry = 0x8C008300;
constexpr uint32_t kBootRomEntry = 0;
constexpr uint32_t kRawHeaderMark = 0xDEADDEAD;  // both first words: a 4 KB header to skip
constexpr size_t kRawHeaderSize = 4096;
// RAM from the load address to its end: 16 MB less 64 KB.
constexpr size_t kProgramRoom = 0x0D000000 - 0x0C010000;
constexpr const char* kIpBinFileName = "IP.BIN";
constexpr const char* kFirstReadFileName = "1ST_READ.BIN";
constexpr const char* kRawBootDrive = "h:";  // the drive source of a raw boot

extern uint32_t g_uVideoWidth;   // 640, the render device's size
extern uint32_t g_uVideoHeight;  // 480

// Builds the machine once per process; a second call does nothing. A fatal
// problem shows a message box and ends the process with exit code -1.
void StartEmulation();
// Called, when set, before a failed start shows its message and ends the
// process: the program keeps its settings there.
extern void (*g_pfnBeforeStartFailure)();
// Whether the boot after the last reset failed; its ERROR box said why, and
// the CPU waits at the reset vector.
bool BootAfterResetFailed();

// The extension of a path: from the last '.' of its last component, empty
// when it has none.
const char* PathExtension(const char* path);

enum class RawLoadResult {
  kLoaded,
  kCannotOpen,
  kTooLarge,        // more than `room` bytes of program
  kHeaderTooShort,  // the 0xDEADDEAD mark in a file shorter than its header
};

// Reads a raw program binary into `dest` (`room` bytes): the whole file, or
// what follows a 4,096-byte header when its first two words are 0xDEADDEAD.
// `error` (when given) receives why a file came back kCannotOpen: an errno
// value or host::kNotRegularFile, for host::FileErrorText.
RawLoadResult LoadRawBinary(const char* path, uint8_t* dest, size_t room, int* error = nullptr);
