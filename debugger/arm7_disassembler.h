// The ARM7 disassembler: one line of text for the ARM or Thumb instruction at
// a sound-CPU address, read from sound RAM.
#pragma once

#include <cstddef>
#include <cstdint>

// Option bit: begin the line with the address (8 hex digits) and a blank.
constexpr uint32_t kArm7ShowAddress = 0x1;

// Both write one NUL-terminated line. The ARM form returns 4; the Thumb form
// returns 2, or 4 for a BL pair.
uint32_t Arm7DisassembleArm(uint32_t address, char* output, size_t size, uint32_t options);
uint32_t Arm7DisassembleThumb(uint32_t address, char* output, size_t size, uint32_t options);

// The text helpers of both: each appends within [out, end), keeps room for
// the NUL and returns the new end of the text.
char* Arm7AppendText(char* out, char* end, const char* text);
// 0 digits = as many as the value needs (at least one); lower-case hex.
char* Arm7AppendHex(char* out, char* end, uint32_t value, unsigned digits);
