// Cursors and the pointer: shared standard cursors, cursors made from planes,
// the show counter, the confined pointer, and the class cursor that the
// default WM_SETCURSOR answer sets over a window's client area.
#include "platform/win32/user/cursor.h"

#include <gtest/gtest.h>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"

namespace {

// Checks the cursor calls through their public results: handle sharing and destruction, the
// counter and confinement, and the class cursor set by a mouse move. The pointer state is shared
// by the whole process, so the second test brings the counter back to 0 and frees the clip. The
// tests that move the pointer hold a WindowTestSession and pump it before reading the result.
TEST(Cursor, StandardCursorsAreSharedAndMadeCursorsKeepTheirPlanes) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow) << "one shared handle";
  EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), arrow);
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_TRUE(DestroyCursor(arrow)) << "shared cursors stay";
  CursorShape shape{};
  ASSERT_TRUE(GetCursorShape(arrow, &shape));

  // A row of 16 pixels takes two bytes, so two rows need four in each plane.
  const BYTE andPlane[] = {0xFF, 0x00, 0x0F, 0x00}, xorPlane[] = {0x00, 0x00, 0xF0, 0x00};
  HCURSOR made = CreateCursor(nullptr, 1, 0, 16, 2, andPlane, xorPlane);
  ASSERT_TRUE(GetCursorShape(made, &shape));
  EXPECT_EQ(shape.hotSpot.x, 1);
  EXPECT_EQ(shape.size.cy, 2);
  EXPECT_EQ(shape.xorPlane, (std::vector<BYTE>{0x00, 0x00, 0xF0, 0x00}));
  // Made current first, so that the destruction below has something to clear.
  SetCursor(made);
  EXPECT_EQ(GetCursor(), made);
  EXPECT_TRUE(DestroyCursor(made));
  EXPECT_EQ(GetCursor(), nullptr) << "a destroyed cursor is no longer current";
  EXPECT_FALSE(DestroyCursor(made));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
  EXPECT_EQ(SetCursor(made), nullptr);
}

TEST(Cursor, TheShowCounterAndTheConfinedPointer) {
  WindowTestSession session;
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);

  RECT surface{100, 100, 300, 200};
  ASSERT_TRUE(ClipCursor(&surface));
  SetCursorPos(50, 500);
  // SetCursorPos only queues the move; the position is read after the queue has run.
  session.Pump();
  POINT p{};
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 199) << "right and bottom edges are outside";
  RECT clip{};
  GetClipCursor(&clip);
  EXPECT_EQ(clip.right, 300);
  ClipCursor(nullptr);
  GetClipCursor(&clip);
  EXPECT_EQ(clip.right, 1024);
  // Wholly off the 1024-wide screen, so nothing is left after clipping and the call must fail.
  RECT outside{2000, 2000, 2100, 2100};
  EXPECT_FALSE(ClipCursor(&outside));
}

TEST(Cursor, TheDefaultAnswerToSetCursorShowsTheClassCursor) {
  WindowTestSession session;
  MessageRecorder recorder;
  HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM);
  WNDCLASSA wc{};
  wc.lpfnWndProc = MessageRecorder::Procedure;
  wc.hCursor = beam;
  wc.lpszClassName = "VelmoraBeam";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND hwnd = CreateWindowExA(0, "VelmoraBeam", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
  // Clears the cursor so that the beam found at the end must have been set by the mouse move.
  SetCursor(nullptr);
  // Inside the 100 by 100 popup, which has no border, so the point lies in its client area.
  SetCursorPos(50, 50);
  session.Pump();
  EXPECT_EQ(GetCursor(), beam);
  // The window goes first, since a class with live windows cannot be unregistered.
  DestroyWindow(hwnd);
  UnregisterClassA("VelmoraBeam", nullptr);
}

}  // namespace
