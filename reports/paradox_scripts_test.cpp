// Paradox tables in work areas as scripts use them: REPLACE into every
// kind of number field, GO to a record's sequence number, SET KEY and SET
// FILTER on a keyed table's orders, and relations into and out of them.
#include <gtest/gtest.h>

#include <cstring>

#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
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

}  // namespace
