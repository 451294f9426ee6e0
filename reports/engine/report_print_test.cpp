// Reports on printers and print files: the pages a job prints on the record
// and PDF printers, a print file taking the printer's output, the printer
// object's orientation on the page, a cancel through the abort procedure,
// the failures that stop a job before any page, and printing through the
// print dialog with its page range.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/scratch_files.h"
#include "foundation/var.h"
#include "platform/win32/gdi/print/print.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/comdlg/common_dialog_ids.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "reports/engine/report_cancel.h"
#include "reports/engine/report_device.h"
#include "reports/engine/report_object.h"
#include "reports/engine/report_render.h"
#include "reports/printer_object.h"
#include "reports/table_script_fixture.h"
#include "tests/support/platform/postscript_pages.h"
#include "tests/support/reports/print_dialog_double.h"

extern const bool htmlTextClassRegistered;

namespace {

namespace fs = std::filesystem;

// The width and height a PNG's header gives.
std::pair<int, int> PngSize(const std::string &bytes) {
  auto word = [&](size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  if (bytes.size() < 24) return {0, 0};
  return {word(16), word(20)};
}

// The page count pdfinfo gives; -1 when it gives none.
int PdfPages(const std::string &path);

// The dark pixels of a PDF page as pdftoppm rasterises it in grey at
// 50 dpi; -1 when it cannot.
long PdfPageInk(const std::string &path, int page);

// A poppler tool's output for a file.
std::string ToolOutput(const std::string &command) {
  std::string text;
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return text;
  char buffer[512];
  while (size_t got = fread(buffer, 1, sizeof buffer, pipe.get())) text.append(buffer, got);
  return text;
}

int PdfPages(const std::string &path) {
  const std::string info = ToolOutput("pdfinfo '" + path + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

long PdfPageInk(const std::string &path, int page) {
  const std::string pgm = ToolOutput("pdftoppm -gray -r 50 -f " + std::to_string(page) + " -l " +
                                     std::to_string(page) + " '" + path + "' 2>/dev/null");
  // "P5\n<width> <height>\n255\n" and the bytes.
  size_t at = 0;
  for (int lines = 0; lines < 3 && at != std::string::npos; ++lines) at = pgm.find('\n', at + (lines ? 1 : 0));
  if (pgm.rfind("P5", 0) != 0 || at == std::string::npos) return -1;
  long ink = 0;
  for (size_t i = at + 1; i < pgm.size(); ++i) ink += static_cast<unsigned char>(pgm[i]) < 128;
  return ink;
}

class ReportPrintTest : public TableScriptTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallReportClasses());
    ASSERT_TRUE(htmlTextClassRegistered);
    // The printers are there before the report's printer object takes the
    // default one's setup.
    printers_.write("win.ini", "[windows]\ndevice=Test Record,Record," + WindowsName(printers_ / "record") +
                                   "\n[devices]\nTest Record=Record," + WindowsName(printers_ / "record") +
                                   "\nOffice PDF=PDF," + WindowsName(printers_ / "office.pdf") +
                                   "\nLaser PS=PostScript," + WindowsName(printers_ / "laser.ps") +
                                   "\nQueue=PDF,lp:office\n[Queue,lp:office]\nResolution=100\n[Laser PS," +
                                   WindowsName(printers_ / "laser.ps") +
                                   "]\nResolution=100\nPapers=1,9\n[Test Record," +
                                   WindowsName(printers_ / "record") + "]\nResolution=100\nPapers=1,9\n[Office PDF," +
                                   WindowsName(printers_ / "office.pdf") + "]\nResolution=100\nPapers=1,9\n");
    TableScriptTest::SetUp();
    keptTemporary_ = TemporaryDirectory();
    SetTemporaryDirectory(scratch_.path() + "/");
    // The three people, two to a page: two pages, each row's name in
    // large letters.
    ASSERT_EQ(Run("r = new Report(); r.autoSort = false; p = new PageTemplate(r); r.firstPageTemplate = p; "
                  "s = new StreamSource(r); fr = new StreamFrame(p); fr.top = 0; fr.left = 0; fr.width = 9000; "
                  "fr.height = 10000; fr.streamSource = s; q = new Query(\"select * from people\"); "
                  "s.rowset = q.rowset; s.detailBand.height = 5000; t = new HTML(s.detailBand); t.top = 720; "
                  "t.left = 720; t.width = 6000; t.height = 1500; "
                  "t.text = {|| \"<font size=7>\" + q.rowset.fields[\"NAME\"].value + \"</font>\"}"),
              "");
  }
  void TearDown() override {
    Run("t = null");
    Run("fr = null");
    Run("s = null");
    Run("p = null");
    Run("r = null");
    Run("q = null");
    SetTemporaryDirectory(keptTemporary_);
    TableScriptTest::TearDown();
  }
  CReport *Report() {
    const int16_t nameId = theNameTable->LookupName("r");
    CVar *variable = nameId > 0 ? NameVariable(nameId) : nullptr;
    return variable ? GetInterfaceAs<CReport>(CVar::GetObject(*variable), IID_CReport) : nullptr;
  }
  IOrvikPrinter *ReportPrinter() { return GetInterfaceAs<IOrvikPrinter>(Report()->GetPrinter(), IID_IOrvikPrinter); }
  // Makes the report's own printer object name a printer.
  void UsePrinter(const char *name) {
    IOrvikPrinter *printer = ReportPrinter();
    ASSERT_NE(printer, nullptr);
    printer->PrinterSource(2, 1);
    printer->PrinterName(name, 1);
    ASSERT_STREQ(printer->HiddenPrinterName(nullptr, 0), name);
  }

  TempDir printers_;
  TempDir scratch_;
  ScopedEnv profileDir_{"VELMORA_SETTINGS_DIR", printers_.path().c_str()};
  std::string keptTemporary_;
};

TEST_F(ReportPrintTest, APrinterPrintsEveryPageAsDrawn) {
  ASSERT_EQ(Run("r.output = 1; ok = r.render()"), "");
  EXPECT_EQ(Value("ok"), "true");
  for (const char *page : {"record-1", "record-2"}) {
    ASSERT_TRUE(fs::exists(printers_ / (std::string(page) + ".png"))) << page;
    EXPECT_TRUE(fs::exists(printers_ / (std::string(page) + ".emf"))) << page;
    const auto [width, height] = PngSize(TempDir::read(printers_ / (std::string(page) + ".png")));
    EXPECT_GT(width, 0) << page;
    EXPECT_LT(width, height) << "portrait: " << page;
  }
  EXPECT_FALSE(fs::exists(printers_ / "record-3.png")) << "the report ends at page 2";
  // The two pages differ: each shows its own text.
  EXPECT_NE(TempDir::read(printers_ / "record-1.png"), TempDir::read(printers_ / "record-2.png"));
  // Nothing is left in the scratch folder, and the cancel dialog is gone.
  EXPECT_TRUE(fs::is_empty(scratch_.path()));
  EXPECT_EQ(PrintCancelWindow(), nullptr);
}

TEST_F(ReportPrintTest, ThePdfPrinterAndAPrintFileGetTheSamePages) {
  UsePrinter("Office PDF");
  ASSERT_EQ(Run("r.output = 1; ok = r.render()"), "");
  EXPECT_EQ(Value("ok"), "true");
  const std::string printed = printers_ / "office.pdf";
  ASSERT_TRUE(fs::exists(printed));
  EXPECT_EQ(PdfPages(printed), 2);
  // Both pages carry their rows' names; the second has one row to the
  // first's two.
  const long first = PdfPageInk(printed, 1), second = PdfPageInk(printed, 2);
  EXPECT_GT(second, 0);
  EXPECT_GT(first, second);

  // Output 2: the file named takes the PDF, as named (no extension added);
  // the printer's own port is not written.
  fs::remove(printed);
  ASSERT_EQ(Run("r.output = 2; r.outputFilename = \"  " +
                (printers_ / "page.prn") + "  \"; ok = r.render()"),
            "");
  EXPECT_EQ(Value("ok"), "true");
  EXPECT_FALSE(fs::exists(printed));
  const std::string file = TempDir::read(printers_ / "page.prn");
  EXPECT_EQ(file.rfind("%PDF", 0), 0u);
  EXPECT_EQ(PdfPages(printers_ / "page.prn"), 2);
  EXPECT_EQ(PdfPageInk(printers_ / "page.prn", 1), first);
}

// Copies asked of the report's printer object are in the spool, collated as
// its setup says (by default each copy the whole report in order): twice the
// pages in the PDF and in the PostScript, the copies' pages the same pictures.
TEST_F(ReportPrintTest, ThePrinterObjectsCopiesAreAllInTheSpool) {
  UsePrinter("Office PDF");
  ASSERT_EQ(Run("r.printer.copies = 2; r.output = 1; ok = r.render()"), "");
  EXPECT_EQ(Value("ok"), "true");
  const std::string pdf = printers_ / "office.pdf";
  EXPECT_EQ(PdfPages(pdf), 4);
  const long first = PdfPageInk(pdf, 1), second = PdfPageInk(pdf, 2);
  EXPECT_NE(first, second);
  EXPECT_EQ(PdfPageInk(pdf, 3), first);
  EXPECT_EQ(PdfPageInk(pdf, 4), second);

  UsePrinter("Laser PS");
  ASSERT_EQ(Run("r.printer.copies = 2; ok = r.render()"), "");
  EXPECT_EQ(Value("ok"), "true");
  const std::string ps = TempDir::read(printers_ / "laser.ps");
  EXPECT_NE(ps.find("%%Pages: 4\n"), std::string::npos);
  const std::vector<std::string> images = PostScriptPageImages(ps);
  ASSERT_EQ(images.size(), 4u);
  EXPECT_NE(images[0], images[1]);
  EXPECT_EQ(images[2], images[0]);
  EXPECT_EQ(images[3], images[1]);

  // One copy again: the report once.
  ASSERT_EQ(Run("r.printer.copies = 1; ok = r.render()"), "");
  EXPECT_NE(TempDir::read(printers_ / "laser.ps").find("%%Pages: 2\n"), std::string::npos);
}

TEST_F(ReportPrintTest, AQueuePrinterGetsTheWholeReportAsOneJob) {
  // A stand-in for the queue's lp: it logs each job and keeps its file.
  const std::string bin = printers_ / "bin";
  fs::create_directories(bin);
  {
    std::ofstream lp(bin + "/lp");
    lp << "#!/bin/sh\necho \"$@\" >> '" << (printers_ / "jobs") << "'\neval last=\\${$#}\ncp \"$last\" '"
       << (printers_ / "received.pdf") << "'\n";
  }
  fs::permissions(bin + "/lp", fs::perms::owner_all);
  UsePrinter("Queue");
  {
    const std::string path = bin + ":" + std::getenv("PATH");
    ScopedEnv withLp{"PATH", path.c_str()};
    ASSERT_EQ(Run("r.title = \"People\"; r.output = 1; ok = r.render()"), "");
    EXPECT_EQ(Value("ok"), "true");
  }
  const std::string jobs = TempDir::read(printers_ / "jobs");
  EXPECT_EQ(jobs.rfind("-d office -t People -- ", 0), 0u) << jobs;
  EXPECT_EQ(jobs.find('\n'), jobs.size() - 1) << "one job: " << jobs;
  EXPECT_EQ(PdfPages(printers_ / "received.pdf"), 2);

  // Without lp the queue refuses the job at its end: the render says it
  // failed.
  fs::remove(bin + "/lp");
  ScopedEnv withoutLp{"PATH", bin.c_str()};
  ASSERT_EQ(Run("ok = r.render()"), "");
  EXPECT_EQ(Value("ok"), "false");
}

TEST_F(ReportPrintTest, APrintFileWithoutANameOrAnUnknownPrinterPrintsNothing) {
  ASSERT_EQ(Run("pages = 0; r.onPage = {; pages = pages + 1}"), "");
  EXPECT_EQ(Run("r.output = 2; r.outputFilename = \"   \"; ok = r.render()"), Error(185, ""));
  EXPECT_EQ(Value("pages"), "0");
  EXPECT_EQ(PrintCancelWindow(), nullptr);
  // A name that is a device is no print file.
  EXPECT_NE(Run("r.outputFilename = \"LPT1\"; ok = r.render()"), "");
  EXPECT_EQ(Value("pages"), "0");
  // A printer that is not installed any more: the job does not open.
  ASSERT_EQ(Run("r.output = 1"), "");
  IOrvikPrinter *printer = ReportPrinter();
  printer->PrinterSource(2, 1);
  printer->HiddenPrinterName("Office PDF", 1);
  printers_.write("win.ini", "[devices]\nTest Record=Record," + WindowsName(printers_ / "record") + "\n");
  EXPECT_EQ(Run("ok = r.render()"), "");
  EXPECT_EQ(Value("ok"), "false");
  EXPECT_EQ(Value("pages"), "0");
  EXPECT_FALSE(fs::exists(printers_ / "office.pdf"));
  EXPECT_EQ(PrintCancelWindow(), nullptr);
}

TEST_F(ReportPrintTest, ThePrinterObjectsOrientationTurnsThePage) {
  ReportPrinter()->PrinterSource(2, 1);
  ReportPrinter()->Orientation(2, 1);
  ASSERT_EQ(Run("r.output = 1; ok = r.render()"), "");
  EXPECT_EQ(Value("ok"), "true");
  const auto [width, height] = PngSize(TempDir::read(printers_ / "record-1.png"));
  EXPECT_GT(width, height) << "landscape";
}

TEST_F(ReportPrintTest, ACancelThroughTheAbortProcedureEndsTheJobAfterItsPage) {
  CReport *report = Report();
  CPrinter device(report);
  ASSERT_EQ(Run("r.output = 1"), "");
  ASSERT_TRUE(device.OpenJob("Sales"));
  ASSERT_NE(PrintCancelWindow(), nullptr);
  EXPECT_TRUE(device.StartDevicePage(ReportPrinter()));
  EXPECT_TRUE(device.EndDevicePage());
  EXPECT_TRUE(device.StartDevicePage(ReportPrinter()));
  // The button is pressed while page 2 is drawn; the driver's call of the
  // abort procedure at the page's end hears of it.
  PostMessageA(static_cast<HWND>(PrintCancelWindow()), WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(device.EndDevicePage());
  EXPECT_EQ(device.LastResult(), SP_APPABORT);
  EXPECT_TRUE(device.IsAborted());
  EXPECT_FALSE(device.StartDevicePage(ReportPrinter())) << "no page after the cancel";
  EXPECT_TRUE(device.CloseJob());
  EXPECT_EQ(PrintCancelWindow(), nullptr);
  // The dropped job printed nothing.
  EXPECT_FALSE(fs::exists(printers_ / "record-1.png"));
}

TEST_F(ReportPrintTest, AJobAnErrorLeavesOpenIsDropped) {
  {
    CPrinter device(Report());
    ASSERT_EQ(Run("r.output = 1"), "");
    ASSERT_TRUE(device.OpenJob("Sales"));
    EXPECT_TRUE(device.StartDevicePage(ReportPrinter()));
    EXPECT_TRUE(device.EndDevicePage());
    // The device goes without its job being closed, as when a script error
    // leaves the render.
  }
  EXPECT_FALSE(fs::exists(printers_ / "record-1.png"));
  EXPECT_EQ(PrintCancelWindow(), nullptr);
  ASSERT_EQ(Run("ok = r.render()"), "") << "a new job opens";
  EXPECT_EQ(Value("ok"), "true");
}

// Printing through the print dialog (the program's, here its stand-in): the
// page range the user typed, or the whole report; the report's output and
// pages are its own again afterwards. A cancelled dialog prints nothing. The
// report's printer is chosen through the setup dialog.
TEST_F(ReportPrintTest, PrintingWithTheDialogPrintsTheRangeChosenAndTheSetupChoosesThePrinter) {
  PrintDialogDouble dialogs;
  const bool nonInteractive = IsNonInteractiveMode();
  SetNonInteractiveMode(false);
  WindowTestSession session;
  ASSERT_EQ(Run("r.output = 0; r.startPage = 1; r.endPage = 1"), "");
  auto *print = GetInterfaceAs<IReportPrint>(Report()->ScriptObject(), IID_IReportPrint);
  ASSERT_NE(print, nullptr);

  session.OnModal([&](HWND) { session.Key(VK_ESCAPE); });
  EXPECT_EQ(print->PrintWithDialog(), 0);
  EXPECT_FALSE(fs::exists(printers_ / "record-1.png"));

  // Pages 2 to 2 of the range the dialog offers.
  session.OnModal([&](HWND dialog) {
    CheckRadioButton(dialog, rad1, rad3, rad3);
    SetDlgItemInt(dialog, edt1, 2, FALSE);
    SetDlgItemInt(dialog, edt2, 2, FALSE);
    session.Key(VK_RETURN);
  });
  EXPECT_EQ(print->PrintWithDialog(), 1);
  EXPECT_TRUE(fs::exists(printers_ / "record-1.png"));
  EXPECT_FALSE(fs::exists(printers_ / "record-2.png")) << "one page";
  fs::remove(printers_ / "record-1.png");
  ExpectValues({{"r.output", "0"}, {"r.startPage", "1"}, {"r.endPage", "1"}});

  // All pages, though the report itself would stop after the first.
  session.OnModal([&](HWND) { session.Key(VK_RETURN); });
  EXPECT_EQ(print->PrintWithDialog(), 1);
  EXPECT_TRUE(fs::exists(printers_ / "record-2.png"));
  ExpectValues({{"r.output", "0"}, {"r.startPage", "1"}, {"r.endPage", "1"}, {"r.printer.printerSource", "2"},
                {"r.printer.printerName", "Test Record"}});

  // The report's printer chosen in the setup dialog: the default printer.
  dialogs.option = true;
  session.OnModal([&](HWND) { session.Key(VK_RETURN); });
  EXPECT_EQ(print->ChoosePrinter(), 1);
  EXPECT_TRUE(dialogs.madeSetupOnly);
  ExpectValues({{"r.printer.printerSource", "1"}, {"r.printer.printerName", ""}});
  session.Pump();
  SetNonInteractiveMode(nonInteractive);
}

// A report whose printer object says "the default printer" prints there,
// whichever printer the object last named.
TEST_F(ReportPrintTest, TheDefaultPrinterSourcePrintsOnTheDefaultPrinter) {
  UsePrinter("Office PDF");
  ReportPrinter()->PrinterSource(1, 1);
  ASSERT_EQ(Run("r.output = 1; ok = r.render()"), "");
  EXPECT_EQ(Value("ok"), "true");
  EXPECT_TRUE(fs::exists(printers_ / "record-1.png"));
  EXPECT_FALSE(fs::exists(printers_ / "office.pdf"));
}

// A page template with nothing on it still prints its page, in its colour:
// the job is no empty document the printer refuses, and the render says it
// printed.
TEST_F(ReportPrintTest, APageWithoutElementsPrintsABlankPage) {
  ASSERT_EQ(Run("e = new PageTemplate(r); e.color = \"white/black\"; r.firstPageTemplate = e; r.output = 1; "
                "ok = r.render()"),
            "");
  EXPECT_EQ(Value("ok"), "true");
  EXPECT_EQ(Value("r.reportPage"), "1");
  ASSERT_TRUE(fs::exists(printers_ / "record-1.png"));
  EXPECT_FALSE(fs::exists(printers_ / "record-2.png"));
  // The blank page is the page's colour, unlike a page of white.
  const std::string black = TempDir::read(printers_ / "record-1.png");
  ASSERT_EQ(Run("e.color = \"white\"; ok = r.render()"), "");
  EXPECT_EQ(Value("ok"), "true");
  EXPECT_NE(TempDir::read(printers_ / "record-1.png"), black);
  Run("r.firstPageTemplate = p; e = null");
}

}  // namespace
