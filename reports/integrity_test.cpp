// Integrity rules of a standard database: the links of its Paradox tables
// listed, added, changed and dropped through the engine's restructure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/access/integrity.h"
#include "data/engine/engine_calls.h"
#include "foundation/interface_ids.h"
#include "reports/table_script_fixture.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// Exercises integrity rules on Paradox tables in the session's first database, reaching the rows
// through direct engine calls. A rule test calls MakeTables, then adds the Owner rule, which ties
// CUST in DETAILS to ID in MASTERS, and reads the outcome back with Rules. Insert and IndexCount
// look past the integrity object at the tables themselves, to show that a rule is enforced and
// that its index exists. The object made in SetUp is released before the base fixture tears down
// what it was built on.
class IntegrityTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    object_ = NewIntegrity(CurrentContext().databases[0].get());
    integrity_ = GetInterfaceAs<IIntegrity>(object_, IID_IIntegrity);
  }
  void TearDown() override {
    object_->Release();
    TableScriptTest::TearDown();
  }

  // The rows are chosen for the rule tests: CUST = 1 has its master, so Owner can be added, while
  // NO = 10 has none. A failed ASSERT here leaves just this helper, not the test that called it.
  void MakeTables() {
    CreateParadoxTable("MASTERS", {{"ID", 0x10B, 0}, {"NAME", 0x101, 10}});
    CreateParadoxTable("DETAILS", {{"NO", 0x10B, 0}, {"CUST", 0x10B, 0}, {"NOTE", 0x101, 10}});
    ASSERT_EQ(Insert("MASTERS", {1}), 0);
    ASSERT_EQ(Insert("MASTERS", {2}), 0);
    ASSERT_EQ(Insert("DETAILS", {10, 1}), 0);
  }

  // A record whose first fields (long integers) take the values; the
  // engine's result.
  uint16_t Insert(const char *table, const std::vector<int32_t> &values) {
    ENGHandle cursor = 0;
    uint16_t result = EngineOpenTableCursor(CurrentContext().databases[0]->handle, table, "PARADOX", nullptr, nullptr,
                                            0, 0, 0, 0, 0, nullptr, &cursor);
    std::vector<uint8_t> record(4096);
    if (result == 0) result = EngineInitialiseRecordBuffer(cursor, record.data());
    // Engine field numbers start at 1, so values[0] goes to field 1. The loop and the insert run
    // only while result is 0, so the first failure is the one returned, and an opened cursor is
    // closed either way.
    for (size_t i = 0; result == 0 && i < values.size(); ++i)
      result = EnginePutFieldValue(cursor, static_cast<int16_t>(i + 1), record.data(), &values[i]);
    if (result == 0) result = EngineInsertRecord(cursor, 0, record.data());
    if (cursor) EngineCloseHandle(&cursor);
    return result;
  }

  static CIntegrityRule Owner() {
    CIntegrityRule rule;
    rule.name = "Owner";
    rule.masterTable = "masters";
    rule.dependentTable = "details";
    // Field numbers in a rule count from 0, unlike those of the engine: 0 is ID and 1 is CUST.
    rule.masterNumbers = {0};
    rule.dependentNumbers = {1};
    rule.flags = kRuleCascade;
    return rule;
  }

  std::vector<CIntegrityRule> Rules() {
    std::vector<CIntegrityRule> rules;
    // EXPECT rather than ASSERT, since a fatal assertion cannot stand in a function that returns a
    // value.
    EXPECT_TRUE(integrity_->ListRules(rules));
    return rules;
  }

  // The number of indexes of a table.
  uint16_t IndexCount(const char *table) {
    ENGHandle cursor = 0;
    EngineCursorProperties properties{};
    EXPECT_EQ(EngineOpenTableCursor(CurrentContext().databases[0]->handle, table, "PARADOX", nullptr, nullptr, 0, 1, 0,
                                    0, 0, nullptr, &cursor),
              0);
    EngineGetCursorProperties(cursor, &properties);
    EngineCloseHandle(&cursor);
    return properties.indexes;
  }

  ISupports *object_ = nullptr;
  IIntegrity *integrity_ = nullptr;
};

TEST_F(IntegrityTest, ARuleIsAddedListedAndDroppedOnParadoxTables) {
  EXPECT_TRUE(Rules().empty()) << "Koral tables have no rules";
  MakeTables();
  EXPECT_TRUE(Rules().empty());
  CIntegrityRule rule = Owner();
  rule.createIndex = 1;
  // Taken before the rule exists, so the test can ask for exactly one index more without knowing
  // how many the table starts with.
  const uint16_t indexes = IndexCount("DETAILS");
  ASSERT_TRUE(integrity_->AddRule(rule));
  EXPECT_EQ(IndexCount("DETAILS"), indexes + 1) << "an index on CUST was made";

  const std::vector<CIntegrityRule> rules = Rules();
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].name, "Owner");
  EXPECT_EQ(rules[0].masterTable, "masters");
  EXPECT_EQ(rules[0].dependentTable, "details");
  EXPECT_EQ(rules[0].masterFields, std::vector<std::string>{"ID"});
  EXPECT_EQ(rules[0].dependentFields, std::vector<std::string>{"CUST"});
  EXPECT_EQ(rules[0].dependentNumbers, std::vector<uint16_t>{1});
  EXPECT_EQ(rules[0].flags, kRuleCascade);
  std::vector<std::string> tables;
  ASSERT_TRUE(integrity_->ListTables(tables));
  EXPECT_NE(std::find(tables.begin(), tables.end(), "masters"), tables.end());
  // The rule holds: a dependent without its master is refused.
  EXPECT_NE(Insert("DETAILS", {11, 7}), 0);
  // Master 2 exists, so this row is taken; the row before it was refused because MASTERS holds 1
  // and 2 but no 7.
  EXPECT_EQ(Insert("DETAILS", {12, 2}), 0);

  ASSERT_TRUE(integrity_->DropRule(rules[0]));
  EXPECT_TRUE(Rules().empty());
  // Added again: the index on CUST is there, no second one is made.
  ASSERT_TRUE(integrity_->AddRule(rule));
  EXPECT_EQ(IndexCount("DETAILS"), indexes + 1);
}

// A change whose new definition cannot be made leaves the old rule.
TEST_F(IntegrityTest, AChangeThatFailsKeepsTheOldRule) {
  MakeTables();
  ASSERT_TRUE(integrity_->AddRule(Owner()));
  CIntegrityRule changed = Owner();
  changed.dependentNumbers = {0};  // NO = 10 has no master
  EXPECT_FALSE(integrity_->ChangeRule(changed));
  std::vector<CIntegrityRule> rules = Rules();
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].dependentFields, std::vector<std::string>{"CUST"});

  // Starting again from Owner leaves the flags as the one difference, so CUST stays the dependent
  // field and only the cascade goes.
  changed = Owner();
  changed.flags = 0;
  EXPECT_TRUE(integrity_->ChangeRule(changed));
  rules = Rules();
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].flags, 0);
}

TEST_F(IntegrityTest, KeysAndFieldsOfATable) {
  MakeTables();
  std::vector<CIndexConstraintInfo> keys;
  // Tables are named with their extension here, while the rules list them without it.
  ASSERT_TRUE(integrity_->ListKeys("masters.db", keys));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].kind, kConstraintPrimaryKey);
  EXPECT_EQ(keys[0].fields, std::vector<std::string>{"ID"});
  EXPECT_EQ(keys[0].fieldRecords.size(), 1u);
  std::vector<std::string> names;
  std::vector<CVar> records;
  ASSERT_TRUE(integrity_->ListFields("details.db", names, records));
  EXPECT_EQ(names, (std::vector<std::string>{"NO", "CUST", "NOTE"}));
  for (CVar &record : records) CVar::Release(record);
  EXPECT_TRUE(integrity_->CanEditRules());
}

// A table that cannot be looked at is an error, never a table without
// keys or fields.
TEST_F(IntegrityTest, ListingsOfATableThatCannotBeOpenedRaiseItsError) {
  std::vector<CIndexConstraintInfo> keys;
  std::vector<std::string> names;
  std::vector<CVar> records;
  // RaisedError gives the number of the error the call raises; the call's own return value is not
  // looked at.
  EXPECT_EQ(RaisedError([&] { integrity_->ListKeys("missing.db", keys); }), 325) << "no such Paradox table";
  EXPECT_EQ(RaisedError([&] { integrity_->ListFields("missing.db", names, records); }), 325);
  EXPECT_EQ(RaisedError([&] { integrity_->ListFields(":nowhere:missing", names, records); }), 235) << "no such alias";
  // A failed listing must add nothing to the caller's lists.
  EXPECT_TRUE(keys.empty() && names.empty() && records.empty());
}

}  // namespace
