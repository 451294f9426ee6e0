// An open form's answers to the window messages around its controls: the
// user's scrolling in whole steps, the list boxes' wrapping arrow keys, the keys
// that stand for window commands, activation, the system's colour change,
// the list boxes' measure questions, the error kept for message
// 1125, and the radio group that the focus enters at its checked button.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>

#include "forms/panel_object.h"
#include "foundation/runtime_error.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/key_codes.h"
#include "server/form_brushes.h"
#include "server/form_window_classes.h"
#include "server/form_pending_error.h"
#include "server/form_window.h"
#include "server/form_window_test_fixture.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// Each test opens its form through this fixture or by its own script. It then talks to the form
// both ways: script text through `Run` and window messages through `form`, which points at the
// form window the test is about.
class FormWindowMessages : public FormWindowScriptTest {
 protected:
  // A popup form of 30 by 6 cells in `f`, with a button in `b`.
  void OpenPlainForm(const std::string &before = "") {
    Run("f = new Form(); f.MDI = false; f.text = \"Messages\"; f.width = 30; f.height = 6");
    // The newest form window is the last in the list, so this has to run before a script creates
    // another form. Tests with a second form look it up the same way right after making it.
    form = GetFormWindowAt(FormWindowCount() - 1);
    // The button is created ahead of whatever `before` adds, so it is control 0 and the first
    // control from `before` is control 1. Several tests rely on these indexes.
    Run("b = new Button(f, \"b\"); b.text = \"Go\"; b.left = 2; b.top = 1");
    // Runs while the form is still closed, so a handler set here also hears the events of opening.
    // The onFocus test counts on that.
    if (!before.empty()) ASSERT_EQ(Run(before), "") << before;
    ASSERT_EQ(Run("f.open()"), "");
    session.Pump();
  }
};

// The button at row 20 lies far below a form six cells high, which gives the form something to
// scroll to.
TEST_F(FormWindowMessages, TheUserScrollsTheFormInWholeStepsWithinTheControlsExtent) {
  OpenPlainForm("far = new Button(f, \"far\"); far.text = \"Far\"; far.left = 2; far.top = 20");
  HWND far = form->GetControl(1)->Window();
  ASSERT_NE(far, nullptr);
  RECT before{};
  ::GetWindowRect(far, &before);
  const int32_t row = form->GetRowHeight();
  // A row of one pixel would make `row / 2` zero, and the thumb step between two rows would then
  // prove nothing.
  ASSERT_GT(row, 1);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  ASSERT_TRUE(::GetScrollInfo(form->m_hWnd, SB_VERT, &info));
  // The farthest the bar goes, and the farthest the form lets it: the
  // lowest control's top in whole rows.
  const int32_t barEnd = info.nMax - static_cast<int32_t>(info.nPage) + 1;
  // The control's stored rectangle serves here, not its window's rectangle, because the window
  // moves as the form scrolls.
  RECT farPlace{};
  form->GetControl(1)->GetStoredRect(farPlace);
  // The division cuts the control's top down to a whole row. With a row of 16 and a top of 330,
  // 330 / 16 is 20 and the limit is 320, unless the bar ends sooner.
  const int32_t end = std::min(barEnd, farPlace.top / row * row);
  // The steps build on each other, each starting at the position the one before left. In rows they
  // go 0, 1, 3, 1, 2, 2, then the end twice, then 0 twice, so a new step in the middle shifts the
  // ones after it.
  struct Step {
    WPARAM request;
    int32_t position;
    const char *why;
  } steps[] = {
      {SB_LINEDOWN, row, "a line is one row of the form's font"},
      {SB_PAGEDOWN, 3 * row, "a page is two rows"},
      {SB_PAGEUP, row, "and back"},
      {MAKEWPARAM(SB_THUMBPOSITION, 2 * row + row / 2), 2 * row, "the thumb between two rows snaps to the upper"},
      {SB_BOTTOM, 2 * row, "other requests keep the position"},
      {MAKEWPARAM(SB_THUMBPOSITION, 40 * row), end, "never past the lowest control nor the bar's end"},
      {SB_LINEDOWN, end, "nor a line further"},
      {MAKEWPARAM(SB_THUMBPOSITION, 0), 0, "the top"},
      {SB_LINEUP, 0, "nothing before the start"},
  };
  for (const Step &step : steps) {
    ::SendMessageA(form->m_hWnd, WM_VSCROLL, step.request, 0);
    // The form keeps its own scroll position beside the bar's, and the two must agree after each
    // request.
    EXPECT_EQ(form->GetScrollY(), step.position) << step.why;
    EXPECT_EQ(::GetScrollPos(form->m_hWnd, SB_VERT), step.position) << step.why;
  }
  ::SendMessageA(form->m_hWnd, WM_VSCROLL, SB_LINEDOWN, 0);
  RECT after{};
  ::GetWindowRect(far, &after);
  // The steps ended at position 0, where `before` was measured too, so the one line down since
  // then puts the window exactly one row higher.
  EXPECT_EQ(after.top, before.top - row) << "the control windows move with the contents";
  // A request from a control's own scroll bar is the control's.
  HWND bar = ::CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, 40, 10, form->m_hWnd, nullptr, nullptr, nullptr);
  // The kind of window does not matter. What counts is that its handle arrives in `lParam`, which
  // is how Windows marks a request from a scroll bar control, as against zero for the window's own
  // bar.
  ASSERT_NE(bar, nullptr);
  ::SendMessageA(form->m_hWnd, WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar));
  // Still the one row from the line down before it; the request with a handle added nothing.
  EXPECT_EQ(form->GetScrollY(), row);
  ::DestroyWindow(bar);
  // Nothing reaches past the width: there is no horizontal bar to move.
  ::SendMessageA(form->m_hWnd, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(form->GetScrollX(), 0);
}

// The same drag is made twice, first with the form as opened and then with Moveable off, so the
// second result can be put down to the property.
TEST_F(FormWindowMessages, ARunningFormThatMayNotMoveIsNotDraggedByItsCaption) {
  OpenPlainForm();
  // Drags the window by the middle of its caption, 30 pixels right and 20
  // down; the window's place afterwards.
  const auto dragByCaption = [&] {
    RECT window{}, client{};
    ::GetWindowRect(form->m_hWnd, &window);
    // The client area's origin in screen coordinates marks the lower edge of the caption.
    POINT corner{0, 0};
    ::ClientToScreen(form->m_hWnd, &corner);
    // Halfway between the window's top and the client area's top falls within the caption. With
    // the window at 100 and the client area at 126, the press is at 113.
    const POINT from{(window.left + window.right) / 2, (window.top + corner.y) / 2};
    EXPECT_NE(::SendMessageA(form->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(from.x, from.y)), HTNOWHERE);
    const POINT to{from.x + 30, from.y + 20};
    InjectMouseMove(from);
    InjectMouseButton(VK_LBUTTON, true, from);
    InjectMouseMove(to);
    InjectMouseButton(VK_LBUTTON, false, to);
    session.Pump();
    ::GetWindowRect(form->m_hWnd, &client);
    // The rectangle was read again after the pump, so this is the window's upper left corner once
    // the drag has been worked off.
    return POINT{client.left, client.top};
  };
  RECT start{};
  ::GetWindowRect(form->m_hWnd, &start);
  POINT moved = dragByCaption();
  EXPECT_EQ(moved.x, start.left + 30) << "a moveable form follows the drag";
  EXPECT_EQ(moved.y, start.top + 20);
  ASSERT_EQ(Run("f.Moveable = false"), "");
  // Measured afresh, because the first drag has already moved the window away from `start`.
  RECT window{};
  ::GetWindowRect(form->m_hWnd, &window);
  POINT corner{0, 0};
  ::ClientToScreen(form->m_hWnd, &corner);
  const POINT caption{(window.left + window.right) / 2, (window.top + corner.y) / 2};
  // Answering HTCLIENT for a point in the caption is what stops the drag: Windows starts its move
  // loop from a press on HTCAPTION, and a client press starts none.
  EXPECT_EQ(::SendMessageA(form->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), HTCLIENT);
  const POINT stayed = dragByCaption();
  EXPECT_EQ(stayed.x, window.left);
  EXPECT_EQ(stayed.y, window.top);
  Run("f.close()");
}

TEST_F(FormWindowMessages, AListBoxWrapsFromItsFirstItemToItsLastAndBack) {
  OpenPlainForm();
  // LBS_WANTKEYBOARDINPUT makes the list box ask its parent about each key with WM_VKEYTOITEM.
  // Without it the form would not be asked and no key would wrap.
  HWND list = ::CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_HASSTRINGS | LBS_WANTKEYBOARDINPUT, 100,
                                10, 80, 60, form->m_hWnd, reinterpret_cast<HMENU>(900), nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  for (const char *item : {"a", "b", "c", "d", "e"}) ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  ::SendMessageA(list, LB_SETCURSEL, 0, 0);
  ::SetFocus(list);
  // Each key starts from the selection the previous one left: 0, then 4, 0, 1 and 0 again.
  struct Step {
    BYTE key;
    LRESULT selected;
    const char *why;
  } steps[] = {
      {VK_UP, 4, "up on the first item goes to the last"},
      {VK_DOWN, 0, "down on the last goes to the first"},
      {VK_DOWN, 1, "any other step is the list's own"},
      {VK_UP, 0, "and back"},
  };
  for (const Step &step : steps) {
    session.Key(step.key);
    EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), step.selected) << step.why;
  }
  // The form's answer itself: the wrapped index, else -1.
  ::SendMessageA(list, LB_SETCURSEL, 0, 0);
  // The low word is the key and the high word the caret's index. Up from index 0 of five items
  // wraps to 4.
  EXPECT_EQ(::SendMessageA(form->m_hWnd, WM_VKEYTOITEM, MAKEWPARAM(VK_UP, 0), reinterpret_cast<LPARAM>(list)), 4);
  // An answer of -1 tells the list box to carry out the key's usual action itself, as it should
  // for Home.
  EXPECT_EQ(::SendMessageA(form->m_hWnd, WM_VKEYTOITEM, MAKEWPARAM(VK_HOME, 4), reinterpret_cast<LPARAM>(list)), -1);
}

// Presses the key with the others held, the messages going through the
// form's own translation first, as the main loop sends them.
void PressThroughForm(CDefWind &form, BYTE key, std::initializer_list<BYTE> held = {}) {
  // The held keys go down first and come up last in reverse order, so they are down for the whole
  // press of `key`.
  for (BYTE h : held) InjectKey(h, true);
  InjectKey(key, true);
  InjectKey(key, false);
  for (auto h = std::rbegin(held); h != std::rend(held); ++h) InjectKey(*h, false);
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A message the form has translated must not be dispatched as well, or the key would act a
    // second time.
    if (form.PreTranslateMessage(&msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

// `str(id, 5)` pads each id to five places, so 4321 is seen as " 4321" and 77 as "   77". The ids
// pile up in `seen`, and each check therefore compares the full history.
TEST_F(FormWindowMessages, KeysOfWindowCommandsTakeTheMenusWay) {
  // A form with a menu hears its commands as OnSelection.
  OpenPlainForm(
      "f.root = new Menu(f, \"root\"); new Menu(f.root, \"File\"); seen = \"\"; "
      "f.OnSelection = {|id| seen = seen + str(id, 5)}");
  // No menu item holds 4321. None is needed, since RunMenuCommand fires OnSelection with whatever
  // id it gets once the form has a root menu.
  form->AddAcceleratorEntry(VK_F5, 4321);
  PressThroughForm(*form, VK_F5);
  EXPECT_EQ(Seen(), " 4321|\n");
  EXPECT_EQ(form->RunAccelerator(VK_F6), 0) << "a key no command stands for";
  // Shift+F10 and the menu key open the popup menu only once there is one.
  PressThroughForm(*form, VK_APPS);
  EXPECT_EQ(Seen(), " 4321|\n");
  // Set while the form is open, without any call to rebuild the keys. PreTranslateMessage notices
  // at the next key message that PopupMenu is no longer the one its keys were registered for, and
  // registers them again.
  Run("f.PopupMenu = new Popup(f)");
  std::string expected = " 4321";
  struct Press {
    BYTE key;
    std::initializer_list<BYTE> held;
  } const presses[] = {{VK_F10, {VK_SHIFT}}, {VK_APPS, {}}, {VK_APPS, {VK_SHIFT}}, {VK_APPS, {VK_CONTROL, VK_SHIFT}},
                       {VK_APPS, {VK_CONTROL, VK_MENU}}};
  for (const Press &press : presses) {
    PressThroughForm(*form, press.key, press.held);
    // 2330 is kPopupMenuCommand. Because this form has a root menu, RunMenuPath hands the id to
    // RunMenuCommand and OnSelection hears it; the popup is shown by that path just for a form
    // without a menu to take the command.
    expected += " 2330";
    EXPECT_EQ(Seen(), expected + "|\n");
  }
  PressThroughForm(*form, VK_F5, {VK_CONTROL});
  EXPECT_EQ(Seen(), expected + "|\n") << "Ctrl+F5 is another key than F5";
  // A letter no control marks (the menu's mnemonic question): the window
  // command of its key value.
  form->AddAcceleratorEntry(static_cast<uint16_t>(KeyValueFromCode('q') | kKeyShift), 77);
  // MNC_CLOSE in the high word tells Windows to close the active menu, as the letter has been
  // dealt with as a command.
  EXPECT_EQ(::SendMessageA(form->m_hWnd, WM_MENUCHAR, 'q', 0), MAKELRESULT(0, MNC_CLOSE));
  EXPECT_EQ(Seen(), expected + "   77|\n");
}

// Every blur of `f` adds one letter to `seen`, so its length counts how often the form lost the
// activation.
TEST_F(FormWindowMessages, ALosingFormBlursAWinningOneComesToTheTop) {
  OpenPlainForm("seen = \"\"; f.onBlur = {|| seen = seen + \"f\"}");
  Run("g = new Form(); g.MDI = false; g.text = \"Other\"; g.width = 20; g.height = 4; g.left = 0");
  CDefWind *other = GetFormWindowAt(FormWindowCount() - 1);
  Run("gb = new Button(g, \"gb\"); gb.text = \"Other\"; g.open()");
  session.Pump();
  EXPECT_EQ(::GetActiveWindow(), other->m_hWnd);
  EXPECT_EQ(Seen(), "f|\n") << "the form that lost the activation fired its onBlur";
  ::SetActiveWindow(form->m_hWnd);
  session.Pump();
  EXPECT_EQ(::GetActiveWindow(), form->m_hWnd);
  // GW_HWNDFIRST gives the topmost window among the siblings of `other`, which shows the stacking
  // order and not just the activation.
  HWND top = ::GetWindow(other->m_hWnd, GW_HWNDFIRST);
  EXPECT_EQ(top, form->m_hWnd) << "the activated popup form is on top";
  // A press on the popup form's own client area activates it.
  RECT client{};
  ::GetClientRect(other->m_hWnd, &client);
  session.Click(other->m_hWnd, POINT{client.right - 4, client.bottom - 4});
  EXPECT_EQ(::GetActiveWindow(), other->m_hWnd);
  // The second letter comes from this click; activating `f` in between added none.
  EXPECT_EQ(Seen(), "ff|\n");
}

// The capture is taken by hand and checked first, so that its absence afterwards can be credited
// to the key message.
TEST_F(FormWindowMessages, ASystemKeyEndsTheMouseCapture) {
  OpenPlainForm();
  ::SetCapture(form->m_hWnd);
  ASSERT_EQ(::GetCapture(), form->m_hWnd);
  ::SendMessageA(form->m_hWnd, WM_SYSKEYDOWN, VK_MENU, 0);
  EXPECT_EQ(::GetCapture(), nullptr);
  Run("f.close()");
}

TEST_F(FormWindowMessages, AFormFiresItsOnFocusEachTimeItTakesTheFocus) {
  OpenPlainForm("n = 0; f.onFocus = {|| n = n + 1}");
  // The handler was in place before `f.open()`, so the opening itself accounts for the 1.
  EXPECT_EQ(Value("n"), "1") << "opened and activated";
  HWND button = form->GetControl(0)->Window();
  EXPECT_EQ(::GetFocus(), button) << "the focus went on to the button";
  ::SetFocus(button);
  EXPECT_EQ(Value("n"), "1") << "the focus moving among its controls is theirs";
  ::SetFocus(form->m_hWnd);
  session.Pump();
  // Focus given to the form's own window goes through OnSetFocusMessage, which passes it on to the
  // button and then fires onFocus once.
  EXPECT_EQ(Value("n"), "2");
  EXPECT_EQ(::GetFocus(), button);
  // A handler that fails lets the next focus fire again.
  Run("f.onFocus = {|| n = n + 1 + nosuchvariable}");
  // A count taken beforehand, since boxes and dialogs may have been shown earlier; either kind
  // going up counts as the error being reported.
  const int shown = presenter.boxes + presenter.dialogs;
  ::SetFocus(form->m_hWnd);
  session.Pump();
  EXPECT_GT(presenter.boxes + presenter.dialogs, shown) << "the error is shown";
  Run("f.onFocus = {|| n = n + 10}");
  ::SetFocus(button);
  ::SetFocus(form->m_hWnd);
  session.Pump();
  // The failing handler stopped before its assignment, so `n` was still 2 and the new handler
  // makes it 12. Had FiringMark not cleared m_firingOnFocus on the way out, the event would have
  // been skipped and `n` would have stayed 2.
  EXPECT_EQ(Value("n"), "12");
  Run("f.close()");
}

TEST_F(FormWindowMessages, AFormSizedNormallyPutsTheFocusInItsCurrentControl) {
  OpenPlainForm();
  HWND button = form->GetControl(0)->Window();
  Run("g = new Form(); g.MDI = false; g.text = \"Other\"; g.width = 20; g.height = 4; g.left = 40");
  CDefWind *other = GetFormWindowAt(FormWindowCount() - 1);
  Run("gb = new Button(g, \"gb\"); gb.text = \"Other\"; g.open()");
  session.Pump();
  HWND otherButton = other->GetControl(0)->Window();
  ASSERT_EQ(::GetFocus(), otherButton);

  // The user drags the background form's corner: it comes forward with the
  // focus in its control.
  RECT frame{};
  ::GetWindowRect(form->m_hWnd, &frame);
  // Two pixels in from the lower right corner is on the sizing border, so this press begins a
  // resize and not a click in the form.
  InjectMouseButton(VK_LBUTTON, true, {frame.right - 2, frame.bottom - 2});
  InjectMouseMove({frame.right + 20, frame.bottom + 10});
  InjectMouseButton(VK_LBUTTON, false, {frame.right + 20, frame.bottom + 10});
  session.Pump();
  RECT sized{};
  ::GetWindowRect(form->m_hWnd, &sized);
  // The pointer travels from `right - 2` to `right + 20`, which widens the window by 22.
  EXPECT_EQ(sized.right - sized.left, frame.right - frame.left + 22);
  EXPECT_EQ(::GetActiveWindow(), form->m_hWnd);
  EXPECT_EQ(::GetFocus(), button);

  // A script that sizes a form behind the one the user works in brings it
  // forward with the focus in its control (the window layer's focus
  // activates the form's window), and the form the user worked in blurs.
  ::SetFocus(otherButton);
  session.Pump();
  // The counter is set up after `g` has the focus back, so it counts just the blur caused by
  // sizing `f`.
  ASSERT_EQ(Run("blurs = 0; g.onBlur = {|| blurs = blurs + 1}"), "");
  ASSERT_EQ(Run("f.width = 36"), "");
  session.Pump();
  // Runs what is still queued, so that the blur count read below is final.
  GetTaskQueue()->RunAll();
  EXPECT_EQ(::GetActiveWindow(), form->m_hWnd);
  EXPECT_EQ(::GetFocus(), button);
  EXPECT_EQ(Value("blurs"), "1");

  // A hidden form, or one sized to its largest, takes nothing.
  ::SetFocus(otherButton);
  ASSERT_EQ(Run("f.visible = false; f.width = 40; f.height = 7"), "");
  session.Pump();
  // FocusControlAfterSizing gives up when the control's window is not visible, and a child of a
  // hidden window does not count as visible even if it was never hidden itself.
  EXPECT_EQ(::GetFocus(), otherButton);
  ASSERT_EQ(Run("f.visible = true"), "");
  ::SetFocus(otherButton);
  session.Pump();
  ::SendMessageA(form->m_hWnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(200, 100));
  // The message is sent by hand, so the window keeps its real size and the test sees purely how
  // the form answers the size kind.
  EXPECT_EQ(::GetFocus(), otherButton);
  ::SendMessageA(form->m_hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_EQ(::GetFocus(), otherButton);
  Run("g.close(); f.close(); g = null; gb = null; blurs = null");
}

// The forms leave MDI at its default and so live inside the main frame, where activation goes
// through MDIActivate.
TEST_F(FormWindowMessages, AnMdiFormSizedBehindTheActiveOneComesForwardWithTheFocus) {
  OpenMainFrame({0, 0, 640, 400});
  Run("f = new Form(); f.width = 30; f.height = 6; fb = new Button(f, \"fb\"); f.open()");
  form = GetFormWindowAt(FormWindowCount() - 1);
  Run("g = new Form(); g.width = 30; g.height = 6; g.top = 5; gb = new Button(g, \"gb\"); g.open()");
  CDefWind *front = GetFormWindowAt(FormWindowCount() - 1);
  session.Pump();
  ASSERT_EQ(frame->MDIGetActive(), front);
  ASSERT_EQ(::GetFocus(), front->GetControl(0)->Window());
  // Under a modal window (the frame disabled, as a modal read leaves it)
  // neither the activation nor the focus moves.
  HWND frontButton = front->GetControl(0)->Window();
  // Disabling the frame makes the IsWindowEnabled check in FocusControlAfterSizing fail, so the
  // call to MDIActivate is skipped.
  frame->EnableWindow(FALSE);
  ASSERT_EQ(Run("f.width = 34"), "");
  session.Pump();
  EXPECT_EQ(frame->MDIGetActive(), front);
  EXPECT_EQ(::GetFocus(), frontButton);
  frame->EnableWindow(TRUE);
  // A width other than 34, so that this assignment changes the size again; repeating the old value
  // would leave nothing to react to.
  ASSERT_EQ(Run("f.width = 36"), "");
  session.Pump();
  EXPECT_EQ(frame->MDIGetActive(), form) << "the keys go to the window the caption shows active";
  EXPECT_EQ(::GetFocus(), form->GetControl(0)->Window());
  Run("g.close(); f.close(); f = null; g = null; fb = null; gb = null");
  session.Pump();
  // Comes after both forms are closed and the messages pumped, so the frame goes last.
  CloseMainFrame();
}

TEST_F(FormWindowMessages, TheMessagesOfLosingTheActivationCloseTheSelectsLists) {
  OpenPlainForm("colours = {\"red\", \"green\"}; s = new Select(f, \"s\"); s.options = \"array colours\"; s.top = 3");
  HWND select = form->GetControl(1)->Window();
  ASSERT_NE(select, nullptr);
  // The flags say that nothing moves, resizes or changes its place in the stack, so a list that
  // closes does so because of the message alone. The structure may sit on the stack because
  // SendMessage returns after the form has handled it.
  WINDOWPOS moving{form->m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER};
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } cases[] = {
      {WM_NCACTIVATE, FALSE, 0},
      {WM_ACTIVATE, WA_INACTIVE, 0},
      {WM_MDIACTIVATE, reinterpret_cast<WPARAM>(form->m_hWnd), 0},
      {WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&moving)},
  };
  for (const Case &c : cases) {
    ::SendMessageA(select, CB_SHOWDROPDOWN, TRUE, 0);
    // The list is dropped again for each case and checked to be open; otherwise a list closed by
    // the previous message would let the next one pass unproved.
    ASSERT_EQ(::SendMessageA(select, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    ::SendMessageA(form->m_hWnd, c.message, c.wParam, c.lParam);
    // Looked at before the pump, so the list must close while the message is handled and not
    // through something posted for later.
    EXPECT_EQ(::SendMessageA(select, CB_GETDROPPEDSTATE, 0, 0), FALSE) << c.message;
    session.Pump();
  }
}

TEST_F(FormWindowMessages, TheSystemsColourChangeMakesTheBrushesAnewAndRepaints) {
  OpenPlainForm("b.color = \"BtnText/BtnFace\"");
  // An unusual colour that the form itself is unlikely to share; asking for it puts a brush in the
  // cache whose handle can be checked later.
  HBRUSH before = GetCachedSolidBrush(RGB(1, 2, 3));
  ::ValidateRect(form->m_hWnd, nullptr);
  ::SendMessageA(form->m_hWnd, WM_SYSCOLORCHANGE, 0, 0);
  // GetObjectType gives 0 for a handle that is no longer a GDI object.
  EXPECT_EQ(::GetObjectType(before), 0u) << "the cached brush was deleted";
  RECT update{};
  // The form was validated just before the message, so any update region found now comes from it.
  // There is no pump in between, because painting would empty the region again.
  EXPECT_TRUE(::GetUpdateRect(form->m_hWnd, &update, FALSE));
  EXPECT_EQ(Run("? b.color"), "BtnText/BtnFace\n") << "the button keeps its colour text";
}

TEST_F(FormWindowMessages, AMeasureQuestionIsAnsweredByTheListBoxItNames) {
  OpenPlainForm(
      "items = {\"a\", \"b\"}; l1 = new ListBox(f, \"one\"); l1.options = \"array items\"; l1.top = 2; "
      "l2 = new ListBox(f, \"two\"); l2.options = \"array items\"; l2.left = 12; l2.top = 2");
  COrvikPanelObject *first = nullptr;
  for (int32_t i = 0; i < form->GetControlCount(); ++i)
    if (!first && form->GetControl(i)->Kind() == kControlListBox) first = form->GetControl(i);
  ASSERT_NE(first, nullptr);
  const auto rowHeight = static_cast<UINT>(::SendMessageA(form->ControlWindowHandle(first), LB_GETITEMHEIGHT, 0, 0));
  // The measure structure starts with a height of 5, so a real row height must differ from 5 for
  // the answers to be told apart.
  ASSERT_GT(rowHeight, 5u);
  struct Case {
    UINT type, id;
    LRESULT answer;
    UINT height;
    const char *why;
  } cases[] = {
      {ODT_LISTBOX, 0xFFFF, TRUE, rowHeight, "without an id of its own: the form's last list box"},
      {ODT_LISTBOX, static_cast<UINT>(first->WindowId()), TRUE, rowHeight, "by the list box's own id"},
      {ODT_LISTBOX, 7, FALSE, 5, "an id of no list box of the form is the default's"},
      {ODT_MENU, 0xFFFF, FALSE, 5, "a menu's question is the default's"},
  };
  for (const Case &c : cases) {
    // The 5 is the starting item height. It must survive when the form leaves the question to the
    // default, and be replaced by the row height when a list box answers.
    MEASUREITEMSTRUCT measure{c.type, c.id, 0, 0, 5, 0};
    EXPECT_EQ(::SendMessageA(form->m_hWnd, WM_MEASUREITEM, c.id, reinterpret_cast<LPARAM>(&measure)), c.answer) << c.why;
    EXPECT_EQ(measure.itemHeight, c.height) << c.why;
  }
  Run("f.close()");
}

TEST_F(FormWindowMessages, AKeptErrorIsRaisedOnceByMessage1125) {
  OpenPlainForm();
  // With nothing kept, the message raises no error, which RaisedError reports as 0.
  EXPECT_EQ(RaisedError([&] { ::SendMessageA(form->m_hWnd, kRaisePendingFormError, 0, 0); }), 0);
  SetPendingFormError(239, "kept");
  EXPECT_EQ(RaisedError([&] { ::SendMessageA(form->m_hWnd, kRaisePendingFormError, 0, 0); }), 239);
  EXPECT_EQ(GetErrorText(), "kept");
  // Raising the error also clears it, so the same message sent once more finds nothing to raise.
  EXPECT_EQ(PendingFormErrorNumber(), 0);
  EXPECT_EQ(RaisedError([&] { ::SendMessageA(form->m_hWnd, kRaisePendingFormError, 0, 0); }), 0);
}

TEST_F(FormWindowMessages, AMinimizedFormIsNotReadyUntilItsIconIsPainted) {
  OpenPlainForm();
  ::SendMessageA(form->m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  // Minimizing alone takes the ready state away; the icon's background message, sent by hand
  // below, brings it back.
  EXPECT_FALSE(form->GetFormState());
  ::SendMessageA(form->m_hWnd, WM_ICONERASEBKGND, 0, 0);
  EXPECT_TRUE(form->GetFormState());
}

// The form is built here and not by OpenPlainForm, because the radio buttons must come before the
// push button: they are controls 0 to 2 and the button is control 3.
TEST_F(FormWindowMessages, TheFocusEntersARadioGroupAtItsCheckedButton) {
  Run("f = new Form(); f.MDI = false; f.width = 30; f.height = 8");
  form = GetFormWindowAt(FormWindowCount() - 1);
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    // For 2 this builds `r2 = new Radio(f, "r2"); r2.text = "R2"; r2.left = 2; r2.top = 2`, one
    // row for each button.
    Run("r" + n + " = new Radio(f, \"r" + n + "\"); r" + n + ".text = \"R" + n + "\"; r" + n + ".left = 2; r" + n +
        ".top = " + n);
  }
  Run("b = new Button(f, \"b\"); b.text = \"Go\"; b.top = 5");
  // Each case opens the form with the group so chosen.
  struct Case {
    const char *choice;
    int32_t focused;
    const char *values;
  } cases[] = {
      {"r2.value = true", 1, "false true false\n"},
      {"r1.value = false; r2.value = false; r3.value = false", 3, "false false false\n"},  // passed over
  };
  // The same form is opened and closed for each case, so the choices carry over. That is why the
  // second case clears all three buttons by name.
  for (const Case &c : cases) {
    ASSERT_EQ(Run(c.choice), "");
    ASSERT_EQ(Run("f.open()"), "");
    session.Pump();
    // Checked button r2 is index 1. With none checked the focus skips the whole group and lands on
    // the push button, index 3.
    EXPECT_EQ(Focused(), c.focused) << c.choice;
    EXPECT_EQ(Run("? r1.value, r2.value, r3.value"), c.values) << "opening changed no choice: " << c.choice;
    Run("f.close()");
  }
}

TEST_F(FormWindowMessages, TheControlsWindowClassesHaveTheirStylesAndCursors) {
  EXPECT_TRUE(RegisterFormWindowClasses());
  // The classes exist already at this call, so it shows that registering again is harmless and
  // still reports success.
  EXPECT_TRUE(RegisterFormWindowClasses()) << "classes there already count";
  // The `text` classes add full redraw on any change of width or height; the `surface` ones do
  // not, so sizing repaints just what is newly exposed.
  constexpr UINT text = CS_CLASSDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, surface = CS_CLASSDC | CS_DBLCLKS;
  struct Case {
    const char *name;
    UINT style;
    LPCSTR cursor;
  } cases[] = {
      {"JSEntry", text, IDC_IBEAM},          {"JSSpinBox", text, IDC_IBEAM},   {"JSEditor", text, IDC_IBEAM},
      {"JSText", text, IDC_ARROW},           {"JSPaintBox", text, IDC_ARROW},  {"JSFormDesigner", surface, IDC_ARROW},
      {"JSImage", surface, IDC_ARROW},       {"JSGrid", surface, IDC_ARROW},   {"JSNib", CS_SAVEBITS | CS_CLASSDC, nullptr},
  };
  for (const Case &c : cases) {
    WNDCLASSA info{};
    ASSERT_TRUE(::GetClassInfoA(nullptr, c.name, &info)) << c.name;
    EXPECT_EQ(info.style, c.style) << c.name;
    // System cursors are shared, so loading the same one twice gives the same handle and the two
    // can be compared directly. JSNib has none, which leaves the cursor to its window.
    EXPECT_EQ(info.hCursor, c.cursor ? ::LoadCursorA(nullptr, c.cursor) : nullptr) << c.name;
    EXPECT_EQ(info.lpfnWndProc, &AfxWndProc) << c.name;
    EXPECT_EQ(info.hIcon, nullptr) << c.name;
    // Without a class brush Windows does not erase the background, so the windows of these classes
    // have to paint it themselves.
    EXPECT_EQ(info.hbrBackground, nullptr) << c.name;
  }
}

}  // namespace
