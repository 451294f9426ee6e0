// Tables on SQL servers made and changed by statements. The statement forms
// follow the database's server kind; kinds 3, 4 and 5 differ in places,
// any other kind takes the general form. A CREATE TABLE that the server
// refuses is reported as it is: an existing table of that name is never
// dropped to make room.
#include "data/access/sql_data_driver.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdlib>

#include "data/engine/engine_results.h"
#include "data/engine/sql_message.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_area_context.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"

namespace {

constexpr int kSqlDataDriverTypeMismatchError = 163;
constexpr int kMaxResourceText = 255;

enum : unsigned {
  kAlterTable = 33800, kCreateTable = 33801, kDropConstraint = 33802, kCheck = 33804, kPrimaryKey = 33805,
  kDefault = 33808, kNotNull = 33809, kAddClause = 33813, kCommit = 33814, kChangeColumn = 33950,
  kDropColumn = 33951, kNullable = 33952,
};

// Column types of server kind 5 by physical type.
struct KindFiveType {
  int16_t physical;
  unsigned id;
};
// A physical type missing from this table keeps the name given in the engine's own type record.
constexpr KindFiveType kKindFiveTypes[] = {{1025, 33810}, {1026, 33811}, {1028, 33812}, {1057, 33818}};

constexpr int32_t kDefaultTestKind = 19;
constexpr int32_t kEmbeddedServer = 7;

// Callers join these texts directly to names and to each other, so each text has to bring the
// blanks and opening brackets its clause needs.
std::string Text(unsigned id) { return LoadResourceText(id, kMaxResourceText); }

// An empty name counts as unusable too, so both name builders refuse it with this one test. Bytes
// from 0x80 up pass, which lets accented letters through to quoting.
bool HasControlCharacter(const std::string &name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return true;
  return name.empty();
}

std::string SqlDataDriverUpper(std::string text) {
  // The cast to unsigned char matters: toupper is undefined for the negative values a signed char
  // can hold.
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// Answers false for an unusable name and leaves `out` untouched, so callers must test the result
// before adding the name to a statement. On kind 4 the name is raised to upper case and then
// quoted; elsewhere quotes appear only where the plain form would not do.
bool SqlColumnName(const SessionDatabase &database, const std::string &name, std::string &out) {
  if (HasControlCharacter(name)) return false;
  if (database.serverType == 4)
    out = QuoteSqlName(SqlDataDriverUpper(name));
  else
    out = IsPlainSqlIdentifier(name) ? name : QuoteSqlName(name);
  return true;
}

bool SqlTableName(const SessionDatabase &database, const std::string &name, std::string &out) {
  if (HasControlCharacter(name)) return false;
  if (database.serverType == 4) {
    // Only the first dot separates the owner: "joe.my.list" gives owner joe and the single quoted
    // name my.list. The table part is quoted in the case it was given, unlike a column name on
    // this kind.
    const size_t dot = name.find('.');
    if (dot == std::string::npos) {
      out = QuoteSqlName(name);
      return true;
    }
    const std::string owner = name.substr(0, dot);
    out = (IsPlainSqlIdentifier(owner) ? owner : QuoteSqlName(owner)) + "." + QuoteSqlName(name.substr(dot + 1));
    return true;
  }
  if (IsPlainSqlIdentifier(name)) {
    out = name;
    return true;
  }
  return SQLMessage::QuoteName(name, out);
}

bool CSqlDataDriver::IndexFlag(int which) { return which == 6 || CDataDriver::IndexFlag(which); }

// An index without a type record reads as type 0 and so falls in the first group, answering 1.
int32_t CSqlDataDriver::EditingKind(int16_t index) {
  const EngineFieldType *t = FieldType(index);
  const int16_t type = t ? t->logicalType : 0;
  return type == 0 || type == 3 || type == 9 || type >= 16 ? 1 : 5;
}

// Decides whether a value may stand unquoted in a statement and which answers CheckDefaultText
// accepts. An unknown type index counts as not numeric.
bool CSqlDataDriver::IsNumeric(const FieldDefinition &field) {
  const EngineFieldType *t = FieldType(field.typeIndex);
  const int16_t type = t ? t->logicalType : 0;
  return (type >= 5 && type <= 8) || type == 12 || type == 13;
}

std::string CSqlDataDriver::SqlLiteral(const FieldDefinition &field, const std::string &text) {
  if (IsNumeric(field)) {
    char *end = nullptr;
    const double x = std::strtod(text.c_str(), &end);
    // A number goes in bare only if strtod consumes the whole text, the value is finite and no
    // hexadecimal form is used. So "12.5" stays as it is, while "12abc", "nan", "0x10", "1e999"
    // and an empty text fall through to the quoted form, where they cannot act as SQL words.
    if (end != text.c_str() && *end == '\0' && std::isfinite(x) && text.find_first_of("xXpP") == std::string::npos)
      return text;
  }
  // Quotes inside the text are doubled so that they do not end the literal: O'Brien becomes
  // 'O''Brien'.
  std::string literal = "'";
  for (char c : text) {
    if (c == '\'') literal += '\'';
    literal += c;
  }
  return literal + "'";
}

// Appends to `text` rather than replacing it, so a column definition can collect both bounds. The
// bracket closed at the end is the one the check text must open. When the column name is refused,
// `text` is unchanged.
bool CSqlDataDriver::SqlCheckClause(const SessionDatabase &database, std::string &text, const FieldDefinition &field,
                                    const char *op, const std::string &value) {
  std::string column;
  if (!SqlColumnName(database, field.name, column)) return false;
  text += Text(kCheck) + column + " " + op + " " + SqlLiteral(field, value) + ")";
  return true;
}

bool CSqlDataDriver::SqlColumnDefinition(const SessionDatabase &database, const FieldDefinition &field, std::string &out,
                                         bool forAlter) {
  const EngineFieldType *t = FieldType(field.typeIndex);
  if (!t) return false;
  std::string column;
  if (!SqlColumnName(database, field.name, column)) return false;
  // The length is bounded by the array, since a name filling it completely would have no
  // terminator.
  std::string type(t->name, strnlen(t->name, sizeof t->name));
  if (database.serverType == 5)
    for (const KindFiveType &k : kKindFiveTypes)
      if (k.physical == t->physicalType) type = Text(k.id);
  if (database.serverType == 3 && t->physicalType == 1537)
    for (char &c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  out = column + " " + type;
  // Types of fixed size take no brackets. Otherwise size 10 with 2 decimals gives "(10,2)", size
  // 10 with none gives "(10)", and size 0 adds nothing.
  if (!FixedSize(field.typeIndex) && field.size > 0) {
    out += "(" + std::to_string(field.size);
    if (field.decimals) out += "," + std::to_string(field.decimals);
    out += ")";
  }
  // For kind 4, an added column's default and bounds stay out of the definition; RestructureTable
  // sends them afterwards as statements of their own. The NOT NULL clause still goes in here.
  const bool withChecks = !(database.serverType == 4 && forAlter);
  if (withChecks && !field.checks.defaultValue.empty()) out += Text(kDefault) + SqlLiteral(field, field.checks.defaultValue);
  if (field.checks.required)
    out += Text(kNotNull);
  else if (database.serverType == 3)
    out += " NULL ";
  if (withChecks && !field.checks.minimum.empty() && !SqlCheckClause(database, out, field, ">=", field.checks.minimum))
    return false;
  if (withChecks && !field.checks.maximum.empty() && !SqlCheckClause(database, out, field, "<=", field.checks.maximum))
    return false;
  return true;
}

// Lets the server judge a default: the literal is run in a small statement and the type of the
// first answered column is compared with the field's. Without a database, or when no such
// statement can be built for the server kind, the text is accepted untested.
bool CSqlDataDriver::CheckDefaultText(int16_t index, const std::string &text) {
  if (!m_database) return true;
  FieldDefinition field;
  field.typeIndex = index;
  std::string statement;
  SQLMessage message(m_database->serverType, 1);
  if (!message.BuildStatement(kDefaultTestKind, statement, SqlLiteral(field, text))) return true;
  ENGHandle handle = 0, answer = 0;
  // Each step runs only if the one before it returned 0. Both handles start at 0, so the clean-up
  // below releases just what was really obtained.
  uint16_t result = EngineAllocateStatement(m_database->handle, 2, &handle);
  if (result == 0) result = EnginePrepareStatementText(handle, statement.c_str());
  if (result == 0) result = EngineExecuteStatement(handle, &answer);
  bool fits = false;
  if (result == 0 && answer) {
    EngineFieldDescriptor first[1] = {};
    EngineCursorProperties properties{};
    if (EngineGetCursorProperties(answer, &properties) == 0 && properties.fields >= 1) {
      // The descriptor call receives no count, so the buffer must have room for every column of
      // the answer although only the first is used.
      std::vector<EngineFieldDescriptor> fields(properties.fields);
      if (EngineGetFieldDescriptors(answer, fields.data()) == 0) first[0] = fields[0];
    }
    const EngineFieldType *t = FieldType(index);
    const bool numericField = IsNumeric(field);
    const bool numericAnswer = (first[0].type >= 5 && first[0].type <= 8) || first[0].type == 12 || first[0].type == 13;
    // Numeric fields need a numeric answer and other fields a non-numeric one; logical type 1
    // takes either. For a numeric field, "abc" is sent quoted, so a server answering it as text
    // makes the default unfit.
    fits = t && (numericField == numericAnswer || t->logicalType == 1);
  }
  // The answer cursor and then the statement are released before the error is raised, so an error
  // that leaves this function does not leave them open.
  if (answer) EngineCloseHandle(&answer);
  if (handle) EngineFreeStatement(&handle);
  if (!fits) RaiseErrorText(kSqlDataDriverTypeMismatchError, text.c_str());
  return fits;
}

bool CSqlDataDriver::CreateTable(const TableDefinition &definition) {
  if (!definition.database) return false;
  const SessionDatabase &database = *definition.database;
  // Kind 3 servers below version 6 get their tables from the base driver, not from a statement
  // built here.
  if (database.serverType == 3 && database.serverVersion < 6) return CDataDriver::CreateTable(definition);
  std::string table;
  if (!SqlTableName(database, definition.tableName, table)) {
    RaiseErrorText(kSqlDataDriverTypeMismatchError, definition.tableName.c_str());
  }
  std::string text = Text(kCreateTable) + table + " (";
  for (size_t i = 0; i < definition.fields.size(); ++i) {
    std::string column;
    if (!SqlColumnDefinition(database, definition.fields[i], column, false))
      RaiseErrorText(kSqlDataDriverTypeMismatchError, definition.fields[i].name.c_str());
    text += (i ? "," : "") + column;
  }
  if (!definition.primaryKey.empty()) {
    text += "," + Text(kPrimaryKey);
    for (size_t i = 0; i < definition.primaryKey.size(); ++i) {
      std::string column;
      if (!SqlColumnName(database, definition.primaryKey[i], column))
        RaiseErrorText(kSqlDataDriverTypeMismatchError, definition.primaryKey[i].c_str());
      text += (i ? "," : "") + column;
    }
    text += ")";
  }
  text += ")";
  // A refusal (the name taken, a bad type) stays the caller's error, in the
  // server's words; nothing is dropped to make room.
  uint16_t result = ExecuteSqlText(database.handle, text, true);
  if (result) return false;
  // Kind 3 at version 9 gets no commit, at version 10 it does; kind 7 never does. Where one is
  // sent, its failure turns the answer to false even though the CREATE TABLE was accepted.
  const bool commit = !(database.serverType == 3 && database.serverVersion < 10) && database.serverType != kEmbeddedServer;
  if (commit) result = ExecuteSqlText(database.handle, Text(kCommit), true);
  return result == 0;
}

// Works in a fixed order: old key, outgoing constraints, dropped columns, added or changed
// columns, new key. The first failing statement ends it with false, and nothing here undoes the
// statements that already ran.
bool CSqlDataDriver::RestructureTable(const TableDefinition &definition) {
  if (!definition.database) return false;
  const SessionDatabase &database = *definition.database;
  std::string table;
  if (!SqlTableName(database, definition.tableName, table)) return false;
  const std::string prefix = Text(kAlterTable) + table;
  auto run = [&](const std::string &clause) { return RunSqlWithCommit(database, prefix + clause); };
  auto infoOf = [&](uint16_t formerNumber) -> const SQLColInfo * {
    // Former field numbers count from 1 and the column records from 0: former number 3 finds the
    // record whose field is 2.
    for (const SQLColInfo &info : definition.columnInfo)
      if (info.field + 1 == formerNumber) return &info;
    return nullptr;
  };

  // Constraints that go: changed bounds of kept fields, every constraint of a dropped one.
  std::vector<std::string> drops;
  for (const FieldDefinition &f : definition.fields) {
    if (f.IsNew() || f.checks == f.formerChecks) continue;
    const SQLColInfo *info = infoOf(f.formerNumber);
    if (!info) continue;
    // A changed bound is dropped here and added again further down. Going from 1 to 5 does both;
    // going from 1 to empty only drops. Without a known constraint name there is nothing to drop
    // by.
    if (!f.formerChecks.minimum.empty() && f.checks.minimum != f.formerChecks.minimum && !info->minimumName.empty())
      drops.push_back(info->minimumName);
    if (!f.formerChecks.maximum.empty() && f.checks.maximum != f.formerChecks.maximum && !info->maximumName.empty())
      drops.push_back(info->maximumName);
  }
  for (const TableDefinition::DroppedField &dropped : definition.droppedFields)
    if (const SQLColInfo *info = infoOf(dropped.formerNumber))
      for (const std::string *name : {&info->minimumName, &info->maximumName, &info->requiredName})
        if (!name->empty()) drops.push_back(*name);

  SQLMessage message(database.serverType, 0);
  if (definition.primaryKeyChanged && definition.dropOldPrimaryKey) {
    // The old key goes by its constraint, which the server names after the table.
    std::string statement;
    SqlStatementParts parts;
    parts.firstName = definition.tableName;
    // For a table "orders" this names the constraint "orders_pkey".
    parts.secondName = definition.tableName + "_pkey";
    if (!message.BuildStatement(5, statement, parts) || !RunSqlWithCommit(database, statement)) return false;
  }
  for (const std::string &name : drops) {
    std::string quoted;
    if (!SQLMessage::QuoteName(name, quoted) || !run(Text(kDropConstraint) + quoted)) return false;
  }
  for (const TableDefinition::DroppedField &dropped : definition.droppedFields) {
    std::string column;
    if (!SqlColumnName(database, dropped.name, column) || !run(Text(kDropColumn) + column)) return false;
  }
  const bool kindFour = database.serverType == 4;
  for (const FieldDefinition &f : definition.fields) {
    std::string column;
    if (!SqlColumnName(database, f.name, column)) return false;
    if (f.IsNew()) {
      std::string columnDefinition;
      if (!SqlColumnDefinition(database, f, columnDefinition, true) || !run(Text(kAddClause) + columnDefinition))
        return false;
    } else if (kindFour && f.checks.required != f.formerChecks.required) {
      if (!run(Text(kChangeColumn) + column + Text(f.checks.required ? kNotNull : kNullable))) return false;
    }
    if (kindFour && !f.checks.defaultValue.empty() && f.checks.defaultValue != f.formerChecks.defaultValue &&
        !run(Text(kChangeColumn) + column + Text(kDefault) + SqlLiteral(f, f.checks.defaultValue)))
      return false;
    // New columns carry their bounds in their definition, except on kind 4.
    if (!f.IsNew() || kindFour) {
      // The assignment inside the call resets `clause` to the add text before the check is
      // appended to that same string, so the minimum's clause never runs on into the maximum's.
      std::string clause;
      if (!f.checks.minimum.empty() && f.checks.minimum != f.formerChecks.minimum &&
          !(SqlCheckClause(database, clause = Text(kAddClause), f, ">=", f.checks.minimum) && run(clause)))
        return false;
      if (!f.checks.maximum.empty() && f.checks.maximum != f.formerChecks.maximum &&
          !(SqlCheckClause(database, clause = Text(kAddClause), f, "<=", f.checks.maximum) && run(clause)))
        return false;
    }
    CallEngine(1229, database.handle, definition.tableName.c_str());
  }
  // The key comes last because it may name columns added in the loop above. An emptied key list
  // sends nothing, leaving the table without a key if the old one was dropped.
  if (definition.primaryKeyChanged && !definition.primaryKey.empty()) {
    std::string statement;
    SqlStatementParts parts;
    parts.firstName = definition.tableName;
    parts.firstList = definition.primaryKey;
    if (!message.BuildStatement(4, statement, parts) || !RunSqlWithCommit(database, statement)) return false;
  }
  return true;
}
