// Windows and enhanced metafiles: their sizes at the screen's resolution,
// and other formats' data never taken for a metafile.
#include "images/metafile_import.h"

#include <gtest/gtest.h>

#include <cstring>

#include "images/image_oracle.h"
#include "tests/support/foundation/fake_field_services.h"

namespace {
using namespace image_oracle;

// Loads sample metafiles as they are and behind a placeable header, and offers data that must be
// refused to the metafile code. CorpusFile looks for the samples under the folder an environment
// variable names, or under the current one when it is unset, and Placeable builds its variants in
// memory. Loads that should succeed go through LoadImageFile, while refusals are asked of
// MetafileFromBytes or CreateImageDecoder directly.
std::string CorpusFile(const std::string &name) {
  const char *root = std::getenv("VELMORA_TEST_SOURCE_DIR");
  return std::string(root ? root : ".") + "/fuzz/corpus/" + name;
}

// The box's left and top are 0, so `right` and `bottom` are its width and height in units of
// 1/`inch` inch.
std::vector<uint8_t> Placeable(short right, short bottom, WORD inch, const std::vector<uint8_t> &wmf) {
  PLACEABLEMETAHEADER header{kPlaceableKey, 0, 0, 0, right, bottom, inch, 0, 0};
  // The checksum covers the other fields, so it is computed once they are set and before the
  // header is copied out.
  header.checksum = PlaceableChecksum(header);
  std::vector<uint8_t> file(sizeof header);
  std::memcpy(file.data(), &header, sizeof header);
  file.insert(file.end(), wmf.begin(), wmf.end());
  return file;
}

TEST(MetafileImport, WindowsMetafilesAreSizedByTheirPlaceableBox) {
  const std::vector<uint8_t> plain = ReadBytes(CorpusFile("wmf/small.wmf"));
  ASSERT_FALSE(plain.empty());
  const POINT ppi = ScreenPixelsPerInch();
  // The sizes in the table hold for 96 pixels an inch only: two inches are 192 pixels and one inch
  // is 96.
  ASSERT_EQ(ppi.x, 96);
  struct Case {
    const char *name;
    std::vector<uint8_t> file;
    // With 0 units per inch the box is passed over and the default two inches stay, so the height
    // is 192 where the same box at 1440 an inch gives 96.
    int width, height;
  } cases[] = {
      {"plain: two inches square", plain, 192, 192},
      {"placeable 2880 x 1440 at 1440 an inch", Placeable(2880, 1440, 1440, plain), 192, 96},
      {"placeable without units per inch", Placeable(2880, 1440, 0, plain), 192, 192},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    WriteBytes(scratch.Path("f.wmf"), c.file);
    Loaded loaded = LoadImageFile(scratch.Path("f.wmf"));
    ASSERT_EQ(loaded.code, kImageWmf);
    ASSERT_EQ(loaded.loadResult, 0);
    EXPECT_EQ(loaded.viewer->Width(), c.width);
    EXPECT_EQ(loaded.viewer->Height(), c.height);
    EXPECT_TRUE(loaded.viewer->HasImage());
    EXPECT_TRUE(loaded.viewer->Metafile());
    EXPECT_EQ(loaded.viewer->IsVector(), 1);
  }
  // A metafile whose records run past its data is no metafile.
  std::vector<uint8_t> cut(plain.begin(), plain.begin() + plain.size() / 2);
  EXPECT_EQ(MetafileFromBytes(cut.data(), cut.size()), nullptr);
}

TEST(MetafileImport, OtherFormatsAreNeverTakenForAMetafile) {
  REQUIRE_ORACLE("convert");
  Scratch scratch;
  for (const char *output : {"f.gif", "f.jpg", "f.png", "f.tif", "f.pcx", "f.xbm", "BMP3:f.bmp", "ICO:f.ico"}) {
    SCOPED_TRACE(output);
    const std::string text = output;
    const size_t colon = text.find(':');
    const std::string name = text.substr(colon == std::string::npos ? 0 : colon + 1);
    // Text up to the colon is the format for convert and the rest is the file: "ICO:f.ico" gives
    // "ICO:" and "f.ico", while "f.gif" gives an empty prefix.
    const std::string prefix = colon == std::string::npos ? "" : text.substr(0, colon + 1);
    ASSERT_EQ(RunTool("convert rose: -resize 20x20 " + prefix + "'" + scratch.Path(name) + "'"), 0);
    CImageReader reader;
    reader.SetName(scratch.Path(name).c_str());
    ASSERT_EQ(reader.Open(), 1);
    reader.ReadLength();
    EXPECT_FALSE(CreateImageDecoder(reader, kImageWmf));
    // This reader has a file name, so the enhanced metafile can be tried by name and the refusal
    // comes from the data, unlike the field source in the next test.
    EXPECT_FALSE(CreateImageDecoder(reader, kImageEmf));
  }
}

TEST(MetafileImport, EnhancedMetafilesOnlyFromFiles) {
  const std::string file = CorpusFile("emf/small.emf");
  Loaded loaded = LoadImageFile(file);
  ASSERT_EQ(loaded.code, kImageEmf);
  ASSERT_EQ(loaded.loadResult, 0);
  EXPECT_TRUE(loaded.viewer->EnhMetafile());
  EXPECT_GT(loaded.viewer->Width(), 0);

  FakeFieldServices table;
  CVar field;
  CVar::SetFieldRef(field, TAG_FIELD_MEMO, 1, 10, 0);
  const std::vector<uint8_t> bytes = ReadBytes(file);
  // The field holds the same bytes that have just loaded from the file, so the source is all that
  // differs.
  table.Field(field).assign(bytes.begin(), bytes.end());
  CImageReader reader;
  reader.BindSource(true, nullptr, &field);
  reader.ReadLength();
  int32_t code = 0;
  EXPECT_EQ(reader.DetectFormat(code, nullptr), 1);
  // CEmfImport opens a picture by name and passes over field sources, so it gets no handle and its
  // ReadHeader returns 0.
  EXPECT_FALSE(CreateImageDecoder(reader, kImageEmf));
}

}  // namespace
