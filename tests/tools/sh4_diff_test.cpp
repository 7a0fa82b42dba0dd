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
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/sh4_diff_program.h"

namespace {

using nlohmann::json;
using namespace sh4diff;

const char* const kPrograms[] = {"diff_integer", "diff_system", "diff_fpu"};

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

class Sh4DiffTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { ASSERT_TRUE(program_.Load(GetParam())) << "missing " << GetParam() << ".bin"; }

  json Sh4runCase(uint32_t index) const {
    const Case& c = program_.Cases()[index];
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
    memory.push_back(json::array({c.runAt, HexBytes(c.body)}));
    memory.push_back(json::array({program_.Scratch(), HexBytes(program_.ScratchInitial())}));
    return {{"name", c.name}, {"initial", initial}, {"memory", memory}, {"steps", c.steps}};
  }

  // sh4run's end state in qemu's terms, with its writes replayed over the
  // scratch area's starting bytes.
  Outcome Sh4runOutcome(uint32_t index, const json& result, std::vector<std::string>& problems) const {
    const Case& c = program_.Cases()[index];
    const json& final = result.at("final");
    if (result.at("name") != c.name) problems.push_back("results out of order");
    if (result.at("status") != 0) problems.push_back("sh4run status " + result.at("status").dump());
    if (final.at("PC") != c.runAt + c.length)
      problems.push_back("sh4run stopped at " + Hex32(final.at("PC")) + ", not at the body's end");
    Outcome o;
    o.words.assign(kContextWords, 0);
    for (uint32_t r = 0; r < 16; ++r) {
      o.words[kR0 + r] = final.at("R")[r];
      o.words[kFr0 + r] = final.at("FR")[r];
      o.words[kXf0 + r] = final.at("XF")[r];
    }
    for (auto [field, label] : {std::pair{kPr, "PR"}, {kGbr, "GBR"}, {kMach, "MACH"}, {kMacl, "MACL"},
                                {kFpscr, "FPSCR"}, {kFpul, "FPUL"}})
      o.words[field] = final.at(label);
    const uint32_t sr = final.at("SR");
    o.t = sr & kSrT;
    o.s = (sr & kSrS) ? 1 : 0;
    o.scratch = program_.ScratchInitial();
    const uint32_t scratch = program_.Scratch();
    for (const json& write : result.at("writes")) {
      const uint32_t address = write[0];
      const uint32_t size = write[1];
      const uint32_t value = write[2];
      if (address < scratch || address + size > scratch + kScratchSize) {
        problems.push_back("sh4run wrote outside the scratch area at " + Hex32(address));
        continue;
      }
      for (uint32_t byte = 0; byte < size; ++byte) o.scratch[address - scratch + byte] = (value >> (8 * byte)) & 0xFF;
    }
    return o;
  }

  Program program_;
};

TEST_P(Sh4DiffTest, InterpreterMatchesQemu) {
  const uint32_t count = static_cast<uint32_t>(program_.Cases().size());
  ASSERT_GT(count, 0u);
  std::string error;
  const std::vector<Outcome> qemu = program_.RunQemu(error);
  ASSERT_EQ(qemu.size(), count) << error;

  json input = json::array();
  for (uint32_t index = 0; index < count; ++index) input.push_back(Sh4runCase(index));
  const std::filesystem::path inputPath =
      std::filesystem::temp_directory_path() / (std::string("sh4_diff_") + GetParam() + "_" + std::to_string(getpid()) + ".json");
  std::ofstream(inputPath) << input.dump();
  const ProcessResult ours = RunProcess({SH4RUN, inputPath.string()});
  std::filesystem::remove(inputPath);
  ASSERT_EQ(ours.exitCode, 0) << ours.err;
  const json results = json::parse(ours.out);
  ASSERT_EQ(results.size(), count);

  uint32_t failed = 0;
  for (uint32_t index = 0; index < count; ++index) {
    std::vector<std::string> problems;
    const Outcome outcome = Sh4runOutcome(index, results[index], problems);
    for (std::string& line : program_.Differences(index, qemu[index], outcome, "sh4run")) problems.push_back(line);
    if (problems.empty()) continue;
    if (++failed > 20) continue;  // the first twenty are enough to read
    std::string message = program_.Describe(index);
    for (const std::string& problem : problems) message += "\n  " + problem;
    ADD_FAILURE() << message;
  }
  EXPECT_EQ(failed, 0u) << "of " << count << " cases";
}

INSTANTIATE_TEST_SUITE_P(Programs, Sh4DiffTest, ::testing::ValuesIn(kPrograms));

}  // namespace
