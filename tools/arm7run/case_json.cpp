#include "tools/arm7run/case_json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <sstream>

#include "sound/arm7/arm7_memory.h"

namespace arm7run {

namespace {

using nlohmann::json;

// Where in the input a value sits, for error messages.
class Where {
 public:
  Where(size_t index, std::string name) : index_(index), name_(std::move(name)) {}
  void SetName(std::string name) { name_ = std::move(name); }

  [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
    std::ostringstream message;
    message << "case " << index_;
    if (!name_.empty()) message << " (\"" << name_ << "\")";
    if (!field.empty()) message << ", field \"" << field << "\"";
    message << ": " << problem;
    throw InputError(message.str());
  }

 private:
  size_t index_;
  std::string name_;
};

const json& Member(const json& object, const char* key, const std::string& path, const Where& where) {
  const auto it = object.find(key);
  if (it == object.end()) where.Fail(path.empty() ? key : path + "." + key, "missing");
  return *it;
}

uint32_t U32(const json& value, const std::string& field, const Where& where) {
  if (!value.is_number_integer()) where.Fail(field, "must be an unsigned 32-bit integer");
  if (value.is_number_unsigned()) {
    const uint64_t v = value.get<uint64_t>();
    if (v <= std::numeric_limits<uint32_t>::max()) return static_cast<uint32_t>(v);
  } else if (value.get<int64_t>() >= 0 && value.get<int64_t>() <= 0xFFFFFFFFll) {
    return static_cast<uint32_t>(value.get<int64_t>());
  }
  where.Fail(field, "out of range (0 to 4294967295): " + value.dump());
}

template <size_t N>
void U32Array(const json& object, const char* key, const Where& where, std::array<uint32_t, N>& out) {
  const std::string field = std::string("initial.") + key;
  const json& value = Member(object, key, "initial", where);
  if (!value.is_array() || value.size() != N)
    where.Fail(field, "must be an array of " + std::to_string(N) + " unsigned 32-bit integers");
  for (size_t index = 0; index < N; ++index)
    out[index] = U32(value[index], field + "[" + std::to_string(index) + "]", where);
}

RegisterState ParseRegisters(const json& object, const Where& where) {
  if (!object.is_object()) where.Fail("initial", "must be an object");
  RegisterState state;
  U32Array(object, "R", where, state.R);
  U32Array(object, "R_fiq", where, state.R_fiq);
  U32Array(object, "R_svc", where, state.R_svc);
  U32Array(object, "R_abt", where, state.R_abt);
  U32Array(object, "R_irq", where, state.R_irq);
  U32Array(object, "R_und", where, state.R_und);
  U32Array(object, "SPSR", where, state.SPSR);
  state.CPSR = U32(Member(object, "CPSR", "initial", where), "initial.CPSR", where);
  if (!IsValidMode(state.CPSR & 0x1F))
    where.Fail("initial.CPSR", "mode bits 0-4 must name a mode (0x10, 0x11, 0x12, 0x13, 0x17, 0x1B, 0x1F)");
  return state;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<MemoryBlock> ParseMemory(const json& value, MapKind map, const Where& where) {
  if (!value.is_array()) where.Fail("memory", "must be an array of [address, \"hex bytes\"]");
  std::vector<MemoryBlock> blocks;
  for (size_t index = 0; index < value.size(); ++index) {
    const std::string field = "memory[" + std::to_string(index) + "]";
    const json& entry = value[index];
    if (!entry.is_array() || entry.size() != 2 || !entry[1].is_string())
      where.Fail(field, "must be [address, \"hex bytes\"]");
    MemoryBlock block;
    block.address = U32(entry[0], field, where);
    const std::string& hex = entry[1].get_ref<const std::string&>();
    if (hex.size() % 2 != 0) where.Fail(field, "hex bytes must have an even number of digits");
    for (size_t at = 0; at < hex.size(); at += 2) {
      const int high = HexDigit(hex[at]);
      const int low = HexDigit(hex[at + 1]);
      if (high < 0 || low < 0) where.Fail(field, "not a hex digit at position " + std::to_string(at));
      block.bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    const uint64_t end = uint64_t{block.address} + block.bytes.size();
    if (end > uint64_t{1} << 32) where.Fail(field, "bytes run past address 0xFFFFFFFF");
    if (map == MapKind::kSound && end > kArm7SoundRamSize)
      where.Fail(field, "with \"map\": \"sound\" the bytes must lie in sound RAM (below 0x00200000)");
    blocks.push_back(std::move(block));
  }
  return blocks;
}

MapKind ParseMap(const json& object, const Where& where) {
  const auto it = object.find("map");
  if (it == object.end()) return MapKind::kSparse;
  if (it->is_string() && *it == "sound") return MapKind::kSound;
  if (it->is_string() && *it == "sparse") return MapKind::kSparse;
  where.Fail("map", "must be \"sound\" or \"sparse\"");
}

RunCase ParseCase(const json& object, size_t index) {
  Where where(index, "");
  if (!object.is_object()) where.Fail("", "must be an object");
  const json& name = Member(object, "name", "", where);
  if (!name.is_string()) where.Fail("name", "must be a string");
  RunCase run;
  run.name = name.get<std::string>();
  where.SetName(run.name);
  run.initial = ParseRegisters(Member(object, "initial", "", where), where);
  run.map = ParseMap(object, where);
  run.memory = ParseMemory(Member(object, "memory", "", where), run.map, where);
  run.steps = U32(Member(object, "steps", "", where), "steps", where);
  return run;
}

// Output keeps the field order of the input format.
nlohmann::ordered_json RegistersJson(const RegisterState& state) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["R"] = state.R;
  object["R_fiq"] = state.R_fiq;
  object["R_svc"] = state.R_svc;
  object["R_abt"] = state.R_abt;
  object["R_irq"] = state.R_irq;
  object["R_und"] = state.R_und;
  object["SPSR"] = state.SPSR;
  object["CPSR"] = state.CPSR;
  return object;
}

}  // namespace

std::vector<RunCase> ParseCases(const std::string& text) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::parse_error& error) {
    throw InputError(std::string("malformed JSON: ") + error.what());
  }
  if (!document.is_array()) throw InputError("the input must be a JSON array of cases");
  std::vector<RunCase> cases;
  for (size_t index = 0; index < document.size(); ++index) cases.push_back(ParseCase(document[index], index));
  return cases;
}

std::string FormatResults(const std::vector<RunCase>& cases, const std::vector<RunResult>& results) {
  std::string text = "[\n";
  for (size_t index = 0; index < results.size(); ++index) {
    nlohmann::ordered_json writes = nlohmann::ordered_json::array();
    for (const WriteRecord& write : results[index].writes)
      writes.push_back(nlohmann::ordered_json::array({write.address, write.size, write.value}));
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["name"] = cases[index].name;
    object["final"] = RegistersJson(results[index].final);
    object["writes"] = std::move(writes);
    object["cycles"] = results[index].cycles;
    text += object.dump();
    text += index + 1 < results.size() ? ",\n" : "\n";
  }
  text += "]\n";
  return text;
}

}  // namespace arm7run
