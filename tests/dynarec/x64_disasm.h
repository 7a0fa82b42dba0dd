// Capstone as the independent decoder of the emitter's output.
#pragma once

#include <capstone/capstone.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DecodedInsn {
  std::string text;  // "mnemonic operands", Intel syntax
  uint32_t size;
  cs_x86 x86;        // operands in detail
  unsigned id;       // X86_INS_*
};

// Decodes the whole range; an undecodable byte ends the list and makes
// `complete` false.
std::vector<DecodedInsn> DecodeX64(const uint8_t* code, size_t size, uint64_t address,
                                   bool* complete = nullptr);

// The texts joined with "; ", "<undecodable>" appended when bytes are left.
std::string DisassembleX64(const uint8_t* code, size_t size, uint64_t address = 0x1000);

// Bytes as "0F 85 00 00 00 00".
std::string HexBytes(const uint8_t* code, size_t size);

// Capstone register ids by encoding number and width (1, 2, 4, 8 bytes;
// 16 for XMM).
x86_reg CapstoneGpr(int number, int bytes);
x86_reg CapstoneXmm(int number);
