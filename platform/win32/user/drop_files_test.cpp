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

namespace {

std::string NameAt(HDROP drop, UINT index, UINT room = 260) {
  char buffer[260] = "untouched";
  const UINT copied = DragQueryFileA(drop, index, buffer, room);
  EXPECT_EQ(copied, strlen(buffer));
  return buffer;
}

TEST(DropFiles, TheNamesOfADropAreCountedMeasuredAndCopied) {
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "ANSI");
    HDROP drop = MakeDropBlock({"/tmp/a.js", "/home/b caf\xE9.txt"}, POINT{3, 4}, wide);
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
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
  EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 0u);
  DragFinish(drop);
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
