// The code editor on a real X server (a private Xvfb, see
// platform/x11/run_under_xvfb.sh), read back from the server as a
// screenshot would: the caret shows where the insertion point is, blinks
// with the clock and goes while the display's focus is elsewhere; rows the
// view scrolls into view show at once, as a full repaint draws them.
#include <poll.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings_test_support.h"
#include "ide/editor/code_editor_frame.h"
#include "ide/editor/editor_host.h"
#include "ide/editor/editor_test_fixture.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/mfc/resource_handle.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/caret.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/x11/testing/server_pixels.h"
#include "platform/x11/x11_display.h"
#include "script/compiler/code_editor_link.h"
#include "tests/support/platform/temp_dir.h"

namespace editor {
namespace {

// The tolerance of the window pictures: fonts may round a little
// differently on another machine. What the caret adds is checked exactly
// beside it, against the window layer's own picture.
constexpr GoldenTolerance kWindowPictures{8, 0.01};

bool Same(const Surface &a, const Surface &b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.Get(x, y) != b.Get(x, y)) return false;
  return true;
}

class CodeEditorOnX11 : public SettingsFileTest {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: these tests run under run_under_xvfb.sh";
    SettingsFileTest::SetUp();
    peer_ = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(peer_));
    std::string error;
    display_ = X11Display::Open(nullptr, &error);
    ASSERT_TRUE(display_) << error;
    AttachDisplayBackEnd(display_.get());
    library_ = LoadLibraryA("velm0009");
    ASSERT_NE(library_, nullptr);
    AfxSetResourceHandle(library_);
    ASSERT_TRUE(StartEditorHost());
    InstallCodeEditor();
    frame_ = new CMDIFrameWnd;
    ASSERT_TRUE(frame_->LoadFrame(999, WS_OVERLAPPEDWINDOW));
    frame_->MoveWindow(40, 40, 520, 330, TRUE);
    frame_->ShowWindow(SW_SHOW);
    app.m_pMainWnd = frame_;
  }
  void TearDown() override {
    if (frame_) {
      app.m_pMainWnd = nullptr;
      frame_->DestroyWindow();
      session_.Pump();
      UninstallCodeEditor();
      StopEditorHost();
      AfxSetResourceHandle(nullptr);
    }
    if (display_) {
      display_->Present();
      AttachDisplayBackEnd(nullptr);
      display_.reset();
    }
    if (peer_) xcb_disconnect(peer_);
  }

  // Opens the text in a script editor filling the frame, and waits until
  // the server shows it with the display's focus on it.
  CScrivEditor *Open(const std::string &text) {
    WriteBehind("Editor", "Position", "0 0 400 200");
    const std::string name = WindowsName(files_.write("shown.js", text));
    EXPECT_NE(::OpenEditorWindow(name.c_str(), 0, kEditorKindScript, 1), kEditorNotOpened);
    auto *editor = dynamic_cast<CEditor *>(frame_->MDIGetActive());
    if (!editor) return nullptr;
    CScrivEditor *view = editor->View();
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == view->m_hWnd && Shown(view->m_hWnd, true); }));
    return view;
  }

  // Keeps the window layer and the display going until `done`. The clock
  // stands still meanwhile: only the test moves it.
  bool PumpUntil(const std::function<bool()> &done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      session_.Pump();
      display_->Present();
      if (done()) return true;
      pollfd wait{display_->EventDescriptor(), POLLIN, 0};
      poll(&wait, 1, 10);
      display_->Dispatch();
    }
    return done();
  }

  // The window's pixels as the server shows them, cut from its top-level
  // window's X window.
  std::unique_ptr<Surface> OnServer(HWND hwnd) {
    HWND top = GetAncestor(hwnd, GA_ROOT);
    RECT outer, inner;
    GetWindowRect(top, &outer);
    GetWindowRect(hwnd, &inner);
    const int width = inner.right - inner.left, height = inner.bottom - inner.top;
    const std::vector<uint32_t> pixels = ServerPixels(peer_, display_->XWindowOf(top), inner.left - outer.left,
                                                      inner.top - outer.top, width, height);
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return nullptr;
    auto picture = std::make_unique<Surface>(width, height, SurfaceFormat::Rgb32);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) picture->Set(x, y, pixels[static_cast<size_t>(y * width + x)]);
    return picture;
  }
  // Whether the server shows the window as the window layer drew it, with
  // the caret or without.
  bool Shown(HWND hwnd, bool caret) {
    std::unique_ptr<Surface> shown = OnServer(hwnd);
    return shown && Same(*shown, *CaptureWindow(hwnd, caret));
  }
  // Waits until the server shows the window so, then compares that picture
  // with the golden one.
  void ExpectShownAsGolden(HWND hwnd, bool caret, const std::string &golden) {
    ASSERT_TRUE(PumpUntil([&] { return Shown(hwnd, caret); })) << golden << (caret ? " with" : " without")
                                                                << " the caret";
    ExpectGolden(*OnServer(hwnd), "ide/editor/testdata/" + golden, kWindowPictures);
  }

  WindowTestSession session_;
  std::unique_ptr<X11Display> display_;
  xcb_connection_t *peer_ = nullptr;
  HMODULE library_ = nullptr;
  CMDIFrameWnd *frame_ = nullptr;
  TempDir files_;
};

// Typing shows the caret after what was typed; it blinks at the system
// rate, and a key shows it again at once.
TEST_F(CodeEditorOnX11, TheCaretFollowsTheTextAndBlinks) {
  CScrivEditor *view = Open("var a = 1\r\nvar b = 2\r\n");
  ASSERT_NE(view, nullptr);
  const HWND hwnd = view->m_hWnd;
  ExpectShownAsGolden(hwnd, true, "x11_caret_start.png");
  POINT first{}, now{};
  GetCaretPos(&first);
  session_.Key(VK_END);
  ExpectShownAsGolden(hwnd, true, "x11_caret_line_end.png");
  GetCaretPos(&now);
  EXPECT_EQ(now.x - first.x, 9 * view->CharWidth()) << "after the line's nine characters";
  session_.Key(VK_DOWN);
  session_.Key(VK_HOME);
  session_.Type("// ");
  ExpectShownAsGolden(hwnd, true, "x11_caret_typed.png");
  GetCaretPos(&now);
  EXPECT_EQ(now.x - first.x, 3 * view->CharWidth());
  EXPECT_GT(now.y, first.y) << "on the second row";

  const UINT rate = GetCaretBlinkTime();
  session_.Advance(rate);
  EXPECT_TRUE(PumpUntil([&] { return Shown(hwnd, false); })) << "off for the blink's second phase";
  session_.Advance(rate);
  EXPECT_TRUE(PumpUntil([&] { return Shown(hwnd, true); })) << "and on again";
  session_.Advance(rate);
  ASSERT_TRUE(PumpUntil([&] { return Shown(hwnd, false); }));
  session_.Key(VK_RIGHT);
  EXPECT_TRUE(PumpUntil([&] { return Shown(hwnd, true); })) << "a key shows it at once";
}

// The caret goes while another program has the display's focus, and comes
// back with it, though the window layer's focus never moved.
TEST_F(CodeEditorOnX11, TheCaretGoesWithTheDisplaysFocus) {
  CScrivEditor *view = Open("text\r\n");
  ASSERT_NE(view, nullptr);
  const HWND hwnd = view->m_hWnd;
  xcb_set_input_focus(peer_, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
  xcb_flush(peer_);
  EXPECT_TRUE(PumpUntil([&] { return Shown(hwnd, false); }));
  session_.Advance(GetCaretBlinkTime() * 2);
  EXPECT_TRUE(PumpUntil([&] { return Shown(hwnd, false); })) << "not in any blink phase";
  EXPECT_EQ(GetFocus(), hwnd);
  xcb_set_input_focus(peer_, XCB_INPUT_FOCUS_NONE, display_->XWindowOf(frame_->m_hWnd), XCB_CURRENT_TIME);
  xcb_flush(peer_);
  EXPECT_TRUE(PumpUntil([&] { return Shown(hwnd, true); }));
}

// Down and Shift+Down past the last row: the server shows the rows that
// came into view at once, the same picture a full repaint then gives.
TEST_F(CodeEditorOnX11, RowsScrolledIntoViewShowAtOnce) {
  std::string text;
  for (int line = 1; line <= 30; ++line) text += "var line" + std::to_string(line) + " = " + std::to_string(line) + "\r\n";
  CScrivEditor *view = Open(text);
  ASSERT_NE(view, nullptr);
  const HWND hwnd = view->m_hWnd;
  for (bool shift : {false, true}) {
    SCOPED_TRACE(shift ? "Shift+Down" : "Down");
    const std::initializer_list<BYTE> held = shift ? std::initializer_list<BYTE>{VK_SHIFT} : std::initializer_list<BYTE>{};
    for (int step = 0; step < view->VisibleRows() + 2; ++step) session_.Key(VK_DOWN, held);
    ASSERT_TRUE(PumpUntil([&] { return Shown(hwnd, true); }));
    const std::unique_ptr<Surface> scrolled = OnServer(hwnd);
    ExpectGolden(*scrolled, std::string("ide/editor/testdata/x11_scrolled_") + (shift ? "block" : "cursor") + ".png",
                 kWindowPictures);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    ASSERT_TRUE(PumpUntil([&] { return Shown(hwnd, true); }));
    EXPECT_TRUE(Same(*OnServer(hwnd), *scrolled)) << "a full repaint shows the same";
  }
}

}  // namespace
}  // namespace editor
