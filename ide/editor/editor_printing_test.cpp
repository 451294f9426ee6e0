// An editor text printed on the record printer, read back from the pages'
// EMF text records: every page carries the title and its numbered footer,
// the lines follow each other across the pages once each, the selection
// prints only the block's lines, and a page past the text ends the job.
#include "ide/editor/editor_printing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/dates.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "foundation/times.h"
#include "ide/editor/editor_test_fixture.h"
#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/kernel_api.h"
#include "ide/editor/kernel/kernel_opcodes.h"
#include "ide/editor/printed_page_texts.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/print/print.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/module.h"
#include "tests/support/platform/temp_dir.h"

namespace editor {
namespace {

using namespace edit_kernel;

// Prints a 130-line editor text on a recording printer and checks the texts read back from its
// page files. SetUp describes the printer in a private win.ini and fills the window. PrintJob then
// makes the calls in order: BeginEditorPrinting for the layout, PrintEditorPage between StartPage
// and EndPage for each page, and EndEditorPrinting at the end. It leaves linesPerPage and date in
// the fixture, so a test works out its expected pages from the very job it reads.
class EditorPrinting : public StandardKernelTest {
 protected:
  void SetUp() override {
    // The ini file must exist before PrintJob asks CreateDC for "Test Record", the name described
    // here.
    std::ofstream(dir.path() + "/win.ini") << "[windows]\ndevice=Test Record,Record,FILE:\n"
                                              "[devices]\nTest Record=Record,FILE:\n"
                                              "[Test Record,FILE:]\nResolution=100\nPapers=9\n";
    StandardKernelTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this check
    // the window would be made on settings that have no kernel.
    if (HasFatalFailure()) return;
    window = std::make_unique<CScrivEditWindow>(&settings, "Velmora editor block type", true);
    ASSERT_TRUE(window->HasKernel());
    std::string text;
    for (int i = 1; i <= 130; ++i) text += "line " + std::to_string(i) + "\r\n";
    window->InsertString(text.c_str());
    CommandString home;
    home.Op(kOpHomeCursor).Return();
    settings.ExecuteKernelCommands(home.Data(), &window->View());
  }
  void TearDown() override {
    // The window goes first because the base class frees the kernel it runs on.
    window.reset();
    StandardKernelTest::TearDown();
  }
  // Prints pages 1, 2, ... until a page says it was the last; answers the
  // pages' texts.
  std::vector<std::vector<PrintedText>> PrintJob(bool selection, int *stoppedAt = nullptr) {
    HDC dc = CreateDC("WINSPOOL", "Test Record", nullptr, nullptr);
    EXPECT_NE(dc, nullptr);
    const std::string output = WindowsName(dir.path() + "/job");
    DOCINFOA doc{sizeof(DOCINFOA), "Text", output.c_str(), nullptr, 0};
    EXPECT_GT(StartDocA(dc, &doc), 0);
    EditorPrintState state;
    EXPECT_TRUE(BeginEditorPrinting(*window, dc, state));
    linesPerPage = state.linesPerPage;
    // The footer shows when the job began, so the expected text comes from the state's own stamp;
    // a clock read later could differ.
    date = FormatDateTime(DatePair{state.printDate, state.printTime});
    int page = 1;
    // The bound of 100 stops a job whose pages never set lastPagePrinted.
    for (; page < 100 && !state.lastPagePrinted; ++page) {
      // An empty page is caught before StartPage, since a started page would come out blank.
      if (EditorPageLines(*window, state, page, selection).Empty()) {
        state.lastPagePrinted = 1;
        break;
      }
      StartPage(dc);
      PrintEditorPage(*window, dc, state, page, selection, "a.js - Program");
      EndPage(dc);
    }
    // Both ways out leave page one past the last page printed: when page 1 sets lastPagePrinted,
    // ++page still runs and gives 2.
    if (stoppedAt) *stoppedAt = page;
    EndDoc(dc);
    DeleteDC(dc);
    EndEditorPrinting();
    std::vector<std::vector<PrintedText>> pages;
    // Page files count up from 1, so the first missing number ends the list.
    for (int n = 1;; ++n) {
      const std::string emf = dir.path() + "/job-" + std::to_string(n) + ".emf";
      if (!std::ifstream(emf)) break;
      pages.push_back(TextsOfPage(emf));
    }
    return pages;
  }
  // The line texts of the pages, in order.
  static std::vector<std::string> LinesOf(const std::vector<std::vector<PrintedText>> &pages) {
    // A page's first two texts are its title and footer, so its lines begin at index 2.
    std::vector<std::string> lines;
    for (const auto &page : pages)
      for (size_t i = 2; i < page.size(); ++i) lines.push_back(page[i].text);
    return lines;
  }

  TempDir dir;
  // Must stay below dir: members are built in declaration order, and this one reads dir's path.
  ScopedEnv settingsDir{"VELMORA_SETTINGS_DIR", dir.path().c_str()};
  std::unique_ptr<CScrivEditWindow> window;
  int linesPerPage = 0;
  std::string date;
};

TEST_F(EditorPrinting, EveryPageHasTheTitleAndItsNumberedFooterAndTheLinesFollowOn) {
  const auto pages = PrintJob(false);
  ASSERT_GT(linesPerPage, 10);
  // Rounds up, so a partly filled last page counts: with 60 lines a page, (130 + 59) / 60 gives 3.
  ASSERT_EQ(pages.size(), static_cast<size_t>((130 + linesPerPage - 1) / linesPerPage));
  ASSERT_GT(pages.size(), 1u) << "130 lines take more than one page";
  for (size_t n = 0; n < pages.size(); ++n) {
    // Title, footer and at least one line; the indexes 0 to 2 below rely on it.
    ASSERT_GE(pages[n].size(), 3u);
    EXPECT_EQ(pages[n][0].text, "a.js - Program");
    EXPECT_EQ(pages[n][1].text, std::string(LoadResString(31560)) + std::to_string(n + 1) + " " + date);
    EXPECT_EQ(pages[n][0].x, pages[n][1].x) << "both centred";
    EXPECT_LT(pages[n][0].y, pages[n][2].y) << "the title above the first line";
    EXPECT_GT(pages[n][1].y, pages[n].back().y) << "the footer below the last line";
  }
  std::vector<std::string> expected;
  for (int i = 1; i <= 130; ++i) expected.push_back("line " + std::to_string(i));
  EXPECT_EQ(LinesOf(pages), expected);
}

TEST_F(EditorPrinting, TheSelectionPrintsTheBlocksLinesAndAPagePastTheTextEndsTheJob) {
  CommandString mark;
  mark.GoTo(3, 20).Op(kOpMarkerSlot).Byte(0x12).GoTo(2, 25).Op(kOpMarkerSlot).Byte(0x13).Op(kOpHighlightBlock)
      .Return();
  settings.ExecuteKernelCommands(mark.Data(), &window->View());
  int stoppedAt = 0;
  const auto pages = PrintJob(true, &stoppedAt);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(LinesOf(pages), (std::vector<std::string>{"line 20", "line 21", "line 22", "line 23", "line 24",
                                                      "line 25"}));
  EXPECT_EQ(stoppedAt, 2) << "the page that printed the block's last line ended the job";

  EditorPrintState state;
  state.linesPerPage = 50;
  EXPECT_TRUE(EditorPageLines(*window, state, 4, false).Empty());
  HDC dc = CreateCompatibleDC(nullptr);
  PrintEditorPage(*window, dc, state, 4, false, "past");
  DeleteDC(dc);
  EXPECT_EQ(state.lastPagePrinted, 1);
}

}  // namespace
}  // namespace editor
