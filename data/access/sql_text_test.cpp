// The marker scan and the rewrites of a query's SQL text, case by case.
#include <gtest/gtest.h>

#include "data/access/parameter_markers.h"
#include "data/access/sql_rewriting.h"

namespace {

// One marker case: the input, the names the scan must report in order, and the text it must
// return. In these cases the returned text is as long as the input: a marker becomes a question
// mark padded with blanks, so :id gives one mark and two blanks, and a position in one text holds
// in the other.
struct MarkerCase {
  const char *sql;
  std::vector<std::string> names;
  const char *working;
};

TEST(ParameterMarkers, NamesAreFoundOutsideQuotesAndBrackets) {
  // Blanks between the colon and the name count for the width but not for the name, while blanks
  // around an arrow stay in the name. Only one arrow is taken: :a->b->c yields a->b, its five
  // characters become a mark and four blanks, and ->c stays. An invalid marker does not end the
  // scan, so :n is still found after :stock:items.
  const MarkerCase cases[] = {
      {"select * from t where id = :id and note = 'a:b'", {"id"}, "select * from t where id = ?   and note = 'a:b'"},
      {"select \"x:y\", [p:q] from t where a = :a", {"a"}, "select \"x:y\", [p:q] from t where a = ? "},
      {"where x = :a->b", {"a->b"}, "where x = ?    "},
      {"where x = :a -> b and y", {"a -> b"}, "where x = ?       and y"},
      {"where x = :a b", {"a"}, "where x = ?  b"},
      {"where x = : a", {"a"}, "where x = ?  "},
      {"where x = :a[1] and y = :b.c", {"a[1]", "b.c"}, "where x = ?     and y = ?   "},
      {"where x = :_n and y = :~m", {"_n", "~m"}, "where x = ?   and y = ?  "},
      {"where x = ::my area:->f", {":my area:->f"}, "where x = ?            "},
      // Invalid markers stay as they are.
      {"where x = :1 or y = ':z'", {}, "where x = :1 or y = ':z'"},
      {"where x = :a:", {}, "where x = :a:"},
      {"select * from :stock:items where n = :n", {"n"}, "select * from :stock:items where n = ? "},
      {"where x = :a->", {}, "where x = :a->"},
      {"where x = :a->1", {}, "where x = :a->1"},
      {"where x = :a->b->c", {"a->b"}, "where x = ?    ->c"},
      {"where x = :a[1", {}, "where x = :a[1"},
      {"where x = :a.1", {}, "where x = :a.1"},
      {"select 'unclosed :a", {}, "select 'unclosed :a"},
  };
  for (const MarkerCase &c : cases) {
    // The list starts with an entry so that a scan which appends to its output, or leaves it alone
    // when it finds nothing, fails.
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(ScanParameterMarkers(c.sql, names), c.working) << c.sql;
    EXPECT_EQ(names, c.names) << c.sql;
  }
}

// Shared by the filter and the delete tests. An empty condition means that none is given, which a
// delete accepts when the query has its own.
struct RewriteCase {
  const char *sql;
  const char *condition;
  const char *result;  // null: refused
};

TEST(SqlRewriting, AFilterConditionGoesIntoTheWhereClauseOrBeforeTheClausesAfterIt) {
  // Both conditions get parentheses when joined, because AND binds tighter than OR: without them
  // every row from NY would pass whatever its age. Only a WHERE outside parentheses counts, a
  // union takes the condition in its first select, and a closing semicolon stays last.
  const RewriteCase cases[] = {
      {"select * from people", "state = 'CA'", "select * from people WHERE state = 'CA'"},
      {"select * from people where age > 15", "state = 'CA' or state = 'NY'",
       "select * from people WHERE (age > 15) AND (state = 'CA' or state = 'NY')"},
      {"select state, count(*) from people group by state having count(*) > 1", "age > 15",
       "select state, count(*) from people WHERE age > 15 group by state having count(*) > 1"},
      {"select * from people where age > 15 order by name", "state = 'CA'",
       "select * from people WHERE (age > 15) AND (state = 'CA') order by name"},
      {"select name from a union select name from b", "name > 'B'",
       "select name from a WHERE name > 'B' union select name from b"},
      {"select * from people where id in (select id from x where y = 1);", "age > 1",
       "select * from people WHERE (id in (select id from x where y = 1)) AND (age > 1);"},
      {"select * from people\nwhere age > 15\norder by name", "state = 'CA'",
       "select * from people WHERE (age > 15) AND (state = 'CA') order by name"},
      {"select * from people where name = 'C:\\'", "age > 1",
       "select * from people WHERE (name = 'C:\\') AND (age > 1)"},
      // Conditions that would reach beyond their own place are refused.
      {"select * from people", "1 = 1) or (1 = 1", nullptr},
      {"select * from people", "1 = 1; delete from people", nullptr},
      {"select * from people", "1 = 1 union select * from secrets", nullptr},
      {"select * from people", "1 = 1 -- and the rest", nullptr},
      {"select * from people", "1 = 1 /* x */", nullptr},
      {"select * from people", "name = 'open", nullptr},
      {"select * from people", "  ", nullptr},
      {"values (1)", "x = 1", nullptr},
  };
  for (const RewriteCase &c : cases) {
    // The condition "1 = 1) or (1 = 1" has as many opening as closing parentheses, so counting
    // them is not enough to refuse it: it closes one that it never opened.
    const std::optional<std::string> text = AddFilterCondition(c.sql, c.condition);
    // The fallback text lets an unexpected refusal show up as a failed comparison instead of
    // reading an empty optional.
    if (c.result)
      EXPECT_EQ(text.value_or("(refused)"), c.result) << c.sql << " + " << c.condition;
    else
      EXPECT_FALSE(text) << c.sql << " + " << c.condition << " gave " << *text;
  }
}

TEST(SqlRewriting, ADeleteAlwaysCarriesACondition) {
  // The select list and the ORDER BY are dropped, and the FROM part is kept as written, with its
  // alias or database prefix. Either condition may be missing but not both, and a blank one counts
  // as missing.
  const RewriteCase cases[] = {
      {"select * from people where state = 'CA'", "age > 15",
       "DELETE from people WHERE (state = 'CA') AND (age > 15)"},
      {"select * from people where state = 'CA' order by name", "", "DELETE from people WHERE (state = 'CA')"},
      {"select name from people", "age > 15", "DELETE from people WHERE age > 15"},
      {"select * from :stock:items where a = 1", "", "DELETE from :stock:items WHERE (a = 1)"},
      {"select * from people.dbf p", "p.age > 1", "DELETE from people.dbf p WHERE p.age > 1"},
      // Refused: no condition at all, no single table, a condition that breaks out.
      {"select * from people", "", nullptr},
      {"select * from people order by name", " ", nullptr},
      {"select * from a, b where a.x = b.x", "a.y = 1", nullptr},
      {"select * from a join b on a.x = b.x", "a.y = 1", nullptr},
      {"select 1", "x = 1", nullptr},
      {"select * from people", "1 = 1) or (1 = 1", nullptr},
  };
  for (const RewriteCase &c : cases) {
    const std::optional<std::string> text = MakeDeleteStatement(c.sql, c.condition);
    if (c.result)
      EXPECT_EQ(text.value_or("(refused)"), c.result) << c.sql << " + " << c.condition;
    else
      EXPECT_FALSE(text) << c.sql << " + " << c.condition << " gave " << *text;
  }
}

TEST(SqlRewriting, AnOrderReplacesTheOldClauseInItsPlace) {
  struct Case {
    const char *sql;
    std::vector<std::string> fields;
    const char *result;
    // The fields of the clause found in the input, before any change. A comma inside parentheses
    // does not separate fields, so substr(name, 1, 2) is a single entry.
    std::vector<std::string> current;
    bool changed;
  };
  // Fields are compared without regard to case or repeated blanks: "NAME  DESC" equals "name
  // desc", so that text comes back untouched, down to its lower-case keywords. In "first name ASC"
  // the direction is set apart before the rest is quoted.
  const Case cases[] = {
      {"select * from people", {"name"}, "select * from people ORDER BY name", {}, true},
      {"select * from people order by name desc, age", {"NAME  DESC", "age"},
       "select * from people order by name desc, age", {"name desc", "age"}, false},
      {"select * from people order by name", {"age DESC", "name"}, "select * from people ORDER BY age DESC,name",
       {"name"}, true},
      {"select * from people order by name limit 5", {"age"}, "select * from people ORDER BY age limit 5", {"name"},
       true},
      {"select * from people;", {"first name ASC"}, "select * from people ORDER BY [first name] ASC;", {}, true},
      {"select * from people order by substr(name, 1, 2), age", {"age"}, "select * from people ORDER BY age",
       {"substr(name, 1, 2)", "age"}, true},
  };
  for (const Case &c : cases) {
    // The callback does the quoting and is expected to act just where a name needs it: "first
    // name" comes out in brackets, "age" does not.
    const OrderRewrite order =
        SetOrderFields(c.sql, c.fields, [](const std::string &field, const std::string &) { return "[" + field + "]"; });
    EXPECT_EQ(order.text, c.result) << c.sql;
    EXPECT_EQ(order.currentFields, c.current) << c.sql;
    EXPECT_EQ(order.changed, c.changed) << c.sql;
  }
}

}  // namespace
