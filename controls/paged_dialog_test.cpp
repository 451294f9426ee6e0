// The paged dialog over templates of a fixture library: the merged
// template's controls, one page shown at a time with the mnemonics of the
// hidden ones asleep ("&" read as "|", edits untouched), a refused switch,
// a missing page that keeps the walk aligned, too many templates, and the
// reading of template bytes cut short.
#include "controls/paged_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/resource_library.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"

namespace {

// Opens a small paged dialog over templates from a test library and checks what its windows show
// after page switches. The fixture installs the library as the resource module before a test body
// runs, because the dialog's constructor already reads the templates. Tests that open the dialog
// register their checks with OnModal before DoModal, which returns only after one of those steps
// has closed the box. The remaining tests need no window: they check the limit on templates and
// the measuring of shortened bytes.
std::string CaptionText(HWND dialog, int id) {
  char text[64] = {};
  GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
  return text;
}

class OptionsDialog : public CPagedDialog {
 public:
  OptionsDialog(UINT first, UINT last, int common) : CPagedDialog(first, last, common, nullptr) {}
  BOOL OnInitDialog() override {
    // The controls of all pages exist by now, and this call hides those of the later pages.
    ShowPage(0);
    return CPagedDialog::OnInitDialog();
  }
  // The initial -1 matches no page index, so nothing is refused until a test sets the member.
  bool CanShowPage(int page) override { return page != refused; }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // Only clicks are recorded, before the base class acts on them and possibly closes the dialog.
    if (HIWORD(wParam) == BN_CLICKED) commands.push_back(LOWORD(wParam));
    return CPagedDialog::OnCommand(wParam, lParam);
  }
  int refused = -1;
  std::vector<WORD> commands;
};

class PagedDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryA("VRCPAGE.DLL");
    ASSERT_NE(library_, nullptr);
    previous_ = ResourceModule();
    SetResourceModule(library_);
  }
  void TearDown() override {
    // The earlier module goes back in before the library is freed, so that the resource module
    // does not refer to an unloaded library.
    SetResourceModule(previous_);
    FreeLibrary(library_);
    session_.Pump();
  }
  HMODULE library_ = nullptr, previous_ = nullptr;
  WindowTestSession session_;
};

TEST_F(PagedDialogTest, OnePageIsShownAndTheHiddenMnemonicsSleep) {
  OptionsDialog dialog(3001, 3003, 3004);
  // Counts follow merge order: pages 3001 to 3003 hold 2, 2 and 1 controls, and the common
  // template's 2 come last.
  EXPECT_EQ(dialog.pageControlCounts, (std::vector<int>{2, 2, 1, 2}));
  session_.OnModal([&](HWND box) {
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, 101)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, 201)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, IDOK))) << "the common controls stay";
    EXPECT_EQ(CaptionText(box, 201), "|Wrap lines");
    EXPECT_TRUE(dialog.ShowPage(1));
    for (int id : {101, 102, 301}) EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, id))) << id;
    for (int id : {201, 202, IDOK, IDCANCEL}) EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, id))) << id;
    EXPECT_EQ(CaptionText(box, 101), "|Name");
    EXPECT_EQ(CaptionText(box, 201), "&Wrap lines");
    EXPECT_EQ(CaptionText(box, 102), "a&b") << "edits keep their text";
    EXPECT_EQ(CaptionText(box, 202), "x&y");
    EXPECT_EQ(GetFocus(), GetDlgItem(box, 201)) << "the page's first control";
    // Alt+N would reach "&Name" on the hidden first page if its mnemonic were awake. The focus is
    // checked in a further OnModal step, so that the key is handled first.
    session_.Key('N', {VK_MENU});
    session_.OnModal([&, box](HWND) {
      EXPECT_EQ(GetFocus(), GetDlgItem(box, 201)) << "page 1's mnemonic does nothing";
      dialog.refused = 2;
      EXPECT_FALSE(dialog.ShowPage(2));
      // A refusal comes before any state changes, so the page number, visibility and focus all
      // stay as they were.
      EXPECT_EQ(dialog.currentPage, 1);
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, 201)));
      EXPECT_EQ(GetFocus(), GetDlgItem(box, 201));
      EXPECT_TRUE(dialog.ShowPage(0));
      EXPECT_EQ(CaptionText(box, 101), "&Name");
      session_.Key(VK_ESCAPE);
    });
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // Escape arrives as a click on Cancel. It is the sole entry, so Alt+N pressed no button either.
  EXPECT_EQ(dialog.commands, std::vector<WORD>{IDCANCEL});
}

TEST_F(PagedDialogTest, AMissingPageCountsAsAnEmptyOne) {
  OptionsDialog dialog(3011, 3013, -1);
  // Template 3012 is the missing one; its 0 keeps 3013 at index 2. With -1 there is no common
  // entry at the end.
  EXPECT_EQ(dialog.pageControlCounts, (std::vector<int>{1, 0, 2}));
  session_.OnModal([&](HWND box) {
    HWND focus = GetFocus();
    EXPECT_TRUE(dialog.ShowPage(1));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, 111)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, 131)));
    EXPECT_EQ(GetFocus(), focus) << "no first control to take the focus";
    EXPECT_TRUE(dialog.ShowPage(2));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, 131)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, 132)));
    EndDialog(box, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(PagedDialogTest, ThirtyThreeTemplatesAreRefused) {
  // Ids 3100 to 3131 make 32 templates and the common one makes 33, one above the limit.
  OptionsDialog dialog(3100, 3131, 3004);  // 32 pages, nearly all missing, and the common one
  EXPECT_TRUE(dialog.merged.empty());
  EXPECT_EQ(dialog.DoModal(), -1);
  // One page fewer gives 31 plus the common one, exactly 32, which is still merged.
  OptionsDialog fits(3100, 3130, 3004);
  EXPECT_FALSE(fits.merged.empty());
}

TEST_F(PagedDialogTest, TemplateBytesCutShortAreNotRead) {
  TemplateBytes bytes(WS_POPUP, 0, 0, 100, 50, "T");
  bytes.Item(WS_TABSTOP, 1, 1, 20, 10, 5, kButtonClass, "Button");
  bytes.Item(WS_TABSTOP, 1, 20, 20, 10, 6, kEditClass, "");
  // The length of the whole template: where its last item ends.
  size_t whole = 0;
  DialogTemplateExtent extent;
  // Grows the size a byte at a time and stops at the first one accepted, so extent still holds
  // that successful measurement when the item count is checked.
  for (size_t size = 1; size < 400 && !whole; ++size)
    if (MeasureDialogTemplate(static_cast<const uint8_t *>(bytes.data()), size, &extent)) whole = size;
  ASSERT_GT(whole, 0u);
  EXPECT_EQ(extent.itemCount, 2);
  // Starts at 0, a size the search above did not try.
  for (size_t size = 0; size < whole; ++size)
    EXPECT_FALSE(MeasureDialogTemplate(static_cast<const uint8_t *>(bytes.data()), size, &extent)) << size;
}

TEST_F(PagedDialogTest, PageTwoLooksAsItShould) {
  OptionsDialog dialog(3001, 3003, 3004);
  session_.OnModal([&](HWND box) {
    // Pages are counted from 0, so index 1 is the second page, the one in the image's name.
    dialog.ShowPage(1);
    // Lets the repaint caused by the switch finish before the window is captured.
    session_.Pump();
    ExpectGolden(*CaptureWindow(box), "controls/testdata/paged_dialog_page2.png");
    EndDialog(box, IDCANCEL);
  });
  dialog.DoModal();
}

}  // namespace
