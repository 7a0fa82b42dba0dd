// A small machine for tests of generated code that reaches guest memory:
// 16 MB of system RAM behind every RAM mirror, one host page, two handler
// areas that record each access, a CPU, and an allocator whose register
// placements the test chooses. Block type, loop RAM mode and the region are
// set on the Dynarec directly.
//
// A test builds one function: Begin() saves the registers the allocators
// hand out and puts each placed guest register's value in its host register,
// the test emits the code under test, End() stores every placed register to
// the CPU and returns; Run() calls it. The SH-4 links are the defaults
// again after each test.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "code_fixture.h"
#include "dynarec/analyzer/region_info.h"
#include "dynarec/translator_frame.h"
#include "dynarec/regalloc/reg_allocator.h"
#include "machine/sh4/sh4.h"
#include "support/guest_pages.h"

// "R0=... R1=... " for a state's failure message: `values` named `name`0 on.
std::string DescribeRegisters(const char* name, std::span<const uint32_t> values);

// A random opcode of `form`: every n, m, i and d bit random.
uint16_t RandomOpcode(const InstructionForm& form, std::mt19937& random);

// Placements chosen by the test; Allocate leaves them alone.
class ForcedAllocator final : public RegAllocator {
 public:
  void Allocate(int, int, int, uint32_t) override {}
  void Place(int guest, int host, bool dirty) { MapGuest(guest, host, dirty ? 1 : 0); }
  void Clear() { ResetTables(); }
};

struct HandlerAccess {
  uint32_t address;
  uint32_t value;  // written, or returned to the reader
  uint32_t size;   // 1, 2 or 4
  bool write;
  bool aligned;  // RSP was 16-byte aligned at the call, as System V wants
  friend bool operator==(const HandlerAccess&, const HandlerAccess&) = default;
};

class JitMachine : public CodeFixture {
 public:
  static constexpr uint32_t kHostPage = 0xA5010000;     // a direct page outside RAM
  static constexpr uint32_t kHandlerArea = 0xA5020000;  // the page right after it
  static constexpr uint32_t kDeviceArea = 0xA05F0000;   // another handler page
  static constexpr uint32_t kCodeAddress = 0x8C000100;  // where test opcodes are put
  static constexpr int kHosts[] = {3, 5, 12, 13, 14, 15};  // Hold's host registers, in order

  // What the recording read handlers return: low bits that depend on the
  // address, and high bits a reader of 8 or 16 bits must drop.
  static uint32_t HandlerValue(uint32_t address) { return 0x9E000000 | (address * 0x9E3779B1u >> 8); }
  static std::vector<HandlerAccess>& Log();

 protected:
  void SetUp() override;
  void TearDown() override;

  struct Placement {
    int guest;
    int host;
    bool dirty;
    uint32_t value;  // put in the host register by Begin
  };
  void Begin(const std::vector<Placement>& placements);
  void End();
  void Run();

  // Puts an opcode at kCodeAddress and points uCompilePc at it.
  void PlaceOpcode(uint16_t opcode);
  // Runs the interpreter's handler of `opcode` on the CPU.
  void Interpret(uint16_t opcode);
  // Puts every translator of `tables` in the compile table.
  void UseTranslators(std::initializer_list<std::span<const translate::TranslatorSlot>> tables);
  // Puts `opcode` at kCodeAddress and compiles it through the compile table.
  void Translate(uint16_t opcode);
  // Placements of the `held` guest registers in kHosts order, with their
  // values from `r`. The CPU cells of the dirty ones get garbage, so code
  // that reads the cell instead of the host register is caught.
  std::vector<Placement> Hold(const std::array<uint32_t, 16>& r, const std::vector<int>& held,
                              const std::vector<bool>& dirty);

  std::unique_ptr<Sh4Cpu> cpu;
  GuestPages pages;
  uint8_t* ram = nullptr;
  uint8_t* hostPage = nullptr;
  ForcedAllocator regs;
  RegionInfo region;
  x64::Mark start{0};

 private:
  std::vector<Placement> placed_;
  uint8_t* savedRam_ = nullptr;
};
