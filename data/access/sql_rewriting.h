// Rewriting a query's SQL text: another order, an added filter condition,
// or a DELETE of the rows a condition picks. The text is read through the
// compiler's token reader in SQL mode; clauses are found at the outer level
// only (never inside parentheses), and the new text is built from the old
// one's own spellings around the keywords put in.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Whether a condition given by a script can stand as one condition of a
// WHERE clause: balanced parentheses, closed strings, no comment, no ";"
// and no clause keyword outside parentheses. Anything else could change
// what the statement does, so the rewrites refuse it.
bool IsSelfContainedCondition(const std::string &condition);

// The text with the condition added: inside the existing WHERE clause as
// "(old) AND (new)", else as a new WHERE clause before GROUP BY, HAVING,
// ORDER BY, UNION, EXCEPT and INTERSECT. Nothing for an empty or refused
// condition.
std::optional<std::string> AddFilterCondition(const std::string &sql, const std::string &condition);

// "DELETE FROM table WHERE ..." for the rows of a one-table select that
// also meet the condition; nothing when the text names no single table, or
// when the delete would carry no condition at all.
std::optional<std::string> MakeDeleteStatement(const std::string &sql, const std::string &condition);

struct OrderRewrite {
  std::string text;                        // the new text (the old one when unchanged)
  std::vector<std::string> currentFields;  // the items of the ORDER BY clause found
  bool changed = false;
};
// The text ordered by `fields` (each optionally ending in ASC, ASCENDING,
// DESC or DESCENDING): the old ORDER BY clause replaced in its place, or one
// added at the end. `quote` gives a field that is not a plain identifier its
// qualified form; it gets the field and the text without its old clause.
OrderRewrite SetOrderFields(const std::string &sql, const std::vector<std::string> &fields,
                            const std::function<std::string(const std::string &, const std::string &)> &quote);

// Whether the text is one identifier token with no blank around it.
bool IsPlainIdentifier(const std::string &text);
