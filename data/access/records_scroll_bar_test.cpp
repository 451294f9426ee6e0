// The records scroll bar on a real window's vertical bar (no display needed)
// over tables opened through the engine: a million records scaled onto the
// 32,767 units and back, the small tables' ranges, and the line, page and
// thumb actions as record moves.
#include "data/access/records_scroll_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "data/engine/database_layer.h"
#include "data/engine/engine_object.h"
#include "data/engine/table_driver.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "data/engine/testing/database_layer_run.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

constexpr int32_t kMillion = 1000000;
constexpr int32_t kPage = 10;

// A one-field table of `count` records, written without building each one.
std::string TableOf(int32_t count) {
  std::string bytes = KoralTableBytes({{"F", 'C', 1, 0}}, {});
  bytes.pop_back();  // the end mark
  std::memcpy(&bytes[4], &count, 4);
  std::string records(static_cast<size_t>(count) * 2, ' ');
  return bytes + records + '\x1A';
}

class RecordsScrollBarTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    previous_ = StartTestDatabaseLayer();
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
    window_ = CreateWindowExA(0, class_.name(), "", WS_POPUP | WS_VSCROLL, 0, 0, 200, 300, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window_);
    CloseAllWorkAreas();
    StopTestDatabaseLayer(previous_);
    ValueRuntimeTest::TearDown();
  }

  // Opens a table of `count` records in area 0 and attaches the bar to it.
  CMerlaDriver &Attach(int32_t count, uint16_t flags = 0) {
    temp_.write("big.dbf", TableOf(count));
    if (IsAreaInUse(0)) ReleaseAreaDriver(0);
    TableRequest request;
    EXPECT_TRUE(ParseTableOpenName("big", request, kKoralFileType, 0, kChooseTableTitle));
    EXPECT_EQ(OpenTableInArea(request, 0, flags, -1, false), 0);
    CMerlaDriver &driver = GetAreaTableDriver(0);
    bar_.AttachScrollBar(window_, &driver);
    return driver;
  }
  int32_t Position() const { return GetScrollPos(window_, SB_VERT); }
  int32_t RangeEnd() const {
    int low = 0, high = 0;
    GetScrollRange(window_, SB_VERT, &low, &high);
    EXPECT_EQ(low, 1);
    return high;
  }

  WindowTestSession session_;
  TestWindowClass class_{"RecordsList", DefWindowProcA};
  TempDir temp_;
  HWND window_ = nullptr;
  CRecordsScrollBar bar_;
  IDatabaseLayerServices *previous_ = nullptr;
};

TEST_F(RecordsScrollBarTest, AMillionRecordsMapOntoTheRangeAndBack) {
  CMerlaDriver &driver = Attach(kMillion);
  bar_.UpdateScrollBar(false, 0, false, kPage, kScrollKindFirst, true);
  EXPECT_EQ(RangeEnd(), CRecordsScrollBar::kMaxRange);
  EXPECT_NEAR(bar_.GetScale(), (kMillion + 1.0 - kPage) / 32767, 1e-9);
  EXPECT_EQ(Position(), 1);

  // Record 500,000 sits in the middle unit.
  driver.GoToRecord(500000, false);
  bar_.UpdateScrollBar(false, kMillion, true, kPage, kScrollKindCurrent, true);
  EXPECT_EQ(Position(), static_cast<int32_t>(500000 / bar_.GetScale()));

  // Dragging the thumb from there to unit 30,000 moves by the records that
  // many units stand for, and the bar shows the record reached there again.
  int32_t delta = 0;
  ASSERT_EQ(bar_.TranslateScroll(4, 30000, kPage, delta), kScrollByDelta);
  EXPECT_EQ(delta, static_cast<int32_t>((30000 - Position()) * bar_.GetScale()));
  driver.SkipRecords(delta, false);
  bar_.UpdateScrollBar(false, kMillion, true, kPage, kScrollKindCurrent, true);
  EXPECT_NEAR(Position(), 30000, 1);
  EXPECT_NEAR(driver.GetRecordNumber(), 30000 * bar_.GetScale(), bar_.GetScale());

  // The ends of the range are the first and the last record, not a delta.
  EXPECT_EQ(bar_.TranslateScroll(4, 1, kPage, delta), kScrollToFirst);
  EXPECT_EQ(bar_.TranslateScroll(4, CRecordsScrollBar::kMaxRange, kPage, delta), kScrollToLast);

  // A step of a page from the last record shortens by the page and scales.
  bar_.SetScrollPosition(kScrollKindLast, -(kPage + 3052), false, true);
  EXPECT_EQ(Position(), CRecordsScrollBar::kMaxRange - static_cast<int32_t>(3052 / bar_.GetScale()));
}

TEST_F(RecordsScrollBarTest, SmallTablesUseOneUnitPerRecordAndAtLeastTwo) {
  struct Case {
    int32_t records, page, kind;
    int32_t range, position;
  } cases[] = {
      {1, 10, kScrollKindFirst, 2, 1},
      {100, 10, kScrollKindLast, 91, 91},
      {100, 10, kScrollKindCurrent, 91, 1},
      {32776, 10, kScrollKindLast, 32767, 32767},
  };
  for (const Case &c : cases) {
    Attach(c.records);
    bar_.UpdateScrollBar(false, 0, false, c.page, c.kind, true);
    EXPECT_EQ(RangeEnd(), c.range) << c.records;
    EXPECT_EQ(bar_.GetScale(), 1.0) << c.records;
    EXPECT_EQ(Position(), c.position) << c.records;
  }
  // Growing keeps one unit per record, up to the last unit.
  bar_.GrowScrollRange();
  EXPECT_EQ(RangeEnd(), 32767);
  Attach(100);
  bar_.UpdateScrollBar(false, 0, false, 10, kScrollKindFirst, true);
  bar_.GrowScrollRange();
  EXPECT_EQ(RangeEnd(), 92);
}

TEST_F(RecordsScrollBarTest, LinesStopAtTheEndsOfAnExclusiveTableOnly) {
  struct Case {
    uint16_t flags;  // the open's share flags
    int32_t upAtFirst, downAtLast;
  } cases[] = {{kOpenExclusive, 0, 0}, {kOpenNeverExclusive, -1, 1}};
  for (const Case &c : cases) {
    Attach(100, c.flags);
    bar_.UpdateScrollBar(false, 0, false, 10, kScrollKindFirst, true);
    int32_t delta = 5;
    EXPECT_EQ(bar_.TranslateScroll(0, 0, 10, delta), kScrollByDelta);
    EXPECT_EQ(delta, c.upAtFirst) << c.flags;
    bar_.SetScrollPosition(kScrollKindLast, 0, false, true);
    bar_.TranslateScroll(1, 0, 10, delta);
    EXPECT_EQ(delta, c.downAtLast) << c.flags;
    bar_.TranslateScroll(2, 0, 10, delta);
    EXPECT_EQ(delta, -9);
    bar_.TranslateScroll(3, 0, 10, delta);
    EXPECT_EQ(delta, 9);
  }
}

TEST_F(RecordsScrollBarTest, NothingHappensWithoutAWindowOrATable) {
  CRecordsScrollBar bar;
  EXPECT_EQ(bar.GetInterface(IID_IRecordsScrollBar), static_cast<IRecordsScrollBar *>(&bar));
  EXPECT_EQ(bar.GetInterface(IID_IRecordsScrollBar + 1), nullptr);
  bar.AttachScrollBar(window_, nullptr);
  bar.UpdateScrollBar(false, 500, true, 10, kScrollKindLast, true);
  int32_t delta = 7;
  EXPECT_EQ(bar.TranslateScroll(4, 1, 10, delta), kScrollByDelta);
  EXPECT_EQ(delta, 0);
  EXPECT_EQ(GetScrollPos(window_, SB_VERT), 0);
}

}  // namespace
