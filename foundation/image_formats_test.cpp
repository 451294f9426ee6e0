// Image formats told by their first bytes, and the file types they give.
#include "foundation/image_formats.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/file_types.h"

namespace {

// Taking ints lets the cases list values above 127, such as 0xFF, without a narrowing error in the
// braces; the cast keeps the low byte, and a 0 becomes a real character of the string.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TEST(ImageFormats, DataIsToldByItsSignature) {
  // Two letters and twelve zeros put the header size at offset 14, where 40, 0, 0, 0 reads as 40;
  // the 18 bytes in all are the fewest IsBmp accepts.
  const std::string bmpHead = "BM" + std::string(12, '\0') + Bytes({40, 0, 0, 0});
  struct Case {
    std::string data;
    ImageFormat format;
  } cases[] = {
      {Bytes({0x0A, 5, 1, 8}), kImagePcx},
      {Bytes({0x0A, 1, 1, 8}), kImageNone},  // no PCX version 1
      {Bytes({0x0A, 5, 0, 8}), kImageNone},  // not run-length encoded
      {Bytes({0x0A, 5, 1, 3}), kImageNone},  // no 3-bit depth
      {bmpHead, kImageBmp},
      {"BM" + std::string(12, '\0') + Bytes({12, 0, 0, 0}), kImageBmp},
      {"BM" + std::string(12, '\0') + Bytes({41, 0, 0, 0}), kImageNone},
      {"BM", kImageNone},  // too short for its header
      {Bytes({'I', 'I', 42, 0}), kImageTiff},
      {Bytes({'M', 'M', 0, 42}), kImageTiff},
      {Bytes({'I', 'I', 0, 42}), kImageNone},
      {Bytes({0xFF, 0xD8, 0xFF, 0xE0}), kImageJpeg},
      {Bytes({0xFF, 0xD8, 0x00}), kImageNone},
      {"GIF87a", kImageGif},
      {"GIF89a....", kImageGif},
      {"GIF90a", kImageNone},
      {"plain text", kImageNone},
      {"", kImageNone},
  };
  for (const Case &c : cases)
    EXPECT_EQ(DetectImageFormat(reinterpret_cast<const uint8_t *>(c.data.data()), c.data.size()), c.format)
        << testing::PrintToString(c.data);
  // The size claims ten bytes, so this passes only while the null test comes before the signature
  // checks.
  EXPECT_EQ(DetectImageFormat(nullptr, 10), kImageNone);
}

TEST(ImageFormats, EachFormatHasTheExtensionOfItsFiles) {
  struct Case {
    // A plain integer rather than ImageFormat, so that 99, which no enumerator has, can be listed;
    // 3 and 4 have enumerators but reach the same default case, hence ".bmp".
    int32_t format;
    const char *extension;
  } cases[] = {{kImagePcx, ".pcx"}, {kImageBmp, ".bmp"}, {kImageTiff, ".tif"}, {kImageJpeg, ".jpg"},
               {kImageGif, ".gif"}, {kImageNone, ""},    {3, ".bmp"},          {4, ".bmp"},
               {kImageWmf, ".wmf"}, {kImageEps, ".eps"}, {kImageEmf, ".emf"}, {kImageXbm, ".xbm"}, {99, ".bmp"}};
  for (const Case &c : cases) EXPECT_STREQ(GetFileTypeExtension(ImageFormatToFileType(c.format)), c.extension) << c.format;
}

}  // namespace
