// Window objects: message maps with ranges and reflection, the handle maps,
// creation attach and subclassing, handler exceptions with the dispatch
// hooks, the run-time object part, and the wrappers of drawing objects,
// menus and geometry.
#include "platform/mfc/wnd.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/mfc/dc.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/message_map.h"
#include "platform/mfc/temporary_objects.h"
#include "platform/mfc/win_app.h"
#include "platform/mfc/window_hooks.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window_text.h"

namespace {

// Drives window objects through messages and checks what came of them: handlers append a line to
// one shared trace, or count in the object itself, and the test compares that with the exact
// result it expects. The trace outlives a test, so the MfcWindows fixture empties it in SetUp. Two
// more records at namespace scope, dispatch and fonts, are filled by hooks installed through
// AfxSetWindowObjectHooks; a test that uses them resets its record first and puts empty hooks back
// at its end. The geometry, drawing, menu and cursor tests use neither the trace nor the hooks.
std::vector<std::string> &WndTrace() {
  static std::vector<std::string> trace;
  return trace;
}

// A control that handles its own selection change by reflection.
class ListLike : public CWnd {
 public:
  int selectionChanges = 0;

 protected:
  void OnSelChange() { ++selectionChanges; }
  DECLARE_MESSAGE_MAP()
};

// The 1 is the code LBN_SELCHANGE carries. The parent receives it in the high word of wParam, and
// the entry runs on the control when the parent offers the message back.
BEGIN_MESSAGE_MAP(ListLike, CWnd)
  ON_CONTROL_REFLECT(1, OnSelChange)
END_MESSAGE_MAP()

class Panel : public CWnd {
 protected:
  void OnPaint() {
    // The paint DC comes first because it fills m_ps.rcPaint, used on the next line, and because
    // beginning to paint validates the window. Without it the damage would remain and a second
    // pump would record "paint" again.
    CPaintDC dc(this);
    dc.FillSolidRect(&dc.m_ps.rcPaint, RGB(0, 0, 128));
    WndTrace().push_back("paint");
  }
  void OnRange(UINT id) { WndTrace().push_back("command " + std::to_string(id)); }
  void OnListChange() { WndTrace().push_back("parent saw the selection change"); }
  // The value stored through result is what the sender's SendMessage returns, so the test can tell
  // 5 from a default answer of 0.
  void OnNotifyClick(NMHDR *header, LRESULT *result) {
    WndTrace().push_back("notify " + std::to_string(header->idFrom));
    *result = 5;
  }
  LRESULT OnOwn(WPARAM w, LPARAM) {
    WndTrace().push_back("own " + std::to_string(w));
    return 9;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Panel, CWnd)
  ON_WM_PAINT()
  ON_COMMAND_RANGE(100, 109, OnRange)
  ON_LBN_SELCHANGE(200, OnListChange)
  ON_LBN_SELCHANGE(201, OnListChange)
  ON_NOTIFY(-2, 201, OnNotifyClick)
  ON_MESSAGE(WM_USER + 7, OnOwn)
END_MESSAGE_MAP()

// A panel that adds an entry of its own and inherits the rest.
class BigPanel : public Panel {
 protected:
  void OnHundred() { WndTrace().push_back("big panel's 100"); }
  DECLARE_MESSAGE_MAP()
};

// Id 100 also lies in Panel's range 100 to 109. This map is searched before Panel's, so 100 stops
// here, while 105 and 109 find no entry and go on to OnRange.
BEGIN_MESSAGE_MAP(BigPanel, Panel)
  ON_COMMAND(100, OnHundred)
END_MESSAGE_MAP()

class MfcWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    WndTrace().clear();
    className = AfxRegisterWndClass(0);
    ASSERT_NE(className, nullptr);
  }
  // A member of the fixture, so it is built before SetUp registers the class and ends after the
  // windows local to a test body are gone.
  WindowTestSession session;
  LPCSTR className = nullptr;
};

TEST_F(MfcWindows, EachMessageReachesOneHandlerOnce) {
  BigPanel panel;
  ASSERT_TRUE(panel.CreateEx(0, className, "panel", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  // Delivers the first paint that WS_VISIBLE causes, so that it cannot be mistaken for the one
  // asked for below.
  session.Pump();
  // Painting through the queue: one WM_PAINT, handled once, and the
  // window is valid afterwards.
  WndTrace().clear();
  InvalidateRect(panel, nullptr, TRUE);
  session.Pump();
  session.Pump();
  EXPECT_EQ(WndTrace(), (std::vector<std::string>{"paint"}));
  ListLike list;
  ASSERT_TRUE(list.Create(className, "", 0, CRect(0, 0, 50, 50), &panel, 200));
  // For a child window the menu argument is its id. This window has no CWnd, so nothing can take
  // its notifications by reflection and they stay with the panel.
  HWND plain = CreateWindowExA(0, className, "", WS_CHILD, 0, 0, 10, 10, panel, (HMENU)201, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);

  // One message with the answer and the trace expected of it. For WM_COMMAND from a control,
  // wParam holds the id in its low word and the notification code in its high word:
  // MAKEWPARAM(200, 1) is 0x100C8. The answer is 1 when some entry handled the command and 0 when
  // none did.
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
    std::vector<std::string> trace;
  } cases[] = {
      {WM_COMMAND, 100, 0, 1, {"big panel's 100"}},  // the derived map first
      {WM_COMMAND, 105, 0, 1, {"command 105"}},
      {WM_COMMAND, 109, 0, 1, {"command 109"}},
      {WM_COMMAND, 110, 0, 0, {}},
      {WM_COMMAND, MAKEWPARAM(200, 1), (LPARAM)list.m_hWnd, 1, {}},  // reflected: only the list sees it
      {WM_COMMAND, MAKEWPARAM(201, 1), (LPARAM)plain, 1, {"parent saw the selection change"}},
      {WM_COMMAND, MAKEWPARAM(201, 2), (LPARAM)plain, 0, {}},
      {WM_USER + 7, 3, 0, 9, {"own 3"}},
  };
  for (const Case &c : cases) {
    // Cleared for each row, so a handler that runs twice or a second handler for the same message
    // shows up as an extra line.
    WndTrace().clear();
    EXPECT_EQ(panel.SendMessage(c.message, c.wParam, c.lParam), c.result) << c.message << " " << c.wParam;
    EXPECT_EQ(WndTrace(), c.trace) << c.message << " " << c.wParam;
  }
  // The row for id 200 expects an empty trace, which a lost message would give as well. The list's
  // own count shows that the message arrived there, once.
  EXPECT_EQ(list.selectionChanges, 1);

  WndTrace().clear();
  // The members are the sending window, its id and the code. The code is unsigned, so the map's -2
  // is written here as UINT(-2).
  NMHDR header{plain, 201, UINT(-2)};
  EXPECT_EQ(panel.SendMessage(WM_NOTIFY, 201, (LPARAM)&header), 5);
  EXPECT_EQ(WndTrace(), (std::vector<std::string>{"notify 201"}));

  // What no entry handles goes to the default procedure.
  panel.SetWindowText("renamed");
  CString text;
  panel.GetWindowText(text);
  EXPECT_STREQ(text, "renamed");
}

// A window object that records what its life brings.
class Recorded : public CWnd {
 public:
  bool ncDestroyed = false;

 protected:
  // Reads the window name from the creation data, then hands back the answer of the class
  // procedure through Default(). An answer of -1 from WM_CREATE would make the creation fail.
  int OnCreate(LPCREATESTRUCTA create) {
    WndTrace().push_back(std::string("created ") + create->lpszName);
    return int(Default());
  }
  LRESULT OnDefault(WPARAM, LPARAM) { return Default(); }
  // Sets a flag and deletes nothing, since the test keeps the object in a local variable and reads
  // it after its window is gone.
  void PostNcDestroy() override { ncDestroyed = true; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Recorded, CWnd)
  ON_WM_CREATE()
  ON_MESSAGE(WM_USER + 1, OnDefault)
END_MESSAGE_MAP()

TEST_F(MfcWindows, CreationAttachesBeforeTheFirstMessageAndTheClassProcedureStaysTheDefault) {
  MessageRecorder recorder;
  TestWindowClass recorded("MfcRecorded", MessageRecorder::Procedure);
  Recorded window;
  ASSERT_TRUE(window.CreateEx(0, recorded.name(), "first", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(WndTrace(), (std::vector<std::string>{"created first"}));
  EXPECT_EQ(CWnd::FromHandlePermanent(window), &window);
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), (LONG_PTR)AfxWndProc);
  // The class procedure saw the creation messages through the default path.
  auto messages = recorder.Messages();
  // Stops the test before the indexing below when fewer than two messages were recorded.
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0].second, UINT(WM_NCCREATE));
  EXPECT_EQ(messages[1].second, UINT(WM_NCCALCSIZE));

  recorder.Clear();
  window.SendMessage(WM_USER + 1);  // Default() passes it on once
  window.SendMessage(WM_USER + 2);  // no entry: passed on once
  EXPECT_EQ(recorder.Messages(), (std::vector<std::pair<HWND, UINT>>{{window, WM_USER + 1}, {window, WM_USER + 2}}));

  // Kept apart because m_hWnd is null once the window is destroyed, and the handle is still needed
  // to ask the permanent map.
  HWND hwnd = window;
  // The plain API call, not the member function: the object must be detached by the messages of
  // destruction, whoever destroys the window.
  EXPECT_TRUE(::DestroyWindow(hwnd));
  EXPECT_TRUE(window.ncDestroyed);
  EXPECT_EQ(window.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

class RefusesCreation : public CWnd {
 protected:
  int OnCreate(LPCREATESTRUCTA) { throw CUserException(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RefusesCreation, CWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

class Thrower : public CWnd {
 protected:
  // Kind 0 throws an exception of the class library, which ends in ProcessWndProcException;
  // another kind throws a standard one, which must travel through to the caller of SendMessage.
  LRESULT OnBoom(WPARAM kind, LPARAM) {
    if (kind == 0) throw CMemoryException();
    throw std::runtime_error("not a class library exception");
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Thrower, CWnd)
  ON_MESSAGE(WM_USER + 3, OnBoom)
END_MESSAGE_MAP()

class PaintThrower : public CWnd {
 public:
  int paints = 0;

 protected:
  // Throws without making a CPaintDC, so the handler itself leaves the window invalid. The count
  // tells whether the same damage brought it back.
  void OnPaint() {
    ++paints;
    throw CUserException();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintThrower, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

class RecordingApp : public CWinApp {
 public:
  std::vector<UINT> exceptionMessages;
  // Notes the message, then leaves WM_CREATE and WM_PAINT to the base class, whose answers decide
  // whether a creation fails and a paint repeats. For the rest it returns 77, which must come back
  // as the result of SendMessage.
  LRESULT ProcessWndProcException(CException *e, const MSG *pMsg) override {
    exceptionMessages.push_back(pMsg->message);
    if (pMsg->message == WM_CREATE || pMsg->message == WM_PAINT) return CWinApp::ProcessWndProcException(e, pMsg);
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CMemoryException)));
    return 77;
  }
};

struct DispatchCounts {
  int pushes = 0, pops = 0;
};
DispatchCounts dispatch;

TEST_F(MfcWindows, AThrowingHandlerReachesProcessWndProcExceptionAndTheHookPops) {
  RecordingApp app;
  CWndObjectHooks hooks;
  // The two lambdas capture nothing and count in the namespace-scope record, which is why that is
  // reset for the test.
  hooks.pushDispatching = [](CWnd *) {
    ++dispatch.pushes;
    return true;
  };
  hooks.popDispatching = [](CWnd *) { ++dispatch.pops; };
  AfxSetWindowObjectHooks(hooks);
  dispatch = {};

  Thrower thrower;
  ASSERT_TRUE(thrower.CreateEx(0, className, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
  // Creating the window has already sent messages through the hook, so the test looks at the
  // difference: one SendMessage must add exactly one push.
  int before = dispatch.pushes;
  EXPECT_EQ(thrower.SendMessage(WM_USER + 3, 0), 77);
  EXPECT_EQ(app.exceptionMessages, (std::vector<UINT>{WM_USER + 3}));
  EXPECT_EQ(dispatch.pushes, before + 1);
  EXPECT_EQ(dispatch.pops, dispatch.pushes);
  // Anything else passes on to the caller; the hook still pops.
  EXPECT_THROW(thrower.SendMessage(WM_USER + 3, 1), std::runtime_error);
  // Equal counts here mean that the pop also ran while the standard exception was leaving the
  // dispatcher.
  EXPECT_EQ(dispatch.pops, dispatch.pushes);

  // An exception in WM_CREATE fails the creation and leaves no object behind.
  RefusesCreation refused;
  EXPECT_FALSE(refused.CreateEx(0, className, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(refused.m_hWnd, nullptr);
  EXPECT_EQ(app.exceptionMessages.back(), UINT(WM_CREATE));
  thrower.DestroyWindow();
  EXPECT_EQ(dispatch.pops, dispatch.pushes);

  // A paint handler that throws is not called again for the same damage.
  PaintThrower painter;
  ASSERT_TRUE(painter.CreateEx(0, className, "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
  session.Pump();
  // If the damage had outlived the exception, this second pump would deliver WM_PAINT again and
  // paints would be 2.
  session.Pump();
  EXPECT_EQ(painter.paints, 1);
  EXPECT_EQ(app.exceptionMessages.back(), UINT(WM_PAINT));
  AfxSetWindowObjectHooks(CWndObjectHooks{});
}

TEST_F(MfcWindows, ForeignWindowsGetStandInsUntilIdle) {
  HWND foreign = CreateWindowExA(0, className, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  CWnd *standIn = CWnd::FromHandle(foreign);
  ASSERT_NE(standIn, nullptr);
  EXPECT_EQ(CWnd::FromHandle(foreign), standIn);
  EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  AfxDeleteTemporaryObjects();
  EXPECT_TRUE(IsWindow(foreign));  // a stand-in never destroys its window

  {
    CWnd owner;
    ASSERT_TRUE(owner.Attach(foreign));
    // The refused object keeps no handle, so its destructor at the end of this statement leaves
    // the window to owner. The check on the next line would otherwise fail.
    EXPECT_FALSE(CWnd().Attach(foreign));  // one permanent object a window
    EXPECT_EQ(CWnd::FromHandle(foreign), &owner);
  }
  EXPECT_FALSE(IsWindow(foreign));  // the owning object destroyed it
}

TEST_F(MfcWindows, SubclassedControlsKeepTheirProcedureAsTheDefault) {
  MessageRecorder recorder;
  TestWindowClass recorded("MfcSubclassed", MessageRecorder::Procedure);
  CWnd parent;  // reflection is the parent object's doing
  ASSERT_TRUE(parent.CreateEx(0, className, "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr));
  HWND item = CreateWindowExA(0, recorded.name(), "", WS_CHILD, 0, 0, 5, 5, parent, (HMENU)7, nullptr, nullptr);
  // Drops the messages of the item's creation, so the list compared below holds what came after
  // subclassing.
  recorder.Clear();

  ListLike control;
  // No child has id 8. The failed call must leave control unattached, or the next call could not
  // attach it to item 7.
  EXPECT_FALSE(control.SubclassDlgItem(8, &parent));
  ASSERT_TRUE(control.SubclassDlgItem(7, &parent));
  // Sent to the parent, as a real control would do; the parent's object finds the one now attached
  // to item and offers it the message.
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(7, 1), (LPARAM)item);
  EXPECT_EQ(control.selectionChanges, 1);
  SendMessageA(item, WM_USER + 4, 0, 0);
  EXPECT_EQ(recorder.Messages(), (std::vector<std::pair<HWND, UINT>>{{item, WM_USER + 4}}));

  EXPECT_EQ(control.UnsubclassWindow(), item);
  EXPECT_EQ(GetWindowLongPtrA(item, GWLP_WNDPROC), (LONG_PTR)MessageRecorder::Procedure);
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(7, 1), (LPARAM)item);
  // The count stays at 1 because item no longer has an object that could take the reflection.
  EXPECT_EQ(control.selectionChanges, 1);
}

// A font object as the object model makes them: answers 17 with a part of
// its own and counts its references.
class FakeFont : public CSupports {
 public:
  // Its address serves as the answer for part 17, so a test can see that the window passed on this
  // very object's part.
  int part17 = 0;
  void *GetInterface(int id) override { return id == 17 ? &part17 : nullptr; }
  int32_t count() const { return m_refCount; }
};

struct FontTrace {
  std::vector<std::string> calls;
  FakeFont *made = nullptr;
  int32_t countDuringCleanup = 0;
};
FontTrace fonts;

class FontWindow : public CWnd {
 public:
  std::vector<WPARAM> fontsSet;

 protected:
  LRESULT OnSetFont(WPARAM font, LPARAM redraw) {
    EXPECT_EQ(redraw, TRUE);
    fontsSet.push_back(font);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FontWindow, CWnd)
  ON_MESSAGE(WM_SETFONT, OnSetFont)
END_MESSAGE_MAP()

TEST_F(MfcWindows, WindowsAreCountedObjectsWithFontObjects) {
  CWndObjectHooks hooks;
  hooks.newDefaultFont = []() -> ISupports * {
    // The new object starts with a count of 1, and that reference becomes the window's; made is a
    // plain pointer that holds none.
    fonts.made = new FakeFont;
    fonts.calls.push_back("new");
    return fonts.made;
  };
  hooks.adviseFont = [](ISupports *, CWnd *) {
    fonts.calls.push_back("advise");
    // An arbitrary subscription number. The later "unadvise 3" proves that the window kept it and
    // gave the same one back.
    return 3;
  };
  hooks.unadviseFont = [](ISupports *, int subscription) {
    fonts.calls.push_back("unadvise " + std::to_string(subscription));
  };
  hooks.fontHandle = [](ISupports *) { return reinterpret_cast<HFONT>(0x1230); };
  hooks.forgetDispatching = [](CWnd *window) {
    // AddRef answers the new count, so 10001 shows that the count stood at 10000 during clean-up.
    // The Release that follows then brings it back to 10000, far from the zero that would start a
    // second destruction.
    fonts.countDuringCleanup = window->AddRef();
    window->Release();
  };
  AfxSetWindowObjectHooks(hooks);
  fonts = {};

  // On the heap, because its last Release deletes it.
  auto *window = new FontWindow;
  ASSERT_TRUE(window->CreateEx(0, className, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(window->GetInterface(4), static_cast<CWnd *>(window));
  EXPECT_EQ(window->GetInterface(17), nullptr);  // no font object yet
  EXPECT_EQ(window->GetInterface(2), nullptr);

  ISupports *font = window->GetFontObject();
  ASSERT_EQ(font, fonts.made);
  EXPECT_EQ(window->GetFontObject(), font);  // made once
  EXPECT_EQ(window->GetInterface(17), &fonts.made->part17);
  window->OnFontChanged(font, 1);
  EXPECT_EQ(window->fontsSet, (std::vector<WPARAM>{0x1230}));

  // A replacement: the old object is unsubscribed and released, the new one
  // referenced.
  FakeFont replacement;
  // Takes the count from 1 to 2. SetFontObject drops the window's reference, which leaves 1 to be
  // checked, and the Release below gives up that last one.
  fonts.made->AddRef();  // keep the old one to look at
  FakeFont *old = fonts.made;
  window->SetFontObject(&replacement);
  EXPECT_EQ(old->count(), 1);
  EXPECT_EQ(replacement.count(), 2);
  old->Release();
  // The owner-gone notice forgets it without a release.
  window->OnFontChanged(&replacement, 2);
  EXPECT_EQ(window->GetInterface(17), nullptr);
  EXPECT_EQ(replacement.count(), 2);
  // Gives back by hand the reference that SetFontObject took, as the notice made the window forget
  // the object without releasing it. The count returns to the 1 of the local variable.
  replacement.Release();

  // Window and bag references go together; the last release destroys the
  // window with its count at 10000 meanwhile.
  FakeFont bag;
  window->SetPropertyBag(&bag);
  // Window and bag each go from 1 to 2 here and back to 1 on the next line, so the single Release
  // further down is the window's last.
  EXPECT_EQ(AddRefWindowAndBag(window), 2);
  EXPECT_EQ(ReleaseWindowAndBag(window), 1);
  HWND hwnd = *window;
  EXPECT_EQ(window->Release(), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(fonts.countDuringCleanup, 10001);
  // There is no second "unadvise": the replacement had been forgotten through the notice, so the
  // destructor had nothing to unsubscribe.
  EXPECT_EQ(fonts.calls, (std::vector<std::string>{"new", "advise", "unadvise 3", "advise"}));

  // A window that still has its font object unsubscribes before releasing
  // it, so a font that lives on never notifies a destroyed window.
  fonts.calls.clear();
  auto *second = new FontWindow;
  auto *shared = new FakeFont;
  second->SetFontObject(shared);
  EXPECT_EQ(shared->count(), 2);
  // Drops the "advise" of SetFontObject, so the list holds what destruction does. This window was
  // never created, so the clean-up must also work without a handle.
  fonts.calls.clear();
  second->Release();
  EXPECT_EQ(shared->count(), 1);  // the font lives on
  shared->Release();
  EXPECT_EQ(fonts.calls, (std::vector<std::string>{"unadvise 3"}));
  AfxSetWindowObjectHooks(CWndObjectHooks{});
}

TEST(MfcGeometry, RectangleArithmetic) {
  CRect r;
  EXPECT_TRUE(r.IntersectRect(CRect(0, 0, 10, 10), CRect(5, 5, 20, 20)));
  EXPECT_EQ(r, CRect(5, 5, 10, 10));
  // The left edge would be 10 and the right edge 10, which leaves no width; the result is then set
  // to all zeros.
  EXPECT_FALSE(r.IntersectRect(CRect(0, 0, 10, 10), CRect(10, 0, 20, 10)));  // touching edges do not overlap
  EXPECT_TRUE(r.IsRectNull());
  EXPECT_TRUE(r.UnionRect(CRect(0, 0, 0, 0), CRect(2, 2, 4, 4)));  // an empty operand adds nothing
  EXPECT_EQ(r, CRect(2, 2, 4, 4));
  EXPECT_TRUE(r.PtInRect(CPoint(2, 2)));
  // The left and top edges belong to a rectangle, the right and bottom ones do not: x is 4 and so
  // is the right edge.
  EXPECT_FALSE(r.PtInRect(CPoint(4, 3)));
  CRect inverted(10, 10, 0, 0);
  EXPECT_TRUE(inverted.IsRectEmpty());
  inverted.NormalizeRect();
  EXPECT_EQ(inverted.Size(), CSize(10, 10));
  // MAKELPARAM keeps 16 bits of each part, so -3 travels as 0xFFFD and must be sign-extended when
  // the point is unpacked.
  EXPECT_EQ(CPoint(MAKELPARAM(-3, 7)), CPoint(-3, 7));
}

TEST(MfcDrawing, WrappersOwnTheirHandlesAndStandInsDoNot) {
  WindowTestSession session;
  int pens = GdiLiveObjectCount(OBJ_PEN), bitmaps = GdiLiveObjectCount(OBJ_BITMAP);
  {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(8, 8, 1, 32, nullptr));
    CBitmap *previous = dc.SelectObject(&bitmap);
    ASSERT_NE(previous, nullptr);  // the DC's own one-pixel bitmap, as a stand-in
    HGDIOBJ own = previous->m_hObject;
    dc.FillSolidRect(CRect(0, 0, 8, 8), RGB(0, 128, 0));
    EXPECT_EQ(dc.GetPixel(7, 7), RGB(0, 128, 0));
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen *oldPen = dc.SelectObject(&pen);
    dc.MoveTo(0, 0);
    // A line leaves out its end point, so going to x 8 colours pixels 0 to 7 of the row.
    dc.LineTo(8, 0);
    EXPECT_EQ(dc.GetPixel(3, 0), RGB(255, 0, 0));
    EXPECT_EQ(GdiLiveObjectCount(OBJ_PEN), pens + 1);
    // The old objects go back in before the block ends: pen and bitmap are destroyed before dc,
    // and an object still selected into a DC must not be deleted.
    dc.SelectObject(oldPen);
    dc.SelectObject(previous);
    AfxDeleteTemporaryObjects();  // the stand-ins go, their objects stay
    EXPECT_EQ(GetObjectType(own), DWORD(OBJ_BITMAP));
  }
  EXPECT_EQ(GdiLiveObjectCount(OBJ_PEN), pens);
  EXPECT_EQ(GdiLiveObjectCount(OBJ_BITMAP), bitmaps);
}

TEST(MfcMenus, MenuWrappersDestroyWhatTheyMade) {
  WindowTestSession session;
  HMENU popupHandle;
  {
    CMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING, 11, "&Eleven");
    // Takes the handle away from its wrapper. From the next line on the bar owns the popup, and a
    // wrapper that still held it would destroy it a second time.
    popupHandle = popup.Detach();
    bar.AppendMenu(MF_POPUP, (UINT_PTR)popupHandle, "&Numbers");
    CMenu *sub = bar.GetSubMenu(0);
    ASSERT_NE(sub, nullptr);
    CString text;
    // The answer is the length of the text with its ampersand: "&Eleven" has 7 characters.
    EXPECT_EQ(sub->GetMenuString(11, text, MF_BYCOMMAND), 7);
    EXPECT_STREQ(text, "&Eleven");
    AfxDeleteTemporaryObjects();
    EXPECT_TRUE(IsMenu(popupHandle));
  }
  EXPECT_FALSE(IsMenu(popupHandle));  // the bar took its popup with it
}

TEST(MfcWaitCursor, NestedWaitsRestoreTheCursorOnce) {
  WindowTestSession session;
  CWinApp app;
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW), wait = LoadCursorA(nullptr, IDC_WAIT);
  SetCursor(arrow);
  {
    CWaitCursor outer;
    EXPECT_EQ(GetCursor(), wait);
    {
      CWaitCursor inner;
      SetCursor(arrow);  // something changed it meanwhile
      inner.Restore();
      EXPECT_EQ(GetCursor(), wait);
    }
    // The inner wait has ended, but the outer one still runs, so the arrow must not come back yet.
    EXPECT_EQ(GetCursor(), wait);
  }
  EXPECT_EQ(GetCursor(), arrow);
}

}  // namespace
