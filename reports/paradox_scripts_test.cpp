// Paradox tables in work areas as scripts use them: REPLACE into every
// kind of number field, GO to a record's sequence number, SET KEY and SET
// FILTER on a keyed table's orders, and a relation into one.
#include <gtest/gtest.h>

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
