// The window helpers and the window lock manager, headless: locks held for
// exactly the life of a handler, a window destroyed inside its own handler,
// the refusal of modal dialogs while a request is served, centring, the wait
// cursor, the range check and the dithered and transparent drawing.
#include "foundation/window_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "foundation/foundation_test_support.h"
#include "foundation/frame_window_handles.h"
#include "foundation/html_writer.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_host.h"
#include "foundation/default_fonts.h"
#include "foundation/window_lock_manager.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/message_map.h"
#include "platform/mfc/window_hooks.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/comdlg/file_title.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/registry.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/win_help.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "tests/support/foundation/serving_writer.h"

namespace {

// Messages from WM_USER up are private to a window class, so this one cannot clash with a system
// message.
constexpr UINT kRun = WM_USER + 1;

// A script object whose reference count the tests can read. The destructor writes through the
// pointer, so each test declares the flag before the bag and the flag outlives it.
class Bag : public CSupports {
 public:
  explicit Bag(bool *gone) : gone_(gone) {}
  ~Bag() override { *gone_ = true; }
  int32_t count() const { return m_refCount; }
  void *GetInterface(int) override { return nullptr; }

 private:
  bool *gone_;
};

// A window whose kRun message runs what the test gives it; optionally a form
// control (interface 54).
class ScriptWindow : public CWnd {
 public:
  ScriptWindow(bool *gone, bool control = false) : gone_(gone), control_(control) {}
  // The flag lies outside the window, so a test can still read it after the window has been
  // deleted from inside its own handler.
  ~ScriptWindow() override { *gone_ = true; }
  int32_t count() const { return m_refCount; }
  void *GetInterface(int id) override {
    // Only windows made as controls answer this interface, which lets one class play both the form
    // and the control in the tests below.
    if (control_ && id == IID_COrvikPanelObject) return this;
    return CWnd::GetInterface(id);
  }
  // The parameter is the address of the function held by Run. The body may delete this window, so
  // no member is used after the call.
  LRESULT OnRun(WPARAM, LPARAM lParam) {
    (*reinterpret_cast<std::function<void()> *>(lParam))();
    return 0;
  }
  // SendMessage returns only when the handler is done, so the address of the local function stays
  // valid throughout. A posted message would find it gone.
  void Run(std::function<void()> body) { SendMessage(kRun, 0, reinterpret_cast<LPARAM>(&body)); }

 private:
  bool *gone_;
  bool control_;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ScriptWindow, CWnd)
ON_MESSAGE(kRun, OnRun)
END_MESSAGE_MAP()

class WindowLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks are shared by the whole process, so they are copied before the lock manager goes
    // in and put back after each test.
    saved_ = AfxWindowObjectHooks();
    InstallWindowLockManager();
  }
  void TearDown() override { AfxSetWindowObjectHooks(saved_); }

  // Makes a child window when a parent is given and a popup otherwise. The script object is set
  // before the window is created, and the caller holds the one reference to the result.
  ScriptWindow *Make(bool *gone, Bag *bag, HWND parent = nullptr, bool control = false) {
    auto *window = new ScriptWindow(gone, control);
    window->SetPropertyBag(bag);
    EXPECT_TRUE(window->CreateEx(0, AfxRegisterWndClass(0), "", parent ? WS_CHILD : WS_POPUP, 0, 0, 10, 10, parent,
                                 nullptr));
    return window;
  }

  WindowTestSession session_;
  CWndObjectHooks saved_;
};

// At rest the window and its bag each have a count of 1. While a handler runs, the dispatching
// stack holds one more reference on both, and it gives them back on return.
TEST_F(WindowLockTest, AWindowIsLockedExactlyWhileItsHandlerRuns) {
  bool windowGone = false, bagGone = false, plainGone = false;
  Bag bag(&bagGone);
  ScriptWindow *window = Make(&windowGone, &bag);
  ScriptWindow *plain = Make(&plainGone, nullptr);
  window->Run([&] {
    EXPECT_EQ(DispatchingDepth(), 1);
    EXPECT_EQ(window->count(), 2);
    EXPECT_EQ(bag.count(), 2);
    EXPECT_EQ(CountDispatchingFor(&bag), 1);
    // A nested message of a window without a script object pushes nothing.
    plain->Run([&] { EXPECT_EQ(DispatchingDepth(), 1); });
    // A nested message to the same window pushes a second entry, so the bag is counted twice while
    // the inner handler runs.
    window->Run([&] { EXPECT_EQ(CountDispatchingFor(&bag), 2); });
  });
  EXPECT_EQ(DispatchingDepth(), 0);
  EXPECT_EQ(window->count(), 1);
  EXPECT_EQ(bag.count(), 1);
  EXPECT_EQ(CountDispatchingFor(&bag), 0);
  delete plain;
  delete window;
  EXPECT_TRUE(windowGone);
}

// The count is 2 inside the handler, and the script's release takes it to 1, which is the stack's
// own reference. Returning from the handler drops that one and deletes the window, so the test
// must not delete it again.
TEST_F(WindowLockTest, TheStackKeepsAWindowAliveUntilItsHandlerReturns) {
  bool windowGone = false, bagGone = false;
  Bag bag(&bagGone);
  ScriptWindow *window = Make(&windowGone, &bag);
  window->Run([&] {
    window->Release();  // the script drops its reference from inside the handler
    EXPECT_FALSE(windowGone) << "the dispatching stack still holds it";
    EXPECT_EQ(window->count(), 1);
  });
  EXPECT_TRUE(windowGone) << "released when the handler returned";
  EXPECT_EQ(DispatchingDepth(), 0);
  EXPECT_EQ(bag.count(), 1) << "the bag got back the reference the stack took";
}

// Two windows are dispatching, one inside the other, when the inner one is deleted. Its entry is
// emptied but keeps its place, so the depth stays 2 until the inner handler returns.
TEST_F(WindowLockTest, AWindowDestroyedInItsHandlerLeavesANullEntryThatPopsNothing) {
  bool windowGone = false, bagGone = false, outerGone = false;
  Bag bag(&bagGone);
  Bag outerBag(&bagGone);
  ScriptWindow *outer = Make(&outerGone, &outerBag);
  ScriptWindow *window = Make(&windowGone, &bag);
  outer->Run([&] {
    window->Run([&] {
      delete window;
      EXPECT_EQ(DispatchingDepth(), 2) << "the entry stays, as null";
      EXPECT_EQ(CountDispatchingFor(&bag), 0);
      EXPECT_EQ(bag.count(), 1) << "the stack's reference on the bag was given back at once";
    });
    EXPECT_TRUE(windowGone);
    // These two checks would catch an inner return that took the outer window's entry in place of
    // the emptied one.
    EXPECT_EQ(DispatchingDepth(), 1);
    EXPECT_EQ(outer->count(), 2) << "the outer window is still locked";
  });
  EXPECT_EQ(DispatchingDepth(), 0);
  EXPECT_EQ(outer->count(), 1);
  EXPECT_EQ(outerBag.count(), 1);
  delete outer;
}

// Only the control is handling a message, yet the form's bag counts 1 as well, because a control
// stands for the window it lies in.
TEST_F(WindowLockTest, AFormControlCountsForItsOwnerWindowsBag) {
  bool formGone = false, controlGone = false, bagGone = false;
  Bag bag(&bagGone);
  Bag controlBag(&bagGone);
  ScriptWindow *form = Make(&formGone, &bag);
  ScriptWindow *control = Make(&controlGone, &controlBag, form->GetSafeHwnd(), true);
  control->Run([&] {
    EXPECT_EQ(CountDispatchingFor(&bag), 1);
    EXPECT_EQ(CountDispatchingFor(&controlBag), 1);
  });
  // The control goes first, since destroying the form's window would destroy its child windows
  // with it.
  delete control;
  delete form;
}

// The form holds the control and the plain window, and the control holds the inner window. Only
// the control answers the form control interface.
TEST_F(WindowLockTest, TheFocusedFormControlIsFoundFromTheFocusUpThroughItsParents) {
  bool gone[4] = {};
  ScriptWindow *form = Make(&gone[0], nullptr);
  ScriptWindow *control = Make(&gone[1], nullptr, form->GetSafeHwnd(), true);
  ScriptWindow *inner = Make(&gone[2], nullptr, control->GetSafeHwnd());
  ScriptWindow *plain = Make(&gone[3], nullptr, form->GetSafeHwnd());
  for (CWnd *window : {static_cast<CWnd *>(form), static_cast<CWnd *>(control), static_cast<CWnd *>(inner),
                       static_cast<CWnd *>(plain)})
    window->ShowWindow(SW_SHOW);
  // From the inner window the search climbs one step to the control. From the plain window it goes
  // on to the form, finds no control there either and ends with null.
  struct Case {
    CWnd *focus;
    CWnd *found;
  } cases[] = {{inner, control}, {control, control}, {plain, nullptr}, {form, nullptr}};
  for (const Case &c : cases) {
    ::SetFocus(c.focus->GetSafeHwnd());
    EXPECT_EQ(GetFocusedFormControl(), c.found);
  }
  ::SetFocus(nullptr);
  EXPECT_EQ(GetFocusedFormControl(), nullptr) << "nothing has the focus";
  delete inner;
  delete plain;
  delete control;
  delete form;
}

// A window whose lost focus fires its script object's onBlur.
class BlurWindow : public ScriptWindow {
 public:
  using ScriptWindow::ScriptWindow;

 protected:
  // The base class handler is not called here, because the helper runs the default processing
  // itself.
  void OnKillFocus(CWnd *) { FireBlurAfterKillFocus(*this); }
  DECLARE_MESSAGE_MAP()
};

// Naming ScriptWindow as the base keeps its run message working in this class.
BEGIN_MESSAGE_MAP(BlurWindow, ScriptWindow)
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

std::vector<ISupports *> blurred;

TEST_F(WindowLockTest, AWindowThatLosesTheFocusFiresOnBlurAtItsScriptObject) {
  // The installed hooks are copied and only the blur hook is replaced, so the lock manager's other
  // hooks stay in force. The fixture's TearDown undoes both.
  CWndObjectHooks hooks = AfxWindowObjectHooks();
  hooks.fireBlur = [](ISupports *object) { blurred.push_back(object); };
  AfxSetWindowObjectHooks(hooks);
  blurred.clear();
  bool windowGone = false, bagGone = false, plainGone = false;
  Bag bag(&bagGone);
  // The first pass has a script object and the second has none. Both windows gain and lose the
  // focus in the same way, so the single recorded entry can come only from the first.
  for (Bag *scriptObject : {&bag, static_cast<Bag *>(nullptr)}) {
    auto *window = new BlurWindow(scriptObject ? &windowGone : &plainGone);
    window->SetPropertyBag(scriptObject);
    ASSERT_TRUE(window->CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
    ::SetFocus(window->GetSafeHwnd());
    ::SetFocus(nullptr);
    delete window;
  }
  EXPECT_EQ(blurred, (std::vector<ISupports *>{&bag})) << "a window without a script object fires nothing";
}

class HelpHost : public DefaultRuntimeHost {
 public:
  // Records the request in place of opening help, so the test can read back both the command and
  // the topic.
  void ShowHelp(UINT command, ULONG_PTR data) override { requests.push_back({command, data}); }
  std::vector<std::pair<UINT, ULONG_PTR>> requests;
};

// The dialog is never opened: the helper only asks it for its topic number.
class TopicDialog : public CDialog {
 public:
  explicit TopicDialog(DWORD topic) : topic_(topic) {}
  DWORD GetHelpId() override { return topic_; }

 private:
  DWORD topic_;
};

TEST(WindowHelpers, ADialogsHelpOpensTheTopicItNamesAndNothingWithoutOne) {
  HelpHost host;
  IRuntimeHost *previous = SetRuntimeHost(&host);
  TopicDialog named(147), unnamed(0);
  HelpForDialog(named);
  HelpForDialog(unnamed);
  // The previous host comes back before the assertions, because a failing ASSERT leaves the test
  // at once and would leave the process pointing at a local object.
  SetRuntimeHost(previous);
  ASSERT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(host.requests[0].first, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(host.requests[0].second, 147u);
}

TEST(WindowHelpers, AModalDialogAskedForWhileARequestIsServedIsRefused) {
  WindowTestSession session;
  ServingWriter writer;
  SetHtmlWriter(&writer);
  InstallModalDialogRefusal();
  // The caption is what the test looks for later in the error output, to see that the refusal
  // names the dialog.
  TemplateBytes bytes(WS_POPUP | WS_CAPTION, 0, 0, 100, 50, "Refused");
  bytes.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 5, 5, 40, 14, IDOK, kButtonClass, "OK");
  testing::internal::CaptureStderr();
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, bytes.data(), nullptr, nullptr, 0), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Refused"), std::string::npos);
  // Between requests the dialog runs.
  writer.serving = false;
  // The dialog call below does not return until the dialog ends, so the step that ends it with 7
  // has to be in place beforehand.
  session.OnModal([&](HWND dialog) { EndDialog(dialog, 7); });
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, bytes.data(), nullptr, nullptr, 0), 7);
  // Both settings are process-wide and the writer is a local, so they are cleared before it goes
  // out of scope.
  SetModalRefusal(nullptr);
  SetHtmlWriter(nullptr);
}

// The frame covers x 700 to 1000 and y 100 to 400. A 200 by 100 dialog goes to x 700 + (300 - 200)
// / 2 = 750 and y 100 + (300 - 100) / 2 = 200. The one 400 wide would start at 650 and end at
// 1050, so the expected values hold for a screen between 950 and 1050 wide.
TEST(WindowHelpers, CenteringOnTheFrameStaysInsideTheScreen) {
  WindowTestSession session;
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  HWND frame = CreateWindowExA(0, "Static", "", WS_POPUP, 700, 100, 300, 300, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    bool withFrame;
    int width, height;
    POINT expected;
  } cases[] = {
      {true, 200, 100, {750, 200}},
      {true, 400, 100, {screenWidth - 400, 200}},
      {true, 2000, 1000, {0, 0}},
      {false, 200, 100, {(screenWidth - 2 - 200) / 2, (screenHeight - 2 - 100) / 2}},
  };
  for (const Case &c : cases) {
    SetFrameWindow(c.withFrame ? frame : nullptr);
    // The start at (5,5) matches none of the positions expected from the frame, so a dialog that
    // was not moved would show up.
    HWND dialog = CreateWindowExA(0, "Static", "", WS_POPUP, 5, 5, c.width, c.height, nullptr, nullptr, nullptr, nullptr);
    CenterWindowOnFrame(dialog);
    RECT box;
    GetWindowRect(dialog, &box);
    EXPECT_EQ(box.left, c.expected.x) << c.width;
    EXPECT_EQ(box.top, c.expected.y) << c.height;
    DestroyWindow(dialog);
  }
  SetFrameWindow(nullptr);
  DestroyWindow(frame);
}

TEST(WindowHelpers, TheWaitCursorComesAndGoes) {
  WindowTestSession session;
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  SetCursor(arrow);
  // ShowCursor returns the count after its change, so one less is the count before it. The next
  // call undoes the probe.
  const int base = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  {
    CHourGlass wait;
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    // The object has raised the count to base + 1 and this probe raises it once more. After the
    // block the same probe gives base + 1.
    EXPECT_EQ(ShowCursor(TRUE), base + 2) << "the show count went up by one";
    ShowCursor(FALSE);
  }
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_EQ(ShowCursor(TRUE), base + 1) << "and down again";
  ShowCursor(FALSE);
}

TEST(WindowHelpers, TheRangeCheckTakesBothBoundsAndReportsTheRange) {
  // The report text comes from the resources, so they must be loaded before the reporting call
  // below.
  ScopedResourceLibrary resources;
  // The values sit on and just outside both bounds of 1 to 10, which shows that each bound counts
  // as inside.
  struct Case {
    int32_t value;
    bool inside;
  } cases[] = {{0, false}, {1, true}, {5, true}, {10, true}, {11, false}};
  for (const Case &c : cases) EXPECT_EQ(CheckIntegerRange(1, 10, c.value, false, nullptr), c.inside) << c.value;
  // In this mode the message box writes its text to the error output, so the test can read it and
  // nothing waits for an answer.
  SetNonInteractiveMode(true);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(CheckIntegerRange(1, 10, 12, true, nullptr));
  std::string logged = testing::internal::GetCapturedStderr();
  SetNonInteractiveMode(false);
  EXPECT_NE(logged.find("Enter a value from 1 to 10."), std::string::npos) << logged;
}

TEST(WindowHelpers, DitheringAndTransparentDrawing) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The canvas is made from the screen's context, since one made from the new memory context would
  // be monochrome.
  HBITMAP canvas = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, 8, 8};
  DrawDitherRect(dc, all);
  const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
  // The pattern repeats every four rows, and bit 7 is the leftmost pixel. Row 0 is 0xAA, so x 0 is
  // shadow and x 1 face; row 2 is 0x55 and has them the other way round.
  const int rows[4] = {0xAA, 0x00, 0x55, 0x00};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(GetPixel(dc, x, y), (rows[y % 4] >> (7 - x)) & 1 ? shadow : face) << x << "," << y;

  // A strip of four pixels, two of them in the transparent colour.
  const COLORREF red = RGB(255, 0, 0), magenta = RGB(255, 0, 255), blue = RGB(0, 0, 255), grey = RGB(192, 192, 192);
  HDC source = CreateCompatibleDC(screen);
  HBITMAP strip = CreateCompatibleBitmap(screen, 4, 1);
  HGDIOBJ oldStrip = SelectObject(source, strip);
  const COLORREF pixels[4] = {red, magenta, blue, magenta};
  for (int x = 0; x < 4; ++x) SetPixel(source, x, 0, pixels[x]);
  // The strip must leave this context before the next call, which selects it into a context of its
  // own.
  SelectObject(source, oldStrip);
  // The four pixels land at x 2 to 5 on row 3, so source pixel 1, a magenta one, is read back at x
  // 3.
  DrawTransparentBitmap(dc, strip, grey, magenta, 2, 3, 4, 1, 0, 0, false);
  const COLORREF expected[4] = {red, grey, blue, grey};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(dc, 2 + x, 3), expected[x]) << x;
  // Hatched: the transparent pixels are hatching or background, never the
  // transparent colour, and the others stay.
  DrawTransparentBitmap(dc, strip, grey, magenta, 2, 4, 4, 1, 0, 0, true);
  EXPECT_EQ(GetPixel(dc, 2, 4), red);
  EXPECT_EQ(GetPixel(dc, 4, 4), blue);
  // Which of the two colours each pixel takes depends on where it falls in the hatch tile, so
  // either is accepted.
  for (int x : {3, 5}) {
    COLORREF c = GetPixel(dc, x, 4);
    EXPECT_TRUE(c == grey || c == GetSysColor(COLOR_BTNTEXT)) << std::hex << c;
  }

  EXPECT_EQ(GetDeviceColorCount(dc), 1u << (GetDeviceCaps(dc, BITSPIXEL) % 32));
  long double x = 0, y = 0;
  // The memory context takes its resolution from the screen, so both ratios are exactly 1.
  GetDeviceToScreenScale(dc, &x, &y);
  EXPECT_EQ(x, 1.0L);
  EXPECT_EQ(y, 1.0L);
  // The canvas has to leave the context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(strip);
  DeleteObject(canvas);
  DeleteDC(source);
  DeleteDC(dc);
  DeleteDC(screen);
}

}  // namespace

namespace {

TEST(WindowHelpers, TheDialogFontsAreSharedAndGoToEveryChild) {
  ScopedResourceLibrary resources;
  WindowTestSession session;
  HFONT dialogFont = GetStandardDialogFont();
  HFONT italic = GetDefaultItalicFont();
  ASSERT_NE(dialogFont, nullptr);
  EXPECT_EQ(GetStandardDialogFont(), dialogFont) << "made once";
  LOGFONTA shown{}, slanted{};
  GetObject(dialogFont, sizeof shown, &shown);
  GetObject(italic, sizeof slanted, &slanted);
  EXPECT_STREQ(shown.lfFaceName, "Arial");
  EXPECT_FALSE(shown.lfItalic);
  EXPECT_TRUE(slanted.lfItalic);
  HDC screen = GetDC(nullptr);
  // Adding 36, half of 72, rounds the size to whole pixels: at 96 dpi it is (960 + 36) / 72 = 13,
  // and the negative sign asks for character height, not cell height.
  EXPECT_EQ(shown.lfHeight, -(10 * GetDeviceCaps(screen, LOGPIXELSY) + 36) / 72) << "10 points";
  ReleaseDC(nullptr, screen);
  // A kind with no font behind it gives null.
  EXPECT_EQ(GetDefaultFont(4), nullptr);

  HWND dialog = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD, 0, 0, 100, 20, dialog, nullptr, nullptr, nullptr);
  HWND button = CreateWindowExA(0, "Button", "OK", WS_CHILD, 0, 30, 50, 20, dialog, nullptr, nullptr, nullptr);
  ApplyDialogFontToChildren(dialog);
  for (HWND w : {edit, button})
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)), dialogFont);
  // Destroying the dialog takes both child windows with it.
  DestroyWindow(dialog);
}

class DocumentTitleTest : public VolumeFixture {
 protected:
  void SetUp() override {
    VolumeFixture::SetUp();
    HKEY key = nullptr;
    // Only .txt is registered, so the table below can tell a known extension from an unknown one
    // such as .PCX.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".txt", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // The size counts the closing null: seven letters and one more make 8.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>("txtfile"), 8);
    RegCloseKey(key);
  }

  // The variable points the registry at a file in the fixture's temporary folder, so the key
  // written in SetUp stays within the test. It is a member, so it is set before SetUp runs.
  ScopedEnv registry{"VELMORA_REGISTRY", (tmp / "registry.reg").c_str()};
};

TEST_F(DocumentTitleTest, TheCaptionIsTheFilesTitleAndTheApplications) {
  const struct {
    const char *file;
    const char *caption;
  } cases[] = {
      {"C:\\APPS\\ORDERS.JS", "ORDERS.JS - Velmora"},
      {"D:report.rep", "report.rep - Velmora"},
      {"/home/u/notes.txt", "notes.txt - Velmora"},
      // Names that name no file: trimmed, a registered extension dropped.
      {"  DRAFT*.TXT ", "DRAFT* - Velmora"},
      {"DRAFT*.PCX", "DRAFT*.PCX - Velmora"},
      {"", " - Velmora"},
  };
  for (const auto &c : cases) EXPECT_STREQ(FormatDocumentTitle("Velmora", c.file), c.caption) << c.file;
  // Four bytes cannot hold ORDERS.JS, whose nine characters and closing null need 10. The positive
  // answer is the other way into the caption's fallback.
  char title[4];
  EXPECT_EQ(GetFileTitleA("C:\\ORDERS.JS", title, sizeof title), 10) << "the size needed";
}

}  // namespace
