// Script events through control windows: mouse moves reported once per
// point in form units, a click handed back by the form firing onClick, and
// a current control whose Valid refuses keeping the focus from a click.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "forms/check_box.h"
#include "forms/control_window_host.h"
#include "forms/control_window_test_form.h"
#include "forms/panel_aggregate.h"
#include "forms/push_button.h"
#include "forms/radio_button.h"
#include "forms/select_control.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/controls/clipboard_text.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_text.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "foundation/dispatch.h"
#include "foundation/frame_window_handles.h"
#include "foundation/language_library.h"
#include "foundation/locale.h"
#include "foundation/name_table.h"
#include "objects/auto_dispatch.h"
#include "objects/dispatch_helpers.h"
#include "objects/class_descriptor.h"
#include "objects/event_table.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/conversions.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/objects/task_frame.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// Drives control windows with messages and input, then reads the outcome from script variables,
// window state or the clipboard. Tests put controls on the shared form, give them script code or a
// link, act on them and compare what Run prints. WithFace ties a control to a Gadget held in a
// script variable; tests that install handlers through dispatch wrap a CKeyedNative with
// keyedClass instead. RedControlsFormProc takes the place of the form's window procedure and
// shares two globals with its test.
class ControlEventsTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    frame = CreateWindowExA(0, frameClass.name(), "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    SetFrameWindow(frame);
    // The mouse position is kept outside the fixture; without the reset the first move of a test
    // could be taken for a repeat of an earlier test's last one.
    ResetControlMousePosition();
  }
  void TearDown() override {
    // Messages still queued are handled while the controls and the frame exist. Then the controls
    // go, the frame handle is cleared before its window is destroyed, and the script runtime is
    // closed last.
    session.Pump();
    form.DropControls();
    SetFrameWindow(nullptr);
    DestroyWindow(frame);
    ScriptRuntimeTest::TearDown();
  }
  // Hands out the object straight from the variable's cell without counting a reference, so the
  // variable must exist, hold an object and keep it while the caller uses the pointer.
  static ISupports *ObjectIn(const char *variable) { return GetNameEntry(LookupName(variable)).variable->w0.object; }
  // A control whose script object is the gadget of the variable.
  COrvikPanelObject &WithFace(COrvikPanelObject &control, const char *variable) {
    // The script must run first, as it creates the object that ObjectIn reads. Control and
    // variable then share one object, so a handler set on the variable is the one the control
    // fires.
    Run(std::string(variable) + " = new Gadget()");
    control.SetScriptFace(ObjectIn(variable));
    return control;
  }
  void Move(COrvikPanelObject &control, int x, int y) {
    // The point is in client coordinates of the control's window, as WM_MOUSEMOVE takes it.
    // Pumping afterwards handles whatever the move posted before the script is read.
    SendMessageA(control.Window(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    session.Pump();
  }

  WindowTestSession session;
  TestWindowClass frameClass{"ControlEventsFrame", TaskFrameProcedure};
  HWND frame = nullptr;
  CWindowTestForm form;
};

TEST_F(ControlEventsTest, MouseMovesAreReportedOncePerPointInFormUnits) {
  COrvikPanelObject &control = WithFace(*form.Add(kControlButton, RECT{10, 10, 90, 40}), "g");
  // The str calls pad each number to two places, so the point 5,6 is recorded as " 5 6;".
  Run("moves = \"\"; g.OnMouseMove = {|f, x, y| moves = moves + str(x, 2) + str(y, 2) + \";\"}");
  Move(control, 5, 6);
  Move(control, 5, 6);
  Move(control, 7, 6);
  // This point was seen before but is not the latest one, so it is reported again; only the repeat
  // right after the first move is dropped, and four moves leave three entries.
  Move(control, 5, 6);
  EXPECT_EQ(Run("? moves"), " 5 6; 7 6; 5 6;\n");
}

TEST_F(ControlEventsTest, AClickHandedBackByTheFormFiresOnClick) {
  auto *button = new COrvikButton(&form, -1);
  button->SetRect(10, 10, 90, 40);
  button->CreateControlWindow();
  WithFace(*button, "g");
  Run("clicks = 0; g.onClick = {|| clicks = clicks + 1}");
  session.Click(button->Window(), POINT{5, 5});
  EXPECT_EQ(Run("? str(clicks, 1)"), "1\n");
  // A speed-bar button fires on release, not on the notification.
  button->SpeedBar(1, 1);
  // The count must go from 1 to 2: a 3 would mean that both the release and the notification
  // fired.
  session.Click(button->Window(), POINT{5, 5});
  EXPECT_EQ(Run("? str(clicks, 1)"), "2\n");
}

TEST_F(ControlEventsTest, ARefusingValidKeepsTheFocusFromAClick) {
  COrvikPanelObject &first = WithFace(*form.Add(kControlButton, RECT{10, 10, 90, 40}), "g");
  COrvikPanelObject &second = *form.Add(kControlButton, RECT{100, 10, 180, 40});
  // The block reads ok when it is called, so assigning ok later changes the answer without a new
  // handler.
  Run("ok = false; g.Valid = {|| ok}");
  SetActiveWindow(form.owner);
  SetFocus(first.Window());
  session.Pump();
  session.Click(second.Window(), POINT{5, 5});
  EXPECT_EQ(GetFocus(), first.Window()) << "the current control was not let go";
  Run("ok = true");
  session.Click(second.Window(), POINT{5, 5});
  EXPECT_EQ(GetFocus(), second.Window());
}

TEST_F(ControlEventsTest, ASelectionChangeIsWrittenToTheLinkOnceTheListCloses) {
  Run("colours = {\"red\", \"green\", \"blue\"}; picked = \"red\"");
  auto *select = new COrvikComboBox(&form, -1);
  select->SetRect(10, 10, 110, 30);
  select->Options("array colours", 1);
  ScopedCell link;
  CVar::SetCString(*link, "picked");
  select->LinkProperty(*link, 1);
  // Created after the link is set, the window starts on the item the variable names: "red" is
  // index 0.
  select->CreateControlWindow();
  ASSERT_EQ(SendMessageA(select->Window(), CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(select->Window(), CB_GETCURSEL, 0, 0), 0);
  RECT window{};
  GetWindowRect(select->Window(), &window);
  EXPECT_GT(window.bottom - window.top, 20) << "the window is high enough for the dropped list";
  SetActiveWindow(form.owner);
  SetFocus(select->Window());
  session.Pump();
  // Down moves from index 0 to 1 while the list is closed, so the link is written at once.
  session.Key(VK_DOWN);
  EXPECT_EQ(Run("? picked"), "green\n");
  // A value set chooses its item and writes the link.
  ScopedCell blue;
  // Two letters in the other case are enough to choose "blue", index 2, and the link receives the
  // item's full text, not "BL".
  CVar::SetCString(*blue, "BL");
  select->Value(*blue, 1);
  session.Pump();
  EXPECT_EQ(SendMessageA(select->Window(), CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Run("? picked"), "blue\n");
  EXPECT_EQ(RaisedError([&] { select->DropDownHeight(1, 1); }), 192);
}

// A script object that answers the Key event, for a control to carry.
class CKeyedNative : public CSupports {
 public:
  void *GetInterface(int) override { return nullptr; }
};
// Key, OnLeftDblClick, OnLeftMouseDown.
constexpr int32_t keyedEvents[] = {27, 4, 5, kEndOfEvents};
PropertyDescriptor *const keyedProperties[] = {nullptr};
MethodDescriptor keyedMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
const ClassDescriptor keyedClass = {"Keyed", keyedProperties, keyedMethods, keyedEvents};

TEST_F(ControlEventsTest, TheKeyEventSeesTheCharacterInTheLocalesTableSet) {
  // This start comes before NewLocale loads the locale; at the end a plain CLocale replaces that
  // locale before ZL_Exit is called.
  ASSERT_EQ(ZL_InitClient(1, 1, 1), 0);
  std::unique_ptr<CLocale> locale;
  ASSERT_EQ(CLocale::NewLocale(locale, "KR437US"), 0);
  SetCurrentLocale(std::move(locale));
  COrvikPanelObject &control = *form.Add(kControlButton, RECT{10, 10, 90, 40});
  CAutoDispatch *wrapper = nullptr;
  static CDispatchMap *keyedMap = nullptr;
  auto *native = new CKeyedNative;
  ISupports *face = WrapperOf(native, wrapper, keyedClass, keyedMap);
  native->Release();  // the script object holds it
  control.SetScriptFace(face);
  // The handler answers the character after the one it saw.
  Run("keyblock = {|n| n + 1}");
  IBDispatch *bag = GetIBDispatch(face);
  uint32_t handle = 0;
  // The object is in no script variable, so its handler is stored through dispatch: the member is
  // found by the name id of event 27, then given the block that keyblock holds.
  ASSERT_TRUE(bag->FindMember(EventNameId(27), &handle, 0));
  bag->PutValue(handle, *GetNameEntry(LookupName("keyblock")).variable);
  WPARAM character = 0xE9;  // e acute in the window's set, 0x82 in the table's
  // FireKey puts the handler's answer into the variable it was given, so character is both input
  // and result.
  EXPECT_TRUE(control.FireKey(character));
  // Seen as 0x82 and answered as 0x83, a circumflex, which is 0xE2 in the
  // window's set (without the conversions it would be 0xEA).
  EXPECT_EQ(character, 0xE2u);
  control.SetScriptFace(nullptr);
  face->Release();
  SetCurrentLocale(std::make_unique<CLocale>());
  ZL_Exit();
}

TEST_F(ControlEventsTest, ACheckBoxReportsItsPressesAndDoubleClicksOnce) {
  auto *box = new COrvikCheckBox(&form, -1);
  box->SetRect(10, 10, 90, 30);
  box->CreateControlWindow();
  CAutoDispatch *wrapper = nullptr;
  static CDispatchMap *pressedMap = nullptr;
  auto *native = new CKeyedNative;
  ISupports *face = WrapperOf(native, wrapper, keyedClass, pressedMap);
  native->Release();  // the script object holds it
  box->SetScriptFace(face);
  Run("downs = 0; doubles = 0; downblock = {|f, x, y| downs = downs + 1}; dblblock = {|f, x, y| doubles = doubles + 1}");
  IBDispatch *bag = GetIBDispatch(face);
  uint32_t handle = 0;
  ASSERT_TRUE(bag->FindMember(EventNameId(5), &handle, 0));
  bag->PutValue(handle, *GetNameEntry(LookupName("downblock")).variable);
  ASSERT_TRUE(bag->FindMember(EventNameId(4), &handle, 0));
  bag->PutValue(handle, *GetNameEntry(LookupName("dblblock")).variable);
  SetActiveWindow(form.owner);
  session.Click(box->Window(), POINT{5, 5});
  EXPECT_EQ(Run("? str(downs, 1)"), "1\n");
  ScopedCell checked;
  box->Value(*checked, 0);
  EXPECT_TRUE(ValueToLogical(*checked)) << "the press went on to the window";
  // A second press at once is a double click, reported as one.
  session.Click(box->Window(), POINT{5, 5});
  // The digits are the two counters side by side: downs stays 1 and doubles becomes 1, so the
  // second press is not counted as both.
  EXPECT_EQ(Run("? str(downs, 1) + str(doubles, 1)"), "11\n");
  box->Aggregate().Enabled(0, 1);
  session.Click(box->Window(), POINT{5, 5});
  EXPECT_EQ(Run("? str(downs, 1)"), "1\n") << "a disabled box reports nothing";
  box->SetScriptFace(nullptr);
  face->Release();
}

// A form that answers its controls' colour questions in red, naming the
// control that asked.
HWND colourAskedFor = nullptr;
HBRUSH redBrush = nullptr;
// WM_CTLCOLOREDIT brings the device context in wParam and the asking control's window in lParam.
// SetBkColor colours the ground behind the text and the returned brush fills the rest, so both are
// needed for an even red. Other messages go on to WhiteFormProc.
LRESULT CALLBACK RedControlsFormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CTLCOLOREDIT) {
    colourAskedFor = reinterpret_cast<HWND>(lParam);
    SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 0, 0));
    return reinterpret_cast<LRESULT>(redBrush);
  }
  return WhiteFormProc(hwnd, message, wParam, lParam);
}

TEST_F(ControlEventsTest, ASelectsEditTakesTheColoursTheFormGivesTheSelect) {
  redBrush = CreateSolidBrush(RGB(255, 0, 0));
  SetWindowLongPtrA(form.owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RedControlsFormProc));
  Run("fruit = {\"Apple\", \"Banana\"}");
  auto *select = new COrvikComboBox(&form, -1);
  select->SetRect(10, 10, 110, 30);
  select->Options("array fruit", 1);
  select->Style(1, 0);
  select->CreateControlWindow();
  select->Style(1, 1);  // an edit with its list
  session.Pump();
  EXPECT_EQ(colourAskedFor, select->Window()) << "the form is asked about the select, not its edit";
  // Right in the edit, past its text.
  const HWND edit = GetWindow(select->Window(), GW_CHILD);
  ASSERT_NE(edit, nullptr);
  RECT inside{};
  GetWindowRect(edit, &inside);
  // GetWindowRect answers in screen coordinates; the null source window stands for the screen, and
  // the rectangle is converted as 2 points.
  MapWindowPoints(nullptr, select->Window(), reinterpret_cast<POINT *>(&inside), 2);
  const std::unique_ptr<Surface> picture = CaptureWindow(select->Window());
  EXPECT_EQ(picture->Get(inside.right - 3, (inside.top + inside.bottom) / 2), picture->PixelOf(RGB(255, 0, 0)))
      << "the edit is red";
  // The usual procedure is put back before the brush is deleted, so that no colour question is
  // answered with a dead handle.
  SetWindowLongPtrA(form.owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WhiteFormProc));
  DeleteObject(redBrush);
}

TEST_F(ControlEventsTest, ACurrentSelectOrLinkedRadioLetsGoBeforeAClickElsewhere) {
  Run("fruit = {\"Apple\", \"Banana\"}; answer = \"No\"");
  auto *select = new COrvikComboBox(&form, -1);
  select->SetRect(10, 10, 110, 30);
  select->Options("array fruit", 1);
  select->CreateControlWindow();
  auto *radio = new COrvikRadioButton(&form, -1);
  // The caption is what the radio writes to its link when it is checked, hence the "Yes" expected
  // at the end.
  radio->SetCaption("Yes");
  radio->SetRect(10, 40, 110, 60);
  ScopedCell off;
  CVar::SetLogical(*off, 0);
  radio->Value(*off, 1);
  ScopedCell link;
  CVar::SetCString(*link, "answer");
  radio->DataLink(*link, 1);
  radio->CreateControlWindow();
  COrvikPanelObject &button = *form.Add(kControlButton, RECT{120, 10, 180, 30});
  // The select is current with its list open.
  form.current = select->Window();
  SendMessageA(select->Window(), CB_SHOWDROPDOWN, TRUE, 0);
  ASSERT_TRUE(SendMessageA(select->Window(), CB_GETDROPPEDSTATE, 0, 0));
  // Asked of the button about to be entered, but acting on the form's current control.
  EXPECT_TRUE(button.CanLeaveForControl());
  EXPECT_FALSE(SendMessageA(select->Window(), CB_GETDROPPEDSTATE, 0, 0)) << "the list closed";
  // The radio is current, its window checked by the user: the field is
  // written before the click goes on.
  form.current = radio->Window();
  // BM_SETCHECK changes the window without a click notification, so answer is still "No" until the
  // radio is left.
  SendMessageA(radio->Window(), BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(Run("? answer"), "No\n");
  EXPECT_TRUE(button.CanLeaveForControl());
  EXPECT_EQ(Run("? answer"), "Yes\n");
}

TEST_F(ControlEventsTest, ASelectsStyleRemakesItsWindowAndItsEditTakesTheEditCommands) {
  Run("fruit = {\"Apple\", \"Banana\"}");
  auto *select = new COrvikComboBox(&form, -1);
  select->SetRect(10, 10, 110, 30);
  select->Options("array fruit", 1);
  select->CreateControlWindow();
  EXPECT_EQ(select->Style(0, 0), 2) << "a drop-down list to start with";
  const HWND list = select->Window();
  SendMessageA(list, WM_COMMAND, 57637, 0);  // a list has no edit to paste into
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(select->Style(1, 1), 1);
  // Setting the style destroyed the old window, so the handle has to be read again.
  const HWND edit = select->Window();
  EXPECT_NE(edit, list);
  EXPECT_FALSE(IsWindow(list));
  // The two low style bits hold the combo box kind: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and
  // CBS_DROPDOWNLIST 3. The control's own numbers differ, as its style 1 gives CBS_DROPDOWN.
  EXPECT_EQ(GetWindowLongPtrA(edit, GWL_STYLE) & 3, CBS_DROPDOWN);
  EXPECT_EQ(select->Style(7, 1), 1) << "no such style: nothing changes";
  EXPECT_EQ(select->Window(), edit);
  // The edit shows a text that is none of the items, and the edit menu's
  // commands reach it.
  PutClipboardText("Cherry");
  SendMessageA(edit, WM_COMMAND, 57642, 0);
  SendMessageA(edit, WM_COMMAND, 57637, 0);
  ScopedCell value;
  select->Value(*value, 0);
  EXPECT_STREQ(CVar::GetText(*value), "Cherry");
  SendMessageA(edit, WM_COMMAND, 57642, 0);
  // This is the cut command, and 57643 below is undo, by the ids in forms/control_clip_edit.h.
  SendMessageA(edit, WM_COMMAND, 57635, 0);
  EXPECT_EQ(GetWindowTextLengthA(edit), 0) << "cut takes the text";
  EXPECT_EQ(ClipboardText().value_or(""), "Cherry");
  SendMessageA(edit, WM_COMMAND, 57643, 0);
  select->Value(*value, 0);
  EXPECT_STREQ(CVar::GetText(*value), "Cherry") << "and undo gives it back";
}

}  // namespace
