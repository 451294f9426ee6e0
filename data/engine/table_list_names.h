// How a database's tables are named in lists: the rule the Database object's
// table list and the dialogs' table lists share. On a directory of tables
// text tables are left out, and in the session's own directory so are backup
// copies unless the settings show them; names there are the lower-case file
// name with its extension, and a server's tables keep the server's names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct EngineTableListRecord;
struct SessionDatabase;

// Flags of a table list.
constexpr uint32_t kTableListOnlyDefaultType = 1;  // only the default table type's extension
constexpr uint32_t kTableListSystemTables = 2;
constexpr uint32_t kTableListExtended = 4;          // with record counts

// Holds off the engine's prompts and index callbacks while it lists.
class CQuietEngine {
 public:
  CQuietEngine();
  ~CQuietEngine();
  CQuietEngine(const CQuietEngine &) = delete;
  CQuietEngine &operator=(const CQuietEngine &) = delete;
};

// The name the record is listed under; false when the list leaves it out.
bool TableListEntryName(const SessionDatabase &database, bool sessionDirectory, uint32_t flags,
                        const EngineTableListRecord &record, std::string &name);

// The names of the current session's current database's tables (its
// directory database when none is current), in the engine's order; an engine
// failure is raised.
std::vector<std::string> CurrentDatabaseTableNames();
