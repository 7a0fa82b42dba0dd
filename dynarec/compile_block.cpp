// Compiling one block: record and header, the prologues, the region's nodes
// through the translators, the exits, and publication in the lookup table.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/address_space.h"
#include "dynarec/analyzer/region_analyzer.h"
#include "dynarec/dynarec.h"
#include "dynarec/profiler/profile_dump.h"
#include "dynarec/regalloc/reg_allocator.h"
#include "frontend/settings.h"
#include "host/low_arena.h"
#include "host/sse_control.h"
#include "machine/memory/guest_access.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"

using namespace x64;

namespace {

// Local labels of the prologues.
enum : uint32_t {
  kLabelAfterBiosCall = 0x100,
  kLabelBiosReturned = 0x101,
  kLabelRecompile = 1,
  kLabelCodeUnchanged = 2,
  kLabelCounting = 0x10,
  kLabelRunBody = 3,
  kLabelNoHandler = 4,
};

// A profiling block runs its body with the counter at 0 to this value; the
// next entry specialises it.
constexpr uint8_t kProfiledRuns = 10;

constexpr uint32_t kBiosCallFirst = 0x8C000000;
constexpr uint32_t kBiosCallEnd = 0x8C000100;
// A program loaded at 0x8C010000 and everything below system RAM's first
// 64 KB start as page-table blocks.
constexpr uint32_t kProfileFloor = 0x0C010000;

// The marker pass: a halfword the SH-4 does not define, looked for around
// the start of every new block.
constexpr uint16_t kMarkerOpcode = 0x8249;
constexpr uint32_t kMarkerScanBefore = 6;
constexpr uint32_t kMarkerScanAfter = 298;

// Guest RAM-address range of the guards of a loop region.
constexpr uint32_t kRamFirst = 0x0C000000;
constexpr uint32_t kRamEnd = 0x10000000;

// Where the opcode at a guest address lies in host memory: the boot ROM for
// its 2 MB, else system RAM at the low 24 bits (the lookup table folds every
// other area onto RAM the same way).
uint8_t* OpcodeHost(uint32_t address) {
  if ((address & 0x1FFFFFFF) < kBootRomSize) return g_pBios + (address & (kBootRomSize - 2));
  return g_pRam + (address & 0xFFFFFE);
}

uint32_t OpcodeAt(uint32_t address) {
  uint16_t opcode;
  std::memcpy(&opcode, OpcodeHost(address), 2);
  return opcode;
}

// The boot-ROM call from a block's prologue: host code, under the host's
// SSE word.
void BiosCallThunk(uint32_t pc) {
  host::HostSseScope hostWord;
  g_Sh4Links.BiosCall(pc);
}

// Writes a halfword of the marker pass into RAM or the boot ROM; any other
// address ends the program, as a block can only have been marked there.
void WriteMarkerHalfword(uint32_t address, uint16_t value) {
  uint8_t* host = GetRamPointer(address);
  if (host == nullptr) host = GetBiosPointer(address);
  if (host == nullptr) {
    g_pfnDynarecMessage("Bad code Address. This app/game doesn't work", "ERROR");
    // Ends at once: this runs inside generated code's compile call, where
    // no object may be torn down under the running frame.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  std::memcpy(host, &value, 2);
}

}  // namespace

uint64_t Dynarec::CompileBlock(uint32_t type, bool fromPrologue) {
  // A prologue continues with `jmp rax` right after its call: a flush must
  // not be followed by code written over it. Returning through the stub in
  // the dispatcher buffer lets the dispatcher look up again.
  if (CheckSpace() && fromPrologue) return reinterpret_cast<uintptr_t>(pReturnStub);

  Sh4Cpu* const cpu = pCpu;
  if (g_bBiosHle && cpu->PC >= kBiosCallFirst && cpu->PC < kBiosCallEnd) {
    g_Sh4Links.BiosCall(cpu->PC);
    // Guests make these calls all the time: the block at the return address
    // is taken when there is one (its prologue still checks its code).
    if (const uint32_t existing = ReadLookupSlot(cpu->PC)) return existing;
  }
  if (type == E_BLOCK_PROFILER && (cpu->PC & kLookupMirrorMask) <= kProfileFloor)
    type = E_BLOCK_MULTI_ACCESS;

  uint64_t code = CompileAt(type);
  if (bBufferOverrun) {
    // The block did not fit: drop it with everything else and start again
    // in the empty buffer.
    Flush();
    bBufferOverrun = 0;
    if (fromPrologue) return reinterpret_cast<uintptr_t>(pReturnStub);
    code = CompileAt(type);
    if (bBufferOverrun) {
      g_pfnDynarecMessage("A block does not fit in the code buffer", "dynaBufferOverrun");
      std::abort();
    }
  }
  return code;
}

uint64_t Dynarec::CompileAt(uint32_t type) {
  RegAllocator* const savedRegs = pRegAllocator;
  FpuRegAllocator* const savedFpu = pFpuRegAllocator;
  Sh4Cpu* const cpu = pCpu;
  const uint32_t pc = cpu->PC;

  // Marker pass. Only records this compiler marked itself count: a guest
  // program holding the marker's bytes never gets its memory rewritten.
  std::vector<BlockRecord*> marked;
  const uint32_t scanFirst = pc < kMarkerScanBefore ? pc : pc - kMarkerScanBefore;
  // A marker is three halfwords; the scan stops where the last one would
  // pass the end of the address space.
  const uint32_t scanLast = std::min(AddWithinSpace(pc, kMarkerScanAfter), kLastGuestHalfword - 4);
  ForEachHalfword(scanFirst, scanLast, [&](uint32_t address) {
    if (ReadGuestWord(address) != kMarkerOpcode) return;
    const uint32_t entry = ReadLookupSlot(address);
    if (entry == 0) return;
    BlockRecord* const other = reinterpret_cast<BlockRecord*>(
        static_cast<uintptr_t>(reinterpret_cast<const BlockHeader*>(entry - sizeof(BlockHeader))->uRecord));
    const uint32_t word = ReadGuestWord(address + 2) | ReadGuestWord(address + 4) << 16;
    if (word != other->uCodeStart || !(other->uFlags & E_RECORD_MARKED)) return;
    for (uint32_t k = 0; k < 3; ++k) WriteMarkerHalfword(other->uStart + 2 * k, other->wSavedCode[k]);
    marked.push_back(other);
  });

  // Record and header.
  BlockRecord* const record = reinterpret_cast<BlockRecord*>(pRecordBuffer + uRecordOffset);
  uRecordOffset += kRecordStride;
  std::memset(record, 0, sizeof *record);
  bDelaySlot = 0;
  emit.Put32(host::HostAddress32(record));
  uCodeOffset += sizeof(BlockHeader) - 4;
  record->uFlags = 0;
  record->pPrevious = pCurrentRecord;
  record->eType = type;
  record->uCodeStart = uCodeOffset;
  pCurrentRecord = record;
  eBlockType = static_cast<BlockType>(type);

  pRegion = analyzer.FindRegion(pc);
  analyzer.Analyze(pRegion);
  record->uRamRegMask = pRegion->nodes[0]->uRamRegs;
  const bool loop = (pRegion->nodes[1]->uFlags & E_NODE_LOOP_HEADER) != 0;
  if (loop) {
    record->uFlags |= E_RECORD_LOOP;
    pRegAllocator = &g_LoopRegAllocator;
    pFpuRegAllocator = &g_LoopFpuRegAllocator;
  }

  record->uStart = pRegion->uStart;
  record->uEnd = pRegion->uEnd;
  record->uStartLow = pRegion->uStart & 0xFFFFFF;
  record->uEndLow = pRegion->uEnd & 0xFFFFFF;
  record->uMiddleLow = ((record->uStartLow + record->uEndLow) / 2) & 0x7FFFFFFE;
  record->uStartOpcode = OpcodeAt(pRegion->uStart);
  record->uMiddleOpcode = OpcodeAt((pRegion->uStart & ~0xFFFFFFu) | record->uMiddleLow);
  record->uEndOpcode = OpcodeAt(pRegion->uEnd);
  labelFixups.clear();

  emit.SetStackSlots(0);  // the dispatcher enters blocks with RSP aligned
  if (g_bBiosHle) EmitBiosPrologue(*record);
  EmitCodeCheckPrologue(*record);
  if (type == E_BLOCK_PROFILER) EmitProfilingPrologue();

  pendingExits.clear();
  labelOffsets.clear();
  labelFixups.clear();
  uPendingCycles = 0;

  if (!pRegion->IsPresent(pc)) {
    // No instruction form at PC: the CPU stays on it, as the interpreter
    // does, while a whole slice passes per turn so that frames, devices and
    // interrupts go on instead of the dispatcher spinning without time.
    emit.mov(mem32(&cpu->uStatus), kSh4StatusNoForm);
    emit.add(mem32(&cpu->uSliceCycles), kEventTickCycles);
    emit.mov(mem32(&cpu->PC), pc);
    emit.ret();
  } else if (loop && record->uRamRegMask != 0) {
    CompileGuardedLoop(record);
  } else {
    pRegAllocator->BeginRegion(pRegion, 0);
    CompileRegion(record);
    ResolveExits();
  }

  record->numExecute = 0;
  record->uTime = 0;
  record->uCodeLength = uCodeOffset - record->uCodeStart;
  uCodeOffset = (uCodeOffset + 15) & ~15u;

  pRegAllocator = savedRegs;
  pFpuRegAllocator = savedFpu;
  if (bBufferOverrun) return 0;  // dropped by the caller
  ProfileDumpBlock(*this, record, 0);

  for (BlockRecord* other : marked) {
    WriteMarkerHalfword(other->uStart, kMarkerOpcode);
    WriteMarkerHalfword(other->uStart + 2, static_cast<uint16_t>(other->uCodeStart));
    WriteMarkerHalfword(other->uStart + 4, static_cast<uint16_t>(other->uCodeStart >> 16));
  }

  uint8_t* const code = pCodeBuffer + record->uCodeStart;
  *GetLookupSlot(pc) = host::HostAddress32(code);
  return reinterpret_cast<uintptr_t>(code);
}

// --- prologues ------------------------------------------------------------------

// Asks for the block of the current PC to be compiled as `type` and enters
// it. RAX holds the new block's address, as every block entry expects.
void Dynarec::EmitCompileRequest(uint32_t type) {
  emit.mov(esi, host::HostAddress32(this));
  emit.mov(edi, type | kCompileFromPrologue);
  emit.CallHost(reinterpret_cast<const void*>(&Dynarec::CompileCallback));
  emit.jmp(rax);
}

void Dynarec::EmitBiosPrologue(const BlockRecord& record) {
  emit.mov(edi, mem32(&pCpu->PC));
  emit.cmp(edi, kBiosCallFirst);
  emit.JccLabel(Cond::B, kLabelAfterBiosCall);
  emit.cmp(edi, kBiosCallEnd);
  emit.JccLabel(Cond::AE, kLabelAfterBiosCall);
  emit.CallHost(reinterpret_cast<const void*>(&BiosCallThunk));
  // A call that leaves the PC here (the reset vector passes the branch on)
  // runs what memory holds at this address, as the interpreter does: going
  // back to the dispatcher would bring the same call again with no time
  // passing, and the frame would never end.
  emit.cmp(mem32(&pCpu->PC), static_cast<int64_t>(record.uStart));
  emit.JccLabel(Cond::NE, kLabelBiosReturned);
  emit.mov(eax, host::HostAddress32(pCodeBuffer + record.uCodeStart));  // the call took RAX
  emit.JmpLabel(kLabelAfterBiosCall);
  emit.BindLabel(kLabelBiosReturned);
  emit.ret();
  emit.BindLabel(kLabelAfterBiosCall);
}

// A block whose first or last instruction changed is replaced by a new
// profiling block on entry.
void Dynarec::EmitCodeCheckPrologue(const BlockRecord& record) {
  emit.cmp(mem16(OpcodeHost(record.uStart)), static_cast<int64_t>(record.uStartOpcode));
  emit.JccLabel(Cond::NE, kLabelRecompile);
  emit.cmp(mem16(OpcodeHost(record.uEnd)), static_cast<int64_t>(record.uEndOpcode));
  emit.JccLabel(Cond::E, kLabelCodeUnchanged);
  emit.BindLabel(kLabelRecompile);
  EmitCompileRequest(E_BLOCK_PROFILER);
  emit.BindLabel(kLabelCodeUnchanged);
}

// Counts the runs of the body. A run through an area handler marks the
// record for page-table access; after kProfiledRuns + 1 runs without one the
// block is compiled for direct RAM access.
void Dynarec::EmitProfilingPrologue() {
  const int32_t typeAt = static_cast<int32_t>(offsetof(BlockRecord, eType));
  const int32_t countAt = static_cast<int32_t>(offsetof(BlockRecord, numExecute));
  emit.lea(rcx, mem64(rax, -static_cast<int32_t>(sizeof(BlockHeader))));
  emit.mov(ecx, mem32(rcx));
  emit.cmp(mem8(rcx, typeAt), 0);
  emit.JccLabel(Cond::E, kLabelCounting);
  EmitCompileRequest(E_BLOCK_MULTI_ACCESS);
  emit.BindLabel(kLabelCounting);
  emit.mov(dl, mem8(rcx, countAt));
  emit.cmp(dl, kProfiledRuns);
  emit.JccLabel(Cond::BE, kLabelRunBody);
  EmitCompileRequest(E_BLOCK_SYSTEM_MEM_ACCESS);
  emit.BindLabel(kLabelRunBody);
  emit.add(dl, 1);
  emit.mov(mem8(rcx, countAt), dl);
  emit.mov(mem8(&pCpu->bHandlerUsed), 0);
  emit.push(rcx);
  emit.CallRel32(0);
  const uint32_t bodyCall = uCodeOffset;
  emit.pop(rcx);
  emit.cmp(mem8(&pCpu->bHandlerUsed), 1);
  emit.JccLabel(Cond::NE, kLabelNoHandler);
  emit.mov(mem8(rcx, typeAt), E_BLOCK_MULTI_ACCESS);
  emit.BindLabel(kLabelNoHandler);
  emit.ret();
  emit.PatchRel32(bodyCall, uCodeOffset);
  // The body is entered by that call with the return address and RCX on
  // the stack: RSP is aligned again.
  emit.SetStackSlots(0);
}

// --- regions -----------------------------------------------------------------

// A loop region whose address registers hold RAM addresses on entry runs a
// fast copy with direct RAM access while they still do on entry, else a
// normal copy through the page tables.
void Dynarec::CompileGuardedLoop(BlockRecord* record) {
  const uint32_t pc = record->uStart;
  const uint32_t normalCopy = pc + 1;
  pRegAllocator->BeginRegion(pRegion, 0);
  bLoopRamMode = 1;
  for (uint32_t r = 0; r < kGuestRegCount; ++r) {
    if (!(record->uRamRegMask & (1u << r))) continue;
    const int host = pRegAllocator->GetHostReg(static_cast<int>(r));
    if (host == kNoReg) {
      emit.mov(eax, mem32(&pCpu->R[r]));
    } else {
      emit.mov(eax, Gpr32(host));
    }
    emit.and_(eax, kLookupMirrorMask);
    emit.cmp(eax, kRamFirst);
    emit.JccExit(Cond::B, normalCopy);
    emit.cmp(eax, kRamEnd);
    emit.JccExit(Cond::AE, normalCopy);
  }
  CompileRegion(record);
  ResolveExits(normalCopy);

  labelOffsets[normalCopy] = uCodeOffset;
  const uint32_t type = record->eType;
  if (type == E_BLOCK_SYSTEM_MEM_ACCESS) {
    record->eType = E_BLOCK_MULTI_ACCESS;
    eBlockType = E_BLOCK_MULTI_ACCESS;
  }
  pRegAllocator->BeginRegion(pRegion, 1);
  bLoopRamMode = 0;
  KeepOnlyLabel(normalCopy);
  CompileRegion(record);
  ResolveExits();
  record->eType = type;
  eBlockType = static_cast<BlockType>(type);
}

void Dynarec::CompileRegion(BlockRecord* record) {
  (void)record;
  RegionInfo& region = *pRegion;
  for (uint32_t i = 1; i + 1 < region.uNodeCount; ++i) {
    const RegionNode& node = *region.nodes[i];
    labelOffsets[node.uStart] = uCodeOffset;
    uPendingCycles = 0;
    bLastNode = (i + 2 == region.uNodeCount) ? 1 : 0;
    // Offsets from the node's start, which cannot wrap round as the
    // addresses would after an instruction in the last halfword.
    const uint32_t span = node.uEnd - node.uStart;
    for (uint32_t offset = 0; offset <= span;) {
      const uint32_t pc = node.uStart + offset;
      if (!region.IsPresent(pc)) {
        offset += 2;
        continue;
      }
      uCompileFlags = 0;
      uCompilePc = pc;
      uint32_t isSigned = 0;
      const uint32_t idiom = analyzer.pDivDetector->Match(pc, &isSigned);
      if (idiom != 0) {
        if (isSigned) {
          EmitDiv0sIdiom();
        } else {
          EmitDiv0uIdiom();
        }
        offset += 2 * idiom;
        continue;
      }
      const uint32_t opcode = ReadGuestWord(pc);
      const InstructionForm* form = pCpu->GetInstructionForm(opcode);
      if (form == nullptr) {
        offset += 2;
        continue;
      }
      CompileInstruction(opcode, form);
      offset += (form->uFlags & E_FORM_DELAYED) ? 4 : 2;
    }
    if (!(uCompileFlags & E_COMPILE_CYCLES_FLUSHED)) FlushCycles();
  }
  if (!(uCompileFlags & E_COMPILE_DYNAMIC_EXIT)) {
    emit.mov(mem32(&pCpu->PC), region.uEnd + 2);
    EmitPrefetchSlot(region.uEnd + 2);
  }
  pRegAllocator->SpillAll();
  pFpuRegAllocator->SpillAll();
  labelOffsets[kFinalReturnKey] = uCodeOffset;
  emit.ret();
}

void Dynarec::CompileInstruction(uint32_t opcode, const InstructionForm* form) {
  pRegAllocator->NotifyPc(uCompilePc);
  if (form == nullptr) {
    opcode = ReadGuestWord(uCompilePc);
    form = pCpu->GetInstructionForm(opcode);
    if (form == nullptr) return;
  }
  uPendingCycles += form->uCycles;
  (this->*CompileTable[form->uSlot])(opcode, form);
}

void Dynarec::FlushCycles() {
  if (uPendingCycles == 0) return;
  emit.add(mem32(&pCpu->uSliceCycles), uPendingCycles);
  uCompileFlags |= E_COMPILE_CYCLES_FLUSHED;
  uPendingCycles = 0;
}

// --- exits --------------------------------------------------------------------

void Dynarec::ResolveExits(uint32_t skipTarget) {
  const bool loop = (pCurrentRecord->uFlags & E_RECORD_LOOP) != 0;
  for (auto it = pendingExits.begin(); it != pendingExits.end();) {
    const uint32_t target = it->first;
    if (skipTarget != kNoSkip && target == skipTarget) {
      ++it;
      continue;
    }
    const PendingExit& exit = it->second;
    const auto label = labelOffsets.find(target);
    if (label != labelOffsets.end() && (loop || label->second >= exit.uOffset)) {
      emit.PatchRel32(exit.uOffset, label->second);
    } else {
      const uint32_t stub = uCodeOffset;
      EmitExitStub(target, exit);
      emit.PatchRel32(exit.uOffset, stub);
    }
    it = pendingExits.erase(it);
  }
}

// Leaves the block for a guest address through the dispatcher, storing the
// registers that live in host registers at the jump.
void Dynarec::EmitExitStub(uint32_t target, const PendingExit& exit) {
  emit.mov(mem32(&pCpu->PC), target);
  EmitPrefetchSlot(target);
  SpillSnapshot(exit.aHostRegs);
  emit.ret();
}

void Dynarec::SpillSnapshot(const int* hostRegs) {
  for (uint32_t r = 0; r < kGuestRegCount; ++r)
    if (hostRegs[r] != kNoReg) EmitStoreGuestReg(hostRegs[r], r);
}

void Dynarec::KeepOnlyLabel(uint32_t key) {
  for (auto it = labelOffsets.begin(); it != labelOffsets.end();) {
    it = it->first == key ? std::next(it) : labelOffsets.erase(it);
  }
}
