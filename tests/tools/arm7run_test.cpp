// arm7run as a process: the interpreter's own rules where it departs from
// the ARM7TDMI, its cycle charges, the file format round trip and bad input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

using nlohmann::json;

constexpr uint32_t kCode = 0x8000;
// System mode uses the User registers, so R13 and R14 in a case are the plain ones, and an
// exception's change of mode shows in the CPSR.
constexpr uint32_t kSystem = 0x1F;
constexpr uint32_t kThumb = 0x20;
constexpr uint32_t kFlagN = 0x80000000;
constexpr uint32_t kFlagZ = 0x40000000;

// Writes each word low byte first, as it lies in memory: 0xE3A02007 becomes "0720a0e3".
std::string HexWords(const std::vector<uint32_t>& words) {
  std::string hex;
  char text[16];
  for (uint32_t word : words)
    for (int byte = 0; byte < 4; ++byte) {
      std::snprintf(text, sizeof text, "%02x", (word >> (8 * byte)) & 0xFF);
      hex += text;
    }
  return hex;
}

// Registers not named in `r` start at zero. R15 is set after them, so an entry for 15 would be
// overwritten by `pc`.
json Registers(const std::map<int, uint32_t>& r, uint32_t pc, uint32_t cpsr) {
  std::vector<uint32_t> R(16, 0);
  for (auto [index, value] : r) R[index] = value;
  R[15] = pc;
  return {{"R", R}, {"R_fiq", std::vector<uint32_t>(7, 0)}, {"R_svc", {0, 0}}, {"R_abt", {0, 0}},
          {"R_irq", {0, 0}}, {"R_und", {0, 0}}, {"SPSR", std::vector<uint32_t>(5, 0)}, {"CPSR", cpsr}};
}

// The tests fill this by position, so the order of the fields matters: new ones belong at the end,
// with a default.
struct Case {
  std::string name;
  std::vector<uint32_t> code;  // ARM words at kCode, or Thumb halfwords
  std::map<int, uint32_t> r;
  uint32_t steps;
  // Called by RunCases with this case's result. It may be null where a case is just turned into
  // JSON and never checked.
  std::function<void(const json& result)> check;
  json memory = json::array();
  bool thumb = false;
  uint32_t flags = 0;  // NZCV in bits 28-31
};

// The Thumb counterpart of HexWords: each element gives two bytes, so 0x4488 becomes "8844".
std::string HexHalves(const std::vector<uint32_t>& halves) {
  std::string hex;
  char text[16];
  for (uint32_t half : halves) {
    std::snprintf(text, sizeof text, "%02x%02x", half & 0xFF, (half >> 8) & 0xFF);
    hex += text;
  }
  return hex;
}

json ToJson(const Case& c) {
  json memory = c.memory;
  // The code is added after the case's own memory. In a case without any it is therefore
  // memory[0], which the bad-input test relies on.
  memory.push_back(json::array({kCode, c.thumb ? HexHalves(c.code) : HexWords(c.code)}));
  // The same start address serves both states; the T bit alone decides how the code bytes are
  // read.
  const uint32_t cpsr = kSystem | c.flags | (c.thumb ? kThumb : 0);
  return {{"name", c.name}, {"initial", Registers(c.r, kCode, cpsr)}, {"memory", memory}, {"steps", c.steps}};
}

ProcessResult RunArm7run(const std::string& text) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("arm7run_test_" + std::to_string(getpid()) + ".json");
  // The unnamed stream closes here, which flushes the text before the child process reads it.
  std::ofstream(path) << text;
  ProcessResult result = RunProcess({"/usr/bin/timeout", "60", ARM7RUN, path.string()});
  std::filesystem::remove(path);
  return result;
}

uint32_t R(const json& result, int index) { return result.at("final").at("R")[index]; }
uint64_t Cycles(const json& result) { return result.at("cycles"); }
json Write(uint32_t address, uint32_t size, uint32_t value) { return json::array({address, size, value}); }

// Runs the whole list in one arm7run process and matches results to cases by position. A failed
// ASSERT leaves this function, so no check runs on a result that does not belong to its case.
void RunCases(const std::vector<Case>& cases) {
  json input = json::array();
  for (const Case& c : cases) input.push_back(ToJson(c));
  const ProcessResult run = RunArm7run(input.dump());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json results = json::parse(run.out);
  ASSERT_EQ(results.size(), cases.size());
  for (size_t index = 0; index < cases.size(); ++index) {
    // Puts the case's name on each failure inside its check, which otherwise would show just a
    // line in a lambda.
    SCOPED_TRACE(cases[index].name);
    ASSERT_EQ(results[index].at("name"), cases[index].name);
    cases[index].check(results[index]);
  }
}

// Where the interpreter keeps its own rule instead of the ARM7TDMI's.
TEST(Arm7run, TheInterpretersOwnRulesInArmState) {
  RunCases({
      {"R15 with a register-specified shift reads + 8", {0xE08F0211 /* add r0, pc, r1, lsl r2 */}, {}, 1,
       [](const json& r) {
         // R1 and R2 are zero, so R0 receives R15 exactly as the instruction read it: 0x8008. The
         // ARM7TDMI would give 0x800C.
         EXPECT_EQ(R(r, 0), kCode + 8);
         EXPECT_EQ(Cycles(r), 1u);
       }},
      {"STR stores R15 as + 8", {0xE580F000 /* str pc, [r0] */}, {{0, 0x400}}, 1,
       [](const json& r) { EXPECT_EQ(r.at("writes"), json::array({Write(0x400, 4, kCode + 8)})); }},
      {"STM stores R15 as + 12", {0xE8808000 /* stmia r0, {pc} */}, {{0, 0x400}}, 1,
       [](const json& r) { EXPECT_EQ(r.at("writes"), json::array({Write(0x400, 4, kCode + 12)})); }},
      {"an unaligned LDR reads the bytes unrotated", {0xE5910000 /* ldr r0, [r1] */}, {{1, 0x1002}}, 1,
       [](const json& r) { EXPECT_EQ(R(r, 0), 0x55443322u); },
       json::array({json::array({0x1000, "0011223344556677"})})},
      {"LDR R1, [R1], #4 keeps the loaded value", {0xE4911004}, {{1, 0x1000}}, 1,
       [](const json& r) { EXPECT_EQ(R(r, 1), 0xCAFEBABEu); },
       json::array({json::array({0x1000, "bebafeca"})})},
      {"STMDB R13!, {R13, R14} stores the old R13", {0xE92D6000}, {{13, 0x2000}, {14, 0xEEEE}}, 1,
       [](const json& r) {
         // The block starts at 0x2000 - 8 = 0x1FF8, with the lowest register at the lowest
         // address. R13 is first in the list and is stored before the write-back changes it.
         EXPECT_EQ(r.at("writes"), json::array({Write(0x1FF8, 4, 0x2000), Write(0x1FFC, 4, 0xEEEE)}));
         EXPECT_EQ(R(r, 13), 0x1FF8u);
       }},
      {"STMDB R13!, {R12, R13} stores the new R13", {0xE92D3000}, {{12, 0xCCCC}, {13, 0x2000}}, 1,
       [](const json& r) {
         // R13 is second in this list, so its slot at 0x1FFC receives the value already written
         // back, 0x1FF8.
         EXPECT_EQ(r.at("writes"), json::array({Write(0x1FF8, 4, 0xCCCC), Write(0x1FFC, 4, 0x1FF8)}));
       }},
      {"a multiply into R15 lets the following instruction run",
       {0xE00F0190 /* mul pc, r0, r1 */, 0xE3A02007 /* mov r2, #7 */, 0xE3A03009 /* mov r3, #9 */},
       {{0, 0x20}, {1, 0x20}}, 2,
       [](const json& r) {
         // The product 0x20 * 0x20 = 0x400 goes into R15, yet the second step still executes the
         // instruction at kCode + 4. R3 stays 0 because execution then goes on at 0x400.
         EXPECT_EQ(R(r, 2), 7u);
         EXPECT_EQ(R(r, 3), 0u);
         EXPECT_EQ(R(r, 15), 0x400u);
       }},
      {"MUL with Rs 0xFFFFFF80 charges 2", {0xE0000291 /* mul r0, r1, r2 */}, {{1, 3}, {2, 0xFFFFFF80}}, 1,
       [](const json& r) { EXPECT_EQ(Cycles(r), 2u); }},
      {"UMULL with Rs 0xFFFFFF80 charges 5", {0xE0843291 /* umull r3, r4, r1, r2 */}, {{1, 3}, {2, 0xFFFFFF80}}, 1,
       [](const json& r) { EXPECT_EQ(Cycles(r), 5u); }},
      {"condition 0xF is skipped and charges 0", {0xF3A00005 /* mov r0, #5 with condition 0xF */}, {}, 1,
       [](const json& r) {
         EXPECT_EQ(R(r, 0), 0u);
         // A skipped instruction still moves R15 on by one word.
         EXPECT_EQ(R(r, 15), kCode + 4);
         EXPECT_EQ(Cycles(r), 0u);
       }},
      {"MCR enters Undefined mode", {0xEE010F10}, {}, 1,
       [](const json& r) {
         // The mask 0x3F takes in the T bit as well as the mode, so this also proves that the
         // handler starts in ARM state.
         EXPECT_EQ(r.at("final").at("CPSR").get<uint32_t>() & 0x3F, 0x1Bu);
         // The second entry of a two-register bank is R14, here the address after the undefined
         // instruction.
         EXPECT_EQ(r.at("final").at("R_und")[1], kCode + 4);
         // Entry 4 of SPSR belongs to Undefined mode and holds the CPSR from before the exception,
         // plain System mode.
         EXPECT_EQ(r.at("final").at("SPSR")[4], 0x1Fu);
         EXPECT_EQ(R(r, 15), 0x04u);
         EXPECT_EQ(Cycles(r), 3u) << "charged as SWI";
       }},
      {"LDC enters Undefined mode", {0xED902100}, {}, 1,
       [](const json& r) {
         EXPECT_EQ(r.at("final").at("CPSR").get<uint32_t>() & 0x1F, 0x1Bu);
         EXPECT_EQ(r.at("final").at("R_und")[1], kCode + 4);
       }},
      {"an empty LDM list transfers nothing and keeps the base", {0xE8B10000 /* ldmia r1!, {} */}, {{1, 0x400}}, 1,
       [](const json& r) {
         // The ARM7TDMI would load R15 and move the base by 0x40 for an empty list; here neither
         // happens.
         EXPECT_EQ(R(r, 1), 0x400u);
         // This fits the block transfers in ArmStateCharges, which come to 2 plus 2 per register:
         // 10 for an LDM of 4, and 2 for none.
         EXPECT_EQ(Cycles(r), 2u);
       }},
      {"R15 as a written-back base changes only the register",
       {0xE49F0004 /* ldr r0, [pc], #4 */, 0xE3A02007 /* mov r2, #7 */, 0xE3A03009 /* mov r3, #9 */,
        0xE3A04001 /* mov r4, #1 */},
       {}, 3,
       [](const json& r) {
         // The load reads kCode + 8, which is the third instruction's own word.
         EXPECT_EQ(R(r, 0), 0xE3A03009u);
         EXPECT_EQ(R(r, 2), 7u);
         // The write-back sets R15 to 0x8008 + 4 = 0x800C. As with the multiply, the next
         // instruction runs first, then the jump skips the one at 0x8008 and the third step lands
         // on the last.
         EXPECT_EQ(R(r, 3), 0u);
         EXPECT_EQ(R(r, 4), 1u);
       }},
      {"an empty STM list transfers nothing and keeps the base", {0xE9210000 /* stmdb r1!, {} */}, {{1, 0x400}}, 1,
       [](const json& r) {
         EXPECT_EQ(R(r, 1), 0x400u);
         EXPECT_EQ(r.at("writes"), json::array());
       }},
  });
}

// Charges in sound RAM, one row per kind of instruction.
TEST(Arm7run, ArmStateCharges) {
  // One instruction with the registers it needs and the cycles expected for it; registers not
  // named are zero.
  struct Charge {
    const char* name;
    uint32_t word;
    uint32_t cycles;
    std::map<int, uint32_t> r;
  };
  // The multiply rows move Rs across each byte boundary: 7, 0x100, 0x10000 and 0x1000000 charge 2,
  // 3, 4 and 5 for MUL. Accumulating adds 1, so MLA with 7 charges 3. A small negative Rs counts
  // as short in the signed forms, while the unsigned ones charge it at full length.
  const Charge charges[] = {
      {"add", 0xE0810002, 0, {}},
      {"add, shift by register", 0xE0810312, 1, {}},
      {"movs pc, lr", 0xE1B0F00E, 1, {{14, 0x200}}},
      {"mul, Rs 7", 0xE0000291, 2, {{2, 7}}},
      {"mul, Rs 0x100", 0xE0000291, 3, {{2, 0x100}}},
      {"mul, Rs 0x10000", 0xE0000291, 4, {{2, 0x10000}}},
      {"mul, Rs 0x1000000", 0xE0000291, 5, {{2, 0x1000000}}},
      {"mla, Rs 7", 0xE0203291, 3, {{2, 7}}},
      {"smull, Rs -2", 0xE0C43291, 2, {{2, 0xFFFFFFFE}}},
      {"smlal, Rs 0x10000", 0xE0E43291, 5, {{2, 0x10000}}},
      {"umlal, Rs 0x80000000", 0xE0A43291, 6, {{2, 0x80000000}}},
      {"b", 0xEA000000, 3, {}},
      {"bl", 0xEB000000, 3, {}},
      {"bx", 0xE12FFF10, 3, {{0, 0x200}}},
      {"swi", 0xEF000000, 3, {}},
      {"undefined, as swi", 0xE7F000F0, 3, {}},
      {"coprocessor (undefined), as swi", 0xEE000010, 3, {}},
      {"ldr", 0xE5910000, 4, {{1, 0x400}}},
      {"ldr pc", 0xE591F000, 6, {{1, 0x400}}},
      {"str", 0xE5821000, 3, {{2, 0x400}}},
      {"strb", 0xE5C10000, 3, {{1, 0x400}}},
      {"strh", 0xE1C100B0, 5, {{1, 0x400}}},
      {"ldrh", 0xE1D100B0, 4, {{1, 0x400}}},
      {"ldrsb", 0xE1D100D0, 4, {{1, 0x400}}},
      {"ldm of 4", 0xE891003C, 10, {{1, 0x400}}},
      {"ldm with pc", 0xE8918004, 7, {{1, 0x400}}},
      {"stm of 1", 0xE8808000, 4, {{0, 0x400}}},
      {"swp", 0xE1020091, 0, {{2, 0x400}}},
      {"mrs", 0xE10F0000, 0, {}},
      {"msr", 0xE321F01F, 0, {}},
      {"a failed condition", 0x03A00005, 0, {}},
  };
  std::vector<Case> cases;
  for (const Charge& c : charges) {
    // Captured by value, because the check runs after this loop, inside RunCases.
    const uint32_t expected = c.cycles;
    // With a single step the reported total is that instruction's own charge.
    cases.push_back({c.name, {c.word}, c.r, 1, [expected](const json& r) { EXPECT_EQ(Cycles(r), expected); }});
  }
  RunCases(cases);
}

uint32_t Cpsr(const json& result) { return result.at("final").at("CPSR"); }

// Thumb charges in sound RAM: one instruction per row of the charge table,
// with what its handler adds.
TEST(Arm7run, ThumbStateCharges) {
  // The same shape as the ARM rows, plus the flags to start with, which the conditional branch
  // needs.
  struct Charge {
    const char* name;
    uint32_t half;
    uint32_t cycles;
    std::map<int, uint32_t> r;
    uint32_t flags;
  };
  // Rows that differ in one thing show what each part costs. BEQ charges 1 with Z clear and 3 with
  // Z set; PUSH charges 4 for one register and 6 for two, LR included. The second half of BL is
  // charged by itself, so a full BL comes to 4.
  const Charge charges[] = {
      {"lsl #1", 0x0048, 1, {}, 0},
      {"lsl by register: + 1", 0x4088, 2, {}, 0},
      {"mul, Rs 7", 0x4348, 2, {{1, 7}}, 0},
      {"mul, Rs 0x100", 0x4348, 3, {{1, 0x100}}, 0},
      {"mul, Rs 0x10000", 0x4348, 4, {{1, 0x10000}}, 0},
      {"mul, Rs 0x1000000", 0x4348, 5, {{1, 0x1000000}}, 0},
      {"mul, Rs -2", 0x4348, 2, {{1, 0xFFFFFFFE}}, 0},
      {"add r8, r1", 0x4488, 1, {}, 0},
      {"add pc, r1", 0x448F, 2, {{1, 0x40}}, 0},
      {"bx", 0x4700, 3, {{0, 0x201}}, 0},
      {"ldr pc-relative", 0x4800, 4, {}, 0},
      {"str register offset", 0x5088, 3, {{1, 0x400}}, 0},
      {"ldrsb register offset", 0x5688, 4, {{1, 0x400}}, 0},
      {"ldr register offset", 0x5888, 4, {{1, 0x400}}, 0},
      {"str immediate", 0x6008, 3, {{1, 0x400}}, 0},
      {"ldr immediate", 0x6808, 4, {{1, 0x400}}, 0},
      {"strb immediate", 0x7008, 3, {{1, 0x400}}, 0},
      {"ldrb immediate", 0x7808, 4, {{1, 0x400}}, 0},
      {"strh immediate", 0x8008, 3, {{1, 0x400}}, 0},
      {"ldrh immediate", 0x8808, 4, {{1, 0x400}}, 0},
      {"str sp-relative", 0x9000, 3, {{13, 0x400}}, 0},
      {"ldr sp-relative", 0x9800, 4, {{13, 0x400}}, 0},
      {"add r0, pc", 0xA000, 3, {}, 0},
      {"add r0, sp", 0xA800, 3, {}, 0},
      {"add sp", 0xB001, 1, {}, 0},
      {"push {r0}", 0xB401, 4, {{13, 0x400}}, 0},
      {"push {r0, lr}", 0xB501, 6, {{13, 0x400}}, 0},
      {"pop {r0}", 0xBC01, 5, {{13, 0x400}}, 0},
      {"pop {pc}", 0xBD00, 5, {{13, 0x400}}, 0},
      {"stmia r1!, {r0}", 0xC101, 4, {{1, 0x400}}, 0},
      {"ldmia r1!, {r0}", 0xC901, 5, {{1, 0x400}}, 0},
      {"beq not taken", 0xD004, 1, {}, 0},
      {"beq taken", 0xD004, 3, {}, kFlagZ},
      {"swi", 0xDF00, 3, {}, 0},
      {"b", 0xE004, 3, {}, 0},
      {"bl, first half", 0xF000, 2, {}, 0},
      {"bl, second half", 0xF800, 2, {}, 0},
      {"undefined 0xB1", 0xB100, 1, {}, 0},
      {"undefined 0xDE", 0xDE00, 1, {}, 0},
      {"undefined 0xE8", 0xE800, 3, {}, 0},
  };
  std::vector<Case> cases;
  for (const Charge& c : charges) {
    const uint32_t expected = c.cycles;
    // The positional values stop at the check, so the memory stays empty and the state and flags
    // are set by name below.
    Case run{c.name, {c.half}, c.r, 1, [expected](const json& r) { EXPECT_EQ(Cycles(r), expected); }};
    run.thumb = true;
    run.flags = c.flags;
    cases.push_back(run);
  }
  RunCases(cases);
}

// Builds a Case that starts in Thumb state. It takes flags as a last argument, so a row can start
// with condition bits set and see whether the instruction keeps them.
Case Thumb(std::string name, std::vector<uint32_t> halves, std::map<int, uint32_t> r, uint32_t steps,
           std::function<void(const json&)> check, json memory = json::array(), uint32_t flags = 0) {
  Case c{std::move(name), std::move(halves), std::move(r), steps, std::move(check), std::move(memory)};
  c.thumb = true;
  c.flags = flags;
  return c;
}

TEST(Arm7run, TheInterpretersOwnRulesInThumbState) {
  // Where a row supplies its own memory, the contents tell possible rules apart. The SP-relative
  // row puts different words at 0 and at 0x00800000 and expects the one at 0, so the high address
  // bits must have been dropped.
  std::vector<Case> cases = {
      Thumb("POP {R0, PC} with SP 0x100", {0xBD01}, {{13, 0x100}}, 1,
            [](const json& r) {
              // The bytes at 0x100 are the words 0x0000AAAA and 0x00000201, low byte first.
              EXPECT_EQ(R(r, 0), 0xAAAAu);
              // Bit 0 of the popped 0x201 is cleared from the address. It does not choose the
              // state either: T stays set below.
              EXPECT_EQ(R(r, 15), 0x200u);
              // Two words were popped: 0x100 + 2 * 4 = 0x108.
              EXPECT_EQ(R(r, 13), 0x108u);
              EXPECT_EQ(Cycles(r), 8u);
              EXPECT_EQ(Cpsr(r) & kThumb, kThumb);
            },
            json::array({json::array({0x100, "aaaa000001020000"})})),
      Thumb("ADD PC, R1 in the high-register form", {0x448F}, {{1, 0x41}}, 1,
            [](const json& r) {
              // R15 reads as kCode + 4, so the sum is 0x8004 + 0x41 = 0x8045, and clearing bit 0
              // gives 0x8044.
              EXPECT_EQ(R(r, 15), (kCode + 4 + 0x41) & ~1u);
              EXPECT_EQ(Cpsr(r) & kThumb, kThumb);
            }),
      Thumb("LDR R0, [SP, #0] with SP 0x00800000 reads sound RAM 0", {0x9800}, {{13, 0x00800000}}, 1,
            [](const json& r) { EXPECT_EQ(R(r, 0), 0x11223344u); },
            json::array({json::array({0, "44332211"}), json::array({0x00800000, "88776655"})})),
      Thumb("an LDR PC-relative reads sound RAM too", {0x4800}, {}, 1,
            [](const json& r) { EXPECT_EQ(R(r, 0), 0x0C0B0A09u); },
            json::array({json::array({kCode + 4, "090a0b0c"})})),
      Thumb("BX to 0x1000 enters ARM state", {0x4700}, {{0, 0x1000}}, 1,
            [](const json& r) {
              // Bit 0 of the target picks the state; it is clear here, so T goes off.
              EXPECT_EQ(R(r, 15), 0x1000u);
              EXPECT_EQ(Cpsr(r) & kThumb, 0u);
            }),
      Thumb("BX to 0x1001 stays in Thumb state", {0x4700}, {{0, 0x1001}}, 1,
            [](const json& r) {
              // The set bit 0 goes into the state and is dropped from the address, so R15 is the
              // same as in the row above.
              EXPECT_EQ(R(r, 15), 0x1000u);
              EXPECT_EQ(Cpsr(r) & kThumb, kThumb);
            }),
      Thumb("BX R15 enters ARM state at the address + 4, word-aligned", {0x46C0, 0x4778}, {}, 2,
            [](const json& r) {
              // The first halfword is there to put BX at kCode + 2. R15 then reads as 0x8006, and
              // aligning it to a word gives 0x8004; at kCode itself the rounding would not show.
              EXPECT_EQ(R(r, 15), (kCode + 2 + 4) & ~3u);
              EXPECT_EQ(Cpsr(r) & kThumb, 0u);
            }),
      Thumb("BX with H1 set is undefined", {0x4780}, {}, 1,
            [](const json& r) { EXPECT_EQ(Cpsr(r) & 0x1F, 0x1Bu); }),
      Thumb("MOV with both registers low copies and keeps N and Z", {0x4611 /* mov r1, r2 */}, {{2, 5}}, 1,
            [](const json& r) {
              EXPECT_EQ(R(r, 1), 5u);
              // Both flags start set, and setting them from the value 5 would have cleared them,
              // so this proves they were left alone.
              EXPECT_EQ(Cpsr(r) & (kFlagN | kFlagZ), kFlagN | kFlagZ);
            },
            json::array(), kFlagN | kFlagZ),
      Thumb("ADD with both registers low is undefined", {0x4411}, {{1, 1}, {2, 2}}, 1,
            [](const json& r) {
              // The sum would be 3; R1 keeps its 1 because the instruction is refused before it
              // writes anything.
              EXPECT_EQ(R(r, 1), 1u);
              EXPECT_EQ(Cpsr(r) & 0x3F, 0x1Bu);
              // Thumb instructions are two bytes long, so the return address is kCode + 2 where
              // the ARM rows have kCode + 4.
              EXPECT_EQ(r.at("final").at("R_und")[1], kCode + 2);
            }),
      Thumb("BL with offsets 0 and 2", {0xF000, 0xF802}, {}, 2,
            [](const json& r) {
              // The first half leaves kCode + 4 + 0 in R14; the second adds its offset in
              // halfwords, 2 * 2 = 4, which makes 0x8008.
              EXPECT_EQ(R(r, 15), kCode + 8);
              // The return address is the one after the second half, 0x8004, with bit 0 set so
              // that a later BX comes back in Thumb state.
              EXPECT_EQ(R(r, 14), (kCode + 4) | 1);
              EXPECT_EQ(Cycles(r), 4u);
            }),
      Thumb("SWI from Thumb state", {0xDF00}, {}, 1,
            [](const json& r) {
              // Supervisor mode is 0x13, and T is clear because the exception is entered in ARM
              // state.
              EXPECT_EQ(Cpsr(r) & 0x3F, 0x13u);
              EXPECT_EQ(r.at("final").at("R_svc")[1], kCode + 2);
              // Entry 1 of SPSR belongs to Supervisor mode and keeps the T bit, so the handler can
              // return to Thumb code.
              EXPECT_EQ(r.at("final").at("SPSR")[1], kSystem | kThumb);
              EXPECT_EQ(R(r, 15), 0x08u);
            }),
      Thumb("MUL keeps C and V", {0x4348}, {{0, 3}, {1, 5}}, 1,
            [](const json& r) {
              EXPECT_EQ(R(r, 0), 15u);
              // C and V start set and survive. N and Z are clear because the product 15 is neither
              // negative nor zero.
              EXPECT_EQ(Cpsr(r) & 0xF0000000, 0x30000000u);
            },
            json::array(), 0x30000000),
      Thumb("an unaligned LDR reads the bytes unrotated", {0x6808 /* ldr r0, [r1] */}, {{1, 0x1002}}, 1,
            [](const json& r) { EXPECT_EQ(R(r, 0), 0x55443322u); },
            json::array({json::array({0x1000, "0011223344556677"})})),
  };
  // Each value becomes a halfword with a zero low byte, so 0xB1 runs as 0xB100. All of them must
  // take the Undefined exception, with the old state saved and the vector at 0x04.
  for (uint32_t top : {0xB1u, 0xB2u, 0xB3u, 0xB6u, 0xB7u, 0xB8u, 0xB9u, 0xBAu, 0xBBu, 0xBEu, 0xBFu, 0xDEu,
                       0xE8u, 0xE9u, 0xEAu, 0xEBu, 0xECu, 0xEDu, 0xEEu, 0xEFu})
    cases.push_back(Thumb("undefined top byte " + std::to_string(top), {top << 8}, {}, 1, [](const json& r) {
      EXPECT_EQ(Cpsr(r) & 0x3F, 0x1Bu);
      EXPECT_EQ(r.at("final").at("R_und")[1], kCode + 2);
      EXPECT_EQ(r.at("final").at("SPSR")[4], kSystem | kThumb);
      EXPECT_EQ(R(r, 15), 0x04u);
    }));
  // Empty register lists transfer nothing and leave SP or the base alone.
  for (uint32_t half : {0xB400u, 0xBC00u, 0xC100u, 0xC900u})
    cases.push_back(Thumb("empty list " + std::to_string(half), {half}, {{1, 0x400}, {13, 0x500}}, 1,
                          [](const json& r) {
                            // The halfwords are PUSH, POP, STMIA R1 and LDMIA R1. Both possible
                            // bases have a value, so a change to the wrong one shows as well.
                            EXPECT_EQ(R(r, 1), 0x400u);
                            EXPECT_EQ(R(r, 13), 0x500u);
                            EXPECT_EQ(r.at("writes"), json::array());
                          }));
  RunCases(cases);
}

// Zero steps print the state back in every mode: each mode's registers come
// back from where the CPSR's mode put them.
TEST(Arm7run, ZeroStepsPrintTheInitialStateBackInEveryMode) {
  json input = json::array();
  // The seven modes of the processor: User, FIQ, IRQ, Supervisor, Abort, Undefined and System.
  for (uint32_t mode : {0x10u, 0x11u, 0x12u, 0x13u, 0x17u, 0x1Bu, 0x1Fu}) {
    // Every bank holds values of its own, so a register that comes back from the wrong bank is
    // noticed.
    json initial = {{"R", json::array()}, {"R_fiq", json::array()}, {"R_svc", {0x5130, 0x5140}},
                    {"R_abt", {0xA130, 0xA140}}, {"R_irq", {0x1130, 0x1140}}, {"R_und", {0xB130, 0xB140}},
                    {"SPSR", {0xF0000010, 0x80000013, 0x40000017, 0x20000012, 0x1000001B}},
                    {"CPSR", 0x60000020 | mode}};
    // The visible registers get 0x100 to 0x10F. In FIQ mode R13 is thus 0x10D here and 0xF0D in
    // the bank below, and both must come back as they were given.
    for (uint32_t r = 0; r < 16; ++r) initial["R"].push_back(0x100 + r);
    for (uint32_t r = 8; r < 15; ++r) initial["R_fiq"].push_back(0xF00 + r);
    input.push_back({{"name", "mode " + std::to_string(mode)}, {"initial", initial}, {"memory", json::array()}, {"steps", 0}});
  }
  const ProcessResult run = RunArm7run(input.dump());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json results = json::parse(run.out);
  ASSERT_EQ(results.size(), input.size());
  for (size_t index = 0; index < input.size(); ++index) {
    SCOPED_TRACE(input[index]["name"].get<std::string>());
    // Compares the whole object, so a field that is missing from or added to the output fails as
    // well.
    EXPECT_EQ(results[index]["final"], input[index]["initial"]);
    EXPECT_EQ(results[index]["writes"], json::array());
    EXPECT_EQ(results[index]["cycles"], 0);
  }
}

TEST(Arm7run, TheSoundMapStandsBehindTheProcessorWhenAsked) {
  // A load from the unmapped area reads all ones there, 0 from the sparse map.
  json c = ToJson({"unmapped", {0xE5910000 /* ldr r0, [r1] */}, {{1, 0x00900000}}, 1, nullptr});
  c["map"] = "sound";
  // The second case is a copy without the "map" field, so the map is all that can cause the
  // difference.
  json sparse = c;
  sparse.erase("map");
  sparse["name"] = "sparse";
  const ProcessResult run = RunArm7run(json::array({c, sparse}).dump());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json results = json::parse(run.out);
  EXPECT_EQ(R(results[0], 0), 0xFFFFFFFFu);
  EXPECT_EQ(R(results[1], 0), 0u);
}

TEST(Arm7run, BadInputNamesTheCaseAndExitsOne) {
  // The valid case goes first in each run. That makes the spoiled one case 1 in the message, and
  // an early start would show as output from the valid one.
  const json good = ToJson({"good", {0xE1A00000}, {}, 1, nullptr});
  struct Bad {
    const char* what;
    // Damages one field of a copy of the valid case; `message` is the part of the error text that
    // has to name that field.
    std::function<void(json&)> spoil;
    const char* message;
  };
  // The memory rows change the code entry, which is memory[0] because the valid case has no other.
  // At 0x1FFFFE its four bytes reach up to 0x200001. A CPSR of 0x15 holds none of the seven modes.
  const Bad bads[] = {
      {"a missing field", [](json& c) { c["initial"].erase("R_svc"); }, "initial.R_svc"},
      {"a short array", [](json& c) { c["initial"]["SPSR"] = {1, 2}; }, "initial.SPSR"},
      {"no mode", [](json& c) { c["initial"]["CPSR"] = 0x15; }, "initial.CPSR"},
      {"odd hex", [](json& c) { c["memory"][0][1] = "abc"; }, "memory[0]"},
      {"outside sound RAM", [](json& c) { c["map"] = "sound"; c["memory"][0][0] = 0x1FFFFE; }, "memory[0]"},
      {"an unknown map", [](json& c) { c["map"] = "flat"; }, "map"},
      {"negative steps", [](json& c) { c["steps"] = -1; }, "steps"},
  };
  for (const Bad& bad : bads) {
    SCOPED_TRACE(bad.what);
    json spoiled = good;
    spoiled["name"] = "spoiled";
    bad.spoil(spoiled);
    const ProcessResult run = RunArm7run(json::array({good, spoiled}).dump());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "") << "nothing runs before every case is read";
    EXPECT_NE(run.err.find("case 1 (\"spoiled\")"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(bad.message), std::string::npos) << run.err;
  }
  // Malformed JSON counts as bad input and gives 1; a missing argument or a file that can't be
  // read gives 2.
  EXPECT_EQ(RunArm7run("[{").exitCode, 1);
  EXPECT_EQ(RunProcess({ARM7RUN}).exitCode, 2);
  EXPECT_EQ(RunProcess({ARM7RUN, "/nonexistent/cases.json"}).exitCode, 2);
  // A folder exists but has no contents to read as a file, so this path is found and then fails
  // with the system's own message.
  const std::string folder = std::filesystem::temp_directory_path().string();
  const ProcessResult run = RunProcess({ARM7RUN, folder});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "arm7run: can't read " + folder + ": Is a directory\n");
}

}  // namespace
