// The field list filled from open tables: one table's fields plainly, two
// tables' with their aliases, qualified on request, an empty walk told to
// the user; and its scroll extent fitted to the widest item.
#include "controls/field_list_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/access/db_exception.h"
#include "data/access/field_enumerator.h"
#include "data/access/field_object.h"
#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "data/engine/database_layer.h"
#include "data/engine/engine_object.h"
#include "data/engine/testing/database_layer_run.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/work_areas.h"
#include "foundation/foundation_test_support.h"
#include "foundation/window_helpers.h"
#include "objects/application_object.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/absent_application.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Runs the list box against real tables in a temporary directory, with a real window and a
// presenter that records message boxes instead of showing them. SetUp starts the database layer,
// writes two tables and creates the list; each test then opens what it needs through Use, fills
// the list and compares the joined text from Items. Tests check the return value apart from the
// list, because one fill answers the total and the other only what it added. TearDown undoes the
// setup, closing the work areas before the layer stops.
class FieldListBoxTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    previousPresenter_ = SetErrorPresenter(&presenter_);
    // Queries take the default session the layer hands the application.
    InstallDatabaseAccessServices();
    SetApplicationObject(&application_);
    previous_ = StartTestDatabaseLayer();
    ASSERT_TRUE(IsEngineInitialised());
    // Neither table has records: the field walk needs only the field definitions.
    temp_.write("people.dbf", KoralTableBytes({{"NAME", 'C', 20, 0}, {"AGE", 'N', 3, 0}}, {}, 0x03));
    temp_.write("orders.dbf", KoralTableBytes({{"CUSTOMER", 'C', 20, 0}, {"AMOUNT", 'N', 8, 2}}, {}, 0x03));
    // Lets Use name the tables without a path.
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
    ASSERT_TRUE(parent_.CreateEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    // The style leaves out LBS_SORT, so items stay in the order they were added, which the
    // comparisons with Items rely on. It is also single-selection, so GetCurSel tells which item
    // was chosen.
    ASSERT_TRUE(list_.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY, {0, 0, 120, 100}, &parent_, 10));
  }
  void TearDown() override {
    list_.DestroyWindow();
    parent_.DestroyWindow();
    CloseAllWorkAreas();
    StopTestDatabaseLayer(previous_);
    SetApplicationObject(nullptr);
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

  DatabaseLayerApplication application_;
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
  // With followRelations 0 the walk covers both open tables; with 1 it stays with the starting
  // table, as no relation is set. One table alone shows plain names unless qualify asks for the
  // alias.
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
    // Filling appends, so each case has to start from an empty list.
    list_.ResetContent();
    const int count = list_.FillWithFields(c.kind, 1, c.followRelations, 0, nullptr, true, c.qualify);
    EXPECT_EQ(count, list_.GetCount());
    EXPECT_EQ(Items(), c.items);
    const CVar *first = reinterpret_cast<const CVar *>(list_.GetItemData(0));
    ASSERT_NE(first, nullptr);
    // The alias is forced here, so the table is checked even where the item shows a plain name. A
    // result of 0 from rfind means that the text starts with the prefix.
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
  // Work areas count from 0, so this walk starts at orders. Both tables have only character and
  // numeric fields, so a memo walk finds nothing.
  EXPECT_EQ(list_.FillWithFields(kMemoFields, 1, 1, 1, &kind, true, false), 0);
  EXPECT_EQ(presenter_.boxes, 1) << "the walk says no field of the kind exists";
  EXPECT_NE(presenter_.boxText.find(kind), std::string::npos) << presenter_.boxText;
  EXPECT_EQ(CurrentWorkArea(), 0) << "the walk of area 2 leaves area 1 selected";

  EXPECT_EQ(list_.FillWithFields(kMemoFields, 1, 1, CurrentWorkArea(), nullptr, false, false), 0);
  EXPECT_EQ(presenter_.boxes, 1) << "without select-if-empty nothing is told";

  // The list is not cleared first.
  EXPECT_EQ(list_.FillWithFields(kNumericFields, 1, 1, 1, nullptr, true, false), 1);
  // The answer is 2 although this walk adds only AGE, because FillWithFields returns the count of
  // the whole list.
  EXPECT_EQ(list_.FillWithFields(kNumericFields, 1, 1, 0, nullptr, true, false), 2);
  EXPECT_EQ(Items(), "AMOUNT AGE");
}

TEST_F(FieldListBoxTest, ARowsetsFieldObjectsAreListedByKindWithTheChosenOneSelected) {
  // Written before the query is made, since the query reads this table.
  temp_.write("stock.dbf", KoralTableBytes({{"ITEM", 'C', 10, 0}, {"QTY", 'N', 5, 0}, {"PRICE", 'N', 8, 2}},
                                           {{"bolt", "   12", "    0.25"}}, 0x03));
  ISupports *query = NewQueryObject("select * from stock");
  ASSERT_NE(query, nullptr);
  ISupports *fields = RowsetOf(QueryOf(query)->Rowset())->Fields();

  ASSERT_EQ(list_.FillWithObjects(kAnyField, fields, nullptr), 3);
  EXPECT_EQ(Items(), "ITEM QTY PRICE");
  // Without an object to select, the fill leaves the list with no selection.
  EXPECT_EQ(list_.GetCurSel(), LB_ERR);
  // Kept as the object to select in the cases below. FillWithObjects compares pointers, so those
  // cases also show that the collection hands out the same object on each walk.
  auto *qty = reinterpret_cast<ISupports *>(list_.GetItemData(1));
  ASSERT_NE(FieldObjectOf(qty), nullptr) << "the item holds the field object";
  EXPECT_STREQ(FieldObjectOf(qty)->FieldName(), "QTY");

  // QTY is second in the full list but first among the numeric fields, hence index 0. The
  // character and memo lists leave it out, so nothing is selected there.
  struct Case {
    int32_t kind;
    const char *items;
    int selected;
  } cases[] = {
      {kNumericFields, "QTY PRICE", 0},
      {kCharacterFields, "ITEM", LB_ERR},
      {kMemoFields, "", LB_ERR},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.items);
    list_.ResetContent();
    const int added = list_.FillWithObjects(c.kind, fields, qty);
    EXPECT_EQ(added, list_.GetCount());
    EXPECT_EQ(Items(), c.items);
    EXPECT_EQ(list_.GetCurSel(), c.selected);
  }
  // The list is not cleared first, and what is added is counted alone.
  EXPECT_EQ(list_.FillWithObjects(kCharacterFields, fields, nullptr), 1);
  // The memo case left the list empty, so the fills add 1 and then 2 for a total of 3, while each
  // returns only its own share.
  EXPECT_EQ(list_.FillWithObjects(kNumericFields, fields, nullptr), 2);
  EXPECT_EQ(list_.GetCount(), 3);

  // Members that are no field objects of a table add nothing: the query's
  // own members, a calculated field, no collection.
  list_.ResetContent();
  EXPECT_EQ(list_.FillWithObjects(kAnyField, query, nullptr), 0);
  CFieldProps *calculated = new CFieldProps(std::string("total"));
  // This null reference is what makes FillWithObjects pass over a calculated field.
  EXPECT_EQ(calculated->TableFieldReference(), nullptr);
  calculated->Release();
  EXPECT_EQ(list_.FillWithObjects(kAnyField, nullptr, nullptr), 0);
  EXPECT_EQ(list_.GetCount(), 0);

  // Released last, after the final use of the collection that came from its rowset.
  query->Release();
  EXPECT_EQ(presenter_.boxes, 0);
}

TEST_F(FieldListBoxTest, TheExtentFollowsTheWidestItem) {
  // Starting from 50 makes the reset visible; a new list could already answer 0.
  list_.SetHorizontalExtent(50);
  list_.UpdateHorizontalExtent();
  EXPECT_EQ(list_.SendMessage(LB_GETHORIZONTALEXTENT), 0) << "an empty list";

  list_.AddString("ID");
  // The widest item stands in the middle, so measuring only the first or the last one would fail
  // the test.
  list_.AddString("A rather long customer name field");
  list_.AddString("AGE");
  HDC dc = GetDC(list_.m_hWnd);
  // Measured in the font that UpdateHorizontalExtent uses, so that the widths can be compared
  // exactly.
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
