// The image viewer window as a user meets it: a picture opens in a window
// fitted to it, what cannot be shown opens nothing, drops and commands
// change the picture only when they should, and Esc, the close timer and
// the bound table's closing end the window.
#include "images/viewer/image_wnd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/file_name.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/settings_store.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/drop_files.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "images/testing_bitmaps.h"
#include "images/viewer/viewer_install.h"
#include "objects/application_object.h"
#include "objects/image_viewer_opener.h"
#include "objects/sys_objects.h"
#include "foundation/name_table.h"
#include "server/form_window.h"
#include "server/server_install.h"
#include "shell/frames/system_edit.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/absent_application.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Opens viewers on bitmaps of known size and reads back what a user would notice: client size,
// caption, pixels, scroll position, error numbers and the count of form windows. The fixture
// writes two pictures before each test, Open shows one, and drops or WM_COMMAND messages replace
// it. The width tells which picture is held: 300 for the first, 40 for the second, 4 for the
// pasted one. Posted messages and drops take effect when the session pumps, so tests pump before
// they check them.
std::string Caption(HWND window) {
  char text[256] = "";
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}

// A menu item that keeps what the update handler said.
class RecordingCommandItem : public CCmdUI {
 public:
  void Enable(BOOL on) override { enabled = on != FALSE; }
  // Starts true, so a false value later proves that the update handler ran and refused the
  // command.
  bool enabled = true;
};

class ImageViewerWindow : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    picture = (dir / "photo.bmp");
    // The left half is red and the right half blue, so a captured pixel tells which part of the
    // picture is on show.
    WriteSplitBmp(picture, 300, 200, 0xFF0000, 0x0000FF);
    other = (dir / "other.bmp");
    // Both halves have the same colour, which makes this one plain green.
    WriteSplitBmp(other, 40, 20, 0x00FF00, 0x00FF00);
  }
  void TearDown() override {
    // Closes whatever viewers a test left open, and lets their messages run before the script
    // runtime is taken down.
    CloseAllFormWindows();
    session.Pump();
    ScriptRuntimeTest::TearDown();
  }

  CImageWnd *Open(const std::string &file) {
    // The descriptor only points at the characters of `file`. A null result means that the file
    // could not be shown.
    const ImageSourceDescriptor source{0, file.c_str()};
    return OpenImageViewerWindow(false, &source, nullptr, file.c_str(), false);
  }

  // Drops the names on the middle of the window's client area; the window
  // that took them, or null.
  HWND Drop(CImageWnd *window, std::vector<const char *> names) {
    RECT client{};
    ::GetClientRect(window->m_hWnd, &client);
    // For a client area of 300 by 200 this is the point 150, 100, which is then turned into screen
    // coordinates for the delivery. The return value only tells which window accepted the drop;
    // the files are handled at the next pump.
    POINT point{client.right / 2, client.bottom / 2};
    ::ClientToScreen(window->m_hWnd, &point);
    return DeliverFileDrop(point, names.data(), static_cast<int>(names.size()));
  }

  WindowTestSession session;
  TempDir dir;
  std::string picture, other;
};

TEST_F(ImageViewerWindow, APictureOpensInAWindowFittedToIt) {
  const int32_t before = FormWindowCount();
  CImageWnd *window = Open(picture);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(FormWindowCount(), before + 1);
  session.Pump();
  RECT client{};
  ::GetClientRect(window->m_hWnd, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);
  EXPECT_NE(Caption(window->m_hWnd).find("photo"), std::string::npos) << Caption(window->m_hWnd);
  EXPECT_TRUE(window->IsCommandEnabled(kSaveImageAsCommand));
  // The golden image is compared after the pump, when the picture has been painted.
  ExpectGolden(*CaptureWindow(window->m_hWnd), "images/viewer/testdata/viewer_photo.png");
}

// A picture smaller than the window's frame: the window is no narrower
// than a window can be, and its client area is as high as the picture.
TEST_F(ImageViewerWindow, ASmallPictureKeepsItsHeight) {
  const std::string small = dir / "small.bmp";
  WriteSplitBmp(small, 9, 5, 0xFF0000, 0x0000FF);
  CImageWnd *window = Open(small);
  ASSERT_NE(window, nullptr);
  session.Pump();
  RECT client{}, outer{};
  ::GetClientRect(window->m_hWnd, &client);
  ::GetWindowRect(window->m_hWnd, &outer);
  EXPECT_EQ(client.bottom, 5);
  // At 9 pixels the picture is narrower than the system's smallest window, so the outer width is
  // checked against that limit and the client width is not expected to be 9.
  EXPECT_EQ(outer.right - outer.left, ::GetSystemMetrics(SM_CXMINTRACK));
}

// Without size-to-fit the picture shows at its own size from the top left,
// with bars over what does not fit; a picture that fits needs none.
TEST_F(ImageViewerWindow, WithoutSizeToFitALargePictureScrollsAtItsOwnSize) {
  CWinApp app;
  // The setting has to be in place before the viewer opens; the picture then reports alignment 1.
  const std::string ini = dir.write("VELMO.INI", "[ImageViewer]\nSizeToFit=0\n");
  ASSERT_TRUE(SetProfileFileName(ini.c_str()));
  const std::string large = dir / "large.bmp";
  WriteSplitBmp(large, 2400, 1800, 0xFF0000, 0x0000FF);
  CImageWnd *window = Open(large);
  ASSERT_NE(window, nullptr);
  session.Pump();
  CViewerImage &image = window->Image();
  HWND child = image.m_hWnd;
  EXPECT_EQ(image.GetImageAlignment(), 1);
  // The bars belong to the picture child, so the styles are read from it and not from the viewer
  // window.
  const LONG_PTR style = ::GetWindowLongPtrA(child, GWL_STYLE);
  EXPECT_NE(style & WS_HSCROLL, 0);
  EXPECT_NE(style & WS_VSCROLL, 0);
  RECT client{};
  ::GetClientRect(child, &client);
  int low = -1, high = -1;
  ::GetScrollRange(child, SB_HORZ, &low, &high);
  EXPECT_EQ(low, 0);
  // With a client area 1000 pixels wide, for example, the range would run from 0 to 1400. The
  // client size was read with the bars already shown.
  EXPECT_EQ(high, 2400 - client.right) << "the bar covers the part beyond the window";
  ::GetScrollRange(child, SB_VERT, &low, &high);
  EXPECT_EQ(high, 1800 - client.bottom);
  EXPECT_EQ(CaptureWindow(child)->Get(5, 5), 0xFF0000u) << "the picture's own top left";
  // The steps build on each other, each starting where the one before left the picture. With a
  // client area of 1000 by 700, x goes to 1000 by a page and back to 900 by a line, y stops at
  // 1100 although the thumb asks for 30000, then x goes to its end at 1400 and a further line
  // leaves it there. The first step needs a client area no wider than 1200, or the page would be
  // cut short by the end of the range.
  struct Step {
    UINT message;
    WPARAM request;
    LONG x, y;
  } const steps[] = {
      {WM_HSCROLL, SB_PAGEDOWN, client.right, 0},
      {WM_HSCROLL, SB_LINEUP, client.right - client.right / 10, 0},
      {WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30000), client.right - client.right / 10, 1800 - client.bottom},
      {WM_HSCROLL, SB_BOTTOM, 2400 - client.right, 1800 - client.bottom},
      {WM_HSCROLL, SB_LINEDOWN, 2400 - client.right, 1800 - client.bottom},
  };
  for (const Step &step : steps) {
    ::SendMessageA(child, step.message, step.request, 0);
    const POINT origin = image.Viewer()->Origin();
    EXPECT_EQ(origin.x, step.x) << step.request;
    EXPECT_EQ(origin.y, step.y) << step.request;
    // The bar's thumb must agree with the picture's origin in the direction just scrolled.
    EXPECT_EQ(::GetScrollPos(child, step.message == WM_HSCROLL ? SB_HORZ : SB_VERT),
              step.message == WM_HSCROLL ? step.x : step.y);
  }
  session.Pump();
  // The colours meet at x = 1200. With the origin at 2400 less the client width, at least 1200
  // here, pixel 5 of the window falls in the blue half.
  EXPECT_EQ(CaptureWindow(child)->Get(5, 5), 0x0000FFu) << "scrolled to the right half";
  // A picture that fits takes the bars away and starts at its corner.
  ASSERT_EQ(window->LoadFileIntoWindow(other.c_str(), "other.bmp"), 1);
  session.Pump();
  EXPECT_EQ(::GetWindowLongPtrA(child, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
  EXPECT_EQ(image.Viewer()->Origin().x, 0);
  EXPECT_EQ(CaptureWindow(child)->Get(5, 5), 0x00FF00u);
  SetProfileFileName("");
}

TEST_F(ImageViewerWindow, WhatCannotBeShownOpensNoWindow) {
  const std::string text = (dir / "notes.bmp");
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // viewer tries to read it.
  std::ofstream(text) << "not a picture at all";
  for (const std::string &file : {(dir / "missing.bmp"), text}) {
    SCOPED_TRACE(file);
    const int32_t before = FormWindowCount();
    // A new scope for each file starts the count of message boxes afresh, so exactly one box is
    // expected each time.
    ErrorHostScope<> hosts;
    EXPECT_EQ(Open(file), nullptr);
    EXPECT_EQ(FormWindowCount(), before);
    EXPECT_EQ(hosts.presenter.boxes, 1) << "the reader tells why";
  }
}

TEST_F(ImageViewerWindow, DropsTakeOneFileAndOnlyWhileWritable) {
  CImageWnd *window = Open(picture);
  ASSERT_NE(window, nullptr);
  const std::string hidden = (dir / ".hidden.bmp");
  WriteSplitBmp(hidden, 10, 10, 0, 0);
  struct Case {
    const char *what;
    std::vector<const char *> names;
  } refused[] = {
      {"two files", {other.c_str(), picture.c_str()}},
      {"a name beginning with a dot", {".hidden.bmp"}},
  };
  for (const Case &c : refused) {
    SCOPED_TRACE(c.what);
    // The window accepts these drops like any other. The refusal comes only when the pump lets it
    // look at the names, which is why the error is caught around the pump.
    ASSERT_EQ(Drop(window, c.names), window->m_hWnd);
    EXPECT_EQ(RaisedError([&] { session.Pump(); }), kImageDropError);
    EXPECT_EQ(window->Image().GetImageSize().cx, 300) << "the picture stays";
  }
  ASSERT_EQ(Drop(window, {other.c_str()}), window->m_hWnd);
  EXPECT_EQ(RaisedError([&] { session.Pump(); }), 0);
  EXPECT_EQ(window->Image().GetImageSize().cx, 40);
  EXPECT_NE(Caption(window->m_hWnd).find("other"), std::string::npos) << Caption(window->m_hWnd);

  EXPECT_EQ(static_cast<IMemoEditor *>(window)->GetKind(), 1);
  static_cast<IMemoEditor *>(window)->SetReadOnly(true);
  // Null means that no window took the drop, so the pump after it has nothing to load and the
  // width stays at 40.
  EXPECT_EQ(Drop(window, {picture.c_str()}), nullptr) << "a read-only viewer takes no files";
  session.Pump();
  EXPECT_EQ(window->Image().GetImageSize().cx, 40);
  // Menu items ask through the command route.
  for (auto [command, enabled] : {std::pair{kOpenImageFileCommand, false}, std::pair{kEditPasteCommand, false},
                                  std::pair{kSaveImageAsCommand, true}}) {
    RecordingCommandItem item;
    item.m_nID = command;
    // DoUpdate sends the item through the window's message map and returns true only if a handler
    // was found. The handler reads the command from `m_nID`, so that is set first.
    EXPECT_TRUE(item.DoUpdate(window, FALSE)) << command;
    EXPECT_EQ(item.enabled, enabled) << command;
  }
}

TEST_F(ImageViewerWindow, PropertiesAreNotAvailable) {
  CImageWnd *window = Open(picture);
  ASSERT_NE(window, nullptr);
  for (UINT command : {kImagePropertiesCommand, kImagePropertiesMenuCommand}) {
    // SendMessage runs the handler before it returns, so the error is raised inside the captured
    // call without a pump.
    EXPECT_EQ(RaisedError([&] { ::SendMessageA(window->m_hWnd, WM_COMMAND, command, 0); }),
              kImagePropertiesUnavailableError);
  }
  EXPECT_TRUE(::IsWindow(window->m_hWnd));
}

TEST_F(ImageViewerWindow, EscTimerAndTheBoundTableCloseIt) {
  struct Case {
    const char *what;
    // A plain function pointer takes only lambdas without captures, so the window and the session
    // are passed as arguments.
    void (*close)(CImageWnd *, WindowTestSession &);
  } cases[] = {
      {"Esc", [](CImageWnd *w, WindowTestSession &s) { ::PostMessageA(w->m_hWnd, WM_CHAR, 27, 0); s.Pump(); }},
      {"the close timer", [](CImageWnd *w, WindowTestSession &s) { w->CloseAfter(2); s.Advance(2500); }},
      {"the bound table closed",
       [](CImageWnd *w, WindowTestSession &s) { ::SendMessageA(w->m_hWnd, kBoundTableClosedMessage, 0, 0); s.Pump(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t before = FormWindowCount();
    CImageWnd *window = Open(picture);
    ASSERT_NE(window, nullptr);
    // Kept aside because the viewer is deleted with its window; after `close` only this handle may
    // be used.
    const HWND handle = window->m_hWnd;
    c.close(window, session);
    EXPECT_FALSE(::IsWindow(handle));
    EXPECT_EQ(FormWindowCount(), before) << "the viewer went with its window";
  }
  // Another character leaves it open.
  CImageWnd *window = Open(picture);
  ASSERT_NE(window, nullptr);
  ::PostMessageA(window->m_hWnd, WM_CHAR, 'a', 0);
  // The same message with another character shows that it is code 27, not WM_CHAR as such, that
  // closes the viewer.
  session.Pump();
  EXPECT_TRUE(::IsWindow(window->m_hWnd));
}

// File dialogs that answer with a set name (or cancel when it is empty)
// and count how often they were asked.
class AnsweringFileDialogs : public IFileNameDialogs {
 public:
  // Installs itself for as long as it lives and puts the earlier dialogs back when destroyed, so a
  // local object covers one test.
  AnsweringFileDialogs() : previous_(SetFileNameDialogs(this)) {}
  ~AnsweringFileDialogs() override { SetFileNameDialogs(previous_); }
  bool ShowFileDialog(CFileName &name, const char *, const char *, const char *, int, const int *, int) override {
    ++asked;
    // On the cancel path `name` is left untouched, but the question has already been counted.
    if (answer.empty()) return false;
    name = answer.c_str();
    return true;
  }
  const char *PromptForFileName(CFileName &, UINT, int, DWORD) override { return nullptr; }

  std::string answer;
  int asked = 0;

 private:
  IFileNameDialogs *previous_;
};

// A 4 x 2 24-bit DIB on the clipboard.
void PutDibOnClipboard() {
  // DIB rows are padded to a multiple of four bytes. Four pixels of three bytes make 12, and (12 +
  // 3) & ~3 is 12 again, so no padding is added here.
  const size_t row = (4 * 3 + 3) & ~3;
  // GHND gives movable memory, which the clipboard requires, filled with zeros, so the pixels are
  // black. The size is 40 bytes of header and two rows of 12, 64 in all.
  HGLOBAL block = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + row * 2);
  *static_cast<BITMAPINFOHEADER *>(GlobalLock(block)) = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  GlobalUnlock(block);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // Once this succeeds the system owns the block, so it is neither freed nor used here again.
  ASSERT_TRUE(SetClipboardData(CF_DIB, block));
  CloseClipboard();
}

TEST_F(ImageViewerWindow, CommandsChangeThePictureOnlyWhileWritable) {
  CImageWnd *window = Open(picture);
  ASSERT_NE(window, nullptr);
  AnsweringFileDialogs dialogs;
  // Gives the number of the run-time error that the command raised, or 0 when it raised none.
  auto command = [&](UINT id) { return RaisedError([&] { ::SendMessageA(window->m_hWnd, WM_COMMAND, id, 0); }); };
  PutDibOnClipboard();

  // The clipboard already holds a picture and the dialogs have an answer ready, so being read-only
  // is what stops both commands. `asked` staying 0 shows that the open command gives up before it
  // shows a dialog.
  static_cast<IMemoEditor *>(window)->SetReadOnly(true);
  dialogs.answer = other;
  EXPECT_EQ(command(kOpenImageFileCommand), 0);
  EXPECT_EQ(command(kEditPasteCommand), 0);
  EXPECT_EQ(dialogs.asked, 0) << "a read-only viewer asks for no file";
  EXPECT_EQ(window->Image().GetImageSize().cx, 300);

  static_cast<IMemoEditor *>(window)->SetReadOnly(false);
  EXPECT_EQ(command(kOpenImageFileCommand), 0);
  EXPECT_EQ(window->Image().GetImageSize().cx, 40);
  EXPECT_NE(Caption(window->m_hWnd).find("other"), std::string::npos) << Caption(window->m_hWnd);

  EXPECT_EQ(command(kEditPasteCommand), 0);
  // The width of the DIB on the clipboard; a pasted picture has no file, so the caption changes as
  // well.
  EXPECT_EQ(window->Image().GetImageSize().cx, 4);
  EXPECT_TRUE(window->IsPasted());
  EXPECT_NE(Caption(window->m_hWnd).find("Untitled"), std::string::npos) << Caption(window->m_hWnd);

  // Save as: the saved file becomes the viewer's; a name that cannot be
  // written raises 1 and keeps the picture.
  dialogs.answer = dir / "saved.bmp";
  EXPECT_EQ(command(kImageSaveAsDialogCommand), 0);
  EXPECT_FALSE(window->IsPasted());
  EXPECT_NE(Caption(window->m_hWnd).find("saved"), std::string::npos) << Caption(window->m_hWnd);
  // The reader now holds the full path of the saved file, while the caption is only searched for
  // its name.
  EXPECT_STREQ(window->Image().Reader().Name(), dialogs.answer.c_str());
  session.Pump();
  dialogs.answer = dir / "no such folder/saved.bmp";
  EXPECT_EQ(command(kImageSaveAsDialogCommand), 1);
  // The saved file was the pasted picture, so the width is still 4 after the failed save.
  EXPECT_EQ(window->Image().GetImageSize().cx, 4);
}

// An application whose `_sys.images` is the real one.
class ImagesApplication : public AbsentApplication {
 public:
  // Gives up the reference that NewSysImages returned and this object held.
  ~ImagesApplication() override { images->Release(); }
  ISupports *GetImages() override { return images; }
  ISupports *images = NewSysImages();
};

TEST_F(ImageViewerWindow, RunShowsTheFileInAViewer) {
  ImagesApplication application;
  SetApplicationObject(&application);
  ISupports *face = GetApplicationObject();
  // The script below reaches the application through the `_sys` variable, so the variable must
  // hold it before Run is called. The reference from GetApplicationObject is released after that.
  CVar::SetObject(*GetNameEntry(LookupName("_sys")).variable, face);
  face->Release();
  InstallImageViewer();
  const int32_t before = FormWindowCount();
  EXPECT_EQ(Run("? _sys.images.run(\"" + picture + "\")"), "true\n");
  ASSERT_EQ(FormWindowCount(), before + 1);
  // The index equals the old count because the new viewer comes last in the list. The cast gives
  // null if some other kind of form window was opened.
  auto *window = dynamic_cast<CImageWnd *>(GetFormWindowAt(before));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Image().GetImageSize().cx, 300);
  // A missing file opens nothing and says so.
  const std::string shown = Run("? _sys.images.run(\"" + (dir / "missing.bmp") + "\")");
  // Still one more than at the start: the first viewer stays open and the missing file adds none.
  EXPECT_EQ(FormWindowCount(), before + 1) << shown;
  SetImageViewerOpener(nullptr);
  CloseAllFormWindows();
  // `application` is a local, so the variable and the global pointer must both let go of it before
  // the test returns.
  CVar::Clear(*GetNameEntry(LookupName("_sys")).variable);
  SetApplicationObject(nullptr);
}

}  // namespace
