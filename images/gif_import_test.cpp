// The LZW decoder on code streams written here, and GIF files from
// ImageMagick and giflib's gifbuild read as those programs read them.
#include "images/gif_import.h"

#include <gtest/gtest.h>

#include "images/image_oracle.h"

namespace {
using namespace image_oracle;

// Codes packed least significant bit first, each at its own width.
std::vector<uint8_t> PackCodes(const std::vector<std::pair<int, int>> &codes) {
  std::vector<uint8_t> bytes;
  uint32_t buffer = 0;
  int held = 0;
  for (auto [code, width] : codes) {
    buffer |= static_cast<uint32_t>(code) << held;
    held += width;
    while (held >= 8) {
      bytes.push_back(static_cast<uint8_t>(buffer));
      buffer >>= 8;
      held -= 8;
    }
  }
  if (held) bytes.push_back(static_cast<uint8_t>(buffer));
  return bytes;
}

// The image data: the code-size byte and the packed codes in sub-blocks.
std::vector<uint8_t> ImageData(int codeSize, const std::vector<uint8_t> &packed) {
  std::vector<uint8_t> data{static_cast<uint8_t>(codeSize)};
  for (size_t at = 0; at < packed.size(); at += 255) {
    const size_t n = std::min<size_t>(255, packed.size() - at);
    data.push_back(static_cast<uint8_t>(n));
    data.insert(data.end(), packed.begin() + at, packed.begin() + at + n);
  }
  data.push_back(0);
  return data;
}

// Runs the decoder over data at the start of a memory file.
class LzwProbe : public RestImport {
 public:
  int Decode(const std::vector<uint8_t> &data, int width, int height, int bits, bool interlaced) {
    CImageReader reader;
    reader.SetMemoryFile(new CMemFile(const_cast<BYTE *>(data.data()), static_cast<UINT>(data.size())));
    reader.ReadLength();
    m_reader = &reader;
    Seek(0, 0);
    if (!CreateDib(bits, 1 << bits, width, height)) return -100;
    const int result = DecodeGif(width, height, bits, interlaced);
    m_reader = nullptr;
    return result;
  }
  std::vector<uint8_t> Row(int row) { return std::vector<uint8_t>(RowAt(row), RowAt(row) + m_stride); }
};

TEST(GifLzw, CodeSizeByteOutsideTwoToNineIsRefused) {
  const std::vector<uint8_t> codes = PackCodes({{4, 3}, {1, 3}, {5, 3}});
  struct Case {
    const char *name;
    std::vector<uint8_t> data;
    int result;
  } cases[] = {
      {"size 2", ImageData(2, codes), 0},
      {"size 1", ImageData(1, codes), 11},
      {"size 10", ImageData(10, codes), 11},
      {"no code-size byte", {}, 2},
      {"data ending before the end code", std::vector<uint8_t>{2, 1, codes[0]}, -1},
  };
  for (const Case &c : cases) {
    LzwProbe probe;
    EXPECT_EQ(probe.Decode(c.data, 1, 1, 8, false), c.result) << c.name;
  }
}

TEST(GifLzw, RowsArePackedAndPlacedInInterlaceOrder) {
  // Width 9 at 1 bit: two bytes, the ninth pixel in the top bit of the second.
  LzwProbe wide;
  // The table reaches 8 entries after the fourth code, and codes grow to 4 bits.
  ASSERT_EQ(wide.Decode(ImageData(2, PackCodes({{4, 3}, {1, 3}, {0, 3}, {1, 3}, {0, 4}, {1, 4}, {0, 4}, {1, 4}, {0, 4},
                                                 {1, 4}, {5, 4}})),
                        9, 1, 1, false),
            0);
  EXPECT_EQ(wide.Row(0), (std::vector<uint8_t>{0xAA, 0x80, 0, 0}));

  // Three interlaced rows of one pixel each, data 1, 2, 3: rows 0, 2, 1.
  LzwProbe interlaced;
  ASSERT_EQ(interlaced.Decode(ImageData(2, PackCodes({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 4}})), 1, 3, 8, true), 0);
  EXPECT_EQ(interlaced.Row(0)[0], 1);
  EXPECT_EQ(interlaced.Row(2)[0], 2);
  EXPECT_EQ(interlaced.Row(1)[0], 3);

  // A fourth row after the last pass is an error; non-interlaced extra rows are ignored.
  LzwProbe extra;
  EXPECT_EQ(extra.Decode(ImageData(2, PackCodes({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 4}, {5, 4}})), 1, 3, 8, true), -1);
  LzwProbe plain;
  EXPECT_EQ(plain.Decode(ImageData(2, PackCodes({{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 4}, {5, 4}})), 1, 3, 8, false), 0);
}

TEST(GifLzw, OneUndefinedCodeIsToleratedTheSecondFails) {
  // After clear and 1, the next free code is 6; code 7 is beyond it.
  LzwProbe once;
  EXPECT_EQ(once.Decode(ImageData(2, PackCodes({{4, 3}, {1, 3}, {7, 3}, {5, 4}})), 4, 1, 8, false), 0);
  EXPECT_EQ(once.Row(0), (std::vector<uint8_t>{1, 1, 1, 0}));
  // The entry made after it points at code 7, never written: it expands to a root.
  LzwProbe after;
  EXPECT_EQ(after.Decode(ImageData(2, PackCodes({{4, 3}, {1, 3}, {7, 3}, {7, 3}, {5, 4}})), 8, 1, 8, false), 0);
  LzwProbe twice;
  EXPECT_EQ(twice.Decode(ImageData(2, PackCodes({{4, 3}, {1, 3}, {7, 3}, {15, 4}, {5, 4}})), 8, 1, 8, false), -1);
}

TEST(GifLzw, FullTableFreezesAndKeepsDecoding) {
  // Code 0 followed by ever longer runs of zeros fills the table without a
  // clear code; after 4096 entries codes still expand through it.
  std::vector<std::pair<int, int>> codes{{256, 9}, {0, 9}};
  int nextFree = 258, width = 9;
  size_t pixels = 1;
  for (int code = 258; nextFree < 4096; ++code) {
    codes.push_back({code, width});
    pixels += code - 256;
    ++nextFree;
    if (nextFree == (1 << width) && width < 12) ++width;
  }
  codes.push_back({4095, 12});
  pixels += 4095 - 256;
  codes.push_back({257, 12});
  const int side = 4096;
  const int rows = static_cast<int>((pixels + side - 1) / side);
  LzwProbe probe;
  ASSERT_EQ(probe.Decode(ImageData(8, PackCodes(codes)), side, rows, 8, false), 0);
  // Everything decoded is palette index 0, including the last code's run.
  for (int row = 0; row < rows; ++row) EXPECT_EQ(probe.Row(row), std::vector<uint8_t>(side, 0)) << row;
}

struct GifCase {
  const char *name;
  std::string make;  // the command writing f.gif in the scratch folder
  int bits;
};

TEST(GifImport, OracleFilesDecodeToTheOraclesPixels) {
  REQUIRE_ORACLE("convert");
  REQUIRE_ORACLE("gifbuild");
  const std::string gif87Text =
      "screen width 5\nscreen height 3\nscreen map\nrgb 10 20 30 is a\nrgb 200 100 50 is b\nend\n"
      "image\nimage map\nrgb 1 2 3 is c\nrgb 4 5 6 is d\nrgb 7 8 9 is e\nrgb 250 240 230 is f\nend\n"
      "image bits 5 by 3\ncdefc\nffeed\ncccdf\n";
  const GifCase cases[] = {
      {"2 colours", "convert rose: -colors 2 f.gif", 1},
      {"16 colours", "convert rose: -colors 16 f.gif", 4},
      {"200 colours", "convert rose: -colors 200 f.gif", 8},
      {"interlaced", "convert rose: -colors 64 -interlace GIF f.gif", 8},
      {"local table without extensions", "printf '" + gif87Text + "' | gifbuild > f.gif", 4},
  };
  for (const GifCase &c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    ASSERT_EQ(RunTool("cd '" + scratch.Path("") + "' && " + c.make), 0);
    const std::string file = scratch.Path("f.gif");
    Loaded loaded = LoadImageFile(file);
    ASSERT_EQ(loaded.code, kImageGif);
    ASSERT_EQ(loaded.loadResult, 0);
    EXPECT_EQ(loaded.viewer->Dib()->biBitCount, c.bits);
    EXPECT_SAME_PIXELS(DibRgb(*loaded.viewer), MagickRgb(file), loaded.viewer->Width());
  }
}

TEST(GifImport, FrameDelaysAndTransparency) {
  REQUIRE_ORACLE("gifbuild");
  auto frames = [](int delay0, int delay1, int delay2, int transparent) {
    std::string description = "screen width 2\nscreen height 2\nscreen map\nrgb 0 0 0 is a\nrgb 255 255 255 is b\nend\n";
    for (int delay : {delay0, delay1, delay2})
      description += "graphics control\ndisposal mode 0\ndelay " + std::to_string(delay) + "\ntransparent index " +
              std::to_string(transparent) + "\nend\nimage\nimage bits 2 by 2\nab\nba\n";
    return description;
  };
  struct Case {
    const char *name;
    std::string description;
    std::vector<int> delays;  // GetFrameDelay at frame index 0, 1, 2
    int isVector;
  } cases[] = {
      {"every delay 0", frames(0, 0, 0, -1), {1100, 1000, 1000}, 1},
      // The array holds the last frame's delay first: entry 2 is frame 1's.
      {"300 at a later frame", frames(0, 300, 0, -1), {1100, 1000, 3050}, 1},
      {"transparent", frames(0, 0, 0, 1), {1100, 1000, 1000}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    WriteText(scratch.Path("f.txt"), c.description);
    ASSERT_EQ(RunTool("gifbuild '" + scratch.Path("f.txt") + "' > '" + scratch.Path("f.gif") + "'"), 0);
    Loaded loaded = LoadImageFile(scratch.Path("f.gif"));
    ASSERT_EQ(loaded.loadResult, 0);
    auto *gif = static_cast<CGifImport *>(loaded.viewer.get());
    EXPECT_EQ(gif->FrameCount(), 3);
    EXPECT_EQ(gif->IsVector(), c.isVector);
    for (size_t frame = 0; frame < c.delays.size(); ++frame) {
      gif->SetFrameIndex(static_cast<int>(frame));
      EXPECT_EQ(gif->GetFrameDelay(), c.delays[frame]) << frame;
    }
  }
}

TEST(GifImport, SingleImageIsNotAnimated) {
  REQUIRE_ORACLE("convert");
  Scratch scratch;
  ASSERT_EQ(RunTool("convert -size 3x3 xc:blue '" + scratch.Path("f.gif") + "'"), 0);
  Loaded loaded = LoadImageFile(scratch.Path("f.gif"));
  ASSERT_EQ(loaded.loadResult, 0);
  EXPECT_FALSE(loaded.viewer->Animated());
  EXPECT_EQ(loaded.viewer->GetFrameDelay(), 0);
}

}  // namespace
