// The debugger's windows with no display: only their canvas exists, filled by
// Draw through PutText, at an 8-pixel advance, 12-pixel columns and 16-pixel
// lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/arm7_registers_window.h"
#include "debugger/debugger_layout.h"
#include "debugger/input_box.h"
#include "debugger/memory_window.h"
#include "debugger/sh4_registers_window.h"
#include "machine/memory/guest_access.h"
#include "machine/memory/page_tables.h"
#include "machine/sh4/sh4.h"
#include "support/guest_pages.h"

namespace {

// The string put at a column of a row; "" when none.
std::string RunText(const DebugTextWindow& window, int column, int row) {
  const CanvasRun* run = window.Canvas().RunAt(column, row);
  return run != nullptr ? run->text : "";
}

uint32_t ColorAt(const DebugTextWindow& window, int column, int row) {
  const CanvasRun* run = window.Canvas().RunAt(column, row);
  return run != nullptr ? run->uTextColor : 0;
}

// The row's strings as they read apart on the screen.
std::vector<std::string> Words(const DebugTextWindow& window, int row) {
  std::vector<std::string> words;
  std::istringstream in(window.Canvas().RowText(row));
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Whether every string of every row ends at least one advance before the
// next one starts, at a font of `advance` pixels in columns of
// ColumnWidthFor(advance): none runs into its neighbour.
::testing::AssertionResult StringsApart(const DebugTextWindow& window, int advance) {
  const int columnWidth = ColumnWidthFor(advance);
  for (int row = 0; row < window.Canvas().Rows(); ++row) {
    std::vector<std::pair<int, int>> spans;  // pixels
    for (const CanvasRun& run : window.Canvas().Runs(row)) {
      const size_t length = run.text.find_last_not_of(' ') + 1;
      spans.emplace_back(run.column * columnWidth, run.column * columnWidth + static_cast<int>(length) * advance);
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i) {
      if (spans[i].first - spans[i - 1].second < advance)
        return ::testing::AssertionFailure() << "row " << row << ": " << window.Canvas().RowText(row);
    }
  }
  return ::testing::AssertionSuccess();
}

// Records what reaches OnKey and paints what a test gives it.
class ProbeWindow : public DebugTextWindow {
 public:
  ~ProbeWindow() override { ProbeWindow::Close(); }
  void Draw() override {
    if (draw) draw(*this);
  }
  void Scroll(int32_t lines) override { scrolled.push_back(lines); }
  void OnKey(int32_t key, bool) override { keys.push_back(key); }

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
    w.PutText(7, 3, "runs past the edge", kDebugCyan, 0);
    w.PutText(9, 3, "outside", kDebugCyan, 0);
  };
  window.Update();
  const TextCanvas& canvas = window.Canvas();
  ASSERT_EQ(canvas.Columns(), 9);  // 100 / 12, the partial column kept
  ASSERT_EQ(canvas.Rows(), 4);
  // Each string whole from its column, a column being one and a half advances.
  EXPECT_EQ(canvas.RowText(0), "de  ab   cd");
  EXPECT_EQ(ColorAt(window, 0, 0), kDebugYellow);
  EXPECT_EQ(ColorAt(window, 3, 0), kDebugRed);
  EXPECT_EQ(ColorAt(window, 6, 0), kDebugRed);
  EXPECT_EQ(canvas.RowBackground(2), kDebugGreen);
  EXPECT_EQ(canvas.RowBackground(1), kDebugGray);
  // A string from inside the window stays whole (the window clips it); one
  // from past its edge is not put.
  EXPECT_EQ(canvas.RowText(3), "          runs past the edge");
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
  window.Create(nullptr, nullptr, "memory", 600, 400, 800, 300);
  EXPECT_EQ(window.uAddress, kMemoryWindowStart);
  window.SetAddress(0x8CFFFFCC);
  EXPECT_EQ(window.uAddress, 0x8CFFFFC0u);
  ASSERT_EQ(window.Lines(), 18);
  // The address, the four words and their characters (a zero byte ends its
  // group), each apart.
  EXPECT_EQ(Words(window, 0), (std::vector<std::string>{"8CFFFFC0:", "43004241", "7A797877", "73727100", "34333231",
                                                        "AB", "wxyz", "1234"}));
  for (int column : {0, 9, 17, 25, 33, 41, 45, 53}) EXPECT_NE(RunText(window, column, 0), "") << column;
  EXPECT_EQ(RunText(window, 0, 1), "8CFFFFD0: ");
  EXPECT_EQ(RunText(window, 0, 17), "8D0000D0: ");  // past the mapped page: the unmapped reads give 0
  EXPECT_EQ(RunText(window, 9, 17), "00000000");
  EXPECT_EQ(ColorAt(window, 41, 0), kDebugYellow);

  window.KeyDown(host::kVkNext);
  EXPECT_EQ(window.uAddress, 0x8CFFFFC0u + 18 * 16);
  window.KeyDown(host::kVkUp);
  window.KeyDown(host::kVkUp);
  EXPECT_EQ(window.uAddress, 0x8CFFFFC0u + 16 * 16);
}

// The view stops at both ends of the address space: no line wraps round from
// the last address to 0 or from 0 to the last.
TEST_F(MemoryWindowTest, TheViewStopsAtBothEndsOfTheAddressSpace) {
  MemoryWindow window;
  window.Create(nullptr, nullptr, "memory", 600, 400, 800, 300);
  ASSERT_EQ(window.Lines(), 18);
  window.SetAddress(0);
  window.KeyDown(host::kVkUp);
  EXPECT_EQ(window.uAddress, 0u);
  window.KeyDown(host::kVkPrior);
  EXPECT_EQ(window.uAddress, 0u);
  EXPECT_EQ(RunText(window, 0, 0), "00000000: ");

  window.SetAddress(0xFFFFFFA0);
  EXPECT_EQ(RunText(window, 0, 5), "FFFFFFF0: ");
  EXPECT_EQ(window.Canvas().RowText(6), "");  // past the end: nothing
  window.KeyDown(host::kVkNext);
  EXPECT_EQ(window.uAddress, 0xFFFFFFF0u);
  window.KeyDown(host::kVkDown);
  EXPECT_EQ(window.uAddress, 0xFFFFFFF0u);
  EXPECT_EQ(RunText(window, 0, 0), "FFFFFFF0: ");
  EXPECT_EQ(window.Canvas().RowText(1), "");
  window.KeyDown(host::kVkUp);
  EXPECT_EQ(window.uAddress, 0xFFFFFFE0u);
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
  EXPECT_EQ(RunText(window, 9, 0), "5F006900");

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
    window_.Create(cpu_.get(), nullptr, nullptr, "registers", 600, 200, 420, 800);  // 50 lines: every row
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

  EXPECT_EQ(RunText(window_, 0, 3), "R3: ");
  EXPECT_EQ(RunText(window_, 6, 3), "12345678");
  EXPECT_EQ(ColorAt(window_, 0, 3), kDebugCyan);
  EXPECT_EQ(ColorAt(window_, 6, 3), kDebugRed);
  EXPECT_EQ(ColorAt(window_, 6, 4), kDebugCyan);
  EXPECT_EQ(RunText(window_, 15, 12), "R2: ");
  EXPECT_EQ(RunText(window_, 21, 12), "CAFEF00D");
  EXPECT_EQ(ColorAt(window_, 21, 12), kDebugRed);
  EXPECT_EQ(ColorAt(window_, 21, 11), kDebugCyan);
  EXPECT_EQ(Words(window_, 2), (std::vector<std::string>{"R2:", "00000000", "MACL", "00000007"}));
  EXPECT_EQ(ColorAt(window_, 20, 2), kDebugRed);
  EXPECT_EQ(RunText(window_, 20, 5), "50000031");  // with T

  EXPECT_EQ(Words(window_, 8), (std::vector<std::string>{"R8:", "00000000", "fr", "SZ", "pr", "T", "BL", "MD", "rb"}));
  const struct {
    int column;
    uint32_t color;
  } flags[] = {{14, kDebugCyan}, {16, kDebugRed}, {18, kDebugCyan}, {20, kDebugRed},
               {22, kDebugCyan}, {25, kDebugCyan}, {28, kDebugRed}};
  for (const auto& flag : flags) EXPECT_EQ(ColorAt(window_, flag.column, 8), flag.color) << flag.column;
  EXPECT_EQ(RunText(window_, 14, 9), "IMASK:   3");
  EXPECT_EQ(ColorAt(window_, 14, 9), kDebugRed);

  // Floats as numbers: NaN always changed, -0 equal to 0.
  EXPECT_EQ(RunText(window_, 0, 16), "FR0: ");
  EXPECT_EQ(ColorAt(window_, 6, 16), kDebugRed);
  EXPECT_EQ(RunText(window_, 6, 17), " -0.000000");
  EXPECT_EQ(ColorAt(window_, 6, 17), kDebugCyan);
  EXPECT_EQ(RunText(window_, 6, 18), "  2.000000");
  EXPECT_EQ(ColorAt(window_, 6, 18), kDebugRed);
  // "%10f" of the largest float stays whole; the window clips it.
  EXPECT_EQ(RunText(window_, 6, 19).rfind("340282346", 0), 0u);
  EXPECT_EQ(RunText(window_, 6, 19).substr(RunText(window_, 6, 19).size() - 7), ".000000");
  EXPECT_EQ(Words(window_, 32), (std::vector<std::string>{"XF0:", "0.000000"}));
  EXPECT_EQ(RunText(window_, 0, 47), "XF15: ");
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
  EXPECT_EQ(RunText(window_, 0, 16), "DR0: ");
  EXPECT_EQ(ColorAt(window_, 6, 16), kDebugRed);
  EXPECT_EQ(RunText(window_, 6, 17), "-0.000000e+00");
  EXPECT_EQ(ColorAt(window_, 6, 17), kDebugCyan);
  EXPECT_EQ(Words(window_, 18), (std::vector<std::string>{"DR2:", "-2.500000e+00"}));
  EXPECT_EQ(ColorAt(window_, 6, 18), kDebugRed);
  EXPECT_EQ(RunText(window_, 0, 23), "DR7: ");
  EXPECT_EQ(window_.Canvas().RowText(24), "");  // no FR or XF rows
  EXPECT_EQ(RunText(window_, 14, 8), "fr");
  EXPECT_EQ(RunText(window_, 16, 8), "sz");
  EXPECT_EQ(RunText(window_, 18, 8), "PR");
}

TEST(Arm7RegistersWindow, RegistersChangedSinceTheSnapshotAreRed) {
  g_Arm7Regs = Arm7Registers{};
  Arm7RegistersWindow window;
  window.Create(nullptr, nullptr, "registers arm7", 600, 200, 310, 300);
  g_Arm7Regs.R[5] = 0xFF;
  g_Arm7Regs.R[15] = 0x1000;
  window.Update();
  EXPECT_EQ(Words(window, 5), (std::vector<std::string>{"R5:", "000000FF"}));
  EXPECT_EQ(ColorAt(window, 6, 5), kDebugRed);
  EXPECT_EQ(ColorAt(window, 6, 4), kDebugCyan);
  EXPECT_EQ(Words(window, 15), (std::vector<std::string>{"R15:", "00001000"}));
  window.Snapshot();
  window.Update();
  EXPECT_EQ(ColorAt(window, 6, 5), kDebugCyan);
  g_Arm7Regs = Arm7Registers{};
}

// Every label, value, word and character group stands apart at the canvas's
// 8-pixel advance and at the 9-pixel one of the windows' font, with every
// register row drawn (PR clear and set).
TEST_F(Sh4RegistersTest, EveryStringStandsApartInEveryView) {
  Sh4Cpu& cpu = *cpu_;
  for (int k = 0; k < 16; ++k) cpu.R[k] = 0xFFFFFFFF - k;
  cpu.SR = 0x700000F0;
  for (uint32_t fpscr : {0x00040001u, 0x00080000u}) {
    cpu.FPSCR = fpscr;
    window_.Update();
    for (int advance : {kCanvasAdvance, 9}) EXPECT_TRUE(StringsApart(window_, advance)) << advance;
  }

  GuestPages pages;
  pages.Map(0x8C000000);
  for (uint32_t i = 0; i < 64; ++i) GuestWrite8(0x8C000000 + i, static_cast<uint8_t>('A' + i % 26));
  MemoryWindow memory;
  memory.Create(nullptr, nullptr, "memory", 0, 0, 800, 64);
  memory.SetAddress(0x8C000000);
  EXPECT_EQ(Words(memory, 1), (std::vector<std::string>{"8C000010:", "54535251", "58575655", "42415A59", "46454443",
                                                        "QRST", "UVWX", "YZAB", "CDEF"}));
  Arm7RegistersWindow arm7;
  arm7.Create(nullptr, nullptr, "registers arm7", 0, 0, 170, 256);
  for (int advance : {kCanvasAdvance, 9}) {
    EXPECT_TRUE(StringsApart(memory, advance)) << advance;
    EXPECT_TRUE(StringsApart(arm7, advance)) << advance;
  }
}

// The places the windows open at: each wholly on the screen, none over
// another, and wide and tall enough at the windows' 9-pixel font for the
// view's widest line and all its rows.
TEST(DebuggerLayout, WindowsLieSideBySideOnTheScreen) {
  for (size_t i = 0; i < std::size(kDebuggerLayout); ++i) {
    const WindowPlace& a = kDebuggerLayout[i];
    EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= kLayoutScreenWidth && a.y + a.height <= kLayoutScreenHeight)
        << i;
    for (size_t j = i + 1; j < std::size(kDebuggerLayout); ++j) {
      const WindowPlace& b = kDebuggerLayout[j];
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
  }
  constexpr int kAdvance = 9, kLine = 15;
  const int column = ColumnWidthFor(kAdvance);
  EXPECT_GE(kMemoryPlace.width, 53 * column + 4 * kAdvance);          // the last character group
  EXPECT_GE(kSh4RegistersPlace.width, 28 * column + 2 * kAdvance);    // the RB flag
  EXPECT_GE(kSh4RegistersPlace.height, 48 * kLine);                    // XF15
  EXPECT_GE(kArm7RegistersPlace.width, 6 * column + 8 * kAdvance);
  EXPECT_GE(kArm7RegistersPlace.height, 16 * kLine);
}

TEST(InputBox, WithNoDisplayThereIsNoBoxAndNoText) {
  char text[kInputBoxBufferSize] = "unchanged";
  EXPECT_FALSE(OpenInputBox(nullptr, nullptr, "edit text", 0, 0, 150, 80));
  EXPECT_FALSE(IsInputBoxOpen());
  EXPECT_FALSE(InputBox(nullptr, nullptr, text, "edit text", 0, 0, 150, 80));
  EXPECT_STREQ(text, "unchanged");
}

}  // namespace
