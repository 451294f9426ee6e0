// CListCtrl as a table picker uses it: a list of names in list mode whose
// own handlers, reached by reflection, copy the chosen name out and accept
// it on Enter or a double click.
#include "platform/mfc/list_ctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/message_map.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Keeps the current choice apart from the accepted ones: a selection change overwrites chosen, and
// an accept appends a copy of it to accepted.
class NamePicker : public CListCtrl {
 public:
  std::string chosen;
  std::vector<std::string> accepted;

 protected:
  void OnItemChanged(NMHDR *header, LRESULT *result) {
    const auto *nm = reinterpret_cast<const NMLISTVIEW *>(header);
    // One move of the selection notifies twice, once for the item losing it and once for the item
    // gaining it. Only a change from clear to set counts; otherwise going from "biolife" to
    // "customer" could leave the old name in chosen.
    if ((nm->uChanged & LVIF_STATE) && (nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED))
      chosen = static_cast<LPCSTR>(GetItemText(nm->iItem, 0));
    *result = 0;
  }
  // Reads chosen rather than the notification, so it relies on the selection change having been
  // handled before the Enter or double click.
  void OnAccept(NMHDR *, LRESULT *result) {
    accepted.push_back(chosen);
    *result = 0;
  }
  DECLARE_MESSAGE_MAP()
};

// The control notifies its parent, here a plain CWnd without handlers, which hands the
// notification back to these entries. Enter and double click share one handler.
BEGIN_MESSAGE_MAP(NamePicker, CListCtrl)
  ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, OnItemChanged)
  ON_NOTIFY_REFLECT(NM_DBLCLK, OnAccept)
  ON_NOTIFY_REFLECT(NM_RETURN, OnAccept)
END_MESSAGE_MAP()

TEST(MfcListCtrl, ATablePickerCopiesTheChosenNameAndAcceptsOnEnterOrDoubleClick) {
  WindowTestSession session;
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  NamePicker picker;
  ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_HSCROLL | LVS_LIST | LVS_SINGLESEL |
                                LVS_ALIGNLEFT,
                            CRect(10, 10, 310, 210), &host, 216));
  CImageList pictures;
  ASSERT_TRUE(pictures.Create(14, 12, ILC_COLOR24 | ILC_MASK, 1, 1));
  picker.SetImageList(&pictures, LVSIL_SMALL);
  EXPECT_EQ(picker.GetImageList(LVSIL_SMALL), pictures.m_hImageList);
  const char *tables[] = {"animals", "biolife", "customer", "orders"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(picker.InsertItem(k, tables[k], 0), k);
    // No columns exist yet, but the control stores sub-item texts regardless; the check of item 2,
    // sub-item 3 below reads one back.
    for (int sub = 1; sub <= 3; ++sub) EXPECT_TRUE(picker.SetItemText(k, sub, ""));
  }
  EXPECT_EQ(picker.GetItemCount(), 4);
  EXPECT_EQ(picker.GetItemText(2, 0), CString("customer"));
  EXPECT_EQ(picker.GetItemText(2, 3), CString(""));

  CRect second;
  ASSERT_TRUE(picker.GetItemRect(1, &second, LVIR_LABEL));
  // Two pixels in from the label's corner is inside the label, so the rectangle and the hit test
  // must agree on index 1.
  EXPECT_EQ(picker.HitTest(CPoint(second.left + 2, second.top + 2)), 1);
  session.Click(picker, POINT{second.left + 2, second.top + 2});
  EXPECT_EQ(picker.chosen, "biolife");
  // The click left the selection on index 1, so Down moves it to 2 and the name arrives without a
  // click.
  session.Key(VK_DOWN);
  EXPECT_EQ(picker.chosen, "customer");
  session.Key(VK_RETURN);
  session.Advance(1000);
  CRect fourth;
  ASSERT_TRUE(picker.GetItemRect(3, &fourth, LVIR_LABEL));
  session.Click(picker, POINT{fourth.left + 2, fourth.top + 2});
  // The second click on the same spot makes the double click. The first has already selected index
  // 3, so "orders" is accepted once, after the "customer" that Enter accepted.
  session.Click(picker, POINT{fourth.left + 2, fourth.top + 2});
  EXPECT_EQ(picker.accepted, (std::vector<std::string>{"customer", "orders"}));
  // Starting at -1 makes the first item part of the search; 3 is the item just clicked.
  EXPECT_EQ(picker.GetNextItem(-1, LVNI_SELECTED), 3);
  EXPECT_EQ(picker.GetSelectedCount(), 1u);

  // Columns by heading: a width of -1 fits the heading; the last column
  // then reaches the window's edge.
  picker.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
  EXPECT_EQ(picker.InsertColumn(0, "Table", LVCFMT_LEFT, 120), 0);
  EXPECT_EQ(picker.InsertColumn(1, "Type"), 1);
  CRect client;
  picker.GetClientRect(&client);
  // The first column is fixed at 120, so the second must take client.right - 120. The client area
  // starts at 0, which makes right its width.
  EXPECT_EQ(picker.GetColumnWidth(0) + picker.GetColumnWidth(1), client.right);
  EXPECT_TRUE(picker.SetItemData(0, 42));
  EXPECT_EQ(picker.GetItemData(0), 42u);
  EXPECT_TRUE(picker.DeleteAllItems());
  EXPECT_EQ(picker.GetItemCount(), 0);
  // Destroyed while pictures is still alive: the control takes the image list with it, and the
  // CImageList then finds the handle gone. Left to scope exit, pictures would go first, being
  // declared later.
  picker.DestroyWindow();
  host.DestroyWindow();
}

}  // namespace
