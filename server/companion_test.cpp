// A data object held by a form shows as a companion icon in the form's
// control list: made once, without a window, and released with the form's
// member that names the object.
#include <gtest/gtest.h>

#include "data/access/companion_position.h"
#include "data/access/query_object.h"
#include "forms/companion.h"
#include "forms/panel_aggregate.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "reports/table_script_fixture.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"
#include "server/server_install.h"

namespace {

class CompanionTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
  }
  void TearDown() override {
    Run("f = null");
    SetCompanionIconMaker(nullptr);
    SetTableWindows(nullptr);
    TableScriptTest::TearDown();
  }

  // The form's member of that name: its handle, or 0 when it has none.
  static uint32_t MemberOf(ISupports *form, const char *name) {
    auto *bag = GetInterfaceAs<IBDispatch>(form, IID_IBDispatch);
    uint32_t handle = 0;
    return bag->FindMember(LookupName(name), &handle, 0) ? handle : 0;
  }
};

TEST_F(CompanionTest, AQueryOnAFormGetsOneWindowlessIcon) {
  Run("f = new Form()");
  Run("f.q = new Query()");
  CDefWind *form = GetFormWindowAt(0);
  ASSERT_NE(form, nullptr);
  ISupports *formFace = form->ScriptObject();
  const uint32_t member = MemberOf(formFace, "q");
  ASSERT_NE(member, 0u);
  ScopedCell held;
  GetInterfaceAs<IBDispatch>(formFace, IID_IBDispatch)->GetValue(member, *held);
  ISupports *query = CVar::GetObject(*held);
  auto *position = GetInterfaceAs<ICompanionPositionObject>(query, IID_CCompanionPositionObject);
  ASSERT_NE(position, nullptr);
  // The form names the object it holds, as a query made on a form is named.
  position->SetMemberId(LookupName("q"));
  EXPECT_EQ(RaisedError([&] { position->CreateCompanionIcon(1, formFace, query); }), 0);
  position->CreateCompanionIcon(1, formFace, query);
  ASSERT_EQ(form->GetControlCount(), 1);
  COrvikPanelObject *icon = form->GetControl(0);
  EXPECT_EQ(icon->Kind(), kControlCompanion);
  EXPECT_EQ(icon->ScriptFace(), query);
  EXPECT_EQ(icon->NameId(), 0);
  // Releasing the icon takes the form's member with it; the query lives on.
  EXPECT_EQ(icon->Aggregate().ReleaseControl(), 0);
  EXPECT_EQ(form->GetControlCount(), 0);
  EXPECT_EQ(MemberOf(formFace, "q"), 0u);
  // An owner without a control container shows no icon.
  EXPECT_EQ(RaisedError([&] { position->CreateCompanionIcon(1, query, query); }), 0);
  EXPECT_EQ(form->GetControlCount(), 0);
}

TEST_F(CompanionTest, AQueryMadeForAFormIsNamedShownAndHeldThere) {
  Run("f = new Form()");
  CDefWind *form = GetFormWindowAt(0);
  ASSERT_NE(form, nullptr);
  ISupports *formFace = form->ScriptObject();
  ISupports *first = nullptr;
  ASSERT_EQ(RaisedError([&] { first = CreateQueryObject(1, formFace, nullptr, nullptr, false); }), 0);
  ISupports *second = CreateQueryObject(3, formFace, "people", "select * from people", false);
  ISupports *third = CreateQueryObject(1, formFace, nullptr, nullptr, false);
  first->Release();
  second->Release();
  third->Release();
  ASSERT_EQ(form->GetControlCount(), 3);
  EXPECT_NE(MemberOf(formFace, "query1"), 0u);
  EXPECT_NE(MemberOf(formFace, "query2"), 0u);
  RunCases({
      {"? f.people.rowset.count(), f.query1.active", "         3 false\n"},
  });
  for (int32_t i = 0; i < form->GetControlCount(); ++i) EXPECT_EQ(form->GetControl(i)->Kind(), kControlCompanion);
  // Releasing the icon takes the form's member with it.
  EXPECT_EQ(form->GetControl(1)->Aggregate().ReleaseControl(), 0);
  EXPECT_EQ(MemberOf(formFace, "people"), 0u);
  EXPECT_EQ(form->GetControlCount(), 2);
  // A query without an owner that cannot open is not left behind.
  EXPECT_NE(RaisedError([&] { CreateQueryObject(3, nullptr, nullptr, "select * from missing", false); }), 0);
}

// Taking a query's icon off a form takes the form's rowset with it when the
// rowset is that query's; a rowset of another query stays.
TEST_F(CompanionTest, ReleasingAQuerysIconLetsGoOfTheFormsRowsetItGave) {
  Run("f = new Form()");
  CDefWind *form = GetFormWindowAt(0);
  ASSERT_NE(form, nullptr);
  ISupports *formFace = form->ScriptObject();
  for (const char *name : {"people", "others"})
    CreateQueryObject(3, formFace, name, "select * from people", false)->Release();
  ASSERT_EQ(form->GetControlCount(), 2);
  Run("f.rowset = f.others.rowset");
  ASSERT_EQ(form->GetControl(0)->Aggregate().ReleaseControl(), 0);
  EXPECT_EQ(MemberOf(formFace, "people"), 0u);
  EXPECT_NE(form->Aggregate().Rowset(nullptr, 0), nullptr) << "another query's rowset";
  ASSERT_EQ(form->GetControl(0)->Aggregate().ReleaseControl(), 0);
  EXPECT_EQ(MemberOf(formFace, "others"), 0u);
  EXPECT_EQ(form->Aggregate().Rowset(nullptr, 0), nullptr);
}

// `new Query(text)` in a form's code joins the form it runs for: named
// there, shown by its icon and opened; elsewhere the query stands alone.
TEST_F(CompanionTest, AQueryWithItsTextJoinsTheFormWhoseCodeMakesIt) {
  // The variable outlives the program.
  Run("f = null");
  ASSERT_EQ(RunProgram("f = new F();\n"
                       "class F extends Form {\n"
                       "   this.q = new Query(\"select * from people\");\n"
                       "   this.e = new Query();\n"
                       "}\n"),
            "");
  CDefWind *form = GetFormWindowAt(0);
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->GetControlCount(), 1);
  EXPECT_EQ(form->GetControl(0)->Kind(), kControlCompanion);
  RunCases({
      {"? f.query1 == f.q, f.q.rowset.count()", "true          3\n"},
      {"? type(\"f.query2\")", "U\n"},
      {"q = new Query(\"select * from people\"); ? q.rowset.count()", "         3\n"},
      {"q = new Query(5)", Error(163, "")},
      {"q = null", ""},
  });
  EXPECT_EQ(form->GetControlCount(), 1);
}

}  // namespace
