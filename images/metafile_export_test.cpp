// The placeable metafile written from a clipboard picture and the text
// placeholder sent to browsers, read back through the image readers.
#include "images/metafile_export.h"

#include <gtest/gtest.h>

#include "foundation/file_name.h"
#include "images/image_oracle.h"
#include "images/image_saving.h"
#include "platform/win32/kernel/file_management.h"

namespace {
using namespace image_oracle;

// Checks WriteMetafilePictAsWmf by the bytes it writes and then by loading the file again, and
// MakeTextPlaceholderImage by loading the picture whose name it returns. RecordedRectangle
// supplies a new memory metafile for each case, and the case deletes it at its end, because the
// export only copies the bits out and leaves the handle with its caller. The placeholder gets its
// name from the function, outside any Scratch, so that test deletes the file itself.
HMETAFILE RecordedRectangle() {
  HDC record = CreateMetaFile(nullptr);
  SetWindowExtEx(record, 100, 100, nullptr);
  Rectangle(record, 10, 10, 90, 90);
  return CloseMetaFile(record);
}

TEST(MetafileExport, ClipboardPicturesGetThePlaceableHeader) {
  struct Case {
    const char *name;
    // In 0.01 mm, while the box is in 1/1440 inch: 5080 * 72 / 127 = 2880.
    LONG xExt, yExt;
    int right, bottom;
  } cases[] = {
      {"zero extents: one inch square", 0, 0, 1440, 1440},
      {"one zero extent", 2540, 0, 1440, 1440},
      {"2 x 1 inches", 5080, 2540, 2880, 1440},
      {"negative extents (isotropic hints) count by size", -5080, -2540, 2880, 1440},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    const std::string wmf = scratch.Path("p.wmf");
    METAFILEPICT picture{MM_ANISOTROPIC, c.xExt, c.yExt, RecordedRectangle()};
    ASSERT_EQ(WriteMetafilePictAsWmf(&picture, wmf.c_str()), 1);
    const std::vector<uint8_t> file = ReadBytes(wmf);
    ASSERT_GT(file.size(), 22u);
    // Words are stored low byte first; word 10, the checksum, is bytes 20 and 21 and ends the
    // 22-byte header.
    auto word = [&](int i) { return static_cast<uint16_t>(file[2 * i] | file[2 * i + 1] << 8); };
    // The 32-bit key takes two words, low one first; the box's right and bottom are words 5 and 6.
    const uint16_t expected[10] = {0xCDD7, 0x9AC6, 0, 0, 0, uint16_t(c.right), uint16_t(c.bottom), 1440, 0, 0};
    uint16_t checksum = 0;
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(word(i), expected[i]) << "word " << i;
      checksum ^= expected[i];
    }
    EXPECT_EQ(word(10), checksum);
    Loaded back = LoadImageFile(wmf);
    EXPECT_EQ(back.code, kImageWmf);
    ASSERT_EQ(back.loadResult, 0);
    // At 96 pixels an inch.
    EXPECT_EQ(back.viewer->Width(), c.right * 96 / 1440);
    EXPECT_EQ(back.viewer->Height(), c.bottom * 96 / 1440);
    DeleteMetaFile(picture.hMF);
  }
  EXPECT_EQ(WriteMetafilePictAsWmf(nullptr, "/tmp/never.wmf"), 0);
}

TEST(MetafileExport, ThePlaceholderIsABrowserImageOfItsColour) {
  CFileName out;
  ASSERT_TRUE(MakeTextPlaceholderImage(out, "no image", 0xC0C0C0));
  EXPECT_TRUE(IsWebImageFile(out));
  Loaded image = LoadImageFile(static_cast<const char *>(out));
  ASSERT_EQ(image.loadResult, 0);
  // Square but for the rounding of the frame through hundredths of a millimetre.
  EXPECT_NEAR(image.viewer->Width(), image.viewer->Height(), 1);
  EXPECT_GT(image.viewer->Width(), 8);
  const std::vector<uint8_t> rgb = DibRgb(*image.viewer);
  size_t grey = 0;
  // The colour is 192 in each channel, and the limits of 176 and 208 leave room for small shifts
  // in the conversion.
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) grey += rgb[i] > 0xB0 && rgb[i] < 0xD0 && rgb[i + 1] > 0xB0 && rgb[i + 2] < 0xD0;
  // Three bytes make a pixel and a quarter of the pixels must be grey: 80 x 80 pixels are 19200
  // bytes, so more than 1600. The frame and the text take up part of the rest.
  EXPECT_GT(grey, rgb.size() / 3 / 4) << "the square is not mostly the colour";
  EXPECT_TRUE(DeleteFileA(out));
}

}  // namespace
