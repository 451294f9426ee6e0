// The pieces of a database open that need no server: the server-name
// table, the login string's parameter entries and the remembered logins.
#include "data/engine/database_open.h"

#include <gtest/gtest.h>

#include "data/engine/remembered_logins.h"

namespace {

// Feeds fixed inputs to the helpers of a database open and compares the kinds, entry lists and
// counts they give with literal values. The server-name cases hold both prefix matches, such as
// "Oracle8", and a near miss, "ORA", which stops short of a full table name.
TEST(DatabaseOpen, ServerNamesMatchByPrefixInAnyCase) {
  const struct {
    const char *name;
    int32_t type;
  } cases[] = {
      {"STANDARD", 1},     {"Oracle8", 4},   {"QUENTASV", 5}, {"quenta", 5}, {"Microsoft SQL Server", 3},
      {"SQL SERVER 7", 3}, {"MSSQL", 3},     {"INFORMIX", 6}, {"ACCESS", 7}, {"ODBC", 2},
      {"SQLITE", 7},       {"pgsql", 5},     {"", 0},         {"ORA", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(ServerTypeFromName(c.name), c.type) << c.name;
}

TEST(DatabaseOpen, ALoginStringGivesAUserAndAPasswordEntry) {
  std::vector<std::string> entries;
  // The second slash belongs to the password: only the first one separates.
  AppendLoginEntries("ann/se/cret", entries);
  EXPECT_EQ(entries, (std::vector<std::string>{"USER NAME:ann", "PASSWORD:se/cret"}));
  entries.clear();
  AppendLoginEntries("ann", entries);
  EXPECT_EQ(entries, (std::vector<std::string>{"USER NAME:ann"}));
}

TEST(DatabaseOpen, RememberedLoginsCountAnAliasOnceInAnyCase) {
  RememberedLogins logins;
  EXPECT_FALSE(logins.Find("shop"));
  logins.Remember("shop", "ann/secret");
  // Differs from the first call only in case, so the count rises to 2 while the first login stays.
  logins.Remember("SHOP", "bob/other");
  EXPECT_EQ(logins.UseCount("Shop"), 2);
  EXPECT_EQ(logins.Find("shop").value_or(""), "ann/secret");
  logins.Clear();
  EXPECT_EQ(logins.UseCount("shop"), 0);
}

}  // namespace
