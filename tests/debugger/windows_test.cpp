// The debugger's windows with no display: only their canvas exists, filled by
// Draw through PutText, with cells of 8 x 16 pixels.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "debugger/arm7_registers_window.h"
#include "debugger/input_box.h"
#include "debugger/memory_window.h"
#include "debugger/sh4_registers_window.h"
#include "machine/memory/guest_access.h"
#include "machine/memory/page_tables.h"
#include "machine/sh4/sh4.h"
#include "support/guest_pages.h"

namespace {

// The text of a row from a column on, `length` cells.
std::string Cells(const DebugTextWindow& window, int column, int row, int length) {
  return window.Canvas().RowText(row).substr(column, length);
}

uint32_t ColorAt(const DebugTextWindow& window, int column, int row) {
  return window.Canvas().At(column, row).uTextColor;
}

// Records what reaches OnKey and paints what a test gives it.
class ProbeWindow : public DebugTextWindow {
 public:
  ~ProbeWindow() override { ProbeWindow::Close(); }
  void Draw() override {
    if (draw) draw(*this);
  }
  void Scroll(int32_t lines) override { scrolled.push_back(lines); }
  void OnKey(int32_t key) override { keys.push_back(key); }

  std::function<void(ProbeWindow&)> draw;
  std::vector<int32_t> scrolled;
  std::vector<int32_t> keys;
};

TEST(DebugTextWindow, ScrollKeysScrollByWindowLinesAndOnlyOtherKeysReachOnKey) {
  ProbeWindow window;
  EXPECT_EQ(window.Create(nullptr, nullptr, "probe", 0, 0, 200, 100), 0u);
  EXPECT_TRUE(window.bOpen);
  EXPECT_EQ(window.hWnd, nullptr);
  ASSERT_EQ(window.Lines(), 6);  // 100 / 16: the partial line does not count
  for (int32_t key : std::vector<int32_t>{host::kVkPrior, host::kVkNext, host::kVkUp, host::kVkDown, host::kVkReturn,
                                          'B', host::kVkF10})
    window.KeyDown(key);
  EXPECT_EQ(window.scrolled, (std::vector<int32_t>{-6, 6, -1, 1}));
  EXPECT_EQ(window.keys, (std::vector<int32_t>{host::kVkReturn, 'B', host::kVkF10}));
  window.Close();
  EXPECT_FALSE(window.bOpen);
}

TEST(DebugTextWindow, PutTextKeepsTheColourOnZeroAndABackgroundFillsTheRow) {
  ProbeWindow window;
  window.Create(nullptr, nullptr, "probe", 0, 0, 100, 64);
  window.draw = [](ProbeWindow& w) {
    w.PutText(0, 0, "de", 0, 0);  // the paint's default colour
    w.PutText(3, 0, "ab", kDebugRed, 0);
    w.PutText(6, 0, "cd", 0, 0);  // keeps red: black cannot be chosen
    w.PutText(4, 2, "x", kDebugCyan, kDebugGreen);
    w.PutText(10, 3, "clipped at the edge", kDebugCyan, 0);
  };
  window.Update();
  const TextCanvas& canvas = window.Canvas();
  ASSERT_EQ(canvas.Columns(), 13);  // 100 / 8, the partial cell kept
  ASSERT_EQ(canvas.Rows(), 4);
  EXPECT_EQ(canvas.RowText(0), "de ab cd");
  EXPECT_EQ(ColorAt(window, 0, 0), kDebugYellow);
  EXPECT_EQ(ColorAt(window, 6, 0), kDebugRed);
  EXPECT_EQ(ColorAt(window, 7, 0), kDebugRed);
  for (int column = 0; column < canvas.Columns(); ++column) {
    EXPECT_EQ(canvas.At(column, 2).uBackground, kDebugGreen) << column;
    EXPECT_EQ(canvas.At(column, 1).uBackground, kDebugGray) << column;
  }
  EXPECT_EQ(canvas.RowText(3), "          cli");
  // Outside a paint nothing is drawn.
  window.PutText(0, 1, "late", kDebugRed, 0);
  EXPECT_EQ(canvas.RowText(1), "");
}

class MemoryWindowTest : public ::testing::Test {
 protected:
  GuestPages pages_;
};

TEST_F(MemoryWindowTest, LinesShowWordsAndTheirCharactersFromTheMaskedAddress) {
  pages_.Map(0x8CFF0000);
  const uint8_t bytes[16] = {'A', 'B', 0, 'C', 'w', 'x', 'y', 'z', 0, 'q', 'r', 's', '1', '2', '3', '4'};
  for (uint32_t i = 0; i < 16; ++i) GuestWrite8(0x8CFFFFC0 + i, bytes[i]);
  MemoryWindow window;
  window.Create(nullptr, nullptr, "memory", 600, 400, 480, 300);
  EXPECT_EQ(window.uAddress, kMemoryWindowStart);
  window.SetAddress(0x8CFFFFCC);
  EXPECT_EQ(window.uAddress, 0x8CFFFFC0u);
  ASSERT_EQ(window.Lines(), 18);
  EXPECT_EQ(window.Canvas().RowText(0),
            "8CFFFFC0:430042417A7978777372710034333231AB  wxyz    1234");
  EXPECT_EQ(Cells(window, 0, 1, 9), "8CFFFFD0:");
  EXPECT_EQ(Cells(window, 0, 17, 9), "8D0000D0:");  // past the mapped page: the unmapped reads give 0
  EXPECT_EQ(Cells(window, 9, 17, 8), "00000000");
  EXPECT_EQ(ColorAt(window, 41, 0), kDebugYellow);

  window.KeyDown(host::kVkNext);
  EXPECT_EQ(window.uAddress, 0x8CFFFFC0u + 18 * 16);
  window.KeyDown(host::kVkUp);
  window.KeyDown(host::kVkUp);
  EXPECT_EQ(window.uAddress, 0x8CFFFFC0u + 16 * 16);
  window.SetAddress(0);
  window.KeyDown(host::kVkUp);
  EXPECT_EQ(window.uAddress, 0xFFFFFFF0u);  // wraps at 32 bits
  EXPECT_EQ(Cells(window, 0, 0, 9), "FFFFFFF0:");
}

std::vector<uint32_t> g_handlerReads;
uint32_t RecordingRead(uint32_t address) {
  g_handlerReads.push_back(address);
  return 0x5F000000 | (address & 0xFFFF);
}

TEST_F(MemoryWindowTest, AHandlerPageCallsItsHandlerForEveryWordAndLessThanALineDrawsNothing) {
  g_aPageRead32[0xA05F] = MakeHandlerEntry(RecordingRead);
  MemoryWindow window;
  window.Create(nullptr, nullptr, "memory", 0, 0, 420, 32);
  g_handlerReads.clear();
  window.SetAddress(0xA05F6900);
  EXPECT_EQ(g_handlerReads, (std::vector<uint32_t>{0xA05F6900, 0xA05F6904, 0xA05F6908, 0xA05F690C, 0xA05F6910,
                                                    0xA05F6914, 0xA05F6918, 0xA05F691C}));
  EXPECT_EQ(Cells(window, 9, 0, 8), "5F006900");

  MemoryWindow small;
  small.Create(nullptr, nullptr, "memory", 0, 0, 420, 15);
  g_handlerReads.clear();
  small.SetAddress(0xA05F6900);
  EXPECT_TRUE(g_handlerReads.empty());
  EXPECT_EQ(small.Canvas().RowText(0), "");
}

uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

void SetDouble(Sh4Cpu& cpu, int pair, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  cpu.FR[2 * pair] = static_cast<uint32_t>(bits >> 32);
  cpu.FR[2 * pair + 1] = static_cast<uint32_t>(bits);
}

class Sh4RegistersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Sh4Links = DefaultSh4Links();
    cpu_ = std::make_unique<Sh4Cpu>();
    cpu_->Init();
    window_.Create(cpu_.get(), nullptr, nullptr, "registers", 600, 200, 310, 800);  // 50 lines: every row
  }
  std::unique_ptr<Sh4Cpu> cpu_;
  Sh4RegistersWindow window_;
};

TEST_F(Sh4RegistersTest, ChangedValuesAndFlagsAreRedAgainstTheSnapshot) {
  Sh4Cpu& cpu = *cpu_;
  cpu.SR = 0x700000F0;  // MD, RB, BL set, IMASK 15
  cpu.uT = 0;
  cpu.FPSCR = 0x00040001;  // PR clear: FR and XF rows
  cpu.FR[0] = FloatBits(std::numeric_limits<float>::quiet_NaN());
  cpu.FR[1] = FloatBits(0.0f);
  cpu.FR[2] = FloatBits(1.0f);
  cpu.FR[3] = FloatBits(FLT_MAX);
  window_.Snapshot();
  cpu.R[3] = 0x12345678;
  cpu.R_BANK[2] = 0xCAFEF00D;
  cpu.MACL = 7;
  cpu.uT = 1;                 // the T bit lives apart: Draw takes it through GetSR
  cpu.SR = 0x50000030;        // BL cleared, IMASK 3
  cpu.FPSCR |= 1u << 20;      // SZ
  cpu.FR[1] = FloatBits(-0.0f);
  cpu.FR[2] = FloatBits(2.0f);
  window_.Update();

  EXPECT_EQ(Cells(window_, 0, 3, 14), "R3:   12345678");
  EXPECT_EQ(ColorAt(window_, 0, 3), kDebugCyan);
  EXPECT_EQ(ColorAt(window_, 6, 3), kDebugRed);
  EXPECT_EQ(ColorAt(window_, 6, 4), kDebugCyan);
  EXPECT_EQ(Cells(window_, 15, 12, 14), "R2:   CAFEF00D");
  EXPECT_EQ(ColorAt(window_, 21, 12), kDebugRed);
  EXPECT_EQ(ColorAt(window_, 21, 11), kDebugCyan);
  EXPECT_EQ(Cells(window_, 14, 2, 14), "MACL  00000007");
  EXPECT_EQ(ColorAt(window_, 20, 2), kDebugRed);
  EXPECT_EQ(Cells(window_, 14, 5, 14), "SR    50000031");  // with T

  EXPECT_EQ(Cells(window_, 14, 8, 16), "frSZprT BL MD rb");
  const struct {
    int column;
    uint32_t color;
  } flags[] = {{14, kDebugCyan}, {16, kDebugRed}, {18, kDebugCyan}, {20, kDebugRed},
               {22, kDebugCyan}, {25, kDebugCyan}, {28, kDebugRed}};
  for (const auto& flag : flags) EXPECT_EQ(ColorAt(window_, flag.column, 8), flag.color) << flag.column;
  EXPECT_EQ(Cells(window_, 14, 9, 10), "IMASK:   3");
  EXPECT_EQ(ColorAt(window_, 14, 9), kDebugRed);

  // Floats as numbers: NaN always changed, -0 equal to 0.
  EXPECT_EQ(Cells(window_, 0, 16, 5), "FR0: ");
  EXPECT_EQ(ColorAt(window_, 6, 16), kDebugRed);
  EXPECT_EQ(Cells(window_, 6, 17, 10), " -0.000000");
  EXPECT_EQ(ColorAt(window_, 6, 17), kDebugCyan);
  EXPECT_EQ(Cells(window_, 6, 18, 10), "  2.000000");
  EXPECT_EQ(ColorAt(window_, 6, 18), kDebugRed);
  // "%10f" of the largest float runs past the window and is clipped there.
  EXPECT_EQ(window_.Canvas().RowText(19).size(), static_cast<size_t>(window_.Canvas().Columns()));
  EXPECT_EQ(Cells(window_, 0, 32, 16), "XF0:    0.000000");
  EXPECT_EQ(Cells(window_, 0, 47, 6), "XF15: ");
}

TEST_F(Sh4RegistersTest, DoublePrecisionShowsDrRowsComparedAsDoubles) {
  Sh4Cpu& cpu = *cpu_;
  cpu.FPSCR = 1u << 19;  // PR
  SetDouble(cpu, 0, std::nan(""));
  SetDouble(cpu, 1, 0.0);
  SetDouble(cpu, 2, 1.5);
  window_.Snapshot();
  SetDouble(cpu, 1, -0.0);
  SetDouble(cpu, 2, -2.5);
  window_.Update();
  EXPECT_EQ(Cells(window_, 0, 16, 5), "DR0: ");
  EXPECT_EQ(ColorAt(window_, 6, 16), kDebugRed);
  EXPECT_EQ(Cells(window_, 6, 17, 13), "-0.000000e+00");
  EXPECT_EQ(ColorAt(window_, 6, 17), kDebugCyan);
  EXPECT_EQ(Cells(window_, 0, 18, 19), "DR2:  -2.500000e+00");
  EXPECT_EQ(ColorAt(window_, 6, 18), kDebugRed);
  EXPECT_EQ(Cells(window_, 0, 23, 4), "DR7:");
  EXPECT_EQ(window_.Canvas().RowText(24), "");  // no FR or XF rows
  EXPECT_EQ(Cells(window_, 14, 8, 6), "frszPR");
}

TEST(Arm7RegistersWindow, RegistersChangedSinceTheSnapshotAreRed) {
  g_Arm7Regs = Arm7Registers{};
  Arm7RegistersWindow window;
  window.Create(nullptr, nullptr, "registers arm7", 600, 200, 310, 300);
  g_Arm7Regs.R[5] = 0xFF;
  g_Arm7Regs.R[15] = 0x1000;
  window.Update();
  EXPECT_EQ(Cells(window, 0, 5, 14), "R5:   000000FF");
  EXPECT_EQ(ColorAt(window, 6, 5), kDebugRed);
  EXPECT_EQ(ColorAt(window, 6, 4), kDebugCyan);
  EXPECT_EQ(Cells(window, 0, 15, 14), "R15:  00001000");
  window.Snapshot();
  window.Update();
  EXPECT_EQ(ColorAt(window, 6, 5), kDebugCyan);
  g_Arm7Regs = Arm7Registers{};
}

TEST(InputBox, WithNoDisplayThereIsNoBoxAndNoText) {
  char text[kInputBoxBufferSize] = "unchanged";
  EXPECT_FALSE(OpenInputBox(nullptr, nullptr, "edit text", 0, 0, 150, 80));
  EXPECT_FALSE(IsInputBoxOpen());
  EXPECT_FALSE(InputBox(nullptr, nullptr, text, "edit text", 0, 0, 150, 80));
  EXPECT_STREQ(text, "unchanged");
}

}  // namespace
