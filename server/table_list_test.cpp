// The table-window list as the data layer uses it: the answers of the
// windows bound to an area collected into one, bindings kept once, and an
// area's entry emptied when its table closes.
#include "server/table_list.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Checks how the list merges window answers, keeps each binding once and empties an area on the
// closed notice. Real windows of one test class share `TableWindowProc`, which looks up each
// window's answer in `answers` and logs moved notices in `movedWindows`. Both are globals because
// a window procedure has no fixture to reach, so `TearDown` clears them between tests.
constexpr uint32_t kMayLeave = 3024;
constexpr uint32_t kMoved = 3025;
constexpr uint32_t kClosed = 3031;
constexpr uint16_t kArea = 4;

std::map<HWND, LRESULT> answers;
std::vector<HWND> movedWindows;

LRESULT CALLBACK TableWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The work area must arrive in `wParam`; any other value yields 99, which none of the expected
  // results matches.
  if (message == kMayLeave) return wParam == kArea ? answers[window] : 99;
  if (message == kMoved) {
    movedWindows.push_back(window);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A window bound to the list, answering 3024 with its own answer.
class BoundWindow : public ITableWindow {
 public:
  BoundWindow(LPCSTR windowClass, LRESULT answer)
      : handle_(CreateWindowExA(0, windowClass, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr)) {
    answers[handle_] = answer;
  }
  ~BoundWindow() { DestroyWindow(handle_); }
  HWND GetTableWindowHandle() override { return handle_; }

 private:
  HWND handle_;
};

// A bound object that has no window (yet): it is never asked.
class Windowless : public ITableWindow {
 public:
  HWND GetTableWindowHandle() override { return nullptr; }
};

class TableListTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The list holds bare pointers, so the windows are unbound here, before the fixture's members
    // are destroyed.
    for (auto *w : {&yes, &no, &failing}) list.RemoveWindowEverywhere(w);
    answers.clear();
    movedWindows.clear();
  }

  WindowTestSession session;
  TestWindowClass windowClass{"TableListTestWindow", &TableWindowProc};
  BoundWindow yes{windowClass.name(), 1};
  BoundWindow no{windowClass.name(), 0};
  BoundWindow failing{windowClass.name(), -1};
  CTableList list;
};

TEST_F(TableListTest, AnswersAreCollectedIntoTheWorst) {
  EXPECT_EQ(list.SendTableWindowsMessage(kArea, kMayLeave, 0), 1);  // nothing bound
  list.AddWindow(kArea, &yes);
  EXPECT_EQ(list.SendTableWindowsMessage(kArea, kMayLeave, 0), 1);
  list.AddWindow(kArea, &no);
  EXPECT_EQ(list.SendTableWindowsMessage(kArea, kMayLeave, 0), 0);
  EXPECT_FALSE(list.Ask(kArea, kMayLeave, 0));
  list.AddWindow(kArea, &failing);
  EXPECT_EQ(list.SendTableWindowsMessage(kArea, kMayLeave, 0), -1);
  // Switched off, the list asks no window: the bound -1 no longer counts and the result is the 1
  // of an empty area.
  list.SetRefreshEnabled(false);
  EXPECT_EQ(list.SendTableWindowsMessage(kArea, kMayLeave, 0), 1);
  list.SetRefreshEnabled(true);
  // A bound form without a window is skipped.
  Windowless form;
  // With the -1 and 0 windows gone, only `yes` can answer, so a 1 shows the windowless entry did
  // not spoil the result.
  list.RemoveWindow(kArea, &failing);
  list.RemoveWindow(kArea, &no);
  list.AddWindow(kArea, &form);
  EXPECT_TRUE(list.Ask(kArea, kMayLeave, 0));
  // `form` is a local, so its pointer has to leave the list before the test returns.
  list.RemoveWindowEverywhere(&form);
}

TEST_F(TableListTest, AWindowIsBoundOnce) {
  EXPECT_EQ(list.AddWindow(kArea, &yes), nullptr);
  EXPECT_EQ(list.AddWindow(kArea, &yes), &yes);
  EXPECT_EQ(list.WindowsOf(kArea).size(), 1u);
  EXPECT_TRUE(list.RemoveWindow(kArea, &yes));
  EXPECT_FALSE(list.RemoveWindow(kArea, &yes));
  EXPECT_FALSE(list.RemoveWindow(kArea + 1, &yes));
}

TEST_F(TableListTest, AClosedTableEmptiesItsAreasEntry) {
  list.AddWindow(kArea, &yes);
  list.AddWindow(kArea, &no);
  list.AddWindow(kArea + 1, &failing);
  list.NotifyTableWindows(kArea, kMoved, 0);
  // Pumping first lets notices that wait in the message queue reach the window procedure before
  // they are counted.
  session.Pump();
  EXPECT_EQ(movedWindows.size(), 2u);
  list.NotifyTableWindows(kArea, kClosed, 0);
  session.Pump();
  EXPECT_TRUE(list.WindowsOf(kArea).empty());
  // Closing area 4 must leave the binding in area 5 alone.
  EXPECT_EQ(list.WindowsOf(kArea + 1).size(), 1u);
  movedWindows.clear();
  list.NotifyTableWindows(kArea, kMoved, 0);
  session.Pump();
  EXPECT_TRUE(movedWindows.empty());
}

}  // namespace
