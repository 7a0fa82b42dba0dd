// Differential test: the same ARM7 instruction sequences run under qemu-arm
// -cpu ti925t (an ARMv4T model, a second opinion on the hardware) and under
// arm7run (our interpreter); registers, NZCV, T and the scratch area must
// agree.
//
// Adding cases: write them between CASE and ENDCASE in a
// tests/guest/arm_diff_*.S file (the keywords are listed at the top of
// tests/guest/arm_diff.inc). A new file needs one velorund_arm_guest(...
// QEMU ORIGIN 0x10000 DEPENDS arm_diff.inc) line in
// tests/guest/CMakeLists.txt, its name in kPrograms below and its guest_
// target in tests/CMakeLists.txt. Where the interpreter departs from the
// ARM7TDMI on purpose, the case is left out here and checked by the
// interpreter's own tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

using nlohmann::json;

constexpr uint32_t kOrigin = 0x10000;
constexpr uint32_t kContextWords = 17;  // R0-R15, CPSR
// An entry holds the start address at 0, the step count at 4, the name's address at 8, the CPSR
// bits at 12, R0-R14 from 16 and the end address at 76: 16 + 15 * 4 = 76, and one more word makes
// 80.
constexpr uint32_t kEntrySize = 80;
constexpr uint32_t kEntryRegisters = 16;
constexpr uint32_t kEntryEnd = 76;
constexpr uint32_t kScratchSize = 256;
// What the guest program prints for one case: 17 * 4 + 256 = 324 bytes.
constexpr uint32_t kRecordSize = kContextWords * 4 + kScratchSize;
constexpr uint32_t kUserMode = 0x10;
constexpr uint32_t kThumbBit = 0x20;
constexpr uint32_t kFlagBits = 0xF0000000;
constexpr uint32_t kCpsr = 16;

const char* const kPrograms[] = {"arm_diff_arm", "arm_diff_thumb"};

// The guest's flat binary, read by guest address: 0x10004 is byte 4. The checked at() throws when
// an address points outside the image.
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
  // Two lower-case digits per byte in memory order, the form arm7run takes for memory contents.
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
  uint32_t start;
  uint32_t end;
  uint32_t steps;
  uint32_t cpsrBits;  // NZCV and T
  std::vector<uint32_t> registers;  // R0-R14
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

class Arm7DiffTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::filesystem::path guest = std::filesystem::path(VELORUND_BINARY_DIR) / "guest";
    elf_ = guest / (std::string(GetParam()) + ".elf");
    // The case table is read from the flat .bin, while qemu runs the .elf of the same name.
    const std::string bin = ReadFile(guest / (std::string(GetParam()) + ".bin"));
    // A fatal failure in SetUp keeps the test body from running on an empty table.
    ASSERT_FALSE(bin.empty()) << "missing " << GetParam() << ".bin";
    image_.bytes.assign(bin.begin(), bin.end());
    const uint32_t table = image_.Word(kOrigin + 4);
    // Two look-ups are needed: the word at +8 holds the address of the count, not the count.
    const uint32_t count = image_.Word(image_.Word(kOrigin + 8));
    scratch_ = image_.Word(kOrigin + 12);
    scratchInitial_ = image_.Word(kOrigin + 16);
    for (uint32_t index = 0; index < count; ++index) {
      const uint32_t entry = table + index * kEntrySize;
      Case c;
      c.start = image_.Word(entry);
      c.end = image_.Word(entry + kEntryEnd);
      c.cpsrBits = image_.Word(entry + 12);
      const uint32_t width = (c.cpsrBits & kThumbBit) ? 2 : 4;
      // A nonzero step count in the table wins. Zero means one step per instruction of the body,
      // so 12 bytes give 3 steps in ARM state and 6 in Thumb state.
      c.steps = image_.Word(entry + 4) != 0 ? image_.Word(entry + 4) : (c.end - c.start) / width;
      c.name = image_.Text(image_.Word(entry + 8));
      for (uint32_t r = 0; r < 15; ++r) c.registers.push_back(image_.Word(entry + kEntryRegisters + 4 * r));
      cases_.push_back(c);
    }
  }

  json Arm7runCase(const Case& c) const {
    std::vector<uint32_t> r = c.registers;
    // The table holds R0-R14; R15 is added as the sixteenth register and points at the body.
    r.push_back(c.start);
    // Banked registers start at zero, and the mode is User because qemu-arm runs programs in user
    // mode.
    json initial = {
        {"R", r}, {"R_fiq", std::vector<uint32_t>(7, 0)}, {"R_svc", {0, 0}}, {"R_abt", {0, 0}},
        {"R_irq", {0, 0}}, {"R_und", {0, 0}}, {"SPSR", std::vector<uint32_t>(5, 0)},
        {"CPSR", kUserMode | c.cpsrBits},
    };
    json memory = json::array();
    memory.push_back(json::array({c.start, image_.Hex(c.start, c.end - c.start)}));
    // The bytes come from the image's initial copy but are placed at scratch_, the address the
    // case's code uses.
    memory.push_back(json::array({scratch_, image_.Hex(scratchInitial_, kScratchSize)}));
    return {{"name", c.name}, {"initial", initial}, {"memory", memory}, {"steps", c.steps}};
  }

  std::string Describe(uint32_t index) const {
    const Case& c = cases_[index];
    std::string text = "case " + std::to_string(index) + " \"" + c.name + "\" (";
    // Registers that start at zero are left out to keep the message short.
    for (uint32_t r = 0; r < 15; ++r)
      if (c.registers[r] != 0) text += "R" + std::to_string(r) + "=" + Hex32(c.registers[r]) + " ";
    return text + "CPSR bits " + Hex32(c.cpsrBits) + ")";
  }

  // Collects every difference in `problems` instead of stopping at the first, so one message shows
  // the whole picture of a case.
  void CompareCase(const Case& c, const uint8_t* record, const json& result,
                   std::vector<std::string>& problems) const {
    uint32_t q[kContextWords];
    std::memcpy(q, record, sizeof q);
    const json& final = result.at("final");
    if (result.at("name") != c.name) problems.push_back("results out of order");
    // A different R15 means qemu did not end at the end of the body, so the other differences may
    // just follow from that.
    if (q[15] != c.end) problems.push_back("qemu left the body at " + Hex32(q[15]));
    for (uint32_t r = 0; r < 16; ++r) {
      const uint32_t ours = final.at("R")[r];
      if (ours != q[r]) problems.push_back("R" + std::to_string(r) + ": qemu " + Hex32(q[r]) + ", arm7run " + Hex32(ours));
    }
    // The mask is 0xF0000020; the mode and the remaining CPSR bits are not compared.
    const uint32_t mask = kFlagBits | kThumbBit;
    const uint32_t cpsr = final.at("CPSR");
    if ((cpsr & mask) != (q[kCpsr] & mask))
      problems.push_back("NZCV/T: qemu " + Hex32(q[kCpsr] & mask) + ", arm7run " + Hex32(cpsr & mask));

    // Replay arm7run's writes over the scratch area's starting bytes.
    std::vector<uint8_t> memory(image_.bytes.begin() + (scratchInitial_ - kOrigin),
                                image_.bytes.begin() + (scratchInitial_ - kOrigin) + kScratchSize);
    // Writes are replayed in the order listed, so a later one to the same byte wins. Values go in
    // low byte first: 0x1234 of size 2 at scratch+4 puts 0x34 at 4 and 0x12 at 5.
    for (const json& write : result.at("writes")) {
      const uint32_t address = write[0];
      const uint32_t size = write[1];
      const uint32_t value = write[2];
      // A write outside is reported and skipped, which also keeps the index into `memory` within
      // its 256 bytes.
      if (address < scratch_ || address + size > scratch_ + kScratchSize) {
        problems.push_back("arm7run wrote outside the scratch area at " + Hex32(address));
        continue;
      }
      for (uint32_t byte = 0; byte < size; ++byte) memory[address - scratch_ + byte] = (value >> (8 * byte)) & 0xFF;
    }
    // In a record the scratch bytes follow the 68 bytes of registers and CPSR.
    const uint8_t* qemuScratch = record + kContextWords * 4;
    for (uint32_t offset = 0; offset < kScratchSize; ++offset)
      if (memory[offset] != qemuScratch[offset])
        problems.push_back("scratch+" + std::to_string(offset) + ": qemu " + std::to_string(qemuScratch[offset]) +
                           ", arm7run " + std::to_string(memory[offset]));
  }

  std::filesystem::path elf_;
  Image image_;
  uint32_t scratch_ = 0;
  uint32_t scratchInitial_ = 0;
  std::vector<Case> cases_;
};

TEST_P(Arm7DiffTest, InterpreterMatchesQemu) {
  ASSERT_GT(cases_.size(), 0u);
  const ProcessResult qemu = RunProcess({"/usr/bin/timeout", "120", QEMU_ARM, "-cpu", "ti925t", elf_.string()});
  ASSERT_EQ(qemu.exitCode, 0) << qemu.err;
  // The exact size is checked before records are addressed by index: 10 cases have to give 3240
  // bytes.
  ASSERT_EQ(qemu.out.size(), cases_.size() * kRecordSize) << "qemu stopped early: " << qemu.err;

  json input = json::array();
  for (const Case& c : cases_) input.push_back(Arm7runCase(c));
  // The program name and process id keep tests that run side by side from sharing a file.
  const std::filesystem::path inputPath = std::filesystem::temp_directory_path() /
                                          (std::string("arm7_diff_") + GetParam() + "_" + std::to_string(getpid()) + ".json");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // arm7run opens it.
  std::ofstream(inputPath) << input.dump();
  const ProcessResult ours = RunProcess({"/usr/bin/timeout", "120", ARM7RUN, inputPath.string()});
  std::filesystem::remove(inputPath);
  ASSERT_EQ(ours.exitCode, 0) << ours.err;
  const json results = json::parse(ours.out);
  ASSERT_EQ(results.size(), cases_.size());

  uint32_t failed = 0;
  for (uint32_t index = 0; index < cases_.size(); ++index) {
    std::vector<std::string> problems;
    // Records and results are paired by position; the name check in CompareCase notices when
    // arm7run's order differs.
    CompareCase(cases_[index], reinterpret_cast<const uint8_t*>(qemu.out.data()) + size_t{index} * kRecordSize,
                results[index], problems);
    if (problems.empty()) continue;
    // Later failures are still counted, so the total below stays right.
    if (++failed > 20) continue;  // the first twenty are enough to read
    std::string message = Describe(index);
    for (const std::string& problem : problems) message += "\n  " + problem;
    ADD_FAILURE() << message;
  }
  EXPECT_EQ(failed, 0u) << "of " << cases_.size() << " cases";
}

INSTANTIATE_TEST_SUITE_P(Programs, Arm7DiffTest, ::testing::ValuesIn(kPrograms));

}  // namespace
