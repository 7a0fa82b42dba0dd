/*
 * Loads a guest image of SH-4 test cases, runs the matching ELF under qemu-sh4, and lists where
 * another engine's end state departs from qemu's or from values the image itself prescribes. Load
 * comes first: it decodes the header, the case table and the expectation rows that the other
 * methods draw on. RunQemu then yields one outcome per case in table order, and Differences takes
 * one of these with the engine's own outcome and the same case index. Pointers in the image are
 * guest addresses, turned into byte offsets by subtracting kOrigin.
 */
#include "support/sh4_diff_program.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/process.h"

namespace sh4diff {

namespace {

// A table entry is four words (start, end, steps, name address) followed by the 56 context words:
// 16 + 224 = 240 bytes.
constexpr uint32_t kEntryContext = 16;
constexpr uint32_t kEntrySize = kEntryContext + kContextWords * 4;
// An EXPECT row whose field carries this bit holds the recompiler's value
// (EXPECT_RECOMPILED); the interpreter's rows have it clear.
constexpr uint32_t kRecompiledField = 0x100;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// An address below kOrigin wraps to a huge offset, so at() throws for it as it does for one past
// the image. memcpy puts no alignment demand on the address.
uint32_t Program::Word(uint32_t address) const {
  uint32_t value = 0;
  std::memcpy(&value, &bytes_.at(address - kOrigin), 4);
  return value;
}

std::string Program::Text(uint32_t address) const {
  std::string text;
  for (uint32_t at = address; bytes_.at(at - kOrigin) != 0; ++at) text += static_cast<char>(bytes_[at - kOrigin]);
  return text;
}

bool Program::Load(const std::string& name) {
  const std::filesystem::path guest = std::filesystem::path(VELORUND_BINARY_DIR) / "guest";
  elf_ = (guest / (name + ".elf")).string();
  const std::string bin = ReadFile(guest / (name + ".bin"));
  if (bin.empty()) return false;
  bytes_.assign(bin.begin(), bin.end());
  // The header holds addresses and counts at fixed offsets, so this order has to match what the
  // guest image lays down.
  const uint32_t table = Word(kOrigin + 4);
  const uint32_t count = Word(kOrigin + 8);
  scratch_ = Word(kOrigin + 12);
  scratchInitial_ = Word(kOrigin + 16);
  execEnd_ = Word(kOrigin + 20);
  cases_.clear();
  for (uint32_t index = 0; index < count; ++index) {
    const uint32_t entry = table + index * kEntrySize;
    Case c;
    c.start = Word(entry);
    // The entry's second word is the end address. With execEnd_ a multiple of 4, a 6-byte body
    // runs at execEnd_ - 8 and an 8-byte one at execEnd_ - 12, both aligned to 4.
    c.length = Word(entry + 4) - c.start;
    // The body keeps its address modulo 4 and ends where the harness's T
    // probe begins (see sh4_diff.inc).
    c.runAt = execEnd_ - ((c.length & 2) ? 2 : 4) - c.length;
    // Zero steps stands for straight-line code, one step per two-byte instruction: a 12-byte body
    // gets 6.
    c.steps = Word(entry + 8) != 0 ? Word(entry + 8) : c.length / 2;
    c.name = Text(Word(entry + 12));
    for (uint32_t word = 0; word < kContextWords; ++word) c.initial.push_back(Word(entry + kEntryContext + 4 * word));
    c.body.assign(bytes_.begin() + (c.start - kOrigin), bytes_.begin() + (c.start - kOrigin + c.length));
    cases_.push_back(std::move(c));
  }
  expected_.clear();
  const uint32_t expects = Word(kOrigin + 24);
  // Each row is case, field, value. The field keeps its kRecompiledField bit in the key, so both
  // engines' values for one field can coexist; a repeated key takes the last row's value.
  for (uint32_t row = 0; row < Word(kOrigin + 28); ++row) {
    const uint32_t at = expects + 12 * row;
    expected_[{Word(at), Word(at + 4)}] = Word(at + 8);
  }
  return true;
}

std::vector<uint8_t> Program::ScratchInitial() const {
  const auto first = bytes_.begin() + (scratchInitial_ - kOrigin);
  return std::vector<uint8_t>(first, first + kScratchSize);
}

std::vector<Outcome> Program::RunQemu(std::string& error) const {
  const ProcessResult qemu = RunProcess({"/usr/bin/timeout", "120", QEMU_SH4, elf_});
  // A record is 224 + 1024 = 1248 bytes, so ten cases must give exactly 12480. The check also
  // keeps the record reads below inside the output.
  if (qemu.exitCode != 0 || qemu.out.size() != cases_.size() * kRecordSize) {
    error = "qemu exit " + std::to_string(qemu.exitCode) + ", " + std::to_string(qemu.out.size()) +
            " bytes: " + qemu.err;
    return {};
  }
  std::vector<Outcome> outcomes;
  for (size_t index = 0; index < cases_.size(); ++index) {
    const uint8_t* record = reinterpret_cast<const uint8_t*>(qemu.out.data()) + index * kRecordSize;
    Outcome o;
    o.words.resize(kContextWords);
    std::memcpy(o.words.data(), record, kContextWords * 4);
    // The stopping address carries T: execEnd_ means 0 and execEnd_ + 4 means 1. At any other
    // address T is unknown, and the whole run is given up.
    if (o.words[kPc] != execEnd_ && o.words[kPc] != execEnd_ + 4) {
      error = "qemu left case " + std::to_string(index) + " at " + Hex32(o.words[kPc]);
      return {};
    }
    o.t = o.words[kPc] == execEnd_ + 4 ? 1 : 0;
    o.s = (o.words[kSr] & kSrS) ? 1 : 0;
    o.scratch.assign(record + kContextWords * 4, record + kRecordSize);
    outcomes.push_back(std::move(o));
  }
  return outcomes;
}

std::vector<std::string> Program::Differences(uint32_t index, const Outcome& qemu, const Outcome& ours,
                                              const std::string& engine) const {
  // The engine's name chooses the expectations: whatever isn't "sh4run" counts as the recompiler.
  const bool recompiled = engine != "sh4run";
  std::vector<std::string> problems;
  const auto compare = [&](uint32_t field, const std::string& label, uint32_t q, uint32_t o) {
    // For R3 of the recompiler the lookup tries field 0x103, then 3, and falls back to qemu if
    // neither exists. An expectation found overrides qemu entirely, even where ours agrees with
    // qemu.
    auto it = expected_.end();
    if (recompiled) it = expected_.find({index, field | kRecompiledField});
    if (it == expected_.end()) it = expected_.find({index, field});
    if (it != expected_.end()) {
      if (o != it->second) problems.push_back(label + ": " + engine + " " + Hex32(o) + ", the case expects " + Hex32(it->second));
      return;
    }
    if (q != o) problems.push_back(label + ": qemu " + Hex32(q) + ", " + engine + " " + Hex32(o));
  };
  for (uint32_t r = 0; r < 16; ++r) {
    const std::string n = std::to_string(r);
    compare(kR0 + r, "R" + n, qemu.words[kR0 + r], ours.words[kR0 + r]);
    // Floating-point registers are compared as raw bits, so 0x80000000 and 0 differ although both
    // are zero as floats.
    compare(kFr0 + r, "FR" + n, qemu.words[kFr0 + r], ours.words[kFr0 + r]);
    compare(kXf0 + r, "XF" + n, qemu.words[kXf0 + r], ours.words[kXf0 + r]);
  }
  for (auto [field, label] : {std::pair{kPr, "PR"}, {kGbr, "GBR"}, {kMach, "MACH"}, {kMacl, "MACL"},
                              {kFpscr, "FPSCR"}, {kFpul, "FPUL"}})
    compare(field, label, qemu.words[field], ours.words[field]);
  // PC and SR aren't compared as words; T and S stand in for them.
  compare(kFieldT, "T", qemu.t, ours.t);
  compare(kFieldS, "S", qemu.s, ours.s);
  // Scratch memory has no expectation rows, so qemu decides every byte. Both outcomes must hold
  // kScratchSize bytes.
  for (uint32_t offset = 0; offset < kScratchSize; ++offset)
    if (ours.scratch[offset] != qemu.scratch[offset])
      problems.push_back("scratch+" + std::to_string(offset) + ": qemu " + std::to_string(qemu.scratch[offset]) +
                         ", " + engine + " " + std::to_string(ours.scratch[offset]));
  return problems;
}

std::string Program::Describe(uint32_t index) const {
  const Case& c = cases_[index];
  std::string text = "case " + std::to_string(index) + " \"" + c.name + "\" (";
  // Zero general registers are left out to keep the line short.
  for (uint32_t r = 0; r < 16; ++r)
    if (c.initial[kR0 + r] != 0) text += "R" + std::to_string(r) + "=" + Hex32(c.initial[kR0 + r]) + " ";
  text += "SR=" + Hex32(c.initial[kSr]) + " MACH=" + Hex32(c.initial[kMach]) + " MACL=" + Hex32(c.initial[kMacl]) + ")";
  return text;
}

}  // namespace sh4diff
