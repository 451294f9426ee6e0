// The printer driver on the window layer's record, PDF and unknown
// printers: a line of two fonts on one baseline, a line that would end below
// the page ending the page first, an unused print-to-file driver's empty
// job, a refused job, a printer that cannot be opened leaving the previous
// one (whole names) in place, and the fonts chosen from the printer's.
#include "reports/printer_print_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/font_settings.h"
#include "foundation/interface_ids.h"
#include "foundation/scratch_files.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/path_functions.h"
#include "reports/device_references.h"
#include "reports/print_state.h"
#include "reports/printer_font_choice.h"
#include "reports/printer_object.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/platform/temp_dir.h"
#include "tests/support/reports/recorded_pages.h"
#include "tests/support/reports/script_runtime.h"

namespace {

namespace fs = std::filesystem;

const std::string kLongName = "Record printer with a name longer than the eighty bytes that a short copy of it kept";

class PrinterPrintDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = WindowsName(dir_ / "record");
    dir_.write("win.ini", "[devices]\nTest Record=Record," + record_ + "\nOffice PDF=PDF," +
                              WindowsName(dir_ / "office.pdf") + "\n" + kLongName + "=Record," +
                              WindowsName(dir_ / "long") + "\n[Test Record," + record_ + "]\nResolution=100\n");
    GetFontMap()[1] = std::make_unique<CFontInfo>();
    std::strcpy(GetFontMap()[1]->face, "Arial");
    GetFontMap()[1]->pointSize = 24;
  }
  void TearDown() override { GetFontMap().erase(1); }
  std::unique_ptr<CPrinterPrintDriver> Opened(const char *printerText, const char *port = "") {
    auto driver = std::make_unique<CPrinterPrintDriver>(printerText);
    driver->SetDevice(port);
    driver->Open();
    return driver;
  }
  std::string Page(int n) { return TempDir::read(dir_ / ("record-" + std::to_string(n) + ".emf")); }

  TempDir dir_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", dir_.path().c_str()};
  std::string record_;
};

TEST_F(PrinterPrintDriverTest, TwoFontsShareOneBaselineUnderTheTallerAscent) {
  auto driver = Opened("Record,Test Record");
  driver->PutText("small", 5, 0, nullptr);
  TextAttributes large;
  large.fontNumber = 1;
  driver->PutText("LARGE", 5, 0, &large);
  EXPECT_GT(driver->GetLineHeight(), 1) << "the line is as high as its tallest piece";
  driver->NewLine();
  driver->PutText("next", 4, 0, nullptr);
  driver->NewLine();
  driver->PutText("last", 4, 0, nullptr);
  driver->Close(false);
  const std::vector<RecordedText> texts = TextsOfPage(Page(1));
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].text, "small");
  EXPECT_EQ(texts[1].text, "LARGE");
  EXPECT_EQ(texts[0].y, texts[1].y) << "one baseline";
  EXPECT_EQ(texts[0].x, 0);
  EXPECT_EQ(texts[1].x, 50) << "five pica cells at 100 dots to the inch";
  EXPECT_GT(texts[2].y - texts[1].y, texts[3].y - texts[2].y) << "the large line is taller than an ordinary one";
}

TEST_F(PrinterPrintDriverTest, ALineThatWouldEndBelowThePageEndsThePageFirst) {
  auto driver = Opened("Record,Test Record");
  driver->SetPageLength(3);
  for (const char *text : {"one", "two", "three", "four"}) {
    driver->PutText(text, std::strlen(text), 0, nullptr);
    driver->NewLine();
  }
  driver->Close(false);
  const std::vector<RecordedText> first = TextsOfPage(Page(1)), second = TextsOfPage(Page(2));
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].text, "four");
  EXPECT_EQ(second[0].y, first[0].y) << "at the top of the next page";
  EXPECT_FALSE(fs::exists(dir_ / "record-3.emf"));
}

// The empty job goes to the printer, which makes no document of no pages:
// closing is no error either way, and only a used driver leaves a file.
TEST_F(PrinterPrintDriverTest, AnUnusedPrintToFileDriverClosesQuietly) {
  for (bool noEofMark : {false, true}) {
    const std::string file = WindowsName(dir_ / "empty.pdf");
    auto driver = Opened("PDF,Office PDF", file.c_str());
    EXPECT_TRUE(driver->PrintsToFile());
    EXPECT_EQ(RaisedError([&] { driver->Close(noEofMark); }), 0) << noEofMark;
    EXPECT_FALSE(fs::exists(dir_ / "empty.pdf")) << noEofMark;
  }
  auto used = Opened("PDF,Office PDF", WindowsName(dir_ / "used.pdf").c_str());
  used->PutText("x", 1, 0, nullptr);
  used->Close(false);
  EXPECT_TRUE(fs::exists(dir_ / "used.pdf"));
}

TEST_F(PrinterPrintDriverTest, APrinterThatCannotBeOpenedLeavesThePreviousOne) {
  auto driver = Opened(("Record," + kLongName).c_str());
  EXPECT_EQ(driver->SetDriverAndDevice("Record", "No Such Printer"), 0);
  char name[260];
  driver->GetDeviceName(name, sizeof name);
  EXPECT_EQ(name, kLongName) << "the whole name is back";
  EXPECT_EQ(driver->PutText("still", 5, 0, nullptr), 1);
  driver->Close(false);
  EXPECT_TRUE(fs::exists(dir_ / "long-1.emf"));
  EXPECT_EQ(RaisedError([] { CPrinterPrintDriver("Record,No Such Printer").Open(); }), 20);
}

TEST_F(PrinterPrintDriverTest, AJobThePrinterRefusesRaisesItsErrorOnceThenOutputFailsQuietly) {
  const std::string nowhere = WindowsName(dir_ / "missing/dir/out.pdf");
  auto driver = Opened("PDF,Office PDF", nowhere.c_str());
  EXPECT_EQ(RaisedError([&] { driver->PutText("x", 1, 0, nullptr); }), 196);
  EXPECT_EQ(RaisedError([&] { EXPECT_EQ(driver->PutText("y", 1, 0, nullptr), 0); }), 0);
  EXPECT_EQ(driver->IsReady(), 0);
}

// Text in the pitch is drawn in the best-scoring font the printer offers
// (here every face is TrueType, so the first fixed-pitch modern one), at the
// pitch's width and in the request's weight; a numbered font takes its
// charset and family from the printer's font of its face, and a face the
// printer lacks keeps the ones it asked for.
TEST_F(PrinterPrintDriverTest, FontsAreChosenFromThePrintersFonts) {
  GetFontMap()[2] = std::make_unique<CFontInfo>();
  std::strcpy(GetFontMap()[2]->face, "No Such Face");
  GetFontMap()[2]->family = FF_ROMAN;
  GetFontMap()[2]->charSet = OEM_CHARSET;
  GetFontMap()[2]->pointSize = 10;
  GetFontMap()[2]->flags = kFontStrikeOut;
  std::strcpy(GetFontMap()[1]->face, "arial");
  auto driver = Opened("Record,Test Record");
  TextAttributes bold, numbered, missing;
  bold.style = 1;
  numbered.fontNumber = 1;
  missing.fontNumber = 2;
  driver->PutText("pitch", 5, 0, &bold);
  driver->PutText("arial", 5, 0, &numbered);
  driver->PutText("other", 5, 0, &missing);
  driver->Close(false);
  GetFontMap().erase(2);
  const std::vector<RecordedFont> fonts = FontsOfPage(Page(1));
  ASSERT_GE(fonts.size(), 3u) << "made to measure the pieces, and again to draw them";
  EXPECT_EQ(fonts[0].face, "Courier New");
  EXPECT_EQ(fonts[0].width, 10) << "pica at 100 dots to the inch";
  EXPECT_EQ(fonts[0].weight, FW_BOLD);
  EXPECT_EQ(fonts[0].charSet, ANSI_CHARSET) << "the enumerated font's, not the request's OEM charset";
  EXPECT_EQ(fonts[0].pitchAndFamily, FIXED_PITCH | FF_MODERN);
  EXPECT_EQ(fonts[1].face, "arial");
  EXPECT_EQ(fonts[1].charSet, ANSI_CHARSET);
  EXPECT_EQ(fonts[1].pitchAndFamily, VARIABLE_PITCH | FF_SWISS) << "the printer's Arial";
  EXPECT_EQ(fonts[2].face, "No Such Face");
  EXPECT_EQ(fonts[2].charSet, OEM_CHARSET);
  EXPECT_EQ(fonts[2].pitchAndFamily, FF_ROMAN);
  EXPECT_EQ(fonts[2].strikeOut, 1);
  EXPECT_EQ(fonts[1].strikeOut, 0);
}

// The scores, fed one font after another into one request: a higher score
// takes the request over (keeping its width), a lower or equal one does not.
TEST(PrinterFontScoreTest, TheBestScoringFontBecomesTheRequest) {
  struct Offered {
    const char *face;
    BYTE metricsBits, pitchAndFamily;
    LONG averageWidth, weight;
    unsigned scoreAfter;
    const char *requestFace;
  };
  const Offered offered[] = {
      {"Sans", TMPF_TRUETYPE, VARIABLE_PITCH | FF_SWISS, 7, FW_NORMAL, 0x2000, "Sans"},
      {"Mono TT", TMPF_TRUETYPE, FIXED_PITCH | FF_MODERN, 9, FW_NORMAL, 0xA800, "Mono TT"},
      {"Wide device", TMPF_DEVICE, FIXED_PITCH | FF_MODERN, 12, FW_NORMAL, 0xA800, "Mono TT"},
      {"Light device", TMPF_DEVICE, FIXED_PITCH | FF_MODERN, 10, FW_LIGHT, 0xA800, "Mono TT"},
      {"Pica device", TMPF_DEVICE, FIXED_PITCH | FF_MODERN, 10, FW_NORMAL, 0xD800, "Pica device"},
      {"Mono TT 2", TMPF_TRUETYPE, FIXED_PITCH | FF_MODERN, 10, FW_NORMAL, 0xD800, "Pica device"},
  };
  LOGFONTA request{};
  request.lfWidth = 10;
  request.lfWeight = FW_NORMAL;
  std::strcpy(request.lfFaceName, "Asked");
  ResetPrinterFontScore();
  for (const Offered &font : offered) {
    LOGFONTA log{};
    std::strcpy(log.lfFaceName, font.face);
    log.lfPitchAndFamily = font.pitchAndFamily;
    log.lfWidth = 99;
    log.lfWeight = font.weight;
    TEXTMETRICA metrics{};
    metrics.tmPitchAndFamily = font.metricsBits;
    metrics.tmAveCharWidth = font.averageWidth;
    metrics.tmWeight = font.weight;
    EXPECT_EQ(EnumPrinterFontsProc(&log, &metrics, 0, reinterpret_cast<LPARAM>(&request)), 1) << font.face;
    EXPECT_EQ(PrinterFontBestScore(), font.scoreAfter) << font.face;
    EXPECT_STREQ(request.lfFaceName, font.requestFace) << font.face;
    EXPECT_EQ(request.lfWidth, 10) << font.face;
  }
  // An italic request is matched by an italic device font only.
  ResetPrinterFontScore();
  request.lfItalic = 1;
  LOGFONTA upright{};
  std::strcpy(upright.lfFaceName, "Upright");
  TEXTMETRICA metrics{};
  metrics.tmPitchAndFamily = TMPF_DEVICE;
  metrics.tmAveCharWidth = 10;
  metrics.tmWeight = FW_NORMAL;
  EnumPrinterFontsProc(&upright, &metrics, 0, reinterpret_cast<LPARAM>(&request));
  EXPECT_EQ(PrinterFontBestScore(), 0x1000u);
  EXPECT_EQ(request.lfItalic, 0) << "the upright font took the request over";
  ResetPrinterFontScore();
  request.lfItalic = 1;
  request.lfWeight = FW_NORMAL;
  metrics.tmItalic = 1;
  EnumPrinterFontsProc(&upright, &metrics, 0, reinterpret_cast<LPARAM>(&request));
  EXPECT_EQ(PrinterFontBestScore(), 0x5000u);
}

// Output after the mark is recorded, not drawn; repeating draws it the
// number of times asked, dropping never; the scratch journal goes either way.
TEST_F(PrinterPrintDriverTest, MarkedOutputRepeatsOrIsDropped) {
  TempDir scratch;
  const std::string kept = TemporaryDirectory();
  SetTemporaryDirectory(scratch.path() + "/");
  auto driver = Opened("Record,Test Record");
  driver->PutText("head", 4, 0, nullptr);
  driver->NewLine();
  ASSERT_EQ(driver->MarkOutput(), 1);
  driver->PutText("again", 5, 0, nullptr);
  driver->GoToColumn(10.5L);
  driver->PutText("!", 1, 0, nullptr);
  driver->NewLine();
  EXPECT_EQ(driver->RepeatMarkedOutput(3), 1);
  ASSERT_EQ(driver->MarkOutput(), 1);
  driver->PutText("gone", 4, 0, nullptr);
  driver->NewLine();
  EXPECT_EQ(driver->DropMark(), 1);
  EXPECT_EQ(driver->RepeatMarkedOutput(1), 0) << "no mark left";
  driver->Close(false);
  SetTemporaryDirectory(kept);
  std::vector<std::string> texts;
  std::vector<int32_t> xs;
  for (const RecordedText &text : TextsOfPage(Page(1))) {
    texts.push_back(text.text);
    xs.push_back(text.x);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"head", "again", "!", "again", "!", "again", "!"}));
  EXPECT_EQ(xs[2], 105) << "the column came back whole from the journal";
  EXPECT_TRUE(fs::is_empty(scratch.path())) << "the journals are deleted";
}

// No network connections are made: a remote name must be a configured
// printer, or a queue one of them sends to.
TEST_F(PrinterPrintDriverTest, ANetworkPrinterIsOneOfTheConfiguredPrinters) {
  IPrintDriver *reference = nullptr;
  RaisedError([&] { CreateNetworkPrinterPrintDriver(reference, "Record", "Test Record", "\\\\hq\\laser", "LPT3"); });
  EXPECT_EQ(reference, nullptr) << "an unknown remote printer (warning 158) makes no driver";
  CreateNetworkPrinterPrintDriver(reference, "Record", "Test Record", "test record", "LPT3");
  ASSERT_NE(reference, nullptr);
  char name[64];
  reference->GetDeviceName(name, sizeof name);
  EXPECT_STREQ(name, "Test Record");
  DeletePrintDriver(reference);
}

// The printer object needs the script run time.
class PrinterDeviceTest : public PrintDriverRuntimeTest {
 protected:
  void SetUp() override {
    dir_.write("win.ini", "[devices]\nTest Record=Record," + WindowsName(dir_ / "record") + "\nOffice PDF=PDF," +
                              WindowsName(dir_ / "office.pdf") + "\n");
    PrintDriverRuntimeTest::SetUp();
  }
  TempDir dir_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", dir_.path().c_str()};
};

// Naming another printer in the application's printer object moves the
// printer device there; the listing output that shared it follows.
TEST_F(PrinterDeviceTest, TheApplicationsPrinterMovesThePrinterDevice) {
  ISupports *face = CreatePrinterObject(true);
  auto *printer = GetInterfaceAs<IOrvikPrinter>(face, IID_IOrvikPrinter);
  ASSERT_NE(printer, nullptr);
  IPrintDriver *&device = DeviceReference(kPrinterDevice);
  IPrintDriver *&output = DeviceReference(kPrinterOutputDevice);
  printer->PrinterSource(2, 1);
  printer->PrinterName("Test Record", 1);
  EXPECT_EQ(device, nullptr) << "no printer device yet: none is made";
  CreatePrinterPrintDriverFor(device, "Record", "Test Record", "");
  CopyDeviceReference(output, device);
  printer->PrinterName("Office PDF", 1);
  ASSERT_NE(device, nullptr);
  char name[64];
  device->GetDeviceName(name, sizeof name);
  EXPECT_STREQ(name, "Office PDF");
  EXPECT_EQ(output, device);
  ClearDeviceReference(output);
  DeletePrintDriver(device);
  face->Release();
  SetDefaultPrinterName("");
}

// The printer device's names make the device first, as every printer output
// does (266 without a printer); its port is only read. Each is cut to its
// buffer; a buffer of no bytes is left alone. A reference without a driver
// has neither, and a driver of no printer has no driver name or port.
TEST_F(PrinterDeviceTest, ThePrinterDevicesPortAndNamesAreCutToTheirBuffers) {
  IPrintDriver *&device = DeviceReference(kPrinterDevice);
  char driver[64], name[64], port[64];
  EXPECT_EQ(RaisedError([&] { GetPrinterDriverAndDevice(device, driver, sizeof driver, name, sizeof name); }), 266);
  EXPECT_EQ(device, nullptr);
  std::strcpy(port, "?");
  GetPrinterPort(device, port, sizeof port);
  EXPECT_STREQ(port, "") << "no driver, no port";

  SetDefaultPrinterName("Record,Test Record");
  GetPrinterDriverAndDevice(device, driver, sizeof driver, name, sizeof name);
  ASSERT_NE(device, nullptr) << "made from the printer text";
  EXPECT_STREQ(driver, "Record");
  EXPECT_STREQ(name, "Test Record");
  GetPrinterPort(device, port, sizeof port);
  EXPECT_STREQ(port, "") << "the device made from the printer text has no port of its own";
  DeletePrintDriver(device);

  CreatePrinterPrintDriverFor(device, "Record", "Test Record", "LPT1");
  struct Case {
    size_t size;
    const char *driver, *name, *port;
  } cases[] = {
      {64, "Record", "Test Record", "LPT1"},
      {5, "Reco", "Test", "LPT1"},
      {4, "Rec", "Tes", "LPT"},
      {1, "", "", ""},
      {0, "?", "?", "?"},
  };
  for (const Case &c : cases) {
    std::strcpy(driver, "?");
    std::strcpy(name, "?");
    std::strcpy(port, "?");
    GetPrinterDriverAndDevice(device, driver, c.size, name, c.size);
    GetPrinterPort(device, port, c.size);
    EXPECT_STREQ(driver, c.driver) << c.size;
    EXPECT_STREQ(name, c.name) << c.size;
    EXPECT_STREQ(port, c.port) << c.size;
  }
  DeletePrintDriver(device);
  SetDefaultPrinterName("");

  IPrintDriver *none = nullptr;
  GetPrinterDriverAndDevice(none, driver, sizeof driver, name, sizeof name);
  EXPECT_EQ(none, nullptr) << "only the printer device is made on demand";
  EXPECT_STREQ(driver, "");
  EXPECT_STREQ(name, "");
  CreateNullPrintDriver(none);
  GetPrinterDriverAndDevice(none, driver, sizeof driver, name, sizeof name);
  GetPrinterPort(none, port, sizeof port);
  EXPECT_STREQ(driver, "");
  EXPECT_STREQ(name, "NULL");
  EXPECT_STREQ(port, "");
  DeletePrintDriver(none);
}

}  // namespace
