// PCX files from ImageMagick and PIL, and files of the depths they do not
// write made here, read as ImageMagick reads them.
#include "images/pcx_import.h"

#include <gtest/gtest.h>

#include "images/image_oracle.h"

namespace {
using namespace image_oracle;

struct PcxSpecimen {
  uint8_t version = 5, bits = 8, planes = 1;
  int width = 4, height = 2;
  int bytesPerLine = 4;
  std::vector<uint8_t> lines;  // bytes per line x planes per row, uncompressed
  bool palette256 = false;
  uint8_t paletteMark = 12;
};

// Every byte as a run of one, so that the data is plain run-length code.
std::vector<uint8_t> MakePcx(const PcxSpecimen &s) {
  std::vector<uint8_t> file(128, 0);
  file[0] = 10;
  file[1] = s.version;
  file[2] = 1;
  file[3] = s.bits;
  file[8] = static_cast<uint8_t>(s.width - 1);
  file[9] = static_cast<uint8_t>((s.width - 1) >> 8);
  file[10] = static_cast<uint8_t>(s.height - 1);
  for (int i = 0; i < 48; ++i) file[16 + i] = static_cast<uint8_t>(17 * i + 5);
  file[65] = s.planes;
  file[66] = static_cast<uint8_t>(s.bytesPerLine);
  for (uint8_t b : s.lines) {
    file.push_back(0xC1);
    file.push_back(b);
  }
  if (s.palette256) {
    file.push_back(s.paletteMark);
    for (int i = 0; i < 768; ++i) file.push_back(static_cast<uint8_t>(i * 3));
  }
  return file;
}

std::unique_ptr<CPcxImport> Decode(const std::vector<uint8_t> &file, int &headerResult, int &loadResult) {
  CImageReader reader;
  reader.SetMemoryFile(new CMemFile(const_cast<BYTE *>(file.data()), static_cast<UINT>(file.size())));
  reader.ReadLength();
  auto pcx = std::make_unique<CPcxImport>();
  headerResult = pcx->ReadHeader(reader);
  pcx->SetHeaderState(headerResult);
  loadResult = headerResult == 1 ? pcx->Load(reader, nullptr) : -1;
  return pcx;
}

TEST(PcxImport, OracleFilesDecodeToTheOraclesPixels) {
  REQUIRE_ORACLE("convert");
  struct Case {
    const char *name;
    std::string make;  // writes f.pcx
    int bits;
    bool needsPil;
  } cases[] = {
      {"ImageMagick, 200 colours", "convert rose: -colors 200 f.pcx", 8, false},
      // ImageMagick shows this file's 0 bits white; PIL and the format's
      // default palette black.
      {"PIL, black and white", "/usr/bin/python3 -c \"from PIL import Image; Image.open('r.png').convert('1').save('f.pcx')\"", 1, true},
      {"PIL, grey", "/usr/bin/python3 -c \"from PIL import Image; Image.open('r.png').convert('L').save('f.pcx')\"", 8, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsPil && RunTool("/usr/bin/python3 -c 'import PIL'") != 0) continue;
    Scratch scratch;
    ASSERT_EQ(RunTool("cd '" + scratch.Path("") + "' && convert rose: r.png && " + c.make), 0);
    Loaded loaded = LoadImageFile(scratch.Path("f.pcx"));
    ASSERT_EQ(loaded.code, kImagePcx);
    ASSERT_EQ(loaded.loadResult, 0);
    EXPECT_EQ(loaded.viewer->Dib()->biBitCount, c.bits);
    const std::vector<uint8_t> theirs = c.bits == 1 ? PilRgb(scratch.Path("f.pcx")) : MagickRgb(scratch.Path("f.pcx"));
    EXPECT_SAME_PIXELS(DibRgb(*loaded.viewer), theirs, loaded.viewer->Width());
  }
}

TEST(PcxImport, PlanarAndTwoBitFilesDecodeToTheOraclesPixels) {
  REQUIRE_ORACLE("convert");
  // 16 colours in four planes, 11 pixels wide: each plane's line is 2 bytes.
  PcxSpecimen planar;
  planar.bits = 1;
  planar.planes = 4;
  planar.width = 11;
  planar.height = 3;
  planar.bytesPerLine = 2;
  for (int i = 0; i < 3 * 4 * 2; ++i) planar.lines.push_back(static_cast<uint8_t>(i * 37 + 11));
  // 4 colours at 2 bits, 7 pixels wide (odd, so the last pixel stands alone).
  PcxSpecimen twoBit;
  twoBit.bits = 2;
  twoBit.width = 7;
  twoBit.height = 2;
  twoBit.bytesPerLine = 2;
  twoBit.lines = {0x1B, 0xE4, 0x6C, 0x93};
  for (auto [name, specimen] : {std::pair{"planar.pcx", &planar}, std::pair{"two-bit.pcx", &twoBit}}) {
    SCOPED_TRACE(name);
    Scratch scratch;
    WriteBytes(scratch.Path(name), MakePcx(*specimen));
    Loaded loaded = LoadImageFile(scratch.Path(name));
    ASSERT_EQ(loaded.code, kImagePcx);
    ASSERT_EQ(loaded.loadResult, 0);
    EXPECT_EQ(loaded.viewer->Dib()->biBitCount, 4);
    EXPECT_SAME_PIXELS(DibRgb(*loaded.viewer), MagickRgb(scratch.Path(name)), loaded.viewer->Width());
  }
  // The seventh pixel of the first row, alone in its byte: 0xE4's third pair, 1.
  int header = 0, load = 0;
  auto pcx = Decode(MakePcx(twoBit), header, load);
  ASSERT_EQ(load, 0);
  const uint8_t *top = pcx->Bits() + DibRowBytes(4, 7);
  EXPECT_EQ(top[3], 1 << 4);
}

TEST(PcxImport, BrokenFilesFailAndNothingIsWrittenPastARow) {
  PcxSpecimen good;
  good.lines.assign(8, 3);
  good.palette256 = true;
  PcxSpecimen badMark = good;
  badMark.paletteMark = 11;
  PcxSpecimen version0 = good;
  version0.version = 0;
  PcxSpecimen reversed = good;
  reversed.width = -3;  // xmax below xmin
  struct Case {
    const char *name;
    std::vector<uint8_t> file;
    int header, load;
  } cases[] = {
      {"version 5, 256 colours", MakePcx(good), 1, 0},
      {"palette without its mark", MakePcx(badMark), 1, 1},
      {"version 0 with 256 colours", MakePcx(version0), 0, -1},
      {"window turned round", MakePcx(reversed), 0, -1},
  };
  // A run of 5 where the line has 4 bytes left.
  std::vector<uint8_t> crossing = MakePcx(good);
  crossing[128] = 0xC5;
  // Data that ends in the first row.
  std::vector<uint8_t> shortData(crossing.begin(), crossing.begin() + 132);
  for (const Case &c : cases) {
    int header = 0, load = 0;
    Decode(c.file, header, load);
    EXPECT_EQ(header, c.header) << c.name;
    EXPECT_EQ(load, c.load) << c.name;
  }
  for (const auto &file : {crossing, shortData}) {
    int header = 0, load = 0;
    Decode(file, header, load);
    EXPECT_EQ(load, 1);
  }

  // Lines longer than the rows: 4 pixels in 12-byte lines go through the line buffer.
  PcxSpecimen wide;
  wide.bytesPerLine = 12;
  for (int i = 0; i < 24; ++i) wide.lines.push_back(static_cast<uint8_t>(i + 1));
  wide.palette256 = true;
  int header = 0, load = 0;
  auto pcx = Decode(MakePcx(wide), header, load);
  ASSERT_EQ(load, 0);
  EXPECT_EQ(std::vector<uint8_t>(pcx->Bits(), pcx->Bits() + 8), (std::vector<uint8_t>{13, 14, 15, 16, 1, 2, 3, 4}));

  // A monochrome file's header colours are not used.
  PcxSpecimen mono;
  mono.bits = 1;
  mono.width = 8;
  mono.bytesPerLine = 1;
  mono.lines = {0xF0, 0x0F};
  pcx = Decode(MakePcx(mono), header, load);
  ASSERT_EQ(load, 0);
  const auto *table = reinterpret_cast<const RGBQUAD *>(pcx->Dib() + 1);
  EXPECT_EQ(table[0].rgbRed + table[0].rgbGreen + table[0].rgbBlue, 0);
  EXPECT_EQ(table[1].rgbRed & table[1].rgbGreen & table[1].rgbBlue, 255);
}

}  // namespace
