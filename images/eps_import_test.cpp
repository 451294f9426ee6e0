// EPS files: PIL's plain EPS and binary EPS files put together here from a
// PostScript section and previews made by ImageMagick (whose security
// policy keeps it from writing EPS itself), and the PostScript passed
// through to a PostScript printer against golden files.
#include "images/eps_import.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "images/image_oracle.h"
#include "platform/win32/gdi/print/devmode.h"
#include "platform/win32/gdi/print/print.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/kernel_test_support.h"

namespace {
using namespace image_oracle;

// Checks the EPS importer on files built in memory: which preview it picks, when it accepts a
// header, what it draws on a screen and what it sends to a PostScript printer. BinaryEps wraps
// this PostScript and optional previews in a binary header, and the tests either load the result
// from a scratch file or feed it to CEpsImport through a CImageReader. The printing tests share a
// fixture that sets up a printer profile, prints one page to a file and hands back the spool as a
// string.
const std::string kPostScript =
    "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: velmora tests\n%%Title: Two boxes\n%%CreationDate: today\n"
    "%%BoundingBox: 10 20 110 70\n%%EndComments\nnewpath 10 20 moveto 100 0 rlineto 0 50 rlineto closepath fill\n"
    "showpage\n\x04";

// Missing previews leave their offset and length at zero. A nonzero `postScriptLengthExtra` makes
// the header claim more PostScript than was appended: with 1000 and no previews, the section would
// end 1000 bytes past the end of the file.
std::vector<uint8_t> BinaryEps(const std::string &postScript, const std::vector<uint8_t> &metafile,
                               const std::vector<uint8_t> &tiff, uint32_t postScriptLengthExtra = 0) {
  std::vector<uint8_t> file(30, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    // Low byte first, whatever the host's byte order, so the signature 0xC6D3D0C5 is stored as C5
    // D0 D3 C6.
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(0, 0xC6D3D0C5);
  // The PostScript follows the 30-byte header directly.
  put32(4, 30);
  put32(8, static_cast<uint32_t>(postScript.size()) + postScriptLengthExtra);
  file.insert(file.end(), postScript.begin(), postScript.end());
  if (!metafile.empty()) {
    // The offset is the file's size before the insert, so it must be written before the section is
    // appended.
    put32(12, static_cast<uint32_t>(file.size()));
    put32(16, static_cast<uint32_t>(metafile.size()));
    file.insert(file.end(), metafile.begin(), metafile.end());
  }
  if (!tiff.empty()) {
    put32(20, static_cast<uint32_t>(file.size()));
    put32(24, static_cast<uint32_t>(tiff.size()));
    file.insert(file.end(), tiff.begin(), tiff.end());
  }
  file[28] = file[29] = 0xFF;  // the checksum is not read
  return file;
}

std::vector<uint8_t> CorpusBytes(const std::string &name) {
  return ReadBytes(std::string(std::getenv("VELMORA_TEST_SOURCE_DIR")) + "/fuzz/corpus/" + name);
}

TEST(EpsImport, PreviewsAreChosenTiffFirstThenMetafileThenText) {
  REQUIRE_ORACLE("convert");
  Scratch scratch;
  const std::string preview = scratch.Path("preview.tif");
  // Uncompressed 8-bit grey, so that the preview's pixels can be compared exactly with what
  // ImageMagick reads back from the same file.
  ASSERT_EQ(RunTool("convert rose: -colorspace Gray -depth 8 -compress None '" + preview + "'"), 0);
  const std::vector<uint8_t> tiff = ReadBytes(preview), wmf = CorpusBytes("wmf/small.wmf");
  ASSERT_FALSE(wmf.empty());
  // Has a bounding box but no title or creator comments, so there is nothing to make a text
  // picture from. The last case expects load result 2 for it, though it still counts as EPS.
  const std::string bare = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 5 5\n%%EndComments\nshowpage\n";
  struct Case {
    const char *name;
    std::vector<uint8_t> file;
    int load;
    bool tiffShown, metafileShown;
  } cases[] = {
      {"both previews", BinaryEps(kPostScript, wmf, tiff), 0, true, false},
      {"metafile preview", BinaryEps(kPostScript, wmf, {}), 0, false, true},
      {"no preview, title comments", BinaryEps(kPostScript, {}, {}), 0, false, true},
      {"plain EPS with title comments", std::vector<uint8_t>(kPostScript.begin(), kPostScript.end()), 0, false, true},
      {"no preview, no comments", std::vector<uint8_t>(bare.begin(), bare.end()), 2, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(scratch.Path("f.eps"), c.file);
    Loaded loaded = LoadImageFile(scratch.Path("f.eps"));
    // Stops the test on another format, as the cast below relies on the viewer being a CEpsImport.
    ASSERT_EQ(loaded.code, kImageEps);
    EXPECT_EQ(loaded.loadResult, c.load);
    auto *eps = static_cast<CEpsImport *>(loaded.viewer.get());
    EXPECT_EQ(eps->TiffPreview().HasImage(), c.tiffShown);
    // The text picture made from the title comments is also reported as a metafile, so the cases
    // without a metafile section expect one too.
    EXPECT_EQ(eps->Metafile() != nullptr, c.metafileShown);
    EXPECT_EQ(eps->IsVector(), 1);
    if (c.tiffShown) EXPECT_SAME_PIXELS(DibRgb(eps->TiffPreview()), MagickRgb(preview), 70);
    // The PostScript section is kept in a file of its own while the image lives.
    const std::string kept = eps->PostScriptFile();
    // An empty name would let the last check below pass without any file having been removed.
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(GetFileAttributesA(kept.c_str()), INVALID_FILE_ATTRIBUTES);
    // `kept` is a copy of the name taken before this call, so the path can still be tested once
    // the viewer has let go of its file.
    eps->FreeImage();
    EXPECT_EQ(GetFileAttributesA(kept.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST(EpsImport, TheBoundingBoxCommentDecidesAcceptance) {
  REQUIRE_ORACLE("convert");
  struct Case {
    const char *name;
    std::vector<uint8_t> file;
    int header;
    RECT box;
  } cases[] = {
      {"binary", BinaryEps(kPostScript, {}, {}), 1, {10, 20, 110, 70}},
      {"comment after 512 characters", [] {
         // The first line takes 24 characters, the spaces 500 and the line feed one, so the box
         // comment starts at offset 525, beyond the first 512 characters, and the header is
         // refused.
         std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n" + std::string(500, ' ') + "\n%%BoundingBox: 0 0 5 5\n";
         return std::vector<uint8_t>(text.begin(), text.end());
       }(),
       0, {}},
      {"PostScript section past the data, read as plain", BinaryEps(kPostScript, {}, {}, 1000), 1, {10, 20, 110, 70}},
      {"deferred box", [] {
         // The header is accepted although the box is put off to the end of the file; the box then
         // reads as all zeros and the width as 0.
         std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n";
         return std::vector<uint8_t>(text.begin(), text.end());
       }(),
       1, {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CImageReader reader;
    reader.SetMemoryFile(new CMemFile(const_cast<BYTE *>(c.file.data()), static_cast<UINT>(c.file.size())));
    reader.ReadLength();
    CEpsImport eps;
    EXPECT_EQ(eps.ReadHeader(reader), c.header);
    // A refused header gives no box to compare.
    if (c.header != 1) continue;
    EXPECT_EQ(eps.BoundingBox().left, c.box.left);
    EXPECT_EQ(eps.BoundingBox().bottom, c.box.bottom);
    // The width comes from the box: 110 - 10 = 100 for the shared PostScript.
    EXPECT_EQ(eps.Width(), c.box.right - c.box.left);
  }
  // PIL's EPS is found by the format search.
  if (RunTool("/usr/bin/python3 -c 'import PIL'") == 0) {
    Scratch scratch;
    // Runs only where Python has PIL. The built-in rose picture is 70 pixels wide, which is where
    // the right edge of 70 checked below comes from.
    ASSERT_EQ(RunTool("cd '" + scratch.Path("") + "' && convert rose: r.png && /usr/bin/python3 -c \"from PIL import "
                      "Image; Image.open('r.png').save('f.eps')\""),
              0);
    Loaded loaded = LoadImageFile(scratch.Path("f.eps"));
    EXPECT_EQ(loaded.code, kImageEps);
    ASSERT_TRUE(loaded.viewer);
    EXPECT_EQ(static_cast<CEpsImport *>(loaded.viewer.get())->BoundingBox().right, 70);
  }
}

// Off a PostScript printer the preview is drawn into the destination: the
// TIFF preview's pixels, or the text picture over what was there.
TEST(EpsImport, DrawShowsThePreviewOnTheScreen) {
  REQUIRE_ORACLE("convert");
  Scratch scratch;
  const std::string preview = scratch.Path("preview.tif");
  ASSERT_EQ(RunTool("convert rose: -colorspace Gray -depth 8 -compress None '" + preview + "'"), 0);
  const std::vector<uint8_t> tiff = ReadBytes(preview), grey = MagickRgb(preview);
  struct Case {
    const char *name;
    std::vector<uint8_t> file;
    bool tiffPixels;
  } cases[] = {
      {"TIFF preview", BinaryEps(kPostScript, {}, tiff), true},
      {"title comments", std::vector<uint8_t>(kPostScript.begin(), kPostScript.end()), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(scratch.Path("f.eps"), c.file);
    Loaded loaded = LoadImageFile(scratch.Path("f.eps"));
    ASSERT_EQ(loaded.loadResult, 0);
    // Drawn at its own size, as fixed fonts do not scale: the TIFF's, else
    // the text picture's.
    const CImageViewer &shown =
        c.tiffPixels ? static_cast<const CImageViewer &>(static_cast<CEpsImport &>(*loaded.viewer).TiffPreview()) : *loaded.viewer;
    // Leaves a margin of 5 pixels left and right and 4 above and below. A 70 by 46 preview gives
    // an 80 by 54 surface with the picture in columns 5 to 74 and rows 4 to 49.
    const int w = shown.Width(), h = shown.Height(), W = w + 10, H = h + 8;
    PixelSurface target(W, H);
    // Starts from white so that a stray pixel in the margin, and the picture's own dark pixels,
    // can be told apart from untouched ones.
    PatBlt(target.dc(), 0, 0, W, H, WHITENESS);
    loaded.viewer->SetOrigin(0, 0);
    loaded.viewer->SetDestRect(RECT{5, 4, 5 + w, 4 + h});
    EXPECT_EQ(loaded.viewer->Draw(target.dc(), nullptr), 0);
    int dark = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const uint32_t pixel = target.At(x, y);
        const bool inside = x >= 5 && x < 5 + w && y >= 4 && y < 4 + h;
        if (!inside) {
          ASSERT_EQ(pixel, 0xFFFFFFu) << "outside the destination at " << x << ", " << y;
        } else if (c.tiffPixels) {
          // `grey` holds three equal bytes a pixel, so the first is enough: the pixel at (6, 4) is
          // x 1, y 0 of the picture and is read from index 3.
          const uint8_t want = grey[3 * ((y - 4) * w + (x - 5))];
          // The multiplication repeats the grey in all three channels: 0x80 becomes 0x808080.
          ASSERT_EQ(pixel, uint32_t(want) * 0x010101u) << "at " << x << ", " << y;
        }
        // Text depends on the fonts, so the text picture is judged only by its number of pixels
        // that are not white, not by their exact places.
        dark += inside && pixel != 0xFFFFFFu;
      }
    EXPECT_GT(dark, 20) << "the picture is drawn";
  }
}

// The PostScript printer of a fixture profile, at 100 dots an inch.
class EpsPrintTest : public testing::Test {
 protected:
  void SetUp() override {
    // The temporary stream closes at the end of the statement, so the profile is complete on disk
    // before a test opens the printer. The settings directory already points here, as the
    // fixture's members are built before SetUp runs.
    std::ofstream(tmp_.path() + "/win.ini") << "[windows]\ndevice=Laser PS,PostScript,FILE:\n"
                                               "[devices]\nLaser PS=PostScript,FILE:\n"
                                               "[Laser PS,FILE:]\nResolution=100\nPapers=9\n";
  }
  // The spool of a page on which an EPS file is drawn into (100, 150, 300,
  // 250); a blank page for no file.
  std::string PrintedPage(const std::vector<uint8_t> &file, bool landscape) {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    // Only the orientation is marked as set; the other fields stay zero and are not offered as
    // settings.
    mode.dmFields = DM_ORIENTATION;
    mode.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    HDC dc = CreateDC("WINSPOOL", "Laser PS", nullptr, &mode);
    if (!dc) return "no printer";
    const std::string output = WindowsName(tmp_.path() + "/job.ps");
    DOCINFOA doc{sizeof(DOCINFOA), "EPS", output.c_str(), nullptr, 0};
    StartDocA(dc, &doc);
    StartPage(dc);
    if (!file.empty()) {
      CImageReader reader;
      reader.SetMemoryFile(new CMemFile(const_cast<BYTE *>(file.data()), static_cast<UINT>(file.size())));
      reader.ReadLength();
      CEpsImport eps;
      eps.SetHeaderState(eps.ReadHeader(reader));
      eps.Load(reader, dc);
      // The target is 200 by 100 dots and the box of the shared PostScript 100 by 50 points, so
      // both axes scale by 2 and the shape is kept.
      eps.SetDestRect(RECT{100, 150, 300, 250});
      // An EXPECT, since gtest's ASSERT macros need a function returning void; on failure the page
      // and the job are still closed below.
      EXPECT_EQ(eps.Draw(dc, nullptr), 0);
    }
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    // Read only after EndDoc has finished the job.
    const std::vector<uint8_t> bytes = ReadBytes(tmp_.path() + "/job.ps");
    return std::string(bytes.begin(), bytes.end());
  }
  // The bytes between the pass-through's first and last line in the spool.
  std::string PrintedPassThrough(bool landscape) {
    // No previews are given, so the spool holds nothing taken from a metafile or TIFF section.
    const std::string text = PrintedPage(BinaryEps(kPostScript, {}, {}), landscape);
    if (text == "no printer") return text;
    const size_t first = text.find("userdict /DEDUVOZOD save put");
    const std::string last = "end clear userdict /DEDUVOZOD get restore\r";
    const size_t end = text.find(last);
    // The message is returned in place of the bytes, so the comparison with the golden file fails
    // and shows the reason.
    if (first == std::string::npos || end == std::string::npos) return "no pass-through in the spool";
    // Both marker lines are kept, including the closing carriage return; the rest of the spool is
    // left out of the comparison.
    return text.substr(first, end + last.size() - first);
  }

  // Declared before `settings_`, whose initialiser uses its path; being destroyed in reverse
  // order, the variable is also put back before the directory goes.
  TempDir tmp_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", tmp_.path().c_str()};
};

TEST_F(EpsPrintTest, PassThroughBytesEqualTheGoldenFiles) {
  for (bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    const std::string printed = PrintedPassThrough(landscape);
    // The shared PostScript ends in Ctrl-D, which a PostScript printer takes as the end of the
    // job, so it must not reach the spool from inside the file.
    EXPECT_EQ(printed.find('\x04'), std::string::npos);
    const std::string golden = std::string(std::getenv("VELMORA_TEST_SOURCE_DIR")) + "/images/testdata/eps_" +
                               (landscape ? "landscape" : "portrait") + ".ps";
    // With the variable set, the golden file is rewritten from this output and the comparison
    // below can only agree, so the changed files have to be read through by hand.
    if (std::getenv("VELMORA_REGENERATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << printed;
    const std::vector<uint8_t> expected = ReadBytes(golden);
    EXPECT_EQ(printed, std::string(expected.begin(), expected.end()));
  }
}

// A box without area cannot place the PostScript: the page shows the
// preview, here the text picture of the title.
TEST_F(EpsPrintTest, ABoxWithoutAreaPrintsThePreview) {
  // The title gives the text picture something to show; the box stays at zero.
  const std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%Title: deferred\n";
  const std::string page = PrintedPage(std::vector<uint8_t>(text.begin(), text.end()), false);
  EXPECT_EQ(page.find("DEDUVOZOD"), std::string::npos) << "nothing is passed through";
  EXPECT_EQ(page.find("%%BoundingBox: (atend)"), std::string::npos);
  // This printer sends each page as one picture: the drawn page is not blank.
  const std::string blank = PrintedPage({}, false);
  // If two blank pages differed, by a time stamp for instance, the inequality below would prove
  // nothing.
  ASSERT_EQ(blank, PrintedPage({}, false)) << "the spool of a page depends on what is drawn only";
  EXPECT_NE(page, blank);
}

// Calls PassThroughPostScript directly, so the refusal itself is tested and not just the page that
// results from it.
TEST_F(EpsPrintTest, NothingIsPassedThroughForABoxWithoutArea) {
  HDC dc = CreateDC("WINSPOOL", "Laser PS", nullptr, nullptr);
  ASSERT_TRUE(dc);
  const std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%Title: deferred\n";
  CImageReader reader;
  reader.SetMemoryFile(new CMemFile(reinterpret_cast<BYTE *>(const_cast<char *>(text.data())), static_cast<UINT>(text.size())));
  reader.ReadLength();
  CEpsImport eps;
  eps.SetHeaderState(eps.ReadHeader(reader));
  // Loading succeeds because of the title, so the refusal below is not due to a failed load.
  EXPECT_EQ(eps.Load(reader, dc), 0);
  EXPECT_FALSE(eps.PassThroughPostScript(dc));
  DeleteDC(dc);
  // And no device but a PostScript printer takes it.
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_FALSE(eps.PassThroughPostScript(screen));
  DeleteDC(screen);
}

}  // namespace
