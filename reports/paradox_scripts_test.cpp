// Paradox tables in work areas as scripts use them: REPLACE into every
// kind of number field, GO to a record's sequence number, SET KEY and SET
// FILTER on a keyed table's orders, SEEK and SET KEY on keys of two fields
// and descending ones, relations into and out of them, and a rowset's
// locate through its order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "platform/engine/include/corda/codes.h"
#include "reports/table_script_fixture.h"

namespace {

class ParadoxScripts : public TableScriptTest {
 protected:
  // STOCK.DB keyed on ID (long), with NAME alpha(10) indexed, PRICE number,
  // QTY short and COST money; filled by scripts.
  void SetUp() override {
    TableScriptTest::SetUp();
    CreateParadoxTable("STOCK", {{"ID", 0x10B, 0}, {"NAME", 0x101, 10}, {"PRICE", 0x102, 0}, {"QTY", 0x105, 0},
                                 {"COST", 0x103, 0}},
                       {2});
  }

  void Fill() {
    RunCases({
        {"use stock.db", ""},
        {"append blank; replace id with 3, name with \"Cy\", price with 1.5, qty with 7, cost with 2.25", ""},
        {"append blank; replace id with 1, name with \"Bob\", price with 4, qty with -2, cost with 10", ""},
        {"append blank; replace id with 2, name with \"Ann\", price with 2.75, qty with 0, cost with 0.5", ""},
        {"append blank; replace id with 4, name with \"Bea\", price with 9, qty with 1, cost with 3", ""},
    });
  }
};

TEST_F(ParadoxScripts, ReplaceStoresEveryKindOfNumber) {
  Fill();
  RunCases({
      {"use stock.db; go top; ? id, name, price, qty, cost", "         1 Bob          4.00         -2         10.00\n"},
      {"skip; ? id, name, price, qty, cost", "         2 Ann          2.75          0          0.50\n"},
      // Values computed from the fields themselves; the key change moves the record.
      {"replace price with price * 2, qty with qty + 1, id with id + 10; ? id, price, qty",
       "        12          5.50          1\n"},
      {"go bottom; ? id", "        12\n"},
      {"replace qty with 40000", Error(192, "QTY")},
      {"replace id with \"x\"", Error(163, "numeric")},
      // A table copied from a Koral one: its number fields take values too.
      {"use people; copy to px.db; use px.db; replace age with 5; ? age", "         5.00\n"},
  });
}

// A table that keeps no deleted records loses one at DELETE: the count
// follows at once.
TEST_F(ParadoxScripts, ADeleteWithoutSoftDeletesCountsAgain) {
  RunCases({
      {"use people; copy to px.db; use px.db exclusive; go 2", ""},
      {"? \"\" + reccount()", "3\n"},
      {"delete", ""},
      {"? \"\" + reccount()", "2\n"},
      {"go top; delete; ? \"\" + reccount()", "1\n"},
      {"count to n; go top; ? \"\" + n + \" \" + name", "1 Cy\n"},
  });
}

TEST_F(ParadoxScripts, GoTakesASequenceNumber) {
  Fill();
  RunCases({
      {"go 2; ? recno(), id, name", "         2          2 Ann\n"},
      {"go 4; ? recno(), name", "         4 Bea\n"},
      {"go 9", Error(5, "9")},
      {"go 1; skip; ? recno()", "         2\n"},
  });
}

TEST_F(ParadoxScripts, SetKeyAndSetFilterOnTheOrders) {
  Fill();
  RunCases({
      {"set order to name; go top; ? name", "Ann\n"},
      {"set key to \"B\"; go top; ? name; skip; ? name; skip; ? eof()", "Bea\nBob\ntrue\n"},
      {"count to n; ? n", "         2\n"},
      {"set key to; set filter to price > 2; go top; ? name; skip; ? name", "Ann\nBea\n"},
      {"count to n; ? n", "         3\n"},
      {"set filter to; set order to; go top; ? name", "Bob\n"},
  });
}

// A Paradox table keeps no deleted records: the pack in place opens it
// again, alone when nobody else has it, in the order it had, on its first
// record. A table another area shares stays shared; one in a relation stays
// open as it is.
TEST_F(ParadoxScripts, APackInPlaceOpensTheTableAgainInItsOrder) {
  Fill();
  RunCases({{"set order to name; go bottom", ""}});
  CMerlaDriver &stock = GetAreaTableDriver(CurrentWorkArea());
  ASSERT_EQ(stock.GetShareMode(), 1);
  EXPECT_EQ(stock.PackInPlace(), 0);
  EXPECT_EQ(stock.GetShareMode(), 0);
  RunCases({
      {"? name; skip; ? name; ? reccount()", "Ann\nBea\n         4\n"},
      {"use stock.db; use stock.db in 2 alias other again; select 1", ""},
  });
  CMerlaDriver &shared = GetAreaTableDriver(CurrentWorkArea());
  EXPECT_EQ(shared.PackInPlace(), 0);
  EXPECT_EQ(shared.GetShareMode(), 1) << "the other area keeps the table";
  RunCases({
      {"select other; ? reccount(); select 1", "         4\n"},
      {"set order to name; use people in 3; select 3; set relation to name into stock; select 1", ""},
  });
  EXPECT_EQ(GetAreaTableDriver(CurrentWorkArea()).PackInPlace(), kEngNotApplicable);
  RunCases({{"? reccount()", "         4\n"}});
}

TEST_F(ParadoxScripts, ARelationFindsItsKeyInAParadoxTable) {
  Fill();
  RunCases({
      {"use stock.db in 2 alias stock; select 2; set order to name", ""},
      {"select 1; use people; set relation to name into stock", ""},
      {"go 2; ? name, stock->id", "Bob          1\n"},
      {"go 1; ? name, stock->id, stock->price", "Ann          2          2.75\n"},
  });
}

TEST_F(ParadoxScripts, ARelationLeadsOutOfAParadoxTable) {
  Fill();
  // Level 5, so that the people can have a tag.
  std::string people = TempDir::read(temp_ / "people.dbf");
  people[29] = 0x01;
  temp_.write("people.dbf", people);
  RunCases({
      {"use people in 2 exclusive; select 2; index on name tag name; select 1", ""},
      {"set relation to name into people", ""},
      {"go top; ? id, people->state", "         1 NY\n"},
      {"skip; ? id, people->state", "         2 CA\n"},
      {"go 4; select 2; ? eof(); select 1", "true\n"},
      {"set relation to name into people constrain", ""},
      {"go 3; select 2; count to n; ? n; select 1", "         1\n"},
      {"set relation to", ""},
      {"select 2; count to n; ? n", "         3\n"},
  });
}

// A child keyed on two fields takes one value of the parent's key for each.
TEST_F(ParadoxScripts, AKeyOfSeveralValuesFindsItsRecordInAParadoxTable) {
  CreateParadoxTable("PARTS", {{"REGION", 0x10B, 0}, {"NUM", 0x10B, 0}, {"NAME", 0x101, 10}}, {}, 2);
  temp_.write("picks.dbf", KoralTableBytes({{"REG", 'N', 4, 0}, {"NUM", 'N', 4, 0}},
                                           {{"   2", "   1"}, {"   1", "   2"}, {"   3", "   3"}}));
  RunCases({
      {"use parts.db in 2 alias parts; select 2", ""},
      {"append blank; replace region with 1, num with 1, name with \"a\"", ""},
      {"append blank; replace region with 1, num with 2, name with \"b\"", ""},
      {"append blank; replace region with 2, num with 1, name with \"c\"", ""},
      {"select 1; use picks; set relation to reg, num into parts", ""},
      {"go top; ? parts->name", "c\n"},
      {"skip; ? parts->name", "b\n"},
      {"skip; select 2; ? eof(); select 1", "true\n"},
  });
}

// The constraint questions about a table's validity checks: a range, a
// required field, a default value.
// What a driver keeps of its table's kind and indexes: a keyed Paradox
// table's kept description is its primary index until another order is set.
TEST_F(ParadoxScripts, TheDriverAnswersWhatItKeepsOfItsIndexes) {
  Fill();
  RunCases({{"use people in 2 exclusive", ""}});
  CMerlaDriver &stock = GetAreaTableDriver(0), &people = GetAreaTableDriver(1);
  EXPECT_TRUE(stock.IsStandardTable());
  EXPECT_TRUE(stock.HasIndexDescriptor());
  EXPECT_TRUE(stock.IsKeptIndexPrimary());
  EXPECT_TRUE(people.IsStandardTable());
  EXPECT_FALSE(people.HasIndexDescriptor());
  EXPECT_FALSE(people.IsKeptIndexPrimary());
  RunCases({{"set order to name", ""}});
  EXPECT_FALSE(stock.IsKeptIndexPrimary());
  RunCases({{"select 2; index on name to byname", ""}});
  EXPECT_TRUE(people.HasIndexDescriptor());
}

TEST_F(ParadoxScripts, ValidityChecksAnswerTheConstraintQuestions) {
  EngineValidityCheck range{};
  range.field = 2;
  range.hasMinimum = 1;
  std::strcpy(range.minimum, "0");
  EngineValidityCheck required{};
  required.field = 3;
  required.required = 1;
  CreateParadoxTable("CHECKED", {{"ID", 0x10B, 0}, {"PRICE", 0x102, 0}, {"NAME", 0x101, 10}}, {}, 1,
                     {range, required});
  RunCases({{"use checked.db; use stock.db in 2", ""}});
  struct {
    uint32_t kind;
    bool checked, plain;
  } kinds[] = {{kConstraintRangeCheck, true, false}, {kConstraintRequiredField, true, false}, {kConstraintDefaultValue, false, false}};
  for (const auto &k : kinds) {
    EXPECT_EQ(GetAreaTableDriver(0).HasConstraint(k.kind), k.checked) << k.kind;
    EXPECT_EQ(GetAreaTableDriver(1).HasConstraint(k.kind), k.plain) << k.kind;
  }
}

// A key of two fields through SEEK and SET KEY: one value searches the
// first field (its first characters with exact off), two values the first
// whole and the second's first characters; a descending index finds the
// same keys from its own end.
TEST_F(ParadoxScripts, SeekAndSetKeyOnAKeyOfTwoFields) {
  auto index = [](const char *name, std::vector<uint16_t> fields) {
    EngineIndexDescription d{};
    std::strcpy(d.indexName, name);
    d.keyFieldCount = static_cast<uint16_t>(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) d.keyFields[i] = fields[i];
    d.descending = 1;
    return d;
  };
  CreateParadoxTable("NAMES", {{"LAST", 0x101, 10}, {"FIRST", 0x101, 10}, {"ID", 0x10B, 0}}, {}, 2, {},
                     {index("DFULL", {1, 2}), index("DLAST", {1})});
  RunCases({
      {"use names.db", ""},
      {"append blank; replace last with \"SMITH\", first with \"ANN\", id with 1", ""},
      {"append blank; replace last with \"SMITH\", first with \"BOB\", id with 2", ""},
      {"append blank; replace last with \"SMYTHE\", first with \"CY\", id with 3", ""},
      {"append blank; replace last with \"JONES\", first with \"DEE\", id with 4", ""},
      {"append blank; replace last with \"SMITH\", first with \"ABE\", id with 5", ""},
      {"append blank; replace last with \"ADAMS\", first with \"EVE\", id with 6", ""},
  });
  const std::string walk = "; s = \"\"; go top; while (!eof()) { s = s + id + \" \"; skip }; ? s; set key to";
  const struct {
    const char *order;
    std::string command, shown;
  } cases[] = {
      // The primary order: LAST, FIRST.
      {"1", "seek \"SM\"; ? found(), id", "true          5\n"},
      {"1", "seek \"SMITH\"; ? found(), id", "true          5\n"},
      {"1", "seek \"SMITHS\"; ? found()", "false\n"},
      {"1", "set key to \"SMITH\", \"A\"" + walk, "5 1 \n"},
      {"1", "set key to \"SMITH\"" + walk, "5 1 2 \n"},
      {"1", "set key to \"SM\"" + walk, "5 1 2 3 \n"},
      {"1", "set key to \"SMITH\", \"BOB\"" + walk, "2 \n"},
      // Descending on both fields, the primary key after them.
      {"dfull", "seek \"SM\"; ? found(), id", "true          3\n"},
      {"dfull", "seek \"J\"; ? found(), id", "true          4\n"},
      {"dfull", "set key to \"SMITH\", \"A\"" + walk, "1 5 \n"},
      {"dfull", "set key to \"SM\"" + walk, "3 2 1 5 \n"},
      // Descending on LAST alone.
      {"dlast", "seek \"SMI\"; ? found(), id", "true          5\n"},
      {"dlast", "seek \"A\"; ? found(), id", "true          6\n"},
      {"dlast", "seek \"B\"; ? found()", "false\n"},
      {"dlast", "set key to \"SMI\"" + walk, "5 1 2 \n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(Run(std::string("set order to ") + c.order), "");
    EXPECT_EQ(Run(c.command), c.shown);
  }
}

// A keyed table's rowset locates through its order: the key for a typed
// ID, the first characters of a typed name through the NAME index.
TEST_F(ParadoxScripts, ARowsetLocatesThroughItsOrder) {
  Fill();
  RunCases({
      {"use; q = new Query(\"select * from stock.db\"); r = q.rowset", ""},
      {"r.beginLocate(); r.fields[\"id\"].value = 2", ""},
      {"? r.applyLocate() + \" \" + r.fields[\"name\"].value", "true Ann\n"},
      {"? r.locateNext() + \" \" + r.endOfSet", "false true\n"},
      {"r.indexName = \"NAME\"; r.locateOptions = 1; r.beginLocate(); r.fields[\"name\"].value = \"B\"", ""},
      {"? r.applyLocate() + \" \" + r.fields[\"name\"].value", "true Bea\n"},
      {"? r.locateNext() + \" \" + r.fields[\"name\"].value", "true Bob\n"},
      {"? r.locateNext() + \" \" + r.endOfSet", "false true\n"},
  });
}

}  // namespace
