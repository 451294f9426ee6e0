// The current database as the table-security dialogs see it.
#include "ide/dialogs/current_database.h"

#include <strings.h>

#include <cstring>

#include "data/engine/table_list_names.h"
#include "data/engine/work_area_context.h"
#include "foundation/file_name.h"
#include "foundation/full_path.h"

// Works out where the current database's tables are, reading the shared work-area context afresh
// on each call. A null current database counts as the default one, as does the first entry of the
// list. TableFullName makes that test first, so the session's directory is used before a
// database's own description is looked at.
bool DefaultDatabaseIsCurrent() {
  const CWorkAreaContext &context = CurrentContext();
  return !context.currentDatabase || (!context.databases.empty() && context.currentDatabase == context.databases[0].get());
}

std::vector<std::string> CurrentTablesWithExtension(const char *extension) {
  const size_t length = std::strlen(extension);
  std::vector<std::string> names;
  for (const std::string &name : CurrentDatabaseTableNames())
    if (name.size() > length && strcasecmp(name.c_str() + name.size() - length, extension) == 0) names.push_back(name);
  return names;
}

std::string TableFullName(const std::string &name) {
  const CWorkAreaContext &context = CurrentContext();
  std::string directory;
  if (DefaultDatabaseIsCurrent()) directory = context.directory;
  else if (context.currentDatabase && context.currentDatabase->standard) directory = context.currentDatabase->description;
  else return name;
  // An empty directory gets no backslash, so the bare name goes to MakeFullPath; "C:\DATA" becomes
  // "C:\DATA\" before the name is added.
  if (!directory.empty() && directory.back() != '\\') directory += '\\';
  CFileName full;
  MakeFullPath(full, (directory + name).c_str());
  return full.Text();
}
