// The answer rows of the constraint catalogues read into their logical
// columns: one field a row on most servers, and the keys and links of server
// type 3, whose fields stand side by side in consecutive columns.
#include "data/access/database_constraints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Row = std::vector<std::string>;

// A type-3 row: name, table, the fields from column 2 (empty up to 17),
// then the columns from 18 on.
Row SpreadRow(const std::vector<std::string> &fields, const Row &rest) {
  Row row = {"pk_orders", "orders"};
  for (size_t n = 0; n < 16; ++n) row.push_back(n < fields.size() ? fields[n] : "");
  row.insert(row.end(), rest.begin(), rest.end());
  return row;
}

TEST(ConstraintRowTest, ServerTypeThreeSpreadsAKeysFieldsOverColumns) {
  const Row key = SpreadRow({"region", "num", "line"}, {"orders"});
  ASSERT_EQ(key.size(), ConstraintColumns(kConstraintPrimaryKey, 3));
  ConstraintRow row = ReadConstraintRow(key, kConstraintPrimaryKey, 3);
  EXPECT_EQ(row.fields, (std::vector<std::string>{"region", "num", "line"}));
  EXPECT_EQ(row.columns, (Row{"pk_orders", "orders", "region", "orders"}));

  // A link: its linked fields from column 19, its flags in 35 and 36.
  Row linkColumns = {"customer"};
  for (size_t n = 19; n <= 34; ++n) linkColumns.push_back(n == 19 ? "id" : n == 20 ? "branch" : "");
  linkColumns.push_back("Y");
  linkColumns.push_back("n");
  const Row link = SpreadRow({"cust", "site"}, linkColumns);
  ASSERT_EQ(link.size(), ConstraintColumns(kConstraintLink, 3));
  row = ReadConstraintRow(link, kConstraintLink, 3);
  EXPECT_EQ(row.fields, (std::vector<std::string>{"cust", "site"}));
  EXPECT_EQ(row.linked, (std::vector<std::string>{"id", "branch"}));
  EXPECT_EQ(row.columns, (Row{"pk_orders", "orders", "cust", "customer", "id", "Y", "n"}));

  // Sixteen fields fill every column; a seventeenth has no column.
  std::vector<std::string> many;
  for (int n = 0; n < 16; ++n) many.push_back("f" + std::to_string(n));
  EXPECT_EQ(ReadConstraintRow(SpreadRow(many, {}), kConstraintKey, 3).fields.size(), 16u);
}

TEST(ConstraintRowTest, OtherServersAndKindsAnswerOneFieldARow) {
  const struct {
    int32_t kind, serverType;
    Row physical;
    std::vector<std::string> fields, linked;
  } cases[] = {
      {kConstraintPrimaryKey, 5, {"k", "t", "a", "t"}, {"a"}, {}},
      {kConstraintLink, 5, {"l", "t", "a", "m", "b", "Y", "N"}, {"a"}, {"b"}},
      {kConstraintCheck, 3, {"c", "t", "", "CHECK (a > 0)"}, {}, {}},
      {kConstraintNotNull, 3, {"r", "t", "a"}, {"a"}, {}},
  };
  for (const auto &c : cases) {
    ConstraintRow row = ReadConstraintRow(c.physical, c.kind, c.serverType);
    EXPECT_EQ(row.columns, c.physical) << c.kind;
    EXPECT_EQ(row.fields, c.fields) << c.kind;
    EXPECT_EQ(row.linked, c.linked) << c.kind;
  }
}

}  // namespace
