// The one spelling in which the profiler disassembler's text and
// capstone's are compared.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

// Puts both texts in one spelling, for these listed reasons only:
// - default segment names ("ss:", "ds:") are printed by ours, not by capstone;
// - numbers: capstone prints small values in decimal and negative
//   displacements and sign-extended immediates with a sign, ours in hex;
//   every number becomes a 64-bit hex value (a negative one its two's
//   complement, as the sign-extended immediate is, and a 32-bit value with
//   its top bit set is taken as sign-extended: capstone prints "add ebx, -5"
//   where ours prints 0xfffffffb), displacement signs kept;
// - ours prints the zero disp32 of a SIB without base ("[rbx*4+0x0]");
// - ours prints the operand-size prefix by its table name ("opsize "),
//   capstone folds it into the operand registers and sizes;
// - "retn" is capstone's "ret"; "movabs" is "mov" with an imm64;
// - size keywords ("byte ptr" ..., ours "oword ptr" for capstone's
//   "xmmword ptr") are dropped: capstone leaves them off
//   some operands (lea) that ours prints;
// - blanks around "+", "-", "*" and after "," are dropped;
// - the trailing " ; 0x..." target comment of a RIP-relative operand.
inline std::string Normalise(const std::string& text) {
  std::string s = text;
  if (const size_t comment = s.find(" ; "); comment != std::string::npos) s.erase(comment);
  for (const char* drop : {"ss:", "ds:", "byte ptr ", "xmmword ptr ", "oword ptr ", "qword ptr ", "dword ptr ", "word ptr "}) {
    for (size_t at; (at = s.find(drop)) != std::string::npos;) s.erase(at, std::strlen(drop));
  }
  if (s.rfind("opsize ", 0) == 0) s.erase(0, 7);
  if (s.rfind("retn", 0) == 0) s.replace(0, 4, "ret");
  if (s.rfind("movabs", 0) == 0) s.replace(0, 6, "mov");
  std::string out;
  bool inMemory = false;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '[') inMemory = true;
    if (c == ']') inMemory = false;
    if (c == ' ' && i > 0 && (s[i - 1] == ',' || s[i - 1] == '+' || s[i - 1] == '-' || s[i - 1] == '*')) { ++i; continue; }
    if (c == ' ' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-' || s[i + 1] == '*')) { ++i; continue; }
    const bool startsNumber = std::isdigit(static_cast<unsigned char>(c)) &&
                              (i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1])));
    const bool negative = c == '-' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])) && !inMemory;
    if (startsNumber || negative) {
      size_t end = 0;
      const size_t digits = negative ? i + 1 : i;
      const unsigned long long magnitude = std::stoull(s.substr(digits), &end, 0);
      unsigned long long value = negative ? 0 - magnitude : magnitude;
      if (value >= 0x80000000ull && value <= 0xFFFFFFFFull) value |= 0xFFFFFFFF00000000ull;
      end += digits - i;
      char hex[32];
      std::snprintf(hex, sizeof hex, "0x%llx", value);
      out += hex;
      i += end;
      continue;
    }
    out += c;
    ++i;
  }
  for (size_t at; (at = out.find("+0x0]")) != std::string::npos;) out.erase(at, 4);
  return out;
}
