// libFuzzer target: both renderers' parsers, linked alone with fake
// machine links, fed the same blocks and list-control calls interleaved.
// Each block sits in a heap buffer of exactly 32 bytes. Invariants: no
// crash, no list outside the five sets, counters raised by at most one per
// block and only for an accepted parameter, no NaN depth key; the old
// renderer's write position, strips and records inside their arrays.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/ta_stream.h"
#include "graphics/old_renderer/old_renderer.h"
#include "graphics/tile_renderer/tile_renderer.h"

namespace {

using R = TileRenderer;

constexpr uint32_t kTaAllocCtrl = 0x005F8140;
constexpr uint32_t kFbWSof1 = 0x005F8060;
constexpr uint32_t kDisplayedFramebufferEnd = 0x1000000;
constexpr uint32_t kRenderDone = 2;

uint32_t g_uAllocCtrl = 0;
uint32_t g_uFramebuffer = 0;
uint32_t g_uFrame = 0;
constexpr float kMaxVertexW = 1.0f;

// Traps rather than asserts, so the checks also hold in builds with NDEBUG, and the fuzzer records
// a failure as a crash.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Stands in for the interrupt controller and accepts only codes 2, 7 to 10 and 21; anything else a
// parser raises is a failure.
void RaiseInterrupt(uint32_t code) { Check(code == kRenderDone || (code >= 7 && code <= 10) || code == 21); }

uint32_t ReadRegister(uint32_t address) {
  if (address == kTaAllocCtrl) return g_uAllocCtrl;
  if (address == kFbWSof1) return g_uFramebuffer;
  return 0;
}

uint32_t FrameCount() { return g_uFrame; }

void NoWrite(uint32_t, uint32_t) {}
gfx::GfxDevice* NoDevice() { return nullptr; }

// The render's steps that need no device.
void Render() {
  for (PolygonListSet& set : R::aListSets) R::RecycleLists(set);
  ++R::uDepthFrame;
  // A framebuffer address of 0x1000000 or more leaves the list set open and the flags as they
  // were, so the input chooses which way a render ends.
  if (g_uFramebuffer < kDisplayedFramebufferEnd) {
    R::bListSetOpen = false;
    R::uRenderFlags = 0;
  }
  RaiseInterrupt(kRenderDone);
}

bool InASet(const PolygonList* list) {
  for (const PolygonListSet& set : R::aListSets)
    for (const auto& entry : set.lists)
      if (entry.second == list) return true;
  return false;
}

// Checks each set's current pointer and every depth key while it counts. The main loop calls it
// before and after each operation, so these invariants are tested even where the count goes
// unused.
size_t StoredVertices() {
  size_t count = 0;
  for (const PolygonListSet& set : R::aListSets) {
    Check(set.pCurrent == nullptr || InASet(set.pCurrent));
    for (const auto& entry : set.lists) {
      Check(!std::isnan(entry.second->fDepthKey));
      count += entry.second->vertices.size();
    }
  }
  return count;
}

using O = OldGfxRenderer;

// The old render's steps that need no device.
void OldRender() {
  if (g_uFramebuffer < kDisplayedFramebufferEnd) {
    O::bListSetOpen = false;
    O::uRenderFlags = 0;
  }
  O::uTaVertexCount = 0;
  RaiseInterrupt(kRenderDone);
}

void NoHostCall() {}

// The end pointer itself is allowed, since the write position may rest one past the last vertex of
// a full array.
bool InArray(const O::StripArray& strips, const ScreenVertex* v) {
  return v >= strips.pVertices && v <= strips.pVertices + O::kMaxVertices;
}

void CheckStrips(const O::StripArray& strips) {
  Check(InArray(strips, strips.pWrite));
  Check(strips.uCount <= O::kMaxStrips);
  for (uint32_t k = 0; k < strips.uCount; ++k) {
    // Equal ends are valid: a strip may be empty, but it may not end past the vertices written so
    // far.
    Check(strips.pStrips[k].uFirstVertex <= strips.pStrips[k].uEndVertex);
    Check(strips.pStrips[k].uEndVertex <= strips.VertexCount());
  }
}

void CheckOldRenderer() {
  // One write pointer serves both arrays, so it has to lie in either the opaque or the translucent
  // one.
  Check(InArray(O::opaqueStrips, O::pWriteVertex) || InArray(O::transStrips, O::pWriteVertex));
  Check(O::iListType >= -1 && O::iListType <= 7);
  CheckStrips(O::opaqueStrips);
  CheckStrips(O::transStrips);
}

uint32_t Word(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Back to the start state between inputs.
void Reset() {
  // This value holds only while the lists are recycled; the frame count then starts from 0.
  R::uDepthFrame = 0xFFFFFFFF;
  for (PolygonListSet& set : R::aListSets) R::RecycleLists(set);
  R::uDepthFrame = 0;
  R::SoftReset();
  R::InitParser();
  R::fZMin = -0.5f;
  R::fZMax = 1.5f;
  R::fZScale = 2.0f;
  R::fZSecondLowest = R::fZLowest = -0.5f;
  R::fZSecondHighest = R::fZHighest = 1.5f;
  O::SoftReset();
  O::InitParser();
  O::uRenderFlags = 0;
  O::uTaVertexCount = 0;
  O::uTaPolygonCount = 0;
  g_uAllocCtrl = 0;
  g_uFramebuffer = 0;
  g_uFrame = 0;
}

}  // namespace

// The input is a series of operations: one byte choosing the operation, then nothing, a 4-byte
// value or a 32-byte block. Parser state is static and outlives the call, so Reset comes first to
// make a result depend on this input alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_TileRendererLinks = {{RaiseInterrupt, ReadRegister, FrameCount, &kMaxVertexW, Render}, NoWrite, NoDevice};
  g_OldGfxRendererLinks = {{RaiseInterrupt, ReadRegister, FrameCount, &kMaxVertexW, OldRender}, NoHostCall, NoHostCall};
  Reset();
  // The parsers share the new-list flag: each sees its own, as it would
  // alone in its program.
  bool tileNewList = g_bTaNewList, oldNewList = g_bTaNewList;
  // Lends the shared flag to one parser: its own copy goes in before the call, and what the call
  // left there is kept for its next turn.
  auto Tile = [&](auto call) {
    g_bTaNewList = tileNewList;
    call();
    tileNewList = g_bTaNewList;
  };
  auto Old = [&](auto call) {
    g_bTaNewList = oldNewList;
    call();
    oldNewList = g_bTaNewList;
  };
  size_t at = 0;
  while (at < size) {
    // The remainder turns any byte into a known operation, so mutated inputs are not wasted.
    const uint8_t op = data[at++] % ta_fuzz::kOps;
    const uint32_t vertices = R::uTaVertexCount;
    const uint32_t polygons = R::uTaPolygonCount;
    const uint32_t oldVertices = O::uTaVertexCount;
    const uint32_t oldPolygons = O::uTaPolygonCount;
    const size_t stored = StoredVertices();
    bool block = false;
    switch (op) {
      case ta_fuzz::kOpListInit:
        Tile(R::ListInit);
        Old(O::ListInit);
        break;
      case ta_fuzz::kOpListCont:
        Tile(R::ListCont);
        Old(O::ListCont);
        break;
      case ta_fuzz::kOpSoftReset:
        Tile(R::SoftReset);
        Old(O::SoftReset);
        break;
      case ta_fuzz::kOpStartRender:
        Tile(R::StartRender);
        Old(O::StartRender);
        break;
      case ta_fuzz::kOpAllocCtrl:
      case ta_fuzz::kOpFramebuffer:
        // A value or block cut short by the end of the input ends the run normally.
        if (size - at < 4) return 0;
        (op == ta_fuzz::kOpAllocCtrl ? g_uAllocCtrl : g_uFramebuffer) = Word(data + at);
        at += 4;
        break;
      default: {
        if (size - at < kTaBlockBytes) return 0;
        // A fresh allocation of the exact size lets AddressSanitizer catch a read even one byte
        // past the block.
        auto buffer = std::make_unique<uint8_t[]>(kTaBlockBytes);
        std::memcpy(buffer.get(), data + at, kTaBlockBytes);
        at += kTaBlockBytes;
        Tile([&] { R::WriteTaFifo(buffer.get(), kTaBlockBytes); });
        Old([&] { O::WriteTaFifo(buffer.get(), kTaBlockBytes); });
        block = true;
        break;
      }
    }
    ++g_uFrame;
    Check(R::pCurrentList == nullptr || InASet(R::pCurrentList));
    Check(R::iListType >= -1 && R::iListType <= 7);
    const size_t storedAfter = StoredVertices();
    // A counter that went down was reset by the operation. The unsigned differences below would
    // wrap then, so the check is skipped.
    const bool reset = R::uTaVertexCount < vertices || R::uTaPolygonCount < polygons;
    if (!reset) {
      const uint32_t raised = (R::uTaVertexCount - vertices) + (R::uTaPolygonCount - polygons);
      // One block may raise one counter by one: vertices 5 to 6 with polygons still at 2 gives 1,
      // while 6 and 3 would trap. Control operations must raise neither.
      Check(raised <= (block ? 1u : 0u));
      // A counted vertex is stored, unless it is a modifier volume's.
      if (R::uTaVertexCount > vertices)
        Check(storedAfter > stored || R::pfnDecodeVertex == TileRenderer::SkipModifierVolume);
    }
    CheckOldRenderer();
    // The same limit for the old renderer. OldRender zeroes the vertex count, so a render after
    // counted vertices skips the check.
    if (O::uTaVertexCount >= oldVertices && O::uTaPolygonCount >= oldPolygons)
      Check((O::uTaVertexCount - oldVertices) + (O::uTaPolygonCount - oldPolygons) <= (block ? 1u : 0u));
  }
  return 0;
}
