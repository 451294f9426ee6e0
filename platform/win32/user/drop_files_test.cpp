/*
 * Tests reading a drop block directly, then the whole way from a posted WM_DROPFILES to a window
 * that unpacks it. The receiving window procedure stores what it got in variables shared by the
 * delivery tests, so each of those clears the names first and pumps the queue before looking. A
 * block is freed once, by the test that reads it directly or by the window that receives it.
 */
#include "platform/win32/user/drop_files.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/testing/drop_source.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/hit_test.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include <vector>

namespace {

// The buffer starts with text so that a call that copies nothing is noticed: it answers 0 while
// strlen still finds 9. The room must not exceed the buffer's 260 bytes.
std::string NameAt(HDROP drop, UINT index, UINT room = 260) {
  char buffer[260] = "untouched";
  const UINT copied = DragQueryFileA(drop, index, buffer, room);
  EXPECT_EQ(copied, strlen(buffer));
  return buffer;
}

TEST(DropFiles, TheNamesOfADropAreCountedMeasuredAndCopied) {
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "ANSI");
    // Both layouts must give the same answers; the byte 0xE9 checks that a character outside ASCII
    // survives the conversion from wide names.
    HDROP drop = MakeDropBlock({"/tmp/a.js", "/home/b caf\xE9.txt"}, POINT{3, 4}, wide);
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
    // "/home/b " is 8 characters, "caf" and the 0xE9 byte make 12, and ".txt" makes 16; the NUL is
    // not counted.
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 16u);
    EXPECT_EQ(NameAt(drop, 0), "/tmp/a.js");
    EXPECT_EQ(NameAt(drop, 1), "/home/b caf\xE9.txt");
    EXPECT_EQ(NameAt(drop, 1, 5), "/hom");  // room for four and the NUL
    EXPECT_EQ(DragQueryFileA(drop, 2, nullptr, 0), 0u);
    DragFinish(drop);
  }
}

TEST(DropFiles, ADamagedBlockReadsAsNoNames) {
  HDROP drop = MakeDropBlock({"x.js"}, POINT{0, 0});
  auto *header = static_cast<DROPFILES *>(GlobalLock(drop));
  header->pFiles = 4000;  // beyond the block
  GlobalUnlock(drop);
  // 4000 passes the check against the header size, so it is the bound in Next that ends the list.
  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 0u);
  DragFinish(drop);
  // With a null handle there are no bytes to lock, the size stays 0 and the count is 0.
  EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFFu, nullptr, 0), 0u);
}

TEST(DropFiles, AcceptingFilesSetsAndClearsTheStyle) {
  WindowTestSession session;
  TestWindowClass target("DropTarget", DefWindowProcA);
  HWND window = CreateWindowExA(0, "DropTarget", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  DragAcceptFiles(window, TRUE);
  EXPECT_TRUE(GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  DragAcceptFiles(window, FALSE);
  EXPECT_FALSE(GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  DestroyWindow(window);
}

}  // namespace

namespace {

// What a window got from its WM_DROPFILES: the names and the point.
std::vector<std::string> droppedNames;
POINT droppedAt{-1, -1};
BOOL droppedInClient = -1;

// Appends to droppedNames without clearing it, so names from two drops would run together.
LRESULT CALLBACK DropReceiver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_DROPFILES) return DefWindowProcA(hwnd, message, wParam, lParam);
  HDROP drop = reinterpret_cast<HDROP>(wParam);
  char name[260];
  for (UINT k = 0; k < DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0); ++k) {
    DragQueryFileA(drop, k, name, sizeof name);
    droppedNames.push_back(name);
  }
  // The point and names are read before DragFinish, which frees the block they lie in.
  droppedInClient = DragQueryPoint(drop, &droppedAt);
  DragFinish(drop);
  return 0;
}

TEST(DropFiles, AHandBuiltDropPostedToTheWindowUnderThePointReachesIt) {
  // As the program's own drop of a file does it: the block built by hand
  // and posted to the window WindowFromPoint finds.
  WindowTestSession session;
  TestWindowClass receiver("DropReceiver", DropReceiver);
  HWND window = CreateWindowExA(WS_EX_ACCEPTFILES, "DropReceiver", "", WS_POPUP | WS_VISIBLE, 50, 50, 100, 100,
                                nullptr, nullptr, nullptr, nullptr);
  droppedNames.clear();
  HWND under = WindowFromPoint(POINT{60, 70});
  ASSERT_EQ(under, window);
  // The point is already in client coordinates: 60 - 50 = 10 and 70 - 50 = 20. The receiver takes
  // over the block.
  PostMessageA(under, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDropBlock({"C:\\DATA\\A.DBF", "b.txt"}, POINT{10, 20})),
               0);
  session.Pump();
  EXPECT_EQ(droppedNames, (std::vector<std::string>{"C:\\DATA\\A.DBF", "b.txt"}));
  EXPECT_EQ(droppedAt.x, 10);
  EXPECT_EQ(droppedAt.y, 20);
  EXPECT_TRUE(droppedInClient);
  DestroyWindow(window);
}

TEST(DropFiles, TheShellDeliversToTheFirstAcceptingWindowAtOrAboveThePoint) {
  WindowTestSession session;
  TestWindowClass receiver("DropReceiver", DropReceiver);
  HWND frame = CreateWindowExA(WS_EX_ACCEPTFILES, "DropReceiver", "", WS_POPUP | WS_VISIBLE, 50, 50, 200, 200, nullptr,
                               nullptr, nullptr, nullptr);
  // Covers 70 to 119 on both screen axes, so 75,80 hits the child first and the search has to
  // climb to the frame.
  HWND child = CreateWindowExA(0, "DropReceiver", "", WS_CHILD | WS_VISIBLE, 20, 20, 50, 50, frame, nullptr, nullptr,
                               nullptr);
  droppedNames.clear();
  const char *names[] = {"x.prg"};
  EXPECT_EQ(DeliverFileDrop(POINT{75, 80}, names, 1), frame);  // over the child, which takes no files
  session.Pump();
  EXPECT_EQ(droppedNames, (std::vector<std::string>{"x.prg"}));
  // Measured from the frame at 50,50, which gives 25,30; measured from the child it would be 5,10.
  EXPECT_EQ(droppedAt.x, 25);
  EXPECT_EQ(droppedAt.y, 30);
  DragAcceptFiles(frame, FALSE);
  EXPECT_EQ(DeliverFileDrop(POINT{75, 80}, names, 1), nullptr);  // nobody takes files there now
  // The frame ends at 250 on both axes, so this point misses it altogether.
  EXPECT_EQ(DeliverFileDrop(POINT{900, 700}, names, 1), nullptr);
  session.Pump();
  // The count is taken after another pump, so a drop posted by either refused call would have
  // shown up as a second name.
  EXPECT_EQ(droppedNames.size(), 1u);
  DestroyWindow(child);
  DestroyWindow(frame);
}

}  // namespace
