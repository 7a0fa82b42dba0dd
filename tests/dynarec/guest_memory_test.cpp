// Generated guest memory access against the interpreter: every width, read
// and write, through system RAM, a host page and handler areas, in every
// block type and in loop RAM mode, with the guest operand and the address in
// each kind of place.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "jit_machine.h"
#include "machine/memory/guest_access.h"
#include "machine/memory/page_tables.h"

namespace {

using namespace x64;

enum class Op {
  kRead8, kRead16, kRead32, kWrite8, kWrite16, kWrite32,
  kReadFloat, kWriteFloat, kReadFloatPair, kWriteFloatPair,
  kRead32ToMem, kWrite32FromMem, kRead64ToMem, kWrite64FromMem,
};

constexpr Op kOps[] = {Op::kRead8, Op::kRead16, Op::kRead32, Op::kWrite8, Op::kWrite16,
                       Op::kWrite32, Op::kReadFloat, Op::kWriteFloat, Op::kReadFloatPair,
                       Op::kWriteFloatPair, Op::kRead32ToMem, Op::kWrite32FromMem,
                       Op::kRead64ToMem, Op::kWrite64FromMem};

const char* Name(Op op) {
  static const char* const names[] = {"Read8", "Read16", "Read32", "Write8", "Write16", "Write32",
                                      "ReadFloat", "WriteFloat", "ReadFloatPair", "WriteFloatPair",
                                      "Read32ToMem", "Write32FromMem", "Read64ToMem", "Write64FromMem"};
  return names[static_cast<int>(op)];
}

bool UsesR1(Op op) { return op <= Op::kWrite32; }

// The guest registers of every case: R4 holds the address, R1 the value of
// the MOV forms, XD2 (XF2, XF3) the pairs, FR3 the single floats.
constexpr int kAddress = 4;
constexpr int kValue = 1;
constexpr int kCanary = 7;  // in another allocatable register; must survive
constexpr uint32_t kSz = 0x00100000;

// The interpreter's counterpart of each operation (SZ selects pair moves).
uint16_t OpcodeOf(Op op) {
  switch (op) {
    case Op::kRead8: return 0x6140;    // mov.b @r4,r1
    case Op::kRead16: return 0x6141;   // mov.w @r4,r1
    case Op::kRead32: case Op::kRead32ToMem: case Op::kRead64ToMem: return 0x6142;  // mov.l @r4,r1
    case Op::kWrite8: return 0x2410;   // mov.b r1,@r4
    case Op::kWrite16: return 0x2411;  // mov.w r1,@r4
    case Op::kWrite32: case Op::kWrite32FromMem: case Op::kWrite64FromMem: return 0x2412;
    case Op::kReadFloat: case Op::kReadFloatPair: return 0xF348;    // fmov @r4,fr3 / xd2
    case Op::kWriteFloat: case Op::kWriteFloatPair: return 0xF43A;  // fmov fr3 / xd2,@r4
  }
  return 0;
}

enum class Mode { kProfiler, kMulti, kDirect, kLoopRam };
constexpr Mode kModes[] = {Mode::kProfiler, Mode::kMulti, Mode::kDirect, Mode::kLoopRam};
const char* Name(Mode mode) {
  static const char* const names[] = {"profiler", "multi", "direct", "loop RAM"};
  return names[static_cast<int>(mode)];
}

struct Target {
  const char* name;
  uint32_t address;
};

const Target kTargets[] = {
    {"RAM", 0x8C012344},
    {"RAM mirror", 0x0C012348},
    {"RAM last word", 0xAC000000 | 0xFFFFF8},
    {"host page", JitMachine::kHostPage + 0x8000},
    {"handler area", JitMachine::kDeviceArea + 0x8000},
    {"host page into handler", JitMachine::kHandlerArea - 4},
};

// Where the guest value and the address live: a register the allocators
// hand out, or the CPU object (-1) with the address copied into a scratch
// register.
constexpr int kValueHomes[] = {3, 5, 12, 13, 14, 15, kNoReg};
constexpr int kAddressHomes[] = {13, 0, 1, 6, 10, 5, 15};  // R13 RAX RCX RSI R10 RBP R15

struct State {
  std::array<uint32_t, 16> r;
  std::array<uint32_t, 32> fr;
  uint32_t macl;
  std::array<uint8_t, 24> bytes;  // around the address, where it is memory
  std::vector<HandlerAccess> log;
};

class GuestMemoryTest : public JitMachine {
 protected:
  void Prepare(Op op, uint32_t address) {
    for (int k = 0; k < 16; ++k) cpu->R[k] = 0x01010101u * static_cast<uint32_t>(k + 1);
    cpu->R[kAddress] = address;
    cpu->R[kValue] = 0x80A1B2C3;
    cpu->R[kCanary] = 0x77777777;
    for (uint32_t k = 0; k < 32; ++k) *cpu->GetFRPointer(k) = 0x3F000000 + k * 0x01234567;
    cpu->MACL = 0x13579BDF;
    cpu->FPSCR = (op == Op::kReadFloatPair || op == Op::kWriteFloatPair) ? kSz : 0;
    for (uint32_t k = 0; k < 24; ++k) {
      uint8_t* byte = Byte(address - 8 + k);
      if (byte != nullptr) *byte = static_cast<uint8_t>(0x5A + 37 * k);
    }
    cpu->bHandlerUsed = 0;
    Log().clear();
  }

  // The host byte behind a guest address, or null in a handler area.
  static uint8_t* Byte(uint32_t address) {
    const PageEntry entry = g_aPageRead8[address >> kPageShift];
    return IsHandlerEntry(entry) ? nullptr : DirectPageOf(entry) + (address & kPageOffsetMask);
  }

  State Snapshot(uint32_t address) const {
    State state{};
    std::memcpy(state.r.data(), cpu->R, sizeof cpu->R);
    for (uint32_t k = 0; k < 32; ++k) state.fr[k] = *cpu->GetFRPointer(k);
    state.macl = cpu->MACL;
    for (uint32_t k = 0; k < 24; ++k) {
      const uint8_t* byte = Byte(address - 8 + k);
      state.bytes[k] = byte != nullptr ? *byte : 0;
    }
    state.log = Log();
    return state;
  }

  void Reference(Op op) {
    const uint32_t a = cpu->R[kAddress];
    switch (op) {
      case Op::kRead32ToMem: cpu->MACL = GuestRead32(a); break;
      case Op::kWrite32FromMem: GuestWrite32(a, cpu->MACL); break;
      case Op::kRead64ToMem:
        cpu->FR[8] = GuestRead32(a);
        cpu->FR[9] = GuestRead32(a + 4);
        break;
      case Op::kWrite64FromMem:
        GuestWrite32(a, cpu->FR[8]);
        GuestWrite32(a + 4, cpu->FR[9]);
        break;
      default: Interpret(OpcodeOf(op)); break;
    }
  }

  void Generate(Op op, int addressReg) {
    switch (op) {
      case Op::kRead8: dynarec.EmitRead8(addressReg, kValue); break;
      case Op::kRead16: dynarec.EmitRead16(addressReg, kValue); break;
      case Op::kRead32: dynarec.EmitRead32(addressReg, kValue); break;
      case Op::kWrite8: dynarec.EmitWrite8(addressReg, kValue); break;
      case Op::kWrite16: dynarec.EmitWrite16(addressReg, kValue); break;
      case Op::kWrite32: dynarec.EmitWrite32(addressReg, kValue); break;
      case Op::kReadFloat: dynarec.EmitReadFloat(addressReg, 3); break;
      case Op::kWriteFloat: dynarec.EmitWriteFloat(addressReg, 3); break;
      case Op::kReadFloatPair: dynarec.EmitReadFloatPair(addressReg, 18); break;
      case Op::kWriteFloatPair: dynarec.EmitWriteFloatPair(addressReg, 18); break;
      case Op::kRead32ToMem: dynarec.EmitRead32ToMem(addressReg, &cpu->MACL); break;
      case Op::kWrite32FromMem: dynarec.EmitWrite32FromMem(addressReg, &cpu->MACL); break;
      case Op::kRead64ToMem: dynarec.EmitRead64ToMem(addressReg, &cpu->FR[8]); break;
      case Op::kWrite64FromMem: dynarec.EmitWrite64FromMem(addressReg, &cpu->FR[8]); break;
    }
  }

  void SetMode(Mode mode, bool ramMask) {
    dynarec.eBlockType = mode == Mode::kProfiler ? E_BLOCK_PROFILER
                         : mode == Mode::kDirect ? E_BLOCK_SYSTEM_MEM_ACCESS
                                                 : E_BLOCK_MULTI_ACCESS;
    dynarec.bLoopRamMode = mode == Mode::kLoopRam;
    region.uStart = region.uEnd = kCodeAddress;
    region.ramRegMasks[0] = ramMask ? 1u << kAddress : 0;
  }

  // Emits and runs `op` with the address in `addressHome` and the value in
  // `valueHome` (both -1 or a host register).
  void RunGenerated(Op op, int addressHome, int valueHome) {
    std::vector<Placement> placements;
    const bool addressPlaced = addressHome == 3 || addressHome == 5 || addressHome >= 12;
    if (addressPlaced) placements.push_back({kAddress, addressHome, true, cpu->R[kAddress]});
    if (UsesR1(op) && valueHome != kNoReg && valueHome != addressHome) {
      placements.push_back({kValue, valueHome, true, cpu->R[kValue]});
    }
    for (int canary : {15, 14, 3}) {
      if (canary != addressHome && canary != valueHome) {
        placements.push_back({kCanary, canary, false, cpu->R[kCanary]});
        break;
      }
    }
    Begin(placements);
    if (!addressPlaced) e.mov(Gpr32(addressHome), mem32(&cpu->R[kAddress]));
    Generate(op, addressHome);
    End();
    Run();
  }
};

void ExpectSameState(const State& expected, const State& actual) {
  for (int k = 0; k < 16; ++k) EXPECT_EQ(actual.r[k], expected.r[k]) << "R" << k;
  for (int k = 0; k < 32; ++k) EXPECT_EQ(actual.fr[k], expected.fr[k]) << "FR/XF " << k;
  EXPECT_EQ(actual.macl, expected.macl) << "MACL";
  EXPECT_EQ(actual.bytes, expected.bytes) << "memory";
  ASSERT_EQ(actual.log.size(), expected.log.size()) << "handler calls";
  for (size_t k = 0; k < expected.log.size(); ++k) {
    EXPECT_EQ(actual.log[k], expected.log[k]) << "handler call " << k << ": address " << std::hex
                                              << actual.log[k].address << " value "
                                              << actual.log[k].value;
  }
}

// Byte and word accesses go to addresses that are not word aligned.
uint32_t AlignedFor(Op op, uint32_t address) {
  if (op == Op::kRead8 || op == Op::kWrite8) return address + 1;
  if (op == Op::kRead16 || op == Op::kWrite16) return address + 2;
  return address;
}

TEST_F(GuestMemoryTest, EveryAccessMatchesTheInterpreter) {
  int rotation = 0;
  for (Op op : kOps) {
    for (const Target& target : kTargets) {
      const uint32_t address = AlignedFor(op, target.address);
      for (Mode mode : kModes) {
        for (int valueHome : kValueHomes) {
          if (!UsesR1(op) && valueHome != kNoReg) continue;
          const int addressHome = kAddressHomes[rotation++ % std::size(kAddressHomes)];
          SCOPED_TRACE(std::string(Name(op)) + " at " + target.name + ", " + Name(mode) +
                       " block, value in host " + std::to_string(valueHome) + ", address in host " +
                       std::to_string(addressHome));
          PlaceOpcode(OpcodeOf(op));
          SetMode(mode, true);

          Prepare(op, address);
          Reference(op);
          const State expected = Snapshot(address);

          Prepare(op, address);
          RunGenerated(op, addressHome, valueHome);
          const State actual = Snapshot(address);
          ExpectSameState(expected, actual);
          // Only a counting block notes that it needed a handler.
          EXPECT_EQ(cpu->bHandlerUsed, mode == Mode::kProfiler && !expected.log.empty());
          if (HasFailure()) return;
        }
      }
    }
  }
}

TEST_F(GuestMemoryTest, TheDataRegisterMayAlsoHoldTheAddress) {
  // mov.l @r4,r4 and mov.b r4,@r4, with R4 in a register and in memory.
  for (int home : {13, kNoReg}) {
    for (uint32_t address : {0x8C012344u, kHostPage + 0x100, kDeviceArea + 0x40}) {
      for (Mode mode : {Mode::kMulti, Mode::kDirect}) {
        SCOPED_TRACE(std::to_string(home) + " " + std::to_string(address) + " " + Name(mode));
        SetMode(mode, false);
        for (bool write : {false, true}) {
          Prepare(Op::kRead32, address);
          Interpret(write ? 0x2440 : 0x6442);
          const State expected = Snapshot(address);

          Prepare(Op::kRead32, address);
          std::vector<Placement> placements;
          if (home != kNoReg) placements.push_back({kAddress, home, true, address});
          Begin(placements);
          const int addressReg = home != kNoReg ? home : eax.n;
          if (home == kNoReg) e.mov(eax, mem32(&cpu->R[kAddress]));
          if (write) {
            dynarec.EmitWrite8(addressReg, kAddress);
          } else {
            dynarec.EmitRead32(addressReg, kAddress);
          }
          End();
          Run();
          ExpectSameState(expected, Snapshot(address));
        }
      }
    }
  }
}

// A decoy page behind the RAM page's entries shows which path an access took.
class RamPathTest : public GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    decoy = pages.Map(kDecoyAddress);  // maps the decoy page's own entries
    const PageEntry entry = MakeDirectEntry(decoy);
    for (uint32_t page : {0x8C01u, 0x0C01u}) {
      g_aPageRead8[page] = g_aPageRead16[page] = g_aPageRead32[page] = entry;
      g_aPageWrite8[page] = g_aPageWrite16[page] = g_aPageWrite32[page] = entry;
    }
    ram[0x012345] = 0x81;
    decoy[0x2345] = 0x22;
  }

  // mov.b @r4,r1 from `address`, R1 in R12.
  uint32_t ReadByte(uint32_t address) {
    PlaceOpcode(0x6140);
    cpu->R[kAddress] = address;
    Begin({{kValue, 12, false, 0}});
    e.mov(eax, mem32(&cpu->R[kAddress]));
    dynarec.EmitRead8(eax.n, kValue);
    End();
    Run();
    return cpu->R[kValue];
  }

  static constexpr uint32_t kDecoyAddress = 0xA5400000;
  uint8_t* decoy = nullptr;
};

TEST_F(RamPathTest, DirectBlocksReachRamWithoutThePageTables) {
  SetMode(Mode::kDirect, false);
  EXPECT_EQ(ReadByte(0x8C012345), 0xFFFFFF81u);
  EXPECT_EQ(ReadByte(0x0C012345), 0xFFFFFF81u);
  SetMode(Mode::kMulti, false);
  EXPECT_EQ(ReadByte(0x8C012345), 0x22u);
  SetMode(Mode::kProfiler, false);
  EXPECT_EQ(ReadByte(0x0C012345), 0x22u);
}

TEST_F(RamPathTest, LoopRamModeGoesDirectOnlyThroughKnownRamRegisters) {
  SetMode(Mode::kLoopRam, true);
  EXPECT_EQ(ReadByte(0x8C012345), 0xFFFFFF81u);
  RamWindow window{};
  EXPECT_TRUE(dynarec.IsRamAccess(0, nullptr, &window));
  EXPECT_EQ(window.uMask, 0xFFFFFFu);
  EXPECT_EQ(window.pBase, ram);

  SetMode(Mode::kLoopRam, false);  // R4 not known to hold a RAM address
  EXPECT_EQ(ReadByte(0x8C012345), 0x22u);
  EXPECT_FALSE(dynarec.IsRamAccess(0, nullptr));

  // The form names the address registers: mov.b @(r0,r5),r1 goes direct
  // through a known R0 or R5, not through R4.
  SetMode(Mode::kLoopRam, true);
  const InstructionForm* indexed = cpu->GetInstructionForm(0x015C);
  EXPECT_FALSE(dynarec.IsRamAccess(0x015C, indexed));
  region.ramRegMasks[0] = 1u << 0;
  EXPECT_TRUE(dynarec.IsRamAccess(0x015C, indexed));
  region.ramRegMasks[0] = 1u << 5;
  EXPECT_TRUE(dynarec.IsRamAccess(0x015C, indexed));
  // Outside the region nothing is known.
  dynarec.uCompilePc = kCodeAddress + 2;
  EXPECT_FALSE(dynarec.IsRamAccess(0x015C, indexed));
}

}  // namespace
