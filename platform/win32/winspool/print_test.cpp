// Printing as the reports and the shell will use it, over a fixture profile
// that installs a PDF, a PostScript, a record and a queue printer at 100 dpi:
// the spooler's answers, printer DCs' capabilities, two-page jobs to each
// spool (the record printer's pages against golden PNGs, the PDF rendered
// back by pdftoppm against the same goldens), PASSTHROUGH bytes in the
// PostScript, and jobs that are aborted or fail, which leave no file.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/print/printer_config.h"
#include "platform/win32/gdi/metafile/metafile.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/winspool/printers.h"
#include "tests/support/platform/postscript_pages.h"

namespace {

namespace fs = std::filesystem;

const char *kFixtureProfile =
    "[windows]\ndevice=Office PDF,PDF,FILE:\n"
    "[devices]\nOffice PDF=PDF,FILE:\nLaser PS=PostScript,FILE:\nTest Record=Record,FILE:\n"
    "Queue=PDF,lp:office\nOld Plotter=HPGL,COM1:\n"
    "[Office PDF,FILE:]\nResolution=100\nPapers=1,9\nBins=Upper tray,Manual feed\nColor=1\n"
    "[Laser PS,FILE:]\nResolution=100\nPapers=9\nDuplex=1\n"
    "[Test Record,FILE:]\nResolution=100\nPapers=1,9\nColor=1\n"
    "[Queue,lp:office]\nResolution=100\n";

class PrintTest : public testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(tmp_.path() + "/win.ini") << kFixtureProfile;
  }
  std::string Out(const std::string &name) const { return WindowsName(tmp_.path() + "/" + name); }
  std::string Linux(const std::string &name) const { return tmp_.path() + "/" + name; }

  TempDir tmp_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", tmp_.path().c_str()};
};

std::vector<uint8_t> ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The two pages every job prints, in the printer's pixels (100 dpi).
void DrawPage(HDC dc, int page) {
  HFONT font = CreateFont(-40, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  HPEN pen = CreatePen(PS_SOLID, 4, RGB(0, 0, 160));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  TextOut(dc, 40, 30, page == 1 ? "Page one" : "Page two", 8);
  if (page == 1) {
    Rectangle(dc, 40, 100, 400, 300);
    Ellipse(dc, 420, 100, 760, 300);
  } else {
    POINT star[] = {{400, 100}, {480, 380}, {260, 200}, {540, 200}, {320, 380}};
    SetPolyFillMode(dc, WINDING);
    HBRUSH brush = CreateSolidBrush(RGB(200, 40, 40));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Polygon(dc, star, 5);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
  }
  MoveToEx(dc, 40, 900, nullptr);
  LineTo(dc, 760, 900);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  DeleteObject(pen);
  DeleteObject(font);
}

// Sends "% page N" to the printer on each page n when `marked` (a PostScript
// printer's PASSTHROUGH), after a ResetDC with the mode when one is given.
int PrintTwoPages(const char *printer, const std::string &output, const char *title = "Two pages",
                  const DEVMODEA *mode = nullptr, bool marked = false) {
  HDC dc = CreateDC("WINSPOOL", printer, nullptr, nullptr);
  if (!dc) return SP_ERROR;
  if (mode && !ResetDCA(dc, mode)) return SP_ERROR;
  DOCINFOA doc{sizeof(DOCINFOA), title, output.c_str(), nullptr, 0};
  int result = StartDocA(dc, &doc);
  for (int page = 1; page <= 2 && result > 0; ++page) {
    result = StartPage(dc);
    if (result > 0) DrawPage(dc, page);
    if (result > 0 && marked) {
      std::string block(2, '\0');
      const std::string mark = "% page " + std::to_string(page) + "\n";
      const WORD count = static_cast<WORD>(mark.size());
      std::memcpy(block.data(), &count, 2);
      block += mark;
      if (Escape(dc, PASSTHROUGH, static_cast<int>(block.size()), block.data(), nullptr) != count) result = SP_ERROR;
    }
    if (result > 0) result = EndPage(dc);
  }
  if (result > 0) result = EndDoc(dc);
  DeleteDC(dc);
  return result;
}

// Pixels of two PNG files that differ by more than the window tests'
// channel tolerance; -1 when they cannot be compared.
int DifferingPrintedPixels(const std::string &actualPath, const std::string &expectedPath) {
  cairo_surface_t *actual = cairo_image_surface_create_from_png(actualPath.c_str());
  cairo_surface_t *expected = cairo_image_surface_create_from_png(expectedPath.c_str());
  int differing = -1;
  if (cairo_surface_status(actual) == CAIRO_STATUS_SUCCESS && cairo_surface_status(expected) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_width(actual) == cairo_image_surface_get_width(expected) &&
      cairo_image_surface_get_height(actual) == cairo_image_surface_get_height(expected)) {
    differing = 0;
    const int width = cairo_image_surface_get_width(actual), height = cairo_image_surface_get_height(actual);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t a = reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(actual) +
                                                        y * cairo_image_surface_get_stride(actual))[x];
        const uint32_t e = reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(expected) +
                                                        y * cairo_image_surface_get_stride(expected))[x];
        for (int shift : {16, 8, 0})
          if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((e >> shift) & 0xFF)) > 48) {
            ++differing;
            break;
          }
      }
  }
  cairo_surface_destroy(actual);
  cairo_surface_destroy(expected);
  return differing;
}

fs::path Goldens() { return fs::path(std::getenv("VELMORA_TEST_SOURCE_DIR")) / "platform/win32/winspool/testdata"; }
bool Regenerate() { return std::getenv("VELMORA_REGENERATE_GOLDEN") != nullptr; }

// ---- the spooler's answers from the fixture ----

TEST_F(PrintTest, EnumPrintersListsTheFixtureWithTheDefaultMarked) {
  DWORD needed = 0, returned = 0;
  EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 5u);
  const auto *info = reinterpret_cast<const PRINTER_INFO_5A *>(buffer.data());
  EXPECT_STREQ(info[0].pPrinterName, "Office PDF");
  EXPECT_EQ(info[0].Attributes, DWORD{PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT});
  EXPECT_STREQ(info[3].pPortName, "lp:office");
  EXPECT_EQ(info[1].Attributes, DWORD{PRINTER_ATTRIBUTE_LOCAL});

  ASSERT_FALSE(EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 4, nullptr, 0, &needed, &returned));
  buffer.assign(needed, 0);
  ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 4, buffer.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 1u);
  EXPECT_STREQ(reinterpret_cast<const PRINTER_INFO_4A *>(buffer.data())->pPrinterName, "Office PDF");
  EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 3, buffer.data(), needed, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

TEST_F(PrintTest, DeviceCapabilitiesAnswerFromThePrintersSettings) {
  struct Case {
    WORD capability;
    int expected;
  };
  for (const Case &c : {Case{DC_PAPERS, 2}, Case{DC_PAPERNAMES, 2}, Case{DC_PAPERSIZE, 2}, Case{DC_BINS, 2},
                        Case{DC_BINNAMES, 2}, Case{DC_COLORDEVICE, 1}, Case{DC_DUPLEX, 0}, Case{DC_ORIENTATION, 90}})
    EXPECT_EQ(DeviceCapabilitiesA("office pdf", "FILE:", c.capability, nullptr, nullptr), c.expected) << c.capability;
  char names[2 * 64];
  ASSERT_EQ(DeviceCapabilitiesA("Office PDF", "FILE:", DC_PAPERNAMES, names, nullptr), 2);
  EXPECT_STREQ(names, "Letter");
  EXPECT_STREQ(names + 64, "A4");
  char bins[2 * 24];
  DeviceCapabilitiesA("Office PDF", "FILE:", DC_BINNAMES, bins, nullptr);
  EXPECT_STREQ(bins + 24, "Manual feed");
  POINT sizes[2];
  DeviceCapabilitiesA("Office PDF", "FILE:", DC_PAPERSIZE, reinterpret_cast<LPSTR>(sizes), nullptr);
  EXPECT_EQ(sizes[1].x, 2100);  // A4 in 0.1 mm
  EXPECT_EQ(sizes[1].y, 2970);
  EXPECT_EQ(DeviceCapabilitiesA("Laser PS", "FILE:", DC_DUPLEX, nullptr, nullptr), 1);
  EXPECT_EQ(DeviceCapabilitiesA("Nobody", "FILE:", DC_PAPERS, nullptr, nullptr), -1);
}

TEST_F(PrintTest, OpenedPrinterAnswersItsSettingsDriverAndDeviceMode) {
  HANDLE printer;
  ASSERT_TRUE(OpenPrinterA("LASER PS", &printer, nullptr));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterA(printer, 2, nullptr, 0, &needed));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterA(printer, 2, buffer.data(), needed, &needed));
  const auto *info = reinterpret_cast<const PRINTER_INFO_2A *>(buffer.data());
  EXPECT_STREQ(info->pPrinterName, "Laser PS");
  EXPECT_STREQ(info->pDriverName, "PostScript");
  EXPECT_EQ(info->pDevMode->dmPaperSize, DMPAPER_A4);  // its only paper
  EXPECT_FALSE(GetPrinterDriverA(printer, nullptr, 2, nullptr, 0, &needed));
  buffer.assign(needed, 0);
  ASSERT_TRUE(GetPrinterDriverA(printer, nullptr, 2, buffer.data(), needed, &needed));
  EXPECT_STREQ(reinterpret_cast<const DRIVER_INFO_2A *>(buffer.data())->pName, "PostScript");

  // A device mode asking for landscape and a paper the printer lacks: the
  // orientation is taken, the paper is not.
  DEVMODEA in{};
  in.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  in.dmOrientation = DMORIENT_LANDSCAPE;
  in.dmPaperSize = DMPAPER_LETTER;
  DEVMODEA out{};
  EXPECT_EQ(DocumentPropertiesA(nullptr, printer, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER), 1);
  EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out.dmPaperSize, DMPAPER_A4);
  EXPECT_TRUE(ClosePrinter(printer));
  EXPECT_EQ(DocumentPropertiesA(nullptr, printer, nullptr, &out, nullptr, DM_OUT_BUFFER), -1);
}

TEST_F(PrintTest, PrinterDcsAnswerForThePrinterAndFollowResetDc) {
  HDC ic = CreateIC("WINSPOOL", "Office PDF", nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  struct Cap {
    int index;
    int value;
  };
  // Letter at 100 dpi: 850 x 1100 pixels, a quarter inch of margin all round.
  for (const Cap &c : {Cap{TECHNOLOGY, DT_RASPRINTER}, Cap{LOGPIXELSX, 100}, Cap{LOGPIXELSY, 100},
                       Cap{PHYSICALWIDTH, 850}, Cap{PHYSICALHEIGHT, 1100}, Cap{PHYSICALOFFSETX, 25},
                       Cap{PHYSICALOFFSETY, 25}, Cap{HORZRES, 800}, Cap{VERTRES, 1050}, Cap{HORZSIZE, 203}})
    EXPECT_EQ(GetDeviceCaps(ic, c.index), c.value) << c.index;
  EXPECT_FALSE(Rectangle(ic, 0, 0, 10, 10));  // an information context only measures
  POINT sheet{};
  EXPECT_EQ(Escape(ic, GETPHYSPAGESIZE, 0, nullptr, &sheet), 1);
  EXPECT_EQ(sheet.x, 850);
  char technology[32];
  EXPECT_EQ(Escape(ic, GETTECHNOLOGY, 0, nullptr, technology), 1);
  EXPECT_STREQ(technology, "PDF");

  DEVMODEA landscape{};
  landscape.dmFields = DM_ORIENTATION;
  landscape.dmOrientation = DMORIENT_LANDSCAPE;
  ASSERT_EQ(ResetDCA(ic, &landscape), ic);
  EXPECT_EQ(GetDeviceCaps(ic, PHYSICALWIDTH), 1100);
  EXPECT_EQ(GetDeviceCaps(ic, VERTRES), 800);
  DeleteDC(ic);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(ResetDCA(screen, &landscape), nullptr);
  DeleteDC(screen);
  EXPECT_EQ(CreateDC("WINSPOOL", "Nobody", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
}

// A fresh printer DC draws with the printer's fixed-pitch face at ten
// characters to the inch (the pica width a printer text driver computes as
// dpi / 10), whatever its resolution; it is no device font of the printer.
TEST_F(PrintTest, FreshPrinterDcHasTheDeviceFontAtTenCharactersAnInch) {
  HDC ic = CreateIC("WINSPOOL", "Office PDF", nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  char face[LF_FACESIZE];
  EXPECT_EQ(GetTextFace(ic, sizeof face, face), 11);
  EXPECT_STREQ(face, "Courier New");
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetrics(ic, &tm));
  EXPECT_EQ(tm.tmAveCharWidth, 100 / 10);
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 17);  // 12 points at 100 dpi
  EXPECT_EQ(tm.tmPitchAndFamily & (TMPF_FIXED_PITCH | TMPF_DEVICE), 0);
  EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
  SIZE extent{};
  ASSERT_TRUE(GetTextExtentPoint32(ic, "0123456789", 10, &extent));
  EXPECT_EQ(extent.cx, 100);

  // Another font and back to the stock device font.
  HFONT arial = CreateFont(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ device = SelectObject(ic, arial);
  EXPECT_EQ(device, GetStockObject(DEVICE_DEFAULT_FONT));
  GetTextFace(ic, sizeof face, face);
  EXPECT_STREQ(face, "Arial");
  // The device's face asked for elite: twelve characters to the inch.
  HFONT elite =
      CreateFont(-17, 8, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Courier New");
  SelectObject(ic, elite);
  ASSERT_TRUE(GetTextMetrics(ic, &tm));
  EXPECT_EQ(tm.tmAveCharWidth, 8);
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 17);
  ASSERT_TRUE(GetTextExtentPoint32(ic, "0123456789", 10, &extent));
  EXPECT_EQ(extent.cx, 80);
  SelectObject(ic, device);
  GetTextFace(ic, sizeof face, face);
  EXPECT_STREQ(face, "Courier New");
  DeleteObject(elite);
  DeleteObject(arial);
  DeleteDC(ic);

  // The screen's device font is its fixed system font.
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  SelectObject(screen, GetStockObject(DEVICE_DEFAULT_FONT));
  GetTextFace(screen, sizeof face, face);
  EXPECT_STREQ(face, "Fixedsys");
  DeleteDC(screen);
}

// ---- jobs ----

// The first page's image data of a PostScript spool, through ASCII85 and
// Flate as a PostScript interpreter reads it.
std::vector<uint8_t> DecodePageImage(const std::string &ps) {
  const size_t start = ps.find("filter >> image\n"), end = ps.find("~>", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  std::vector<uint8_t> compressed;
  uint32_t group = 0;
  int count = 0;
  for (size_t i = start + 16; i < end; ++i) {
    const char c = ps[i];
    if (c == 'z' && count == 0) {
      compressed.insert(compressed.end(), 4, 0);
    } else if (c >= '!' && c <= 'u') {
      group = group * 85 + static_cast<uint32_t>(c - '!');
      if (++count == 5) {
        for (int k = 3; k >= 0; --k) compressed.push_back(static_cast<uint8_t>(group >> (8 * k)));
        group = 0, count = 0;
      }
    }
  }
  if (count) {
    for (int k = count; k < 5; ++k) group = group * 85 + 84;
    for (int k = 0; k < count - 1; ++k) compressed.push_back(static_cast<uint8_t>(group >> (8 * (3 - k))));
  }
  std::vector<uint8_t> raster(size_t{16} << 20);
  uLongf size = raster.size();
  if (uncompress(raster.data(), &size, compressed.data(), compressed.size()) != Z_OK) return {};
  raster.resize(size);
  return raster;
}


TEST_F(PrintTest, RecordPrinterGivesAnEmfAndAPngPerPage) {
  ASSERT_GT(PrintTwoPages("Test Record", Out("job")), 0);
  for (int page = 1; page <= 2; ++page) {
    const std::string base = Linux("job-" + std::to_string(page));
    ASSERT_TRUE(fs::exists(base + ".emf")) << base;
    // The EMF is a whole metafile whose frame is the printable area.
    std::vector<uint8_t> emf = ReadBytes(base + ".emf");
    HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data());
    ASSERT_NE(metafile, nullptr);
    ENHMETAHEADER header;
    GetEnhMetaFileHeader(metafile, sizeof header, &header);
    EXPECT_EQ(header.szlDevice.cx, 800);
    DeleteEnhMetaFile(metafile);
    const fs::path golden = Goldens() / ("two_pages_" + std::to_string(page) + ".png");
    if (Regenerate()) fs::copy_file(base + ".png", golden, fs::copy_options::overwrite_existing);
    EXPECT_EQ(DifferingPrintedPixels(base + ".png", golden), 0) << golden;
  }
  EXPECT_FALSE(fs::exists(Linux("job-3.emf")));
}

// A page that ends with a clip and a mapping still set prints whole: the
// record printer plays each page onto its raster in pixels.
TEST_F(PrintTest, RecordPrinterPlaysAPageWhateverStateItEndsIn) {
  for (const bool leftOver : {false, true}) {
    HDC dc = CreateDC("WINSPOOL", "Test Record", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    const std::string output = Out(leftOver ? "left" : "plain");
    DOCINFOA doc{sizeof(DOCINFOA), "State", output.c_str(), nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    DrawPage(dc, 1);
    if (leftOver) {
      IntersectClipRect(dc, 0, 0, 5, 5);
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExtEx(dc, 1, 1, nullptr);
      SetViewportExtEx(dc, 3, 2, nullptr);
      SetViewportOrgEx(dc, 40, 70, nullptr);
    }
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
  }
  EXPECT_EQ(DifferingPrintedPixels(Linux("left-1.png"), Linux("plain-1.png")), 0);
}

// What may be drawn on an open page is the page, narrowed by the clip
// rectangles given, on the record printer as on a drawing one.
TEST_F(PrintTest, AnOpenPagesClipIsThePageOnEveryPrinter) {
  for (const char *printer : {"Test Record", "Office PDF"}) {
    HDC dc = CreateDC("WINSPOOL", printer, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    const std::string output = Out(std::string(printer) == "Office PDF" ? "clip.pdf" : "clip");
    DOCINFOA doc{sizeof(DOCINFOA), "Clip", output.c_str(), nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION) << printer;
    EXPECT_EQ(box.right, GetDeviceCaps(dc, HORZRES)) << printer;
    EXPECT_EQ(box.bottom, GetDeviceCaps(dc, VERTRES)) << printer;
    IntersectClipRect(dc, 10, 20, 50, 40);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION) << printer;
    EXPECT_EQ(box.left, 10) << printer;
    EXPECT_EQ(box.bottom, 40) << printer;
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
  }
}

// The state a page opens with is part of its recording: a mapping, a pen
// and colours set before StartPage print as if set on the page.
TEST_F(PrintTest, RecordPrinterKeepsTheStateAPageOpensWith) {
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(200, 0, 0));
  auto setState = [&](HDC dc) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1, 1, nullptr);
    SetViewportExtEx(dc, 2, 2, nullptr);
    SetViewportOrgEx(dc, 30, 20, nullptr);
    SelectObject(dc, pen);
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
    SetTextColor(dc, RGB(0, 0, 160));
    IntersectClipRect(dc, 0, 0, 150, 100);
  };
  for (const bool beforePage : {true, false}) {
    HDC dc = CreateDC("WINSPOOL", "Test Record", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    const std::string output = Out(beforePage ? "before" : "on");
    DOCINFOA doc{sizeof(DOCINFOA), "State", output.c_str(), nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    if (beforePage) setState(dc);
    ASSERT_GT(StartPage(dc), 0);
    if (!beforePage) setState(dc);
    Rectangle(dc, 10, 10, 200, 60);
    TextOut(dc, 20, 70, "State", 5);
    SelectObject(dc, GetStockObject(BLACK_PEN));  // what the DC holds at EndPage must not matter
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
  }
  DeleteObject(pen);
  EXPECT_EQ(DifferingPrintedPixels(Linux("before-1.png"), Linux("on-1.png")), 0);
}

// The PDF printer's pages are the record printer's pictures, and the job's
// name is the document's title.
TEST_F(PrintTest, PdfPrinterPagesRenderAsTheRecordPrintersPngs) {
  ASSERT_GT(PrintTwoPages("Office PDF", Out("job.pdf")), 0);
  const std::vector<uint8_t> pdf = ReadBytes(Linux("job.pdf"));
  ASSERT_GT(pdf.size(), 100u);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
  EXPECT_NE(std::string(pdf.begin(), pdf.end()).find("/Title (Two pages)"), std::string::npos)
      << "the job's name is the document's title";
  if (std::system("command -v pdftoppm > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  const std::string command = "pdftoppm -r 100 -png '" + Linux("job.pdf") + "' '" + Linux("render") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (int page = 1; page <= 2; ++page) {
    // The rendered sheet holds the printable raster at the margin's offset.
    cairo_surface_t *sheet = cairo_image_surface_create_from_png(Linux("render-" + std::to_string(page) + ".png").c_str());
    ASSERT_EQ(cairo_surface_status(sheet), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(sheet), 850);
    cairo_surface_t *printable = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 800, 1050);
    cairo_t *cr = cairo_create(printable);
    cairo_set_source_surface(cr, sheet, -25, -25);
    cairo_paint(cr);
    cairo_destroy(cr);
    const std::string cut = Linux("printable-" + std::to_string(page) + ".png");
    cairo_surface_write_to_png(printable, cut.c_str());
    cairo_surface_destroy(printable);
    cairo_surface_destroy(sheet);
    const int differing = DifferingPrintedPixels(cut, Goldens() / ("two_pages_" + std::to_string(page) + ".png"));
    ASSERT_GE(differing, 0);
    EXPECT_LE(differing, 800 * 1050 / 200) << "page " << page;
  }
}

TEST_F(PrintTest, PassthroughBytesReachThePostScriptVerbatim) {
  HDC dc = CreateDC("WINSPOOL", "Laser PS", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  int supported = PASSTHROUGH;
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof supported, reinterpret_cast<LPCSTR>(&supported), nullptr), 1);
  const std::string output = Out("job.ps");
  DOCINFOA doc{sizeof(DOCINFOA), "Passthrough", output.c_str(), nullptr, 0};
  ASSERT_GT(StartDocA(dc, &doc), 0);
  auto pass = [&](const std::string &bytes) {
    std::string block(2, '\0');
    const WORD count = static_cast<WORD>(bytes.size());
    std::memcpy(block.data(), &count, 2);
    block += bytes;
    return Escape(dc, PASSTHROUGH, static_cast<int>(block.size()), block.data(), nullptr);
  };
  const std::string setup = "%%BeginSetup\n/velmora-setup true def\n%%EndSetup\n";
  EXPECT_EQ(pass(setup), static_cast<int>(setup.size()));
  ASSERT_GT(StartPage(dc), 0);
  TextOut(dc, 10, 10, "PS", 2);
  const std::string onPage = "gsave 100 100 moveto (verbatim \\(bytes\\)) show grestore\n";
  EXPECT_EQ(pass(onPage), static_cast<int>(onPage.size()));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  // The document with each page's image data cut out, against the golden.
  const std::vector<uint8_t> bytes = ReadBytes(Linux("job.ps"));
  std::string text(bytes.begin(), bytes.end());
  // The image data decodes to the page's raster: 777 x 1119 RGB pixels, the
  // text's black among the white.
  const std::vector<uint8_t> raster = DecodePageImage(text);
  ASSERT_EQ(raster.size(), size_t{777} * 1119 * 3);
  EXPECT_NE(std::count(raster.begin(), raster.end(), 0), 0);
  text = std::regex_replace(text, std::regex("filter >> image\n[^~]*~>\n"), "filter >> image\n<image data>\n");
  const fs::path golden = Goldens() / "passthrough.ps";
  if (Regenerate()) std::ofstream(golden, std::ios::binary) << text;
  const std::vector<uint8_t> expected = ReadBytes(golden);
  EXPECT_EQ(text, std::string(expected.begin(), expected.end()));

  HDC pdf = CreateDC("WINSPOOL", "Office PDF", nullptr, nullptr);
  EXPECT_EQ(Escape(pdf, QUERYESCSUPPORT, sizeof supported, reinterpret_cast<LPCSTR>(&supported), nullptr), 0);
  DeleteDC(pdf);
}

// The copies a device mode asks for reach every spool: collated, the whole
// document again for each copy; not collated, each page repeated as it ends.
// Each copy of a page is that page's picture, and the bytes sent to the
// printer while the page was open go with every copy of it.
TEST_F(PrintTest, CopiesReachEverySpoolCollatedOrPageByPage) {
  ASSERT_GT(PrintTwoPages("Test Record", Out("single")), 0);
  struct Case {
    short collate;
    std::vector<int> order;  // the document's page that each printed page shows
  } cases[] = {{DMCOLLATE_TRUE, {1, 2, 1, 2, 1, 2}}, {DMCOLLATE_FALSE, {1, 1, 1, 2, 2, 2}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.collate == DMCOLLATE_TRUE ? "collated" : "page by page");
    DEVMODEA mode{};
    mode.dmFields = DM_COPIES | DM_COLLATE;
    mode.dmCopies = 3;
    mode.dmCollate = c.collate;
    const std::string name = c.collate == DMCOLLATE_TRUE ? "collated" : "uncollated";

    ASSERT_GT(PrintTwoPages("Test Record", Out(name), "Copies", &mode), 0);
    for (size_t page = 0; page < c.order.size(); ++page)
      EXPECT_EQ(ReadBytes(Linux(name + "-" + std::to_string(page + 1) + ".png")),
                ReadBytes(Linux("single-" + std::to_string(c.order[page]) + ".png")))
          << "page " << page + 1;
    EXPECT_FALSE(fs::exists(Linux(name + "-7.png")));

    ASSERT_GT(PrintTwoPages("Laser PS", Out(name + ".ps"), "Copies", &mode, true), 0);
    const std::vector<uint8_t> bytes = ReadBytes(Linux(name + ".ps"));
    const std::string ps(bytes.begin(), bytes.end());
    EXPECT_NE(ps.find("%%Pages: 6\n"), std::string::npos);
    const std::vector<std::string> images = PostScriptPageImages(ps);
    std::vector<std::string> marks;  // image data lines start with a blank: no mark is found inside one
    for (size_t at = ps.find("\n% page "); at != std::string::npos; at = ps.find("\n% page ", at + 1))
      marks.push_back(ps.substr(at + 8, 1));
    ASSERT_EQ(images.size(), 6u);
    ASSERT_EQ(marks.size(), 6u);
    // The first page printed shows page 1; the first to show page 2 comes
    // second when collated, fourth when not.
    const std::string &first = images[0], &second = images[c.collate == DMCOLLATE_TRUE ? 1 : 3];
    EXPECT_NE(first, second);
    for (size_t page = 0; page < c.order.size(); ++page) {
      EXPECT_EQ(marks[page], std::to_string(c.order[page])) << "page " << page + 1;
      EXPECT_EQ(images[page], c.order[page] == 1 ? first : second) << "page " << page + 1;
    }

    ASSERT_GT(PrintTwoPages("Office PDF", Out(name + ".pdf"), "Copies", &mode), 0);
    if (std::system("command -v pdfinfo > /dev/null 2>&1") == 0) {
      const std::string count = "pdfinfo '" + Linux(name + ".pdf") + "' | grep -q '^Pages: *6$'";
      EXPECT_EQ(std::system(count.c_str()), 0) << "the PDF holds six pages";
    }
  }
}

BOOL CALLBACK StopAfterFirstPage(HDC, int) { return FALSE; }

int abortCalls = 0;
// Lets the document's two pages through and stops at the first page of the
// next copy.
BOOL CALLBACK StopInTheSecondCopy(HDC, int) { return ++abortCalls < 3; }

TEST_F(PrintTest, AbortedAndFailedJobsLeaveNoFile) {
  // AbortDoc in the middle of the job.
  HDC dc = CreateDC("WINSPOOL", "Office PDF", nullptr, nullptr);
  const std::string output = Out("aborted.pdf");
  DOCINFOA doc{sizeof(DOCINFOA), "Aborted", output.c_str(), nullptr, 0};
  ASSERT_GT(StartDocA(dc, &doc), 0);
  EXPECT_EQ(StartDocA(dc, &doc), SP_ERROR);  // one job at a time
  ASSERT_GT(StartPage(dc), 0);
  DrawPage(dc, 1);
  ASSERT_GT(EndPage(dc), 0);
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);

  // The abort procedure says stop after the first page.
  SetAbortProc(dc, StopAfterFirstPage);
  ASSERT_GT(StartDocA(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(EndPage(dc), SP_APPABORT);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  DeleteDC(dc);

  // The abort procedure says stop while a collated job sends its next copy.
  dc = CreateDC("WINSPOOL", "Office PDF", nullptr, nullptr);
  DEVMODEA twice{};
  twice.dmFields = DM_COPIES | DM_COLLATE;
  twice.dmCopies = 2;
  twice.dmCollate = DMCOLLATE_TRUE;
  ASSERT_EQ(ResetDCA(dc, &twice), dc);
  SetAbortProc(dc, StopInTheSecondCopy);
  ASSERT_GT(StartDocA(dc, &doc), 0);
  for (int page = 1; page <= 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    DrawPage(dc, page);
    ASSERT_GT(EndPage(dc), 0);
  }
  EXPECT_EQ(EndDoc(dc), SP_APPABORT);
  EXPECT_EQ(abortCalls, 3);
  DeleteDC(dc);

  // A document of no pages, and a printer whose driver we do not have.
  dc = CreateDC("WINSPOOL", "Office PDF", nullptr, nullptr);
  ASSERT_GT(StartDocA(dc, &doc), 0);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  DeleteDC(dc);
  dc = CreateDC("WINSPOOL", "Old Plotter", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(StartDocA(dc, &doc), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
  DeleteDC(dc);
  // An output in a folder that does not exist.
  EXPECT_EQ(PrintTwoPages("Office PDF", Out("missing/out.pdf")), SP_ERROR);

  // Nothing at the output, and no scratch beside it.
  for (const auto &entry : fs::directory_iterator(tmp_.path())) EXPECT_EQ(entry.path().filename(), "win.ini");
}

TEST_F(PrintTest, QueuePrinterHandsThePdfToLp) {
  // A stand-in for CUPS's lp that keeps what it is given.
  const std::string bin = Linux("bin");
  fs::create_directories(bin);
  {
    std::ofstream lp(bin + "/lp");
    lp << "#!/bin/sh\necho \"$@\" > '" << Linux("lp-args") << "'\neval last=\\${$#}\ncp \"$last\" '"
       << Linux("received.pdf") << "'\n";
  }
  fs::permissions(bin + "/lp", fs::perms::owner_all);
  const std::string path = bin + ":" + std::getenv("PATH");
  ScopedEnv pathEnv{"PATH", path.c_str()};
  ASSERT_GT(PrintTwoPages("Queue", "", "Monthly report"), 0);
  std::ifstream args(Linux("lp-args"));
  std::string line;
  std::getline(args, line);
  EXPECT_EQ(line.substr(0, 34), "-d office -t Monthly report -- /tm");
  const std::vector<uint8_t> pdf = ReadBytes(Linux("received.pdf"));
  ASSERT_GT(pdf.size(), 5u);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
  // The spool file in the temporary folder is gone.
  const std::string spool = line.substr(line.rfind(' ') + 1);
  EXPECT_FALSE(fs::exists(spool)) << spool;

  // Without lp the job fails and says so.
  ScopedEnv noPath{"PATH", bin.c_str()};
  fs::remove(bin + "/lp");
  EXPECT_EQ(PrintTwoPages("Queue", ""), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A profile without a "devices" section has the PDF file printer, the
// default, writing print.pdf in the settings directory; a profile that
// installs printers has only its own, and no default unless it names one; an
// empty "devices" section installs none; a printer's ports are all listed.
TEST(InstalledPrinters, WithoutPrintersThePdfFilePrinterIsTheDefault) {
  TempDir tmp;
  ScopedEnv settings{"VELMORA_SETTINGS_DIR", tmp.path().c_str()};
  DWORD needed = 0, returned = 0;
  EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 2, nullptr, 0, &needed, &returned);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 2, buffer.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 1u);
  const auto *info = reinterpret_cast<const PRINTER_INFO_2A *>(buffer.data());
  EXPECT_STREQ(info->pPrinterName, "PDF Printer");
  EXPECT_STREQ(info->pDriverName, "PDF");
  EXPECT_EQ(info->pPortName, WindowsName(tmp.path() + "/print.pdf"));
  char device[MAX_PATH], driver[MAX_PATH], port[MAX_PATH];
  ASSERT_TRUE(GetDefaultPrinterEntry(device, driver, port, MAX_PATH));
  EXPECT_STREQ(device, "PDF Printer");

  // A job without an output file of its own goes to the printer's file.
  ASSERT_GT(PrintTwoPages("PDF Printer", ""), 0);
  const std::vector<uint8_t> pdf = ReadBytes(tmp.path() + "/print.pdf");
  ASSERT_GT(pdf.size(), 5u);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
  if (std::system("command -v pdfinfo > /dev/null 2>&1") == 0) {
    const std::string command = "pdfinfo '" + tmp.path() + "/print.pdf' | grep -q '^Pages: *2$'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "two pages";
  }

  // A printer of two ports lists both, separated by a comma.
  std::ofstream(tmp.path() + "/win.ini") << "[devices]\nLaser=PostScript,FILE:,LPT2:\n";
  EXPECT_FALSE(GetDefaultPrinterEntry(device, driver, port, MAX_PATH));
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &returned);
  buffer.assign(needed, 0);
  ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 1u);
  EXPECT_STREQ(reinterpret_cast<const PRINTER_INFO_5A *>(buffer.data())->pPrinterName, "Laser");
  EXPECT_STREQ(reinterpret_cast<const PRINTER_INFO_5A *>(buffer.data())->pPortName, "FILE:,LPT2:");
  HDC gone = CreateDC("WINSPOOL", "PDF Printer", nullptr, nullptr);
  EXPECT_EQ(gone, nullptr);
  if (gone) DeleteDC(gone);

  // An empty "devices" section installs no printer at all.
  std::ofstream(tmp.path() + "/win.ini") << "[windows]\n[devices]\n";
  EXPECT_FALSE(GetDefaultPrinterEntry(device, driver, port, MAX_PATH));
  EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned));
  EXPECT_EQ(returned, 0u);

  // A default named like the PDF file printer, in a profile without printers,
  // marks the built-in printer, which keeps its own file; found by name, it
  // is the same printer.
  std::ofstream(tmp.path() + "/win.ini") << "[windows]\ndevice=PDF Printer,PDF,FILE:\n";
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
  buffer.assign(needed, 0);
  ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 1u);
  info = reinterpret_cast<const PRINTER_INFO_2A *>(buffer.data());
  EXPECT_STREQ(info->pPrinterName, "PDF Printer");
  EXPECT_EQ(info->pPortName, WindowsName(tmp.path() + "/print.pdf"));
  EXPECT_EQ(info->Attributes, DWORD{PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT});
  const std::optional<PrinterEntry> found = FindPrinter("pdf printer");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->port, WindowsName(tmp.path() + "/print.pdf"));
  EXPECT_TRUE(found->isDefault);
  EXPECT_FALSE(FindPrinter("Laser"));
}

// A printer's settings come from the first section of its name and port;
// a printer whose section holds no setting takes every default, whatever
// follows it in the profile.
TEST(InstalledPrinters, APrintersSettingsComeFromTheFirstSectionOfItsName) {
  TempDir tmp;
  ScopedEnv settings{"VELMORA_SETTINGS_DIR", tmp.path().c_str()};
  const std::string longBins(200, 'b');
  struct Case {
    const char *what;
    std::string section;  // what follows "[devices]\nLaser=PostScript,FILE:\n"
    int dpi;
    std::vector<short> papers;
    std::vector<std::string> bins;
    bool color, duplex;
  } cases[] = {
      {"no section", "", 300, {1, 5, 9}, {"Automatically select"}, false, false},
      {"a section of comments and blank lines", "[Laser,FILE:]\n; none\n\n", 300, {1, 5, 9},
       {"Automatically select"}, false, false},
      {"every setting", "[Laser,FILE:]\nResolution=600\nPapers=9\nBins=Upper\nColor=1\nDuplex=1\n", 600, {9},
       {"Upper"}, true, true},
      {"one setting, the rest by default", "[laser,file:]\nDuplex=1\n", 300, {1, 5, 9}, {"Automatically select"},
       false, true},
      {"a first setting longer than a short look", "[Laser,FILE:]\nBins=" + longBins + "\nColor=1\n", 300,
       {1, 5, 9}, {longBins}, true, false},
      {"a key without a value", "[Laser,FILE:]\nColor\nResolution=150\n", 150, {1, 5, 9},
       {"Automatically select"}, false, false},
      {"an empty first section before a full one", "[Laser,FILE:]\n[Laser,FILE:]\nResolution=600\nColor=1\n", 300,
       {1, 5, 9}, {"Automatically select"}, false, false},
      {"the section of another port", "[Laser,LPT1:]\nResolution=600\n", 300, {1, 5, 9}, {"Automatically select"},
       false, false},
  };
  for (const Case &c : cases) {
    std::ofstream(tmp.path() + "/win.ini") << "[devices]\nLaser=PostScript,FILE:\n" << c.section;
    const std::optional<PrinterEntry> laser = FindPrinter("Laser");
    ASSERT_TRUE(laser) << c.what;
    EXPECT_EQ(laser->dpi, c.dpi) << c.what;
    EXPECT_EQ(laser->papers, c.papers) << c.what;
    EXPECT_EQ(laser->bins, c.bins) << c.what;
    EXPECT_EQ(laser->color, c.color) << c.what;
    EXPECT_EQ(laser->duplex, c.duplex) << c.what;
  }
}

}  // namespace
