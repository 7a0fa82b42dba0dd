// The instruction trace prints the disassembler's text while the object
// exists and the hex form again once it is gone.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "debugger/sh4_disassembler.h"
#include "machine/memory/guest_access.h"
#include "machine/sh4/sh4.h"
#include "support/guest_pages.h"
#include "support/temp_dir.h"

namespace {

// Small guest programs are stepped with the trace switched on, and what it wrote to debug.txt or
// to stderr is checked. Each traced step gives two lines, the instruction and then the registers.
// The trace works through globals and a relative file name, so each run needs its own working
// directory, and the globals are put back afterwards.
constexpr uint32_t kOrigin = 0x8C010000;

std::vector<std::string> ReadLines(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Sh4Trace, PrintsDisassembledLines) {
  std::ifstream in(VELORUND_BINARY_DIR "/guest/trace_program.bin", std::ios::binary);
  const std::vector<char> program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The program's long literal lies at offset 0x14 and takes four bytes, so it ends at 0x18.
  ASSERT_GE(program.size(), 0x18u) << "trace_program.bin missing";

  TempWorkingDir dir;
  GuestPages pages;
  pages.Map(kOrigin);
  for (size_t i = 0; i < program.size(); ++i) GuestWrite8(kOrigin + static_cast<uint32_t>(i), program[i]);
  g_Sh4Links = DefaultSh4Links();
  auto cpu = std::make_unique<Sh4Cpu>();
  cpu->Init();
  cpu->PC = kOrigin;
  g_pSh4Cpu = cpu.get();
  // Created after the links were reset, since a later reset would take its Disassemble link out
  // again.
  auto disassembler = std::make_unique<Sh4Disassembler>();
  disassembler->Init(cpu.get());

  g_bTrace = 1;
  constexpr int kSteps = 16;
  for (int i = 0; i < kSteps; ++i) ASSERT_EQ(cpu->DebugStep(), 0u);
  EXPECT_EQ(cpu->R[2], 3u);
  EXPECT_EQ(cpu->R[3], 0x12345678u);
  disassembler.reset();
  // Read before the step, because the trace prints the address of the instruction about to run.
  const uint32_t afterPc = cpu->PC;
  cpu->DebugStep();
  g_bTrace = 0;
  // Closing the file writes out buffered lines before they are read back.
  std::fclose(g_pTraceFile);
  g_pTraceFile = nullptr;

  const std::vector<std::string> lines = ReadLines("debug.txt");
  ASSERT_EQ(lines.size(), 2u * (kSteps + 1));
  EXPECT_EQ(lines[0], "8C010000 mov #3,R1");
  EXPECT_EQ(lines[2], "8C010002 mov #0,R2");
  EXPECT_EQ(lines[4], "8C010004 mov.l @(8C010014),R3");
  EXPECT_EQ(lines[6], "8C010006 add #1,R2");
  EXPECT_EQ(lines[10], "8C01000A bf/s 8c010006");
  // Every instruction line is the disassembler's text for the word there.
  Sh4Disassembler reference;
  reference.Init(cpu.get());
  for (int i = 0; i < kSteps; ++i) {
    const uint32_t pc = static_cast<uint32_t>(std::stoul(lines[2 * i].substr(0, 8), nullptr, 16));
    char text[64], expected[80];
    reference.Disassemble(GuestRead16(pc), text, sizeof text, pc);
    std::snprintf(expected, sizeof expected, "%8X %s", pc, text);
    EXPECT_EQ(lines[2 * i], expected);
    EXPECT_EQ(lines[2 * i + 1].rfind("R0:", 0), 0u) << lines[2 * i + 1];
  }
  // The fourth step is add #1,R2, yet its register line still shows R2 as 0: registers are printed
  // as they were before the instruction ran.
  EXPECT_NE(lines[2 * 3 + 1].find("R2:0 R3:12345678 "), std::string::npos) << lines[7];
  char hex[40];
  std::snprintf(hex, sizeof hex, "%8X .word 0x%04X", afterPc, GuestRead16(afterPc));
  EXPECT_EQ(lines[2 * kSteps], hex);
  // The CPU dies with this test, so the global must not keep pointing at it.
  g_pSh4Cpu = nullptr;
}

// A trace with nowhere to go (a folder under its name) or no room (a full
// device) stops, says why once, and keeps the error for the exit status.
TEST(Sh4Trace, ATraceThatCannotBeWrittenStopsAndSaysWhy) {
  struct Case {
    const char* label;
    void (*make)();
    int error;
  };
  // The folder fails when the file is opened, while /dev/full opens normally and fails only when
  // data is written, so both paths are covered.
  const Case cases[] = {
      {"a folder", [] { std::filesystem::create_directory("debug.txt"); }, EISDIR},
      {"a full device", [] { std::filesystem::create_symlink("/dev/full", "debug.txt"); }, ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempWorkingDir dir;
    c.make();
    GuestPages pages;
    pages.Map(kOrigin);
    GuestWrite16(kOrigin, 0x0009);  // nop
    GuestWrite16(kOrigin + 2, 0x0009);
    g_Sh4Links = DefaultSh4Links();
    auto cpu = std::make_unique<Sh4Cpu>();
    cpu->Init();
    cpu->PC = kOrigin;
    // The previous case leaves its error here, which would otherwise hide a missing one.
    g_iTraceError = 0;
    g_bTrace = 1;
    testing::internal::CaptureStderr();
    cpu->DebugStep();
    // A second step would repeat the message if the trace had not stopped.
    cpu->DebugStep();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_bTrace, 0);
    EXPECT_EQ(g_iTraceError, c.error);
    EXPECT_EQ(g_pTraceFile, nullptr);
    EXPECT_NE(said.find(std::string("can't write debug.txt: ") + std::strerror(c.error) + "; the trace stops\n"),
              std::string::npos)
        << said;
    // The first newline is also the last character, so exactly one line was printed.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said more than once: " << said;
    EXPECT_EQ(cpu->PC, kOrigin + 4) << "the steps did not run";
  }
  g_iTraceError = 0;
}

}  // namespace
