/*
 * Runs a disassembler on a temporary file of raw bytes and turns its tab-separated listing into
 * one record per instruction. ObjdumpRawBinary does the run and the parsing, with the small
 * helpers splitting each line and counting its byte column. ObjdumpEverySh4Opcode feeds it a
 * generated image and accepts the listing when each opcode landed on its own line. Failures
 * surface as an empty vector, so callers need to check for that before indexing.
 */
#include "support/objdump.h"

#include <cstdio>
#include <unistd.h>
#include <sstream>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kTimeout = "/usr/bin/timeout";
constexpr const char* kTimeLimitSeconds = "300";

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  for (char c : line) {
    if (c == '\t') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(field);
  return fields;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Two hex digits make a byte however they are grouped: "34 12" and "3412" both count 2.
size_t CountBytes(const std::string& hex) {
  std::istringstream words(hex);
  std::string word;
  size_t count = 0;
  while (words >> word) count += word.size() / 2;
  return count;
}

}  // namespace

std::vector<ObjdumpLine> ObjdumpRawBinary(const std::string& objdump,
                                          const std::vector<std::string>& arguments,
                                          const std::vector<unsigned char>& bytes) {
  char pattern[] = "/tmp/velorund_objdump_XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) return {};
  close(fd);
  WriteFileBytes(pattern, bytes);
  std::vector<std::string> argv = {kTimeout, kTimeLimitSeconds, objdump, "-D", "-b", "binary"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back(pattern);
  const ProcessResult result = RunProcess(argv);
  // Removed before the exit code is looked at, so a failed run leaves no file behind either.
  std::remove(pattern);
  if (result.exitCode != 0) return {};

  // "    1234:\t34 12       \tmnemonic\toperands\t! comment"; long
  // instructions continue their bytes on lines without a mnemonic.
  std::vector<ObjdumpLine> lines;
  std::istringstream text(result.out);
  std::string line;
  while (std::getline(text, line)) {
    unsigned long long address;
    // sscanf returns 1 once the number is read, whether or not the colon follows, so the search
    // for ":\t" is what rejects a heading such as "00000000 <.data>:".
    if (std::sscanf(line.c_str(), " %llx:", &address) != 1 || line.find(":\t") == std::string::npos) {
      continue;
    }
    const std::vector<std::string> fields = SplitTabs(line);
    if (fields.size() < 3) {
      // Two fields mean address and bytes without a mnemonic: 7 bytes on the first line and 3 here
      // give the instruction a length of 10.
      if (fields.size() == 2 && !lines.empty()) lines.back().uLength += CountBytes(fields[1]);
      continue;
    }
    ObjdumpLine entry;
    entry.uAddress = address;
    entry.uLength = CountBytes(fields[1]);
    const std::string instruction = Trim(fields[2]);
    const size_t blank = instruction.find(' ');
    entry.mnemonic = instruction.substr(0, blank);
    if (blank != std::string::npos) entry.operands = Trim(instruction.substr(blank));
    // Operands in a tab field of their own replace whatever followed the mnemonic after a blank.
    if (fields.size() > 3) entry.operands = Trim(fields[3]);
    lines.push_back(entry);
  }
  return lines;
}

std::vector<ObjdumpLine> ObjdumpEverySh4Opcode(const std::string& objdump) {
  std::vector<unsigned char> bytes;
  for (uint32_t opcode = 0; opcode < 65536; ++opcode) {
    bytes.push_back(static_cast<unsigned char>(opcode & 0xFF));
    bytes.push_back(static_cast<unsigned char>(opcode >> 8));
  }
  std::vector<ObjdumpLine> lines = ObjdumpRawBinary(objdump, {"-EL", "-m", "sh4"}, bytes);
  // An entry covering more than one halfword would shift the later ones, so both the count and
  // each address are checked: opcode 3 has to sit at address 6.
  if (lines.size() != 65536) return {};
  for (size_t opcode = 0; opcode < lines.size(); ++opcode) {
    if (lines[opcode].uAddress != 2 * opcode) return {};
  }
  return lines;
}

bool HasTool(const std::string& path) {
  // CMake's find_program leaves a value ending in "-NOTFOUND" when it finds nothing.
  return !path.empty() && path.find("NOTFOUND") == std::string::npos;
}
