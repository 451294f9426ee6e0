// A small parser for the definitions local SQL takes. Names may be bare,
// "double-quoted" or [bracketed]; column types are SQL names mapped to the
// nearest Koral field: CHAR(n), NUMERIC(n,d), INTEGER, FLOAT, DATE,
// BOOLEAN and MEMO (or TEXT).
#include "platform/engine/src/sql/local_ddl.h"

#include <cctype>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/sql/local_tables.h"

namespace {

constexpr uint16_t kCharacter = 513, kNumeric = 514, kLocalDdlMemo = 515, kLocalDdlLogical = 516, kLocalDdlDate = 517, kFloat = 518;

struct Tokens {
  std::vector<std::string> words;  // names unquoted; punctuation as one character
  size_t at = 0;

  bool Ends() const { return at >= words.size(); }
  const std::string &Peek() const {
    static const std::string kNone;
    return Ends() ? kNone : words[at];
  }
  std::string Next() {
    if (Ends()) Syntax("the statement ends too early");
    return words[at++];
  }
  bool Take(const char *keyword) {
    if (Ends() || UpperAscii(words[at]) != keyword) return false;
    ++at;
    return true;
  }
  void Expect(const char *keyword) {
    if (!Take(keyword)) Syntax(std::string("expected ") + keyword + " near \"" + Peek() + "\"");
  }
  [[noreturn]] void Syntax(const std::string &what) const {
    throw EngineError{kEngSqlError, {{kContextServerMessage, what}}, {}, {}};
  }
};

Tokens Tokenize(const std::string &text) {
  Tokens t;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c)) || c == ';') {
      ++i;
    } else if (c == '"' || c == '[' || c == '`') {
      char close = c == '[' ? ']' : c;
      std::string name;
      for (++i; i < text.size(); ++i) {
        if (text[i] == close && close != ']' && i + 1 < text.size() && text[i + 1] == close) {
          name += close;
          ++i;
        } else if (text[i] == close) {
          break;
        } else {
          name += text[i];
        }
      }
      ++i;
      t.words.push_back(name);
    } else if (SqlNameCharacter(c)) {
      size_t end = i;
      while (end < text.size() && SqlNameCharacter(text[end])) ++end;
      t.words.push_back(text.substr(i, end - i));
      i = end;
    } else {
      t.words.push_back(std::string(1, c));
      ++i;
    }
  }
  return t;
}

int Number(Tokens &t) {
  std::string n = t.Next();
  if (n.empty() || !std::isdigit(static_cast<unsigned char>(n[0]))) t.Syntax("expected a number near \"" + n + "\"");
  return std::atoi(n.c_str());
}

EngineFieldDescriptor Column(Tokens &t) {
  EngineFieldDescriptor d{};
  CopyText(d.name, t.Next(), sizeof d.name);
  std::string type = UpperAscii(t.Next());
  int size = -1, decimals = 0;
  if (t.Take("(")) {
    size = Number(t);
    if (t.Take(",")) decimals = Number(t);
    t.Expect(")");
  }
  if (type == "CHAR" || type == "VARCHAR" || type == "CHARACTER") d.type = kCharacter, d.units1 = int16_t(size < 0 ? 10 : size);
  else if (type == "NUMERIC" || type == "DECIMAL") d.type = kNumeric, d.units1 = int16_t(size < 0 ? 10 : size), d.units2 = int16_t(decimals);
  else if (type == "INTEGER" || type == "INT" || type == "SMALLINT") d.type = kNumeric, d.units1 = 11;
  else if (type == "FLOAT" || type == "REAL" || type == "DOUBLE") d.type = kFloat, d.units1 = 20, d.units2 = 4;
  else if (type == "DATE") d.type = kLocalDdlDate, d.units1 = 8;
  else if (type == "BOOLEAN" || type == "LOGICAL") d.type = kLocalDdlLogical, d.units1 = 1;
  else if (type == "MEMO" || type == "TEXT") d.type = kLocalDdlMemo, d.units1 = 10;
  else FailWith(kEngBadField, kContextField, d.name, "Type " + type + " has no Koral field.");
  return d;
}

// The result of an engine call, thrown with the error state it recorded.
void LocalDdlCheck(ENGResult r) {
  if (r == kEngOk) return;
  EngineError e{r, {}, {}, {}};
  const ErrorState &errors = CurrentErrors();
  for (int entry = 1; entry <= 32; ++entry)
    if (const std::string *text = errors.Context(entry)) e.context[entry] = *text;
  if (const ErrorCause *first = errors.StackEntry(1)) e.detail = first->text;
  for (int i = 2; const ErrorCause *cause = errors.StackEntry(i); ++i) e.causes.push_back(*cause);
  throw e;
}

ENGHandle LocalDdlTableCursor(SqlConnection &c, const std::string &table) {
  if (!LocalTableCursor(c, table)) AttachLocalTable(c, table, table);
  return LocalTableCursor(c, table);
}

std::string IndexFile(const std::string &name) {
  return name.find('.') == std::string::npos ? name + ".NDX" : name;
}

// Runs an index definition on the table opened for exclusive use: an index
// file is made or removed only while nobody can read it. The connection's
// own shared cursor on the table goes first; anyone else holding the table
// open makes the definition fail (0x2803).
void WithTableToItself(SqlConnection &c, const std::string &table, const std::function<ENGResult(ENGHandle)> &define) {
  bool attached = LocalTableCursor(c, table) != 0;
  DetachLocalTable(c, table);
  ENGHandle cursor = 0;
  ENGResult r = EngineOpenTableCursor(c.database, table.c_str(), nullptr, nullptr, nullptr, 0, 0, 1, 2, 0, nullptr, &cursor);
  if (r == kEngOk) {
    r = define(cursor);
    EngineCloseHandle(&cursor);
  }
  std::optional<EngineError> failure;  // taken before the table's cursor is made again
  try {
    LocalDdlCheck(r);
  } catch (const EngineError &e) {
    failure = e;
  }
  // The table's SQL name answers again, for the live answers that read through it.
  if (attached) LocalDdlTableCursor(c, table);
  if (failure) throw *failure;
}

}  // namespace

bool IsDefinition(const std::string &text) {
  Tokens t = Tokenize(text);
  std::string first = UpperAscii(t.Peek());
  return first == "CREATE" || first == "DROP" || first == "ALTER";
}

void RunDefinition(SqlConnection &c, const std::string &text) {
  Tokens t = Tokenize(text);
  if (t.Take("CREATE")) {
    if (t.Take("TABLE")) {
      std::string table = t.Next();
      t.Expect("(");
      std::vector<EngineFieldDescriptor> fields;
      do fields.push_back(Column(t));
      while (t.Take(","));
      t.Expect(")");
      if (!t.Ends()) t.Syntax("unexpected \"" + t.Peek() + "\"");
      EngineTableDescriptor d{};
      CopyText(d.tableName, table, sizeof d.tableName);
      CopyText(d.driverType, "KORAL", sizeof d.driverType);
      d.fieldCount = uint16_t(fields.size());
      d.fields = fields.data();
      return LocalDdlCheck(EngineCreateTable(c.database, 0, &d));
    }
    bool unique = t.Take("UNIQUE");
    if (t.Take("INDEX")) {
      std::string index = t.Next();
      t.Expect("ON");
      std::string table = t.Next();
      t.Expect("(");
      std::string field = t.Next();
      t.Expect(")");
      if (!t.Ends()) t.Syntax("an index of local tables has one field");
      EngineIndexDescription d{};
      CopyText(d.indexName, IndexFile(index), sizeof d.indexName);
      CopyText(d.keyExpression, UpperAscii(field), sizeof d.keyExpression);
      d.unique = unique;
      d.maintained = 1;
      // Opened with the table at each attach, the index serves the statements
      // that follow and is kept up to date by their writes.
      return WithTableToItself(c, table, [&](ENGHandle cursor) {
        ENGResult r = EngineAddIndex(c.database, cursor, nullptr, nullptr, &d, nullptr, 0);
        return r == kEngOk ? RememberLocalIndex(c, cursor, d.indexName) : r;
      });
    }
  } else if (t.Take("DROP") && t.Take("INDEX")) {
    std::string table = t.Next();
    t.Expect(".");
    std::string index = t.Next();
    if (!t.Ends()) t.Syntax("unexpected \"" + t.Peek() + "\"");
    return WithTableToItself(c, table, [&](ENGHandle cursor) {
      ENGResult r = EngineDeleteIndex(c.database, cursor, nullptr, nullptr, IndexFile(index).c_str(), nullptr, 0, 0);
      return r == kEngOk ? ForgetLocalIndex(c, cursor, IndexFile(index)) : r;
    });
  }
  Fail(kEngNotApplicable, "Local SQL defines tables with CREATE TABLE, CREATE INDEX and DROP INDEX only.");
}
