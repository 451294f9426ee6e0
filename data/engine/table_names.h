// Table names as open commands write them: the open request record, the
// ":database:table" form, table types by name and by extension, and the
// quoting of names that are not plain identifiers.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/database_layer_services.h"

struct SessionDatabase;

// Table types beside the Koral and Paradox codes the floors below share.
constexpr int32_t kUnknownTableType = 0;
constexpr int32_t kServerTableType = 3;

// The open request filled by ParseTableOpenName or by callers and consumed
// by the table driver's open.
struct TableRequest {
  std::string tableName;
  std::string databaseName;  // empty: the session's current database
  int32_t tableType = kKoralTableType;
  SessionDatabase *database = nullptr;  // null until resolved
};

// "KORAL" and "PARADOX" for 1 and 2, else null.
const char *TableTypeName(int32_t type);
// "KORAL" 1, "PARADOX" 2, anything else 3 (ignoring case).
int32_t TableTypeFromName(const char *text);
bool IsKoralTypeName(const char *text);
bool IsParadoxTypeName(const char *text);
// ".db" 2, ".dbf" 1, else 0, by the file-name part's extension.
int32_t TableTypeFromExtension(const std::string &fileName);
bool IsQueryFileName(const std::string &fileName);
// ":db:table" into its parts (trailing blanks of the database removed, one
// pair of quotes around a table longer than 2 characters removed); without
// the leading colon the whole text is the table.
void SplitDatabaseTableName(const std::string &text, std::string &database, std::string &table);
// Database between the first and the last colon, table after the last.
void SplitOpenName(const std::string &text, std::string &table, std::string &database);
TableRequest MakeTableIdentity(const std::string &text);
// A letter, '_' or '~' first, then letters, digits, '_' or '.'.
bool IsPlainTableName(const std::string &text);
// The name as it is when plain or already quoted, else in double quotes.
std::string QuoteTableName(const std::string &text);
// The file-name part of a path (after the last backslash, slash or colon).
std::string FileNamePart(const std::string &path);
