// Ordinary misuse that must lose nothing: a command that would create over,
// copy onto or sort into a table some work area has open is refused with
// error 108 naming the table, a copy onto its own source by another spelling
// of its name is refused, and an append from the table itself takes the
// records it had when it began. After each refusal the table's files are
// byte for byte what they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "reports/table_script_fixture.h"

namespace {

class TableSafetyScripts : public TableScriptTest {
 protected:
  // A file of the folder by its name in any case (the tables velmo makes
  // carry upper-case extensions).
  std::string PathOf(const std::string &name) {
    std::string path = temp_.path() + "/" + name;
    for (const auto &entry : std::filesystem::directory_iterator(temp_.path()))
      if (strcasecmp(entry.path().filename().c_str(), name.c_str()) == 0) path = entry.path();
    return path;
  }
  std::string FileBytes(const std::string &name) {
    std::ifstream in(PathOf(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Refused as in use (108); the table's name follows when the engine gave it.
  bool RefusedInUse(const std::string &shown) { return shown.rfind(Error(108), 0) == 0; }
};

TEST_F(TableSafetyScripts, NoCommandWritesOverATableInUse) {
  Run("set safety off; use people; copy structure to stru extended; close databases");
  const std::string people = FileBytes("people.dbf"), stru = FileBytes("stru.dbf");
  ASSERT_FALSE(stru.empty());
  struct Case {
    const char *what;
    const char *script;
  } cases[] = {
      {"copy structure over a table open elsewhere",
       "use people in 0; use customer in 0; select customer; copy structure to people"},
      {"copy onto its own source", "use people; copy to people"},
      {"copy onto a table another area has", "use people in 0; use customer in 0; select customer; copy to people"},
      {"total into its own source", "use people exclusive; index on state to states; total on state to people"},
      {"sort into its own source", "use people; sort on name to people"},
      {"a structure table onto its source", "use people; copy structure to people extended"},
      {"create from a structure table into itself", "create stru from stru"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shown = Run(std::string("set safety off; ") + c.script);
    EXPECT_TRUE(RefusedInUse(shown)) << shown;
    Run("close databases");
    EXPECT_EQ(FileBytes("people.dbf"), people);
    EXPECT_EQ(FileBytes("stru.dbf"), stru);
  }
  Run("use people");
  EXPECT_EQ(Value("reccount()"), "3");
}

// The records appended are those the table had when the append began,
// whichever way the append runs (one batch, or record by record under a
// condition).
TEST_F(TableSafetyScripts, AnAppendFromItselfTakesTheRecordsItHad) {
  Run("use people; append from people");
  EXPECT_EQ(Value("reccount()"), "6");
  Run("append from people for age > 15");
  EXPECT_EQ(Value("reccount()"), "10");
  Run("go bottom");
  EXPECT_EQ(Value("name"), "Cy");
}

// Local SQL statements over several tables, one of them failing on a table
// that does not exist: each later statement still works on its own table.
TEST_F(TableSafetyScripts, LocalStatementsKeepTheirTablesAfterAFailedOne) {
  temp_.write("ords.dbf", KoralTableBytes({{"CUSTNO", 'N', 4, 0}, {"ITEM", 'C', 4, 0}},
                                          {{"   1", "a"}, {"   1", "b"}, {"   2", "c"}, {"   3", "d"}}));
  temp_.write("custs.dbf", KoralTableBytes({{"CUSTNO", 'N', 4, 0}, {"NAME", 'C', 4, 0}}, {{"   1", "Ann"}, {"   2", "Bob"}}));
  EXPECT_EQ(Run("q1 = new Query(\"select * from ords where custno = 1\")"), "");
  EXPECT_EQ(Run("q2 = new Query(\"select * from nosuch where 1 = 1\")").rfind("! ", 0), 0u);
  EXPECT_EQ(Run("q3 = new Query(\"select * from custs where custno = 1\")"), "");
  EXPECT_EQ(Run("q4 = new Query(\"delete from ords where custno = 1\")"), "");
  Run("q1 = null; q2 = null; q3 = null; q4 = null; set deleted on; use ords; count to n");
  EXPECT_EQ(Value("n"), "2");
  Run("go top");
  EXPECT_EQ(Value("item"), "c");
  Run("use custs; count to n");
  EXPECT_EQ(Value("n"), "2");
}

// Another user's table lock keeps appends out (109) until it goes; a
// second work area on the table is another user as far as locks go.
TEST_F(TableSafetyScripts, AnAppendWaitsForAnotherUsersTableLock) {
  EXPECT_EQ(Run("set reprocess to 1; use people; ? flock()"), "true\n");
  EXPECT_NE(Run("use people in 0 again alias other; select other; append blank").find("Record is locked"),
            std::string::npos);
  Run("select other");
  EXPECT_EQ(Value("reccount()"), "3");
  Run("select people; unlock; select other; append blank");
  EXPECT_EQ(Value("reccount()"), "4");
}

// A query whose rowset refuses to close is not run again: its cursor stays
// the one it has, and goes when the query closes.
TEST_F(TableSafetyScripts, ARefusedCloseKeepsTheRowsetsCursor) {
  RunCases({
      {"q = new Query(\"select * from customer\"); r = q.rowset; r.canClose = {|| false}", ""},
      {"q.requery(); r.canClose = null; q.active = false; q = null; r = null", ""},
      {"use customer exclusive; ? reccount()", "         1\n"},
      {"use", ""},
  });
}

// A level-3 memo table another program wrote: copied with its memos (which
// that program reads back as they were), left out of text files and of
// TOTAL's target.
TEST_F(TableSafetyScripts, AMemoTableCopiesWithItsMemos) {
  const std::string make =
      "/usr/bin/python3 -c 'import dbf,sys; t=dbf.Table(sys.argv[1], \"name C(8); state C(2); notes M\", "
      "dbf_type=\"db3\"); t.open(dbf.READ_WRITE); t.append((\"one\", \"TX\", \"first memo\")); "
      "t.append((\"two\", \"TX\", \"second \" * 200)); t.close()' " + temp_.path() + "/memos.dbf";
  ASSERT_EQ(std::system(make.c_str()), 0);
  EXPECT_EQ(Run("use memos; copy to cp1"), "");
  EXPECT_EQ(Run("use memos; copy to mt sdf"), "");
  EXPECT_EQ(FileBytes("mt.txt"), "one     TX\r\ntwo     TX\r\n");
  EXPECT_EQ(Run("use memos exclusive; index on state to mstate; total on state to mtotal; use mtotal"), "");
  EXPECT_EQ(Value("reccount()"), "1");
  Run("close databases");
  auto memosOf = [&](const char *table) {
    const std::string read = "/usr/bin/python3 -c 'import dbf,sys; t=dbf.Table(sys.argv[1]); t.open(); "
                             "print(\"|\".join(r.notes for r in t)); t.close()' " + PathOf(table);
    std::string text;
    if (FILE *pipe = popen(read.c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
      pclose(pipe);
    }
    return text;
  };
  EXPECT_EQ(memosOf("cp1.dbf"), memosOf("memos.dbf"));
  EXPECT_NE(memosOf("cp1.dbf").find("first memo"), std::string::npos);
}

}  // namespace
