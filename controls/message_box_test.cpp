// The program's message box under modal drivers: the button set, Esc and
// Close of every style, the default button, help that keeps the box open,
// the guard against a second box, the layout round the text and the icon,
// and its pinned pictures; in a server agent the message page instead.
#include "controls/message_box.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/error_presenter.h"
#include "foundation/foundation_test_support.h"
#include "foundation/interface_ids.h"
#include "foundation/startup_switches.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/win_help.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Runs the program's message box for real and answers it from inside its modal loop. A test first
// queues a driver with session_.OnModal and then calls Box, which returns once the driver's key,
// click or message has ended the box. A driver that expects the box to survive its input queues a
// further driver, which is handed the box still open. The fixture keeps a MessageBoxPresenter
// installed for the length of a test, so that OrvikMessageBox reaches the program's own box; the
// page test at the end installs its own presenter instead.
std::string TextOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The captions of the visible command buttons, joined by "|".
std::string ShownButtons(HWND box) {
  // Walks the three button ids in order and skips a missing or hidden one, so unused slots leave
  // no empty entry: style 0x1 gives "OK|Cancel". The captions keep their "&", since the window
  // text holds it unresolved.
  std::string shown;
  for (int id = COrvikMessageBox::kFirstButton; id < COrvikMessageBox::kFirstButton + 3; ++id) {
    HWND button = GetDlgItem(box, id);
    if (!button || !IsWindowVisible(button)) continue;
    if (!shown.empty()) shown += "|";
    shown += TextOf(button);
  }
  return shown;
}

// FALSE asks for the window's own menu instead of resetting it to the default, which would bring a
// removed Close back. Entries are looked up by position, as GetMenuItemID expects.
bool HasCloseEntry(HWND box) {
  HMENU menu = GetSystemMenu(box, FALSE);
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    if (GetMenuItemID(menu, i) == SC_CLOSE) return true;
  return false;
}

// The rectangle is mapped as two points from the screen to the box's client area, so results
// compare directly with each other and with GetClientRect.
RECT RectIn(HWND box, int id) {
  RECT rect;
  GetWindowRect(GetDlgItem(box, id), &rect);
  MapWindowPoints(nullptr, box, reinterpret_cast<POINT *>(&rect), 2);
  return rect;
}

class MessageBoxTest : public ::testing::Test {
 protected:
  // The presenter replaced here is kept for TearDown. presenter_ is a member of the fixture, so it
  // must be uninstalled before the fixture dies, or the global pointer would dangle.
  void SetUp() override { previous_ = SetErrorPresenter(&presenter_); }
  void TearDown() override { SetErrorPresenter(previous_); }

  // The null owner leaves the choice of owner to the box; a test that wants a given owner calls
  // OrvikMessageBox itself.
  int Box(const std::string &text, UINT style, const std::string &helpFile = "", DWORD helpId = 0) {
    return OrvikMessageBox(nullptr, text, "Orders", style, helpFile, helpId);
  }

  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  MessageBoxPresenter presenter_;
  IErrorPresenter *previous_ = nullptr;
};

TEST_F(MessageBoxTest, EachStyleHasItsButtonsEscAndClose) {
  // The low bits of the style choose the button set, 0x100 and 0x200 the second or third button as
  // default. 0x9 names no set of its own and gets a plain OK. A default beyond the last button
  // falls back to the first: 0x204 asks for the third of two buttons, and the focus starts on 200.
  struct Case {
    UINT style;
    const char *buttons;
    int focused;      // the control id with the focus at the start
    bool closeEntry;  // the window menu keeps Close
    int escAnswer;    // 0: Esc is ignored, Enter then presses the focused button
    // Compared just when escAnswer is 0. It is then the value of the focused button: 0x124 starts
    // on 201, the No button, so Enter gives IDNO.
    int answer;
  } cases[] = {
      {0x0, "OK", 200, false, IDOK, IDOK},
      {0x1, "OK|Cancel", 200, true, IDCANCEL, IDCANCEL},
      {0x2, "&Abort|&Retry|&Ignore", 200, false, 0, IDABORT},
      {0x3, "&Yes|&No|Cancel", 200, true, IDCANCEL, IDCANCEL},
      {0x4, "&Yes|&No", 200, false, 0, IDYES},
      {0x5, "&Retry|Cancel", 200, true, IDCANCEL, IDCANCEL},
      {0x9, "OK", 200, false, IDOK, IDOK},
      {0x223, "&Yes|&No|Cancel", 202, true, IDCANCEL, IDCANCEL},
      {0x124, "&Yes|&No", 201, false, 0, IDNO},
      {0x104, "&Yes|&No", 201, false, 0, IDNO},
      {0x204, "&Yes|&No", 200, false, 0, IDYES},
      {0x201, "OK|Cancel", 200, true, IDCANCEL, IDCANCEL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << c.style);
    // Queued before the call to Box, because Box does not return while the box is open. The
    // captured case is still alive when the driver runs, as that happens inside the call.
    session_.OnModal([&](HWND box) {
      EXPECT_EQ(TextOf(box), "Orders");
      EXPECT_EQ(TextOf(GetDlgItem(box, COrvikMessageBox::kTextItem)), "Go on?");
      EXPECT_EQ(ShownButtons(box), c.buttons);
      EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focused);
      EXPECT_EQ(HasCloseEntry(box), c.closeEntry);
      session_.Key(VK_ESCAPE);
      // Where Esc is ignored the box stays in its modal loop, so a second driver must see it still
      // visible and end it with Enter.
      if (c.escAnswer == 0)
        session_.OnModal([&](HWND still) {
          EXPECT_TRUE(IsWindowVisible(still)) << "Esc is ignored";
          session_.Key(VK_RETURN);
        });
    });
    EXPECT_EQ(Box("Go on?", c.style), c.escAnswer ? c.escAnswer : c.answer);
    session_.Pump();
  }
}

// WM_CLOSE takes the same way out as Esc: it answers the cancel value where the set has one and is
// ignored where it has none.
TEST_F(MessageBoxTest, ClosingAnswersTheCancelValue) {
  session_.OnModal([&](HWND box) { SendMessageA(box, WM_CLOSE, 0, 0); });
  EXPECT_EQ(Box("Go on?", MB_YESNOCANCEL), IDCANCEL);
  session_.OnModal([&](HWND box) {
    SendMessageA(box, WM_CLOSE, 0, 0);
    session_.OnModal([&](HWND still) {
      EXPECT_TRUE(IsWindowVisible(still)) << "Abort, Retry, Ignore cannot be closed";
      session_.Key('I', {VK_MENU});
    });
  });
  EXPECT_EQ(Box("Disk error", MB_ABORTRETRYIGNORE), IDIGNORE);
  session_.Pump();
}

TEST_F(MessageBoxTest, TheHelpButtonShowsTheTopicAndKeepsTheBox) {
  DriveMapFixture drives;
  TempDir dir;
  // The index ties topic number 140 to its page. The box is given the name ORDERS.HLP, and the
  // pages are found in the directory ORDERS beside that name; no .HLP file is written here.
  dir.write("ORDERS/index.txt", "#140\tcontext.html\n");
  dir.write("ORDERS/context.html", "<html></html>");
  dir.write("ORDERS/index.html", "<html></html>");
  const std::string helpFile = WindowsName(dir / "ORDERS.HLP");
  CRecordingHelpViewer viewer;
  IHelpViewer *previousViewer = SetHelpViewer(&viewer);
  // A topic number must open its own page through HELP_CONTEXT; 0 stands for no topic and must
  // open the index page through HELP_CONTENTS. The requests are cleared for each topic, so that
  // the count of one below covers a single click.
  for (DWORD topic : {140u, 0u}) {
    viewer.requests.clear();
    session_.OnModal([&](HWND box) {
      EXPECT_EQ(ShownButtons(box), "OK|&Help");
      // The help button takes the slot after the last command button, so with a lone OK at 200 it
      // is 201.
      session_.Click(GetDlgItem(box, 201), {4, 4});
      session_.OnModal([&](HWND still) {
        EXPECT_TRUE(IsWindowVisible(still)) << "help keeps the box open";
        session_.Key(VK_ESCAPE);
      });
    });
    EXPECT_EQ(Box("Orders are closed.", MB_OK, helpFile, topic), IDOK);
    ASSERT_EQ(viewer.requests.size(), 1u);
    EXPECT_EQ(viewer.requests[0].command, topic ? HELP_CONTEXT : HELP_CONTENTS);
    EXPECT_EQ(viewer.requests[0].page, dir / (topic ? "ORDERS/context.html" : "ORDERS/index.html"));
  }
  SetHelpViewer(previousViewer);
  session_.Pump();
}

// The nested call is made while the outer box is open and must return at once with 0. No driver is
// queued for it, so a second modal run would have nobody to answer it. Enter then ends the outer
// box by its default button, and IDOK shows that the refused call did not disturb its answer.
TEST_F(MessageBoxTest, ASecondBoxWhileOneIsOpenShowsNothingAndAnswersZero) {
  session_.OnModal([&](HWND) {
    EXPECT_TRUE(IsOrvikMessageBoxOpen());
    EXPECT_EQ(Box("Nested", MB_OKCANCEL), 0);
    EXPECT_EQ(QueuedModalDrivers(), 0u) << "no second modal run asked for a driver";
    session_.Key(VK_RETURN);
  });
  EXPECT_EQ(Box("Outer", MB_OKCANCEL), IDOK);
  EXPECT_FALSE(IsOrvikMessageBoxOpen());
  session_.Pump();
}

// A form control (interface 54) on a form of its own.
class BoxFormControl : public CWnd {
 public:
  // Answering this one id with itself is what makes the window count as a form control when the
  // box looks for an owner; other ids go on to CWnd.
  void *GetInterface(int id) override { return id == IID_COrvikPanelObject ? this : CWnd::GetInterface(id); }
};

// The focus is in the control on `form` before both calls. With a null owner the box must climb
// from the control to its form, since a child window cannot own a popup; with `other` given, the
// focus must not matter.
TEST_F(MessageBoxTest, TheBoxIsOwnedByTheGivenWindowElseTheFocusedFormControl) {
  CWnd form, other;
  ASSERT_TRUE(form.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  BoxFormControl control;
  ASSERT_TRUE(control.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, form.GetSafeHwnd(),
                               nullptr));
  ::SetFocus(control.GetSafeHwnd());
  session_.OnModal([&](HWND box) {
    EXPECT_EQ(GetWindow(box, GW_OWNER), form.GetSafeHwnd()) << "the focused form control's form";
    session_.Key(VK_ESCAPE);
  });
  EXPECT_EQ(Box("Saved.", MB_OK), IDOK);
  ::SetFocus(control.GetSafeHwnd());
  // The focus was set back into `form` first, so a box that still went by the focus would be owned
  // by `form` and fail here.
  session_.OnModal([&](HWND box) {
    EXPECT_EQ(GetWindow(box, GW_OWNER), other.GetSafeHwnd());
    session_.Key(VK_ESCAPE);
  });
  EXPECT_EQ(OrvikMessageBox(other.GetSafeHwnd(), "Saved.", "Orders", MB_OK, "", 0), IDOK);
  // The child goes first, because destroying `form` would destroy its child window along with it.
  control.DestroyWindow();
  form.DestroyWindow();
  other.DestroyWindow();
  session_.Pump();
}

// The cancel value wins over the default button: Yes, No, Cancel with the second button as default
// answers IDCANCEL, not IDNO. A set without a cancel value answers its default, so Yes, No gives
// IDYES, or IDNO with MB_DEFBUTTON2. No driver is queued, as no window may appear.
TEST_F(MessageBoxTest, WithNobodyToAnswerTheBoxTakesWhatEscWould) {
  struct Case {
    UINT style;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},     {MB_OKCANCEL, IDCANCEL}, {MB_YESNO, IDYES}, {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE}, {MB_YESNOCANCEL | MB_DEFBUTTON2, IDCANCEL},
  };
  // The mode outlives this test's objects, so it is switched off again after the loop; otherwise
  // the boxes of later tests would be answered without being shown.
  SetNonInteractiveMode(true);
  for (const Case &c : cases) EXPECT_EQ(Box("Nobody sees this", c.style), c.answer) << c.style;
  SetNonInteractiveMode(false);
}

// The exception thrown in the driver passes through the modal run and out of Box. Were the open
// mark left set, the next call would be taken for a nested one and answer 0, so the IDOK of the
// second box is the real proof.
TEST_F(MessageBoxTest, AnExceptionLeavingTheBoxClearsTheGuard) {
  session_.OnModal([&](HWND) { throw std::runtime_error("driver failed"); });
  EXPECT_THROW(Box("Outer", MB_OK), std::runtime_error);
  EXPECT_FALSE(IsOrvikMessageBoxOpen());
  session_.OnModal([&](HWND) { session_.Key(VK_RETURN); });
  EXPECT_EQ(Box("Again", MB_OK), IDOK) << "a later box runs";
  session_.Pump();
}

// The text is sized by what it needs: a blank text still spans the least
// button row, a long one wraps at half the screen; the box keeps margins of
// 10 on the right and 50 below the text, the row is centred 15 above the
// bottom, and with an icon neither row nor text starts left of it.
TEST_F(MessageBoxTest, TheBoxIsLaidOutRoundTheText) {
  // 60 times nine characters makes 540, far too wide for half the screen, so this text has to
  // wrap.
  std::string words;
  for (int i = 0; i < 60; ++i) words += "customer ";
  struct Case {
    const char *name;
    std::string text;
    UINT style;
    // Equal bounds pin the width exactly, as with the 225 of the empty text; the others leave room
    // for the font's measure.
    int leastWidth, mostWidth;  // of the text item
    bool wraps;
    bool marginsOnly;  // the box is the text's left, the row and the margins
  } cases[] = {
      {"empty", "", MB_OK, COrvikMessageBox::kLeastRowWidth, COrvikMessageBox::kLeastRowWidth, false, true},
      {"short with icon", "Saved.", MB_OK | MB_ICONINFORMATION, 225, 225, false, false},
      {"long", words, MB_OK | MB_ICONHAND, 400, GetSystemMetrics(SM_CXSCREEN) / 2, true, false},
      {"three buttons", "Go on?", MB_YESNOCANCEL | MB_ICONQUESTION, 225, 400, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    session_.OnModal([&](HWND box) {
      const RECT text = RectIn(box, COrvikMessageBox::kTextItem);
      RECT client;
      GetClientRect(box, &client);
      const int width = text.right - text.left;
      EXPECT_GE(width, c.leastWidth);
      EXPECT_LE(width, c.mostWidth);
      const int lineHeight = 13;
      // A text item counts as wrapped when it is higher than two lines, that is above 26 pixels.
      EXPECT_EQ(text.bottom - text.top > 2 * lineHeight, c.wraps) << "height " << text.bottom - text.top;
      // The window rectangle is in screen coordinates, so the text's is mapped back to the screen
      // before the two are compared. The 50 below the text therefore reaches to the window's outer
      // edge, frame included, while the 15 below the row is measured from the client edge.
      RECT window, textOnScreen = text;
      GetWindowRect(box, &window);
      MapWindowPoints(box, nullptr, reinterpret_cast<POINT *>(&textOnScreen), 2);
      EXPECT_EQ(window.bottom - textOnScreen.bottom, 50) << "room for the row";
      if (c.marginsOnly) {
        POINT origin{0, 0};
        ClientToScreen(box, &origin);
        // The text starts 10 inside the client area, and origin.x - window.left adds the left
        // frame. The right margin of 10 ends at the outer edge, so no right frame is added: with a
        // left frame of 3 the width would be 3 + 10 + 225 + 10 = 248.
        EXPECT_EQ(window.right - window.left, origin.x - window.left + 10 + 225 + 10);
      }
      // Finds the ends of the visible row, whatever the number of buttons; with one button both
      // are the same id.
      int first = -1, last = -1;
      for (int id = 200; id < 203; ++id) {
        if (!IsWindowVisible(GetDlgItem(box, id))) continue;
        if (first < 0) first = id;
        last = id;
      }
      const RECT left = RectIn(box, first), right = RectIn(box, last);
      // Halving an odd remainder leaves one pixel over: 31 spare pixels become 15 and 16.
      EXPECT_LE(std::abs(left.left - (client.right - right.right)), 1) << "the row is centred";
      EXPECT_EQ(client.bottom - right.bottom, 15);
      if (IsWindowVisible(GetDlgItem(box, COrvikMessageBox::kIconItem))) {
        const RECT icon = RectIn(box, COrvikMessageBox::kIconItem);
        EXPECT_GE(left.left, icon.right);
        EXPECT_GE(text.left, icon.right);
      }
      session_.Key(VK_ESCAPE);
    });
    // The answer does not matter here, but each style in the table must have a cancel value,
    // because the driver ends the box with Esc. A Yes, No case would stay open.
    Box(c.text, c.style);
    session_.Pump();
  }
}

TEST_F(MessageBoxTest, TheBoxesLookAsPinned) {
  struct Case {
    const char *golden;
    std::string text;
    UINT style;
  } cases[] = {
      {"controls/testdata/message_box_question.png", "The order has changed.\nSave it before closing?",
       MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3},
      {"controls/testdata/message_box_stop.png",
       "The table C:\\ORDERS\\CUSTOMER.DBF cannot be opened because another program holds it open for "
       "writing. Close the other program, or open the table read-only, and try again; the changes made "
       "so far are kept in the form until then.",
       MB_OK | MB_ICONHAND},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.golden);
    session_.OnModal([&](HWND box) {
      // Lets pending messages, painting among them, be handled before the window is captured.
      session_.Pump();
      ExpectGolden(*CaptureWindow(box), c.golden, {48, 0.005});
      session_.Key(VK_ESCAPE);
    });
    Box(c.text, c.style);
    session_.Pump();
  }
}

// The page a served request gets, read by an HTML parser of its own: the
// caption as title and heading, a rule, the text, markup in the texts shown
// as it was written.
TEST(MessageBoxPage, AServedRequestGetsAPageAndCancel) {
  TempDir dir;
  std::string page;
  SetServerModeValue(0);
  // While a writer is set, the run counts as serving a request; the pieces written are joined into
  // one page.
  SetHtmlPageWriter([&](const std::string &text) { page += text; });
  MessageBoxPresenter presenter;
  IErrorPresenter *previous = SetErrorPresenter(&presenter);
  // The set has no Cancel button, yet the served request answers IDCANCEL, unlike the
  // non-interactive mode, where Yes, No gives its default. Caption and text carry <, & and quotes,
  // which must reach the reader as text and not as markup.
  const int answer = OrvikMessageBox(nullptr, "Total < 5 & more", "<b>\"Q&A\"</b>", MB_YESNO, "", 0);
  SetHtmlPageWriter(nullptr);
  // Outside a request no box waits either: the page goes to the log.
  WindowTestSession session;
  // No driver is queued: a box that opened here would wait for an answer that nobody gives.
  EXPECT_EQ(OrvikMessageBox(nullptr, "Between requests", "Orders", MB_OKCANCEL, "", 0), IDCANCEL);
  SetErrorPresenter(previous);
  SetServerModeValue(-1);
  EXPECT_EQ(answer, IDCANCEL);
  dir.write("page.html", page);
  const std::string script = std::string(getenv("VELMORA_TEST_SOURCE_DIR")) + "/controls/testdata/read_message_page.py";
  FILE *reader = popen(("python3 " + script + " " + (dir / "page.html")).c_str(), "r");
  ASSERT_NE(reader, nullptr);
  std::string parsed;
  char line[512];
  while (fgets(line, sizeof line, reader)) parsed += line;
  // The output is read to its end before pclose waits, so the script cannot block on a full pipe.
  // A status other than 0 means the script failed, and what it printed is shown.
  ASSERT_EQ(pclose(reader), 0) << parsed;
  EXPECT_EQ(parsed,
            "title: <b>\"Q&A\"</b>\n"
            "heading: <b>\"Q&A\"</b>\n"
            "rule\n"
            "text: Total < 5 & more\n");
}

}  // namespace
