// The generated frame loop: it runs the block of the current PC turn after
// turn, moves the counted cycles into frame time every 2,000 cycles through
// the event tick, and returns at the end of the emulated frame.
#include "dynarec/dynarec.h"
#include "host/low_arena.h"
#include "host/process.h"
#include "host/sse_control.h"
#include "machine/sh4/sh4.h"
#include "machine/sh4/soft_reset.h"
#include "sound/arm7/arm7_cpu.h"

using namespace x64;

uint8_t* g_pDispatcher = nullptr;
uint8_t g_bFrameDone = 0;

namespace {

bool Arm7IsRunning() { return g_pArm7 != nullptr && g_pArm7->bRunning; }
uint32_t Arm7Run(uint32_t cycles) { return g_pArm7->Run(cycles); }

constexpr Arm7Links kDefaultArm7Links = {Arm7IsRunning, Arm7Run};

constexpr uint32_t kArm7CyclesPerTick = 125;

// Local labels of the loop.
enum : uint32_t { L1 = 1, L2, L3, L4, L5, L6, L7 };

}  // namespace

Arm7Links g_Arm7Links = kDefaultArm7Links;

const Arm7Links& DefaultArm7Links() { return kDefaultArm7Links; }

bool Dynarec::GenerateDispatcher() {
  labelFixups.clear();
  g_pDispatcher = static_cast<uint8_t*>(
      host::LowAlloc(kDispatcherSize, 4096, 0, host::kLowArenaExecutable));
  if (g_pDispatcher == nullptr) return false;

  uint8_t* const savedBuffer = pCodeBuffer;
  const uint32_t savedLimit = uCodeLimit;
  pCodeBuffer = g_pDispatcher;
  uCodeOffset = 0;
  uCodeLimit = kDispatcherSize;

  Sh4Cpu* const cpu = pCpu;
  const Mem lookup32 = mem32(pBlockLookup, rax, 4);

  // Called from C++: keep the registers System V wants kept (the blocks
  // keep guest registers in them) and align the stack for the calls below.
  emit.SetStackSlots(1);
  for (R64 kept : {rbx, rbp, r12, r13, r14, r15}) emit.push(kept);
  emit.sub(rsp, 8);

  const Mark top = emit.Here();
  emit.mov(al, mem8(&cpu->bSleeping));
  emit.test(al, al);
  emit.JccLabel(Cond::E, L1);
  emit.add(mem32(&cpu->uFrameCycles), kEventTickCycles);
  emit.CallHost(reinterpret_cast<const void*>(&Dynarec::EventTick));
  emit.JmpRel32(0);  // to L7, farther than a rel8 reaches
  const uint32_t sleepingJump = uCodeOffset;

  emit.BindLabel(L1);
  emit.mov(eax, mem32(&cpu->uSliceCycles));
  emit.cmp(eax, kEventTickCycles);
  emit.JccLabel(Cond::B, L2);
  emit.add(mem32(&cpu->uFrameCycles), eax);
  emit.mov(mem32(&cpu->uSliceCycles), 0);
  emit.CallHost(reinterpret_cast<const void*>(&Dynarec::EventTick));
  emit.JmpLabel(L3);

  emit.BindLabel(L2);
  emit.cmp(mem8(&cpu->bIrqChanged), 1);
  emit.JccLabel(Cond::NE, L3);
  emit.CallHost(reinterpret_cast<const void*>(&AcceptSh4Interrupt));
  emit.mov(mem8(&cpu->bIrqChanged), 0);

  // The lookup: boot ROM entries first, then every other area folded onto
  // system RAM by its low 24 bits.
  emit.BindLabel(L3);
  emit.mov(eax, mem32(&cpu->PC));
  emit.and_(eax, kLookupMirrorMask);
  emit.cmp(eax, kBootRomSize);
  emit.JccLabel(Cond::AE, L4);
  emit.shr(eax, 1);
  emit.mov(eax, lookup32);
  emit.JmpLabel(L5);
  emit.BindLabel(L4);
  emit.and_(eax, 0x3FFFFFF);
  emit.shr(eax, 1);
  emit.add(eax, kLookupRamBase);
  emit.mov(eax, lookup32);

  emit.BindLabel(L5);
  emit.test(eax, eax);
  emit.JccLabel(Cond::NE, L6);
  emit.mov(esi, host::HostAddress32(this));
  emit.mov(edi, E_BLOCK_PROFILER);
  emit.CallHost(reinterpret_cast<const void*>(&Dynarec::CompileCallback));

  // Blocks are entered with RSP 16-byte aligned, so their own host calls
  // need no padding: call rax from an odd slot count.
  emit.BindLabel(L6);
  emit.sub(rsp, 8);
  emit.Put8(0xFF);
  emit.Put8(0xD0);  // call rax
  emit.add(rsp, 8);

  emit.BindLabel(L7);
  emit.PatchRel32(sleepingJump, uCodeOffset);
  emit.cmp(mem8(&g_bFrameDone), 0);
  emit.jcc(Cond::E, top);

  emit.add(rsp, 8);
  for (R64 kept : {r15, r14, r13, r12, rbp, rbx}) emit.pop(kept);
  emit.ret();

  // Where a compilation asked for by a block prologue returns after a flush
  // that left nothing to enter: back to the loop, which looks up again.
  const uint32_t stubOffset = (uCodeOffset + 15) & ~15u;
  uCodeOffset = stubOffset;
  emit.SetStackSlots(0);
  emit.ret();
  pReturnStub = g_pDispatcher + stubOffset;

  pCodeBuffer = savedBuffer;
  uCodeLimit = savedLimit;
  uCodeOffset = 0;
  labelFixups.clear();
  return true;
}

void Dynarec::RunFrame() {
  // Run > Reset asks between frames.
  PerformPendingSh4Reset();
  g_bFrameDone = 0;
  host::LoadSseControl(pCpu->uMxcsr);
  reinterpret_cast<void (*)()>(g_pDispatcher)();
  host::LoadSseControl(host::kHostMxcsr);
  // A guest's reset ended the frame after the block that asked for it; the
  // new boot starts the next frame.
  PerformPendingSh4Reset();
}

void Dynarec::EventTick() {
  host::LoadSseControl(host::kHostMxcsr);
  Sh4Cpu* const cpu = g_pSh4Cpu;
  cpu->bIrqChanged = 0;
  // A caught termination signal breaks the frame off here, so that a frame
  // that costs the host minutes still lets the program end at once.
  if (host::CaughtTerminationSignal() != 0) g_bFrameDone = 1;
  if (cpu->uFrameCycles >= g_uCyclesPerFrame) {
    g_bFrameDone = 1;
    // The frame ran with the length in force before FrameTick recomputes it
    // from the speed percent; subtracting the new one could wrap.
    const uint32_t length = g_uCyclesPerFrame;
    cpu->FrameTick();
    cpu->uFrameCycles -= length;
  }
  g_Sh4Links.TickPeripherals();
  cpu->AcceptInterrupt();
  if (g_Arm7Links.IsRunning()) g_Arm7Links.Run(kArm7CyclesPerTick);
  host::LoadSseControl(cpu->uMxcsr);
}

uint64_t Dynarec::CompileCallback(uint32_t request, Dynarec* dynarec) {
  host::LoadSseControl(host::kHostMxcsr);
  const uint64_t code =
      dynarec->CompileBlock(request & ~kCompileFromPrologue, (request & kCompileFromPrologue) != 0);
  host::LoadSseControl(dynarec->pCpu->uMxcsr);
  return code;
}
