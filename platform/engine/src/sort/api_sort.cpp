// The sort operation as callers reach it: a source cursor, or a table name
// the engine opens itself (exclusively when it sorts the table in place),
// and a target name resolved against the database, or none.
#include <cstdlib>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/koral_index.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/paradox/paradox_cursor.h"
#include "platform/engine/src/path_map.h"
#include "platform/engine/src/sort/table_sort.h"
#include "platform/engine/src/table_files.h"

namespace {

std::string ApiSortDirectoryOf(const std::string &linuxPath) {
  size_t slash = linuxPath.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : linuxPath.substr(0, slash);
}

// A table the sort opened for itself, closed on every path (the sort has
// flushed what it wrote, so a failing close has nothing of its own to say).
struct OwnCursor {
  ENGHandle handle = 0;
  ~OwnCursor() {
    try {
      if (handle) CloseTableCursor(handle);
    } catch (...) {
    }
  }
};

}  // namespace

ENGINE_API ENGResult EngineOrdinal865(ENGHandle database, const char *sourceTable, ENGHandle sourceCursor,
                                      const char *target, uint16_t keyCount, const uint16_t *fields,
                                      const uint16_t *caseInsensitive, const uint16_t *descending) {
  return Guarded([&] {
    const Database &db = DatabaseOf(database);
    if (keyCount == 0) Fail(kEngBadField, "A sort needs at least one key.");
    Require(fields);
    std::string targetName = TextArgument(target);
    OwnCursor own;
    if (!sourceCursor) {
      std::string name = TextArgument(sourceTable);
      std::string file = TableFile(db, name, "");
      if (IsParadoxTableName(file, "")) Fail(kEngNotApplicable, "Sorting Paradox tables: not implemented yet.");
      bool inPlace = targetName.empty();  // read-write and exclusive; a copy reads the table shared
      ENGResult r = EngineOpenTableCursor(database, name.c_str(), nullptr, nullptr, nullptr, 0, inPlace ? 0 : 1,
                                          inPlace ? 1 : 0, 0, 0, nullptr, &own.handle);
      if (r != kEngOk) Fail(r);
      sourceCursor = own.handle;
    }
    if (IsParadoxCursor(sourceCursor)) Fail(kEngNotApplicable, "Sorting Paradox tables: not implemented yet.");
    TableCursor &c = CursorOf(sourceCursor);
    SortRequest request;
    request.source = sourceCursor;
    request.memoryBytes = SortMemory();
    for (uint16_t i = 0; i < keyCount; ++i)
      request.keys.push_back({fields[i], caseInsensitive && caseInsensitive[i], descending && descending[i]});
    if (targetName.empty()) {
      request.scratchDirectory = ApiSortDirectoryOf(LinuxFilePath(c.table->WindowsPath(), db.directory, true));
    } else {
      request.targetLinux = LinuxFilePath(TableFile(db, targetName, "KORAL"), db.directory, false);
      request.scratchDirectory = ApiSortDirectoryOf(request.targetLinux);
    }
    SortTable(request);
  });
}
