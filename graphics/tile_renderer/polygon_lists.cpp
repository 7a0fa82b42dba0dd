#include "graphics/tile_renderer/polygon_lists.h"

#include <cmath>

#include "graphics/tile_renderer/tile_renderer.h"

PolygonListPool g_PolygonListPool;

namespace {

constexpr uint32_t kListReserve = 1024;  // vertices a taken list has room for
constexpr uint32_t kGrowth = 1024;       // a nearly full list grows by this much
constexpr size_t kStripEndRoom = 16;
constexpr float kEmptyDepthKey = -1000.0f;
constexpr float kTrackerLimit = 100000.0f;
constexpr float kTrackerStep = 0.00001f;
constexpr float kBelowRange = 0.001f;  // clamped depths stay just behind the range
constexpr float kDepthBias = 0.0045f;

// This frame's two lowest and two highest depths. The extremes are nudged
// inwards so an equal depth later counts as second.
void TrackDepth(float z) {
  using R = TileRenderer;
  if (z < R::fZSecondLowest) {
    if (z > R::fZLowest) {
      R::fZSecondLowest = z;
    } else if (z > -kTrackerLimit) {
      R::fZSecondLowest = R::fZLowest;
      R::fZLowest = z + kTrackerStep;
    }
  } else if (z > R::fZSecondHighest) {
    if (z < R::fZHighest) {
      R::fZSecondHighest = z;
    } else if (z < kTrackerLimit) {
      R::fZSecondHighest = R::fZHighest;
      R::fZHighest = z - kTrackerStep;
    }
  }
}

}  // namespace

void PolygonList::AddVertex(ScreenVertex& v) {
  using R = TileRenderer;
  v.x += 0.5f;
  v.y += 0.5f;
  v.rhw = *g_TileRendererLinks.pMaxVertexW * v.z * 0.5f;
  float z = v.z;
  // A NaN depth has no order: it must not reach the sort key or the range.
  if (!std::isnan(z)) {
    if (z > fDepthKey) fDepthKey = z;
    TrackDepth(z);
  }
  if (z < R::fZMin) {
    z = R::fZMin - kBelowRange;
  } else if (z > R::fZMax) {
    z = R::fZMax;
  }
  v.z = (z - R::fZMin) * R::fZScale + kDepthBias;

  ++uStripVertices;
  vertices.push_back(v);
  if (bJoinPending) {
    bJoinPending = 0;
    vertices.push_back(v);
  }
}

void PolygonList::EndStrip() {
  if (vertices.capacity() - vertices.size() < kStripEndRoom) vertices.reserve(vertices.capacity() + kGrowth);
  const ScreenVertex last = vertices.back();
  vertices.push_back(last);
  if (uStripVertices & 1) vertices.push_back(last);
  uStripVertices = 0;
  bJoinPending = 1;
}

PolygonList* PolygonListSet::FindOrCreate(const PolygonKey& key) {
  auto found = lists.find(key);
  if (found == lists.end()) found = lists.emplace(key, g_PolygonListPool.Take()).first;
  PolygonList* list = found->second;
  pCurrent = list;
  list->uLastUsedFrame = TileRenderer::uDepthFrame;
  if (list->vertices.empty()) {
    list->fDepthKey = kEmptyDepthKey;
    list->bJoinPending = 0;
    list->uStripVertices = 0;
  }
  return list;
}

PolygonList* PolygonListPool::Take() {
  if (free_.empty()) {
    storage_.push_back(std::make_unique<PolygonList>());
    free_.push_back(storage_.back().get());
  }
  PolygonList* list = free_.front();
  free_.pop_front();
  list->vertices.reserve(kListReserve);
  return list;
}

void TileRenderer::RecycleLists(PolygonListSet& set) {
  set.pCurrent = nullptr;
  set.pD3DDevice = g_TileRendererLinks.Device();
  for (auto it = set.lists.begin(); it != set.lists.end();) {
    PolygonList* list = it->second;
    if (list->uLastUsedFrame == uDepthFrame) {
      list->vertices.clear();
      ++it;
      continue;
    }
    if (list->vertices.capacity() > kListReserve) {
      std::vector<ScreenVertex>().swap(list->vertices);
    } else {
      list->vertices.clear();
    }
    // A list leaving its set no longer takes the parser's vertices.
    if (list == pCurrentList) pCurrentList = nullptr;
    g_PolygonListPool.Return(list);
    it = set.lists.erase(it);
  }
}
