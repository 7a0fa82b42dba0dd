// The tile accelerator's input: 32-byte parameters as the guest sends them,
// and the pre-transformed vertex both renderers build from them.
#pragma once

#include <bit>
#include <cstdint>

// One 32-byte block of the parameter stream: eight little-endian words.
// w0 is the parameter control word (PCW); a 64-byte parameter arrives as
// two consecutive blocks.
struct TaParam {
  uint32_t w[8];

  float Float(uint32_t k) const { return std::bit_cast<float>(w[k]); }

  // PCW fields.
  uint32_t ParamType() const { return w[0] >> 29; }              // bits 31-29
  bool EndOfStrip() const { return (w[0] >> 28) & 1; }           // bit 28 (vertices)
  uint32_t ListType() const { return (w[0] >> 24) & 7; }         // bits 26-24
  bool TwoVolumes() const { return (w[0] >> 6) & 1; }            // bit 6
  uint32_t ColorType() const { return (w[0] >> 4) & 3; }         // bits 5-4
  bool Textured() const { return (w[0] >> 3) & 1; }              // bit 3
  bool Offset() const { return (w[0] >> 2) & 1; }                // bit 2
  bool Uv16() const { return w[0] & 1; }                         // bit 0
};
static_assert(sizeof(TaParam) == 32, "a parameter block is 32 bytes");

constexpr uint32_t kTaBlockBytes = sizeof(TaParam);

// Parameter types (PCW bits 31-29).
enum TaParamType : uint32_t {
  E_PARAM_END_OF_LIST = 0,
  E_PARAM_USER_TILE_CLIP = 1,
  E_PARAM_OBJECT_LIST_SET = 2,
  E_PARAM_RESERVED_3 = 3,
  E_PARAM_POLYGON = 4,  // polygon or modifier-volume header
  E_PARAM_SPRITE = 5,
  E_PARAM_RESERVED_6 = 6,
  E_PARAM_VERTEX = 7,
};

// List types (PCW bits 26-24); 5-7 name no list.
enum TaListType : uint32_t {
  E_LIST_OPAQUE = 0,
  E_LIST_OPAQUE_MODIFIER = 1,
  E_LIST_TRANSLUCENT = 2,
  E_LIST_TRANSLUCENT_MODIFIER = 3,
  E_LIST_PUNCH_THROUGH = 4,
};
constexpr uint32_t kTaListTypes = 5;

// Colour types (PCW bits 5-4).
enum TaColorType : uint32_t {
  E_COLOR_PACKED = 0,
  E_COLOR_FLOAT = 1,
  E_COLOR_INTENSITY_NEW_FACE = 2,
  E_COLOR_INTENSITY_PREVIOUS_FACE = 3,
};

// The next header or object list set takes its list type from its own PCW.
// Both renderers' parsers share it.
inline bool g_bTaNewList = false;

// A pre-transformed vertex as the device draws it (position with rhw,
// diffuse, specular, one texture coordinate pair). Uploaded raw.
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t uDiffuse;   // ARGB
  uint32_t uSpecular;  // ARGB, the offset colour
  float u, v;
};
static_assert(sizeof(ScreenVertex) == 32, "vertices are uploaded as 32-byte records");
