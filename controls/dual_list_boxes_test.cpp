// The dual lists in a dialog under modal drivers: a duplicate is refused
// with its message and nothing moves; adding all with removal empties the
// source and moves the focus on; removing the last selected item hands the
// default and the focus back to add; a reset refills in the dialog's order.
#include "controls/dual_list_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/message_box.h"
#include "foundation/error_presenter.h"
#include "foundation/foundation_test_support.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Runs a real dialog with the dual lists and checks items, enabled states, default button and
// focus after each move. PairTemplate lays out the controls, PairDialog connects them to the lists
// and fills three names, and Items reads a list back through messages. Each test queues a driver
// with OnModal and then calls DoModal; the driver works the dialog from inside its modal loop and
// closes it with Escape. Later steps are queued as further drivers from within the first.
std::vector<std::string> Items(HWND list) {
  std::vector<std::string> items;
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[64] = {};
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

// The ids 2030 to 2035 are those ControlId gives for set 1, and IDOK matches the default defaultId
// of 1. The lists lack the sorting style, so the order in them is the order of insertion.
TemplateBytes PairTemplate() {
  TemplateBytes bytes(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 240, 120, "Sort");
  bytes.Item(WS_TABSTOP | WS_BORDER | LBS_NOTIFY, 8, 8, 80, 80, 2030, kListBoxClass, "");
  bytes.Item(WS_TABSTOP | WS_BORDER | LBS_NOTIFY, 150, 8, 80, 80, 2031, kListBoxClass, "");
  bytes.Item(WS_TABSTOP, 95, 8, 50, 14, 2032, kButtonClass, "&Add");
  bytes.Item(WS_TABSTOP, 95, 26, 50, 14, 2033, kButtonClass, "Add A&ll");
  bytes.Item(WS_TABSTOP, 95, 44, 50, 14, 2034, kButtonClass, "&Remove");
  bytes.Item(WS_TABSTOP, 95, 62, 50, 14, 2035, kButtonClass, "Remo&ve All");
  bytes.Item(WS_TABSTOP, 95, 98, 50, 14, IDOK, kButtonClass, "OK");
  return bytes;
}

class PairDialog : public CDialog, public CDualListBoxes {
 public:
  // The bytes are held by reference and must outlive the dialog; the fixture owns them.
  explicit PairDialog(const TemplateBytes &bytes) : bytes_(bytes) {}
  INT_PTR DoModal() override {
    InitModalIndirect(bytes_.data(), nullptr);
    return CDialog::DoModal();
  }
  BOOL OnInitDialog() override {
    // The owner comes first, because SubclassControls does nothing without one, and the lists must
    // be attached before Reset fills them.
    owner = this;
    SubclassControls();
    Reset(true);
    return CDialog::OnInitDialog();
  }
  bool FillAvailable() override {
    // The data counts on across fills: 1, 2, 3 for the first fill and 4, 5, 6 after another Reset.
    for (const char *name : {"Alpha", "Beta", "Gamma"}) available.SetItemData(available.AddString(name), ++filled);
    return true;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // Add all (2033) and remove (2034) are wired to clicks; the tests call AddSelected directly.
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == ControlId(3)) return AddAll(false, true);
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == ControlId(4)) return RemoveSelected();
    return CDialog::OnCommand(wParam, lParam);
  }
  int filled = 0;

 private:
  const TemplateBytes &bytes_;
};

class DualListBoxesTest : public ::testing::Test {
 protected:
  // Errors go to a message box during the test, so a driver can read and close it. TearDown puts
  // the former presenter back.
  void SetUp() override { previous_ = SetErrorPresenter(&presenter_); }
  void TearDown() override {
    SetErrorPresenter(previous_);
    session_.Pump();
  }
  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  MessageBoxPresenter presenter_;
  IErrorPresenter *previous_ = nullptr;
  TemplateBytes bytes_ = PairTemplate();
};

TEST_F(DualListBoxesTest, ADuplicateIsRefusedWithItsTextAndNothingMoves) {
  PairDialog dialog(bytes_);
  int messages = 0;
  session_.OnModal([&](HWND box) {
    HWND source = GetDlgItem(box, 2030), target = GetDlgItem(box, 2031);
    SendMessageA(source, LB_SETCURSEL, 1, 0);
    EXPECT_TRUE(dialog.AddSelected(false, false));
    EXPECT_EQ(Items(target), std::vector<std::string>{"Beta"});
    // Beta was the second name filled, so its data is 2.
    EXPECT_EQ(dialog.selected.GetItemData(0), 2u) << "the item keeps its data";
    SendMessageA(source, LB_SETCURSEL, 1, 0);
    // The message box runs its own modal loop inside AddSelected, so its driver has to be queued
    // before that call.
    session_.OnModal([&](HWND message) {
      ++messages;
      char text[128] = {};
      GetWindowTextA(GetDlgItem(message, COrvikMessageBox::kTextItem), text, sizeof text);
      EXPECT_STREQ(text, "Beta is already selected.");
      session_.Key(VK_RETURN);
    });
    EXPECT_TRUE(dialog.AddSelected(false, false)) << "a duplicate counts as done";
    EXPECT_EQ(Items(source), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(Items(target), std::vector<std::string>{"Beta"});
    session_.Key(VK_ESCAPE);
  });
  dialog.DoModal();
  // Shows that the message driver really ran; otherwise its text check could be skipped unnoticed.
  EXPECT_EQ(messages, 1);
}

TEST_F(DualListBoxesTest, AddAllWithRemovalEmptiesTheSourceAndMovesTheFocusToRemove) {
  PairDialog dialog(bytes_);
  session_.OnModal([&](HWND box) {
    // With the selected list empty and defaultAlwaysEnabled false, UpdateButtons disables OK.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(box, IDOK))) << "nothing selected yet";
    EXPECT_EQ(LOWORD(SendMessageA(box, DM_GETDEFID, 0, 0)), 2032) << "add is the default";
    session_.Click(GetDlgItem(box, 2033), {5, 5});
    // The results are checked in a second driver, after the click has been handled. The window
    // handle is captured by value because the outer driver's parameter is gone by then.
    session_.OnModal([&, box](HWND) {
      EXPECT_TRUE(Items(GetDlgItem(box, 2030)).empty());
      EXPECT_EQ(Items(GetDlgItem(box, 2031)), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(box, 2032)));
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(box, 2033)));
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(box, IDOK)));
      // The click left the focus on add all, which is disabled once the source is empty.
      EXPECT_EQ(GetFocus(), GetDlgItem(box, 2034)) << "from add all to remove";
      EXPECT_EQ(LOWORD(SendMessageA(box, DM_GETDEFID, 0, 0)), IDOK);
      session_.Key(VK_ESCAPE);
    });
  });
  dialog.DoModal();
}

TEST_F(DualListBoxesTest, RemovingTheLastSelectedItemHandsEverythingBackToAdd) {
  PairDialog dialog(bytes_);
  session_.OnModal([&](HWND box) {
    SendMessageA(GetDlgItem(box, 2030), LB_SETCURSEL, 2, 0);
    // Gamma moves from index 2 and becomes the current item of the selected list, so the click on
    // remove below acts on it.
    dialog.AddSelected(false, true);
    EXPECT_EQ(Items(GetDlgItem(box, 2030)), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(SendMessageA(GetDlgItem(box, 2030), LB_GETCURSEL, 0, 0), 1) << "the last item, the list got shorter";
    session_.Click(GetDlgItem(box, 2034), {5, 5});
    session_.OnModal([&, box](HWND) {
      // The available list's current item is 1, so Gamma goes in at 2 and the first order is
      // restored.
      EXPECT_EQ(Items(GetDlgItem(box, 2030)), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}))
          << "back after the available list's current item";
      for (int id : {2034, 2035, IDOK}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(box, id))) << id;
      EXPECT_EQ(LOWORD(SendMessageA(box, DM_GETDEFID, 0, 0)), 2032);
      EXPECT_EQ(GetFocus(), GetDlgItem(box, 2032)) << "from remove to add";
      EXPECT_TRUE(dialog.Reset(true));
      EXPECT_EQ(Items(GetDlgItem(box, 2030)), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
      // Reset selects the first item, whereas the removal before it had left the returned Gamma
      // selected.
      EXPECT_EQ(SendMessageA(GetDlgItem(box, 2030), LB_GETCURSEL, 0, 0), 0);
      session_.Key(VK_ESCAPE);
    });
  });
  dialog.DoModal();
}

}  // namespace
