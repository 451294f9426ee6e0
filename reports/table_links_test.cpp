// Tables linked to one another: relations that keep a child area on the
// records its parent's key names, and the current record that stays
// readable after it was deleted while deleted records are hidden.
#include <gtest/gtest.h>

#include <cstring>
#include "data/engine/cursor_layers.h"
#include "data/engine/engine_binder.h"
#include "data/engine/engine_index_calls.h"
#include "data/engine/field_list.h"
#include "data/engine/relation_layer.h"
#include "data/engine/retention_layer.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/error_presenter.h"
#include "foundation/interface_ids.h"
#include "objects/array_info.h"
#include "platform/mfc/supports.h"
#include "foundation/startup_switches.h"
#include "reports/table_script_fixture.h"

#include <string>

namespace {

const std::vector<KoralFieldSpec> custsFields = {{"CUSTNO", 'N', 4, 0}, {"NAME", 'C', 10, 0}};
const std::vector<KoralFieldSpec> ordersFields = {{"ORDNO", 'N', 4, 0}, {"CUSTNO", 'N', 4, 0}};

class TableLinksTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    temp_.write("custs.dbf", KoralTableBytes(custsFields, {{"   3", "Cy co"}, {"   1", "Ann co"}, {"   2", "Bob co"}}));
    temp_.write("sales.DBF", KoralTableBytes(ordersFields, {{"  10", "   2"}, {"  11", "   3"}, {"  12", "   9"},
                                                            {"  13", "   1"}}));
  }
  // A query's rowset over the sales with their customer index open on its
  // cursor, as "s"; the customers' rowset as "c".
  void OpenLinkedQueries() {
    RunCases({{"use sales exclusive", ""}});
    OrderBy(0, "CUSTNO");
    RunCases({
        {"use", ""},
        {"qc = new Query(\"select * from custs\"); c = qc.rowset", ""},
        {"qs = new Query(\"select * from sales\"); s = qs.rowset", ""},
    });
    const ENGHandle handle = static_cast<ENGHandle>(std::stoul(Run("? \"\" + s.handle")));
    ASSERT_EQ(CallEngine(212, handle, "CUSTNO.ndx", uint16_t{0}), 0);
  }
  // Order lines: customer 1 has three (a, c, e), customer 2 one (b).
  void WriteLines() {
    temp_.write("lines.dbf", KoralTableBytes({{"CUSTNO", 'N', 4, 0}, {"ITEM", 'C', 4, 0}},
                                             {{"   1", "a"}, {"   2", "b"}, {"   1", "c"}, {"   1", "e"}}));
  }
  // The customers in area 1 with their lines in area 2, ordered by customer.
  void OpenCustomersAndLines() {
    WriteLines();
    RunCases({{"use custs", ""}, {"use lines in 2 exclusive", ""}});
    OrderBy(1, "CUSTNO");
  }
  // Makes the table one of level 5 (a language driver in its header), so
  // that it can hold tags of a production index.
  void ProductionIndexLevel(const char *file) {
    std::string bytes = TempDir::read(temp_ / file);
    bytes[29] = 0x01;
    temp_.write(file, bytes);
  }
  // Calls a slot of the cursor's layer stack, as the engine's own layers do.
  template <typename... A>
  uint16_t CallSlot(ENGHandle cursor, int slot, A... args) {
    using SlotCall = uint16_t (*)(ENGHandle, int, ...);
    auto call = reinterpret_cast<SlotCall>(GetProcAddress(EngineModule().module, "EngineCallCursorSlot"));
    return call ? call(cursor, slot, args...) : uint16_t{0xFFFF};
  }
  // Gives the table in the area a single-index file on the field and makes
  // it the order (the index commands are not the subject here).
  void OrderBy(uint16_t area, const char *field) {
    CMerlaDriver &driver = GetAreaTableDriver(area);
    EngineIndexDescription d{};
    std::snprintf(d.indexName, sizeof d.indexName, "%s.ndx", field);
    std::snprintf(d.keyExpression, sizeof d.keyExpression, "%s", field);
    ASSERT_EQ(CallEngine(235, ENGHandle{0}, driver.GetCursor(), static_cast<const char *>(nullptr),
                         static_cast<const char *>(nullptr), static_cast<const EngineIndexDescription *>(&d),
                         static_cast<char *>(nullptr), uint16_t{0}),
              0);
    ASSERT_EQ(CallEngine(214, driver.GetCursor(), static_cast<const char *>(d.indexName),
                         static_cast<const char *>(nullptr), uint16_t{0}, uint16_t{0}),
              0);
  }
};

// A key the child cannot find records by is refused at SET RELATION: of
// another kind than the child's index key, or not a record number for a
// child in natural order. Nothing is linked then.
TEST_F(TableLinksTest, AKeyThatCannotFindChildRecordsIsRefused) {
  RunCases({{"use custs in 2 exclusive", ""}, {"use people in 3", ""}, {"use sales", ""}});
  OrderBy(1, "CUSTNO");
  RunCases({
      {"set relation to \"x\" into custs", Error(163, "string")},
      {"set relation to custno > 1 into custs", Error(163, "logical")},
      {"set relation to str(custno) into people", Error(35, "PEOPLE")},
      {"set relation to custno into people", ""},
      {"set relation to custno into custs", ""},
      {"go 2; ? custs->name", "Cy co\n"},
  });
}

// Customer numbers out of record order: a relation that went by record
// number would find other names.
TEST_F(TableLinksTest, AChildFollowsItsParentsKeyThroughItsOrder) {
  RunCases({{"use sales", ""}, {"use custs in 2 exclusive", ""}, {"use people in 3 exclusive", ""}});
  OrderBy(1, "CUSTNO");
  OrderBy(2, "NAME");
  RunCases({
      {"set relation to custno into custs", ""},
      {"select custs", ""},
      {"? name + found()", "Bob cotrue\n"},
      {"select sales", ""},
      {"skip", ""},
      {"select custs", ""},
      {"? name", "Cy co\n"},
      {"select sales", ""},
      {"skip", ""},
      {"select custs", ""},
      {"? \"\" + eof() + \" \" + found()", "true false\n"},
      {"select sales", ""},
      {"skip", ""},
      {"select custs", ""},
      {"? name", "Ann co\n"},
      // A character key matches as a prefix while SET EXACT is off, and
      // the grandchild follows its parent's new record.
      {"set relation to name.substring(0, 2) into people", ""},
      {"select people", ""},
      {"? name + age", "Ann10\n"},
      {"select sales", ""},
      {"go 1", ""},
      {"select people", ""},
      {"? name + age", "Bob20\n"},
      {"set exact on", ""},
      {"select sales", ""},
      {"go 4", ""},
      {"select people", ""},
      {"? \"\" + eof()", "true\n"},
  });
}

// Without an index order the child goes to the record of the key's number.
TEST_F(TableLinksTest, AChildFollowsItsParentsKey) {
  RunCases({
      {"use sales", ""},
      {"use custs in 2", ""},
      {"set relation to custno into custs", ""},
      {"select custs", ""},
      {"? name + found()", "Ann cotrue\n"},
      {"select sales", ""},
      {"skip", ""},
      {"select custs", ""},
      {"? name", "Bob co\n"},
      {"select sales", ""},
      {"skip", ""},
      // No record 9: the child stands at its end and was not found.
      {"select custs", ""},
      {"? \"\" + eof() + \" \" + found()", "true false\n"},
      {"select sales", ""},
      {"skip", ""},
      {"select custs", ""},
      {"? name", "Cy co\n"},
      // Without a relation the child stays where it was.
      {"select sales", ""},
      {"set relation to", ""},
      {"go top", ""},
      {"select custs", ""},
      {"? name", "Cy co\n"},
  });
}

// A refresh that would reopen a table (a server table after its key
// changed) leaves a table of a relation open as it is: reopening would
// unlink the relation. A table in no relation is reopened.
TEST_F(TableLinksTest, ARefreshNeverReopensATableOfARelation) {
  RunCases({{"use sales", ""}, {"use custs in 2", ""}, {"set relation to custno into custs", ""}});
  CMerlaDriver &sales = GetAreaTableDriver(0), &custs = GetAreaTableDriver(1);
  const ENGHandle salesCursor = sales.GetCursor(), custsCursor = custs.GetCursor();
  EXPECT_TRUE(IsInRelation(custs));
  EXPECT_FALSE(IsInRelation(sales));
  EXPECT_EQ(sales.RefreshTable(true), 0);
  EXPECT_EQ(custs.RefreshTable(true), 0);
  EXPECT_EQ(sales.GetCursor(), salesCursor);
  EXPECT_EQ(custs.GetCursor(), custsCursor);
  RunCases({{"select sales; skip; select custs; ? name", "Bob co\n"}});
  RunCases({{"select sales; set relation to", ""}});
  EXPECT_EQ(sales.RefreshTable(true), 0);
  EXPECT_TRUE(sales.IsOpen());
  RunCases({{"? \"\" + reccount()", "4\n"}});
}

// alias->field reads the field of the area the alias names, whichever area
// is selected; a child of a relation shows its parent's record's match.
TEST_F(TableLinksTest, AnAliasedNameReadsTheFieldOfItsArea) {
  RunCases({
      {"use sales", ""},
      {"use custs in 2 alias customer", ""},
      {"set relation to custno into customer", ""},
      {"? customer->name", "Ann co\n"},
      {"skip", ""},
      {"? customer->name + \"/\" + b->name + \"/\" + _2->name", "Bob co/Bob co/Bob co\n"},
      {"select customer", ""},
      {"? sales->ordno, a->custno, custno", "        11          3          2\n"},
      {"? c->name", Error(34, "c")},
      {"? nowhere->name", Error(178, "nowhere")},
      {"? sales->name", Error(25, "name")},
  });
}

// The relation's key names a field of a third area: the child goes by that
// area's value, not by the parent's field of the same name.
TEST_F(TableLinksTest, AKeyNamingAnotherAreasFieldReadsThatArea) {
  temp_.write("picks.dbf", KoralTableBytes({{"CUSTNO", 'N', 4, 0}}, {{"   1"}, {"   2"}}));
  RunCases({
      {"use sales", ""},
      {"use custs in 2", ""},
      {"use picks in 3", ""},
      {"set relation to picks->custno into custs", ""},
      {"? custno, custs->name", "         2 Cy co\n"},
      {"select picks", ""},
      {"go 2", ""},
      {"select sales", ""},
      {"skip", ""},
      {"? custno, custs->name", "         3 Ann co\n"},
  });
}

// SET SKIP: the parent visits each matching record of the child before it
// moves on, in both directions; a parent with no match is visited once.
TEST_F(TableLinksTest, InSkipModeTheParentStepsThroughItsChildsMatches) {
  WriteLines();
  RunCases({{"use custs", ""}, {"use lines in 2 exclusive", ""}});
  OrderBy(1, "CUSTNO");
  const std::string shown = "? name + \":\" + lines->item";
  RunCases({
      {"set relation to custno into lines", ""},
      {"set skip to lines", ""},
      // The record commands visit each parent once.
      {"count to n", ""},
      {"? n", "         3\n"},
      {"go top", ""},
      {"? name", "Cy co\n"},
      {"skip", ""},
      {shown, "Ann co:a\n"},
      {"skip", ""},
      {shown, "Ann co:c\n"},
      {"skip", ""},
      {shown, "Ann co:e\n"},
      {"skip", ""},
      {shown, "Bob co:b\n"},
      {"skip", ""},
      {"? eof()", "true\n"},
      {"go bottom", ""},
      {"skip -1", ""},
      {shown, "Ann co:a\n"},
      {"skip -1", ""},
      {"? name + \":\" + recno()", "Cy co:1\n"},
      {"skip 2", ""},
      {shown, "Ann co:c\n"},
      // A record gone to by number is stepped from like any other.
      {"go 2", ""},
      {"skip", ""},
      {shown, "Ann co:c\n"},
      {"set skip to", ""},
      {"go top", ""},
      {"skip", ""},
      {shown, "Ann co:a\n"},
      {"skip", ""},
      {shown, "Bob co:b\n"},
      {"set skip to custs", Error(206, "CUSTS")},
      {"set skip to nowhere", Error(178, "nowhere")},
  });
}

// The drivers a skip-mode parent steps through: every descendant with a
// skip owner, listed only while the parent is in skip mode.
TEST_F(TableLinksTest, ASkipModeParentCollectsTheDescendantsItStepsThrough) {
  WriteLines();
  RunCases({{"use custs exclusive", ""}, {"use lines in 2 exclusive", ""}, {"use sales in 3", ""}});
  OrderBy(0, "CUSTNO");
  OrderBy(1, "CUSTNO");
  CMerlaDriver &custs = GetAreaTableDriver(0), &lines = GetAreaTableDriver(1), &sales = GetAreaTableDriver(2);
  const auto owners = [](const CMerlaDriver &driver) {
    std::vector<CMerlaDriver *> list;
    CollectSkipOwners(driver, list);
    return list;
  };
  using List = std::vector<CMerlaDriver *>;
  RunCases({{"select custs; set relation to custno into lines", ""},
            {"select sales; set relation to custno into custs", ""}});
  EXPECT_EQ(owners(sales), List{}) << "no skip mode yet";
  RunCases({{"select custs; set skip to lines; select sales; set skip to custs", ""}});
  EXPECT_EQ(owners(sales), (List{&custs, &lines}));
  EXPECT_EQ(owners(custs), List{&lines});
  EXPECT_EQ(owners(lines), List{});
  RunCases({{"select custs; set skip to", ""}});
  EXPECT_EQ(owners(sales), List{&custs});
  EXPECT_EQ(owners(custs), List{});
}

// CONSTRAIN: the child shows only the records of its parent's key, wherever
// it moves itself; the range goes with the link.
TEST_F(TableLinksTest, AConstrainedChildShowsOnlyItsParentsRecords) {
  WriteLines();
  RunCases({{"use custs", ""}, {"use lines in 2 exclusive", ""}, {"use people in 3", ""}});
  OrderBy(1, "CUSTNO");
  RunCases({
      {"set relation to custno into people constrain", Error(35, "PEOPLE")},
      {"set relation to custno into lines constrain", ""},
      {"select lines", ""},
      {"count to n", ""},
      {"? n, eof()", "         0 true\n"},
      {"select custs", ""},
      {"skip", ""},
      {"select lines", ""},
      {"count to n", ""},
      {"? n", "         3\n"},
      {"go top", ""},
      {"? item", "a\n"},
      {"skip", ""},
      {"? item", "c\n"},
      {"go bottom", ""},
      {"? item", "e\n"},
      {"skip", ""},
      {"? eof()", "true\n"},
      {"select custs", ""},
      {"skip", ""},
      {"? lines->item", "b\n"},
      {"select lines", ""},
      {"go bottom", ""},
      {"? item + recno()", "b2\n"},
      {"select custs", ""},
      {"set relation to custno into lines", ""},
      {"select lines", ""},
      {"count to n", ""},
      {"? n", "         4\n"},
  });
}

// A constrained child that changes its order is held to its parent's key
// in the new order.
TEST_F(TableLinksTest, AConstrainedChildKeepsToItsParentsKeyInANewOrder) {
  WriteLines();
  ProductionIndexLevel("lines.dbf");
  RunCases({
      {"use custs", ""},
      {"use lines in 2 exclusive; select lines; index on custno tag first; index on custno tag second", ""},
      {"set order to first; select custs", ""},
      {"select custs; set relation to custno into lines constrain; skip", ""},
      {"select lines; count to n; ? n", "         3\n"},
      {"set order to second; count to n; ? n", "         3\n"},
      {"go top; ? item; go bottom; ? item", "a\ne\n"},
      {"select custs; skip; select lines; set order to first; count to n; go top; ? n, item", "         1 b\n"},
  });
}

// A rollback reaches the records of a constrained child whatever key its
// parent stands on, and the child is held to that key again afterwards.
TEST_F(TableLinksTest, ARollbackReachesAConstrainedChildsRecordsOfAnotherKey) {
  OpenCustomersAndLines();
  RunCases({
      {"set relation to custno into lines constrain", ""},
      {"skip", ""},
      {"begin transaction", ""},
      {"select lines", ""},
      {"go top", ""},
      {"replace item with \"x\"", ""},
      {"select custs", ""},
      {"skip", ""},
      {"? lines->item", "b\n"},
      {"rollback", ""},
      {"select lines", ""},
      {"count to n", ""},
      {"? \"\" + n", "1\n"},
      {"go top", ""},
      {"? item + recno()", "b2\n"},
      {"select custs", ""},
      {"set relation to", ""},
      {"select lines", ""},
      {"go 1", ""},
      {"? item", "a\n"},
  });
}

// A key listing several values is for the key fields of an engine index in
// turn: a Koral child, whose keys are single values, refuses it.
TEST_F(TableLinksTest, AKoralChildRefusesAKeyOfSeveralValues) {
  OpenCustomersAndLines();
  RunCases({
      {"set relation to custno, name into lines", Error(236, "LINES")},
      {"set relation to custno into lines", ""},
      {"skip", ""},
      {"? lines->item", "a\n"},
  });
}

// While its sync is suspended a constrained child sees its whole table and
// stays where whole-table work leaves it, whatever its parent does; resumed,
// it follows its parent's key again. Pauses nest.
TEST_F(TableLinksTest, ASuspendedChildIgnoresItsParentUntilResumed) {
  OpenCustomersAndLines();
  RunCases({{"set relation to custno into lines constrain", ""}, {"skip", ""}});
  CMerlaDriver &lines = GetAreaTableDriver(1);
  const std::string count = "select lines\ncount to n\n? \"\" + n";
  EXPECT_EQ(Run(count), "3\n");
  {
    RelationSyncPause outer(lines);
    EXPECT_EQ(Run(count), "4\n");
    {
      RelationSyncPause inner(lines);
      EXPECT_EQ(Run("select custs\nskip\nselect lines\ngo 3\n? item"), "c\n");
    }
    EXPECT_EQ(Run(count + "\ngo 3\n? item"), "4\nc\n");
  }
  EXPECT_EQ(Run(count + "\ngo top\n? item + recno()"), "1\nb2\n");
  EXPECT_TRUE(IsConstrained(lines));
}

// PACK and ZAP of a constrained child work on the whole table, not only on
// the records of the parent's key; the child is constrained again after.
TEST_F(TableLinksTest, PackAndZapOfAConstrainedChildTakeInTheWholeTable) {
  OpenCustomersAndLines();
  RunCases({
      {"select lines", ""},
      {"go 2", ""},
      {"delete", ""},
      {"select custs", ""},
      {"set relation to custno into lines constrain", ""},
      {"skip", ""},
      {"select lines", ""},
      {"go top", ""},
      {"skip", ""},
      {"delete", ""},
      {"pack", ""},
      {"? \"\" + reccount()", "2\n"},
      {"count to n", ""},
      {"? \"\" + n", "2\n"},
      {"go top", ""},
      {"? item", "a\n"},
      {"select custs", ""},
      {"skip", ""},
      {"select lines", ""},
      {"? \"\" + eof()", "true\n"},
      {"set safety off", ""},
      {"zap", ""},
      {"? \"\" + reccount()", "0\n"},
  });
}

// The layer's own slots: a bookmark of a child that has not followed its
// parent yet names the record the parent chose, and a block read by a
// skip-mode parent holds its record once for each matching child record.
TEST_F(TableLinksTest, BookmarksAndBlockReadsGoThroughTheRelations) {
  OpenCustomersAndLines();
  RunCases({{"set relation to custno into lines", ""}, {"skip", ""}});
  const ENGHandle lines = GetAreaTableDriver(1).GetCursor();
  uint8_t stale[256] = {}, read[256] = {};
  ASSERT_EQ(CallSlot(lines, kSlotGetBookmark, static_cast<void *>(stale)), 0);
  EXPECT_EQ(Run("? lines->item"), "a\n");
  ASSERT_EQ(CallSlot(lines, kSlotGetBookmark, static_cast<void *>(read)), 0);
  EXPECT_EQ(std::memcmp(stale, read, sizeof stale), 0);

  RunCases({{"set skip to lines", ""}, {"go top", ""}});
  CMerlaDriver &custs = GetAreaTableDriver(0);
  const size_t size = custs.GetRecordSize();
  std::vector<uint8_t> block(size * 6);
  uint16_t count = 0;
  EXPECT_EQ(CallSlot(custs.GetCursor(), kSlotReadBlock, uint16_t{6}, static_cast<void *>(block.data()), &count),
            kEngEndOfCursor);
  ASSERT_EQ(count, 4);
  const char *names[] = {"Ann co", "Ann co", "Ann co", "Bob co"};
  for (uint16_t i = 0; i < count; ++i)
    EXPECT_NE(std::string(reinterpret_cast<char *>(&block[i * size]), size).find(names[i]), std::string::npos) << i;
  EXPECT_EQ(Run("? eof()"), "true\n");
}

// A child's change is written before its parent moves on; the exported
// pre-move entry does the same for a table of its own.
TEST_F(TableLinksTest, AChildsChangeIsWrittenBeforeItsParentMoves) {
  RunCases({
      {"use sales", ""},
      {"use custs in 2", ""},
      {"set relation to custno into custs", ""},
  });
  CMerlaDriver &sales = GetAreaTableDriver(0), &custs = GetAreaTableDriver(1);
  EXPECT_FALSE(HasActiveRelations(sales));
  custs.EnsureFetched();
  custs.SetModified();
  EXPECT_TRUE(HasActiveRelations(sales));
  EXPECT_FALSE(HasActiveRelations(custs));
  Run("skip");
  EXPECT_FALSE(custs.IsModified());
  EXPECT_FALSE(HasActiveRelations(sales));
  sales.SetModified();
  EXPECT_EQ(RELATIONPREMOVE(&sales), 1);
  EXPECT_FALSE(sales.IsModified());
}

TEST_F(TableLinksTest, LinksThatWouldCloseACycleOrRepeatALinkAreRefused) {
  RunCases({
      {"use sales", ""},
      {"use custs in 2", ""},
      {"use people in 3", ""},
      {"set relation to custno into custs", ""},
      {"select custs", ""},
      {"set relation to custno into people", ""},
      {"select people", ""},
      {"set relation to 1 into sales", Error(206, "SALES")},
      {"set relation to 1 into people", Error(206, "PEOPLE")},
      {"select sales", ""},
      {"set relation to custno into custs additive", Error(206, "CUSTS")},
      {"set relation to custno into nowhere", Error(178, "nowhere")},
      {"set relation to nosuchname into custs", Error(167, "nosuchname")},
  });
  CMerlaDriver &sales = GetAreaTableDriver(0), &people = GetAreaTableDriver(2);
  EXPECT_TRUE(IsDescendant(sales, people));
  EXPECT_EQ(GetChildCount(sales), 1);
  RelationInfo info;
  EXPECT_EQ(GetRelationInfo(sales, 0, info), 0);
  EXPECT_EQ(info.key, "custno");
}

// A tenth child is refused as a limit, not as a lack of memory, and leaves
// the nine links as they were.
TEST_F(TableLinksTest, ATenthChildIsRefusedWithTheLimitError) {
  std::string script = "use people\n";
  for (int area = 2; area <= 11; ++area) script += "use custs in " + std::to_string(area) + " again\n";
  script += "select 1\n";
  RunProgram(script);
  for (int area = 2; area <= 10; ++area)
    EXPECT_EQ(Run("set relation to 1 into " + std::to_string(area) + " additive"), "");
  EXPECT_EQ(Run("set relation to 1 into 11 additive"), Error(381, "_11"));
  CMerlaDriver &people = GetAreaTableDriver(0);
  EXPECT_EQ(GetChildCount(people), 9);
  EXPECT_EQ(Run("select 11\n? name"), "Cy co\n");
}

// What the work areas ask of the relations: each link's child, key and
// flags, who descends from whom, and the skip owner; a table that is asked
// to reopen while linked keeps its links.
TEST_F(TableLinksTest, TheRelationQueriesDescribeEachAreasLinks) {
  WriteLines();
  RunCases({{"use sales", ""}, {"use custs in 2", ""}, {"use lines in 3 exclusive", ""}, {"use people in 4", ""}});
  OrderBy(2, "CUSTNO");
  RunCases({
      {"select sales", ""},
      {"set relation to custno into custs", ""},
      {"select custs", ""},
      {"set relation to custno into lines constrain", ""},
      {"select sales", ""},
      {"set skip to custs", ""},
  });
  CMerlaDriver &sales = GetAreaTableDriver(0), &custs = GetAreaTableDriver(1), &lines = GetAreaTableDriver(2),
               &people = GetAreaTableDriver(3);
  struct InfoCase {
    CMerlaDriver *driver;
    int index;
    uint16_t result;
    const char *alias;
    const char *key;
    uint16_t flags;
    uint16_t area;
  };
  for (const InfoCase &c : std::vector<InfoCase>{
           {&sales, 0, 0, "CUSTS", "custno", 0, 1},
           {&sales, 1, kRelationRefused, "", "", 0, kNoWorkArea},
           {&custs, 0, 0, "LINES", "custno", kRelationConstrained, 2},
           {&custs, -1, kRelationRefused, "", "", 0, kNoWorkArea},
           {&people, 0, kRelationNoLayer, "", "", 0, kNoWorkArea},
       }) {
    SCOPED_TRACE(c.driver->GetAliasText() + " " + std::to_string(c.index));
    RelationInfo info{"stale", "stale", 7};
    EXPECT_EQ(GetRelationInfo(*c.driver, c.index, info), c.result);
    EXPECT_EQ(info.alias, c.alias);
    EXPECT_EQ(info.key, c.key);
    EXPECT_EQ(info.flags, c.flags);
    EXPECT_EQ(GetChildWorkArea(*c.driver, c.index), c.area);
  }
  const auto slot = [](const CMerlaDriver &d) { return static_cast<int16_t>(d.GetDriverSlot()); };
  EXPECT_TRUE(IsRelatedToSlot(sales, slot(lines)));
  EXPECT_FALSE(IsRelatedToSlot(lines, slot(sales)));
  EXPECT_FALSE(IsRelatedToSlot(sales, slot(sales)));
  EXPECT_FALSE(IsRelatedToSlot(sales, slot(people)));
  EXPECT_TRUE(IsLinkedTo(lines, sales));
  EXPECT_TRUE(IsLinkedTo(sales, sales));
  EXPECT_FALSE(IsLinkedTo(sales, lines));
  EXPECT_FALSE(IsLinkedTo(people, sales));
  EXPECT_FALSE(IsInRelation(sales));
  EXPECT_TRUE(IsInRelation(custs));
  EXPECT_TRUE(IsInRelation(lines));
  EXPECT_FALSE(IsInRelation(people));
  EXPECT_EQ(GetSkipOwner(custs), &sales);
  EXPECT_EQ(GetSkipOwner(lines), nullptr);
  EXPECT_EQ(GetSkipOwner(people), nullptr);

  // Reopening would close the cursor and with it the links.
  EXPECT_EQ(custs.RefreshTable(true), 0);
  EXPECT_EQ(lines.RefreshTable(true), 0);
  EXPECT_EQ(GetChildCount(sales), 1);
  EXPECT_EQ(GetChildCount(custs), 1);
  RunCases({
      {"set skip to", ""},
      {"go 1", ""},
      {"? custs->name, lines->item", "Ann co a\n"},
  });
}

TEST_F(TableLinksTest, ClosingATableTakesItsLinksAway) {
  RunCases({
      {"use sales", ""},
      {"use custs in 2", ""},
      {"set relation to custno into custs", ""},
      {"select custs", ""},
      {"use", ""},
      {"select sales", ""},
      {"skip", ""},
  });
  EXPECT_EQ(GetChildCount(GetAreaTableDriver(0)), 0);
  EXPECT_FALSE(HasRelationLayer(GetAreaTableDriver(0)));
}

TEST_F(TableLinksTest, ADeletedCurrentRecordStaysReadableUntilTheNextMove) {
  RunCases({
      {"set deleted on", ""},
      {"use people", ""},
      {"go 2", ""},
      {"delete", ""},
      {"? name + deleted() + recno()", "Bobtrue2\n"},
      {"skip", ""},
      {"? name", "Cy\n"},
      {"go top", ""},
      {"count to n", ""},
      {"? \"\" + n", "2\n"},
  });
}

// Whether the engine judges the filter itself or asks the script record by
// record, an edit that takes the record out of the filter leaves it current.
TEST_F(TableLinksTest, ARecordEditedOutOfTheFilterStaysReadableUntilTheNextMove) {
  for (const char *filter : {"state = \"CA\"", "upper(state) = \"CA\""}) {
    SCOPED_TRACE(filter);
    temp_.write("copy.dbf", TempDir::read(temp_ / "people.dbf"));
    RunCases({
        {"use copy", ""},
        {std::string("set filter to ") + filter, ""},
        {"go top", ""},
        {"replace state with \"NY\"", ""},
        {"? name + state + recno()", "AnnNY1\n"},
        {"skip", ""},
        {"? name", "Cy\n"},
        {"count to n", ""},
        {"? \"\" + n", "1\n"},
        // A record gone to by its number is read whether it passes or not.
        {"go 1", ""},
        {"? name + state", "AnnNY\n"},
        {"use", ""},
    });
  }
}

TEST_F(TableLinksTest, ADetailRowsetShowsTheRowsOfItsMastersRow) {
  OpenLinkedQueries();
  RunCases({
      {"s.masterRowset = c", ""},
      {"s.masterFields = \"custno\"", ""},
      {"? s.masterFields + \" \" + s.indexName", "custno CUSTNO\n"},
      // The first customer is number 3.
      {"? \"\" + s.count() + \" \" + s.fields[\"ordno\"].value", "1 11\n"},
      {"c.next()", ""},
      {"? \"\" + s.count() + \" \" + s.fields[\"ordno\"].value", "1 13\n"},
      {"c.next()", ""},
      {"? \"\" + s.fields[\"ordno\"].value", "10\n"},
      // A new detail row starts with the master's key and unmodified.
      {"s.beginAppend()", ""},
      {"? \"\" + s.fields[\"custno\"].value + \" \" + s.modified", "2 false\n"},
      {"s.fields[\"ordno\"].value = 14", ""},
      {"s.save()", ""},
      {"? \"\" + s.count()", "2\n"},
      // Past the master's last row the detail has none.
      {"c.next()", ""},
      {"? \"\" + c.endOfSet + \" \" + s.count() + \" \" + s.endOfSet", "true 0 true\n"},
      {"c.first()", ""},
      {"? \"\" + s.fields[\"ordno\"].value", "11\n"},
      // Unlinked, the detail shows every row again.
      {"s.masterFields = \"\"", ""},
      {"? \"\" + s.count() + \" \" + (s.masterRowset == null)", "5 true\n"},
  });
}

// Two rowsets made each other's master before either link took effect: the
// link that would close the circle is refused when it is made (208), and
// the rowsets still move.
TEST_F(TableLinksTest, MastersThatLeadBackInACircleAreRefusedWhenTheLinkIsMade) {
  temp_.write("parts.dbf", KoralTableBytes({{"CUSTNO", 'N', 4, 0}, {"NAME", 'C', 4, 0}},
                                           {{"   1", "e"}, {"   2", "b"}, {"   1", "c"}}));
  ProductionIndexLevel("parts.dbf");
  RunCases({
      {"use parts exclusive; index on custno tag custno; use", ""},
      {"qa = new Query(\"select * from parts\"); a = qa.rowset", ""},
      {"qb = new Query(\"select * from parts\"); b = qb.rowset", ""},
      {"a.masterRowset = b; b.masterRowset = a", ""},
      {"a.masterFields = \"custno\"", ""},
      {"b.masterFields = \"custno\"", Error(208)},
      {"a.next(); b.next(); ? \"moved\"", "moved\n"},
      // Each holds the other: the script lets go of the circle it made.
      {"b.masterRowset = null; a.masterRowset = null", ""},
  });
}

// A detail keyed through an expression index of its link field; one that
// upper-cases suits no link (no link ignores case).
TEST_F(TableLinksTest, ADetailIsKeyedThroughAnExpressionIndexOfItsLinkField) {
  temp_.write("parts.dbf", KoralTableBytes({{"CUSTNO", 'N', 4, 0}, {"NAME", 'C', 4, 0}},
                                           {{"   1", "e"}, {"   2", "b"}, {"   1", "c"}, {"   1", "a"}}));
  ProductionIndexLevel("parts.dbf");
  RunCases({
      {"use parts exclusive; index on upper(name) tag uname; index on str(custno) tag cno; use", ""},
      {"qc = new Query(\"select * from custs\"); c = qc.rowset", ""},
      {"qp = new Query(\"select * from parts\"); p = qp.rowset", ""},
      {"p.masterRowset = c; p.masterFields = \"custno\"", ""},
      {"? p.indexName", "CNO\n"},
      // The first customer is number 3, who has no parts.
      {"? \"\" + p.count()", "0\n"},
      {"c.next(); ? \"\" + p.count() + \" \" + p.fields[\"custno\"].value", "3 1\n"},
      {"c.next(); ? \"\" + p.count() + \" \" + p.fields[\"name\"].value", "1 b\n"},
      {"qn = new Query(\"select * from parts\"); n = qn.rowset", ""},
      {"n.masterRowset = c; n.masterFields = \"name\"", Error(176)},
  });
}

// A detail keyed through an expression tag whose terms begin with its link
// field holds the rows whose key begins with the master's value, in the
// tag's order, whatever the later terms' fields hold; a tag whose link
// term comes later suits no link.
TEST_F(TableLinksTest, ADetailIsKeyedThroughAnExpressionIndexThatBeginsWithItsLinkField) {
  struct Case {
    const char *tag;
    const char *firstOfCustomerOne;  // empty: the link is refused
  };
  const Case cases[] = {{"str(custno)+part", "a"},
                        {"str(custno)+str(qty)", "c"},
                        {"str(custno)+part+str(custno)", "a"},
                        {"part+str(custno)", ""}};
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string table = "parts" + std::to_string(n++);
    temp_.write(table + ".dbf", KoralTableBytes({{"CUSTNO", 'N', 4, 0}, {"PART", 'C', 4, 0}, {"QTY", 'N', 3, 0}},
                                                {{"   1", "e", "  3"}, {"   2", "b", "  1"}, {"   1", "c", "  2"},
                                                 {"   1", "a", "  5"}}));
    ProductionIndexLevel((table + ".dbf").c_str());
    RunCases({
        {"use " + table + " exclusive; index on " + c.tag + " tag linked; use", ""},
        {"qc = new Query(\"select * from custs\"); c = qc.rowset", ""},
        {"qp = new Query(\"select * from " + table + "\"); p = qp.rowset", ""},
        {"p.masterRowset = c", ""},
    });
    if (!*c.firstOfCustomerOne) {
      RunCases({{"p.masterFields = \"custno\"", Error(176)}});
      continue;
    }
    RunCases({
        {"p.masterFields = \"custno\"; ? p.indexName", "LINKED\n"},
        // The first customer is number 3, who has no parts.
        {"? \"\" + p.count()", "0\n"},
        {"c.next(); ? \"\" + p.count() + \" \" + p.fields[\"part\"].value",
         std::string("3 ") + c.firstOfCustomerOne + "\n"},
        {"c.next(); ? \"\" + p.count() + \" \" + p.fields[\"part\"].value", "1 b\n"},
        // A new row takes the master's value into its link field only.
        {"p.beginAppend(); ? \"\" + p.fields[\"custno\"].value", "2\n"},
        {"? p.fields[\"qty\"].value == null", "true\n"},
    });
  }
}

// A link of two master fields keys the detail by both, each key value
// from its own master field: the regions' orders are numbered per region.
TEST_F(TableLinksTest, EachDetailKeyValueComesFromItsOwnMasterField) {
  const std::vector<KoralFieldSpec> orderFields = {{"REGION", 'C', 2, 0}, {"NUM", 'N', 4, 0}};
  temp_.write("regions.dbf", KoralTableBytes(orderFields, {{"CA", "   1"}, {"NY", "   1"}, {"CA", "   2"}}));
  temp_.write("items.dbf", KoralTableBytes({{"REGION", 'C', 2, 0}, {"NUM", 'N', 4, 0}, {"ITEM", 'C', 2, 0}},
                                           {{"NY", "   1", "b"}, {"CA", "   1", "a"}, {"CA", "   2", "c"},
                                            {"CA", "   1", "d"}}));
  ProductionIndexLevel("items.dbf");
  RunCases({
      {"use items exclusive; index on region + str(num) tag rn; use", ""},
      {"qm = new Query(\"select * from regions\"); m = qm.rowset", ""},
      {"qi = new Query(\"select * from items\"); i = qi.rowset", ""},
      {"i.masterRowset = m; i.masterFields = \"region,num\"", ""},
      {"? \"\" + i.count() + \" \" + i.fields[\"item\"].value", "2 a\n"},
      {"m.next(); ? \"\" + i.count() + \" \" + i.fields[\"item\"].value", "1 b\n"},
      {"m.next(); ? \"\" + i.count() + \" \" + i.fields[\"item\"].value", "1 c\n"},
      {"i.beginAppend(); ? i.fields[\"region\"].value + \" \" + i.fields[\"num\"].value", "CA 2\n"},
  });
}

// The master's checks and events reach its details: a detail's pending
// change is saved before the master moves, and a detail that refuses
// stops the master.
TEST_F(TableLinksTest, ADetailTakesPartInItsMastersChecksAndEvents) {
  OpenLinkedQueries();
  RunCases({
      {"s.masterRowset = c; s.masterFields = \"custno\"", ""},
      {"log = \"\"", ""},
      {"s.onNavigate = {|| log += \"n\"}", ""},
      {"s.canSave = {|| (log += \"S\") != \"\"}", ""},
      {"s.fields[\"ordno\"].value = 21", ""},
      {"c.next()", ""},
      {"? log", "Sn\n"},
      {"c.first()", ""},
      {"? \"\" + s.fields[\"ordno\"].value", "21\n"},
      {"s.canNavigate = {|| false}", ""},
      {"? \"\" + c.next() + \" \" + c.fields[\"name\"].value", "false Cy co\n"},
  });
}

TEST_F(TableLinksTest, LinksThatCannotBeMadeAreRefused) {
  OpenLinkedQueries();
  RunCases({
      {"qp = new Query(\"select * from people\"); p = qp.rowset", ""},
      {"s.masterRowset = qc", Error(60)},
      {"s.masterRowset = s", Error(208)},
      {"s.masterRowset = c", ""},
      {"s.masterFields = \"nosuch\"", Error(40, "nosuch")},
      {"s.masterFields = \"custno\"", ""},
      {"c.masterRowset = s", Error(208)},
      {"s.masterFields = \" , \"", Error(163)},
      {"p.masterRowset = c", ""},
      {"p.masterFields = \"custno\"", Error(35)},
  });
}

// With the list on, names are fields only through it; a calculated entry is
// evaluated in the area that was selected when it was added.
TEST_F(TableLinksTest, TheFieldListDecidesWhatNamesAreFields) {
  RunCases({
      {"use people", ""},
      {"use custs in 2", ""},
      {"set fields to name, doubled = age * 2, custs->name/R, custs->custno", ""},
      {"? \"\" + doubled", "20\n"},
      {"? name", "Ann\n"},
      {"? \"\" + custno", "3\n"},
      {"? state", Error(167, "state")},
      {"select custs", ""},
      {"? name + doubled", "Cy co20\n"},
      {"select people", ""},
      {"set fields off", ""},
      {"? state", "CA\n"},
      {"? doubled", Error(167, "doubled")},
      {"set fields on", ""},
      {"set fields to broken = nosuchname + 1", Error(167, "nosuchname")},
      {"? \"\" + doubled", "20\n"},
  });
  EXPECT_EQ(CurrentFieldList().Count(), 4);
  EXPECT_EQ(CurrentFieldList().FieldListEntryText(1), "doubled = age * 2");
  EXPECT_EQ(CurrentFieldList().FieldListEntryText(2), "CUSTS->NAME/R");
  // Closing an area that gave the list a field empties the list.
  RunCases({
      {"use in 2", ""},
      {"? state", "CA\n"},
  });
  EXPECT_EQ(CurrentFieldList().Count(), 0);
  EXPECT_FALSE(GetRuntimeSettings().fieldsOn);
}

// An edit that takes the record out of its key range leaves it current and
// readable until the next move.
TEST_F(TableLinksTest, ARecordEditedOutOfItsKeyRangeStaysReadableUntilTheNextMove) {
  ProductionIndexLevel("people.dbf");
  RunCases({
      {"use people exclusive; index on name tag name", ""},
      {"set key to \"B\"; go top; replace name with \"Zed\"", ""},
      {"? name + recno()", "Zed2\n"},
      {"go top; ? eof()", "true\n"},
      {"set key to; go top; ? name; skip; ? name; skip; ? name", "Ann\nCy\nZed\n"},
  });
}

// A record edited out of the filter is read and written through a clone
// that sees every record until the cursor moves; the move goes on from
// where the cursor stood.
TEST_F(TableLinksTest, ARecordOutOfTheFilterIsWrittenWhereItIsUntilTheNextMove) {
  RunCases({
      {"use people; set filter to state = \"CA\"; go top", ""},
      {"replace state with \"NY\"; replace age with 11; ? name + state + recno()", "AnnNY1\n"},
      {"skip; ? name; skip -1; ? bof()", "Cy\ntrue\n"},
      {"set filter to; go 1; ? name + state + age", "AnnNY11\n"},
      // Deleted while deleted records are hidden and outside the filter.
      {"set deleted on; use people; set filter to state = \"NY\"; go top", ""},
      {"delete; replace state with \"CA\"; ? name + state + deleted()", "AnnCAtrue\n"},
      {"skip; ? name", "Bob\n"},
      {"set deleted off; use people; go 1; ? name + state + deleted()", "AnnCAtrue\n"},
  });
}

// An order that leaves out the current record (a conditional tag) keeps it
// current and readable until the next move.
TEST_F(TableLinksTest, ARecordLeftOutOfANewOrderStaysReadableUntilTheNextMove) {
  ProductionIndexLevel("people.dbf");
  RunCases({
      {"use people exclusive; index on name tag adults for age > 15; set order to", ""},
      {"go 1; set order to adults; ? name + recno()", "Ann1\n"},
      {"replace state with \"WA\"; ? name + state", "AnnWA\n"},
      {"go top; ? name; skip; ? name; skip; ? eof()", "Bob\nCy\ntrue\n"},
      {"set order to; go 1; ? state", "WA\n"},
  });
}

// A bookmark of a table's cursor is the engine's with a header in front and
// one unused byte after it. Kinds 0 and 2 are taken back and any other is
// refused; numbered bookmarks (kind 1) compare by their number and after
// every other kind.
TEST_F(TableLinksTest, BookmarksCarryAHeaderBeforeTheEnginesOwn) {
  RunCases({{"use people", ""}, {"go 2", ""}});
  CMerlaDriver &people = GetAreaTableDriver(0);
  ENGHandle clone = 0;
  ASSERT_EQ(EngineCloneCursor(people.GetCursor(), 1, 0, &clone), 0);
  EngineCursorProperties engine{};
  ASSERT_EQ(EngineGetCursorProperties(clone, &engine), 0);
  EngineCloseHandle(&clone);
  ASSERT_EQ(people.GetBookmarkSize(), engine.bookmarkSize + 49);

  std::vector<uint8_t> second(people.GetBookmarkSize()), first(people.GetBookmarkSize());
  ASSERT_EQ(people.GetBookmark(second.data()), 0);
  int32_t words[3] = {};
  std::memcpy(words, second.data(), sizeof words);
  EXPECT_EQ(words[0], 0);
  EXPECT_EQ(words[1], people.GetDriverSlot());
  EXPECT_EQ(words[2], -1);
  RunCases({{"go 1", ""}});
  ASSERT_EQ(people.GetBookmark(first.data()), 0);

  struct Kind {
    int32_t kind;
    uint16_t result;
  };
  for (const Kind &k : {Kind{0, 0}, Kind{2, 0}, Kind{1, 8710}, Kind{3, 8710}}) {
    std::vector<uint8_t> mark = second;
    std::memcpy(mark.data(), &k.kind, 4);
    RunCases({{"go 1", ""}});
    EXPECT_EQ(people.GoToBookmark(mark.data()), k.result) << k.kind;
    EXPECT_EQ(Run("? recno()"), k.result ? "         1\n" : "         2\n") << k.kind;
  }

  auto numbered = [&](int32_t number) {
    std::vector<uint8_t> mark = first;
    const int32_t header[3] = {1, 0, number};
    std::memcpy(mark.data(), header, sizeof header);
    return mark;
  };
  struct Order {
    std::vector<uint8_t> a, b;
    int expected;
  };
  const std::vector<Order> orders = {{first, second, -1},       {second, first, 1},     {numbered(5), numbered(7), -1},
                                     {numbered(7), numbered(7), 0}, {numbered(1), second, 1}, {first, numbered(9), -1}};
  for (size_t i = 0; i < orders.size(); ++i)
    EXPECT_EQ(people.CompareBookmarks(orders[i].a.data(), orders[i].b.data()), orders[i].expected) << i;
}

// The retention layer's operations for the driver, on the people with a
// filter that leaves Bob (record 2) out.
class RetentionOperationsTest : public TableLinksTest {
 protected:
  void SetUp() override {
    TableLinksTest::SetUp();
    RunCases({{"use people exclusive", ""}});
    EngineCursorProperties cursor{};
    ASSERT_EQ(EngineGetCursorProperties(People().GetCursor(), &cursor), 0);
    record_.assign(cursor.recordSize, 0);
  }
  CMerlaDriver &People() { return GetAreaTableDriver(0); }
  // The first three characters of the name in the record read last.
  std::string Name() const { return std::string(record_.data() + 1, 3); }
  uint16_t FetchCurrent() { return EngineFetchCurrentRecord(People().GetCursor(), 0, record_.data(), nullptr); }
  std::vector<char> record_;
};

// A record gone to through the natural clone is read whether the filter
// takes it or not; once read through the layer, the cursor stands on it and
// goes on from there.
TEST_F(RetentionOperationsTest, ARecordGoneToThroughTheNaturalCloneIsWhereTheCursorGoesOn) {
  RunCases({{"set filter to state = \"CA\"; go bottom", ""}});
  ASSERT_EQ(GoToRecordNumber(People(), 2), 0);
  ASSERT_EQ(ReadThroughRetention(People(), 0, record_.data(), nullptr), 0);
  EXPECT_EQ(Name(), "Bob");
  ASSERT_EQ(EngineFetchNextRecord(People().GetCursor(), 0, record_.data(), nullptr), 0);
  EXPECT_EQ(Name(), "Cy ") << "the next record after Bob's, not the end after Cy's";
  // Marked as appended out of view: the clone's record is read again.
  ASSERT_EQ(MarkAppendedOutOfView(People()), 0);
  ASSERT_EQ(FetchCurrent(), 0);
  EXPECT_EQ(Name(), "Bob");
  // No record 9: the reads stay with the cursor.
  RunCases({{"go top", ""}});
  EXPECT_NE(GoToRecordNumber(People(), 9), 0);
  ASSERT_EQ(FetchCurrent(), 0);
  EXPECT_EQ(Name(), "Ann");
}

// The record filter's judgement of the current record, which the layer's
// own reads pass by.
TEST_F(RetentionOperationsTest, TheRecordFilterJudgesTheCurrentRecordBelowTheLayer) {
  struct Case {
    const char *commands;
    uint16_t filtered;
    const char *name;
  };
  for (const Case &c : {Case{"set filter to state = \"CA\"; go 2", kEngRecordNotInView, "Bob"},
                        Case{"go 3", 0, "Cy "}, Case{"set filter to; go 2", 0, "Bob"}}) {
    SCOPED_TRACE(c.commands);
    RunCases({{c.commands, ""}});
    record_.assign(record_.size(), 0);
    EXPECT_EQ(ApplyRecordFilter(People(), 0, record_.data(), nullptr), c.filtered);
    if (c.filtered == 0) {
      EXPECT_EQ(Name(), c.name);
    }
    ASSERT_EQ(FetchCurrent(), 0) << "the layer keeps the record readable";
    EXPECT_EQ(Name(), c.name);
  }
}

// A key is sought among every record (deleted, outside the filter) in the
// order described, without moving the table.
TEST_F(RetentionOperationsTest, AKeyIsSoughtAmongEveryRecordWithoutMovingTheTable) {
  RunCases({{"use", ""}});
  ProductionIndexLevel("people.dbf");
  RunCases({{"use people exclusive; index on name tag name", ""},
            {"set deleted on; go 2; delete; set filter to state = \"CA\"; go top", ""}});
  auto seek = [&](const char *text) {
    CVar value{};
    CVar::Init(value);
    CVar::SetCString(value, text);
    SearchKey key;
    EXPECT_EQ(People().MakeSearchKey(People().CurrentIndex(), &value, 1, key), 0);
    CVar::Release(value);
    return SeekThroughNaturalCursor(People(), People().CurrentIndex(), key);
  };
  EXPECT_EQ(seek("Bob"), 0) << "deleted and outside the filter";
  EXPECT_EQ(seek("Cy"), 0);
  EXPECT_NE(seek("Dee"), 0);
  RunCases({{"? name + recno(); seek \"Bob\"; ? found()", "Ann1\nfalse\n"}});
}

// A re-read of the record by its bookmark and of the record count go
// through the natural clone once it exists: the re-read finds the current
// record though the cursor hides it as deleted, and the count leaves no
// appended record out of view, so the end of the table is the cursor's.
TEST_F(RetentionOperationsTest, RereadsGoThroughTheNaturalClone) {
  RunCases({{"use", ""}, {"set deleted on; use people exclusive; go 2; delete", ""}});
  ASSERT_EQ(GoToRecordNumber(People(), 3), 0);
  RunCases({{"go 2", ""}});
  record_.assign(record_.size(), 0);
  ASSERT_EQ(EngineOrdinal69(People().GetCursor(), record_.data()), 0) << "the clone shows deleted records";
  EXPECT_EQ(Name(), "Bob");

  RunCases({{"set deleted off; set filter to state = \"CA\"; go 2", ""}, {"append blank", ""}});
  ASSERT_EQ(EngineMoveCursorEnd(People().GetCursor()), 0);
  ASSERT_EQ(FetchCurrent(), 0) << "the appended record is counted out of view";
  uint32_t count = 0;
  ASSERT_EQ(CallSlot(People().GetCursor(), kSlotRereadRecordCount, &count), 0);
  EXPECT_EQ(count, 4u);
  ASSERT_EQ(EngineMoveCursorEnd(People().GetCursor()), 0);
  EXPECT_EQ(FetchCurrent(), kEngEndOfCursor) << "the count cleared what was out of view";
}

// A record appended while the current one is outside the filter is made
// through the natural clone; the table goes on from the new record.
TEST_F(RetentionOperationsTest, ARecordAppendedOutOfViewIsWhereTheTableGoesOn) {
  RunCases({
      {"set filter to state = \"CA\"; go 2", ""},
      {"append blank; ? recno()", "         4\n"},
      {"skip; ? eof(); ? name; ? eof()", "true\n\ntrue\n"},
      {"set filter to; go bottom; ? recno()", "         4\n"},
  });
}

// Once the natural clone exists, GO n goes through it: a record the cursor
// hides as deleted is gone to and read, and the table goes on from it. The
// clone was made before SET DELETED ON reached the table, so it shows
// deleted records; one that exists when SET DELETED ON is given hides them
// from then on, as the table does, and keeps a record both deleted and out
// of the filter readable while it is current.
TEST_F(TableLinksTest, GoToANumberGoesThroughTheNaturalCloneWithItsDeletedSetting) {
  // A key range makes the natural clone.
  const std::string makeClone = "index on name to pname; set key to \"A\"; set key to";
  RunCases({
      {"set deleted on; use people exclusive; go 2; delete", ""},
      {makeClone, ""},
      {"go 2; ? name + deleted() + recno()", "Bobtrue2\n"},
      {"skip; ? name", "Cy\n"},
      {"set deleted off; recall all; use", ""},
  });
  // The same table with SET DELETED ON given after the clone was made: GO 2
  // finds the record hidden, as it does on a table without the clone.
  for (const bool clone : {false, true}) {
    SCOPED_TRACE(clone);
    RunCases({{"set deleted off; use people exclusive", ""}});
    if (clone) RunCases({{makeClone, ""}});
    RunCases({
        {"set deleted on; go 2; delete; go 3", ""},
        {"go 2", Error(5, "2")},
        {"? name + recno()", "Cy3\n"},
        {"set deleted off; recall all; use", ""},
    });
  }
  RunCases({
      {"set deleted off; use people exclusive", ""},
      {makeClone, ""},
      {"set deleted on; set filter to state = \"CA\"; go top", ""},
      {"delete; replace state with \"NY\"; ? name + state + deleted()", "AnnNYtrue\n"},
      {"skip; ? name", "Cy\n"},
  });
}

// What a listing of fields shows: the selected table's fields, or with SET
// FIELDS on the list's fields (a calculated entry is no field to list); a
// field listed with /R cannot be changed while the list is on.
TEST_F(TableLinksTest, ListingsWalkTheFieldList) {
  RunCases({{"use people", ""}, {"use custs in 2", ""}, {"a = new Array(1, 4)", ""}});
  IArrayInfo *array = GetInterfaceAs<IArrayInfo>(Object("a"), IID_IArrayInfo);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->LoadFieldList(), 3);
  RunCases({{"? a[0, 0] + a[0, 1] + a[0, 2]; ? a[2, 0] + a[2, 1] + a[2, 2]", "NAMEC10\nAGEN4\n"}});
  RunCases({{"set fields to name, doubled = age * 2, custs->custno/R", ""}});
  EXPECT_EQ(array->LoadFieldList(), 2);
  RunCases({
      {"? a[1, 0] + a[1, 1] + a[1, 2]", "CUSTNON4\n"},
      {"select custs; replace custno with 5", Error(286, "CUSTNO")},
      {"set fields off; replace custno with 5; ? custno", "         5\n"},
  });
  EXPECT_EQ(array->LoadFieldList(), 2) << "custs' own fields";
}

// A copy of the visible fields holds what the listing walk shows and says
// whether the list had a calculated entry among them.
TEST_F(TableLinksTest, ACopyOfTheVisibleFieldsSaysWhetherACalculatedEntryWasAmongThem) {
  RunCases({{"use people", ""}, {"use custs in 2", ""}});
  CDbSetField &list = CurrentFieldList();
  const auto names = [](const std::vector<CVar> &fields) {
    std::string text;
    for (const CVar &field : fields) text += GetSlotDriver(CVar::FieldSlot(field))->GetFieldName(field, false) + " ";
    return text;
  };
  struct Case {
    const char *fields;
    std::string expected;
    bool calculated;
  };
  for (const Case &c : {Case{"", "NAME STATE AGE ", false},
                        Case{"set fields to name, doubled = age * 2, custs->custno/R", "NAME CUSTNO ", true},
                        Case{"set fields to; set fields to age, custs->name", "AGE NAME ", false}}) {
    SCOPED_TRACE(c.fields);
    RunCases({{c.fields, ""}});
    std::vector<CVar> fields(1);
    EXPECT_EQ(list.CopyVisibleFields(fields), c.calculated);
    EXPECT_EQ(names(fields), c.expected);
  }
}

// Customers (area 1) and their sales (area 2), each with a tag on CUSTNO;
// customer 1 gets a second sale (14).
class IntegrityLinksTest : public TableLinksTest {
 protected:
  void SetUp() override {
    TableLinksTest::SetUp();
    presenter_.errors = &ErrorPresenter();
    previous_ = SetErrorPresenter(&presenter_);
    ProductionIndexLevel("custs.dbf");
    ProductionIndexLevel("sales.DBF");
    RunCases({
        {"use custs exclusive; index on custno tag custno", ""},
        {"use sales in 2 exclusive; select 2; index on custno tag custno", ""},
        {"append blank; replace ordno with 14, custno with 1; select 1", ""},
    });
  }
  void TearDown() override {
    SetServerModeValue(-1);
    SetErrorPresenter(previous_);
    TableLinksTest::TearDown();
  }
  // The order numbers of the sales marked deleted, in customer order.
  std::string DeletedSales() {
    return Run("select 2; go top; s = \"\"; while (!eof()) { if (deleted()) s = s + \" \" + ordno; skip; }"
               " select 1; ? s");
  }

  // Answers the yes/no questions, and leaves the error boxes to the
  // presenter the script runs report errors through.
  struct AnsweringPresenter : IErrorPresenter {
    int MessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style,
                   const std::string &helpFile, DWORD helpContext) override {
      if ((style & 0x0F) != MB_YESNO) return errors->MessageBox(owner, text, caption, style, helpFile, helpContext);
      boxText = text;
      ++boxes;
      return boxAnswer;
    }
    int RunExitPanel(CExitPanel &panel) override { return errors->RunExitPanel(panel); }
    int RunRetryDialog(CRetryLoc &dialog) override { return errors->RunRetryDialog(dialog); }
    IErrorPresenter *errors = nullptr;
    std::string boxText;
    int boxes = 0;
    int boxAnswer = IDCANCEL;
  };

  AnsweringPresenter presenter_;
  IErrorPresenter *previous_ = nullptr;
};

TEST_F(IntegrityLinksTest, DeletingAParentCascadesOrIsRestricted) {
  RunCases({
      {"set relation to custno into sales integrity cascade", ""},
      {"seek 1; ? sales->ordno", "        13\n"},
      {"delete; ? deleted()", "true\n"},
  });
  EXPECT_EQ(DeletedSales(), " 13 14\n");
  RunCases({
      {"set order to custno; set relation to custno into sales integrity restrict", ""},
      {"seek 2; delete", Error(329, "sales.DBF")},
      {"? deleted()", "false\n"},
      // A parent without dependants goes.
      {"append blank; replace custno with 7; delete; ? deleted()", "true\n"},
  });
  EXPECT_EQ(DeletedSales(), " 13 14\n");
  EXPECT_EQ(presenter_.boxes, 0);
}

TEST_F(IntegrityLinksTest, AskModeAsksOnceAndNeverInAServerAgent) {
  RunCases({{"set relation to custno into sales integrity", ""}});
  presenter_.boxAnswer = IDNO;
  RunCases({{"seek 1; delete; ? deleted()", "false\n"}});
  EXPECT_EQ(presenter_.boxes, 1);
  EXPECT_NE(presenter_.boxText.find("sales.DBF"), std::string::npos) << presenter_.boxText;
  EXPECT_EQ(DeletedSales(), "");
  presenter_.boxAnswer = IDYES;
  RunCases({{"set order to custno; seek 1; delete; ? deleted()", "true\n"}});
  EXPECT_EQ(presenter_.boxes, 2);
  EXPECT_EQ(DeletedSales(), " 13 14\n");
  // Nobody answers a server agent: the link restricts without asking (the
  // error is the agent's message page).
  SetServerModeValue(0);
  std::string page;
  SetHtmlPageWriter([&](const std::string &text) { page += text; });
  RunCases({
      {"set order to custno; seek 3; delete", "! "},
      {"? deleted()", "false\n"},
  });
  SetHtmlPageWriter(nullptr);
  EXPECT_NE(page.find(FormatErrorText(329, "sales.DBF")), std::string::npos) << page;
  EXPECT_EQ(presenter_.boxes, 2);
}

TEST_F(IntegrityLinksTest, TheChildsKeyFollowsItsParent) {
  RunCases({
      // A field list made before the link does not open the key to changes.
      {"set fields to sales->custno, sales->ordno", ""},
      {"set relation to custno into sales integrity restrict", ""},
      {"select 2; replace custno with 5", Error(286, "CUSTNO")},
      {"set fields to; replace custno with 5", Error(286, "CUSTNO")},
      // A new child record takes its parent's key.
      {"select 1; seek 3; select 2; append blank; ? recno(); ? custno", "         6\n         3\n"},
      {"select 1; set relation to; select 2; replace custno with 5; ? custno", "         5\n"},
  });
}

// Two parents hold the child's key through their links: it opens again
// only when the last of them goes, whichever goes first.
TEST_F(IntegrityLinksTest, TheChildsKeyStaysReadOnlyWhileAnyLinkHoldsIt) {
  temp_.write("shops.dbf", KoralTableBytes(custsFields, {{"   1", "Main"}, {"   2", "Dock"}}));
  ProductionIndexLevel("shops.dbf");
  RunCases({{"use shops in 3 exclusive; select 3; index on custno tag custno; select 1", ""}});
  for (const char *firstGone : {"1", "3"}) {
    SCOPED_TRACE(firstGone);
    const std::string lastGone = std::string(firstGone) == "1" ? "3" : "1";
    RunCases({
        {"select 1; set relation to custno into sales integrity restrict", ""},
        {"select 3; set relation to custno into sales integrity restrict", ""},
        {std::string("select ") + firstGone + "; set relation to; select 2; replace custno with 5",
         Error(286, "CUSTNO")},
        {"select " + lastGone + "; set relation to; select 2; go 1; replace custno with 5; ? custno", "         5\n"},
        {"replace custno with 2; select 1", ""},
    });
  }
}

// A parent's new key reaches its dependants, or is taken back.
TEST_F(IntegrityLinksTest, AChangedParentKeyCascadesOrIsRestricted) {
  RunCases({
      {"set relation to custno into sales integrity restrict", ""},
      {"seek 3; replace custno with 9", Error(334, "sales.DBF")},
      {"? custno", "         3\n"},
      {"replace name with \"Cyd co\"; ? name", "Cyd co\n"},
      {"set relation to custno into sales integrity cascade", ""},
      {"seek 1; replace custno with 8; ? custno", "         8\n"},
      {"select 2; go 4; ? custno; go 5; ? custno; go 1; ? custno; select 1", "         8\n         8\n         2\n"},
      {"seek 8; ? sales->ordno", "        13\n"},
  });
}

TEST_F(IntegrityLinksTest, LinksThatCannotKeepIntegrityAreRefused) {
  RunCases({
      {"set relation to nosuch into sales integrity", Error(336, "nosuch")},
      {"set relation to custno into sales cascade", Error(63)},
      {"select 2; index on custno * 2 tag mixed; select 1", ""},
      {"set relation to custno into sales integrity", Error(328, "SALES")},
      {"use people in 3; set relation to custno into people integrity", Error(35, "PEOPLE")},
  });
}

}  // namespace
