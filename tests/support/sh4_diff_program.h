// The case files of the qemu-sh4 differential (tests/guest/diff_*.S with
// tests/guest/sh4_diff.inc): their image, their cases, their EXPECT values,
// and qemu-sh4's run of them. The sh4run test and the recompiler's test
// compare their engine against the same records.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sh4diff {

constexpr uint32_t kOrigin = 0x0C010000;
constexpr uint32_t kContextWords = 56;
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
// EXPECT fields past the context words.
constexpr uint32_t kFieldT = kContextWords;
constexpr uint32_t kFieldS = kContextWords + 1;

struct Case {
  std::string name;
  uint32_t start;   // the body in the image
  uint32_t runAt;   // where qemu runs the body
  uint32_t length;  // body bytes
  uint32_t steps;
  std::vector<uint32_t> initial;  // context words
  std::vector<uint8_t> body;
};

// One engine's end state of a case, in qemu's terms.
struct Outcome {
  std::vector<uint32_t> words;  // kContextWords, PC and SR unused
  uint32_t t = 0;
  uint32_t s = 0;
  std::vector<uint8_t> scratch;  // kScratchSize bytes
};

class Program {
 public:
  // Reads build/guest/<name>.bin; false when it is missing.
  bool Load(const std::string& name);

  const std::vector<Case>& Cases() const { return cases_; }
  uint32_t Scratch() const { return scratch_; }
  std::vector<uint8_t> ScratchInitial() const;
  const std::string& ElfPath() const { return elf_; }

  // Runs the program under qemu-sh4 (with a time limit); one record per
  // case. Empty with `error` set when qemu failed.
  std::vector<Outcome> RunQemu(std::string& error) const;

  // What differs between qemu's outcome and ours, one line each; a field
  // with an EXPECT value is checked against that instead of qemu. `engine`
  // names ours in the lines.
  std::vector<std::string> Differences(uint32_t index, const Outcome& qemu, const Outcome& ours,
                                       const std::string& engine) const;
  std::string Describe(uint32_t index) const;

 private:
  uint32_t Word(uint32_t address) const;
  std::string Text(uint32_t address) const;

  std::string elf_;
  std::vector<uint8_t> bytes_;
  uint32_t scratch_ = 0;
  uint32_t scratchInitial_ = 0;
  uint32_t execEnd_ = 0;
  std::vector<Case> cases_;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> expected_;  // (case, field) -> value
};

std::string Hex32(uint32_t value);

}  // namespace sh4diff
