// A table dialog runs its query again with another select list over the
// people table: a SELECT gets the new list and the query then holds its
// answer; any other statement leaves the query as it was, and a query that
// refuses stays inactive with the dialog open.
#include <gtest/gtest.h>

#include <string>

#include "controls/dialog_bases.h"
#include "data/access/query_object.h"
#include "foundation/interface_ids.h"
#include "foundation/var.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "reports/table_script_fixture.h"
#include "script/vm/command_strings.h"

namespace {

class CountDialog : public COrvikDialog2 {
 public:
  CountDialog(const TemplateBytes &bytes, IQueryProps *queryProps)
      : COrvikDialog2(0, nullptr, nullptr, queryProps), bytes_(bytes) {}
  INT_PTR DoModal() override {
    InitModalIndirect(bytes_.data(), nullptr);
    return CDialog::DoModal();
  }

 private:
  const TemplateBytes &bytes_;
};

class SelectListQueryTest : public TableScriptTest {
 protected:
  IQueryProps *Query() {
    CVar value{};
    CVar::Init(value);
    if (!EvaluateExpressionText("q", value) || value.tag != TAG_OBJECT) return nullptr;
    ISupports *object = CVar::GetObject(value);
    CVar::Clear(value);
    return GetInterfaceAs<IQueryProps>(object, IID_IQueryProps);
  }
  WindowTestSession session_;
};

TEST_F(SelectListQueryTest, ASelectGetsTheNewListAndOtherStatementsAreLeftAlone) {
  TemplateBytes bytes(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 120, 40, "Count Records");
  bytes.Item(WS_TABSTOP, 10, 20, 50, 14, IDCANCEL, kButtonClass, "Cancel");
  Run("q = new Query(); q.sql = \"select * from people\"");
  IQueryProps *query = Query();
  ASSERT_NE(query, nullptr);
  CountDialog dialog(bytes, query);
  session_.OnModal([&](HWND box) {
    EXPECT_FALSE(dialog.RunSelectListQuery("UPDATE people SET age = 1", "count(*)", ""));
    EXPECT_STREQ(query->Sql(nullptr, 0), "select * from people") << "nothing changed";
    EXPECT_EQ(query->Active(0, 0), 0);
    EXPECT_FALSE(dialog.RunSelectListQuery("select * from nosuch", "count(*) as n", "")) << "the query refuses";
    EXPECT_EQ(query->Active(0, 0), 0);
    EXPECT_TRUE(IsWindow(box)) << "the dialog stays open";
    EXPECT_TRUE(dialog.RunSelectListQuery("select * from people", "count(*) as n", ""));
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_STREQ(query->Sql(nullptr, 0), "select count(*) as n from people");
  EXPECT_EQ(query->Active(0, 0), 1);
  EXPECT_EQ(Value("q.rowset.fields[\"n\"].value"), "3") << "the query holds the count";
  session_.Pump();
}

}  // namespace
