// The statement that adds a server table's primary key: every
// name reaches the statement quoted, its own quote characters doubled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/engine/table_driver.h"

namespace {

TEST(PrimaryKeyStatements, NamesAreQuotedWithTheirQuotesDoubled) {
  struct Case {
    std::string name, quoted;
  } cases[] = {
      {"orders", "\"orders\""},
      {"two words", "\"two words\""},
      {"x\"; drop table t; --", "\"x\"\"; drop table t; --\""},
      {"\"", "\"\"\"\""},
      {"", "\"\""},
  };
  for (const Case &c : cases) EXPECT_EQ(QuoteSqlName(c.name), c.quoted) << c.name;
}

TEST(PrimaryKeyStatements, TheStatementsCarryOnlyQuotedNames) {
  EXPECT_EQ(AddPrimaryKeyStatement("or\"ders", "", {"id", "li\"ne"}),
            "ALTER TABLE \"or\"\"ders\" ADD PRIMARY KEY (\"id\", \"li\"\"ne\")");
  EXPECT_EQ(AddPrimaryKeyStatement("orders", "PrimaryKey", {"id"}),
            "ALTER TABLE \"orders\" ADD CONSTRAINT \"PrimaryKey\" PRIMARY KEY (\"id\")");
}

}  // namespace
