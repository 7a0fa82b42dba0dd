// Polygon lists: every vertex of one polygon state (one key) in a frame,
// joined into a single triangle strip; five list sets, one per TA list
// type; and the pool that recycles lists between frames.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "graphics/ta/ta_param.h"

namespace gfx {
class GfxDevice;
}

// The first four words of a polygon or sprite header.
struct PolygonKey {
  uint32_t uPcw;
  uint32_t uIspTsp;  // ISP/TSP instruction word
  uint32_t uTsp;     // TSP instruction word
  uint32_t uTcw;     // texture control word

  // The draw order of the opaque and punch-through lists: TCW first, so
  // lists sharing a texture are drawn one after another.
  friend bool operator<(const PolygonKey& a, const PolygonKey& b) {
    return std::tie(a.uTcw, a.uPcw, a.uIspTsp, a.uTsp) < std::tie(b.uTcw, b.uPcw, b.uIspTsp, b.uTsp);
  }
  friend bool operator==(const PolygonKey&, const PolygonKey&) = default;
};

// One triangle strip built from every strip of one key.
struct PolygonList {
  float fDepthKey = 0.0f;         // largest TA z (1/w) since the list was emptied
  uint32_t uStripVertices = 0;    // vertices of the strip being built, repeats not counted
  uint32_t bJoinPending = 0;      // the next vertex starts a following strip: store it twice
  uint32_t uLastUsedFrame = 0;    // uDepthFrame when FindOrCreate last returned it
  std::vector<ScreenVertex> vertices;

  // Moves the vertex to its pixel centre, sets rhw, normalises its depth
  // with the previous frame's range (feeding this frame's), and appends it.
  void AddVertex(ScreenVertex& v);
  // Ends the strip with repeats of its last vertex (two when its length is
  // odd, so the next strip keeps its winding) and joins the next one.
  void EndStrip();
};

// The lists of one TA list type, ordered by key.
struct PolygonListSet {
  std::map<PolygonKey, PolygonList*> lists;
  PolygonList* pCurrent = nullptr;  // the list last returned
  gfx::GfxDevice* pD3DDevice = nullptr;  // the device at the last recycle

  // The list of `key`, taken from the pool when the set has none.
  PolygonList* FindOrCreate(const PolygonKey& key);
};

// Owns every list ever made; lists live until process exit and go round
// through the free queue.
class PolygonListPool {
 public:
  // A free list with room for 1,024 vertices.
  PolygonList* Take();
  void Return(PolygonList* list) { free_.push_back(list); }
  size_t Created() const { return storage_.size(); }

 private:
  std::deque<std::unique_ptr<PolygonList>> storage_;
  std::deque<PolygonList*> free_;
};

extern PolygonListPool g_PolygonListPool;
