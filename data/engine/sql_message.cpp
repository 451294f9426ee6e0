// The statement texts of SQL servers, from the resource strings of each
// statement kind and server type (the table below fixes which strings, in
// which order, and where a nested text goes).
#include "data/engine/sql_message.h"

#include <cctype>

#include "data/engine/table_driver.h"
#include "foundation/res_string.h"

namespace {

constexpr int kMaxResourceText = 255;

// One statement of a kind on a server type: `count` resource strings from
// `first`; right after string `insertAfter` goes the caller's text (nested 0)
// or the statement of kind `nested` built from the same text.
struct StatementRow {
  int32_t kind, serverType;
  uint32_t first, count, insertAfter;
  int32_t nested;
};

constexpr StatementRow kStatements[] = {
    {2, 5, 33821, 2, 33821, 3},  {2, 4, 33825, 2, 33825, 3},  {2, 3, 33829, 4, 33831, 3},
    {3, 5, 33823, 2, 33823, 0},  {3, 4, 33827, 2, 33827, 0},  {3, 3, 33833, 2, 33833, 0},
    {6, 5, 33842, 4, 33843, 7},  {6, 4, 33846, 2, 33846, 7},  {6, 3, 33848, 6, 33852, 7},
    {6, 7, 33854, 2, 33854, 7},  {7, 5, 33823, 2, 33823, 0},  {7, 4, 33827, 2, 33827, 0},
    {7, 7, 33856, 2, 33856, 0},  {7, 3, 33833, 2, 33833, 0},  {9, 5, 33863, 2, 33863, 10},
    {9, 4, 33865, 2, 33865, 10}, {9, 3, 33867, 4, 33869, 10}, {10, 5, 33823, 2, 33823, 0},
    {10, 4, 33827, 2, 33827, 0}, {10, 3, 33833, 2, 33833, 0}, {12, 5, 33884, 2, 33884, 13},
    {12, 4, 33886, 2, 33886, 13}, {12, 3, 33888, 2, 33888, 13}, {13, 5, 33823, 2, 33823, 0},
    {13, 4, 33827, 2, 33827, 0}, {13, 3, 33833, 2, 33833, 0}, {15, 5, 33906, 2, 33906, 16},
    {15, 4, 33908, 2, 33908, 16}, {15, 3, 33910, 2, 33910, 16}, {16, 5, 33823, 2, 33823, 0},
    {16, 4, 33827, 2, 33827, 0}, {16, 3, 33833, 2, 33833, 0}, {17, 5, 33895, 2, 33895, 18},
    {17, 4, 33897, 2, 33897, 18}, {17, 3, 33899, 2, 33899, 18}, {18, 5, 33823, 2, 33823, 0},
    {18, 4, 33827, 2, 33827, 0}, {18, 3, 33833, 2, 33833, 0}, {19, 5, 33917, 2, 33917, 0},
    {19, 4, 33919, 2, 33919, 0}, {19, 3, 33921, 1, 33921, 0},
};

// Resource strings of the constraint statements (kinds 1, 4, 5 and 8).
constexpr unsigned kAlterTable = 33800;
constexpr unsigned kDropConstraint = 33802;
constexpr unsigned kAddConstraint = 33803;
constexpr unsigned kPrimaryKey = 33805;
constexpr unsigned kForeignKey = 33806;
constexpr unsigned kReferences = 33807;
constexpr unsigned kAdd = 33813;
constexpr unsigned kOnDelete = 33815;
constexpr unsigned kOnUpdate = 33816;
constexpr unsigned kCascade = 33817;

constexpr int32_t kBracketServer = 7;

bool IsPartsKind(int32_t kind) { return kind == 1 || kind == 4 || kind == 5 || kind == 8; }

std::string Text(unsigned id) { return LoadResourceText(id, kMaxResourceText); }

const StatementRow *FindRow(int32_t kind, int32_t serverType) {
  for (const StatementRow &row : kStatements)
    if (row.kind == kind && row.serverType == serverType) return &row;
  return nullptr;
}

bool HasControlCharacter(const std::string &name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Owner parts ("owner." or "database.owner.") that stay unquoted.
bool IsPlainOwner(const std::string &owner) {
  size_t start = 0;
  while (start <= owner.size()) {
    size_t dot = owner.find('.', start);
    if (dot == std::string::npos) dot = owner.size();
    if (!IsPlainSqlIdentifier(owner.substr(start, dot - start))) return false;
    start = dot + 1;
  }
  return true;
}

}  // namespace

bool IsPlainSqlIdentifier(const std::string &name) {
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '_' || c == '$')) return false;
  return true;
}

bool SQLMessage::QuoteName(const std::string &name, std::string &out) {
  if (name.empty() || HasControlCharacter(name)) return false;
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) {
    out = QuoteSqlName(name);
    return true;
  }
  const std::string owner = name.substr(0, dot);
  out = (IsPlainOwner(owner) ? owner : QuoteSqlName(owner)) + "." + QuoteSqlName(name.substr(dot + 1));
  return true;
}

bool SQLMessage::NameText(const std::string &name, bool quote, std::string &out) const {
  if (name.empty() || HasControlCharacter(name)) return false;
  if (m_serverType == kBracketServer) {
    // Brackets have no escape for "]": such a name goes in double quotes.
    out = name.find(']') == std::string::npos ? "[" + name + "]" : QuoteSqlName(name);
    return true;
  }
  const size_t dot = name.rfind('.');
  const bool plain = dot == std::string::npos ? IsPlainSqlIdentifier(name) : IsPlainOwner(name);
  if (quote || !plain) return QuoteName(name, out);
  out = name;
  return true;
}

bool SQLMessage::ListText(const std::vector<std::string> &names, std::string &out) const {
  out.clear();
  for (size_t n = 0; n < names.size(); ++n) {
    std::string item;
    if (!NameText(names[n], false, item)) return false;
    if (n) out += ",";
    out += item;
  }
  return true;
}

int32_t SQLMessage::BuildStatement(int32_t kind, std::string &text, const SqlStatementParts &parts) {
  if (!IsPartsKind(kind)) return 0;
  const bool quote = m_quoteNames != 0;
  std::string first, second, third, list, secondList;
  if (!NameText(parts.firstName, quote, first)) return 0;
  if (!parts.secondName.empty() && !NameText(parts.secondName, false, second)) return 0;
  // Dropping (kinds 1 and 5) needs the constraint's name.
  if ((kind == 1 || kind == 5) && parts.secondName.empty()) return 0;
  if (kind == 8 && !NameText(parts.thirdName, quote, third)) return 0;
  if (!ListText(parts.firstList, list) || !ListText(parts.secondList, secondList)) return 0;
  std::string out = Text(kAlterTable) + first;
  // A named key is added as a named constraint; only kind 1 and 5 drop one.
  if (!second.empty())
    out += Text(kind == 4 || kind == 8 ? kAddConstraint : kDropConstraint) + second + (kind == 4 || kind == 8 ? " " : "");
  else
    out += Text(kAdd);
  if (kind == 4 || kind == 8) out += Text(kind == 4 ? kPrimaryKey : kForeignKey) + list + ")";
  if (kind == 8) {
    out += Text(kReferences) + third;
    if (!parts.secondList.empty()) out += " (" + secondList + ")";
    if (parts.flags & 1) out += Text(kOnDelete) + Text(kCascade);
    if (parts.flags & 2) out += Text(kOnUpdate) + Text(kCascade);
  }
  text = out;
  return 1;
}

int32_t SQLMessage::BuildStatement(int32_t kind, std::string &text, const std::string &argument) {
  const StatementRow *row = FindRow(kind, m_serverType);
  if (!row) return 0;
  std::string inserted = argument;
  if (row->nested && !BuildStatement(row->nested, inserted, argument)) return 0;
  std::string out;
  for (uint32_t id = row->first; id < row->first + row->count; ++id) {
    out += Text(id);
    if (id == row->insertAfter) out += inserted;
  }
  text = out;
  return 1;
}

int32_t SQLMessage::IsStatementSupported(int32_t serverType, int32_t kind) {
  if (IsPartsKind(kind)) return serverType != 1;
  return FindRow(kind, serverType) != nullptr;
}
