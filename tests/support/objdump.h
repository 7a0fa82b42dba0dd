// Runs a binutils objdump over raw bytes and hands back its listing, for the
// tests that check our decoders against it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ObjdumpLine {
  uint64_t uAddress = 0;  // offset in the bytes given
  size_t uLength = 0;     // bytes the instruction covers
  std::string mnemonic;
  std::string operands;   // up to the next tab, so comments are left out
};

// Writes `bytes` to a temporary file and runs `objdump -D -b binary` with
// `arguments` (machine, endianness, options) on it under a time limit.
// Empty when objdump fails.
std::vector<ObjdumpLine> ObjdumpRawBinary(const std::string& objdump,
                                          const std::vector<std::string>& arguments,
                                          const std::vector<unsigned char>& bytes);

// Every SH-4 opcode 0x0000-0xFFFF as little-endian halfwords, one line per
// opcode (index = opcode, at address 2 x opcode); empty when objdump fails.
std::vector<ObjdumpLine> ObjdumpEverySh4Opcode(const std::string& objdump);

// True when a configured tool path names a program.
bool HasTool(const std::string& path);
