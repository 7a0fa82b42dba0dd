/*
 * Builds a complete recompiler machine for each test and takes it down again. SetUp resets the
 * global links, speed and BIOS settings, then creates the CPU, the memory map and the recompiler
 * in that order, and TearDown releases them in reverse. Recompiler messages land in one static
 * list, since the hook's lambda captures nothing. Tests then emit stubs into the code buffer or
 * place guest code in RAM.
 */
#include "recompiler_fixture.h"

#include <fstream>
#include <iterator>

#include "host/low_arena.h"
#include "host/repeated_message.h"
#include "host/sse_control.h"

std::vector<std::string>& RecompilerTest::Messages() {
  static std::vector<std::string> messages;
  return messages;
}

void RecompilerTest::SetUp() {
  Messages().clear();
  host::ForgetMessageKinds();
  g_pfnDynarecMessage = [](const char* text, const char* caption) {
    Messages().push_back(std::string(caption) + ": " + text);
  };
  g_Sh4Links = DefaultSh4Links();
  g_Arm7Links = DefaultArm7Links();
  g_uSpeedPercent = kDefaultSpeedPercent;
  g_uCyclesPerFrame = kBaseCyclesPerFrame;
  g_bBiosHle = 0;
  cpu_ = std::make_unique<Sh4Cpu>();
  cpu_->Init();
  g_pSh4Cpu = cpu_.get();
  ASSERT_EQ(BuildMemoryMap(), 0u);
  ASSERT_EQ(g_Dynarec.Init(cpu_.get()), 0u);
  g_pDynarec = &g_Dynarec;
}

void RecompilerTest::TearDown() {
  g_Dynarec.Shutdown();
  g_pDynarec = nullptr;
  ShutdownMemory();
  g_pSh4Cpu = nullptr;
  cpu_.reset();
  g_Sh4Links = DefaultSh4Links();
  g_Arm7Links = DefaultArm7Links();
  g_uSpeedPercent = kDefaultSpeedPercent;
  g_uCyclesPerFrame = kBaseCyclesPerFrame;
  g_bBiosHle = 0;
  host::LoadSseControl(host::kHostMxcsr);
}

void RecompilerTest::RebuildMachine() {
  g_Dynarec.Shutdown();
  ShutdownMemory();
  // The same Sh4Cpu object is initialised again, so g_pSh4Cpu and references from cpu() stay
  // valid; links, settings and collected messages are kept.
  cpu_->Init();
  ASSERT_EQ(BuildMemoryMap(), 0u);
  ASSERT_EQ(g_Dynarec.Init(cpu_.get()), 0u);
}

uint32_t RecompilerTest::Stub(const std::function<void(x64::Emitter&)>& body, int entrySlots) {
  Dynarec& d = g_Dynarec;
  // Rounds up to the next 16-byte boundary: offset 0x21 becomes 0x30, while 0x30 stays.
  d.uCodeOffset = (d.uCodeOffset + 15) & ~15u;
  const uint32_t start = d.uCodeOffset;
  d.emit.SetStackSlots(entrySlots);
  body(d.emit);
  d.emit.ret();
  EXPECT_EQ(d.bBufferOverrun, 0);
  return host::HostAddress32(d.pCodeBuffer + start);
}

void RecompilerTest::Load(const std::vector<uint16_t>& opcodes, uint32_t at) {
  for (uint16_t opcode : opcodes) {
    GuestWrite16(at, opcode);
    at += 2;
  }
}

bool RecompilerTest::LoadProgram(const std::string& name) {
  std::ifstream in(std::string(VELORUND_BINARY_DIR "/guest/") + name + ".bin", std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return false;
  std::memcpy(GetRamPointer(kCode), bytes.data(), bytes.size());
  cpu_->PC = kCode;
  return true;
}
