// The configuration dialog's background picture: a JPEG embedded in the
// library, decoded once with libjpeg.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint8_t g_pictureJpeg[];
extern const size_t g_pictureJpegSize;

// Decodes an in-memory JPEG of exactly width x height pixels into 24-bit BGR
// rows, top to bottom, `stride` bytes apart. Never reads outside the `size`
// bytes of `data`. False, with `dest` possibly part written, when the data is
// not such a picture or is damaged anywhere (libjpeg would have patched it
// over); the process goes on either way.
bool DecodePicture(const uint8_t* data, uint8_t* dest, size_t size, size_t stride, int width, int height);
