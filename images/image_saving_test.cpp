// Saving by extension and the web conversion, used as a form and the web
// front use them: the format each depth becomes, the fallbacks when the GIF
// writer fails, metafiles rendered first, and files planted under the web
// file's name left alone.
#include "images/image_saving.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <strings.h>
#include <unistd.h>

#include <fstream>

#include "foundation/file_name.h"
#include "foundation/image_formats.h"
#include "images/dib_under_test.h"
#include "images/image_oracle.h"
#include "images/xbm_export.h"
#include "platform/mfc/file_call_table.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/last_error.h"

namespace {
using namespace image_oracle;

// Runs the command inside the scratch folder, so `make` can use bare file names. Null when the
// tool fails or the file does not load; callers assert on it before use.
std::unique_ptr<CImageViewer> LoadMade(Scratch &scratch, const std::string &make, const char *file) {
  if (RunTool("cd '" + scratch.Path("") + "' && " + make) != 0) return nullptr;
  Loaded loaded = LoadImageFile(scratch.Path(file));
  return loaded.loadResult == 0 ? std::move(loaded.viewer) : nullptr;
}

// GIF files cannot be created, as when the writer fails.
HANDLE CreateFileRefusingGif(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                             DWORD flags, HANDLE templateFile) {
  // The length test keeps the pointer arithmetic inside the string, and the comparison ignores
  // case.
  const size_t length = std::strlen(name);
  if (length > 4 && strcasecmp(name + length - 4, ".gif") == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Goes to the kernel table directly. The installed table points back to this function, so
  // calling through that would never end.
  return KernelFileCalls().pfnCreateFile(name, access, share, security, disposition, flags, templateFile);
}

// Refuses GIF files for as long as the object lives. The destructor puts back the kernel calls,
// not whatever was installed before, so objects of this class must not be nested.
class GifWriterRefused {
 public:
  GifWriterRefused() {
    // Starts from the kernel calls and changes one entry, so every other file operation works as
    // usual.
    FileCallTable table = KernelFileCalls();
    table.pfnCreateFile = CreateFileRefusingGif;
    InstallFileCallTable(table);
  }
  ~GifWriterRefused() { InstallFileCallTable(KernelFileCalls()); }
};

std::string ExtensionOf(const CFileName &name) {
  const char *extension = FindFileExtension(static_cast<const char *>(name));
  return extension ? extension : "";
}

TEST(ImageSaving, SaveAsChoosesTheWriterByExtension) {
  REQUIRE_ORACLE("convert");
  Scratch scratch;
  auto four = LoadMade(scratch, "convert rose: -colors 16 -type palette -compress None BMP3:f4.bmp", "f4.bmp");
  auto deep = LoadMade(scratch, "convert rose: -type truecolor BMP3:f24.bmp", "f24.bmp");
  ASSERT_TRUE(four && deep);
  ASSERT_EQ(four->Dib()->biBitCount, 4);
  ASSERT_EQ(deep->Dib()->biBitCount, 24);

  // A 4-bit image as JPEG is its 8-bit copy compressed.
  const std::string jpeg = scratch.Path("s.jpeg"), fromCopy = scratch.Path("c.jpg");
  // The outer 0 says that no runtime error was raised; the inner check covers SaveAs's own result.
  EXPECT_EQ(RaisedError([&] { EXPECT_EQ(four->SaveAs(jpeg.c_str()), 1); }), 0);
  std::unique_ptr<CImageViewer> eight = MakeEightBitCopy(*four);
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->Dib()->biBitCount, 8);
  // The copy carries a full table even though the picture uses at most 16 colours.
  EXPECT_EQ(DibColorEntries(*eight->Dib()), 256u);
  // The copy takes its table from the image's own palette, so no colour may shift on the way to 8
  // bits.
  EXPECT_SAME_PIXELS(DibRgb(*eight), DibRgb(*four), four->Width());
  ASSERT_EQ(WriteDibAsJpeg(*eight, fromCopy.c_str()), 1);
  // The files can be compared byte for byte because both come from the same kind of 8-bit copy
  // through the same compressor; JPEG loss affects them equally.
  EXPECT_EQ(ReadBytes(jpeg), ReadBytes(fromCopy));

  // A 24-bit image as XBM is its black-and-white conversion.
  Scratch other;
  // Both files are called s.xbm but lie in different folders, so nothing derived from the bare
  // name can make their bytes differ.
  const std::string xbm = scratch.Path("s.xbm"), fromMono = other.Path("s.xbm");
  EXPECT_EQ(RaisedError([&] { EXPECT_EQ(deep->SaveAs(xbm.c_str()), 1); }), 0);
  std::unique_ptr<CImageViewer> mono = MakeMonochromeCopy(*deep);
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->Dib()->biBitCount, 1);
  ASSERT_EQ(WriteDibAsXbm(mono->Dib(), fromMono.c_str()), 1);
  EXPECT_EQ(ReadBytes(xbm), ReadBytes(fromMono));
  const std::vector<uint8_t> rgb = MagickRgb(xbm);
  // Checked before the loop, which would pass on an empty result.
  ASSERT_EQ(rgb.size(), 3u * deep->Width() * deep->Height());
  for (uint8_t value : rgb) ASSERT_TRUE(value == 0 || value == 255);

  // Each writer's file reads back as the format of its extension.
  struct Written {
    const char *name;
    int32_t format;
  } written[] = {{"s.bmp", kImageBmp}, {"s.gif", kImageGif}, {"s.jpg", kImageJpeg}, {"S.XBM", kImageXbm}};
  // The 4-bit picture reaches each writer by its own route: directly for BMP and GIF, through the
  // 8-bit copy for JPEG and through the monochrome copy for XBM. The upper-case name shows that
  // the extension is matched without regard to case.
  for (const Written &w : written) {
    const std::string name = scratch.Path(w.name);
    EXPECT_EQ(RaisedError([&] { four->SaveAs(name.c_str()); }), 0) << w.name;
    EXPECT_EQ(LoadImageFile(name).code, w.format) << w.name;
  }
}

TEST(ImageSaving, NothingSavedRaisesErrorOneWithTheName) {
  Scratch scratch;
  DibUnderTest image(8, 4, 4, 0);
  CImageViewer empty;
  struct Case {
    const char *why;
    CImageViewer *viewer;
    std::string name;
  } cases[] = {
      {"no extension", &image, scratch.Path("noextension")},
      {"an extension no writer has", &image, scratch.Path("picture.pcx")},
      {"no image", &empty, scratch.Path("empty.bmp")},
      {"a folder that does not exist", &image, scratch.Path("missing/picture.gif")},
  };
  // The first two names match no writer, the empty viewer has no DIB to write, and the last fails
  // inside the GIF writer. Each must end in error 1.
  for (const Case &c : cases) {
    EXPECT_EQ(RaisedError([&] { c.viewer->SaveAs(c.name.c_str()); }), 1) << c.why;
    // The text is the bare name: the added reason is only for pictures too deep for GIF, and the
    // one sent to the GIF writer here has 8 bits.
    EXPECT_EQ(GetErrorText(), c.name) << c.why;
  }
  // A picture of more colours than a GIF holds is refused with the same
  // number, and the text says why.
  DibUnderTest deep(24, 4, 4, 0);
  const std::string gif = scratch.Path("deep.gif");
  EXPECT_EQ(RaisedError([&] { deep.SaveAs(gif.c_str()); }), 1);
  EXPECT_EQ(GetErrorText(), gif + " (GIF holds only 1-, 4- and 8-bit pictures)");
  // The refusal must not leave an empty or partial file behind.
  EXPECT_FALSE(std::filesystem::exists(gif));
}

// Runs the whole path from source file to web file for each depth, with and without a working GIF
// writer. When GIF fails, 1-bit pictures fall back to XBM, 4-bit and 8-bit ones to JPEG; 24-bit
// pictures go to JPEG at once.
TEST(ImageSaving, WebConversionPicksTheFormatByDepth) {
  REQUIRE_ORACLE("convert");
  struct Case {
    const char *name;
    std::string make;  // writes f.bmp
    bool gifFails;
    int type;
    const char *extension;
  } cases[] = {
      {"1 bit", "convert rose: -monochrome -type bilevel BMP3:f.bmp", false, 21, ".gif"},
      {"4 bits", "convert rose: -colors 16 -type palette -compress None BMP3:f.bmp", false, 21, ".gif"},
      {"8 bits", "convert rose: -colors 200 -type palette -compress None BMP3:f.bmp", false, 21, ".gif"},
      {"8 bits, RLE", "convert rose: -colors 30 -compress RLE BMP3:f.bmp", false, 21, ".gif"},
      {"24 bits", "convert rose: -type truecolor BMP3:f.bmp", false, 22, ".jpg"},
      {"1 bit, GIF failing", "convert rose: -monochrome -type bilevel BMP3:f.bmp", true, 24, ".xbm"},
      {"4 bits, GIF failing", "convert rose: -colors 16 -type palette -compress None BMP3:f.bmp", true, 22, ".jpg"},
      {"8 bits, GIF failing", "convert rose: -colors 200 -type palette -compress None BMP3:f.bmp", true, 22, ".jpg"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    ASSERT_EQ(RunTool("cd '" + scratch.Path("") + "' && " + c.make), 0);
    const std::string source = scratch.Path("f.bmp");
    CFileName out;
    bool converted = false;
    {
      // Held by pointer so that the refusal is installed only for the cases that ask for it, and
      // lifted at the end of this block before the results are read.
      std::unique_ptr<GifWriterRefused> refusing;
      if (c.gifFails) refusing = std::make_unique<GifWriterRefused>();
      converted = ConvertImageFileForWeb(source.c_str(), out, 0xFFFFFF);
    }
    ASSERT_TRUE(converted);
    // The name in `out` must follow the fallback: it ends with the extension of the format really
    // written, not the first one tried.
    EXPECT_EQ(ExtensionOf(out), c.extension);
    Loaded web = LoadImageFile(static_cast<const char *>(out));
    ASSERT_EQ(web.loadResult, 0);
    // Looks at the content as well, so a file with the right extension but another format inside
    // would fail.
    EXPECT_EQ(ImageFormatToFileType(web.code), c.type);
    Loaded original = LoadImageFile(source);
    // JPEG (22) loses detail, so only GIF and XBM results must match the source pixel for pixel.
    if (c.type != 22) EXPECT_SAME_PIXELS(DibRgb(*web.viewer), DibRgb(*original.viewer), original.viewer->Width());
    EXPECT_TRUE(IsWebImageFile(out));
    // The converted file belongs to the caller.
    DeleteFileA(out);
  }
}

TEST(ImageSaving, FourBitsWithoutGifBecomeTheJpegOfTheEightBitCopy) {
  REQUIRE_ORACLE("convert");
  Scratch scratch;
  auto four = LoadMade(scratch, "convert rose: -colors 16 -type palette -compress None BMP3:f.bmp", "f.bmp");
  ASSERT_TRUE(four);
  // No such file exists. SaveForWeb ignores the result of deleting it and uses only the stem,
  // trying web.gif first and then web.jpg.
  CFileName out = scratch.Path("web.tmp").c_str();
  {
    GifWriterRefused refusing;
    EXPECT_EQ(four->SaveForWeb(out, 0xFFFFFF), 22);
  }
  const std::string expected = scratch.Path("copy.jpg");
  ASSERT_EQ(WriteDibAsJpeg(*MakeEightBitCopy(*four), expected.c_str()), 1);
  // Equal bytes prove that the fallback compressed the 8-bit copy and did not hand over the 4-bit
  // DIB or go on to XBM.
  EXPECT_EQ(ReadBytes(static_cast<const char *>(out)), ReadBytes(expected));
}

TEST(ImageSaving, AMetafileIsRenderedOnTheBackgroundColourFirst) {
  Scratch scratch;
  const std::string wmf = std::string(std::getenv("VELMORA_TEST_SOURCE_DIR")) + "/fuzz/corpus/wmf/small.wmf";
  CFileName out;
  // A metafile has no DIB until it is drawn, so the background passed here fills whatever the
  // drawing leaves uncovered.
  ASSERT_TRUE(ConvertImageFileForWeb(wmf.c_str(), out, RGB(0, 0, 255)));
  // The screen is true colour, so the rendering is 24-bit and goes as JPEG.
  EXPECT_EQ(ExtensionOf(out), ".jpg");
  Loaded web = LoadImageFile(static_cast<const char *>(out));
  ASSERT_EQ(web.loadResult, 0);
  const std::vector<uint8_t> rgb = DibRgb(*web.viewer);
  // Counts nearly blue pixels; the limits of 40 and 200 leave room for the shifts JPEG compression
  // causes.
  size_t blue = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    if (rgb[i] < 40 && rgb[i + 1] < 40 && rgb[i + 2] > 200) ++blue;
  // rgb holds three bytes per pixel, so the bound is a tenth of the picture's pixels.
  EXPECT_GT(blue, rgb.size() / 3 / 10) << "little of the background colour shows";
  DeleteFileA(out);
}

TEST(ImageSaving, AFilePlantedUnderTheWebNameIsNeverWrittenThrough) {
  Scratch scratch;
  DibUnderTest image(8, 16, 16, 0, 3);
  const std::string victim = scratch.Path("victim");
  WriteText(victim, "keep me");
  // The link takes the very name SaveForWeb derives from web.tmp for its first attempt.
  ASSERT_EQ(symlink(victim.c_str(), scratch.Path("web.gif").c_str()), 0);
  CFileName out = scratch.Path("web.tmp").c_str();
  // The GIF name is taken, so the image goes as JPEG under its own new name.
  EXPECT_EQ(image.SaveForWeb(out, 0xFFFFFF), 22);
  EXPECT_EQ(ExtensionOf(out), ".jpg");
  std::ifstream in(victim);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // Had the writer followed the link, the text would have been replaced by image data.
  EXPECT_EQ(text, "keep me");
}

TEST(ImageSaving, WebNamesAndSaveTypes) {
  struct Case {
    const char *name;
    bool web;
  } cases[] = {{"a.gif", true}, {"a.JPG", true}, {"a.jpeg", true}, {"a.xbm", true},
               {"a.bmp", false}, {"a.png", false}, {"gif", false}, {"dir.gif/a", false}};
  // "gif" has no dot and the dot in "dir.gif/a" belongs to the folder, so neither name counts as
  // having an extension.
  for (const Case &c : cases) EXPECT_EQ(IsWebImageFile(c.name), c.web) << c.name;
  std::vector<int> types;
  AddImageSaveTypes(types, true);
  // The vectors compare in order too, so the sequence in which types are offered is fixed here,
  // with BMP last.
  EXPECT_EQ(types, (std::vector<int>{21, 22, 23, 24, 20}));
  types.clear();
  AddImageSaveTypes(types, false);
  // Without JPEG both of its extensions disappear and the rest keep their order.
  EXPECT_EQ(types, (std::vector<int>{21, 24, 20}));
  DibUnderTest four(4, 2, 2, 0), deep(24, 2, 2, 0);
  CImageViewer empty;
  EXPECT_FALSE(IsJpegOffered(four));  // the screen shows more than 256 colours
  // More than 7 bits per pixel is enough, whatever the screen shows.
  EXPECT_TRUE(IsJpegOffered(deep));
  EXPECT_FALSE(IsJpegOffered(empty));
}

}  // namespace
