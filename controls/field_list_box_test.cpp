// The field list filled from open tables: one table's fields plainly, two
// tables' with their aliases, qualified on request, an empty walk told to
// the user; and its scroll extent fitted to the widest item.
#include "controls/field_list_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/access/field_enumerator.h"
#include "data/engine/database_layer.h"
#include "data/engine/engine_object.h"
#include "data/engine/testing/database_layer_run.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/work_areas.h"
#include "foundation/foundation_test_support.h"
#include "foundation/window_helpers.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

class FieldListBoxTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    previousPresenter_ = SetErrorPresenter(&presenter_);
    previous_ = StartTestDatabaseLayer();
    ASSERT_TRUE(IsEngineInitialised());
    temp_.write("people.dbf", KoralTableBytes({{"NAME", 'C', 20, 0}, {"AGE", 'N', 3, 0}}, {}, 0x03));
    temp_.write("orders.dbf", KoralTableBytes({{"CUSTOMER", 'C', 20, 0}, {"AMOUNT", 'N', 8, 2}}, {}, 0x03));
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
    ASSERT_TRUE(parent_.CreateEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    ASSERT_TRUE(list_.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY, {0, 0, 120, 100}, &parent_, 10));
  }
  void TearDown() override {
    list_.DestroyWindow();
    parent_.DestroyWindow();
    CloseAllWorkAreas();
    StopTestDatabaseLayer(previous_);
    SetErrorPresenter(previousPresenter_);
    ValueRuntimeTest::TearDown();
  }

  void Use(const char *name, uint16_t area) {
    TableRequest request;
    ASSERT_TRUE(ParseTableOpenName(name, request, kKoralFileType, 0, kChooseTableTitle));
    ASSERT_EQ(OpenTableInArea(request, area, 0, -1, false), 0);
  }
  // The items, joined by blanks.
  std::string Items() {
    std::string items;
    CString text;
    for (int i = 0; i < list_.GetCount(); ++i) {
      list_.GetText(i, text);
      items += (i ? " " : "") + std::string(static_cast<LPCSTR>(text));
    }
    return items;
  }

  WindowTestSession session_;
  ScopedResourceLibrary resources_;
  RecordingPresenter presenter_;
  IErrorPresenter *previousPresenter_ = nullptr;
  IDatabaseLayerServices *previous_ = nullptr;
  TempDir temp_;
  CWnd parent_;
  CTListBox list_;
};

TEST_F(FieldListBoxTest, FieldsOfTwoTablesShowTheirAlias) {
  Use("people", 0);
  Use("orders", 1);
  SelectWorkArea(0);
  struct Case {
    int32_t kind;
    int32_t followRelations;
    bool qualify;
    const char *items;
  } cases[] = {
      {kAnyField, 0, false, "PEOPLE->NAME PEOPLE->AGE ORDERS->CUSTOMER ORDERS->AMOUNT"},
      {kNumericFields, 0, false, "PEOPLE->AGE ORDERS->AMOUNT"},
      {kAnyField, 1, false, "NAME AGE"},  // no relation: the selected table alone
      {kAnyField, 1, true, "PEOPLE->NAME PEOPLE->AGE"},
      {kCharacterFields, 0, false, "PEOPLE->NAME ORDERS->CUSTOMER"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.items);
    list_.ResetContent();
    const int count = list_.FillWithFields(c.kind, 1, c.followRelations, 0, nullptr, true, c.qualify);
    EXPECT_EQ(count, list_.GetCount());
    EXPECT_EQ(Items(), c.items);
    const CVar *first = reinterpret_cast<const CVar *>(list_.GetItemData(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FormatFieldRefName(*first, true, false).rfind(c.kind == kNumericFields ? "PEOPLE->AGE" : "PEOPLE->", 0), 0u)
        << "the item holds the field's reference";
  }
  EXPECT_EQ(presenter_.boxes, 0);
  EXPECT_EQ(CurrentWorkArea(), 0);
}

TEST_F(FieldListBoxTest, AnEmptyWalkIsToldAndAnswersNothing) {
  Use("people", 0);
  Use("orders", 1);
  SelectWorkArea(0);
  std::string kind;
  EXPECT_EQ(list_.FillWithFields(kMemoFields, 1, 1, 1, &kind, true, false), 0);
  EXPECT_EQ(presenter_.boxes, 1) << "the walk says no field of the kind exists";
  EXPECT_NE(presenter_.boxText.find(kind), std::string::npos) << presenter_.boxText;
  EXPECT_EQ(CurrentWorkArea(), 0) << "the walk of area 2 leaves area 1 selected";

  EXPECT_EQ(list_.FillWithFields(kMemoFields, 1, 1, CurrentWorkArea(), nullptr, false, false), 0);
  EXPECT_EQ(presenter_.boxes, 1) << "without select-if-empty nothing is told";

  // The list is not cleared first.
  EXPECT_EQ(list_.FillWithFields(kNumericFields, 1, 1, 1, nullptr, true, false), 1);
  EXPECT_EQ(list_.FillWithFields(kNumericFields, 1, 1, 0, nullptr, true, false), 2);
  EXPECT_EQ(Items(), "AMOUNT AGE");
}

TEST_F(FieldListBoxTest, TheExtentFollowsTheWidestItem) {
  list_.SetHorizontalExtent(50);
  list_.UpdateHorizontalExtent();
  EXPECT_EQ(list_.SendMessage(LB_GETHORIZONTALEXTENT), 0) << "an empty list";

  list_.AddString("ID");
  list_.AddString("A rather long customer name field");
  list_.AddString("AGE");
  HDC dc = GetDC(list_.m_hWnd);
  HGDIOBJ old = SelectObject(dc, GetStandardDialogFont());
  SIZE widest{0, 0};
  const char *text = "A rather long customer name field";
  GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &widest);
  SelectObject(dc, old);
  ReleaseDC(list_.m_hWnd, dc);
  list_.UpdateHorizontalExtent();
  EXPECT_EQ(list_.SendMessage(LB_GETHORIZONTALEXTENT), widest.cx + 5);
}

}  // namespace
