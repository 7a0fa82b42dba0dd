// The dialog's embedded picture: decoded with our memory source it gives the
// drawing (size, colours where the drawing put them) exactly as libjpeg's
// own djpeg decodes the same bytes; damaged pictures fail without ending the
// process and without a read outside their bytes; the generator still makes
// the bytes that are embedded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "InputIntf/config_dialog.h"
#include "InputIntf/dialog_picture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Pixels = std::vector<uint8_t>;

const std::vector<uint8_t> kEmbedded(g_pictureJpeg, g_pictureJpeg + g_pictureJpegSize);

// Decodes a copy of exactly these bytes on the heap, so that the sanitizer
// build sees any read past them.
bool Decode(const std::vector<uint8_t>& jpeg, Pixels* pixels, int width = kPictureWidth, int height = kPictureHeight) {
  const std::unique_ptr<uint8_t[]> data(new uint8_t[jpeg.size()]);
  std::copy(jpeg.begin(), jpeg.end(), data.get());
  pixels->assign(static_cast<size_t>(height) * kPictureStride, 0);
  return DecodePicture(data.get(), pixels->data(), jpeg.size(), kPictureStride, width, height);
}

struct Bgr {
  int b, g, r;
};

Bgr At(const Pixels& pixels, int x, int y) {
  const uint8_t* p = &pixels[static_cast<size_t>(y) * kPictureStride + x * 3];
  return {p[0], p[1], p[2]};
}

TEST(DialogPicture, EmbeddedPictureDecodesToTheDrawing) {
  Pixels pixels;
  ASSERT_TRUE(Decode(kEmbedded, &pixels));
  // Where the drawing put paper, body, ink and the four face buttons (the
  // encoder moves flat colours by a few steps at most).
  const struct {
    const char* what;
    int x, y;
    Bgr colour;
  } kPoints[] = {
      {"paper, top left", 2, 2, {255, 255, 255}},
      {"paper, bottom right", 470, 310, {255, 255, 255}},
      {"body", 215, 160, {244, 239, 236}},
      {"A, red", 315, 214, {84, 84, 226}},
      {"B, blue", 337, 192, {226, 120, 84}},
      {"X, yellow", 293, 192, {70, 200, 236}},
      {"Y, green", 315, 170, {110, 180, 84}},
      {"outline at the body's left edge", 85, 125, {74, 46, 38}},
  };
  constexpr int kTolerance = 12;
  for (const auto& point : kPoints) {
    const Bgr got = At(pixels, point.x, point.y);
    EXPECT_NEAR(got.b, point.colour.b, kTolerance) << point.what;
    EXPECT_NEAR(got.g, point.colour.g, kTolerance) << point.what;
    EXPECT_NEAR(got.r, point.colour.r, kTolerance) << point.what;
  }
  // CreateDialogPicture keeps the same decode for the dialog.
  CreateDialogPicture();
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), DialogPicture()));
}

// djpeg reads the file through libjpeg's own file source; its RGB output,
// red and blue swapped, must be our BGR rows byte for byte.
TEST(DialogPicture, MatchesDjpegByteForByte) {
  TempWorkingDir dir;
  WriteFileBytes("picture.jpg", kEmbedded);
  ASSERT_EQ(RunProcess({"/usr/bin/djpeg", "-ppm", "-outfile", "picture.ppm", "picture.jpg"}).exitCode, 0);
  const std::vector<uint8_t> ppm = ReadFileBytes("picture.ppm");
  const std::string header = "P6\n480 320\n255\n";
  ASSERT_GT(ppm.size(), header.size());
  ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + header.size()), header);
  Pixels rgb(ppm.begin() + header.size(), ppm.end());
  ASSERT_EQ(rgb.size(), static_cast<size_t>(kPictureHeight) * kPictureStride);
  for (size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  Pixels pixels;
  ASSERT_TRUE(Decode(kEmbedded, &pixels));
  EXPECT_TRUE(pixels == rgb);
}

TEST(DialogPicture, DamagedPicturesFailCleanly) {
  auto truncated = [](size_t size) { return std::vector<uint8_t>(kEmbedded.begin(), kEmbedded.begin() + size); };
  // The APP0 segment's length (bytes 4-5) pointing far past the end: the skip
  // over it must stop at the end of the data.
  std::vector<uint8_t> longSegment = truncated(200);
  ASSERT_EQ(longSegment[2], 0xFF);
  ASSERT_EQ(longSegment[3], 0xE0);
  longSegment[4] = 0xFF;
  longSegment[5] = 0xF0;
  std::vector<uint8_t> garbage(4096);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);
  std::vector<uint8_t> noisyScan = kEmbedded;
  for (size_t i = kEmbedded.size() / 2; i < kEmbedded.size() / 2 + 64; ++i) noisyScan[i] = 0xFF;

  const struct {
    const char* what;
    std::vector<uint8_t> jpeg;
  } kCases[] = {
      {"empty", {}},
      {"only the start marker", truncated(2)},
      {"cut in the headers", truncated(100)},
      {"cut in the scan", truncated(kEmbedded.size() / 2)},
      {"cut before the end marker", truncated(kEmbedded.size() - 2)},
      {"a segment longer than the data", longSegment},
      {"not a JPEG", garbage},
      {"markers in the scan", noisyScan},
  };
  for (const auto& c : kCases) {
    Pixels pixels;
    EXPECT_FALSE(Decode(c.jpeg, &pixels)) << c.what;
  }
  Pixels pixels;
  EXPECT_FALSE(Decode(kEmbedded, &pixels, kPictureWidth / 2, kPictureHeight)) << "another size";
  EXPECT_TRUE(Decode(kEmbedded, &pixels)) << "the whole picture after the failures";
}

// The embedded bytes are the generator's: a change to the drawing needs the
// array written again.
TEST(DialogPicture, GeneratorMakesTheEmbeddedBytes) {
  TempWorkingDir dir;
  const std::string tool = std::string(VELORUND_BINARY_DIR) + "/bin/controller_picture";
  ASSERT_EQ(RunProcess({tool, "array.cpp", "picture.jpg"}).exitCode, 0);
  EXPECT_TRUE(ReadFileBytes("picture.jpg") == kEmbedded)
      << "run: build/bin/controller_picture InputIntf/dialog_picture_data.cpp";
}

}  // namespace
