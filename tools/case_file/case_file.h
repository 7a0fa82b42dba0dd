// The case files of the instruction runners (sh4run, arm7run): a JSON array
// of cases in, the final state of each as one JSON object a line out. The
// file, the checks, their messages and the main are shared; each CPU brings
// what differs, its register set, its own case and result fields and its
// run, as a Cpu class:
//
//   kTool                            the program's name in messages
//   RegisterState, RunCase, RunResult, Runner (Runner::Run(const RunCase&))
//   ReadRegisters(object, where)     the case's "initial"
//   ReadOptions(object, where, run)  its own case fields, read before "memory"
//   CheckBlock(run, block, field, where)   its own limits on a memory block
//   RegistersJson(state)             "final", in the field order of "initial"
//   WriteOutcome(object, result)     its own result fields, after "writes"
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace case_file {

using nlohmann::json;

struct MemoryBlock {
  uint32_t address = 0;
  std::vector<uint8_t> bytes;
};

struct WriteRecord {
  uint32_t address;
  uint32_t size;  // 1, 2 or 4
  uint32_t value;
};

// Bad input: the message names the case and the field.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where in the input a value sits, for error messages.
class Where {
 public:
  Where(size_t index, std::string name) : index_(index), name_(std::move(name)) {}
  void SetName(std::string name) { name_ = std::move(name); }

  [[noreturn]] void Fail(const std::string& field, const std::string& problem) const;

 private:
  size_t index_;
  std::string name_;
};

// object[key], which must be there; `path` is the object's own field name.
const json& Member(const json& object, const char* key, const std::string& path, const Where& where);
uint32_t U32(const json& value, const std::string& field, const Where& where);

template <size_t N>
void U32Array(const json& value, const std::string& field, const Where& where, std::array<uint32_t, N>& out) {
  if (!value.is_array() || value.size() != N)
    where.Fail(field, "must be an array of " + std::to_string(N) + " unsigned 32-bit integers");
  for (size_t index = 0; index < N; ++index)
    out[index] = U32(value[index], field + "[" + std::to_string(index) + "]", where);
}

// initial[key] as an array of N words.
template <size_t N>
void InitialArray(const json& initial, const char* key, const Where& where, std::array<uint32_t, N>& out) {
  U32Array(Member(initial, key, "initial", where), std::string("initial.") + key, where, out);
}

// One [address, "hex bytes"] entry of "memory".
MemoryBlock ReadBlock(const json& entry, const std::string& field, const Where& where);

// The JSON array of cases; throws InputError.
json ParseDocument(const std::string& text);
// The whole file, or standard input for "-"; false when it cannot be read.
bool ReadAll(const std::string& path, std::string& text);
// One result object a line inside a JSON array.
std::string JoinResults(const std::vector<nlohmann::ordered_json>& objects);
// Writes the results to standard output: 0, or 2 after a message when they
// could not all be written.
int WriteResults(const char* tool, const std::string& text);

// "memory"; `check` sees each block as it is read, so the first bad block
// is the one named.
template <class Check>
std::vector<MemoryBlock> ReadMemory(const json& value, const Where& where, Check check) {
  if (!value.is_array()) where.Fail("memory", "must be an array of [address, \"hex bytes\"]");
  std::vector<MemoryBlock> blocks;
  for (size_t index = 0; index < value.size(); ++index) {
    const std::string field = "memory[" + std::to_string(index) + "]";
    blocks.push_back(ReadBlock(value[index], field, where));
    check(blocks.back(), field);
  }
  return blocks;
}

// Parses and checks every case before any runs; throws InputError.
template <class Cpu>
std::vector<typename Cpu::RunCase> ParseCases(const std::string& text) {
  const json document = ParseDocument(text);
  std::vector<typename Cpu::RunCase> cases;
  for (size_t index = 0; index < document.size(); ++index) {
    const json& object = document[index];
    Where where(index, "");
    if (!object.is_object()) where.Fail("", "must be an object");
    const json& name = Member(object, "name", "", where);
    if (!name.is_string()) where.Fail("name", "must be a string");
    typename Cpu::RunCase run;
    run.name = name.get<std::string>();
    where.SetName(run.name);
    run.initial = Cpu::ReadRegisters(Member(object, "initial", "", where), where);
    Cpu::ReadOptions(object, where, run);
    run.memory = ReadMemory(Member(object, "memory", "", where), where,
                            [&](const MemoryBlock& block, const std::string& field) {
                              Cpu::CheckBlock(run, block, field, where);
                            });
    run.steps = U32(Member(object, "steps", "", where), "steps", where);
    cases.push_back(std::move(run));
  }
  return cases;
}

template <class Cpu>
std::string FormatResults(const std::vector<typename Cpu::RunCase>& cases,
                          const std::vector<typename Cpu::RunResult>& results) {
  std::vector<nlohmann::ordered_json> objects;
  for (size_t index = 0; index < results.size(); ++index) {
    nlohmann::ordered_json writes = nlohmann::ordered_json::array();
    for (const WriteRecord& write : results[index].writes)
      writes.push_back(nlohmann::ordered_json::array({write.address, write.size, write.value}));
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["name"] = cases[index].name;
    object["final"] = Cpu::RegistersJson(results[index].final);
    object["writes"] = std::move(writes);
    Cpu::WriteOutcome(object, results[index]);
    objects.push_back(std::move(object));
  }
  return JoinResults(objects);
}

// The runner's main: `tool CASES.json` ("-" reads standard input). Exit
// status: 0 done, 1 bad input (the message names the case), 2 usage, an
// unreadable file or unwritten results.
template <class Cpu>
int RunCaseFile(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CASES.json   (\"-\" reads standard input)\n", Cpu::kTool);
    return 2;
  }
  const std::string path = argv[1];
  std::string text;
  if (!ReadAll(path, text)) {
    std::fprintf(stderr, "%s: cannot read %s\n", Cpu::kTool, path.c_str());
    return 2;
  }
  std::vector<typename Cpu::RunCase> cases;
  try {
    cases = ParseCases<Cpu>(text);
  } catch (const InputError& error) {
    std::fprintf(stderr, "%s: %s: %s\n", Cpu::kTool, path.c_str(), error.what());
    return 1;
  }
  typename Cpu::Runner runner;
  std::vector<typename Cpu::RunResult> results;
  for (const typename Cpu::RunCase& run : cases) results.push_back(runner.Run(run));
  return WriteResults(Cpu::kTool, FormatResults<Cpu>(cases, results));
}

}  // namespace case_file
