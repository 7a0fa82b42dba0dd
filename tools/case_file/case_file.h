// The case files of the instruction runners (sh4run, arm7run): a JSON array
// of cases in, the final state of each as one JSON object a line out. The
// file, the checks, their messages and the main are shared; each CPU brings
// what differs, its register set, its own case and result fields and its
// run, as a Cpu class:
//
//   kTool                            the program's name in messages
//   RunCase, Runner                  a case (Case<its registers> and its own
//                                    fields) and what runs one (Run(const
//                                    RunCase&) gives a Result and its own)
//   Fields(state, field)             calls field(name, member) for each
//                                    register in the order of "initial"
//   CheckRegisters(state, where)     its own limits on "initial"
//   ReadOptions(object, where, run)  its own case fields, read before "memory"
//   CheckBlock(run, block, field, where)   its own limits on a memory block
//   WriteOutcome(object, result)     its own result fields, after "writes"
//
// A CPU class without limits or case fields of its own derives from NoExtras.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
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

// The fields every case has; a CPU's RunCase adds its own.
template <class Registers>
struct Case {
  std::string name;
  Registers initial;
  std::vector<MemoryBlock> memory;  // later blocks win where they overlap
  uint32_t steps = 0;
};

// What every run gives; a CPU's RunResult adds its own.
template <class Registers>
struct Result {
  Registers final;
  std::vector<WriteRecord> writes;
};

template <class Cpu>
using RegistersOf = decltype(std::declval<typename Cpu::RunCase>().initial);
template <class Cpu>
using ResultOf = decltype(std::declval<typename Cpu::Runner&>().Run(std::declval<const typename Cpu::RunCase&>()));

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

// The hooks of a CPU with nothing of its own to read or check.
struct NoExtras {
  template <class State>
  static void CheckRegisters(const State&, const Where&) {}
  template <class Run>
  static void ReadOptions(const json&, const Where&, Run&) {}
  template <class Run>
  static void CheckBlock(const Run&, const MemoryBlock&, const std::string&, const Where&) {}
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

// initial[key] as a word or an array of N words.
inline void ReadRegister(const json& initial, const char* key, const Where& where, uint32_t& out) {
  out = U32(Member(initial, key, "initial", where), std::string("initial.") + key, where);
}
template <size_t N>
void ReadRegister(const json& initial, const char* key, const Where& where, std::array<uint32_t, N>& out) {
  U32Array(Member(initial, key, "initial", where), std::string("initial.") + key, where, out);
}

template <class Cpu>
RegistersOf<Cpu> ReadRegisters(const json& object, const Where& where) {
  if (!object.is_object()) where.Fail("initial", "must be an object");
  RegistersOf<Cpu> state;
  Cpu::Fields(state, [&](const char* key, auto& value) { ReadRegister(object, key, where, value); });
  Cpu::CheckRegisters(state, where);
  return state;
}

// Output keeps the field order of the input format.
template <class Cpu>
nlohmann::ordered_json RegistersJson(const RegistersOf<Cpu>& state) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  Cpu::Fields(state, [&](const char* key, const auto& value) { object[key] = value; });
  return object;
}

// One [address, "hex bytes"] entry of "memory".
MemoryBlock ReadBlock(const json& entry, const std::string& field, const Where& where);

// The JSON array of cases; throws InputError.
json ParseDocument(const std::string& text);
// The whole file, or standard input for "-"; 0, or the system's error when it
// cannot be read (a folder, no permission, a missing file).
int ReadAll(const std::string& path, std::string& text);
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
    run.initial = ReadRegisters<Cpu>(Member(object, "initial", "", where), where);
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
                          const std::vector<ResultOf<Cpu>>& results) {
  std::vector<nlohmann::ordered_json> objects;
  for (size_t index = 0; index < results.size(); ++index) {
    nlohmann::ordered_json writes = nlohmann::ordered_json::array();
    for (const WriteRecord& write : results[index].writes)
      writes.push_back(nlohmann::ordered_json::array({write.address, write.size, write.value}));
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["name"] = cases[index].name;
    object["final"] = RegistersJson<Cpu>(results[index].final);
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
  if (const int error = ReadAll(path, text)) {
    std::fprintf(stderr, "%s: can't read %s: %s\n", Cpu::kTool, path == "-" ? "standard input" : path.c_str(),
                 std::strerror(error));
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
  std::vector<ResultOf<Cpu>> results;
  for (const typename Cpu::RunCase& run : cases) results.push_back(runner.Run(run));
  return WriteResults(Cpu::kTool, FormatResults<Cpu>(cases, results));
}

}  // namespace case_file
