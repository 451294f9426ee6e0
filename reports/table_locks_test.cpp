// Locking lists of records from scripts: rlock("1,3") locks each record of
// the list through the current (or named) work area and comes back to the
// record it stood on; another cursor on the table is kept from them.
#include "reports/table_script_fixture.h"

namespace {

using TableLockScriptTest = TableScriptTest;

TEST_F(TableLockScriptTest, ARecordListIsLockedWholeAndBounded) {
  RunCases({
      {"use people", ""},
      {"use people in 2 alias p2 again", ""},
      {"select people; go 2", ""},
      {"? rlock(\"1, 3\")", "true\n"},
      {"? recno() == 2", "true\n"},
      {"select p2", ""},
      {"? rlock(\"1\") + \" \" + rlock(\"3\") + \" \" + rlock(\"2\")", "false false true\n"},
      {"? rlock(\"2,3\", \"people\")", "false\n"},
      // Numbers outside the table lock nothing.
      {"select people", ""},
      {"? rlock(\"0,1\") + \" \" + rlock(\"1,4\") + \" \" + rlock(\"1,x\")", "false false false\n"},
      {"s = \"1\"; for (i = 0; i < 100; i++) { s = s + \",1\" }", ""},
      {"? rlock(s)", Error(218, "100")},
      {"unlock", ""},
      {"select p2", ""},
      {"? rlock(\"1,3\")", "true\n"},
  });
}

}  // namespace
