// Rendering reports as scripts ask for it: the checks before any page, an
// HTML file written from the page chunks (its head, body tag, texts and
// the scratch file gone afterwards), the events of elements, release during
// a render, the designer's one-page render and the hit records it leaves.
#include "reports/engine/report_render.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/scratch_files.h"
#include "foundation/var.h"
#include "platform/mfc/file.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/message_box.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "reports/engine/page_template.h"
#include "reports/engine/report_cancel.h"
#include "reports/engine/report_device.h"
#include "reports/engine/report_hits.h"
#include "reports/engine/report_object.h"
#include "reports/printer_object.h"
#include "forms/html_filing.h"
#include "server/html_fragments.h"
#include "server/html_page_stream.h"
#include "server/html_writer.h"
#include "tests/support/foundation/serving_writer.h"
#include "tests/support/platform/temp_dir.h"
#include "tests/support/reports/script_runtime.h"

// Naming the class's record keeps the module that registers it.
extern const bool htmlTextClassRegistered;

namespace {

class ReportRenderTest : public PrintDriverRuntimeTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallReportClasses());
    ASSERT_TRUE(htmlTextClassRegistered);
    PrintDriverRuntimeTest::SetUp();
    keptFiling_ = SetHtmlFiling(&fragments_);
    keptTemporary_ = TemporaryDirectory();
    SetTemporaryDirectory(scratch_.path() + "/");
    ASSERT_EQ(Run("r = new Report(); p = new PageTemplate(r); r.firstPageTemplate = p; "
                  "t = new HTML(p); t.top = 0; t.left = 0; t.width = 3000; t.height = 300; t.text = \"Hello\""),
              "");
  }
  void TearDown() override {
    Run("t = null");
    Run("p = null");
    Run("r = null");
    SetTemporaryDirectory(keptTemporary_);
    SetHtmlFiling(keptFiling_);
    PrintDriverRuntimeTest::TearDown();
  }
  template <typename T>
  T *Native(const char *name, int id) {
    const int16_t nameId = theNameTable->LookupName(name);
    CVar *variable = nameId > 0 ? NameVariable(nameId) : nullptr;
    return variable ? GetInterfaceAs<T>(CVar::GetObject(*variable), id) : nullptr;
  }
  ISupports *Face(const char *name) {
    const int16_t nameId = theNameTable->LookupName(name);
    CVar *variable = nameId > 0 ? NameVariable(nameId) : nullptr;
    return variable ? CVar::GetObject(*variable) : nullptr;
  }
  // Renders to an HTML file in the test's folder and reads it back.
  std::string RenderToFile(const std::string &name = "out") {
    EXPECT_EQ(Run("r.output = 5; r.outputFilename = \"" + (files_ / name) + "\"; ok = r.render()"), "");
    EXPECT_EQ(Value("ok"), "true");
    return TempDir::read(files_ / (name + ".htm"));
  }

  TempDir files_;
  TempDir scratch_;
  std::string keptTemporary_;
  // Text controls file their HTML through the page writer, as in an agent.
  CHtmlFragments fragments_{GetPageWriter()};
  IHTML *keptFiling_ = nullptr;
};

TEST_F(ReportRenderTest, NothingRendersWithoutAFirstPageOrARequestForTheBrowser) {
  EXPECT_EQ(Run("r.firstPageTemplate = null; ok = r.render()"), "");
  EXPECT_EQ(Value("ok"), "false");
  EXPECT_EQ(Run("r.firstPageTemplate = p; r.output = 4; ok = r.render()"), Error(297));
  // The output window is not there: said plainly.
  for (const char *output : {"0", "3"})
    EXPECT_EQ(Run(std::string("r.output = ") + output + "; ok = r.render()"), Error(16, "report output window"))
        << output;
  EXPECT_EQ(Value("r.release()"), "true");
}

TEST_F(ReportRenderTest, AnHtmlFileHasTheHeadTheColouredBodyAndThePageTexts) {
  ASSERT_EQ(Run("p.color = \"red\"; r.title = \"Sales & <Costs>\""), "");
  const std::string html = RenderToFile();
  EXPECT_EQ(html.rfind("<html>\n<head>\n<title>Sales &amp; &lt;Costs&gt;</title>\n</head>\n<body bgcolor=\"ff0000\">\n"
                       "<form>",
                       0),
            0u)
      << html;
  EXPECT_NE(html.find("Hello"), std::string::npos) << html;
  EXPECT_EQ(html.find('\0'), std::string::npos);
  EXPECT_EQ(html.substr(html.size() - 24), "\n</form>\n</body>\n</html>");
  // The page chunks went with the job.
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));

  // A page without colour is white; a name with an extension keeps it, and
  // a second render replaces the file.
  ASSERT_EQ(Run("p.color = \"\"; t.text = \"Again\""), "");
  const std::string again = RenderToFile("again");
  EXPECT_NE(again.find("<body bgcolor=\"ffffff\">"), std::string::npos) << again;
  EXPECT_EQ(Run("r.outputFilename = \"" + (files_ / "page.html") + "\"; ok = r.render()"), "");
  EXPECT_TRUE(std::filesystem::exists(files_ / "page.html"));
}

// Elements land where their measures say in every unit: the same page in
// twips, points and pixels (15 twips each at 96 dpi) gives the same file.
TEST_F(ReportRenderTest, ElementsLandAtTheSamePlaceInEveryUnit) {
  ASSERT_EQ(Run("u = new HTML(p); u.text = \"World\""), "");
  struct Case {
    const char *metric, *measures;
  } cases[] = {
      {"1", "t.left = 150; t.top = 150; t.width = 1500; t.height = 300; "
            "u.left = 4500; u.top = 150; u.width = 1500; u.height = 300"},
      {"2", "t.left = 7.5; t.top = 7.5; t.width = 75; t.height = 15; "
            "u.left = 225; u.top = 7.5; u.width = 75; u.height = 15"},
      {"6", "t.left = 10; t.top = 10; t.width = 100; t.height = 20; "
            "u.left = 300; u.top = 10; u.width = 100; u.height = 20"},
  };
  std::string first;
  for (const Case &c : cases) {
    ASSERT_EQ(Run(std::string("r.metric = ") + c.metric + "; " + c.measures), "") << c.metric;
    const std::string html = RenderToFile(std::string("metric") + c.metric);
    EXPECT_NE(html.find(">World<"), std::string::npos) << "metric " << c.metric << "\n" << html;
    if (first.empty())
      first = html;
    else
      EXPECT_EQ(html, first) << "metric " << c.metric;
  }
  EXPECT_EQ(Value("t.left"), "10.00") << "the measures stay in the report's unit";
  Run("u = null");
}

TEST_F(ReportRenderTest, LongTextsSpanChunksAndAreWrittenWhole) {
  const std::string script(20000, 's');
  const std::string body(40000, 'b');
  CFile stream;
  std::string name = scratch_ / "VLMRXXXXXX";
  ASSERT_EQ(CreateUniqueFile(&name, stream), 0);
  {
    HandlePageOutput output(stream.m_hFile);
    HtmlPageStream page(&output);
    for (const char *field : {"Title", "", "00ff00", "", "", "", ""}) page.PutText(field);
    page.PutText(script);  // the eighth field, the client script, is read and dropped
    page.SetBuffering(true);
    page.PutText("<p>");
    page.PutText(body);
    page.PutText("</p>");
    page.FlushPageBuffer(false);
    page.WriteU32(0xFFFFFFFF);
  }
  CFile html(std::string(files_ / "long.htm").c_str(), CFile::modeCreate | CFile::modeReadWrite);
  ConvertHtmlFile(stream, html);
  html.Close();
  stream.Close();
  const std::string written = TempDir::read(files_ / "long.htm");
  EXPECT_NE(written.find("<title>Title</title>"), std::string::npos);
  EXPECT_NE(written.find("<body bgcolor=\"00ff00\">\n<form><p>" + body + "</p>\n</form>"), std::string::npos)
      << written.substr(0, 200);
  EXPECT_EQ(written.find(script.substr(0, 100)), std::string::npos);
}

// Thousands of small texts over several hundred kilobytes: chunk
// boundaries fall anywhere in the blocks the scratch file is read in and
// the file is written in; every byte arrives once and in order.
TEST_F(ReportRenderTest, APageOfManyChunksIsWrittenWholeAndInOrder) {
  CFile stream;
  std::string name = scratch_ / "VLMRXXXXXX";
  ASSERT_EQ(CreateUniqueFile(&name, stream), 0);
  std::string rows;
  {
    HandlePageOutput output(stream.m_hFile);
    HtmlPageStream page(&output);
    for (const char *field : {"Rows", "", "", "", "", "", "", ""}) page.PutText(field);
    page.SetBuffering(true);
    for (int i = 0; i < 30000; ++i) {
      const std::string row = "\n<tr><td>" + std::to_string(i) + "</td></tr>";
      page.PutText(row);
      rows += row;
      // Now and then a text longer than a chunk, streamed in pieces.
      if (i % 5000 == 4999) {
        const std::string longText(20000 + i, static_cast<char>('a' + i % 26));
        page.PutText(longText);
        rows += longText;
      }
    }
    page.FlushPageBuffer(false);
    page.WriteU32(0xFFFFFFFF);
  }
  CFile html(std::string(files_ / "rows.htm").c_str(), CFile::modeCreate | CFile::modeReadWrite);
  ConvertHtmlFile(stream, html);
  html.Close();
  stream.Close();
  ASSERT_GT(rows.size(), 500000u);
  EXPECT_EQ(TempDir::read(files_ / "rows.htm"),
            "<html>\n<head>\n<title>Rows</title>\n</head>\n<body>\n<form>" + rows + "\n</form>\n</body>\n</html>");
}

TEST_F(ReportRenderTest, ElementEventsDecideWhatIsDrawn) {
  struct Case {
    const char *setup;
    int drawn;  // onRender calls
  } cases[] = {
      {"t.canRender = {; return false}", 0},
      {"t.canRender = {; return 7}", 1},  // only a logical answer decides
      {"t.canRender = {; return true}", 1},
      {"t.canRender = {; n2 = n2 + 1; return true}; t.visible = false", 0},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(Run(std::string("n = 0; n2 = 0; t.onRender = {; n = n + 1}; ") + c.setup), "") << c.setup;
    RenderToFile();
    EXPECT_EQ(Value("n"), std::to_string(c.drawn)) << c.setup;
    EXPECT_EQ(Value("n2"), "0") << "a hidden element asks nobody";
  }
}

TEST_F(ReportRenderTest, ARenderingReportCannotBeReleased) {
  ASSERT_EQ(Run("gone = null; pages = 0; r.onPage = {; pages = pages + 1; gone = r.release()}"), "");
  RenderToFile();
  EXPECT_EQ(Value("pages"), "1");
  EXPECT_EQ(Value("gone"), "false");
  EXPECT_EQ(Value("r.output"), "5");
  EXPECT_EQ(Value("r.reportPage"), "1");
}

TEST_F(ReportRenderTest, TheDesignersPageIsDrawnIntoItsContextAndLeavesItsHits) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(816, 1056, 1, 32, nullptr);
  HGDIOBJ kept = SelectObject(dc, bitmap);
  SetTwipsMapping(dc);
  ASSERT_EQ(Run("p.color = \"white/blue\""), "");
  auto *report = Native<CReport>("r", IID_CReport);
  RenderInfoList hits;
  bool last = false;
  EXPECT_TRUE(RenderDesignPage(*report, dc, dc, last, &hits, true));
  EXPECT_TRUE(last);
  EXPECT_EQ(report->CurrentDesignPage(), Native<CPageTemplate>("p", IID_CPageTemplate));
  // The page is filled with its colour, margins included.
  EXPECT_EQ(GetPixel(dc, 75, 75) & 0xFFFFFF, 0xFF0000u);  // twips, as the context is mapped
  bool insideFrame = true;
  // The text's rectangle lies at the margins' corner: 1080 twips in.
  EXPECT_EQ(hits.HitTest({1200, 1200}, false, insideFrame), Face("t"));
  EXPECT_FALSE(insideFrame);
  EXPECT_EQ(hits.HitTest({8000, 8000}, false, insideFrame), Face("p"));
  EXPECT_EQ(hits.HitTest({100, 100}, false, insideFrame), nullptr);  // the margin is no part of the page
  // With no first page there is nothing to draw.
  ASSERT_EQ(Run("r.firstPageTemplate = null"), "");
  EXPECT_FALSE(RenderDesignPage(*report, dc, dc, last, &hits, true));
  SelectObject(dc, kept);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// A new report's page holds nothing yet: the designer still draws it in
// its colour and finds it under the mouse, to drop the first element on.
TEST_F(ReportRenderTest, TheDesignerShowsAnEmptyPage) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(816, 1056, 1, 32, nullptr);
  HGDIOBJ kept = SelectObject(dc, bitmap);
  SetTwipsMapping(dc);
  ASSERT_EQ(Run("e = new PageTemplate(r); e.color = \"white/blue\"; r.firstPageTemplate = e"), "");
  auto *report = Native<CReport>("r", IID_CReport);
  RenderInfoList hits;
  bool last = false;
  EXPECT_TRUE(RenderDesignPage(*report, dc, dc, last, &hits, true));
  EXPECT_TRUE(last);
  EXPECT_EQ(GetPixel(dc, 75, 75) & 0xFFFFFF, 0xFF0000u);
  bool insideFrame = true;
  EXPECT_EQ(hits.HitTest({8000, 8000}, false, insideFrame), Face("e"));
  SelectObject(dc, kept);
  DeleteObject(bitmap);
  DeleteDC(dc);
  Run("r.firstPageTemplate = p; e = null");
}

// A report asked for from another's handler while that one writes its
// file is told the job is running; a job that cannot open writes nothing,
// and the file it names keeps what it held.
TEST_F(ReportRenderTest, AReportAskedForWhileAnotherWritesItsFileIsToldAndWritesNothing) {
  const std::string kept = files_ / "kept.htm";
  {
    std::ofstream(kept) << "the last good report";
  }
  ASSERT_EQ(Run("r2 = new Report(); p2 = new PageTemplate(r2); r2.firstPageTemplate = p2; r2.output = 5; "
                "r2.outputFilename = \"" + (files_ / "kept") + "\"; refused = \"\"; "
                "r.onPage = {; try { r2.render() } catch (Exception e) { refused = refused + e.code }}"),
            "");
  RenderToFile();
  EXPECT_EQ(Value("refused"), "240");
  EXPECT_EQ(TempDir::read(kept), "the last good report");

  // The device alone: the dialog is up, the job does not open, the file
  // stays.
  ASSERT_TRUE(ShowPrintCancelDialog("Another job"));
  {
    CPrinter device(Native<CReport>("r2", IID_CReport));
    EXPECT_FALSE(device.OpenJob("Kept"));
  }
  EXPECT_TRUE(ClosePrintCancelDialog());
  EXPECT_EQ(TempDir::read(kept), "the last good report");
  Run("r.onPage = null; p2 = null; r2 = null");
}

TEST_F(ReportRenderTest, TheCancelDialogShowsThePageAndItsCancelStopsTheJob) {
  ASSERT_TRUE(ShowPrintCancelDialog("Sales"));
  EXPECT_FALSE(ShowPrintCancelDialog("Another")) << "one dialog at a time";
  auto *dialog = static_cast<HWND>(PrintCancelWindow());
  ASSERT_NE(dialog, nullptr);
  SetPrintCancelText("Rendering page 2");
  char text[64] = "";
  GetDlgItemTextA(dialog, 10, text, sizeof text);
  EXPECT_STREQ(text, "Rendering page 2");
  EXPECT_FALSE(IsPrintCancelled());
  EXPECT_EQ(ReportAbortProc(nullptr, 0), 1);
  // Cancel: the window goes, the job is told to stop.
  SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(IsPrintCancelled());
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(ReportAbortProc(nullptr, 0), 0);
  EXPECT_TRUE(ClosePrintCancelDialog());
  EXPECT_FALSE(ClosePrintCancelDialog());
  // A new dialog starts uncancelled.
  ASSERT_TRUE(ShowPrintCancelDialog("Sales"));
  EXPECT_FALSE(IsPrintCancelled());
  EXPECT_TRUE(ClosePrintCancelDialog());
}

TEST_F(ReportRenderTest, ADeviceTakesThePrinterItsReportNames) {
  auto *report = Native<CReport>("r", IID_CReport);
  auto *printer = GetInterfaceAs<IOrvikPrinter>(report->GetPrinter(), IID_IOrvikPrinter);
  ASSERT_NE(printer, nullptr);
  // Source 2: the report's own printer object.
  printer->PrinterSource(2, 1);
  printer->DriverName("laserdrv", 1);
  CPrinter device(report);
  EXPECT_TRUE(device.ResolvePrinter());
  EXPECT_EQ(device.DriverName(), "laserdrv");
  EXPECT_EQ(device.DeviceName(), printer->HiddenPrinterName(nullptr, 0));
  EXPECT_EQ(device.PortName(), "");
  EXPECT_TRUE(device.HasError()) << "no job is open";
  EXPECT_FALSE(device.StartDevicePage(printer));
}

TEST(ReportHits, ASecondPieceOfAnObjectBecomesASpanAndFramesKeepTheirOwnLists) {
  RenderInfoList hits;
  CSupports page, text;
  hits.AddHit(&text, &page, RECT{0, 100, 500, 300}, false);
  hits.AddHit(&text, &page, RECT{0, 900, 500, 1000}, false);
  ASSERT_EQ(hits.Lists().size(), 1u);
  ASSERT_EQ(hits.Lists()[0].size(), 1u);
  const CRenderInfo *record = hits.FindHit(&text);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->spans.size(), 1u);
  EXPECT_EQ(record->spans[0], std::make_pair(900, 100));
  bool inside = false;
  EXPECT_EQ(hits.HitTest({10, 950}, false, inside), &text);  // found through its span
  EXPECT_EQ(hits.HitTest({10, 500}, false, inside), nullptr);
  hits.AddHit(&text, &page, RECT{0, 0, 10, 10}, true);
  EXPECT_EQ(hits.Lists().size(), 2u);
  int32_t index = 0;
  EXPECT_EQ(hits.NextHitObject(index), &text);
  EXPECT_EQ(hits.NextHitObject(index), nullptr);
  hits.ClearHits();
  EXPECT_EQ(hits.FindHit(&text), nullptr);
}

}  // namespace
