/*
 * Builds and runs one generated function on a guest memory map of direct pages and recording
 * pages. SetUp fills the page tables, so RAM is reached through a pointer, while an access to a
 * handler area becomes a C++ call that appends to one static log. Begin, the code under test and
 * End must be emitted in that order: Begin remembers the placements that End stores and the entry
 * address that Run calls. Run needs a finished End, which emits the pops and the return.
 */
#include "jit_machine.h"

#include <cstdio>
#include <cstring>

#include "host/low_arena.h"
#include "machine/memory/guest_access.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/page_tables.h"

using namespace x64;

namespace {

constexpr R64 kSaved[] = {rbx, rbp, r12, r13, r14, r15};

// The frame address forces a frame: RBP = RSP after `push rbp`, which is a
// multiple of 16 exactly when the caller's RSP was at its call.
#define CALLED_ALIGNED() ((reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) & 15) == 0)

template <uint32_t Size>
uint32_t RecordRead(uint32_t address) {
  // All 32 bits are logged and returned even when Size is 1 or 2, so generated code that keeps the
  // upper bits of a narrow read ends with a wrong register value.
  const uint32_t value = JitMachine::HandlerValue(address);
  JitMachine::Log().push_back({address, value, Size, false, CALLED_ALIGNED()});
  return value;
}

template <uint32_t Size>
void RecordWrite(uint32_t address, uint32_t value) {
  JitMachine::Log().push_back({address, value, Size, true, CALLED_ALIGNED()});
}

void MapHandlers(uint32_t address) {
  const uint32_t page = address >> kPageShift;
  g_aPageRead8[page] = MakeHandlerEntry(RecordRead<1>);
  g_aPageRead16[page] = MakeHandlerEntry(RecordRead<2>);
  g_aPageRead32[page] = MakeHandlerEntry(RecordRead<4>);
  g_aPageWrite8[page] = MakeHandlerEntry(RecordWrite<1>);
  g_aPageWrite16[page] = MakeHandlerEntry(RecordWrite<2>);
  g_aPageWrite32[page] = MakeHandlerEntry(RecordWrite<4>);
}

// Every page whose addresses are system RAM (any mirror) shows RAM.
void MapRam(uint8_t* ram) {
  for (uint32_t page = 0; page < kPageCount; ++page) {
    const uint32_t address = page << kPageShift;
    if (!IsRamAddress(address)) continue;
    // The mask folds each mirror onto the one block, which needs a power-of-two kRamSize: with 16
    // MB, 0x8D010000 and 0x8C010000 both give offset 0x010000.
    const PageEntry entry = MakeDirectEntry(ram + (address & (kRamSize - 1)));
    g_aPageRead8[page] = g_aPageRead16[page] = g_aPageRead32[page] = entry;
    g_aPageWrite8[page] = g_aPageWrite16[page] = g_aPageWrite32[page] = entry;
  }
}

}  // namespace

std::vector<HandlerAccess>& JitMachine::Log() {
  static std::vector<HandlerAccess> log;
  return log;
}

void JitMachine::SetUp() {
  CodeFixture::SetUp();
  cpu = std::make_unique<Sh4Cpu>();
  cpu->Init();
  ram = static_cast<uint8_t*>(host::LowAlloc(kRamSize, 0x10000, 0x1000));
  ASSERT_NE(ram, nullptr);
  savedRam_ = g_pRam;
  g_pRam = ram;
  MapRam(ram);
  hostPage = pages.Map(kHostPage);
  MapHandlers(kHandlerArea);
  MapHandlers(kDeviceArea);
  Log().clear();

  regs.Init(&dynarec);
  dynarec.pCpu = cpu.get();
  dynarec.pRegAllocator = &regs;
  dynarec.pRegion = &region;
  dynarec.eBlockType = E_BLOCK_MULTI_ACCESS;
}

void JitMachine::TearDown() {
  g_Sh4Links = DefaultSh4Links();  // whatever link the test replaced
  // The global lets go of this test's block before the block is freed.
  g_pRam = savedRam_;
  host::LowFree(ram);
  CodeFixture::TearDown();
}

void JitMachine::Begin(const std::vector<Placement>& placements) {
  Restart();
  regs.Clear();
  placed_ = placements;
  start = e.Here();
  // Under System V, RSP is 8 past a multiple of 16 on entry, and the six 8-byte pushes below (48
  // bytes) leave it so; one more 8-byte slot aligns it for calls.
  e.SetStackSlots(1);
  for (R64 reg : kSaved) e.push(reg);
  for (const Placement& p : placements) {
    regs.Place(p.guest, p.host, p.dirty);
    e.mov(Gpr32(p.host), p.value);
  }
}

void JitMachine::End() {
  for (const Placement& p : placed_) {
    // Asks the allocator again instead of using p.host, because the code under test may have moved
    // the register or dropped it; a dropped one has nothing left to store.
    const int host = regs.GetHostReg(p.guest);
    if (host != kNoReg) dynarec.EmitStoreGuestReg(host, static_cast<uint32_t>(p.guest));
  }
  for (auto it = std::rbegin(kSaved); it != std::rend(kSaved); ++it) e.pop(*it);
  e.ret();
  ASSERT_FALSE(dynarec.bBufferOverrun);
}

void JitMachine::Run() { Entry<void (*)()>(start)(); }

void JitMachine::PlaceOpcode(uint16_t opcode) {
  GuestWrite16(kCodeAddress, opcode);
  dynarec.uCompilePc = kCodeAddress;
}

void JitMachine::Interpret(uint16_t opcode) {
  const InstructionForm* form = cpu->GetInstructionForm(opcode);
  ASSERT_NE(form, nullptr) << std::hex << opcode;
  cpu->pfnOps[form->uSlot](cpu.get(), opcode, form);
}

void JitMachine::UseTranslators(std::initializer_list<std::span<const translate::TranslatorSlot>> tables) {
  // A slot in none of the tables keeps its entry, and a slot in two of them takes the later one.
  for (const auto& table : tables)
    for (const translate::TranslatorSlot& slot : table) dynarec.CompileTable[slot.uSlot] = slot.translator;
}

void JitMachine::Translate(uint16_t opcode) {
  PlaceOpcode(opcode);
  const InstructionForm* form = cpu->GetInstructionForm(opcode);
  (dynarec.*dynarec.CompileTable[form->uSlot])(opcode, form);
}

std::vector<JitMachine::Placement> JitMachine::Hold(const std::array<uint32_t, 16>& r, const std::vector<int>& held,
                                                    const std::vector<bool>& dirty) {
  std::vector<Placement> placements;
  for (size_t k = 0; k < held.size(); ++k) {
    // At most six registers can be held, the length of kHosts, and `dirty` needs an entry for
    // each.
    placements.push_back({held[k], kHosts[k], dirty[k], r[held[k]]});
    // R9's cell becomes 0xBAD00009, so a stray value names its register. Clean cells are not
    // written here: the test must have put the values of `r` there itself.
    if (dirty[k]) cpu->R[held[k]] = 0xBAD00000u | static_cast<uint32_t>(held[k]);
  }
  return placements;
}

std::string DescribeRegisters(const char* name, std::span<const uint32_t> values) {
  std::string text;
  char part[64];
  for (size_t k = 0; k < values.size(); ++k) {
    std::snprintf(part, sizeof part, "%s%zu=%08x ", name, k, values[k]);
    text += part;
  }
  return text;
}

uint16_t RandomOpcode(const InstructionForm& form, std::mt19937& random) {
  uint16_t opcode = 0;
  for (int bit = 0; bit < 16; ++bit) {
    const char c = form.pszPattern[bit];
    // The pattern is read from bit 15 down, and only letters draw a random number:
    // 0110nnnnmmmm0011 gives 0x6nm3 with n and m random.
    const uint16_t value = c == '1' ? 1 : c == '0' ? 0 : static_cast<uint16_t>(random() & 1);
    opcode = static_cast<uint16_t>(opcode << 1 | value);
  }
  return opcode;
}
