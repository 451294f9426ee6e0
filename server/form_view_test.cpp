// A form's View opens its table through SET VIEW TO in the form's session and
// binds the form to the table's work area in the table-window list, which
// forgets it when the table closes.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/engine/work_areas.h"
#include "reports/table_script_fixture.h"
#include "server/form_window.h"
#include "server/server_install.h"
#include "server/table_list.h"

namespace {

class FormViewTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
  }
  void TearDown() override {
    Run("close all");
    Run("f = null");
    SetTableWindows(nullptr);
    TableScriptTest::TearDown();
  }

  static bool IsBound(uint16_t area, CDefWind *form) {
    const std::vector<ITableWindow *> &windows = GetTableList().WindowsOf(area);
    return std::find(windows.begin(), windows.end(), static_cast<ITableWindow *>(form)) != windows.end();
  }
};

TEST_F(FormViewTest, TheViewOpensTheTableAndBindsTheForm) {
  EXPECT_EQ(Run("f = new Form()"), "");
  EXPECT_EQ(Run("f.View = \"customer.dbf\""), "");
  EXPECT_EQ(Run("? alias() + \" \" + f.View"), "CUSTOMER customer.dbf\n");
  CDefWind *form = GetFormWindowAt(0);
  ASSERT_NE(form, nullptr);
  const uint16_t area = CurrentWorkArea();
  EXPECT_TRUE(IsBound(area, form));
  // Closing the table empties the area's entry.
  EXPECT_EQ(Run("use"), "");
  EXPECT_FALSE(IsBound(area, form));
  EXPECT_EQ(Run("? f.View"), "customer.dbf\n");
}

TEST_F(FormViewTest, AViewThatCannotOpenIsAnErrorAndChangesNothing) {
  Run("f = new Form()");
  EXPECT_EQ(Run("f.View = \"missing.dbf\""), Error(30, "missing.dbf"));
  EXPECT_EQ(Run("? used()"), "false\n");
  EXPECT_EQ(Run("? f.View == null"), "true\n");
}

// Inside a try, a View that cannot open is caught as a failed USE is: the
// same code and message on the engine's DbException, with its error list
// (nothing of it left behind for the leak checker at exit).
TEST_F(FormViewTest, AViewThatCannotOpenReachesATryAsAFailedUseDoes) {
  const std::string caught =
      "} catch (DbException e) {\n"
      "  ? e.className, e.code, e.errors[0].code == 8961;\n"
      "  ? e.message;\n"
      "}\n";
  const std::string byUse = RunProgram("try {\n  use missing.dbf;\n" + caught);
  EXPECT_EQ(byUse, "DbException         30 true\n" + FormatErrorText(30, "missing.dbf") + "\n");
  EXPECT_EQ(RunProgram("f = new Form();\ntry {\n  f.View = \"missing.dbf\";\n" + caught + "? f.View == null;\n"),
            byUse + "true\n");
}

TEST_F(FormViewTest, AViewTextCannotEndTheCommandAndRunAnother) {
  // Each text would open people and then run "x = 1" if it went into the
  // command as it is; as one name it only names a file that is not there.
  Run("f = new Form()");
  for (const char *view : {"\"people.dbf\\\" ; x = 1 ; \\\"b\"", "\"people.dbf\\nx=1\""}) {
    Run("x = 0");
    const std::string answer = Run(std::string("f.View = ") + view);
    EXPECT_NE(answer, "") << view;
    EXPECT_EQ(Run("? x == 0"), "true\n") << view;
    EXPECT_EQ(Run("? f.View == null"), "true\n") << view;
  }
  EXPECT_EQ(Run("f.View = \"people.dbf\""), "");
  EXPECT_EQ(Run("? alias()"), "PEOPLE\n");
}

TEST_F(FormViewTest, SetViewToOpensLikeUse) {
  RunCases({
      {"set view to people", ""},
      {"? alias() + \" \" + reccount()", "PEOPLE 3\n"},
      {"set view to", ""},
      {"? used()", "false\n"},
  });
}

}  // namespace
