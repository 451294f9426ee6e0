// Tiny files that declare huge pictures: each reader refuses them before it
// sets memory aside, a BMP cut short still loads unless it holds almost
// nothing of its rows, and the pixel limit follows its setting.
#include "images/picture_bounds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ALLOCATION_HOOKS 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

#include "foundation/settings_store.h"
#include "images/image_reader.h"
#include "images/image_viewer.h"
#include "platform/mfc/mem_file.h"
#include "platform/mfc/win_app.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// The largest single allocation while a file is read: where the sanitizer's
// allocator lets us watch, a reader that sets aside what the header declares
// shows here even when it then fails.
std::atomic<size_t> largestAllocation{0};
#ifdef VELMORA_ALLOCATION_HOOKS
void NoteAllocation(const volatile void *, size_t size) {
  for (size_t seen = largestAllocation; size > seen && !largestAllocation.compare_exchange_weak(seen, size);) {
  }
}
void NoteFree(const volatile void *) {}
struct AllocationWatch {
  AllocationWatch() { __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree); }
} allocationWatch;
constexpr bool kWatchingAllocations = true;
#else
constexpr bool kWatchingAllocations = false;
#endif
constexpr size_t kTinyFileCost = 50u << 20;

void Put16(std::vector<uint8_t> &bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
void Put32(std::vector<uint8_t> &bytes, size_t at, uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}
std::vector<uint8_t> Text(const std::string &text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A GIF of one image of width x height whose data is a few bytes.
std::vector<uint8_t> TinyGif(uint16_t width, uint16_t height, uint8_t screenBits) {
  std::vector<uint8_t> gif = Text("GIF89a");
  gif.resize(35, 0);
  Put16(gif, 6, width);
  Put16(gif, 8, height);
  gif[10] = screenBits;  // no global table; the depth of the image
  gif[13] = ',';
  Put16(gif, 18, width);
  Put16(gif, 20, height);
  gif[23] = 8;  // the code size
  gif[24] = 9;  // one sub-block of nine bytes
  gif[34] = ';';
  return gif;
}

// A BMP of 40-byte header whose rows (or RLE data) are `data` bytes.
std::vector<uint8_t> TinyBmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, size_t data,
                             size_t stored) {
  const uint32_t entries = bits <= 8 ? 1u << bits : 0;
  const uint32_t offset = 54 + 4 * entries;
  std::vector<uint8_t> bmp(offset + stored, 0);
  Put16(bmp, 0, 0x4D42);
  Put32(bmp, 2, static_cast<uint32_t>(bmp.size()));
  Put32(bmp, 10, offset);
  Put32(bmp, 14, 40);
  Put32(bmp, 18, static_cast<uint32_t>(width));
  Put32(bmp, 22, static_cast<uint32_t>(height));
  Put16(bmp, 26, 1);
  Put16(bmp, 28, bits);
  Put32(bmp, 30, compression);
  Put32(bmp, 34, static_cast<uint32_t>(data));
  return bmp;
}

// An ICO whose one entry declares `bytes` at offset 22.
std::vector<uint8_t> TinyIco(uint32_t bytes) {
  std::vector<uint8_t> ico(64, 0);
  Put16(ico, 2, 1);
  Put16(ico, 4, 1);
  ico[6] = 32;
  ico[7] = 32;
  Put16(ico, 10, 1);
  Put16(ico, 12, 8);
  Put32(ico, 14, bytes);
  Put32(ico, 18, 22);
  Put32(ico, 22, 40);
  return ico;
}

// A little-endian TIFF of one strip of 8-bit grey rows.
std::vector<uint8_t> TinyTiff(uint32_t width, uint32_t height, uint16_t compression) {
  std::vector<uint8_t> tiff(8 + 2 + 8 * 12 + 4 + 16, 0);
  tiff[0] = tiff[1] = 'I';
  Put16(tiff, 2, 42);
  Put32(tiff, 4, 8);
  Put16(tiff, 8, 8);
  const struct {
    uint16_t tag, type;
    uint32_t value;
  } entries[] = {{256, 4, width}, {257, 4, height}, {258, 3, 8},   {259, 3, compression},
                 {262, 3, 1},     {273, 4, 118},    {277, 3, 1},   {278, 4, height}};
  for (size_t i = 0; i < 8; ++i) {
    const size_t at = 10 + 12 * i;
    Put16(tiff, at, entries[i].tag);
    Put16(tiff, at + 2, entries[i].type);
    Put32(tiff, at + 4, 1);
    Put32(tiff, at + 8, entries[i].value);
  }
  return tiff;
}

// A PCX of 8 bits in one plane.
std::vector<uint8_t> TinyPcx(uint16_t width, uint16_t height) {
  std::vector<uint8_t> pcx(128 + 16 + 769, 0);
  pcx[0] = 10;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 8;
  Put16(pcx, 8, width - 1);
  Put16(pcx, 10, height - 1);
  pcx[65] = 1;
  Put16(pcx, 66, width);
  pcx[pcx.size() - 769] = 12;
  return pcx;
}

struct Outcome {
  int detected = -1;  // 0 when a reader took the file
  int loaded = -1;    // 0 when it loaded
  int width = 0, height = 0;
};

Outcome Read(const std::vector<uint8_t> &bytes) {
  Outcome outcome;
  CImageReader reader;
  reader.SetMemoryFile(new CMemFile(const_cast<BYTE *>(bytes.data()), static_cast<UINT>(bytes.size())));
  reader.ReadLength();
  int32_t code = 0;
  std::unique_ptr<CImageViewer> viewer;
  outcome.detected = reader.DetectFormat(code, &viewer);
  if (outcome.detected == 0 && viewer) {
    outcome.loaded = viewer->Load(reader, nullptr);
    if (outcome.loaded == 0 && viewer->Dib()) {
      outcome.width = viewer->Dib()->biWidth;
      outcome.height = viewer->Dib()->biHeight;
    }
  }
  return outcome;
}

TEST(PictureBounds, TinyFilesThatDeclareHugePicturesAreRefused) {
  struct Case {
    const char *name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"GIF of 16000 x 16000 in 35 bytes", TinyGif(16000, 16000, 7)},
      {"GIF of 9000 x 9000 in 35 bytes", TinyGif(9000, 9000, 7)},
      {"GIF of 1-bit 60000 x 60000 in 35 bytes", TinyGif(60000, 60000, 0)},
      {"ICO whose image claims 200 MB", TinyIco(200u << 20)},
      {"RLE8 BMP of 9000 x 9000 in 16 bytes", TinyBmp(9000, 9000, 8, BI_RLE8, 16, 16)},
      {"24-bit BMP of 5000 x 5000 in 70 bytes", TinyBmp(5000, 5000, 24, BI_RGB, 0, 16)},
      {"TIFF of 10000 x 10000 in 126 bytes", TinyTiff(10000, 10000, 1)},
      {"LZW TIFF of 60000 x 60000 in 126 bytes", TinyTiff(60000, 60000, 5)},
      {"PCX of 9000 x 9000 in 913 bytes", TinyPcx(9000, 9000)},
      {"XBM whose width wraps to 1", Text("#define a_width 4294967297\n#define a_height 1\n"
                                          "static char a_bits[] = {\n0x01 };\n")},
      {"XBM of 30000 x 30000 in a few bytes", Text("#define a_width 30000\n#define a_height 30000\n"
                                                   "static char a_bits[] = {\n0x01 };\n")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    largestAllocation = 0;
    const Outcome outcome = Read(c.file);
    EXPECT_NE(outcome.loaded, 0) << "loaded as " << outcome.width << " x " << outcome.height;
    if (kWatchingAllocations) EXPECT_LT(largestAllocation.load(), kTinyFileCost);
  }
}

TEST(PictureBounds, ABmpCutShortLoadsUnlessItHoldsUnderASixteenthOfItsRows) {
  // 64 rows of 64 bytes: four rows are a sixteenth.
  struct Case {
    size_t stored;
    bool loads;
  } cases[] = {{64 * 64, true}, {64 * 5, true}, {64 * 4, true}, {64 * 4 - 1, false}, {0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    const Outcome outcome = Read(TinyBmp(64, 64, 8, BI_RGB, 0, c.stored));
    EXPECT_EQ(outcome.loaded == 0, c.loads);
    if (c.loads) EXPECT_EQ(outcome.width, 64);
  }
}

TEST(PictureBounds, ThePixelLimitAndTheShortPartAreSettings) {
  CWinApp app;  // the settings file is the application's
  TempDir dir;
  const std::string ini = dir.write("VELMO.INI", "[Images]\nMaxPixels=1000\nShortBmpPart=2\n");
  ASSERT_TRUE(SetProfileFileName(ini.c_str()));
  EXPECT_EQ(PicturePixelLimit(), 1000u);
  EXPECT_EQ(Read(TinyBmp(40, 25, 8, BI_RGB, 0, 40 * 25)).loaded, 0);
  EXPECT_NE(Read(TinyBmp(40, 26, 8, BI_RGB, 0, 40 * 26)).loaded, 0) << "1040 pixels, above the limit";
  EXPECT_NE(Read(TinyBmp(40, 20, 8, BI_RGB, 0, 40 * 9)).loaded, 0) << "under half its rows";
  EXPECT_EQ(Read(TinyBmp(40, 20, 8, BI_RGB, 0, 40 * 10)).loaded, 0);
  SetProfileFileName("");
  EXPECT_EQ(PicturePixelLimit(), 100'000'000u) << "the default";
  EXPECT_EQ(ShortBmpPart(), 16u);
}

}  // namespace
