// Differential test: the same SH-4 instruction sequences run under qemu-sh4
// (a second opinion on the hardware) and under sh4run (our interpreter), and
// their final state must agree.
//
// Adding cases: write them between CASE and ENDCASE in a tests/guest/diff_*.S
// file (the keywords for the initial state are listed at the top of
// tests/guest/sh4_diff.inc). A new file needs one velorund_sh4_guest(... QEMU
// DEPENDS sh4_diff.inc) line in tests/guest/CMakeLists.txt, its name in
// kPrograms below and its guest_ target in tests/CMakeLists.txt. Compared:
// R0-R15, PR, GBR, MACH, MACL, T, S, FR0-FR15, XF0-XF15, FPSCR, FPUL and the
// scratch area. Q and M are not visible to qemu's signal context; the
// sequences that set them are checked through the DIV1 results that follow.
// Where qemu is no reference for a value (a fault of the packaged qemu 7.2,
// or a rule the interpreter keeps on purpose where it departs from the
// hardware), the case says so in its source with EXPECT field, value and a
// comment, and the interpreter is checked against that value instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

using nlohmann::json;

constexpr uint32_t kOrigin = 0x0C010000;
constexpr uint32_t kContextWords = 56;
constexpr uint32_t kEntryContext = 16;
constexpr uint32_t kEntrySize = kEntryContext + kContextWords * 4;
constexpr uint32_t kScratchSize = 1024;
constexpr uint32_t kRecordSize = kContextWords * 4 + kScratchSize;
constexpr uint32_t kSrT = 0x1;
constexpr uint32_t kSrS = 0x2;

// Context word positions, as the harness writes them.
enum Context : uint32_t {
  kR0 = 0,
  kPc = 16,
  kPr = 17,
  kSr = 18,
  kGbr = 19,
  kMach = 20,
  kMacl = 21,
  kFr0 = 22,
  kXf0 = 38,
  kFpscr = 54,
  kFpul = 55,
};

const char* const kPrograms[] = {"diff_integer", "diff_system", "diff_fpu"};

constexpr uint32_t kFieldT = kContextWords;
constexpr uint32_t kFieldS = kContextWords + 1;

struct Image {
  std::vector<uint8_t> bytes;
  uint32_t Word(uint32_t address) const {
    uint32_t value = 0;
    std::memcpy(&value, &bytes.at(address - kOrigin), 4);
    return value;
  }
  std::string Text(uint32_t address) const {
    std::string text;
    for (uint32_t at = address; bytes.at(at - kOrigin) != 0; ++at) text += static_cast<char>(bytes[at - kOrigin]);
    return text;
  }
  std::string Hex(uint32_t address, uint32_t size) const {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint32_t at = address; at < address + size; ++at) {
      hex += kDigits[bytes.at(at - kOrigin) >> 4];
      hex += kDigits[bytes.at(at - kOrigin) & 15];
    }
    return hex;
  }
};

struct Case {
  std::string name;
  uint32_t runAt;   // where the body runs
  uint32_t length;  // body bytes
  uint32_t steps;
  std::vector<uint32_t> initial;  // context words
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

class Sh4DiffTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::filesystem::path guest = std::filesystem::path(VELORUND_BINARY_DIR) / "guest";
    elf_ = guest / (std::string(GetParam()) + ".elf");
    const std::string bin = ReadFile(guest / (std::string(GetParam()) + ".bin"));
    ASSERT_FALSE(bin.empty()) << "missing " << GetParam() << ".bin";
    image_.bytes.assign(bin.begin(), bin.end());
    table_ = image_.Word(kOrigin + 4);
    count_ = image_.Word(kOrigin + 8);
    scratch_ = image_.Word(kOrigin + 12);
    scratchInitial_ = image_.Word(kOrigin + 16);
    execEnd_ = image_.Word(kOrigin + 20);
    for (uint32_t index = 0; index < count_; ++index) cases_.push_back(ReadCase(index));
    const uint32_t expects = image_.Word(kOrigin + 24);
    for (uint32_t row = 0; row < image_.Word(kOrigin + 28); ++row) {
      const uint32_t at = expects + 12 * row;
      expected_[{image_.Word(at), image_.Word(at + 4)}] = image_.Word(at + 8);
    }
  }

  Case ReadCase(uint32_t index) const {
    const uint32_t entry = table_ + index * kEntrySize;
    Case c;
    const uint32_t start = image_.Word(entry);
    c.length = image_.Word(entry + 4) - start;
    // The body keeps its address modulo 4 and ends where the harness's T
    // probe begins (see sh4_diff.inc).
    c.runAt = execEnd_ - ((c.length & 2) ? 2 : 4) - c.length;
    c.steps = image_.Word(entry + 8) != 0 ? image_.Word(entry + 8) : c.length / 2;
    c.name = image_.Text(image_.Word(entry + 12));
    for (uint32_t word = 0; word < kContextWords; ++word)
      c.initial.push_back(image_.Word(entry + kEntryContext + 4 * word));
    bodies_.push_back(image_.Hex(start, c.length));
    return c;
  }

  json Sh4runCase(uint32_t index) const {
    const Case& c = cases_[index];
    const auto words = [&](uint32_t first, uint32_t count) {
      return std::vector<uint32_t>(c.initial.begin() + first, c.initial.begin() + first + count);
    };
    json initial = {
        {"R", words(kR0, 16)}, {"R_BANK", std::vector<uint32_t>(8, 0)},
        {"FR", words(kFr0, 16)}, {"XF", words(kXf0, 16)},
        {"PC", c.runAt}, {"GBR", c.initial[kGbr]}, {"SR", c.initial[kSr] & (kSrT | kSrS)},
        {"SSR", 0}, {"SPC", 0}, {"SGR", 0}, {"VBR", 0}, {"PR", c.initial[kPr]}, {"DBR", 0},
        {"MACL", c.initial[kMacl]}, {"MACH", c.initial[kMach]}, {"FPUL", c.initial[kFpul]},
        {"FPSCR", c.initial[kFpscr]},
    };
    json memory = json::array();
    memory.push_back(json::array({c.runAt, bodies_[index]}));
    memory.push_back(json::array({scratch_, image_.Hex(scratchInitial_, kScratchSize)}));
    return {{"name", c.name}, {"initial", initial}, {"memory", memory}, {"steps", c.steps}};
  }

  std::string Describe(uint32_t index) const {
    const Case& c = cases_[index];
    std::string text = "case " + std::to_string(index) + " \"" + c.name + "\" (";
    for (uint32_t r = 0; r < 16; ++r)
      if (c.initial[kR0 + r] != 0) text += "R" + std::to_string(r) + "=" + Hex32(c.initial[kR0 + r]) + " ";
    text += "SR=" + Hex32(c.initial[kSr]) + " MACH=" + Hex32(c.initial[kMach]) +
            " MACL=" + Hex32(c.initial[kMacl]) + ")";
    return text;
  }

  // One field: sh4run must match qemu, or the case's EXPECT value.
  void Compare(uint32_t index, uint32_t field, const std::string& label, uint32_t qemu, uint32_t ours,
               std::vector<std::string>& problems) const {
    if (auto it = expected_.find({index, field}); it != expected_.end()) {
      if (ours != it->second)
        problems.push_back(label + ": sh4run " + Hex32(ours) + ", the case expects " + Hex32(it->second));
      return;
    }
    if (qemu != ours) problems.push_back(label + ": qemu " + Hex32(qemu) + ", sh4run " + Hex32(ours));
  }

  void CompareCase(uint32_t index, const uint8_t* record, const json& result,
                   std::vector<std::string>& problems) const {
    const Case& c = cases_[index];
    std::vector<uint32_t> q(kContextWords);
    std::memcpy(q.data(), record, kContextWords * 4);
    const json& final = result.at("final");
    if (result.at("name") != c.name) problems.push_back("results out of order");
    if (result.at("status") != 0) problems.push_back("sh4run status " + result.at("status").dump());
    if (final.at("PC") != c.runAt + c.length)
      problems.push_back("sh4run stopped at " + Hex32(final.at("PC")) + ", not at the body's end");
    if (q[kPc] != execEnd_ && q[kPc] != execEnd_ + 4)
      problems.push_back("qemu left the body at " + Hex32(q[kPc]));
    for (uint32_t r = 0; r < 16; ++r) {
      const std::string n = std::to_string(r);
      Compare(index, kR0 + r, "R" + n, q[kR0 + r], final.at("R")[r], problems);
      Compare(index, kFr0 + r, "FR" + n, q[kFr0 + r], final.at("FR")[r], problems);
      Compare(index, kXf0 + r, "XF" + n, q[kXf0 + r], final.at("XF")[r], problems);
    }
    for (auto [field, label] : {std::pair{kPr, "PR"}, {kGbr, "GBR"}, {kMach, "MACH"}, {kMacl, "MACL"},
                                {kFpscr, "FPSCR"}, {kFpul, "FPUL"}})
      Compare(index, field, label, q[field], final.at(label), problems);
    const uint32_t sr = final.at("SR");
    Compare(index, kFieldT, "T", q[kPc] == execEnd_ + 4 ? 1 : 0, sr & kSrT, problems);
    Compare(index, kFieldS, "S", (q[kSr] & kSrS) ? 1 : 0, (sr & kSrS) ? 1 : 0, problems);

    // Replay sh4run's writes over the scratch area's starting bytes.
    std::vector<uint8_t> memory(image_.bytes.begin() + (scratchInitial_ - kOrigin),
                                image_.bytes.begin() + (scratchInitial_ - kOrigin) + kScratchSize);
    for (const json& write : result.at("writes")) {
      const uint32_t address = write[0];
      const uint32_t size = write[1];
      const uint32_t value = write[2];
      if (address < scratch_ || address + size > scratch_ + kScratchSize) {
        problems.push_back("sh4run wrote outside the scratch area at " + Hex32(address));
        continue;
      }
      for (uint32_t byte = 0; byte < size; ++byte) memory[address - scratch_ + byte] = (value >> (8 * byte)) & 0xFF;
    }
    const uint8_t* qemuScratch = record + kContextWords * 4;
    for (uint32_t offset = 0; offset < kScratchSize; ++offset)
      if (memory[offset] != qemuScratch[offset])
        problems.push_back("scratch+" + std::to_string(offset) + ": qemu " + std::to_string(qemuScratch[offset]) +
                           ", sh4run " + std::to_string(memory[offset]));
  }

  std::filesystem::path elf_;
  Image image_;
  uint32_t table_ = 0;
  uint32_t count_ = 0;
  uint32_t scratch_ = 0;
  uint32_t scratchInitial_ = 0;
  uint32_t execEnd_ = 0;
  std::vector<Case> cases_;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> expected_;  // (case, field) -> value
  mutable std::vector<std::string> bodies_;
};

TEST_P(Sh4DiffTest, InterpreterMatchesQemu) {
  ASSERT_GT(count_, 0u);
  const ProcessResult qemu = RunProcess({"/usr/bin/timeout", "120", QEMU_SH4, elf_.string()});
  ASSERT_EQ(qemu.exitCode, 0) << qemu.err;
  ASSERT_EQ(qemu.out.size(), size_t{count_} * kRecordSize) << "qemu stopped early: " << qemu.err;

  json input = json::array();
  for (uint32_t index = 0; index < count_; ++index) input.push_back(Sh4runCase(index));
  const std::filesystem::path inputPath =
      std::filesystem::temp_directory_path() / (std::string("sh4_diff_") + GetParam() + "_" + std::to_string(getpid()) + ".json");
  std::ofstream(inputPath) << input.dump();
  const ProcessResult ours = RunProcess({SH4RUN, inputPath.string()});
  std::filesystem::remove(inputPath);
  ASSERT_EQ(ours.exitCode, 0) << ours.err;
  const json results = json::parse(ours.out);
  ASSERT_EQ(results.size(), count_);

  uint32_t failed = 0;
  for (uint32_t index = 0; index < count_; ++index) {
    std::vector<std::string> problems;
    CompareCase(index, reinterpret_cast<const uint8_t*>(qemu.out.data()) + size_t{index} * kRecordSize,
                results[index], problems);
    if (problems.empty()) continue;
    if (++failed > 20) continue;  // the first twenty are enough to read
    std::string message = Describe(index);
    for (const std::string& problem : problems) message += "\n  " + problem;
    ADD_FAILURE() << message;
  }
  EXPECT_EQ(failed, 0u) << "of " << count_ << " cases";
}

INSTANTIATE_TEST_SUITE_P(Programs, Sh4DiffTest, ::testing::ValuesIn(kPrograms));

}  // namespace
