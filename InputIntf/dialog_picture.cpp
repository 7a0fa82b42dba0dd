#include "InputIntf/dialog_picture.h"

// jpeglib.h needs size_t and FILE declared first.
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <utility>

namespace {

constexpr int kComponents = 3;

// libjpeg's own error exit ends the process; this one jumps back into
// DecodePicture, which gives up on the picture.
struct PictureError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void PictureErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<PictureError*>(cinfo->err)->jump, 1);
}

// Warnings are counted (num_warnings) and judged by DecodePicture, not printed.
void PictureOutputMessage(j_common_ptr) {}

// The memory block as libjpeg's source.
struct PictureSource {
  jpeg_source_mgr manager;
  const uint8_t* data;
  size_t size;
};

const JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};

void PictureInitSource(j_decompress_ptr cinfo) {
  const auto* source = reinterpret_cast<PictureSource*>(cinfo->src);
  cinfo->src->next_input_byte = source->data;
  cinfo->src->bytes_in_buffer = source->size;
}

// Asked for more only when the data ran out before the picture did: the
// reader gets an end-of-image marker, so it stops instead of reading on, and
// the warning marks the picture as damaged.
boolean PictureFillInputBuffer(j_decompress_ptr cinfo) {
  WARNMS(cinfo, JWRN_JPEG_EOF);
  cinfo->src->next_input_byte = kEndOfImage;
  cinfo->src->bytes_in_buffer = sizeof kEndOfImage;
  return TRUE;
}

// A segment length from the data can point past its end: skip to the end at
// most, and the next read takes the end-of-image marker.
void PictureSkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = cinfo->src;
  const size_t skip = std::min(static_cast<size_t>(count), source->bytes_in_buffer);
  source->next_input_byte += skip;
  source->bytes_in_buffer -= skip;
}

void PictureTermSource(j_decompress_ptr) {}

// Reads the rows into dest as BGR; false when the picture is not what the
// caller expects. libjpeg errors leave through PictureErrorExit.
bool ReadPicture(jpeg_decompress_struct* cinfo, uint8_t* dest, size_t stride, int width, int height) {
  jpeg_read_header(cinfo, TRUE);
  if (cinfo->image_width != static_cast<JDIMENSION>(width) || cinfo->image_height != static_cast<JDIMENSION>(height))
    return false;
  cinfo->out_color_space = JCS_RGB;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_components != kComponents) return false;
  while (cinfo->output_scanline < cinfo->output_height) {
    uint8_t* row = dest + cinfo->output_scanline * stride;
    JSAMPROW rows[1] = {row};
    jpeg_read_scanlines(cinfo, rows, 1);
    for (int x = 0; x < width; ++x) std::swap(row[x * kComponents], row[x * kComponents + 2]);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

bool DecodePicture(const uint8_t* data, uint8_t* dest, size_t size, size_t stride, int width, int height) {
  if (data == nullptr || dest == nullptr || width <= 0 || height <= 0 ||
      stride < static_cast<size_t>(width) * kComponents)
    return false;
  jpeg_decompress_struct cinfo = {};  // so that an error in creating it finds nothing to free
  PictureError error;
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = PictureErrorExit;
  error.manager.output_message = PictureOutputMessage;
  PictureSource source = {};
  source.manager.init_source = PictureInitSource;
  source.manager.fill_input_buffer = PictureFillInputBuffer;
  source.manager.skip_input_data = PictureSkipInputData;
  source.manager.resync_to_restart = jpeg_resync_to_restart;
  source.manager.term_source = PictureTermSource;
  source.data = data;
  source.size = size;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.src = &source.manager;
  const bool read = ReadPicture(&cinfo, dest, stride, width, height);
  const bool clean = read && error.manager.num_warnings == 0;
  jpeg_destroy_decompress(&cinfo);
  return clean;
}
