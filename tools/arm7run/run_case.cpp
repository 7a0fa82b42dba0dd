/*
 * Runs a case on the interpreter: Run sets up the memory, resets the processor, loads the
 * registers, steps the instructions and collects final registers, writes and cycles. The processor
 * works on globals, and the memory links are plain functions that reach the case through g_memory,
 * so two runs must not overlap. Load and Save are mirror images: in between, the current mode's
 * registers are in the live set and its bank does not count.
 */
#include "tools/arm7run/run_case.h"

#include <algorithm>
#include <unordered_map>

#include "machine/memory/memory_map.h"
#include "sound/arm7/arm7_cpu.h"
#include "sound/arm7/arm7_memory.h"

namespace arm7run {

namespace {

// Positions in RegisterState::SPSR. The list that Save builds for state.SPSR must keep the same
// order.
enum SpsrIndex { kSpsrFiq, kSpsrSvc, kSpsrAbt, kSpsrIrq, kSpsrUnd };

// The memory of the case being run; the memory links reach it through here.
struct CaseMemory {
  std::unordered_map<uint32_t, uint8_t> bytes;  // sparse map
  std::vector<WriteRecord> writes;
};
CaseMemory* g_memory = nullptr;

uint32_t SparseRead(uint32_t address, uint32_t size) {
  uint32_t value = 0;
  for (uint32_t byte = 0; byte < size; ++byte) {
    const auto it = g_memory->bytes.find(address + byte);
    // Little-endian: the lowest address gives the low byte, so bytes 34 12 read as 0x1234. A byte
    // that is not in the map adds nothing, which makes it read as 0.
    if (it != g_memory->bytes.end()) value |= uint32_t{it->second} << (8 * byte);
  }
  return value;
}

void SparseWrite(uint32_t address, uint32_t size, uint32_t value) {
  // One record for the whole access, with the value as the processor passed it, before it is split
  // into bytes.
  g_memory->writes.push_back({address, size, value});
  for (uint32_t byte = 0; byte < size; ++byte) g_memory->bytes[address + byte] = (value >> (8 * byte)) & 0xFF;
}

// The defaults are called directly: during a run g_Arm7MemoryLinks holds this very function, and
// going through it would recurse without end.
uint32_t SoundRead(uint32_t address, uint32_t size) { return DefaultArm7MemoryLinks().Read(address, size); }

void SoundWrite(uint32_t address, uint32_t size, uint32_t value) {
  g_memory->writes.push_back({address, size, value});
  DefaultArm7MemoryLinks().Write(address, size, value);
}

bool IsThumb(uint32_t cpsr) { return (cpsr & kArm7ThumbBit) != 0; }

// Every mode's registers go to their banks; then the CPSR's mode takes its
// own into the live set, as if it had just been entered.
void Load(Arm7Cpu& cpu, const RegisterState& state) {
  Arm7Registers& r = g_Arm7Regs;
  std::copy(state.R.begin(), state.R.end(), r.R);
  // The User bank gets a copy too, because Save takes User's R13 and R14 from there when the run
  // ends in a mode with its own.
  r.usrBank = {state.R[13], state.R[14]};
  std::copy(state.R_fiq.begin(), state.R_fiq.begin() + 5, r.fiqBank.R);
  r.fiqBank.R13 = state.R_fiq[5];
  r.fiqBank.R14 = state.R_fiq[6];
  r.fiqBank.SPSR = state.SPSR[kSpsrFiq];
  r.svcBank = {state.R_svc[0], state.R_svc[1], state.SPSR[kSpsrSvc]};
  r.abtBank = {state.R_abt[0], state.R_abt[1], state.SPSR[kSpsrAbt]};
  r.irqBank = {state.R_irq[0], state.R_irq[1], state.SPSR[kSpsrIrq]};
  r.undBank = {state.R_und[0], state.R_und[1], state.SPSR[kSpsrUnd]};

  const uint32_t mode = state.CPSR & kArm7ModeMask;
  r.SPSR = 0;
  if (mode == kArm7Fiq) {
    // FIQ banks R8-R12 as well. The swap makes FIQ's values live and parks User's in fiqBank.R,
    // which is where Save expects them in that mode.
    for (int i = 0; i < 5; ++i) std::swap(r.R[8 + i], r.fiqBank.R[i]);
    r.R[13] = r.fiqBank.R13;
    r.R[14] = r.fiqBank.R14;
    r.SPSR = r.fiqBank.SPSR;
  } else if (const Arm7Bank* bank = PrivilegedBank(mode)) {
    r.R[13] = bank->R13;
    r.R[14] = bank->R14;
    r.SPSR = bank->SPSR;
  }
  r.uMode = mode;
  r.CPSR = state.CPSR;
  cpu.UnpackCpsr(true);
  cpu.uPC = state.R[15];
  // The live R15 is one instruction ahead of uPC: for a start at 0x100 it is 0x104 in ARM state
  // and 0x102 in Thumb state.
  r.R[15] = state.R[15] + (IsThumb(state.CPSR) ? 2 : 4);
}

// The live registers belong to the current mode; the banks hold the rest.
RegisterState Save(Arm7Cpu& cpu) {
  Arm7Registers& r = g_Arm7Regs;
  cpu.PackCpsr();
  RegisterState state;
  // The mode the run ended in, which can differ from the one it started in.
  const uint32_t mode = r.uMode;
  std::copy(r.R, r.R + 16, state.R.begin());
  state.R[13] = r.usrBank.R13;
  state.R[14] = r.usrBank.R14;
  state.R_fiq = {r.fiqBank.R[0], r.fiqBank.R[1], r.fiqBank.R[2], r.fiqBank.R[3], r.fiqBank.R[4],
                 r.fiqBank.R13, r.fiqBank.R14};
  state.R_svc = {r.svcBank.R13, r.svcBank.R14};
  state.R_abt = {r.abtBank.R13, r.abtBank.R14};
  state.R_irq = {r.irqBank.R13, r.irqBank.R14};
  state.R_und = {r.undBank.R13, r.undBank.R14};
  state.SPSR = {r.fiqBank.SPSR, r.svcBank.SPSR, r.abtBank.SPSR, r.irqBank.SPSR, r.undBank.SPSR};

  // User and System share one register set and have no SPSR, so only the live R13 and R14 replace
  // the bank's values.
  if (mode == kArm7User || mode == kArm7System) {
    state.R[13] = r.R[13];
    state.R[14] = r.R[14];
  } else if (mode == kArm7Fiq) {
    for (int i = 0; i < 5; ++i) {
      state.R[8 + i] = r.fiqBank.R[i];
      state.R_fiq[i] = r.R[8 + i];
    }
    state.R_fiq[5] = r.R[13];
    state.R_fiq[6] = r.R[14];
    state.SPSR[kSpsrFiq] = r.SPSR;
  } else {
    const std::pair<std::array<uint32_t, 2>*, int> own[] = {
        {&state.R_svc, kSpsrSvc}, {&state.R_abt, kSpsrAbt}, {&state.R_irq, kSpsrIrq}, {&state.R_und, kSpsrUnd}};
    // Entry i here goes with own[i], so both lists must keep the same order.
    const uint32_t modes[] = {kArm7Supervisor, kArm7Abort, kArm7Irq, kArm7Undefined};
    for (int i = 0; i < 4; ++i) {
      if (modes[i] != mode) continue;
      *own[i].first = {r.R[13], r.R[14]};
      state.SPSR[own[i].second] = r.SPSR;
    }
  }
  // Taken from uPC, not from the live R15 that runs ahead, so the result has the same meaning as
  // the input.
  state.R[15] = cpu.uPC;
  state.CPSR = r.CPSR;
  return state;
}

}  // namespace

bool IsValidMode(uint32_t mode) {
  switch (mode) {
    case kArm7User: case kArm7Fiq: case kArm7Irq: case kArm7Supervisor:
    case kArm7Abort: case kArm7Undefined: case kArm7System: return true;
    default: return false;
  }
}

Runner::Runner() : cpu_(std::make_unique<Arm7Cpu>()) {
  cpu_->Init();
  g_pArm7 = cpu_.get();
}

Runner::~Runner() {
  // This body runs before cpu_ is destroyed, so the global pointer is gone before the processor it
  // borrows.
  g_Arm7MemoryLinks = DefaultArm7MemoryLinks();
  g_pArm7 = nullptr;
}

RunResult Runner::Run(const RunCase& run) {
  CaseMemory memory;
  // Exactly 2 MB on the heap: an access past the end of sound RAM is an
  // overrun the sanitizer sees.
  std::vector<uint8_t> soundRam;
  if (run.map == MapKind::kSound) {
    soundRam.assign(kArm7SoundRamSize, 0);
    // Nothing is bounds-checked here: each block must already lie within sound RAM.
    for (const MemoryBlock& block : run.memory)
      std::copy(block.bytes.begin(), block.bytes.end(), soundRam.begin() + block.address);
    g_pSoundRam = soundRam.data();
    g_Arm7MemoryLinks = {SoundRead, SoundWrite};
  } else {
    for (const MemoryBlock& block : run.memory)
      for (size_t at = 0; at < block.bytes.size(); ++at)
        memory.bytes[static_cast<uint32_t>(block.address + at)] = block.bytes[at];
    g_Arm7MemoryLinks = {SparseRead, SparseWrite};
  }
  g_memory = &memory;

  Arm7Cpu& cpu = *cpu_;
  // The processor is reused from case to case, so the reset comes first and Load puts the case's
  // registers over what it leaves.
  cpu.Reset();
  Load(cpu, run.initial);
  RunResult result;
  for (uint32_t step = 0; step < run.steps; ++step) {
    cpu.Step();
    result.cycles += cpu.uCycles;
  }
  result.final = Save(cpu);
  result.writes = std::move(memory.writes);

  // The globals point at locals of this function and must be cleared before those go out of scope.
  g_memory = nullptr;
  g_Arm7MemoryLinks = DefaultArm7MemoryLinks();
  if (run.map == MapKind::kSound) g_pSoundRam = nullptr;
  return result;
}

}  // namespace arm7run
