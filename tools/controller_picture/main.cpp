// controller_picture OUTPUT.cpp [PICTURE.jpg]: draws the controller picture,
// encodes it as a baseline JPEG and writes it as the C++ byte array the
// input plug-in embeds (and, when asked, as a .jpg file to look at).
// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <string>
#include <vector>

#include "InputIntf/config_dialog.h"
#include "host/atomic_file.h"
#include "tools/controller_picture/controller_drawing.h"

namespace {

constexpr int kQuality = 92;
constexpr int kBytesPerLine = 16;

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb, int width, int height) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kQuality, TRUE);  // baseline tables
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<size_t>(cinfo.next_scanline) * width * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

std::string ArraySource(const std::vector<uint8_t>& jpeg) {
  std::string text =
      "// The configuration dialog's picture, a baseline JPEG written by\n"
      "// tools/controller_picture from its drawing. Do not edit; run the tool again.\n"
      "#include \"InputIntf/dialog_picture.h\"\n\n"
      "const uint8_t g_pictureJpeg[] = {";
  for (size_t i = 0; i < jpeg.size(); ++i) {
    text += i % kBytesPerLine == 0 ? "\n    " : " ";
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X,", jpeg[i]);
    text += hex;
  }
  text += "\n};\n\nconst size_t g_pictureJpegSize = sizeof g_pictureJpeg;\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: controller_picture OUTPUT.cpp [PICTURE.jpg]\n");
    return 2;
  }
  const std::vector<uint8_t> jpeg =
      EncodeJpeg(DrawController(kPictureWidth, kPictureHeight), kPictureWidth, kPictureHeight);
  // Whole or not at all: a cut source would build, or be committed.
  const std::string source = ArraySource(jpeg);
  if (!host::WriteWholeFile(argv[1], source.data(), source.size())) return 1;
  if (argc == 3 && !host::WriteWholeFile(argv[2], jpeg.data(), jpeg.size())) return 1;
  return 0;
}
