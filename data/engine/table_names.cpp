// The grammar of table names in open commands.
#include "data/engine/table_names.h"

#include <cctype>
#include <strings.h>

namespace {

std::string Extension(const std::string &fileName) {
  // The directory is cut off first, so a dot in a folder name never counts: "c:\data.v2\orders"
  // has no extension. The result keeps its dot, and "a.b.dbf" gives ".dbf".
  const std::string part = FileNamePart(fileName);
  const size_t dot = part.rfind('.');
  return dot == std::string::npos ? std::string() : part.substr(dot);
}

std::string Unquoted(const std::string &table) {
  // A bare pair of quotes has length 2 and stays as it is, so unquoting never yields an empty
  // name.
  if (table.size() > 2 && table.front() == '"' && table.back() == '"') return table.substr(1, table.size() - 2);
  return table;
}

}  // namespace

const char *TableTypeName(int32_t type) {
  return type == kKoralTableType ? "KORAL" : type == kParadoxTableType ? "PARADOX" : nullptr;
}

bool IsKoralTypeName(const char *text) { return strcasecmp(text, "KORAL") == 0; }

bool IsParadoxTypeName(const char *text) { return strcasecmp(text, "PARADOX") == 0; }

int32_t TableTypeFromName(const char *text) {
  // The text must not be null, since strcasecmp reads it.
  return IsKoralTypeName(text) ? kKoralTableType : IsParadoxTypeName(text) ? kParadoxTableType : kServerTableType;
}

int32_t TableTypeFromExtension(const std::string &fileName) {
  const std::string extension = Extension(fileName);
  if (strcasecmp(extension.c_str(), ".db") == 0) return kParadoxTableType;
  if (strcasecmp(extension.c_str(), ".dbf") == 0) return kKoralTableType;
  return kUnknownTableType;
}

bool IsQueryFileName(const std::string &fileName) {
  const std::string extension = Extension(fileName);
  return strcasecmp(extension.c_str(), ".sql") == 0 || strcasecmp(extension.c_str(), ".qry") == 0;
}

void SplitDatabaseTableName(const std::string &text, std::string &database, std::string &table) {
  // A leading colon without a second one is no database prefix: ":orders" stays whole as the
  // table, colon included.
  const size_t second = text.size() > 1 && text[0] == ':' ? text.find(':', 1) : std::string::npos;
  if (second == std::string::npos) {
    database.clear();
    table = text;
    return;
  }
  // For ":sales:orders" the second colon is at 6, so the database is the 5 characters from 1.
  database = text.substr(1, second - 1);
  while (!database.empty() && database.back() == ' ') database.pop_back();
  table = Unquoted(text.substr(second + 1));
}

void SplitOpenName(const std::string &text, std::string &table, std::string &database) {
  if (text.empty() || text[0] != ':') {
    table = text;
    database.clear();
    return;
  }
  const size_t last = text.rfind(':');
  // With a single colon, last is 0: ":orders" gives an empty database and the table "orders",
  // unlike SplitDatabaseTableName. In ":a:b:c" the database is "a:b".
  database = last > 0 ? text.substr(1, last - 1) : std::string();
  table = text.substr(last + 1);
}

TableRequest MakeTableIdentity(const std::string &text) {
  // Only the two names are filled; the type stays Koral and the database pointer null.
  TableRequest request;
  SplitOpenName(text, request.tableName, request.databaseName);
  return request;
}

bool IsPlainTableName(const std::string &text) {
  if (text.empty()) return false;
  // The character tests take unsigned values, because a negative char would be undefined for them.
  const unsigned char first = text[0];
  if (!std::isalpha(first) && first != '_' && first != '~') return false;
  for (size_t i = 1; i < text.size(); ++i) {
    const unsigned char c = text[i];
    if (!std::isalnum(c) && c != '_' && c != '.') return false;
  }
  return true;
}

std::string QuoteTableName(const std::string &text) {
  // The length test keeps a lone quote character from passing as both opening and closing quote.
  if (IsPlainTableName(text) || (text.size() >= 2 && text.front() == '"' && text.back() == '"')) return text;
  return "\"" + text + "\"";
}

std::string FileNamePart(const std::string &path) {
  const size_t cut = path.find_last_of("\\/:");
  // A path that ends in a separator gives an empty name.
  return cut == std::string::npos ? path : path.substr(cut + 1);
}
