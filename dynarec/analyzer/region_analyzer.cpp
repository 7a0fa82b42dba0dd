/*
 * Finds the stretch of guest code to compile from a given pc and works out its control flow and
 * register use. FindRegion walks the code into bit sets, tries it as a loop and otherwise falls
 * back to a straight run. Analyze then rebuilds the nodes and edges for that result and computes
 * first uses, liveness and, for loops, the registers that hold RAM addresses. Both share the node
 * pool and bFollowBranches, so Init comes first, and Analyze belongs right after the FindRegion
 * whose result it takes.
 */
#include "dynarec/analyzer/region_analyzer.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "common/address_space.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"

namespace {

// Instruction addresses are even, so bit 0 is free to say that the successor begins a block. Walk
// and BuildEdges mask it off before they use the address.
constexpr uint32_t kBranchTarget = 1;  // bit 0 of a reported successor
constexpr uint32_t kAllOnes = 0xFFFFFFFF;
constexpr uint32_t kStopsRegion = E_FORM_ENDS_BLOCK | kFormStopsRegion;
constexpr uint32_t kGeneralRegisters = 16;

uint32_t Bit(uint32_t r) { return 1u << r; }

int32_t SignedDisp8(uint32_t opcode) { return static_cast<int8_t>(opcode & 0xFF); }

// Shifting the field to the top and back extends its sign: 0xFFE becomes 0xFFE00000, then -2.
int32_t SignedDisp12(uint32_t opcode) { return static_cast<int32_t>((opcode & 0xFFF) << 20) >> 20; }

// There is no bounds check here; the callbacks below report two successors at most.
void Report(Successors& out, uint32_t address) { out.aAddress[out.uCount++] = address; }

// --- successor callbacks ------------------------------------------------------

void FallThrough(const RegionAnalyzer&, uint32_t, const InstructionForm*, uint32_t pc,
                 Successors& out) {
  Report(out, pc + 2);
}

// The fall-through goes first because Walk is depth first and a stop found there lowers uStop
// before the target is tried. With a branch at 0x10 to 0x16 and a delayed stopping instruction at
// 0x12, uStop becomes 0x14 and the target stays outside.
void ConditionalBranch(const RegionAnalyzer& analyzer, uint32_t opcode, const InstructionForm*,
                       uint32_t pc, Successors& out) {
  // Reporting nothing ends Walk at this branch, and later makes BuildEdges lead the block to the
  // exit.
  if (!analyzer.bFollowBranches) return;
  Report(out, (pc + 2) | kBranchTarget);
  Report(out, (pc + 4 + 2 * SignedDisp8(opcode)) | kBranchTarget);
}

void DelayedConditionalBranch(const RegionAnalyzer& analyzer, uint32_t opcode,
                              const InstructionForm*, uint32_t pc, Successors& out) {
  if (!analyzer.bFollowBranches) return;
  // The fall-through skips pc + 2, the delay slot, which runs on both paths and belongs to the
  // branch's block.
  Report(out, (pc + 4) | kBranchTarget);
  Report(out, (pc + 4 + 2 * SignedDisp8(opcode)) | kBranchTarget);
}

void Branch(const RegionAnalyzer& analyzer, uint32_t opcode, const InstructionForm*, uint32_t pc,
            Successors& out) {
  if (!analyzer.bFollowBranches) return;
  // The displacement counts halfwords from pc + 4, so -2 gives pc + 4 - 4, a branch to itself.
  Report(out, (pc + 4 + 2 * SignedDisp12(opcode)) | kBranchTarget);
}

// --- bit sets by guest address --------------------------------------------------

uint32_t Slot(const RegionInfo& info, uint32_t address) {
  const uint32_t slot = (address - info.uStart) / 2;
  assert(address >= info.uStart && slot < kRegionSlots);
  return slot;
}

// The range is tested before Slot is called, since Slot asserts on an address outside the region.
// Mark has no such test and relies on its callers.
bool Marked(const std::bitset<kRegionSlots>& set, const RegionInfo& info, uint32_t address) {
  return address >= info.uStart && (address - info.uStart) / 2 < kRegionSlots &&
         set[Slot(info, address)];
}

void Mark(std::bitset<kRegionSlots>& set, const RegionInfo& info, uint32_t address) {
  set[Slot(info, address)] = true;
}

// Duplicates are dropped, so a conditional branch to its own fall-through gives one edge.
// FindLoops needs this, as it takes predecessors.size() for the number of distinct predecessors.
void AddEdge(RegionNode* from, RegionNode* to) {
  if (std::find(from->successors.begin(), from->successors.end(), to) != from->successors.end()) return;
  from->successors.push_back(to);
  to->predecessors.push_back(from);
}

RegionNode* BlockContaining(const RegionInfo& info, uint32_t address) {
  // Nodes 0 and uNodeCount - 1 are the entry and the exit, not code. Writing i + 1 < count avoids
  // an unsigned wrap when the count is 0.
  for (uint32_t i = 1; i + 1 < info.uNodeCount; ++i) {
    RegionNode* node = info.nodes[i];
    if (node->uStart <= address && address <= node->uEnd) return node;
  }
  return nullptr;
}

bool IsBlock(const RegionNode* node) { return node->eKind == E_NODE_BLOCK; }

// The instruction reads register r before it writes it.
bool ReadsRegister(const InstructionForm& form, uint32_t opcode, uint32_t r) {
  const uint32_t flags = form.uFlags;
  if ((flags & E_FORM_READS_RM) && r == form.m.Get(opcode)) return true;
  // A used register counts as read unless the instruction merely overwrites it. A
  // read-modify-write needs the old value, so the modify flag outweighs the write flag.
  if ((flags & E_FORM_USES_R0) && r == 0 &&
      ((flags & E_FORM_MODIFIES_R0) || !(flags & E_FORM_WRITES_R0))) {
    return true;
  }
  return (flags & E_FORM_USES_RN) && r == form.n.Get(opcode) &&
         ((flags & E_FORM_MODIFIES_RN) || !(flags & E_FORM_WRITES_RN));
}

// The general registers the instruction names or uses implicitly.
uint32_t AccessedRegisters(const InstructionForm& form, uint32_t opcode) {
  uint32_t mask = 0;
  if (form.uFlags & E_FORM_USES_R0) mask |= Bit(0);
  if (form.uFlags & E_FORM_USES_RN) mask |= Bit(form.n.Get(opcode));
  if (form.uFlags & E_FORM_READS_RM) mask |= Bit(form.m.Get(opcode));
  return mask;
}

}  // namespace

// --- set-up -----------------------------------------------------------------------

void RegionAnalyzer::Init(Sh4Cpu* cpu, uint32_t instructionCount) {
  // Releasing first lets Init be called again; it drops the nodes and ordered pointers, which
  // point into the old pool.
  Release();
  pCpu = cpu;
  // Each form falls through by default; the branch slots set below replace that entry.
  std::fill(std::begin(pfnSuccessors), std::end(pfnSuccessors), FallThrough);
  pfnSuccessors[kSlotBf] = pfnSuccessors[kSlotBt] = ConditionalBranch;
  pfnSuccessors[kSlotBfS] = pfnSuccessors[kSlotBtS] = DelayedConditionalBranch;
  pfnSuccessors[kSlotBra] = Branch;
  uSpan = 2 * instructionCount;
  pDivDetector = std::make_unique<DivIdiomDetector>();
  pDivDetector->Init(cpu);
  region.nodePool = std::make_unique<RegionNode[]>(kRegionNodes);
  bInitialized = 1;
}

void RegionAnalyzer::Release() {
  if (!bInitialized) return;
  pDivDetector.reset();
  region.nodePool.reset();
  std::fill(std::begin(region.nodes), std::end(region.nodes), nullptr);
  std::fill(std::begin(region.ordered), std::end(region.ordered), nullptr);
  region.uNodesUsed = region.uNodeCount = 0;
  bInitialized = 0;
}

const InstructionForm* RegionAnalyzer::FormAt(uint32_t address, uint32_t& opcode) const {
  opcode = ReadGuestWord(address);
  return pCpu->GetInstructionForm(opcode);
}

// --- discovery -----------------------------------------------------------------------

void RegionAnalyzer::Walk(uint32_t pc) {
  RegionInfo& info = region;
  // The span stops at the end of the address space; a successor past it
  // wraps round below the start and is outside too.
  const uint32_t limit = AddWithinSpace(info.uStart, uSpan);
  // A halfword already present counts as outside, which is what ends the recursion in a loop. Both
  // limit and uStop are inclusive.
  auto outside = [&](uint32_t at) {
    return at < info.uStart || at > limit || at > info.uStop || Marked(info.present, info, at);
  };
  if (outside(pc)) return;
  uint32_t opcode = 0;
  const InstructionForm* form = FormAt(pc, opcode);
  if (form == nullptr) return;

  // A division idiom is taken whole; the walk goes on after it.
  if (const uint32_t length = pDivDetector->Match(pc, nullptr); length > 0) {
    // The marks are not checked against limit: an idiom that starts at limit reaches 64 halfwords
    // past it, and kRegionSlots has to leave room for that.
    for (uint32_t k = 0; k < length; ++k) Mark(info.present, info, pc + 2 * k);
    info.uEnd = std::max(info.uEnd, pc + 2 * (length - 1));
    pc += 2 * length;
    // The instruction after the idiom is handled in this same call, so it must pass the entry
    // checks again.
    if (outside(pc)) return;
    form = FormAt(pc, opcode);
    if (form == nullptr) return;
  }

  const bool delayed = (form->uFlags & E_FORM_DELAYED) != 0;
  // A delayed instruction in the last halfword would have its slot past the
  // end of the space, at address 0: the region ends before it.
  if (delayed && pc > kLastGuestAddress - 2) return;
  Mark(info.present, info, pc);
  info.uEnd = std::max(info.uEnd, pc);
  if (delayed) {
    // The slot is marked together with its branch and never walked from here, because the branch
    // callbacks step over it.
    Mark(info.present, info, pc + 2);
    info.uEnd = std::max(info.uEnd, pc + 2);
  }
  if (form->uFlags & kStopsRegion) {
    // No later path may go beyond the first stop, and a delayed instruction takes its slot along:
    // one at 0x20 sets uStop to 0x22 at most.
    info.uStop = std::min(info.uStop, delayed ? pc + 2 : pc);
    return;
  }
  if (pc > limit) return;

  Successors next;
  pfnSuccessors[form->uSlot](*this, opcode, form, pc, next);
  for (uint32_t k = 0; k < next.uCount; ++k) {
    uint32_t address = next.aAddress[k];
    if (address & kBranchTarget) {
      address &= ~kBranchTarget;
      // The mark must precede the call to Walk: the target of a backward branch is already
      // present, so Walk returns at once, yet it still has to begin a block.
      if (address >= info.uStart && address <= limit) Mark(info.blockStart, info, address);
    }
    Walk(address);
  }
}

void RegionAnalyzer::Discover(uint32_t start, uint32_t stop) {
  RegionInfo& info = region;
  // Edges left from the previous build describe another region, so they go before the new walk.
  for (uint32_t i = 0; i < info.uNodesUsed; ++i) {
    info.nodePool[i].successors.clear();
    info.nodePool[i].predecessors.clear();
  }
  info.present.reset();
  info.blockStart.reset();
  info.uStop = stop;
  info.uStart = info.uEnd = start;
  Walk(start);
  // Code can lie past uStop if it was walked before a lower stop was found, or if it is the tail
  // of an idiom that began earlier.
  info.uEnd = std::min(info.uEnd, info.uStop);
}

// A branch whose target is another branch's delay slot.
bool RegionAnalyzer::BranchIntoDelaySlot() const {
  // A delayed branch normally shares a block with its slot, so finding one as the last instruction
  // of a block means that the slot begins a block of its own.
  for (uint32_t address = region.uStart; address < region.uEnd; address += 2) {
    if (!region.EndsBlock(address)) continue;
    uint32_t opcode = 0;
    const InstructionForm* form = FormAt(address, opcode);
    if (form != nullptr && (form->uFlags & E_FORM_DELAYED)) return true;
  }
  return false;
}

// Returns the analyzer's own region, which the next call overwrites. bFollowBranches keeps the
// value of the accepted attempt, because Analyze builds its edges through the same callbacks.
RegionInfo* RegionAnalyzer::FindRegion(uint32_t pc) {
  bFollowBranches = 1;
  Discover(pc, kAllOnes);
  Discover(pc, region.uEnd);  // no longer strays past the first walk's end
  if (!BranchIntoDelaySlot() && BuildNodes(region) &&
      (region.nodes[1]->uFlags & E_NODE_LOOP_HEADER)) {
    // The loop region ends with its last back-edge block.
    uint32_t end = 0;
    // No block starts below the first one, so each block leading to it is a back edge. If two of
    // them end at 0x8C010020 and 0x8C010030, the region stops at 0x8C010030.
    for (const RegionNode* from : region.nodes[1]->predecessors) {
      if (IsBlock(from)) end = std::max(end, from->uEnd);
    }
    Discover(pc, end);
    return &region;
  }
  // With the branch callbacks silent, the walk runs straight on to the first branch, stopping
  // instruction or end of the span.
  bFollowBranches = 0;
  Discover(pc, kAllOnes);
  return &region;
}

// --- nodes, edges, loops and order ----------------------------------------------------

bool RegionAnalyzer::BuildNodes(RegionInfo& info) {
  uint32_t blocks = 0;
  ForEachHalfword(info.uStart, info.uEnd, [&](uint32_t address) {
    if (info.EndsBlock(address)) ++blocks;
  });
  // Entry and exit frame the blocks: three blocks give five nodes, with the entry at 0, the blocks
  // at 1 to 3 in address order and the exit at 4.
  info.uNodesUsed = 2 + blocks;
  assert(info.uNodesUsed <= kRegionNodes);
  for (uint32_t i = 0; i < info.uNodesUsed; ++i) {
    RegionNode& node = info.nodePool[i];
    node.eKind = E_NODE_BLOCK;
    node.bVisited = 0;
    node.uKill = node.uGen = 0;
    node.iOrder = 0;
    node.uFlags = 0;
    node.successors.clear();
    node.predecessors.clear();
    info.nodes[i] = &node;
  }
  info.uNodeCount = info.uNodesUsed;
  RegionNode& entry = info.nodePool[0];
  entry.eKind = E_NODE_ENTRY;
  entry.uStart = entry.uEnd = 0;

  uint32_t blockStart = info.uStart;
  uint32_t next = 1;
  ForEachHalfword(info.uStart, info.uEnd, [&](uint32_t address) {
    if (!info.IsPresent(address)) return;
    // A block starts at a branch target, and after a gap in the region.
    if (info.IsBlockStart(address) || !info.IsPresent(address - 2)) blockStart = address;
    if (info.EndsBlock(address)) {
      info.nodes[next]->uStart = blockStart;
      info.nodes[next]->uEnd = address;
      ++next;
    }
  });
  RegionNode& exit = *info.nodes[info.uNodeCount - 1];
  exit.eKind = E_NODE_EXIT;
  exit.uStart = exit.uEnd = kAllOnes;

  BuildEdges(info);
  FindLoops(info);
  return OrderNodes(info);
}

void RegionAnalyzer::BuildEdges(RegionInfo& info) {
  RegionNode* exit = info.nodes[info.uNodeCount - 1];
  // With no blocks this is 0, nodes[1] is the exit and the loop below does nothing.
  const uint32_t lastBlock = info.uNodeCount - 2;
  AddEdge(info.nodes[0], info.nodes[1]);
  for (uint32_t i = 1; i <= lastBlock; ++i) {
    RegionNode* node = info.nodes[i];
    // A delay slot ends its block after the branch that decides.
    uint32_t last = node->uEnd;
    uint32_t opcode = 0;
    // A block of one instruction has nothing before it to inspect. In a block from 0x00 to 0x0A
    // with a delayed branch at 0x08, last moves back to 0x08 so that the branch, not its slot,
    // gives the successors.
    if (last - node->uStart >= 2) {
      const InstructionForm* before = FormAt(last - 2, opcode);
      if (before != nullptr && (before->uFlags & E_FORM_DELAYED)) last -= 2;
    }
    const InstructionForm* form = FormAt(last, opcode);
    Successors next;
    if (form != nullptr && !(form->uFlags & kStopsRegion)) {
      pfnSuccessors[form->uSlot](*this, opcode, form, last, next);
    }
    // No successors means a region stop, an instruction without a form, or a branch that is not
    // followed.
    bool leaves = next.uCount == 0;
    for (uint32_t k = 0; k < next.uCount; ++k) {
      const uint32_t address = next.aAddress[k] & ~kBranchTarget;
      // An address may be marked present and still lie in no block, beyond the trimmed uEnd; that
      // counts as leaving too.
      RegionNode* target = info.IsPresent(address) ? BlockContaining(info, address) : nullptr;
      if (target != nullptr) {
        AddEdge(node, target);
      } else {
        leaves = true;
      }
    }
    // The last block gets an exit edge even if its successors are all inside, so the exit has a
    // predecessor whenever there are blocks.
    if (leaves || i == lastBlock) AddEdge(node, exit);
  }
}

void RegionAnalyzer::FindLoops(RegionInfo& info) {
  const uint32_t count = info.uNodeCount;
  for (uint32_t i = 1; i + 1 < count; ++i) info.nodes[i]->uFlags = 0;
  std::vector<RegionNode*> work;
  for (uint32_t i = 1; i + 1 < count; ++i) {
    RegionNode* header = info.nodes[i];
    if (header->predecessors.size() < 2) continue;
    for (RegionNode* from : header->predecessors) {
      // Back edges are recognised by address: the source starts at or after the header, so a block
      // that branches to itself qualifies.
      if (!IsBlock(from) || from->uStart < header->uStart) continue;
      // A back edge: its natural loop is every node that reaches it without
      // passing the header.
      header->uFlags |= E_NODE_LOOP_HEADER | E_NODE_IN_LOOP;
      for (uint32_t k = 0; k < count; ++k) info.nodes[k]->bVisited = 0;
      // Marking the header visited keeps the backward search from passing through it.
      header->bVisited = 1;
      work.assign(1, from);
      while (!work.empty()) {
        RegionNode* node = work.back();
        work.pop_back();
        // A node can be queued several times through different successors, so the check is made
        // when it is taken out.
        if (node->bVisited || !IsBlock(node)) continue;
        node->bVisited = 1;
        node->uFlags |= E_NODE_IN_LOOP;
        work.insert(work.end(), node->predecessors.begin(), node->predecessors.end());
      }
    }
  }
}

bool RegionAnalyzer::OrderNodes(RegionInfo& info) {
  const uint32_t count = info.uNodeCount;
  for (uint32_t i = 0; i < count; ++i) {
    info.nodes[i]->iOrder = -1;
    info.nodes[i]->bVisited = 0;
  }
  RegionNode* exit = info.nodes[count - 1];
  // The exit is numbered in advance and never visited, which keeps it last in the order whatever
  // path reaches it.
  exit->bVisited = 1;
  exit->iOrder = static_cast<int32_t>(count - 1);
  int32_t next = static_cast<int32_t>(count) - 2;
  // Reverse post-order: a node is numbered once all its successors are.
  auto visit = [&next](auto& self, RegionNode* node) -> void {
    node->bVisited = 1;
    for (RegionNode* successor : node->successors) {
      if (!successor->bVisited) self(self, successor);
    }
    node->iOrder = next--;
  };
  visit(visit, info.nodes[0]);
  // Nodes the entry does not reach take the numbers left, so that every
  // pass over `ordered` still sees every node.
  const bool complete = next < 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (info.nodes[i]->iOrder < 0) info.nodes[i]->iOrder = next--;
  }
  for (uint32_t i = 0; i < count; ++i) info.ordered[info.nodes[i]->iOrder] = info.nodes[i];
  return complete;
}

// --- register use, liveness and RAM-address registers -------------------------------

RegionNode* RegionAnalyzer::Analyze(RegionInfo* info) {
  // An incomplete order does not matter here, since OrderNodes still places each node in ordered.
  // Register use must precede liveness, and liveness must precede FindRamRegs, which starts from
  // the entry's uLiveOut.
  BuildNodes(*info);
  std::fill(std::begin(info->ramRegMasks), std::end(info->ramRegMasks), 0u);
  FindRegisterUse(*info);
  FindLiveness(*info);
  info->nodes[0]->uRamRegs = 0;
  if (info->nodes[1]->uFlags & E_NODE_LOOP_HEADER) FindRamRegs(*info);
  return info->nodes[1];
}

void RegionAnalyzer::FindRegisterUse(RegionInfo& info) {
  for (uint32_t i = 0; i < info.uNodeCount; ++i) {
    RegionNode& node = *info.ordered[i];
    node.uLiveIn = node.uLiveOut = 0;
    node.uGen = node.uKill = 0;
    for (RegionNode::RegisterUse& use : node.regUse) use = RegionNode::RegisterUse{0, 0};
    if (!IsBlock(&node)) continue;
    ForEachHalfword(node.uStart, node.uEnd, [&](uint32_t address) {
      if (!info.IsPresent(address)) return;
      uint32_t opcode = 0;
      const InstructionForm* form = FormAt(address, opcode);
      if (form == nullptr) return;  // a delay slot without a form
      const uint32_t accessed = AccessedRegisters(*form, opcode);
      for (uint32_t r = 0; r < kGeneralRegisters; ++r) {
        // The first access in the block decides: a register read and then overwritten is in uGen
        // alone, one written and then read in uKill alone.
        if (!(accessed & Bit(r)) || node.regUse[r].bUsed) continue;
        node.regUse[r] = RegionNode::RegisterUse{1, address};
        (ReadsRegister(*form, opcode, r) ? node.uGen : node.uKill) |= Bit(r);
      }
    });
  }
}

void RegionAnalyzer::FindLiveness(RegionInfo& info) {
  for (bool changed = true; changed;) {
    changed = false;
    for (uint32_t i = 0; i < info.uNodeCount; ++i) {
      RegionNode& node = *info.ordered[i];
      // The exit's uLiveIn stays 0, so a register needed just by code after the region does not
      // count as live.
      if (node.eKind == E_NODE_EXIT) continue;
      // uLiveOut only gains bits, so the passes come to an end. Values flow backwards round a
      // loop, which is why one pass may not be enough.
      for (const RegionNode* successor : node.successors) node.uLiveOut |= successor->uLiveIn;
      const uint32_t liveIn = (node.uLiveOut & ~node.uKill) | node.uGen;
      if (liveIn != node.uLiveIn) {
        node.uLiveIn = liveIn;
        changed = true;
      }
    }
  }
}

// A forward must-analysis over the loop: a register keeps its RAM property
// through reads and read-modify-writes (post-increment, ADD #imm), takes it
// from its source in MOV Rm,Rn, and loses it on any other overwrite. The
// compiled block checks the entry assumption before it runs the loop.
void RegionAnalyzer::FindRamRegs(RegionInfo& info) {
  RegionNode& entry = *info.nodes[0];
  // All ones is the neutral start for an intersection: a back edge not yet computed must not clear
  // bits that the entry supplies.
  for (uint32_t i = 0; i < info.uNodeCount; ++i) info.nodes[i]->uRamRegs = kAllOnes;
  entry.uRamRegs = 0;
  for (uint32_t r = 0; r < kGeneralRegisters; ++r) {
    // The assumption comes from the register values the CPU holds during the analysis, limited to
    // registers the region reads before writing.
    if ((entry.uLiveOut & Bit(r)) && IsRamAddress(pCpu->R[r])) entry.uRamRegs |= Bit(r);
  }
  ForEachHalfword(info.uStart, info.uEnd,
                  [&](uint32_t address) { info.ramRegMasks[Slot(info, address)] = kAllOnes; });

  int32_t copiedFrom[kGeneralRegisters];
  std::fill(std::begin(copiedFrom), std::end(copiedFrom), -1);
  auto source = [&copiedFrom](uint32_t r) {
    return copiedFrom[r] >= 0 ? static_cast<uint32_t>(copiedFrom[r]) : r;
  };
  uint32_t addressRegs = 0;

  for (bool changed = true; changed;) {
    changed = false;
    for (uint32_t i = 0; i < info.uNodeCount; ++i) {
      RegionNode& node = *info.ordered[i];
      if (!IsBlock(&node)) continue;
      // Without predecessors nothing is known about the registers, so the block starts from an
      // empty mask.
      uint32_t known = node.predecessors.empty() ? 0 : kAllOnes;
      for (const RegionNode* from : node.predecessors) known &= from->uRamRegs;
      ForEachHalfword(node.uStart, node.uEnd, [&](uint32_t address) {
        if (!info.IsPresent(address)) return;
        uint32_t opcode = 0;
        const InstructionForm* form = FormAt(address, opcode);
        if (form == nullptr) return;
        // Address use is charged to the register a copy came from: after MOV R4,R1, a load through
        // R1 records R4. An R0-indexed access records R0 as well as the base.
        if (form->uFlags & E_FORM_R0_INDEXED) addressRegs |= Bit(source(0));
        if (form->uFlags & E_FORM_MEM_READ) addressRegs |= Bit(source(form->m.Get(opcode)));
        if (form->uFlags & E_FORM_MEM_WRITE) addressRegs |= Bit(source(form->n.Get(opcode)));
        // The mask is taken before this instruction's own writes, so it describes the registers
        // its address is formed from.
        info.ramRegMasks[Slot(info, address)] &= known;
        for (uint32_t r = 0; r < kGeneralRegisters; ++r) {
          if (!form->OverwritesRegister(r, opcode)) continue;
          const uint32_t m = form->m.Get(opcode);
          if (form->uSlot == kSlotMovRR) {
            // For MOV R5,R2, bit 5 of known is moved to bit 2, whether set or clear.
            known = (known & ~Bit(r)) | ((known >> m & 1) << r);
            copiedFrom[r] = static_cast<int32_t>(m);
          } else {
            known &= ~Bit(r);
            copiedFrom[r] = -1;
          }
        }
      });
      if (node.uRamRegs != known) {
        node.uRamRegs = known;
        changed = true;
      }
    }
  }

  // A register survives if it serves as an address, held a RAM address on entry and still does at
  // each back edge; the entry is itself a predecessor of nodes[1]. With address registers 0x12,
  // entry 0x30 and back edge 0x10, the result is 0x10, that is R4.
  uint32_t result = addressRegs;
  for (const RegionNode* from : info.nodes[1]->predecessors) result &= from->uRamRegs;
  entry.uRamRegs = result;
}
