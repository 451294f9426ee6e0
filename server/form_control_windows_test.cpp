// The basic controls in a real form window: built when the form opens,
// Tab walking and wrapping through them, a radio group answering the
// keys, and the window's picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/entry_field.h"
#include "forms/image_control.h"
#include "forms/line_control.h"
#include "forms/pane.h"
#include "forms/panel_object.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "foundation/runtime_error.h"
#include "platform/win32/gdi/gdi.h"
#include "server/form_brushes.h"
#include "server/form_window.h"
#include "server/form_window_test_fixture.h"
#include "server/server_install.h"
#include "tests/support/objects/script_runtime.h"

namespace {

class FormControlWindows : public FormWindowScriptTest {
 protected:
  void SetUp() override {
    FormWindowScriptTest::SetUp();
    Run("f = new Form(); f.MDI = false; f.text = \"Demo\"; f.width = 30; f.height = 10");
    form = GetFormWindowAt(FormWindowCount() - 1);
    Run("s = new Button(f, \"save\"); s.text = \"&Save\"; s.left = 2; s.top = 1");
    Run("c = new CheckBox(f, \"paid\"); c.text = \"Paid\"; c.left = 2; c.top = 3");
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i + 1);
      Run("r" + n + " = new Radio(f, \"r" + n + "\"); r" + n + ".text = \"R" + n + "\"; r" + n + ".left = 2; r" + n +
          ".top = " + std::to_string(5 + i));
    }
  }
};

TEST_F(FormControlWindows, OpeningBuildsTheWindowsAndTabWalksThem) {
  EXPECT_EQ(Run("f.open()"), "");
  session.Pump();
  ASSERT_TRUE(form->HasWindow());
  for (int32_t i = 0; i < form->GetControlCount(); ++i) EXPECT_NE(form->GetControl(i)->Window(), nullptr) << i;
  EXPECT_EQ(Focused(), 0);
  session.Key(VK_TAB);
  EXPECT_EQ(Focused(), 1);
  session.Key(VK_TAB, {VK_SHIFT});
  session.Key(VK_TAB, {VK_SHIFT});
  EXPECT_EQ(Focused(), 4) << "Shift+Tab on the first wraps to the last";
  session.Key(VK_TAB);
  EXPECT_EQ(Focused(), 0) << "Tab on the last wraps to the first";
  // Down inside the radio group checks the radio it reaches.
  SetFocus(form->GetControl(2)->Window());
  session.Pump();
  session.Key(VK_DOWN);
  EXPECT_EQ(Focused(), 3);
  EXPECT_EQ(Run("? r1.value, r2.value, r3.value"), "false true false\n");
  Run("f.close()");
  EXPECT_EQ(form->GetControl(0)->Window(), nullptr) << "closing takes the control windows";
}

TEST_F(FormControlWindows, ClicksInAnOpenFormReachTheirControls) {
  Run("clicks = 0; s.onClick = {|| clicks = clicks + 1}; f.open()");
  session.Click(form->GetControl(0)->Window(), POINT{5, 5});
  EXPECT_EQ(Run("? str(clicks, 1)"), "1\n");
  // A click on the check box goes to the box, which toggles.
  session.Click(form->GetControl(1)->Window(), POINT{5, 5});
  EXPECT_EQ(Run("? c.checked"), "true\n");
}

TEST_F(FormControlWindows, TheOpenFormMatchesItsPicture) {
  Run("f.open()");
  Run("c.checked = true");
  EXPECT_EQ(SendMessageA(form->GetControl(1)->Window(), BM_GETCHECK, 0, 0), BST_CHECKED);
  session.Key(VK_TAB);
  session.Key(VK_TAB);
  session.Pump();
  ExpectGolden(*CaptureWindow(form->m_hWnd), "server/testdata/form_control_windows.png", GoldenTolerance{8, 0.01});
}

// The demo form: a template entry field, a check box, a radio group of
// three, a select, a text area and two buttons, as the user sees it.
class DemoFormWindow : public FormWindowScriptTest {
 protected:
  void SetUp() override {
    FormWindowScriptTest::SetUp();
    Run("f = new Form(); f.MDI = false; f.text = \"Order\"; f.width = 40; f.height = 14");
    form = GetFormWindowAt(FormWindowCount() - 1);
    Run("code = new Text(f, \"code\"); code.value = 42; code.template = \"999\"; code.left = 2; code.top = 1");
    Run("paid = new CheckBox(f, \"paid\"); paid.text = \"Paid\"; paid.left = 2; paid.top = 3");
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i + 1);
      Run("r" + n + " = new Radio(f, \"r" + n + "\"); r" + n + ".text = \"Ship " + n + "\"; r" + n +
          ".left = 2; r" + n + ".top = " + std::to_string(5 + i));
    }
    Run("colours = {\"red\", \"green\", \"blue\"}");
    Run("pick = new Select(f, \"pick\"); pick.options = \"array colours\"; pick.left = 16; pick.top = 1");
    Run("notes = new TextArea(f, \"notes\"); notes.value = \"Leave at the door\"; notes.left = 16; notes.top = 3; notes.height = 5");
    Run("ok = new Button(f, \"ok\"); ok.text = \"OK\"; ok.left = 2; ok.top = 10");
    Run("cancel = new Button(f, \"cancel\"); cancel.text = \"Cancel\"; cancel.left = 16; cancel.top = 10");
  }
  void ExpectPicture(const char *golden) {
    session.Pump();
    ExpectGolden(*CaptureWindow(form->m_hWnd), golden, GoldenTolerance{8, 0.01});
  }
};

TEST_F(DemoFormWindow, MatchesItsPicturesAsTheFocusMovesAndAControlIsAdded) {
  EXPECT_EQ(Run("f.open()"), "");
  for (int32_t i = 0; i < form->GetControlCount(); ++i) EXPECT_NE(form->GetControl(i)->Window(), nullptr) << i;
  ExpectPicture("server/testdata/demo_form.png");
  session.Key(VK_TAB);
  session.Key(VK_TAB);
  ExpectPicture("server/testdata/demo_form_tabbed.png");
  Run("extra = new Text(f, \"extra\"); extra.value = \"framed\"; extra.left = 28; extra.top = 10; extra.width = 8; extra.borderStyle = 5");
  ExpectPicture("server/testdata/demo_form_border5.png");
}

// A pane on an open form: its window and its children's are children of the
// form's window; the children end with the pane, the pane with the form.
TEST_F(FormControlWindows, ControlsDrawThemselvesAgainInAChangedFont) {
  Run("h = new HTML(f, \"note\"); h.text = \"Note\"; h.left = 14; h.top = 1; h.width = 12; h.height = 2");
  EXPECT_EQ(Run("f.open()"), "");
  session.Pump();
  // The controls in their order: save, paid, r1, r2, r3, note.
  struct Case {
    int32_t control;
    const char *change;
  } const cases[] = {{1, "c.fontBold = true"}, {3, "r2.fontName = \"Courier New\""}, {5, "h.fontItalic = true"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.change);
    COrvikPanelObject *control = form->GetControl(c.control);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->Window(), nullptr);
    auto before = CaptureWindow(control->Window());
    EXPECT_EQ(Run(c.change), "");
    EXPECT_TRUE(GetUpdateRect(control->Window(), nullptr, FALSE)) << "the window is to be painted again";
    session.Pump();
    auto after = CaptureWindow(control->Window());
    int changed = 0;
    for (int y = 0; y < before->height(); ++y)
      for (int x = 0; x < before->width(); ++x) changed += before->Get(x, y) != after->Get(x, y);
    EXPECT_GT(changed, 0) << "the caption shows in the new font";
  }
}

TEST_F(FormControlWindows, APanesChildrenHaveTheirWindowsInTheFormsWindow) {
  auto *pane = new COrvikPane(form, -1);
  pane->SetRect(120, 10, 220, 80);
  auto *field = new COrvikEntry(&pane->Children(), -1);
  field->SetRect(130, 20, 200, 40);
  EXPECT_EQ(Run("f.open()"), "");
  session.Pump();
  ASSERT_NE(pane->Window(), nullptr);
  ASSERT_NE(field->Window(), nullptr);
  EXPECT_EQ(GetParent(pane->Window()), form->SurfaceWindow());
  EXPECT_EQ(GetParent(field->Window()), form->SurfaceWindow());
  EXPECT_FALSE(IsWindowEnabled(pane->Window())) << "the pane takes no input";
  Run("f.close()");
  EXPECT_EQ(field->Window(), nullptr);
  EXPECT_EQ(pane->Children().GetControlCount(), 1);
}

// The form hands its colour messages for a pane's children to the pane: a
// child's own colours, the pane's background behind a text whose colours
// are alike; the pane's window draws the lines among its children.
TEST_F(FormControlWindows, APanesChildrenTakeThePanesColoursAndItsLinesShow) {
  auto *pane = new COrvikPane(form, -1);
  pane->SetRect(120, 10, 220, 80);
  pane->Color("Black/Aqua", 1);
  auto *own = new COrvikEntry(&pane->Children(), -1);
  own->SetRect(130, 20, 200, 34);
  own->Color("Red/Yellow", 1);
  auto *alike = new COrvikEntry(&pane->Children(), -1);
  alike->SetRect(130, 40, 200, 54);
  alike->Color("Red/Red", 1);
  auto *line = new COrvikLine(&pane->Children(), -1);
  line->LineLeft(form->PixelsToUnitsX(125), 1);
  line->LineTop(form->PixelsToUnitsY(70), 1);
  line->Right(form->PixelsToUnitsX(215), 1);
  ASSERT_EQ(Run("f.open()"), "");
  session.Pump();
  HDC dc = CreateCompatibleDC(nullptr);
  struct Case {
    COrvikEntry *child;
    COLORREF text, background;
  } const cases[] = {{own, RGB(255, 0, 0), RGB(255, 255, 0)}, {alike, RGB(255, 0, 0), RGB(0, 255, 255)}};
  for (const Case &c : cases) {
    ASSERT_NE(c.child->Window(), nullptr);
    const LRESULT brush = ::SendMessageA(form->m_hWnd, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                         reinterpret_cast<LPARAM>(c.child->Window()));
    EXPECT_EQ(GetTextColor(dc), c.text);
    EXPECT_EQ(GetBkColor(dc), c.background);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetCachedSolidBrush(c.background));
  }
  DeleteDC(dc);
  const auto picture = CaptureWindow(form->m_hWnd);
  POINT onLine{170, 70}, beside{170, 62};
  ::MapWindowPoints(form->m_hWnd, nullptr, &onLine, 1);
  ::MapWindowPoints(form->m_hWnd, nullptr, &beside, 1);
  RECT window{};
  ::GetWindowRect(form->m_hWnd, &window);
  EXPECT_EQ(picture->Get(onLine.x - window.left, onLine.y - window.top), picture->PixelOf(RGB(0, 0, 0)))
      << "the line shows";
  EXPECT_EQ(picture->Get(beside.x - window.left, beside.y - window.top), picture->PixelOf(RGB(0, 255, 255)));
}

// What lies behind a pane's child is the pane: an image without a picture
// shows the pane's colour, one on the form the form's.
TEST_F(FormControlWindows, APanesChildShowsThePaneBehindIt) {
  Run("f.color = \"Black/Red\"");
  auto *pane = new COrvikPane(form, -1);
  pane->SetRect(120, 10, 220, 80);
  pane->Color("Black/Aqua", 1);
  auto *inPane = new COrvikImage(&pane->Children(), -1);
  inPane->SetRect(130, 20, 170, 50);
  auto *onForm = new COrvikImage(form, -1);
  onForm->SetRect(60, 90, 100, 120);
  ASSERT_EQ(Run("f.open()"), "");
  session.Pump();
  const auto picture = CaptureWindow(form->m_hWnd);
  RECT window{};
  ::GetWindowRect(form->m_hWnd, &window);
  struct Case {
    COrvikImage *image;
    COLORREF shown;
  } const cases[] = {{inPane, RGB(0, 255, 255)}, {onForm, RGB(255, 0, 0)}};
  for (const Case &c : cases) {
    ASSERT_NE(c.image->Window(), nullptr);
    POINT middle{20, 15};
    ::MapWindowPoints(c.image->Window(), nullptr, &middle, 1);
    EXPECT_EQ(picture->Get(middle.x - window.left, middle.y - window.top), picture->PixelOf(c.shown));
  }
}

// A control waiting for a login among a pane's children leaves the others
// their windows; the form raises the login's error once all are made.
TEST_F(FormControlWindows, AChildOfAPaneWaitingForALoginLeavesTheOthersTheirWindows) {
  class CPaneTestChild : public COrvikPanelObject {
   public:
    CPaneTestChild(IControlContainer *container, bool waits)
        : COrvikPanelObject(container, kControlButton, -1), m_waits(waits) {}
    void CreateControlWindow() override {
      ++made;
      if (m_waits) RaiseErrorText(239, "people");
    }
    int made = 0;

   private:
    bool m_waits;
  };
  auto *pane = new COrvikPane(form, -1);
  pane->SetRect(120, 10, 220, 80);
  auto *first = new CPaneTestChild(&pane->Children(), true);
  auto *second = new CPaneTestChild(&pane->Children(), true);
  auto *after = new CPaneTestChild(&pane->Children(), false);
  const std::string answer = Run("f.open()");
  EXPECT_NE(answer.find("people"), std::string::npos) << answer;
  EXPECT_EQ(first->made, 1);
  EXPECT_EQ(second->made, 1);
  EXPECT_EQ(after->made, 1) << "the child after the waiting ones was made";
}

// Entry fields show the texts they were sized for whole, with the focus (the
// text selected, the caret at its end) and without it: the field measures in
// the font it draws with, and leaves room for the edit's margin and for a text
// wider than its average characters (sized again when its template is set).
TEST_F(FormControlWindows, AnEntrySizedByItsValueShowsItWholeFocusedAndNot) {
  Run("e1 = new Text(f, \"greeting\"); e1.value = \"hello\"; e1.left = 14; e1.top = 1");
  Run("e2 = new Text(f, \"wide\"); e2.value = \"MWWM\"; e2.template = \"XXXX\"; e2.left = 14; e2.top = 3");
  Run("f.open()");
  session.Pump();
  std::vector<COrvikEntry *> entries;
  for (int32_t i = 0; i < form->GetControlCount(); ++i)
    if (auto *entry = dynamic_cast<COrvikEntry *>(form->GetControl(i))) entries.push_back(entry);
  ASSERT_EQ(entries.size(), 2u);
  for (COrvikEntry *entry : entries) {
    SetFocus(entry->Window());
    session.Pump();
    EXPECT_EQ(entry->Edit().m_nCaret, static_cast<int>(entry->EditText().size())) << entry->EditText();
    EXPECT_EQ(entry->Edit().m_nFirstVisible, 0) << entry->EditText() << " focused";
  }
  ExpectGolden(*CaptureWindow(form->m_hWnd), "server/testdata/form_entries_focused.png", GoldenTolerance{8, 0.01});
  SetFocus(form->GetControl(0)->Window());
  session.Pump();
  for (COrvikEntry *entry : entries) EXPECT_EQ(entry->Edit().m_nFirstVisible, 0) << entry->EditText() << " left";
  ExpectGolden(*CaptureWindow(form->m_hWnd), "server/testdata/form_entries.png", GoldenTolerance{8, 0.01});
}

}  // namespace
