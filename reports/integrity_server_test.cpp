// Integrity rules of a PostgreSQL database on the tests' private cluster:
// its foreign keys listed with their fields and cascades, a rule added and
// dropped again, a change the server refuses leaving the old rule, and the
// keys, fields and tables the rule dialogs show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/access/integrity.h"
#include "foundation/interface_ids.h"
#include "reports/pg_database_fixture.h"

namespace {

// Drives the integrity interface against tables in a PostgreSQL database and checks what it
// reports back. SetUp builds one integrity object on the base fixture's database_, and the tests
// call it through integrity_. The schema gives lines one foreign key to orders, which stays in the
// listing beside whatever rule a test adds. Rules turns the listing into sorted text, so that
// whole rules are compared as strings, while ItemRule builds the second rule that tests add,
// change or have refused.
class IntegrityServerTest : public PgDatabaseTest {
 protected:
  std::string Schema() const override {
    // Old tables go first, with CASCADE so that foreign keys between them do not block the drop.
    // REFERENCES orders names no columns, so the key points at the primary key (region, num).
    return "DROP TABLE IF EXISTS lines, orders, products, \"caf\u00e9\" CASCADE;"
           "CREATE TABLE \"caf\u00e9\" (id int);"
           "CREATE TABLE orders (region char(2), num int, code varchar(8) UNIQUE, PRIMARY KEY (region, num));"
           "CREATE TABLE products (id int PRIMARY KEY, name varchar(20));"
           "CREATE TABLE lines (region char(2), num int, item int,"
           " FOREIGN KEY (region, num) REFERENCES orders ON DELETE CASCADE);";
  }
  void SetUp() override {
    PgDatabaseTest::SetUp();
    // A skipped or failed base set-up leaves object_ null, which is why TearDown tests it before
    // the release.
    if (IsSkipped() || HasFatalFailure()) return;
    object_ = NewIntegrity(database_);
    integrity_ = GetInterfaceAs<IIntegrity>(object_, IID_IIntegrity);
    ASSERT_NE(dynamic_cast<CSqlIntegrity *>(integrity_), nullptr) << "a server kind with constraint statements";
  }
  void TearDown() override {
    if (object_) object_->Release();
    PgDatabaseTest::TearDown();
  }

  // "name dependent(fields) -> master(fields) flags" for every rule.
  std::vector<std::string> Rules() {
    std::vector<CIntegrityRule> rules;
    EXPECT_TRUE(integrity_->ListRules(rules));
    std::vector<std::string> lines;
    auto joined = [](const std::vector<std::string> &names) {
      std::string text;
      for (const std::string &name : names) text += (text.empty() ? "" : ",") + name;
      return text;
    };
    for (const CIntegrityRule &r : rules)
      lines.push_back(r.name + " " + r.dependentTable + "(" + joined(r.dependentFields) + ") -> " + r.masterTable + "(" +
                      joined(r.masterFields) + ") " + std::to_string(r.flags));
    // Sorting frees the tests from the order the server lists in, and lets them read the rule they
    // added with front(): lines_item and again both sort before lines_region_num_fkey.
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  static CIntegrityRule ItemRule(const char *master, const char *field, int32_t flags) {
    CIntegrityRule rule;
    rule.name = "lines_item";
    rule.dependentTable = "lines";
    rule.dependentFields = {"item"};
    rule.masterTable = master;
    rule.masterFields = {field};
    rule.flags = flags;
    return rule;
  }

  ISupports *object_ = nullptr;
  IIntegrity *integrity_ = nullptr;
};

TEST_F(IntegrityServerTest, AForeignKeyIsListedWithItsFieldsAndCascades) {
  EXPECT_EQ(Rules(), std::vector<std::string>{"lines_region_num_fkey lines(region,num) -> orders(region,num) 1"})
      << "deletes cascade: flag bit 0";
}

TEST_F(IntegrityServerTest, ARuleIsAddedAndDroppedAgainKeepingItsCascades) {
  // Both cascade flags together read back as 3; cascading deletes alone are 1 and kRuleCascade
  // alone is 2.
  ASSERT_TRUE(integrity_->AddRule(ItemRule("products", "id", kRuleCascade | kRuleCascadeDeletes)));
  EXPECT_EQ(Rules(), (std::vector<std::string>{"lines_item lines(item) -> products(id) 3",
                                               "lines_region_num_fkey lines(region,num) -> orders(region,num) 1"}));
  // A listed rule added again under another name keeps what it was.
  std::vector<CIntegrityRule> rules;
  ASSERT_TRUE(integrity_->ListRules(rules));
  const auto listed = std::find_if(rules.begin(), rules.end(), [](auto &r) { return r.name == "lines_item"; });
  ASSERT_NE(listed, rules.end());
  CIntegrityRule copy = *listed;
  ASSERT_TRUE(integrity_->DropRule(*listed));
  copy.name = "again";
  ASSERT_TRUE(integrity_->AddRule(copy));
  EXPECT_EQ(Rules().front(), "again lines(item) -> products(id) 3");
  ASSERT_TRUE(integrity_->DropRule(copy));
  EXPECT_EQ(Rules().size(), 1u);
}

TEST_F(IntegrityServerTest, AChangeTheServerRefusesLeavesTheOldRule) {
  ASSERT_TRUE(integrity_->AddRule(ItemRule("products", "id", 0)));
  // Clearing the pending error first makes a non-zero number afterwards the work of ChangeRule,
  // which reports by returning false and leaving the error here.
  PendingRuntimeError() = PendingError{};
  // The rule has the name of the one just added, so this is a change of it. As products has no
  // field nosuch, the server turns the new key down and the old one must still be listed.
  EXPECT_FALSE(integrity_->ChangeRule(ItemRule("products", "nosuch", 0)));
  EXPECT_NE(PendingRuntimeError().number, 0) << "the server's refusal is the error";
  EXPECT_EQ(Rules().front(), "lines_item lines(item) -> products(id) 0");
  PendingRuntimeError() = PendingError{};
  EXPECT_TRUE(integrity_->ChangeRule(ItemRule("products", "id", kRuleCascade)));
  EXPECT_EQ(Rules().front(), "lines_item lines(item) -> products(id) 2");
}

TEST_F(IntegrityServerTest, RulesWithoutANameOrWithUnwritableNamesAreRefused) {
  PendingRuntimeError() = PendingError{};
  CIntegrityRule nameless = ItemRule("products", "id", 0);
  nameless.name.clear();
  EXPECT_FALSE(integrity_->DropRule(nameless));
  EXPECT_EQ(PendingRuntimeError().number, 163);
  PendingRuntimeError() = PendingError{};
  EXPECT_FALSE(integrity_->AddRule(ItemRule("products\n; DROP TABLE orders", "id", 0)));
  EXPECT_EQ(Rules().size(), 1u);
  PendingRuntimeError() = PendingError{};
}

TEST_F(IntegrityServerTest, KeysFieldsAndTablesAreThoseOfTheServer) {
  std::vector<CIndexConstraintInfo> keys;
  ASSERT_TRUE(integrity_->ListKeys("orders", keys));
  // The UNIQUE field code is not among the keys from ListKeys; ListUniqueKeys below returns it
  // second, after the primary key, and takes the table name with blanks around it.
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].kind, kConstraintPrimaryKey);
  EXPECT_EQ(keys[0].fields, (std::vector<std::string>{"region", "num"}));
  ASSERT_EQ(keys[0].fieldRecords.size(), 2u);
  EXPECT_NE(keys[0].fieldRecords[1].tag, TAG_NULL) << "the field's record from the open table";
  keys.clear();
  ASSERT_TRUE(integrity_->ListUniqueKeys(" orders ", keys));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].fields, std::vector<std::string>{"code"});
  keys.clear();
  EXPECT_FALSE(integrity_->ListKeys("lines", keys)) << "a table without a primary key";
  std::vector<std::string> names;
  std::vector<CVar> records;
  ASSERT_TRUE(integrity_->ListFields("products", names, records));
  EXPECT_EQ(names, (std::vector<std::string>{"id", "name"}));
  // The records come back owned by the caller, so each one is released here.
  for (CVar &record : records) CVar::Release(record);
  names.clear();
  ASSERT_TRUE(integrity_->ListTables(names));
  for (const char *table : {"lines", "orders", "products"})
    EXPECT_NE(std::find(names.begin(), names.end(), table), names.end()) << table;
}

// A server of type 4 lists its tables without the user's schema; the list
// puts it in front of every name that does not begin with it already.
TEST_F(IntegrityServerTest, ATypeFourServerNamesItsTablesWithTheUsersSchema) {
  SessionDatabase &record = *DatabaseOf(database_)->Record();
  const int32_t serverType = record.serverType;
  // Only the type in the session's record changes; the connection is still to PostgreSQL. The real
  // type is put back right after the listing, before the names are compared.
  record.serverType = 4;
  std::vector<std::string> names;
  ASSERT_TRUE(integrity_->ListTables(names));
  record.serverType = serverType;
  // Names come in the program's character set (Windows 1252 here).
  for (const char *table : {"public.lines", "public.orders", "public.products", "public.caf\xE9"})
    EXPECT_NE(std::find(names.begin(), names.end(), table), names.end()) << table;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test:
  // public.lines gives npos, public.public.lines would give 0.
  for (const std::string &name : names) EXPECT_EQ(name.rfind("public.public.", 0), std::string::npos) << name;
}

}  // namespace
