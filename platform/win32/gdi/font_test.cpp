// Fonts and text: the pinned metrics of every face and size the system uses
// (a reviewed CSV), the form font's numbers, extents that add up, fonts asked
// for their own character width, names kept as asked, enumeration, text
// placement and opaque boxes, DrawText's layout, and golden pictures of text
// in the three families at two escapements.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/win32/gdi/font/font_set.h"
#include "platform/win32/gdi/gdi_test_support.h"
#include "platform/win32/gdi/metafile/metafile.h"
#include "tests/support/platform/temp_dir.h"

namespace fs = std::filesystem;

namespace {

fs::path TestData() { return fs::path(std::getenv("VELMORA_TEST_SOURCE_DIR")) / "platform/win32/gdi/testdata"; }
bool Regenerate() { return std::getenv("VELMORA_REGENERATE_GOLDEN") != nullptr; }

// A font selected into a measuring DC for the length of a test.
class FontDC {
 public:
  explicit FontDC(HFONT font) : dc_(CreateIC("DISPLAY", nullptr, nullptr, nullptr)), font_(font) {
    old_ = SelectObject(dc_, font_);
  }
  FontDC(const char *face, int height, int weight = FW_NORMAL, bool italic = false)
      : FontDC(CreateFont(height, 0, 0, 0, weight, italic, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, 0, 0, 0, face)) {}
  ~FontDC() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  TEXTMETRICA Metrics() const {
    TEXTMETRICA tm{};
    GetTextMetrics(dc_, &tm);
    return tm;
  }
  LONG Width(const std::string &text) const {
    SIZE size{};
    GetTextExtentPoint32(dc_, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

TEST(FontSet, ThePinnedFilesAreThereAndAChangedFileIsNamed) {
  EXPECT_EQ(PinnedSetProblem(FontFolder()), "");
  TempDir copy;
  for (const auto &entry : fs::directory_iterator(FontFolder()))
    fs::copy_file(entry.path(), copy / entry.path().filename().string());
  EXPECT_EQ(PinnedSetProblem(copy.path()), "");
  // One bit changed in each lane of the check, in its tail and at the end;
  // the first two words, of different lanes, swapped.
  const fs::path changed = copy / "LiberationSerif-Italic.ttf";
  const std::string original = [&] {
    std::ifstream in(changed, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  std::vector<std::string> variants;
  for (size_t at : {size_t(0), size_t(8), size_t(16), size_t(24), size_t(40), original.size() - 9, original.size() - 1}) {
    variants.push_back(original);
    variants.back()[at] ^= 1;
  }
  variants.push_back(original.substr(8, 8) + original.substr(0, 8) + original.substr(16));
  for (const std::string &bytes : variants) {
    ASSERT_NE(bytes, original);
    std::ofstream(changed, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(PinnedSetProblem(copy.path()), "the pinned font set differs: " + copy.path() + "/LiberationSerif-Italic.ttf")
        << &bytes - variants.data();
  }
  std::ofstream(changed, std::ios::binary | std::ios::trunc) << original;
  EXPECT_EQ(PinnedSetProblem(copy.path()), "");
  fs::remove(copy / "LiberationMono-Bold.ttf");
  EXPECT_NE(PinnedSetProblem(copy.path()), "");
}

// The bytes the process has read so far: a face reads its whole file when it
// opens, and the smallest pinned file is 281,536 bytes.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  for (std::string line; std::getline(io, line);)
    if (line.rfind("rchar: ", 0) == 0) return std::stoll(line.substr(7));
  return -1;
}
constexpr long long kSmallestPinnedFile = 281536, kSansRegularFile = 410712;

// A fresh process: drawing without text opens no face; measuring text opens
// just the face it uses, with the pinned numbers.
TEST(FontSet, FacesOpenOnlyWhenTextFirstNeedsThem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const long long start = BytesRead();
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, 40, 20);
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        Rectangle(dc, 2, 2, 30, 15);
        const long long drawn = BytesRead();
        bool ok = start >= 0 && drawn - start < kSmallestPinnedFile;
        {
          FontDC control("MS Sans Serif", 13);
          ok = ok && control.Metrics().tmHeight == 13 && control.Metrics().tmAveCharWidth == 7;
          const long long measured = BytesRead() - drawn;
          ok = ok && measured >= kSansRegularFile && measured < kSansRegularFile + kSmallestPinnedFile;
          ok = ok && FontSetProblem().empty();
        }
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The numbers the form layout rests on: a 12-point form font gives a
// metric-0 cell of 9 x 21 (average width by height + 4), and the controls'
// 13-pixel cell 11 over 2 with an average of 7.
TEST(FontMetrics, FormFontAndControlCellArePinned) {
  FontDC form("MS Sans Serif", -16);
  TEXTMETRICA tm = form.Metrics();
  EXPECT_EQ(tm.tmAscent, 14);
  EXPECT_EQ(tm.tmDescent, 3);
  EXPECT_EQ(tm.tmAveCharWidth, 9);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent + 4, 21);
  FontDC control("MS Sans Serif", 13);
  tm = control.Metrics();
  EXPECT_EQ(tm.tmHeight, 13);
  EXPECT_EQ(tm.tmAscent, 11);
  EXPECT_EQ(tm.tmDescent, 2);
  EXPECT_EQ(tm.tmAveCharWidth, 7);
  EXPECT_EQ(tm.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_DEVICE), TMPF_TRUETYPE);
}

// One row per face, height and style the system uses; a change to the
// metrics rule or to the fonts shows here as one diff to review.
TEST(FontMetrics, TheMetricsTableIsUnchanged) {
  const char *faces[] = {"MS Sans Serif", "Arial", "Times New Roman", "Courier New", "Courier", "System"};
  std::vector<int> heights = {13, 16, 20};
  for (int points = 8; points <= 24; points += 2) heights.push_back(-(points * 96 + 36) / 72);
  std::ostringstream table;
  table << "face,lfHeight,weight,italic,height,ascent,descent,internal,external,average,maximum,letters,probe1,"
           "probe2,probe3\n";
  auto row = [&](const std::string &name, FontDC &font, int height, int weight, bool italic) {
    TEXTMETRICA tm = font.Metrics();
    table << name << ',' << height << ',' << weight << ',' << italic << ',' << tm.tmHeight << ',' << tm.tmAscent
          << ',' << tm.tmDescent << ',' << tm.tmInternalLeading << ',' << tm.tmExternalLeading << ','
          << tm.tmAveCharWidth << ',' << tm.tmMaxCharWidth << ','
          << font.Width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") << ','
          << font.Width("Customer Name") << ',' << font.Width("1,234.56") << ',' << font.Width("WWW iii") << '\n';
  };
  for (const char *face : faces)
    for (int height : heights)
      for (int style = 0; style < 4; ++style) {
        FontDC font(face, height, (style & 1) ? FW_BOLD : FW_NORMAL, style & 2);
        row(face, font, height, (style & 1) ? FW_BOLD : FW_NORMAL, style & 2);
      }
  const struct {
    const char *name;
    int index;
  } stock[] = {{"SYSTEM_FONT", SYSTEM_FONT},         {"SYSTEM_FIXED_FONT", SYSTEM_FIXED_FONT},
               {"ANSI_FIXED_FONT", ANSI_FIXED_FONT}, {"ANSI_VAR_FONT", ANSI_VAR_FONT},
               {"OEM_FIXED_FONT", OEM_FIXED_FONT},   {"DEVICE_DEFAULT_FONT", DEVICE_DEFAULT_FONT},
               {"DEFAULT_GUI_FONT", DEFAULT_GUI_FONT}};
  for (const auto &s : stock) {
    HDC dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    LOGFONTA log;
    GetObject(GetStockObject(s.index), sizeof log, &log);
    FontDC font(CreateFontIndirect(&log));
    row(s.name, font, log.lfHeight, log.lfWeight, false);
    DeleteDC(dc);
  }
  fs::path golden = TestData() / "font_metrics.csv";
  if (Regenerate()) {
    std::ofstream(golden) << table.str();
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing; regenerate with VELMORA_REGENERATE_GOLDEN=1";
  std::ifstream in(golden);
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(table.str(), expected.str());
}

TEST(TextExtents, AnExtentIsTheSumOfAdvancesPlusCharacterExtraAndJustification) {
  FontDC font("Arial", -16);
  const std::string text = "Hello, wide world";
  INT widths[256];
  ASSERT_TRUE(GetCharWidth(font.dc(), 0, 255, widths));
  LONG sum = 0;
  for (unsigned char c : text) sum += widths[c];
  EXPECT_EQ(font.Width(text), sum);
  SetTextCharacterExtra(font.dc(), 2);
  EXPECT_EQ(font.Width(text), sum + 2 * static_cast<LONG>(text.size()));
  SetTextCharacterExtra(font.dc(), 0);
  SetTextJustification(font.dc(), 5, 2);  // two blanks share five pixels
  EXPECT_EQ(font.Width(text), sum + 5);
  SetTextJustification(font.dc(), 0, 0);
  EXPECT_EQ(font.Width(""), 0);
}

// A display information context mapped to twips, as a report's DC is.
HDC TwipsInformationContext() {
  HDC dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1440, 1440, nullptr);
  SetViewportExtEx(dc, 96, 96, nullptr);
  return dc;
}

// Heights in twips on a report DC come back in twips.
TEST(TextExtents, MappedDCsMeasureInTheirLogicalUnits) {
  FontDC pixels("Arial", -16);
  HDC dc = TwipsInformationContext();
  HFONT twips = CreateFont(-240, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, twips);
  TEXTMETRICA tm;
  GetTextMetrics(dc, &tm);
  EXPECT_EQ(tm.tmHeight, pixels.Metrics().tmHeight * 15);
  SIZE size;
  GetTextExtentPoint32(dc, "Total", 5, &size);
  EXPECT_EQ(size.cx, pixels.Width("Total") * 15);
  SelectObject(dc, old);
  DeleteObject(twips);
  DeleteDC(dc);
}

// A font asked for its own character width: the average width is the one
// asked for, every advance and the widest width scale with it, no height
// changes, and an extent is the sum of the character widths. 0 is the face's
// own width; a negative width asks for its size; a width beyond any page is
// held to 65,536 pixels and a long run of it measures without wrapping round.
TEST(CharacterWidth, AWidthAskedForScalesEveryAdvanceAndNoHeight) {
  const std::string probe = "Pitch 0123 Wide";
  const std::string longRun(40000, 'W');
  const struct {
    const char *face;
    int height, width;
    LONG average, maximum, extent;
  } cases[] = {
      {"Courier New", -17, 0, 10, 10, 150},  // pica at 100 dots to the inch, as the face gives it
      {"Courier New", -17, 10, 10, 10, 150},
      {"Courier New", -17, 8, 8, 8, 120},    // elite
      {"Courier New", -17, 5, 5, 5, 75},     // condensed
      {"Courier New", -17, -8, 8, 8, 120},
      {"Courier New", -17, 20, 20, 20, 300},
      {"Courier New", 20, 6, 6, 6, 90},      // a cell height
      {"Arial", -16, 0, 9, 21, 117},
      {"Arial", -16, 12, 12, 28, 156},
      {"Arial", -16, 4, 4, 9, 53},
      {"Times New Roman", -24, 7, 7, 17, 85},
      {"Courier New", -17, INT_MAX, 65536, 65536, 15 * 65536},
      {"Courier New", -17, INT_MIN, 65536, 65536, 15 * 65536},
  };
  for (const auto &c : cases) {
    const std::string label = std::string(c.face) + " " + std::to_string(c.height) + " " + std::to_string(c.width);
    FontDC natural(c.face, c.height);
    FontDC asked(CreateFont(c.height, c.width, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, c.face));
    const TEXTMETRICA tm = asked.Metrics(), own = natural.Metrics();
    EXPECT_EQ(tm.tmAveCharWidth, c.average) << label;
    EXPECT_EQ(tm.tmMaxCharWidth, c.maximum) << label;
    EXPECT_EQ(asked.Width(probe), c.extent) << label;
    EXPECT_EQ(tm.tmHeight, own.tmHeight) << label;
    EXPECT_EQ(tm.tmAscent, own.tmAscent) << label;
    EXPECT_EQ(tm.tmInternalLeading, own.tmInternalLeading) << label;
    INT widths[256];
    ASSERT_TRUE(GetCharWidth(asked.dc(), 0, 255, widths)) << label;
    LONG sum = 0;
    for (unsigned char ch : probe) sum += widths[ch];
    EXPECT_EQ(sum, asked.Width(probe)) << label;
    if (c.width == INT_MAX) EXPECT_EQ(asked.Width(longRun), INT_MAX) << label;
  }
}

// On a twips DC the width asked for is in twips, as the height is.
TEST(CharacterWidth, AMappedDCTakesTheWidthInItsLogicalUnits) {
  HDC dc = TwipsInformationContext();
  HFONT elite = CreateFont(-255, 120, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
  HGDIOBJ old = SelectObject(dc, elite);
  TEXTMETRICA tm;
  GetTextMetrics(dc, &tm);
  EXPECT_EQ(tm.tmAveCharWidth, 120);
  SIZE size;
  GetTextExtentPoint32(dc, "0123456789", 10, &size);
  EXPECT_EQ(size.cx, 1200) << "twelve characters to the inch";
  SelectObject(dc, old);
  DeleteObject(elite);
  DeleteDC(dc);
}

// Measuring a font asked for a width agrees on the screen, a memory DC and a
// metafile being recorded.
TEST(CharacterWidth, EveryKindOfDCMeasuresTheWidthAskedFor) {
  HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  Canvas memory(10, 10);
  HDC recording = CreateEnhMetaFile(nullptr, nullptr, nullptr, nullptr);
  HFONT font = CreateFont(-17, 6, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
  for (HDC dc : {screen, memory.dc(), recording}) {
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmAveCharWidth, 6);
    SIZE size{};
    GetTextExtentPoint32(dc, "Condensed", 9, &size);
    EXPECT_EQ(size.cx, 54);
    INT width = 0;
    GetCharWidth(dc, 'W', 'W', &width);
    EXPECT_EQ(width, 6);
    SelectObject(dc, old);
  }
  DeleteEnhMetaFile(CloseEnhMetaFile(recording));
  DeleteObject(font);
  DeleteDC(screen);
}

TEST(Fonts, TheFaceAndCharsetAskedForAreReportedBack) {
  HFONT font = CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  LOGFONTA log;
  ASSERT_EQ(GetObject(font, sizeof log, &log), static_cast<int>(sizeof log));
  EXPECT_STREQ(log.lfFaceName, "MS Sans Serif");
  FontDC dc(font);
  char face[LF_FACESIZE];
  EXPECT_EQ(GetTextFace(dc.dc(), sizeof face, face), 13);
  EXPECT_STREQ(face, "MS Sans Serif");
  EXPECT_EQ(dc.Metrics().tmCharSet, SHIFTJIS_CHARSET);
  EXPECT_EQ(dc.Metrics().tmWeight, FW_BOLD);
  // Unknown faces go by pitch and family: a roman family draws as the serif.
  FontDC roman(CreateFont(-16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH | FF_ROMAN, "Nonesuch"));
  FontDC times("Times New Roman", -16);
  EXPECT_EQ(roman.Width("Serif metrics"), times.Width("Serif metrics"));
  EXPECT_EQ(roman.Metrics().tmPitchAndFamily & 0xF0, FF_ROMAN);
}

int CALLBACK Collect(const LOGFONTA *log, const TEXTMETRICA *, DWORD type, LPARAM data) {
  auto *names = reinterpret_cast<std::vector<std::string> *>(data);
  names->push_back(std::string(log->lfFaceName) + (type == TRUETYPE_FONTTYPE ? "" : " (not TrueType)") +
                   (log->lfWeight == FW_BOLD ? " bold" : "") + (log->lfItalic ? " italic" : ""));
  return names->size() < 100;
}

int CALLBACK StopAtOnce(const LOGFONTA *, const TEXTMETRICA *, DWORD, LPARAM data) {
  ++*reinterpret_cast<int *>(data);
  return 0;
}

TEST(FontEnumeration, ListsEveryFaceAsTrueTypeAndAFacesFourStyles) {
  HDC dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  std::vector<std::string> names;
  EXPECT_EQ(EnumFontFamilies(dc, nullptr, Collect, reinterpret_cast<LPARAM>(&names)), 1);
  ASSERT_EQ(names.size(), 19u);
  EXPECT_EQ(names.front(), "MS Sans Serif");
  EXPECT_EQ(names.back(), "Liberation Mono");
  names.clear();
  EnumFontFamilies(dc, "courier new", Collect, reinterpret_cast<LPARAM>(&names));
  EXPECT_EQ(names, (std::vector<std::string>{"Courier New", "Courier New bold", "Courier New italic",
                                             "Courier New bold italic"}));
  int calls = 0;
  EXPECT_EQ(EnumFontFamilies(dc, nullptr, StopAtOnce, reinterpret_cast<LPARAM>(&calls)), 0);
  EXPECT_EQ(calls, 1);
  names.clear();
  EnumFontFamilies(dc, "Wingdings", Collect, reinterpret_cast<LPARAM>(&names));
  EXPECT_TRUE(names.empty());
  DeleteDC(dc);
}

// The opaque box of a text is exactly its cell: from the left of the first
// character to the end of the last advance, from the top of the ascent to the
// bottom of the descent; TA_UPDATECP moves on by the text's width.
TEST(TextOutput, OpaqueTextFillsExactlyItsCellAndUpdatesThePosition) {
  Canvas canvas(120, 30);
  HFONT font = CreateFont(-16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  SelectObject(canvas.dc(), font);
  SetBkColor(canvas.dc(), RGB(255, 0, 0));
  SetTextAlign(canvas.dc(), TA_LEFT | TA_BASELINE | TA_UPDATECP);
  MoveToEx(canvas.dc(), 5, 20, nullptr);
  EXPECT_TRUE(TextOut(canvas.dc(), 0, 0, "Hi", 2));
  SIZE size;
  GetTextExtentPoint32(canvas.dc(), "Hi", 2, &size);
  POINT position;
  GetCurrentPositionEx(canvas.dc(), &position);
  EXPECT_EQ(position.x, 5 + size.cx);
  EXPECT_EQ(position.y, 20);
  TEXTMETRICA tm;
  GetTextMetrics(canvas.dc(), &tm);
  // Corners inside the cell are the background colour (no glyph reaches
  // them); the pixels just outside are untouched.
  EXPECT_EQ(GetPixel(canvas.dc(), 5, 20 - tm.tmAscent), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc(), 5 + size.cx - 1, 20 + tm.tmDescent - 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc(), 4, 20), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(canvas.dc(), 5 + size.cx, 20), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(canvas.dc(), 5, 20 - tm.tmAscent - 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(canvas.dc(), 5, 20 + tm.tmDescent), RGB(255, 255, 255));
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(TextOutput, ClippedTextStaysInsideItsRectangle) {
  Canvas canvas(60, 20);
  SetBkMode(canvas.dc(), TRANSPARENT);
  RECT clip{0, 0, 10, 20};
  ExtTextOut(canvas.dc(), 2, 2, ETO_CLIPPED, &clip, "WWWWW", 5, nullptr);
  std::string art = canvas.Art();
  bool inside = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      if (art[y * 61 + x] == '.') continue;
      EXPECT_LT(x, 10);
      inside = true;
    }
  EXPECT_TRUE(inside);
}

// A width array places each character where it says, whatever the font's
// own advances; the strikeout crosses the whole run.
TEST(TextOutput, WidthArrayPlacesCharactersAndStrikeoutCrossesTheRun) {
  Canvas canvas(80, 24);
  HFONT font = CreateFont(-16, 0, 0, 0, 0, 0, 0, TRUE, 0, 0, 0, 0, 0, "Courier New");
  SelectObject(canvas.dc(), font);
  SetBkMode(canvas.dc(), TRANSPARENT);
  const INT dx[] = {30, 30};
  ExtTextOut(canvas.dc(), 0, 0, 0, nullptr, "ll", 2, dx);
  TEXTMETRICA tm;
  GetTextMetrics(canvas.dc(), &tm);
  std::string art = canvas.Art();
  int inked = 0, rowInked = 0;
  for (int y = 0; y < 24; ++y) {
    int count = 0;
    for (int x = 0; x < 80; ++x) count += art[y * 81 + x] != '.';
    inked += count;
    rowInked = std::max(rowInked, count);
  }
  EXPECT_GT(inked, 0);
  EXPECT_GE(rowInked, 59);  // the strikeout spans both 30-pixel cells
  for (int y = 0; y < 24; ++y) EXPECT_EQ(art[y * 81 + 79], '.');
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

// The ink of a run: its leftmost and rightmost columns and its top and
// bottom rows; all -1 when nothing is inked.
struct Ink {
  int left = -1, right = -1, top = -1, bottom = -1;
};

Ink InkOf(const Canvas &canvas, int width, int height) {
  const std::string art = canvas.Art();
  Ink ink;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (art[y * (width + 1) + x] == '.') continue;
      if (ink.left < 0 || x < ink.left) ink.left = x;
      ink.right = std::max(ink.right, x);
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
    }
  return ink;
}

// Glyphs drawn in a font asked for a narrower or wider character width are
// narrowed or widened to their advances, and stay as tall as the face's.
TEST(TextOutput, AWidthAskedForNarrowsOrWidensTheGlyphsNotTheirHeight) {
  const int width = 260, height = 30;
  Ink natural;
  for (int asked : {0, 5, 20}) {
    Canvas canvas(width, height);
    HFONT font = CreateFont(-17, asked, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
    SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), TRANSPARENT);
    TextOut(canvas.dc(), 2, 2, "MMMMMMMMMM", 10);
    const Ink ink = InkOf(canvas, width, height);
    const int cell = asked ? asked : 10;
    EXPECT_GE(ink.right, 2 + 9 * cell) << asked << ": the last glyph is inked within its cell";
    EXPECT_LT(ink.right, 2 + 10 * cell) << asked;
    // An M fills most of its cell: ten of them ink nine cells and more.
    EXPECT_GT(ink.right - ink.left, 9 * cell - 2) << asked;
    if (!asked) natural = ink;
    EXPECT_EQ(ink.top, natural.top) << asked;
    EXPECT_EQ(ink.bottom, natural.bottom) << asked;
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
}

TEST(TextOutput, UnderlineDrawsAFullRowUnderTheBaseline) {
  Canvas canvas(60, 24);
  HFONT font = CreateFont(-16, 0, 0, 0, 0, 0, TRUE, 0, 0, 0, 0, 0, 0, "Arial");
  SelectObject(canvas.dc(), font);
  SetTextAlign(canvas.dc(), TA_BASELINE);
  TextOut(canvas.dc(), 2, 16, "ab", 2);
  SIZE size;
  GetTextExtentPoint32(canvas.dc(), "ab", 2, &size);
  bool fullRow = false;
  for (int y = 17; y < 22; ++y) {
    bool full = true;
    for (int x = 2; x < 2 + size.cx; ++x) full = full && GetPixel(canvas.dc(), x, y) == RGB(0, 0, 0);
    fullRow = fullRow || full;
  }
  EXPECT_TRUE(fullRow);
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

TEST(DrawText, CalcRectOfAWrappedParagraphIsPinned) {
  FontDC font("MS Sans Serif", 13);
  const char *text = "The quick brown fox jumps over the lazy dog and keeps running across the field";
  RECT rect{0, 0, 120, 0};
  int height = DrawText(font.dc(), text, -1, &rect, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(height, 4 * 13);
  EXPECT_EQ(rect.bottom, 52);
  EXPECT_EQ(rect.right, 119);  // the widest line, within the 120 given
  // Every line fits; the widest sets the right edge.
  RECT single{0, 0, 0, 0};
  DrawText(font.dc(), "A&bc && d", -1, &single, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(single.right, font.Width("Abc & d"));
  DrawText(font.dc(), "A&bc", -1, &single, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(single.right, font.Width("A&bc"));
}

TEST(DrawText, TabsExpandToEightAverageWidthsAndLinesBreakAtNewlines) {
  FontDC font("MS Sans Serif", 13);
  TEXTMETRICA tm = font.Metrics();
  RECT rect{0, 0, 0, 0};
  DrawText(font.dc(), "a\tb\nsecond", -1, &rect, DT_CALCRECT | DT_EXPANDTABS);
  EXPECT_EQ(rect.right, std::max(8 * tm.tmAveCharWidth + font.Width("b"), font.Width("second")));
  EXPECT_EQ(rect.bottom, 2 * tm.tmHeight);
  Canvas canvas(100, 40);
  RECT box{0, 0, 100, 40};
  EXPECT_EQ(DrawText(canvas.dc(), "mid", -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER), (40 - 16) / 2 + 16);
}

// The prefixed character is underlined one pixel below the baseline, and
// only that character.
TEST(DrawText, PrefixUnderlinesTheMarkedCharacterOnly) {
  Canvas canvas(60, 20);
  SelectObject(canvas.dc(), GetStockObject(ANSI_VAR_FONT));
  SetBkMode(canvas.dc(), TRANSPARENT);
  RECT box{0, 0, 60, 20};
  DrawText(canvas.dc(), "m&mm", -1, &box, DT_SINGLELINE | DT_NOCLIP);
  TEXTMETRICA tm;
  GetTextMetrics(canvas.dc(), &tm);
  SIZE m;
  GetTextExtentPoint32(canvas.dc(), "m", 1, &m);
  int row = tm.tmAscent + 1;
  for (int x = 0; x < 3 * m.cx; ++x) {
    bool underlined = x >= m.cx && x < 2 * m.cx;
    EXPECT_EQ(GetPixel(canvas.dc(), x, row) == RGB(0, 0, 0), underlined) << "x " << x;
  }
}

TEST(TabbedText, StopsFromTheOriginAndTheDefaultEvery) {
  Canvas canvas(300, 20);
  SelectObject(canvas.dc(), GetStockObject(ANSI_VAR_FONT));
  TEXTMETRICA tm;
  GetTextMetrics(canvas.dc(), &tm);
  SIZE b;
  GetTextExtentPoint32(canvas.dc(), "b", 1, &b);
  const INT stops[] = {40, 100};
  LONG size = TabbedTextOut(canvas.dc(), 10, 0, "a\tb\tb", 5, 2, stops, 10);
  EXPECT_EQ(LOWORD(size), 100 + b.cx);
  EXPECT_EQ(HIWORD(size), tm.tmHeight);
  size = TabbedTextOut(canvas.dc(), 0, 0, "\tb", 2, 0, nullptr, 0);
  EXPECT_EQ(LOWORD(size), 8 * tm.tmAveCharWidth + b.cx);
}

// "Ag Ég" in the three families, transparent and opaque, at escapement 0 and
// 900: glyph pixels may move with the rasteriser's version, so the images
// are compared with a tolerance; their positions come from our metrics.
void ExpectGolden(cairo_surface_t *actual, const std::string &name) {
  fs::path golden = TestData() / (name + ".png");
  if (Regenerate()) {
    ASSERT_EQ(cairo_surface_write_to_png(actual, golden.c_str()), CAIRO_STATUS_SUCCESS);
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing; regenerate with VELMORA_REGENERATE_GOLDEN=1";
  cairo_surface_t *expected = cairo_image_surface_create_from_png(golden.c_str());
  ASSERT_EQ(cairo_image_surface_get_width(expected), cairo_image_surface_get_width(actual));
  ASSERT_EQ(cairo_image_surface_get_height(expected), cairo_image_surface_get_height(actual));
  int width = cairo_image_surface_get_width(actual), height = cairo_image_surface_get_height(actual);
  int differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t a = reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(actual) +
                                                y * cairo_image_surface_get_stride(actual))[x];
      uint32_t e = reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(expected) +
                                                y * cairo_image_surface_get_stride(expected))[x];
      for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((e >> shift) & 0xFF)) > 48) {
          ++differing;
          break;
        }
    }
  cairo_surface_destroy(expected);
  EXPECT_LE(differing, width * height / 200) << name << ": " << differing << " pixels differ";
}

TEST(TextGolden, ThreeFamiliesAtTwoEscapementsOpaqueAndTransparent) {
  TempDir dir;
  for (int escapement : {0, 900}) {
    const int width = escapement ? 260 : 300, height = escapement ? 110 : 150;
    Canvas canvas(width, height);
    SetTextColor(canvas.dc(), RGB(0, 0, 128));
    SetBkColor(canvas.dc(), RGB(255, 255, 160));
    const char *faces[] = {"Arial", "Times New Roman", "Courier New"};
    for (int f = 0; f < 3; ++f)
      for (int opaque = 0; opaque < 2; ++opaque) {
        HFONT font = CreateFont(-24, 0, escapement, escapement, 0, 0, 0, 0, 0, 0, 0, 0, 0, faces[f]);
        HGDIOBJ old = SelectObject(canvas.dc(), font);
        SetBkMode(canvas.dc(), opaque ? OPAQUE : TRANSPARENT);
        const char text[] = "Ag \xC9g";
        if (escapement)
          TextOut(canvas.dc(), 10 + (f * 2 + opaque) * 40, 100, text, 5);
        else
          TextOut(canvas.dc(), 10 + opaque * 140, 10 + f * 45, text, 5);
        SelectObject(canvas.dc(), old);
        DeleteObject(font);
      }
    std::string path = dir / "text.png";
    ASSERT_TRUE(GdiWritePng(canvas.dc(), path.c_str()));
    cairo_surface_t *actual = cairo_image_surface_create_from_png(path.c_str());
    ExpectGolden(actual, "text_escapement_" + std::to_string(escapement));
    cairo_surface_destroy(actual);
  }
}

}  // namespace
