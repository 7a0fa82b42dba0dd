#include "asic_fixture.h"

#include <algorithm>
#include <cstdlib>

#include "dynarec/dynarec.h"
#include "graphics/renderer_hooks.h"
#include "host/low_arena.h"
#include "host/repeated_message.h"
#include "machine/asic/bus_transfers.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/vram64.h"
#include "machine/sh4/onchip/dmac.h"
#include "machine/sh4/recompiler_links.h"
#include "machine/sh4/soft_reset.h"

namespace asic_test {

// The hooks are plain functions with no context argument, so they find the running test's recorder
// here. It is null outside SetUp and TearDown, and a hook called then would dereference null.
Recorder* g_pRecorder = nullptr;

size_t Recorder::Count(const std::string& name) const {
  return static_cast<size_t>(std::count(calls.begin(), calls.end(), name));
}

// Each step of 0x20 in the code lowers the priority by one: 0x200 gives 15, 0x320 gives 15 - 9 =
// 6, and 0x3C0 gives 1. Codes outside that range give 0.
uint32_t IrlPriority(uint32_t intevt) {
  if (intevt < 0x200 || intevt > 0x3C0) return 0;
  return 15 - (intevt - 0x200) / 0x20;
}

namespace {

void Record(const char* name) { g_pRecorder->calls.push_back(name); }

// Renderer.
void RendererInit() { Record("renderer Init"); }
void RendererShutdown() { Record("renderer Shutdown"); }
void VBlank() { Record("VBlank"); }
void StartRender() { Record("StartRender"); }
void SoftReset() { Record("SoftReset"); }
void SetFbReadAddress() { Record("SetFbReadAddress"); }
void ListCont() { Record("ListCont"); }
void ListInit() { Record("ListInit"); }
bool NotOldGfx() { return false; }
// Blocks of 32 bytes are only counted, which keeps long transfers out of the call list; another
// length leaves an entry there. Contents are copied only when keepTaBlocks is set.
void WriteTaFifo(const void* block, uint32_t length) {
  Recorder& rec = *g_pRecorder;
  const auto* bytes = static_cast<const uint8_t*>(block);
  if (length != 32) rec.calls.push_back("WriteTaFifo of " + std::to_string(length));
  ++rec.taBlockCount;
  rec.lastTaBlock = bytes;
  if (rec.keepTaBlocks) rec.taBlocks.emplace_back(bytes, bytes + length);
}

// GD-ROM drive: every read answers taskFileValue and names itself.
#define TASK_FILE_READ(name) \
  uint8_t name() {           \
    Record(#name);           \
    return g_pRecorder->taskFileValue; \
  }
// The value is logged in decimal after the name, so WriteFeatures(3) is recorded as "WriteFeatures
// 3", and Count needs that whole string.
#define TASK_FILE_WRITE(name)                                            \
  void name(uint8_t value) {                                             \
    g_pRecorder->calls.push_back(std::string(#name " ") + std::to_string(value)); \
  }
TASK_FILE_READ(ReadAltStatus)
TASK_FILE_READ(ReadError)
TASK_FILE_READ(ReadInterruptReason)
TASK_FILE_READ(ReadSectorNumber)
TASK_FILE_READ(ReadByteCountLow)
TASK_FILE_READ(ReadByteCountHigh)
TASK_FILE_READ(ReadDriveSelect)
TASK_FILE_READ(ReadStatus)
TASK_FILE_WRITE(WriteDeviceControl)
TASK_FILE_WRITE(WriteFeatures)
TASK_FILE_WRITE(WriteSectorCount)
TASK_FILE_WRITE(WriteSectorNumber)
TASK_FILE_WRITE(WriteByteCountLow)
TASK_FILE_WRITE(WriteByteCountHigh)
TASK_FILE_WRITE(WriteDriveSelect)
TASK_FILE_WRITE(WriteCommand)
#undef TASK_FILE_READ
#undef TASK_FILE_WRITE

void GdromInit() { Record("GDROM Init"); }
void GdromFree() { Record("GDROM Free"); }
void GdromTick() { Record("GDROM Tick"); }
uint16_t ReadDataWord() {
  Record("ReadDataWord");
  return g_pRecorder->dataWord;
}
void WriteDataWord(uint16_t value) {
  g_pRecorder->calls.push_back("WriteDataWord " + std::to_string(value));
}
void ReadDma() { Record("ReadDma"); }
// Answers from the recorder without logging, so polling it does not disturb the recorded order of
// calls.
bool IsStagedReadPending() { return g_pRecorder->stagedReadPending; }
void AbortStagedRead() { Record("AbortStagedRead"); }

// Maple bus, message box.
void RunMapleDma() { Record("RunMapleDma"); }
// The call list gets only the name; text, caption and icon hold the latest message.
void ShowMessage(const char* text, const char* caption, host::MessageIcon icon) {
  Record("ShowMessage");
  g_pRecorder->message = text;
  g_pRecorder->caption = caption;
  g_pRecorder->messageIcon = icon;
}

// The guard page after a low block makes a run past its end fault at once. LowFree must release
// it.
uint8_t* GuardedBlock(uint32_t size) {
  void* block = host::LowAlloc(size);
  if (block == nullptr) std::abort();
  return static_cast<uint8_t*>(block);
}

}  // namespace

void AsicTest::SetUp() {
  g_pRecorder = &rec_;
  // These entries are positional and must keep the order of the struct's fields. The two counter
  // pointers lead into rec_, so the table must not outlive the fixture.
  g_RendererHooks = RendererHooks{
      NotOldGfx, VBlank,   WriteTaFifo, RendererInit,       RendererShutdown, StartRender,
      SoftReset, SetFbReadAddress,      ListCont,           ListInit,         &rec_.vertexCount,
      &rec_.polygonCount, nullptr};
  g_GdromHooks = GdromHooks{
      .Init = GdromInit,
      .Free = GdromFree,
      .Tick = GdromTick,
      .ReadAltStatus = ReadAltStatus,
      .ReadError = ReadError,
      .ReadInterruptReason = ReadInterruptReason,
      .ReadSectorNumber = ReadSectorNumber,
      .ReadByteCountLow = ReadByteCountLow,
      .ReadByteCountHigh = ReadByteCountHigh,
      .ReadDriveSelect = ReadDriveSelect,
      .ReadStatus = ReadStatus,
      .WriteDeviceControl = WriteDeviceControl,
      .WriteFeatures = WriteFeatures,
      .WriteSectorCount = WriteSectorCount,
      .WriteSectorNumber = WriteSectorNumber,
      .WriteByteCountLow = WriteByteCountLow,
      .WriteByteCountHigh = WriteByteCountHigh,
      .WriteDriveSelect = WriteDriveSelect,
      .WriteCommand = WriteCommand,
      .ReadDataWord = ReadDataWord,
      .WriteDataWord = WriteDataWord,
      .ReadDma = ReadDma,
      .IsStagedReadPending = IsStagedReadPending,
      .AbortStagedRead = AbortStagedRead,
  };
  g_AsicLinks = AsicLinks{
      .RunMapleDma = RunMapleDma,
  };

  previousSink_ = host::SetMessageBoxSink(ShowMessage);
  // Without this, a message kind already shown by an earlier test would be counted instead of
  // reaching the sink.
  host::ForgetMessageKinds();
  g_Sh4Links = DefaultSh4Links();
  // Replaces one default link, so interrupt priorities come from the formula above.
  g_Sh4Links.GetInterruptPriority = IrlPriority;
  cpu_ = std::make_unique<Sh4Cpu>();
  cpu_->Init();
  g_pSh4Cpu = cpu_.get();
  g_uCyclesPerFrame = kBaseCyclesPerFrame;

  // The earlier RAM pointers are kept so that TearDown can put them back.
  saved_[0] = g_pRam;
  saved_[1] = g_pSoundRam;
  g_pRam = ram_ = GuardedBlock(kRamSize);
  g_pSoundRam = soundRam_ = GuardedBlock(kSoundRamSize);
  CreateVram64();
  vram_ = g_pVram64;

  g_Dmac = {};
  g_pDmac = &g_Dmac;
  ForgetSh4Resets();
  g_pDynarec = &g_Dynarec;
  g_RecompilerLinks = DynarecLinks();

  // Init comes after the hooks, CPU, memory and DMA controller are in place. Whatever it logs is
  // then cleared, so a test's call list starts empty.
  HWRegisters::Init();
  rec_.calls.clear();
}

void AsicTest::TearDown() {
  // Shutdown runs while hooks, memory and recorder still exist, because it may call or touch them.
  HWRegisters::Shutdown();
  g_pDynarec = nullptr;
  g_RecompilerLinks = StandInRecompilerLinks();
  g_pDmac = nullptr;
  // The globals leave the fixture's blocks before those are freed, so they never point to unmapped
  // memory.
  g_pRam = saved_[0];
  g_pSoundRam = saved_[1];
  host::LowFree(ram_);
  host::LowFree(soundRam_);
  FreeVram64();
  g_pSh4Cpu = nullptr;
  cpu_.reset();
  g_Sh4Links = DefaultSh4Links();
  g_uCyclesPerFrame = kBaseCyclesPerFrame;
  g_RendererHooks = NullRendererHooks();
  g_GdromHooks = StandInGdromHooks();
  g_AsicLinks = StandInAsicLinks();
  host::SetMessageBoxSink(previousSink_);
  // Cleared last, once the recording hooks and the message sink have been replaced.
  g_pRecorder = nullptr;
}

// Copies the event codes in queue order and leaves the queue as it was.
std::vector<uint32_t> AsicTest::Pending() const {
  std::vector<uint32_t> codes;
  for (uint32_t i = 0; i < cpu_->pendingIrqs.Size(); ++i) codes.push_back(cpu_->pendingIrqs[i].uIntevt);
  return codes;
}

// The largest possible step makes transfers in progress finish now, without running the CPU for
// their duration.
void AsicTest::FinishTransfers() { AdvanceBusTransfers(UINT64_MAX); }

}  // namespace asic_test
