/*
 * Paints the SH-4 registers as text and colours each value by comparing it with a snapshot the
 * window owns. Create takes the first snapshot and Snapshot overwrites it, while Draw captures the
 * CPU afresh and leaves the snapshot alone, so repainting keeps the same colours until the next
 * Snapshot. The FPU rows show doubles or singles according to the current FPSCR.
 */
#include "debugger/sh4_registers_window.h"

#include <cstdio>
#include <cstring>

#include "machine/sh4/sh4.h"

namespace {

// The interrupt mask occupies bits 4 to 7 of SR; the shift brings it down to 0-15.
constexpr uint32_t kSrImaskShift = 4;

constexpr int kValueColumn = 6;
constexpr int kBankLabelColumn = 15;
constexpr int kBankValueColumn = 21;
constexpr int kBankFirstRow = 10;
constexpr int kControlLabelColumn = 14;
constexpr int kControlValueColumn = 20;
constexpr int kFlagsRow = 8;
constexpr int kImaskRow = 9;
// Starts below the sixteen rows of R0-R15; the XF rows follow sixteen FR rows later.
constexpr int kFpuFirstRow = 16;
constexpr int kXfFirstRow = 32;

// Formatted numbers fit: "%10f" of the largest float is 47 characters.
constexpr size_t kTextSize = 64;

uint32_t ChangeColor(bool changed) { return changed ? kDebugRed : kDebugCyan; }

// Copies the bits, since reading a uint32_t through a float pointer would break the aliasing
// rules.
float AsFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The name itself shows the state, upper case for set and lower case for clear, which leaves the
// colour free to show a change.
struct Flag {
  const char* upper;
  const char* lower;
  int column;
  bool inFpscr;
  uint32_t bit;
};

constexpr Flag kFlags[] = {
    {"FR", "fr", 14, true, kFpscrFr}, {"SZ", "sz", 16, true, kFpscrSz}, {"PR", "pr", 18, true, kFpscrPr},
    {"T", "t", 20, false, kSrT},      {"BL", "bl", 22, false, kSrBl},   {"MD", "md", 25, false, kSrMd},
    {"RB", "rb", 28, false, kSrRb},
};

}  // namespace

Sh4RegisterBlock CaptureSh4Registers(Sh4Cpu* cpu) {
  Sh4RegisterBlock block;
  // Called for its effect on the CPU's SR field, so it must come before SR is copied below; its
  // result is not needed.
  cpu->GetSR();
  std::memcpy(block.R, cpu->R, sizeof block.R);
  std::memcpy(block.R_BANK, cpu->R_BANK, sizeof block.R_BANK);
  std::memcpy(block.FR, cpu->FR, sizeof block.FR);
  std::memcpy(block.XF, cpu->XF, sizeof block.XF);
  block.PC = cpu->PC;
  block.GBR = cpu->GBR;
  block.SR = cpu->SR;
  block.SSR = cpu->SSR;
  block.SPC = cpu->SPC;
  block.SGR = cpu->SGR;
  block.VBR = cpu->VBR;
  block.PR = cpu->PR;
  block.DBR = cpu->DBR;
  block.MACL = cpu->MACL;
  block.MACH = cpu->MACH;
  block.FPUL = cpu->FPUL;
  block.FPSCR = cpu->FPSCR;
  return block;
}

Sh4RegistersWindow::~Sh4RegistersWindow() { Sh4RegistersWindow::Close(); }

// With the snapshot gone, Draw and Snapshot return at once until Create is called again.
void Sh4RegistersWindow::Close() {
  pSnapshot.reset();
  DebugTextWindow::Close();
}

// The CPU must be non-null, as its registers are captured right away. The base window's result is
// passed back unchanged and does not affect the snapshot.
uint32_t Sh4RegistersWindow::Create(Sh4Cpu* cpu, void* instance, void* parent, const char* name, int x, int y,
                                    int width, int height) {
  const uint32_t result = DebugTextWindow::Create(instance, parent, name, x, y, width, height);
  pCpu = cpu;
  pSnapshot = std::make_unique<Sh4RegisterBlock>(CaptureSh4Registers(cpu));
  return result;
}

// Has to run before the step: taken afterwards, it would equal the new state and nothing would
// turn red.
void Sh4RegistersWindow::Snapshot() {
  if (pCpu != nullptr && pSnapshot) *pSnapshot = CaptureSh4Registers(pCpu);
}

void Sh4RegistersWindow::Draw() {
  if (pCpu == nullptr || !pSnapshot) return;
  const Sh4RegisterBlock now = CaptureSh4Registers(pCpu);
  const Sh4RegisterBlock& old = *pSnapshot;
  char text[kTextSize];
  auto label = [&](int column, int row, const char* format, int number) {
    std::snprintf(text, sizeof text, format, number);
    PutText(column, row, text, kDebugCyan, 0);
  };
  auto word = [&](int column, int row, uint32_t value, uint32_t before) {
    std::snprintf(text, sizeof text, "%08X", value);
    PutText(column, row, text, ChangeColor(value != before), 0);
  };

  for (int k = 0; k < 16; ++k) {
    label(0, k, "R%d: ", k);
    word(kValueColumn, k, now.R[k], old.R[k]);
  }
  // R6 and R7 of the bank land on rows 16 and 17, to the right of the first two FPU rows.
  for (int k = 0; k < 8; ++k) {
    label(kBankLabelColumn, kBankFirstRow + k, "R%d: ", k);
    word(kBankValueColumn, kBankFirstRow + k, now.R_BANK[k], old.R_BANK[k]);
  }
  // The order here is the row order. The eight entries fill rows 0 to 7, directly above the flags
  // row.
  const struct {
    const char* name;
    uint32_t now, old;
  } control[] = {{"PR", now.PR, old.PR},          {"FPUL", now.FPUL, old.FPUL}, {"MACL", now.MACL, old.MACL},
                 {"MACH", now.MACH, old.MACH},    {"FPSCR", now.FPSCR, old.FPSCR}, {"SR", now.SR, old.SR},
                 {"SPC", now.SPC, old.SPC},       {"GBR", now.GBR, old.GBR}};
  for (int row = 0; row < 8; ++row) {
    PutText(kControlLabelColumn, row, control[row].name, kDebugCyan, 0);
    word(kControlValueColumn, row, control[row].now, control[row].old);
  }
  // A flag turns red only when its own bit differs, even if other bits of the same word changed.
  for (const Flag& flag : kFlags) {
    const uint32_t nowWord = flag.inFpscr ? now.FPSCR : now.SR;
    const uint32_t oldWord = flag.inFpscr ? old.FPSCR : old.SR;
    const bool set = (nowWord & flag.bit) != 0;
    PutText(flag.column, kFlagsRow, set ? flag.upper : flag.lower,
            ChangeColor(set != ((oldWord & flag.bit) != 0)), 0);
  }
  std::snprintf(text, sizeof text, "IMASK:%4d", static_cast<int>((now.SR & kSrImask) >> kSrImaskShift));
  PutText(kControlLabelColumn, kImaskRow, text, ChangeColor((now.SR & kSrImask) != (old.SR & kSrImask)), 0);

  // Compared as numbers, not bit patterns: a NaN always shows changed, and
  // 0 equals -0.
  if (now.FPSCR & kFpscrPr) {
    // In double precision each value joins two neighbouring registers: k = 3 takes FR6 and FR7.
    // The old registers are paired the same way, whatever precision was set when they were
    // captured.
    for (int k = 0; k < 8; ++k) {
      const double value = PackDouble(now.FR[2 * k], now.FR[2 * k + 1]);
      const double before = PackDouble(old.FR[2 * k], old.FR[2 * k + 1]);
      label(0, kFpuFirstRow + k, "DR%d: ", k);
      std::snprintf(text, sizeof text, "%10e", value);
      PutText(kValueColumn, kFpuFirstRow + k, text, ChangeColor(!(value == before)), 0);
    }
    // The XF bank is painted only in single precision.
    return;
  }
  for (int k = 0; k < 16; ++k) {
    label(0, kFpuFirstRow + k, "FR%d: ", k);
    std::snprintf(text, sizeof text, "%10f", AsFloat(now.FR[k]));
    PutText(kValueColumn, kFpuFirstRow + k, text, ChangeColor(!(AsFloat(now.FR[k]) == AsFloat(old.FR[k]))), 0);
    label(0, kXfFirstRow + k, "XF%d: ", k);
    std::snprintf(text, sizeof text, "%10f", AsFloat(now.XF[k]));
    PutText(kValueColumn, kXfFirstRow + k, text, ChangeColor(!(AsFloat(now.XF[k]) == AsFloat(old.XF[k]))), 0);
  }
}
