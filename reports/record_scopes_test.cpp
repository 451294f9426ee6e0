// Record scopes as scripts use them: the records NEXT, RECORD, WHILE and FOR
// leave a command, their errors, LOCATE's scope kept for CONTINUE (and
// CONTINUE's status line), rows an APPEND FROM ARRAY condition refuses, and
// the key ranges of SET KEY.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/engine/command_scope.h"
#include "data/engine/key_range.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "reports/table_script_fixture.h"
#include "script/vm/command_strings.h"

namespace {

using RecordScopes = TableScriptTest;

// people: Ann CA 10, Bob NY 20, Cy CA 30.
TEST_F(RecordScopes, ScopesStopWhereTheirClausesSay) {
  RunCases({
      {"use people", ""},
      {"continue", Error(191)},
      {"count record 0 to n", Error(186, "0")},
      {"count record -2 to n", Error(186, "-2")},
      {"count record 4 to n", Error(5, "4")},
      {"count record 2 to n", ""},
      {"? \"\" + n + \" \" + recno()", "1 2\n"},
      // NEXT 0 looks at nothing and stays; NEXT 1 is the current record only.
      {"go 2", ""},
      {"count next 0 to n", ""},
      {"? \"\" + n + \" \" + recno()", "0 2\n"},
      {"delete next 1", ""},
      {"count for deleted() to n", ""},
      {"? \"\" + n", "1\n"},
      {"recall all", ""},
      {"go top", ""},
      {"count next 3 for state = \"CA\" to n", ""},
      {"? \"\" + n", "2\n"},
      // A WHILE that fails ends the scope on that record.
      {"go top", ""},
      {"replace age with 99 while state = \"CA\"", ""},
      {"? \"\" + recno()", "2\n"},
      {"sum = 0; go top; for (i = 0; i < 3; i++) { sum += age; skip }", ""},
      {"? \"\" + sum", "149\n"},
      // A RECORD scope whose FOR fails stays on its record: the next SKIP
      // neither repeats it nor passes one.
      {"count record 2 for state = \"CA\" to n", ""},
      {"? \"\" + n + \" \" + recno()", "0 2\n"},
      {"skip", ""},
      {"? \"\" + recno()", "3\n"},
      {"locate record 2 for state = \"CA\"", ""},
      {"skip", ""},
      {"? \"\" + recno()", "3\n"},
  });
}

TEST_F(RecordScopes, ContinueGoesOnWithWhatIsLeftOfLocatesScope) {
  RunCases({
      {"set talk off; use people", ""},
      // LOCATE's condition narrows its own search, never the moves after it.
      {"locate for state = \"CA\"", ""},
      {"? found() + \" \" + recno()", "true 1\n"},
      {"skip", ""},
      {"? \"\" + recno() + name", "2Bob\n"},
      {"continue", ""},
      {"? found() + \" \" + recno()", "true 3\n"},
      {"go top", ""},
      {"count to n", ""},
      {"? \"\" + n", "3\n"},
      // A RECORD scope has one record; a WHILE that failed ends the scope.
      {"locate record 3 for state = \"CA\"", ""},
      {"? found() + \" \" + recno()", "true 3\n"},
      {"go top", ""},
      {"continue", ""},
      {"? found()", "false\n"},
      {"go top", ""},
      {"locate for name = \"Cy\" while state = \"CA\"", ""},
      {"? found() + \" \" + recno()", "false 2\n"},
      {"continue", ""},
      {"? found() + \" \" + recno()", "false 2\n"},
      // A table closed with its LOCATE takes the scope along.
      {"use people", ""},
      {"continue", Error(191)},
  });
}

TEST_F(RecordScopes, ContinueWritesItsStatusLineWhileTalkIsOn) {
  RunCases({
      {"set talk off; use people", ""},
      {"locate for state = \"CA\"", ""},
      {"set talk on", ""},
      {"continue", "Record = 3\n"},
      {"continue", "End of LOCATE scope\n"},
      {"set talk off", ""},
      {"continue", ""},
      // Each status line is a line of its own, also within one run.
      {"go top; locate for state = \"CA\"; set talk on", ""},
      // The status line is a line of its own: its end and the next "?"'s
      // start leave an empty line.
      {"? \"a\"; continue; continue; ? \"b\"", "a\nRecord = 3\n\nEnd of LOCATE scope\n\nb\n"},
  });
}

// A CONTINUE run while another command's scope is in force (from that
// command's expressions) searches LOCATE's scope and leaves the command's in
// force afterwards.
TEST_F(RecordScopes, ContinueLeavesTheScopeInForceAsItFoundIt) {
  RunCases({{"set talk off; use people", ""}, {"locate for state = \"CA\"", ""}});
  CMerlaDriver &driver = GetAreaTableDriver(0);
  auto command = std::make_unique<CScope>(kScopeOfCommand, kScopeFromTop | kScopeFor);
  ASSERT_TRUE(MakeXbaseBlockFromText("state = \"NY\"", command->forBlock));
  ASSERT_TRUE(driver.BeginScope(std::move(command)));
  EXPECT_EQ(driver.GetRecordNumber(), 2u);
  RunCases({{"continue", ""}, {"? found(), recno()", "true          3\n"}});
  driver.GoToRecord(1, false);
  EXPECT_TRUE(driver.NextInScope()) << "the command's scope is in force again";
  EXPECT_EQ(driver.GetRecordNumber(), 2u);
  driver.EndScope(kScopeOfCommand, true);
}

TEST_F(RecordScopes, AScopeCannotBeginWhileAFilterIsJudged) {
  EXPECT_EQ(RunProgram("function f() { count to n; return true }\nuse people\nset filter to f()\n"), Error(199));
}

// A condition or key the driver evaluates for itself may read its table but
// not move it, begin or end a scope on it, close it, change its filter or
// order or build an index on it: 199, and the table is whole after.
TEST_F(RecordScopes, AConditionThatReentersItsAreaGets199) {
  struct Case {
    const char *what;
    const char *program;
  } cases[] = {
      {"a FOR that closes", "function h() { if (recno() == 1) { use; } return true; }\nuse people exclusive\n"
                            "replace name with \"W\" all for h()\n"},
      {"a FOR that locates", "function f() { locate for state = \"CA\"; return true; }\nuse people\n"
                             "count for f() to cnt\n"},
      {"a FOR that counts", "function g() { var k = 0; count to k; return true; }\nuse people\n"
                            "replace name with \"Y\" all for g()\n"},
      {"a WHILE that skips", "function w() { skip; return true; }\nuse people\ncount while w() to n\n"},
      {"a FOR that changes the order", "function o() { set order to 0; return true; }\nuse people\n"
                                       "count for o() to n\n"},
      {"an APPEND FROM ARRAY condition that closes",
       "function h() { use; return true; }\nuse people\na = {\"Dee\", \"TX\", 40}; a.resize(1, 3)\n"
       "append from array a for h()\n"},
      {"an APPEND FROM condition that appends", "function p() { append blank; return true; }\nuse people\n"
                                                "append from customer for p()\n"},
      {"a filter that skips", "function skipper() { skip; return true; }\nuse people\nset filter to skipper()\n"},
      {"a filter that closes, judged by the engine",
       "var armed = false\nfunction closer() { if (armed) { use; } return true; }\nuse people\n"
       "set filter to closer()\narmed = true\ngo top\n"},
      {"an index key that closes", "function closer() { use; return name; }\nuse people exclusive\n"
                                   "index on closer() tag cl\n"},
      {"a relation key that skips its parent",
       "function k() { skip; return name; }\nselect 2\nuse orders exclusive\nindex on name to oname\nselect 1\n"
       "use people\nset relation to k() into orders\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunProgram(c.program), Error(199));
    RunProgram("close databases\nuse people\n");
    EXPECT_EQ(Value("reccount()"), "3");
    EXPECT_EQ(Value("name"), "Ann");
    RunProgram("go bottom\n");
    EXPECT_EQ(Value("name"), "Cy") << "the records past the refusal are as they were";
    RunProgram("close databases\n");
  }
}

// RECORD also takes a bookmark a rowset of the same table took; another
// table's is refused, and the blank bookmark names no record.
TEST_F(RecordScopes, ARecordScopeGoesToABookmarksRecord) {
  RunCases({
      {"set talk off; use people", ""},
      {"q = new Query(\"select * from people\"); q.rowset.next(2); b = q.rowset.bookmark()", ""},
      {"replace age with 77 record b", ""},
      {"? \"\" + recno() + \" \" + age", "3 77\n"},
      {"go top; count record b for age > 50 to n", ""},
      {"? \"\" + n + \" \" + recno()", "1 3\n"},
      {"o = new Query(\"select * from customer\"); c = o.rowset.bookmark()", ""},
      {"go top; count record c to n", Error(184)},
      {"q.active = false; count record b to n", Error(184)},
  });
  CMerlaDriver &driver = GetAreaTableDriver(CurrentWorkArea());
  auto blank = std::make_unique<CScope>(kScopeOfCommand, kScopeRecord);
  CVar::SetBlankPointerPair(blank->recordValue);
  EXPECT_FALSE(driver.BeginScope(std::move(blank)));
  driver.EndScope(kScopeOfCommand, true);
}

// A kind-2 scope over ALL begins where the cursor stands; when a write has
// taken that record out of the filter's view it goes on from the next record
// in view, else from the one before, and answers false when neither exists.
TEST_F(RecordScopes, AScopeFromWhereItStandsLeavesARecordTheFilterNoLongerShows) {
  RunCases({{"set talk off; use people; set filter to state = \"CA\"; go bottom", ""},
            {"replace state with \"NY\"", ""}});
  CMerlaDriver &driver = GetAreaTableDriver(0);
  const auto scopeOverAll = [] { return std::make_unique<CScope>(kScopeFromCurrent, kScopeFromTop); };
  EXPECT_TRUE(driver.BeginScope(scopeOverAll()));
  EXPECT_EQ(driver.GetRecordNumber(), 1u) << "nothing follows Cy in view: Ann before it";
  driver.EndScope(kScopeFromCurrent, true);
  RunCases({{"replace state with \"NY\"", ""}});
  EXPECT_FALSE(driver.BeginScope(scopeOverAll()));
  driver.EndScope(kScopeFromCurrent, true);
  RunCases({{"set filter to", ""},
            {"go 1", ""},
            {"replace state with \"CA\"", ""},
            {"go 3", ""},
            {"replace state with \"CA\"", ""},
            {"set filter to state = \"CA\"; go 2", ""},
            {"replace state with \"TX\"", ""}});
  EXPECT_TRUE(driver.BeginScope(scopeOverAll()));
  EXPECT_EQ(driver.GetRecordNumber(), 3u) << "the record after Bob";
  driver.EndScope(kScopeFromCurrent, true);
}

// Scopes of the kinds no command makes, begun on the driver: kind 2 starts
// ALL at the current record unless a FOR is given; one of kind 4 waits,
// parked, while another runs and goes on from the current record when made
// active again, as LOCATE's does for CONTINUE; a released scope is gone.
TEST_F(RecordScopes, ScopesOfTheOtherKindsParkAndResume) {
  RunCases({{"set talk off; use people", ""}, {"go 2", ""}});
  CMerlaDriver &driver = GetAreaTableDriver(0);
  const auto make = [](int32_t kind, uint16_t flags, const char *forText) {
    auto scope = std::make_unique<CScope>(kind, flags);
    if (forText) {
      EXPECT_TRUE(MakeXbaseBlockFromText(forText, scope->forBlock));
    }
    return scope;
  };
  const char *inCalifornia = "state = \"CA\"";
  EXPECT_TRUE(driver.BeginScope(make(kScopeFromCurrent, kScopeFromTop, nullptr)));
  EXPECT_EQ(driver.GetRecordNumber(), 2u);
  EXPECT_TRUE(driver.NextInScope());
  EXPECT_FALSE(driver.NextInScope());
  driver.EndScope(kScopeFromCurrent, true);
  driver.GoToRecord(2, false);
  EXPECT_TRUE(driver.BeginScope(make(kScopeFromCurrent, kScopeFromTop | kScopeFor, inCalifornia)));
  EXPECT_EQ(driver.GetRecordNumber(), 1u);
  driver.EndScope(kScopeFromCurrent, true);

  // LOCATE's scope stays parked for CONTINUE beside one of kind 4.
  RunCases({{"locate for state = \"CA\"", ""}, {"? \"\" + recno()", "1\n"}});
  std::unique_ptr<CScope> resumable = make(kScopeResumable, kScopeFromTop | kScopeFor, inCalifornia);
  const CScope *kept = resumable.get();
  EXPECT_TRUE(driver.BeginScope(std::move(resumable)));
  EXPECT_TRUE(driver.BeginScope(make(kScopeOfCommand, kScopeCurrentOnly, nullptr)));
  driver.EndScope(kScopeOfCommand, true);
  EXPECT_FALSE(driver.NextInScope()) << "no scope is active";
  driver.ResumeScope(kScopeResumable);
  EXPECT_TRUE(driver.NextInScope());
  EXPECT_EQ(driver.GetRecordNumber(), 3u);
  driver.ParkScope(kScopeResumable);
  driver.GoTop(false);
  EXPECT_FALSE(driver.NextInScope());
  RunCases({{"continue", ""}, {"? found(), recno()", "true          3\n"}});
  driver.GoTop(false);
  driver.ResumeScope(kScopeResumable);
  EXPECT_TRUE(driver.NextInScope());
  driver.EndScope(kScopeResumable, false);
  driver.ReleaseScope(kept);
  driver.GoTop(false);
  driver.ResumeScope(kScopeResumable);
  EXPECT_FALSE(driver.NextInScope()) << "the released scope stays gone";

  // A parked scope of kind 4 goes when ended with no scope active; one of
  // kind 3 is kept but never made active again.
  EXPECT_TRUE(driver.BeginScope(make(kScopeResumable, kScopeFromTop, nullptr)));
  driver.ParkScope(kScopeResumable);
  driver.EndScope(kScopeResumable, true);
  driver.ResumeScope(kScopeResumable);
  EXPECT_FALSE(driver.NextInScope());
  EXPECT_TRUE(driver.BeginScope(make(kScopeKept, kScopeFromTop, nullptr)));
  driver.EndScope(kScopeKept, false);
  driver.ResumeScope(kScopeKept);
  EXPECT_FALSE(driver.NextInScope());
}

TEST_F(RecordScopes, AppendFromArrayAddsOnlyTheRowsItsConditionAdmits) {
  RunCases({
      {"set talk off; use people", ""},
      {"a = {\"Dee\", \"TX\", 40, \"Eve\", \"CA\", 50, \"Fay\", \"CA\", 5}; a.resize(3, 3)", ""},
      // The condition reads the row as the new record.
      {"append from array a for state = \"CA\" && age > 9", ""},
      {"? \"\" + reccount() + \" \" + recno() + \" \" + name", "4 4 Eve\n"},
      {"append from array a for nosuch > 1", Error(167, "nosuch")},
      {"? \"\" + reccount()", "4\n"},
      {"append from array a", ""},
      {"? \"\" + reccount()", "7\n"},
  });
}

// While a row is tried as the new record, recno() and reccount() both count
// it (one more than the records stored), wherever the table stood before;
// a refused row leaves the count as it was.
TEST_F(RecordScopes, WhileAppendingTheNewRecordIsCounted) {
  EXPECT_EQ(RunProgram("function probe() {\n"
                       "  ? \"\" + recno() + \" \" + reccount() + \" \" + name\n"
                       "  return name != \"Eve\"\n"
                       "}\n"
                       "use people\n"
                       "go 2\n"
                       "a = {\"Dee\", \"TX\", \"Eve\", \"CA\", \"Fay\", \"CA\"}; a.resize(3, 2)\n"
                       "append from array a fields name, state for probe()\n"
                       "? \"\" + recno() + \" \" + reccount() + \" \" + name\n"),
            "4 4 Dee\n5 5 Eve\n5 5 Fay\n5 5 Fay\n");
}

// steps.dbf, in name order: Adams 10 2000-01-01, Baker 60 2009, Cole 70 2006,
// Dunn 80 (no date), Lane 50 2005-07-02, Moss 40 2004, Reed 90 2010, Shaw 30
// 2002, West 20 2001.
class ScopeSkips : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    std::string bytes = KoralTableBytes({{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 5, 0}, {"DAY", 'D', 8, 0}},
                                        {{"Shaw", "   30", "20020101"},
                                         {"Adams", "   10", "20000101"},
                                         {"Reed", "   90", "20100101"},
                                         {"Lane", "   50", "20050702"},
                                         {"Cole", "   70", "20060101"},
                                         {"West", "   20", "20010101"},
                                         {"Baker", "   60", "20090101"},
                                         {"Moss", "   40", "20040101"},
                                         {"Dunn", "   80", "        "}});
    bytes[29] = 0x01;  // level 5: a production index
    temp_.write("steps.dbf", bytes);
  }

  // The name of the record that scope moves reach from where `start` (a
  // script setting the order and the record) leaves the table.
  std::string NameAfter(const char *start, const std::vector<std::pair<int32_t, bool>> &moves,
                        uint16_t keyType) {
    EXPECT_EQ(Run(start), "");
    CMerlaDriver &driver = GetAreaTableDriver(CurrentWorkArea());
    // The description is packed: a copy of it is read, never a reference
    // into it.
    const EngineIndexDescription index = driver.CurrentIndex();
    const uint16_t actualKeyType = index.keyType;
    if (keyType) EXPECT_EQ(actualKeyType, keyType) << start;
    for (const auto &[count, characterKeys] : moves) EXPECT_EQ(driver.SkipInScope(count, characterKeys), 0) << start;
    std::string shown = Run("? \"\" + name");
    return shown.substr(0, shown.find_first_of(" \n"));
  }
};

// A long move on an order of numbers, dates or (when asked) characters lands
// on the key midway to the far end in the direction of the move; 1 and -1
// step, and other orders move by the count.
TEST_F(ScopeSkips, ALongMoveLandsMidwayToTheFarEndsKey) {
  ASSERT_EQ(Run("set talk off; use steps exclusive; index on amount tag amount; index on day tag day; "
                "index on name tag name; index on amount tag down descending; index on amount to amounts"),
            "");
  struct Case {
    const char *start;
    std::vector<std::pair<int32_t, bool>> moves;
    uint16_t keyType;
    const char *name;
  };
  const Case cases[] = {
      // Packed keys: 10 to 90 meet at 50, then 50 and 90 at 70, 70 and 10 at 40.
      {"set order to amount; go top", {{4, false}}, kKeyTypePacked, "Lane"},
      {"set order to amount; go top", {{4, false}, {2, false}}, 0, "Cole"},
      {"set order to amount; go top", {{4, false}, {2, false}, {-2, false}}, 0, "Moss"},
      {"set order to amount; go top", {{4, false}, {1, false}, {-1, false}, {-1, false}}, 0, "Moss"},
      // A double key (a single-index file) the same way.
      {"set index to amounts; go top", {{7, false}}, kKeyTypeDouble, "Lane"},
      // Descending, the far end of a forward move holds the lowest key.
      {"set order to down; go top", {{3, false}}, kKeyTypePacked, "Lane"},
      // A blank date sorts last but counts as a day in 2011: midway from
      // 2000 is 1 July 2005, not the blank date's record.
      {"set order to day; go top", {{5, false}}, kKeyTypeDate, "Lane"},
      // "A" to "W" meet at "L"; without leave a character order moves by the count.
      {"set order to name; go top", {{3, true}}, kKeyTypeCharacter, "Lane"},
      {"set order to name; go top", {{3, false}}, 0, "Dunn"},
      {"set order to name; go bottom", {{-3, true}}, 0, "Lane"},
      {"set order to; go top", {{4, false}}, 0, "Cole"},
  };
  for (const Case &c : cases) EXPECT_EQ(NameAfter(c.start, c.moves, c.keyType), c.name) << c.start;
}

// members.dbf's keys: "Adams", "Jones", "Smith", "Smythe".
class KeyRanges : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    std::string bytes = KoralTableBytes({{"NAME", 'C', 10, 0}, {"AGE", 'N', 5, 1}},
                                        {{"Smith", " 30.5"}, {"Adams", " 41.0"}, {"Smythe", "  7.2"}, {"Jones", " 19.0"}});
    bytes[29] = 0x01;  // level 5: a production index
    temp_.write("members.dbf", bytes);
  }
};

TEST_F(KeyRanges, ARangeKeepsTheKeysBetweenItsBounds) {
  RunCases({
      {"use members exclusive", ""},
      {"index on name tag name", ""},
      // A high bound includes the keys that start with it.
      {"set key to range \"B\", \"Sm\"", ""},
      {"count to n", ""},
      {"go top", ""},
      {"? \"\" + n + name", "3Jones\n"},
      {"set key to range \"B\", \"Jz\"", ""},
      {"count to n", ""},
      {"? \"\" + n", "1\n"},
      // Open ends.
      {"set key to range \"Jones\",", ""},
      {"count to n", ""},
      {"? \"\" + n", "3\n"},
      {"set key to range , \"Jones\"", ""},
      {"count to n", ""},
      {"? \"\" + n", "2\n"},
      {"set key to range \"Adams\", \"Smith\" exclude", ""},
      {"count to n", ""},
      {"go top", ""},
      {"? \"\" + n + name", "1Jones\n"},
      // Both ends left out only lift the range.
      {"set key to range ,", ""},
      {"count to n", ""},
      {"? \"\" + n", "4\n"},
      {"set key to range \"A\", 5", Error(163, "string")},
      {"set key to \"A\" range \"B\", \"C\"", Error(16)},
      {"set key to range \"A\", \"B\", \"C\"", Error(16)},
  });
}

TEST_F(KeyRanges, AnotherAreaTakesItsRangeThroughIn) {
  RunCases({
      {"use members exclusive", ""},
      {"index on name tag name", ""},
      {"select 2", ""},
      {"use people", ""},
      {"set key to range \"Jo\", \"Smith\" in members", ""},
      {"select members", ""},
      {"count to n", ""},
      {"? \"\" + n", "2\n"},
      {"set key to in nosuch", Error(178, "nosuch")},
      {"select people", ""},
      {"set key to in members", ""},
      {"select members", ""},
      {"count to n", ""},
      {"? \"\" + n", "4\n"},
  });
  const CDbSetKey *range = nullptr;
  ASSERT_EQ(Run("set key to range \"Jo\" , \"Sm\""), "");
  range = GetAreaTableDriver(CurrentWorkArea()).GetKeyRange();
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->LowText(), "\"Jo\"");
  EXPECT_EQ(range->HighText(), "\"Sm\"");
}

}  // namespace
