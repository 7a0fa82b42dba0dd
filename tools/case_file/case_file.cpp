/*
 * Reads the input text, parses it, checks single values and memory blocks, and writes the joined
 * results. Bad input throws InputError; Where::Fail adds the case and field and never returns, so
 * a check needs no branch after it. File trouble is reported by number instead: ReadAll gives an
 * errno value, WriteResults an exit status.
 */
#include "tools/case_file/case_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>

namespace case_file {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void Where::Fail(const std::string& field, const std::string& problem) const {
  std::ostringstream message;
  // The index counts from 0, and empty parts are left out: case 2 ("add"), field "steps": missing.
  message << "case " << index_;
  if (!name_.empty()) message << " (\"" << name_ << "\")";
  if (!field.empty()) message << ", field \"" << field << "\"";
  message << ": " << problem;
  throw InputError(message.str());
}

const json& Member(const json& object, const char* key, const std::string& path, const Where& where) {
  const auto it = object.find(key);
  // A case's own fields have an empty path and appear as "steps"; nested ones appear as
  // "initial.CPSR".
  if (it == object.end()) where.Fail(path.empty() ? key : path + "." + key, "missing");
  return *it;
}

uint32_t U32(const json& value, const std::string& field, const Where& where) {
  if (!value.is_number_integer()) where.Fail(field, "must be an unsigned 32-bit integer");
  // The parser stores non-negative integers as unsigned, so a negative number takes the signed
  // branch and fails there. Both branches fall through to the range message: 4294967296 fits 64
  // bits but not 32. A number written 1.0 is a float and is already refused above.
  if (value.is_number_unsigned()) {
    const uint64_t v = value.get<uint64_t>();
    if (v <= std::numeric_limits<uint32_t>::max()) return static_cast<uint32_t>(v);
  } else if (value.get<int64_t>() >= 0 && value.get<int64_t>() <= 0xFFFFFFFFll) {
    return static_cast<uint32_t>(value.get<int64_t>());
  }
  where.Fail(field, "out of range (0 to 4294967295): " + value.dump());
}

MemoryBlock ReadBlock(const json& entry, const std::string& field, const Where& where) {
  if (!entry.is_array() || entry.size() != 2 || !entry[1].is_string())
    where.Fail(field, "must be [address, \"hex bytes\"]");
  MemoryBlock block;
  block.address = U32(entry[0], field, where);
  const std::string& hex = entry[1].get_ref<const std::string&>();
  // The loop takes digits in pairs, so an odd length would make it read past the last one.
  if (hex.size() % 2 != 0) where.Fail(field, "hex bytes must have an even number of digits");
  for (size_t at = 0; at < hex.size(); at += 2) {
    const int high = HexDigit(hex[at]);
    const int low = HexDigit(hex[at + 1]);
    if (high < 0 || low < 0) where.Fail(field, "not a hex digit at position " + std::to_string(at));
    // "4A" gives 4 << 4 | 10, which is 0x4A.
    block.bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  // The end is exclusive and may equal 2^32: 2 bytes at 0xFFFFFFFE pass, 3 do not.
  if (uint64_t{block.address} + block.bytes.size() > uint64_t{1} << 32)
    where.Fail(field, "bytes run past address 0xFFFFFFFF");
  return block;
}

json ParseDocument(const std::string& text) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::parse_error& error) {
    // Rethrown as InputError, the one type RunCaseFile catches and turns into exit status 1.
    throw InputError(std::string("malformed JSON: ") + error.what());
  }
  if (!document.is_array()) throw InputError("the input must be a JSON array of cases");
  return document;
}

int ReadAll(const std::string& path, std::string& text) {
  const bool standardInput = path == "-";
  std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) return errno;
  // A folder opens, and only its read fails: that error is kept too.
  text.clear();
  char buffer[1 << 16];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  // Fetched before fclose, which could change errno and ends the use of the stream.
  const int error = std::ferror(file) ? errno : 0;
  if (!standardInput) std::fclose(file);
  return error;
}

std::string JoinResults(const std::vector<nlohmann::ordered_json>& objects) {
  std::string text = "[\n";
  for (size_t index = 0; index < objects.size(); ++index) {
    text += objects[index].dump();
    // No comma after the last object; without objects the text is "[" and "]" on two lines.
    text += index + 1 < objects.size() ? ",\n" : "\n";
  }
  text += "]\n";
  return text;
}

int WriteResults(const char* tool, const std::string& text) {
  // Output is buffered, so a failed write may not show until the flush below.
  std::fputs(text.c_str(), stdout);
  // Results cut short by a full disk must not pass for a run.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: cannot write the results: %s\n", tool, std::strerror(errno));
    return 2;
  }
  return 0;
}

}  // namespace case_file
