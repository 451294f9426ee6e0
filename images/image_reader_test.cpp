// The reader over its sources and the format search.
#include "images/image_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/foundation_test_support.h"
#include "foundation/resource_library.h"
#include "images/image_oracle.h"
#include "platform/win32/kernel/file_management.h"
#include "tests/support/foundation/fake_field_services.h"

namespace {
using namespace image_oracle;

// A 2 x 1 8-bit BMP and a 1 x 1 GIF, small enough to write by hand.
std::vector<uint8_t> TinyBmp() {
  // The sum is 54 bytes of headers, 8 for two palette entries and 4 for one padded row, so the
  // pixels start at 62, the value stored at offset 10.
  std::vector<uint8_t> file(54 + 8 + 4, 0);
  file[0] = 'B';
  file[1] = 'M';
  file[10] = 54 + 8;
  file[14] = 40;
  file[18] = 2;
  file[22] = 1;
  file[26] = 1;
  // One bit per pixel, which is why two palette entries are enough and the row fits its four
  // bytes.
  file[28] = 1;
  file[46] = 2;  // two colours used
  // Red byte of the second palette entry: entries are four bytes each, in the order blue, green,
  // red, reserved.
  file[54 + 4 + 2] = 255;
  // Second byte of the row; the field test looks for it as Bits()[1] to prove that the pixels were
  // found at the right place.
  file[62 + 1] = 1;
  return file;
}

std::vector<uint8_t> TinyGif() {
  return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
          ',', 0, 0,   0,   0,   1,   0, 1, 0, 0,    2, 2, 0x44, 1, 0, ';'};
}

// The memory file reads the vector in place, so the vector must outlive the reader. The caller
// owns the reader.
CImageReader *MemoryReader(const std::vector<uint8_t> &bytes) {
  auto *reader = new CImageReader;
  reader->SetMemoryFile(new CMemFile(const_cast<BYTE *>(bytes.data()), static_cast<UINT>(bytes.size())));
  reader->ReadLength();
  return reader;
}

TEST(ImageReader, DetectionFindsTheFormatAndTriesTheLastOneFirst) {
  const std::vector<uint8_t> bmp = TinyBmp(), gif = TinyGif(), text = {'h', 'e', 'l', 'l', 'o'};
  std::unique_ptr<CImageReader> reader(MemoryReader(bmp));
  int32_t code = 0;
  std::unique_ptr<CImageViewer> decoder;
  ASSERT_EQ(reader->DetectFormat(code, &decoder), 0);
  EXPECT_EQ(code, kImageBmp);
  EXPECT_EQ(reader->LastFormat(), kImageBmp);
  ASSERT_TRUE(decoder);
  // Detection has only read the header; the pixels come from the same reader now.
  EXPECT_EQ(decoder->Load(*reader, nullptr), 0);
  EXPECT_EQ(decoder->Width(), 2);

  // A code passed in is tried first; one that refuses falls back to the search.
  code = kImageGif;
  // The GIF decoder refuses, the code drops to 0, and the search skips GIF and stops at BMP.
  EXPECT_EQ(reader->DetectFormat(code, nullptr), 0);
  EXPECT_EQ(code, kImageBmp);

  // Data every decoder refuses keeps the last format and gives 1.
  std::unique_ptr<CImageReader> refused(MemoryReader(text));
  refused->SetLastFormat(kImageGif);
  code = 0;
  // decoder still holds the BMP viewer from above, so the check for null below proves that a
  // failed search clears it.
  EXPECT_EQ(refused->DetectFormat(code, &decoder), 1);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(decoder);
  EXPECT_EQ(refused->LastFormat(), kImageGif);

  std::unique_ptr<CImageReader> gifReader(MemoryReader(gif));
  code = 0;
  // GIF is the last candidate of the search and no last format is set here, so every earlier
  // decoder has to refuse these bytes first.
  EXPECT_EQ(gifReader->DetectFormat(code, nullptr), 0);
  EXPECT_EQ(code, kImageGif);
}

TEST(ImageReader, FileTypeOfMemoryAsTheDecodersTellIt) {
  const std::vector<uint8_t> bmp = TinyBmp(), gif = TinyGif(), text = {'h', 'i'};
  EXPECT_EQ(GetImageFileTypeOfMemory(bmp.data(), bmp.size()), 20);
  EXPECT_EQ(GetImageFileTypeOfMemory(gif.data(), gif.size()), 21);
  EXPECT_EQ(GetImageFileTypeOfMemory(text.data(), text.size()), 41);
  // A null pointer with size 0 must end as "no decoder accepts", like any other unreadable data.
  EXPECT_EQ(GetImageFileTypeOfMemory(nullptr, 0), 41);
}

// An OLE field's image follows an 8-byte header.
class OleFieldServices : public FakeFieldServices {
 public:
  char GetFieldRefTypeLetter(const CVar &) override { return 'G'; }
  uint32_t GetBlobFieldSubtype(const CVar &) override { return 8; }
};

TEST(ImageReader, FieldSourceSkipsTheOleHeader) {
  OleFieldServices table;
  CVar field;
  CVar::SetFieldRef(field, TAG_FIELD_MEMO, 3, 10, 0);
  const std::vector<uint8_t> bmp = TinyBmp();
  // 74 bytes in all, of which ReadLength must report 66. Without the skip a decoder would see 'x'
  // where the BMP signature belongs.
  table.Field(field) = std::string(8, 'x') + std::string(bmp.begin(), bmp.end());
  {
    CImageReader reader;
    reader.BindSource(true, nullptr, &field);
    // Has to follow BindSource, which clears the flag; it makes the destructor free the field.
    reader.SetOwnsField(true);
    EXPECT_EQ(reader.Open(), 1);
    reader.ReadLength();
    EXPECT_EQ(reader.HeaderSkip(), 8);
    EXPECT_EQ(reader.Length(), static_cast<int32_t>(bmp.size()));
    int32_t code = 0;
    std::unique_ptr<CImageViewer> decoder;
    ASSERT_EQ(reader.DetectFormat(code, &decoder), 0);
    EXPECT_EQ(code, kImageBmp);
    EXPECT_EQ(decoder->Load(reader, nullptr), 0);
    EXPECT_EQ(decoder->Bits()[1], 1);
  }
  // The reader went out of scope just above, and its destructor's release is the last call logged.
  EXPECT_EQ(table.log.back(), "free");

  // At the end of the table there is no image.
  table.eofOrBof = true;
  CImageReader atEnd;
  atEnd.BindSource(true, nullptr, &field);
  atEnd.ReadLength();
  EXPECT_EQ(atEnd.Length(), 0);
  uint8_t byte;
  EXPECT_EQ(atEnd.ReadAt(0, &byte, 1), 0u);
}

TEST(ImageReader, CopyToTempFileCopiesTheRange) {
  // 16484 bytes: two full copy chunks and a remainder of 100.
  std::vector<uint8_t> data(8192 * 2 + 100);
  // The pattern repeats every 256 bytes, so a copy shifted by a few bytes does not compare equal.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  std::unique_ptr<CImageReader> reader(MemoryReader(data));
  // The first range ends exactly on a chunk, the second needs 50 bytes of another chunk, and the
  // third asks for more than there is: from 8000 only 8484 bytes remain, copied as 8192 and 292.
  for (auto [offset, length] : {std::pair{0, 8192}, std::pair{100, 8192 + 50}, std::pair{8000, 100000}}) {
    std::unique_ptr<CImageReader> copy(reader->CopyToTempFile(offset, length));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->Open(), 1);
    copy->ReadLength();
    std::vector<uint8_t> written(copy->Length());
    EXPECT_EQ(copy->ReadAt(0, written.data(), static_cast<uint32_t>(written.size())), written.size());
    const size_t expected = std::min<size_t>(length, data.size() - offset);
    EXPECT_EQ(written, std::vector<uint8_t>(data.begin() + offset, data.begin() + offset + expected)) << offset;
    copy->Close();
    // The copy outlives its reader, so the test removes it, after closing it.
    EXPECT_TRUE(DeleteFileA(copy->Name()));
  }
}

TEST(ImageReader, BitmapResourcesReadAsTheirFiles) {
  REQUIRE_ORACLE("convert");
  ScopedResourceLibrary resources;
  ASSERT_TRUE(ResourceModule());
  CImageReader reader;
  reader.SetResource(ResourceModule(), "#613");
  ASSERT_EQ(reader.Open(), 1);
  reader.ReadLength();
  uint8_t byte;
  EXPECT_EQ(reader.ReadAt(0, &byte, 1), 0u) << "nothing is read through a resource source";
  int32_t code = 0;
  std::unique_ptr<CImageViewer> decoder;
  // SetResource left its format as the last one, so code 0 leads straight to the resource decoder.
  ASSERT_EQ(reader.DetectFormat(code, &decoder), 0);
  EXPECT_EQ(code, kImageBitmapResource);
  ASSERT_EQ(decoder->Load(reader, nullptr), 0);
  const std::string file = std::string(std::getenv("VELMORA_TEST_SOURCE_DIR")) + "/platform/resources/english/bitmaps/form.bmp";
  EXPECT_SAME_PIXELS(DibRgb(*decoder), MagickRgb(file), decoder->Width());

  CImageReader missing;
  missing.SetResource(ResourceModule(), "#9999");
  // decoder still holds the form bitmap's viewer here; the failed call must replace it with null.
  EXPECT_EQ(MakeImageViewer(kImageBitmapResource, missing, decoder), 1);
  EXPECT_FALSE(decoder);
}

TEST(ImageReader, MissingFileDoesNotOpen) {
  CImageReader reader;
  reader.SetName("/nonexistent/velmora/image.bmp");
  EXPECT_EQ(reader.Open(), 0);
  // The open failed, so there is nothing to close and the result is 0.
  EXPECT_EQ(reader.Close(), 0);
}

}  // namespace
