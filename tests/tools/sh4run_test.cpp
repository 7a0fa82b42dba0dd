// sh4run as a process: a JSON file of cases in, the final state as JSON out;
// bad input gets a message naming the case and a non-zero exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/process.h"

namespace {

using nlohmann::json;

constexpr uint32_t kCode = 0x8C010000;

json State() {
  json state = {{"R", std::vector<uint32_t>(16, 0)}, {"R_BANK", std::vector<uint32_t>(8, 0)},
                {"FR", std::vector<uint32_t>(16, 0)}, {"XF", std::vector<uint32_t>(16, 0)}};
  for (const char* name : {"PC", "GBR", "SR", "SSR", "SPC", "SGR", "VBR", "PR", "DBR", "MACL", "MACH", "FPUL", "FPSCR"})
    state[name] = 0;
  state["PC"] = kCode;
  return state;
}

json Case(const std::string& name, const std::string& code, uint32_t steps) {
  return {{"name", name}, {"initial", State()}, {"memory", json::array({json::array({kCode, code})})}, {"steps", steps}};
}

class Sh4runTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(path_); }

  ProcessResult Run(const std::string& text) {
    std::ofstream(path_) << text;
    return RunProcess({SH4RUN, path_.string()});
  }

  // One file per test and process: ctest runs tests side by side.
  std::filesystem::path path_ =
      std::filesystem::temp_directory_path() /
      ("sh4run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
       std::to_string(getpid()) + ".json");
};

TEST_F(Sh4runTest, RunsCasesInTheirBanksAndRecordsWrites) {
  // Privileged bank 1 and FPU bank 1: "R" and "FR" are the banks in use.
  json banks = Case("banks", "1363" "1cf2" "2624" "6265", 4);  // mov r1,r3; fmov fr1,fr2; mov.l r2,@-r4; mov.l @r6,r5
  json& initial = banks["initial"];
  initial["SR"] = 0x70000001;
  initial["FPSCR"] = 0x00200000;
  initial["R"][1] = 0x11111111;
  initial["R"][2] = 0xCAFEF00D;
  initial["R"][4] = 0x8C020010;
  initial["R"][6] = 0x12345678;  // unlisted: reads 0
  initial["R"][5] = 0xFFFFFFFF;
  initial["R_BANK"][3] = 0x33333333;
  initial["FR"][1] = 0x3F800000;
  initial["XF"][2] = 0x40000000;

  // A delay slot is its own step; an opcode without a form stops the run.
  json branch = Case("branch", "01a0" "0900" "0900" "fdff", 5);  // bra +2; nop; nop; nop; .word 0xFFFD
  const ProcessResult result = Run(json::array({banks, branch}).dump());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const json out = json::parse(result.out);
  ASSERT_EQ(out.size(), 2u);

  const json& first = out[0];
  EXPECT_EQ(first["name"], "banks");
  EXPECT_EQ(first["status"], 0);
  const json& final = first["final"];
  EXPECT_EQ(final["R"][3], 0x11111111u);
  EXPECT_EQ(final["R"][4], 0x8C02000Cu);
  EXPECT_EQ(final["R"][5], 0u);
  EXPECT_EQ(final["R_BANK"][3], 0x33333333u);
  EXPECT_EQ(final["FR"][2], 0x3F800000u);
  EXPECT_EQ(final["XF"][2], 0x40000000u);
  EXPECT_EQ(final["SR"], 0x70000001u);
  EXPECT_EQ(final["FPSCR"], 0x00200000u);
  EXPECT_EQ(final["PC"], kCode + 8);
  EXPECT_EQ(first["writes"], json::parse("[[2348941324, 4, 3405705229]]"));

  const json& second = out[1];
  EXPECT_EQ(second["status"], 3);
  EXPECT_EQ(second["final"]["PC"], kCode + 6);  // bra to +6, the slot, one nop, then the stop
}

struct BadInput {
  const char* text;
  std::function<void(json&)> spoil;  // applied to one valid case; null: `raw` is the whole file
  const char* raw;
  const char* message;
};

const BadInput kBadInputs[] = {
    {"malformed", nullptr, "[{\"name\": ", "malformed JSON"},
    {"not an array", nullptr, "{}", "array of cases"},
    {"missing steps", [](json& c) { c.erase("steps"); }, nullptr, "case 0 (\"good\"), field \"steps\": missing"},
    {"missing register", [](json& c) { c["initial"].erase("MACH"); }, nullptr, "field \"initial.MACH\": missing"},
    {"short R", [](json& c) { c["initial"]["R"].erase(0); }, nullptr, "field \"initial.R\": must be an array of 16"},
    {"too large", [](json& c) { c["initial"]["GBR"] = 4294967296ull; }, nullptr, "field \"initial.GBR\": out of range"},
    {"negative", [](json& c) { c["initial"]["R"][3] = -1; }, nullptr, "field \"initial.R[3]\": out of range"},
    {"fraction", [](json& c) { c["steps"] = 1.5; }, nullptr, "field \"steps\": must be an unsigned 32-bit integer"},
    {"bad hex", [](json& c) { c["memory"][0][1] = "0g"; }, nullptr, "field \"memory[0]\": not a hex digit"},
    {"odd hex", [](json& c) { c["memory"][0][1] = "090"; }, nullptr, "even number of digits"},
    {"past 4 GB", [](json& c) { c["memory"][0] = json::array({0xFFFFFFFFu, "0900"}); }, nullptr,
     "past address 0xFFFFFFFF"},
    {"name", [](json& c) { c["name"] = 7; }, nullptr, "case 0, field \"name\": must be a string"},
};

TEST_F(Sh4runTest, BadInputNamesTheCaseAndFails) {
  for (const BadInput& bad : kBadInputs) {
    std::string text = bad.raw != nullptr ? bad.raw : "";
    if (bad.spoil) {
      json c = Case("good", "0900", 1);
      bad.spoil(c);
      text = json::array({c}).dump();
    }
    const ProcessResult result = Run(text);
    EXPECT_EQ(result.exitCode, 1) << bad.text;
    EXPECT_NE(result.err.find(bad.message), std::string::npos) << bad.text << ": " << result.err;
    EXPECT_TRUE(result.out.empty()) << bad.text;
  }
}

// A file that cannot be read is named with the reason, never taken for bad
// JSON; arm7run reads its files through the same code.
TEST_F(Sh4runTest, UnreadableFileAndUsage) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {"/nonexistent/cases.json", "No such file or directory"},
      {folder, "Is a directory"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = RunProcess({SH4RUN, c.path});
    EXPECT_EQ(result.exitCode, 2) << c.path;
    EXPECT_EQ(result.err, "sh4run: can't read " + c.path + ": " + c.reason + "\n");
  }
  if (geteuid() != 0) {  // root reads any file
    std::ofstream(path_) << "[]";
    std::filesystem::permissions(path_, std::filesystem::perms::none);
    const ProcessResult result = RunProcess({SH4RUN, path_.string()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "sh4run: can't read " + path_.string() + ": Permission denied\n");
  }
  EXPECT_EQ(RunProcess({SH4RUN}).exitCode, 2);
}

// Results that cannot be written (a full disk) fail the run.
TEST_F(Sh4runTest, ResultsToAFullDiskFail) {
  std::ofstream(path_) << json::array({Case("nop", "0900", 1)}).dump();
  const ProcessResult result =
      RunProcess({"/bin/sh", "-c", std::string("exec \"$0\" \"$1\" > /dev/full"), SH4RUN, path_.string()});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("sh4run: cannot write the results"), std::string::npos) << result.err;
}

}  // namespace
