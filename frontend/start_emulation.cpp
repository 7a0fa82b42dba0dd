#include "frontend/start_emulation.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dynarec/dynarec.h"
#include "frontend/command_option.h"
#include "frontend/main_window.h"
#include "frontend/recompiler_calls.h"
#include "frontend/settings.h"
#include "graphics/render_device.h"
#include "graphics/texture_cache.h"
#include "host/atomic_file.h"
#include "host/message_box.h"
#include "machine/disc/disc_source.h"
#include "machine/bios/system_bios.h"
#include "machine/gdrom/gdrom.h"
#include "machine/maple/controller_device.h"
#include "machine/maple/maple.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/watched_memory.h"
#include "machine/sh4/recompiler_links.h"
#include "machine/sh4/sh4.h"
#include "sound/arm7/arm7_cpu.h"
#include "sound/sound_output.h"

uint32_t g_uVideoWidth = 640;
uint32_t g_uVideoHeight = 480;
void (*g_pfnBeforeStartFailure)() = nullptr;

namespace {

constexpr const char* kRenderDeviceFailedText =
    "Can't init D3D. Your graphic card is not DX 9.0 compatible or your desktop resolution "
    "color is not 32 bit";
constexpr int kFatalExitCode = -1;
constexpr size_t kMessageSize = 2 * kOptionValueSize + 128;
constexpr uint32_t kRamStart = 0x8C000000;

bool g_bBootAfterResetFailed = false;

// What ends a boot: at Start the process, at a reset the boot alone.
struct BootFailure {
  std::string text;
};

[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

void Fail(const char* format, ...) {
  char text[kMessageSize];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  throw BootFailure{text};
}

[[noreturn]] void EndFailedStart(const std::string& text) {
  if (g_pfnBeforeStartFailure != nullptr) g_pfnBeforeStartFailure();
  host::ShowMessageBox(text.c_str(), "ERROR");
  // The machine is half built: the process ends without running the
  // destructors of objects whose blocks it still holds.
  std::fflush(nullptr);
  std::_Exit(kFatalExitCode);
}

// The value of an option of the kept command line; a value too long for the
// buffers ends the start.
void ReadOption(const char* name, char (&value)[kOptionValueSize]) {
  if (GetCommandLineOption(g_szCommandLine, name, value, sizeof value, nullptr) == kOptionTooLong)
    Fail("the value of -%s is longer than %zu characters", name, kOptionValueSize - 1);
}

void ShowMachineMessage(const char* text, const char* caption) {
  host::ShowMessageBox(text, caption, host::MessageIcon::kNone);
}

// The devices' links that the start-up owns.
void ConnectDevices() {
  g_pfnDynarecMessage = ShowMachineMessage;
  // The ASIC starts the drive through its hooks while the map is built.
  GDROM::Connect();
  ConnectMapleBus();
  SystemBIOS::Connect();
}

void BuildMachine() {
  g_pRenderDevice = CreateRenderDevice();
  if (g_pRenderDevice->Init(g_uVideoWidth, g_uVideoHeight, g_hMainWnd) != 0)
    Fail("%s", kRenderDeviceFailedText);
  g_pWatchRegistry = new WatchRegistry;
  g_pWatchRegistry->Open();
  g_pSh4Cpu = new Sh4Cpu;
  g_pSh4Cpu->Init();
  g_pArm7 = new Arm7Cpu;
  g_pArm7->Init();
  ConnectDevices();
  // No entry of the renderers' caches may name a watch of the new memory.
  g_TileTextureCache.ReleaseAll();
  g_OldGfxTextureCache.ReleaseAll();
  if (BuildMemoryMap() != 0) Fail("can't allocate the guest memory");
  InitSound();
  OpenKeyboardController();
  g_pController = &g_KeyboardController;
}

[[noreturn]] void FailTooLarge(const char* name) {
  Fail("can't load %s: it is larger than the %zu bytes of RAM above 0x%08X", name, kProgramRoom,
       kProgramLoadAddress);
}

// Why an image would not open: the system's reason when the file itself
// cannot be read, else its contents.
std::string ImageOpenFailure(const char* path) {
  int error = 0;
  std::FILE* file = host::OpenRegularFile(path, &error);
  if (file == nullptr) return host::FileErrorText(error);
  std::fclose(file);
  return "not an ISO9660 image";
}

// A FIFO would block the start for ever and a device or a folder holds no
// program: only a regular file (links followed) is booted.
void RefuseIrregularFile(const char* path) {
  const host::FileFacts facts = host::InspectFile(path);
  if (facts.bExists && !facts.bRegular)
    Fail("can't open %s: not a regular file; a CD drive is read with -drive", path);
}

bool IsImagePath(const char* path) { return std::strcmp(PathExtension(path), ".iso") == 0; }

void OpenImage(const char* path) {
  if (g_ImageDiscSource.Open(path) != 0)
    Fail("can't open %s: %s", path, ImageOpenFailure(path).c_str());
}

// From the image that is open: the disc in the drive.
void LoadFromImage(const char* path, uint8_t* load) {
  char name[kMessageSize];
  std::snprintf(name, sizeof name, "%s/%s", path, kFirstReadFileName);
  IsoFile file;
  if (g_ImageDiscSource.IsoOpenFile(kFirstReadFileName, &file) != 0)
    Fail("can't open %s: no %s on the disc", name, kFirstReadFileName);
  if (file.uSize > kProgramRoom) FailTooLarge(name);
  if (g_ImageDiscSource.IsoLoadFile(kFirstReadFileName, load, kProgramRoom) !=
      static_cast<int>(file.uSize))
    Fail("can't open %s: truncated image", name);
}

// The drive source stays current for a raw boot, whatever it found.
void OpenRawBootDrive() {
  g_DriveDiscSource.Open(kRawBootDrive);
  g_pDiscSource = &g_DriveDiscSource;
}

void LoadRawProgram(const char* path, uint8_t* load) {
  int error = 0;
  switch (LoadRawBinary(path, load, kProgramRoom, &error)) {
    case RawLoadResult::kLoaded:
      return;
    case RawLoadResult::kCannotOpen:
      Fail("can't open %s: %s", path, host::FileErrorText(error));
    case RawLoadResult::kTooLarge:
      FailTooLarge(path);
    case RawLoadResult::kHeaderTooShort:
      Fail("can't load %s: its 0x%08X header needs %zu bytes", path, kRawHeaderMark,
           kRawHeaderSize);
  }
}

void LoadIpBin() {
  int error = 0;
  std::FILE* file = host::OpenRegularFile(kIpBinFileName, &error);
  if (error == host::kNotRegularFile) Fail("can't load IP.BIN: not a regular file");
  if (file == nullptr) Fail("can't load IP.BIN");
  const size_t read = std::fread(GetRamPointer(kIpBinLoadAddress), 1, kIpBinSize, file);
  (void)read;  // a short file fills the start of the area
  std::fclose(file);
}

void OpenDrive() {
  char letter[kOptionValueSize];
  ReadOption("drive", letter);
  char drive[kOptionValueSize + 1];
  if (letter[0] != '\0')
    std::snprintf(drive, sizeof drive, "%s:", letter);
  else
    std::snprintf(drive, sizeof drive, "%s", g_szDrive);
  if (g_DriveDiscSource.Open(drive) != 0) Fail("can't read TOC from %s drive", drive);
  g_pDiscSource = &g_DriveDiscSource;
  g_bBiosHle = 0;
}

// The boot ROM's part of a file boot: the program (and IP.BIN) into RAM and
// the CPU at its first instruction.
void BootFile(const char* path, bool withIpBin) {
  uint8_t* load = GetRamPointer(kProgramLoadAddress);
  if (IsImagePath(path))
    LoadFromImage(path, load);
  else
    LoadRawProgram(path, load);
  if (withIpBin) LoadIpBin();
  g_pSh4Cpu->SetPC(withIpBin ? kIpBinEntry : kProgramLoadAddress);
}

void BootMachine() {
  char path[kOptionValueSize];
  char ipBin[kOptionValueSize];
  ReadOption("file", path);
  ReadOption("ip_bin", ipBin);
  const bool bootFile = path[0] != '\0';
  if (bootFile) {
    RefuseIrregularFile(path);
    g_pDiscSource = &g_ImageDiscSource;
    if (IsImagePath(path))
      OpenImage(path);
    else
      OpenRawBootDrive();
    g_bBiosHle = 1;
    BootFile(path, ipBin[0] != '\0');
  } else {
    OpenDrive();
    g_pSh4Cpu->SetPC(kBootRomEntry);
    if (!g_bBiosLoaded) Fail("can't read dc_bios.bin");
  }
}

// After a reset the console's boot ROM boots the disc again; its stand-in
// boots again what Start booted, read afresh: the raw program from its file,
// 1ST_READ.BIN from the image in the drive, IP.BIN from the working folder.
// A boot that fails leaves the CPU at the reset vector, where it stops.
void BootAgainAfterReset() {
  g_bBootAfterResetFailed = false;
  if (!g_bBiosHle) return;
  char path[kOptionValueSize];
  char ipBin[kOptionValueSize];
  GetCommandLineOption(g_szCommandLine, "file", path, sizeof path, nullptr);
  GetCommandLineOption(g_szCommandLine, "ip_bin", ipBin, sizeof ipBin, nullptr);
  WriteBiosCallVectors();
  SystemBIOS::ResetRequests();
  try {
    BootFile(path, ipBin[0] != '\0');
  } catch (const BootFailure& failure) {
    g_bBootAfterResetFailed = true;
    host::ShowMessageBox(failure.text.c_str(), "ERROR");
  }
  // Whatever was compiled from the old program is gone with it.
  g_RecompilerLinks.InvalidateRange(kRamStart, kRamSize);
  GDROM::RefreshDriveStatus();
}

}  // namespace

bool BootAfterResetFailed() { return g_bBootAfterResetFailed; }

const char* PathExtension(const char* path) {
  const char* name = path;
  for (const char* c = path; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\') name = c + 1;
  }
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr ? dot : name + std::strlen(name);
}

RawLoadResult LoadRawBinary(const char* path, uint8_t* dest, size_t room, int* error) {
  int ignored = 0;
  if (error == nullptr) error = &ignored;
  // Only a regular file: a folder holds no program and a FIFO would block.
  std::FILE* file = host::OpenRegularFile(path, error);
  if (file == nullptr) return RawLoadResult::kCannotOpen;
  long end = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) end = std::ftell(file);
  if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    *error = errno;
    std::fclose(file);
    return RawLoadResult::kCannotOpen;
  }
  size_t size = static_cast<size_t>(end);
  uint32_t head[2] = {};
  const bool hasHeader = std::fread(head, 1, sizeof head, file) == sizeof head &&
                         head[0] == kRawHeaderMark && head[1] == kRawHeaderMark;
  RawLoadResult result = RawLoadResult::kLoaded;
  if (hasHeader && size < kRawHeaderSize) {
    result = RawLoadResult::kHeaderTooShort;
  } else if ((hasHeader ? size - kRawHeaderSize : size) > room ||
             (hasHeader && room < kRawHeaderSize)) {
    result = RawLoadResult::kTooLarge;
  } else {
    // The header is read to the load address too and the program over it,
    // so the end of a header longer than the program stays behind it.
    std::rewind(file);
    if (hasHeader) size -= std::fread(dest, 1, kRawHeaderSize, file);
    if (std::fread(dest, 1, size, file) != size) {
      // A file cut short while it was read fails as the device would.
      *error = std::ferror(file) ? errno : EIO;
      result = RawLoadResult::kCannotOpen;
    }
  }
  std::fclose(file);
  return result;
}

void StartEmulation() {
  if (g_bStarted) return;
  g_bStarted = 1;
  try {
    BuildMachine();
    BootMachine();
  } catch (const BootFailure& failure) {
    EndFailedStart(failure.text);
  }
  g_Sh4Links.BootAfterReset = BootAgainAfterReset;
  GDROM::RefreshDriveStatus();
  InitRecompiler(g_pSh4Cpu);
}
