// The profiler's x86 disassembler: its own cases in IA-32 mode, bounded
// reads, and the 64-bit mode against capstone over real compiled blocks.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dynarec/profiler/x86_disassembler.h"
#include "dynarec/profiler/profile_dump.h"
#include "code_fixture.h"
#include "emitter_rows.h"
#include "x64_disasm.h"
#include "x86_text_normaliser.h"

namespace {

struct Decoded {
  uint32_t length;
  std::string text;
};

// Decodes one instruction in IA-32 mode; the long-mode tests pass 64 as the second argument
// instead. The text is read even when the length is 0, so Disassemble must leave a terminated
// string on failure too.
Decoded Decode32(std::vector<uint8_t> bytes, uint64_t ip = 0) {
  X86Disassembler disassembler;
  char text[256];
  const uint32_t length = disassembler.Disassemble(32, 32, ip, bytes.data(), bytes.size(), text, sizeof text);
  return {length, text};
}

TEST(X86Disassembler, OwnCases) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t length;
    const char* text;
  };
  // Memory operands name their default segment: ss for ebp and esp bases, ds for the others. In
  // the 3DNow! rows the byte that selects the operation follows the operands, so it counts towards
  // the length: 0F 0F 48 10 9E is 5 bytes. EB FE at address 0 jumps to 0 + 2 - 2 = 0. An unknown
  // opcode still has a length and the text "(invalid)", while the unsupported prefix pair gives
  // length 0 and no text.
  const Case cases[] = {
      {{0xB8, 0x78, 0x56, 0x34, 0x12}, 5, "mov eax, 0x12345678"},
      {{0x8B, 0x45, 0x00}, 3, "mov eax, dword ptr ss:[ebp]"},
      {{0x66, 0x89, 0xC8}, 3, "opsize mov ax, cx"},
      {{0xC3}, 1, "retn"},
      {{0x0F, 0x0B}, 2, "ud2a"},
      {{0x0F, 0x04}, 2, "(invalid)"},
      {{0xF3, 0x0F, 0x58, 0xC1}, 4, "addss xmm0, xmm1"},
      {{0x66, 0x0F, 0x58, 0xC1}, 4, "addpd xmm0, xmm1"},
      {{0x0F, 0x0F, 0xC1, 0xB4}, 4, "pfmul mm0, mm1"},
      {{0x0F, 0x0F, 0x48, 0x10, 0x9E}, 5, "pfadd mm1, qword ptr ds:[eax+0x10]"},
      {{0x8B, 0x04, 0x8D, 0x78, 0x56, 0x34, 0x12}, 7, "mov eax, dword ptr ds:[ecx*4+0x12345678]"},
      {{0x8B, 0x04, 0x24}, 3, "mov eax, dword ptr ss:[esp]"},
      {{0xD9, 0xC9}, 2, "fxch st(1)"},
      {{0xDD, 0x1C, 0x24}, 3, "fstp qword ptr ss:[esp]"},
      {{0xEB, 0xFE}, 2, "jmp 0x0"},
      {{0x0F, 0x20, 0xC0}, 3, "mov eax, cr0"},
      {{0xF3, 0x66, 0x0F, 0x58, 0xC1}, 0, ""},  // no entry for two prefixes
  };
  for (const Case& c : cases) {
    const Decoded decoded = Decode32(c.bytes);
    EXPECT_EQ(decoded.length, c.length) << c.text;
    EXPECT_EQ(decoded.text, c.text);
  }
}

// DumpX86Code writes to a FILE, so the listing goes through a temporary one. The rewind is needed
// both to start at the top and to switch the stream from writing to reading.
std::string ListingOf(const std::vector<uint8_t>& bytes) {
  FILE* stream = std::tmpfile();
  DumpX86Code(bytes.data(), static_cast<uint32_t>(bytes.size()), stream);
  std::rewind(stream);
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, stream)) text += buffer;
  std::fclose(stream);
  return text;
}

TEST(X86Disassembler, ListingLayout) {
  std::vector<uint8_t> code = {0xB8, 0x78, 0x56, 0x34, 0x12, 0x48, 0xB8, 1, 2, 3, 4, 5, 6, 7, 8};
  // Sixteen one-byte NOPs push the first mov to offset 0x10, which shows that the offset column is
  // hexadecimal.
  code.insert(code.begin(), 0x10, 0x90);
  std::istringstream lines(ListingOf(code));
  std::string line;
  // Reads 17 lines: the 16 NOPs, then the mov that is checked.
  for (int i = 0; i <= 0x10; ++i) std::getline(lines, line);
  EXPECT_EQ(line, "00000010: B8 78 56 34 12   mov eax, 0x12345678");
  // The next offset is 0x10 + 5 = 0x15. These ten bytes overrun the padded byte column, and one
  // space must still separate them from the text. The immediate is little-endian, so bytes 01 to
  // 08 print as 0x807060504030201, without the leading zero.
  std::getline(lines, line);
  EXPECT_EQ(line, "00000015: 48 B8 01 02 03 04 05 06 07 08 mov rax, 0x807060504030201");
}

// Cut-off and random streams, each in a heap block of exactly its size: the
// listing reaches the end and reads nothing past it.
TEST(X86Disassembler, TruncatedAndRandomStreamsListToTheirEnd) {
  // Each stream ends inside an instruction: B8 wants four immediate bytes and has two, 0F and 66
  // lack an opcode, and 8B 84 24 wants a four-byte displacement and has one.
  const std::vector<std::vector<uint8_t>> cut = {{0xB8, 0x78, 0x56}, {0x0F}, {0x66}, {0x8B, 0x84, 0x24, 0x01}};
  for (const std::vector<uint8_t>& bytes : cut) {
    // The assertions can't see an over-read themselves; a memory checker such as AddressSanitizer
    // can report one at the edge of this block.
    auto exact = std::make_unique<uint8_t[]>(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) exact[i] = bytes[i];
    X86Disassembler disassembler;
    char text[128];
    EXPECT_EQ(disassembler.Disassemble(32, 64, 0, exact.get(), bytes.size(), text, sizeof text), 0u);
    EXPECT_EQ(disassembler.Disassemble(32, 32, 0, exact.get(), bytes.size(), text, sizeof text), 0u);
    const std::string listing = ListingOf(bytes);
    // Where Disassemble returns 0, the listing has to fall back to data bytes so that it can still
    // move forward.
    EXPECT_NE(listing.find("db 0x"), std::string::npos) << listing;
  }
  // The fixed seed makes a failing stream repeat on the next run.
  std::mt19937 random(34);
  for (int round = 0; round < 200; ++round) {
    const size_t size = 1 + random() % 64;
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    const std::string listing = ListingOf(bytes);
    // Every byte is listed once: the offsets advance to the end.
    size_t listed = 0;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
      unsigned offset;
      ASSERT_EQ(std::sscanf(line.c_str(), "%x:", &offset), 1);
      EXPECT_EQ(offset, listed);
      // Skips the eight offset digits, the colon and the space.
      std::istringstream tokens(line.substr(10));
      // Counts the leading tokens that are two uppercase hex digits and stops at the text. The
      // lowercase test matters because "db" is itself made of two hex digits. For "B8 78 56 34 12
      // mov ..." the count grows by 5, which the next line's offset must equal.
      for (std::string token; tokens >> token && token.size() == 2 && std::isxdigit(token[0]) &&
                              std::isxdigit(token[1]) && !std::islower(token[0]) && !std::islower(token[1]);) {
        ++listed;
      }
    }
    EXPECT_EQ(listed, size);
  }
}

// Both decoders over every instruction of a stream: same lengths.
void ExpectSameBoundaries(const uint8_t* code, size_t size, uint64_t address) {
  const std::vector<DecodedInsn> theirs = DecodeX64(code, size, address);
  X86Disassembler ours;
  size_t offset = 0;
  for (const DecodedInsn& insn : theirs) {
    char text[256];
    const uint32_t length = ours.Disassemble(32, 64, address + offset, code + offset, size - offset, text, sizeof text);
    // A wrong length would put every later comparison out of step, so the first one ends the walk.
    // ASSERT_EQ returns from this helper alone, which is why it must return void; the calling test
    // goes on.
    ASSERT_EQ(length, insn.size) << "at " << offset << ": " << HexBytes(code + offset, insn.size) << " capstone: "
                                 << insn.text << " ours: " << text;
    offset += length;
  }
}

TEST(X86Disassembler, LongModeBoundariesOfEmitterLikeForms) {
  // The rows cover prefixes, displacements and immediates whose sizes add up: 41 C7 85 takes 3
  // bytes plus a 4-byte displacement and a 4-byte immediate, 11 in all. With 49 BB the immediate
  // is 8 bytes, making 10. 8B 04 25 is an absolute address through a SIB byte, whereas 8B 05 is
  // relative to rip in long mode.
  const std::vector<std::vector<uint8_t>> rows = {
      {0x89, 0xD9}, {0x45, 0x89, 0xEC}, {0x40, 0x88, 0xF0}, {0x48, 0x89, 0xC8},
      {0x8B, 0x04, 0x25, 0x78, 0x56, 0x34, 0x12}, {0x44, 0x8B, 0x3C, 0x25, 0x78, 0x56, 0x34, 0x12},
      {0x66, 0x44, 0x89, 0x2C, 0x25, 0x78, 0x56, 0x34, 0x12}, {0x48, 0x8B, 0x43, 0x08},
      {0x46, 0x8B, 0x04, 0xCD, 0x78, 0x56, 0x34, 0x12}, {0x41, 0xC7, 0x85, 0x00, 0x01, 0, 0, 0, 0x10, 0, 0},
      {0x49, 0xBB, 0x9A, 0x78, 0x56, 0x34, 0x12, 0, 0, 0}, {0x48, 0xC7, 0x03, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x41, 0x8B, 0x04, 0x24}, {0x41, 0x8B, 0x45, 0x00}, {0xF3, 0x45, 0x0F, 0x10, 0xC1},
      {0x66, 0x41, 0x0F, 0x6F, 0x04, 0x25, 0x78, 0x56, 0x34, 0x12}, {0x0F, 0x28, 0x04, 0x25, 0, 0x10, 0, 0},
      {0xE8, 0, 0, 0, 0}, {0x0F, 0x85, 0x10, 0, 0, 0}, {0x41, 0x54}, {0x41, 0x5C}, {0x48, 0x63, 0xC1},
      {0x48, 0x99}, {0x41, 0xF7, 0xF8}, {0x0F, 0xAF, 0xC3}, {0x0F, 0x94, 0x04, 0x25, 0, 0x10, 0, 0},
      {0x66, 0x81, 0x3C, 0x25, 0, 0x10, 0, 0, 0x34, 0x12}, {0xC3}, {0x8B, 0x05, 0x10, 0, 0, 0},
  };
  // Joined into one stream, the rows also check that each instruction starts where the one before
  // it ended.
  std::vector<uint8_t> all;
  for (const auto& row : rows) all.insert(all.end(), row.begin(), row.end());
  ExpectSameBoundaries(all.data(), all.size(), 0x1000);
}

// The normaliser joins only the listed spellings: registers, displacement
// signs and values, and mnemonics still tell texts apart.
TEST(X86Disassembler, NormaliserJoinsOnlyTheListedSpellings) {
  struct Pair {
    const char* ours;
    const char* capstone;
    bool same;
  };
  // The true rows differ in spelling alone: 0xfffffffb is -5 in 32 bits, and a zero displacement
  // or the target after the semicolon carries nothing new. The false rows differ in meaning and
  // guard against a normaliser that strips too much. In the last one, sil and dh share encoding
  // number 6 and are told apart by the REX prefix.
  const Pair pairs[] = {
      {"opsize mov word ptr ds:[0x12345678], r13w", "mov word ptr [0x12345678], r13w", true},
      {"mov rax, qword ptr ds:[rbx+0x8]", "mov rax, qword ptr [rbx + 8]", true},
      {"lea r8d, ds:[rax+rbx*2-0x4]", "lea r8d, [rax + rbx*2 - 4]", true},
      {"add ebx, 0xfffffffb", "add ebx, -5", true},
      {"lea ebx, ds:[rbx*4+0x0]", "lea ebx, [rbx*4]", true},
      {"movaps xmm0, oword ptr ds:[0x12345678]", "movaps xmm0, xmmword ptr [0x12345678]", true},
      {"retn", "ret", true},
      {"mov r11, 0x123456789a", "movabs r11, 0x123456789a", true},
      {"mov eax, dword ptr [rip+0x10] ; 0x1016", "mov eax, dword ptr [rip + 0x10]", true},
      {"mov rax, qword ptr ds:[rbx+0x8]", "mov rax, qword ptr [rbx - 8]", false},
      {"mov rax, qword ptr ds:[rbx+0x8]", "mov rax, qword ptr [rbp + 8]", false},
      {"mov r12d, r13d", "mov r12d, r12d", false},
      {"add ebx, 0x5", "add ebx, -5", false},
      {"xor ebx, ebx", "or ebx, ebx", false},
      {"mov al, sil", "mov al, dh", false},
  };
  for (const Pair& pair : pairs) {
    EXPECT_EQ(Normalise(pair.ours) == Normalise(pair.capstone), pair.same)
        << pair.ours << " | " << pair.capstone << ": " << Normalise(pair.ours) << " | " << Normalise(pair.capstone);
  }
}

// Our text of each instruction in the range against capstone's: the same
// lengths, all bytes used, and the same text after the normaliser.
void ExpectSameInstructions(const uint8_t* code, size_t size, uint64_t address, const std::string& context) {
  bool complete = false;
  const std::vector<DecodedInsn> theirs = DecodeX64(code, size, address, &complete);
  // Not fatal, so the instructions decoded before the bad byte are still compared.
  EXPECT_TRUE(complete) << context;
  X86Disassembler ours;
  size_t offset = 0;
  for (const DecodedInsn& insn : theirs) {
    char text[256];
    const uint32_t length = ours.Disassemble(32, 64, address + offset, code + offset, size - offset, text, sizeof text);
    ASSERT_EQ(length, insn.size) << context << " at " << offset << ": " << HexBytes(code + offset, insn.size)
                                 << " capstone: " << insn.text << " ours: " << text;
    // A text mismatch leaves the offsets in step, so the walk continues and reports further
    // differences; a length mismatch above ends it.
    EXPECT_EQ(Normalise(text), Normalise(insn.text))
        << context << ": " << HexBytes(code + offset, insn.size) << " capstone: " << insn.text << " ours: " << text;
    offset += length;
  }
  // Both decoders must have used up the whole range, not just agreed on a prefix of it.
  EXPECT_EQ(offset, size) << context;
}

class LongModeRowsTest : public CodeFixture {
 protected:
  template <size_t N>
  void Check(const emitter_rows::Row (&rows)[N]) {
    for (const emitter_rows::Row& row : rows) {
      // Rewinds the buffer so that uCodeOffset afterwards is the size of this row's code.
      Restart();
      row.emit(e);
      // Both decoders get the buffer's real address, so targets relative to the instruction come
      // out alike. The row's expected text serves here as failure context; the comparison is
      // against capstone's decoding.
      ExpectSameInstructions(pBuffer, dynarec.uCodeOffset, reinterpret_cast<uintptr_t>(pBuffer), row.expect);
    }
  }
};

TEST_F(LongModeRowsTest, EmitterRowsDecodeLikeCapstone) {
  Check(emitter_rows::kMoveRows);
  Check(emitter_rows::kArithmeticRows);
  Check(emitter_rows::kShiftAndMiscRows);
  Check(emitter_rows::kSseRows);
}

// The register and operand sweeps of the emitter's operand tests: every
// GPR pair with base+displacement (R12/R13 bases), base+index*scale,
// absolute SIB operands, byte registers with SPL-DIL and AH-BH, XMM0-15.
TEST_F(LongModeRowsTest, EmitterOperandSweepsDecodeLikeCapstone) {
  using namespace emitter_rows;
  // Emits into a restarted buffer and checks it at once, so the lambdas can capture loop variables
  // by reference. The fixed address 0x1000 is enough because these operands don't depend on where
  // the code lies.
  auto one = [&](auto emit, const char* what) {
    Restart();
    emit();
    ExpectSameInstructions(pBuffer, dynarec.uCodeOffset, 0x1000, std::string(what) + " " + Bytes());
  };
  for (int reg = 0; reg < 16; ++reg) {
    // Bases 4 and 12 need a SIB byte, and 5 and 13 need a displacement byte even for 0, so the
    // encoded length varies with the base.
    for (int base = 0; base < 16; ++base) {
      for (int32_t disp : kDisps) {
        one([&] { e.mov(Gpr32(reg), mem32(Gpr64(base), disp)); }, "load");
        one([&] { e.mov(mem32(Gpr64(base), disp), Gpr32(reg)); }, "store");
      }
      one([&] { e.add(Gpr32(reg), Gpr32(base)); }, "add");
    }
    one([&] { e.mov(Gpr32(reg), mem32(kAbs)); }, "absolute");
    one([&] { e.mov(mem8(kAbs), Gpr8(reg)); }, "absolute byte");
    one([&] { e.movss(XmmReg(reg), mem32(kAbs)); }, "absolute xmm");
    // Number 4 is rsp, which x86 can't encode as an index; r12 can be one and stays in the sweep.
    if (reg != 4) {
      for (int scale : {1, 2, 4, 8}) one([&] { e.mov(eax, mem32(kAbs, Gpr64(reg), scale)); }, "table");
    }
  }
  for (int base = 0; base < 16; ++base) {
    for (int index = 0; index < 16; ++index) {
      if (index == 4) continue;
      for (int scale : {1, 2, 4, 8}) {
        // These values call for no displacement, one byte and four bytes, except that bases 5 and
        // 13 spend a byte on 0 as well.
        for (int32_t disp : {0, 0x10, -0x1000}) {
          one([&] { e.mov(r9d, mem32(Gpr64(base), Gpr64(index), scale, disp)); }, "sib");
        }
      }
    }
  }
  const std::vector<ByteReg> regs = AllByteRegisters();
  for (const ByteReg& dst : regs) {
    for (const ByteReg& src : regs) {
      // AH to BH can't be encoded in an instruction with a REX prefix, which SPL to DIL and R8B to
      // R15B need. So mov ah, sil is skipped, while mov ah, bl is tested.
      if ((dst.reg.high && NeedsRex(src.reg)) || (src.reg.high && NeedsRex(dst.reg)) || dst.reg == src.reg) continue;
      one([&] { e.mov(dst.reg, src.reg); }, "byte move");
    }
    // The other operand is eax or rax, which needs no REX prefix here, so the high-byte registers
    // stay encodable in these three forms.
    one([&] { e.movzx(eax, dst.reg); }, "movzx");
    one([&] { e.setcc(Cond::NE, dst.reg); }, "setcc");
    one([&] { e.mov(mem8(rax, 0x10), dst.reg); }, "byte store");
  }
  for (int x = 0; x < 16; ++x) {
    // Numbers from 8 up add a REX prefix, which for addss has to sit between the F3 prefix and the
    // 0F opcode byte.
    for (int y = 0; y < 16; ++y) {
      one([&] { e.addss(XmmReg(x), XmmReg(y)); }, "addss");
      if (x != y) one([&] { e.movaps(XmmReg(x), XmmReg(y)); }, "movaps");
    }
    for (int base = 0; base < 16; ++base) {
      one([&] { e.movss(XmmReg(x), mem32(Gpr64(base), 0x10)); }, "movss");
      one([&] { e.movd(Gpr32(base), XmmReg(x)); }, "movd");
      one([&] { e.cvttss2si(Gpr32(base), XmmReg(x)); }, "cvttss2si");
    }
  }
}

}  // namespace
