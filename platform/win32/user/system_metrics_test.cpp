// The headless screen's metrics are the same on every machine, and beeps are
// recorded instead of sounded.
#include "platform/win32/user/system_metrics.h"

#include <gtest/gtest.h>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/beep.h"

namespace {

// Pins the metrics, the double-click time and the beep setting through the public calls. The last
// two are state of the whole process, so each test puts back the default before it ends, or later
// tests in the same run would see the change.
TEST(SystemMetrics, HeadlessScreenIsPinned) {
  struct Case {
    int index;
    int value;
  } cases[] = {
      {SM_CXSCREEN, 1024}, {SM_CYSCREEN, 768}, {SM_CXVSCROLL, 16},     {SM_CYHSCROLL, 16},  {SM_CYCAPTION, 18},
      {SM_CXBORDER, 1},    {SM_CXDLGFRAME, 3}, {SM_CXFRAME, 4},        {SM_CXEDGE, 2},      {SM_CYMENU, 19},
      {SM_CXICON, 32},     {SM_CXSMICON, 16},  {SM_CXDOUBLECLK, 4},    {SM_CXMINIMIZED, 160}, {SM_CYMINIMIZED, 24},
      {SM_CXDRAG, 4},      {SM_CMONITORS, 1},  {SM_CXMAXIMIZED, 1032}, {9999, 0},
  };
  // The failing index is printed, since all rows share this line. 1032 is 1024 plus two frames of
  // 4, and 9999 stands for an unknown index.
  for (const Case &c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
  EXPECT_EQ(GetDoubleClickTime(), 500u);
  SetDoubleClickTime(300);
  EXPECT_EQ(GetDoubleClickTime(), 300u);
  SetDoubleClickTime(0);
  EXPECT_EQ(GetDoubleClickTime(), 500u);
}

TEST(SystemMetrics, BeepsAreRecordedAndTheWarningBeepCanBeSwitchedOff) {
  // Drops beeps recorded by earlier tests, so the list compared below holds this test's own.
  TakeRecordedBeeps();
  BOOL on = FALSE;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETBEEP, 0, &on, 0));
  EXPECT_TRUE(on);
  MessageBeep(MB_SIMPLEBEEP);
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETBEEP, FALSE, nullptr, 0));
  MessageBeep(0x30);
  EXPECT_TRUE(Beep(512, 400)) << "Beep sounds whatever the setting";
  // 20 Hz lies below the 37 Hz at which Beep's range starts.
  EXPECT_FALSE(Beep(20, 400));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SystemParametersInfoA(SPI_SETBEEP, TRUE, nullptr, 0);
  // The 0x30 beep came while beeps were off and the 20 Hz one failed, so neither is listed. Taking
  // the list also empties it.
  EXPECT_EQ(TakeRecordedBeeps(), (std::vector<RecordedBeep>{{MB_SIMPLEBEEP, 0, 0}, {0, 512, 400}}));
  EXPECT_TRUE(TakeRecordedBeeps().empty());
  EXPECT_FALSE(SystemParametersInfoA(0x1234, 0, nullptr, 0));
}

}  // namespace
