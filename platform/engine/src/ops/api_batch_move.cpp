// EngineBatchMove: the tables it opens itself, the copy mode's new table,
// the side tables and the counts around the record mover. The source is
// only ever read, so a failure at any step leaves it as it was.
#include <cstring>
#include <memory>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/ops/record_mover.h"
#include "platform/engine/src/ops/routed_calls.h"
#include "platform/engine/src/text/text_table.h"

namespace {

// A cursor given by the caller, or opened from a description for the move.
class MoveCursor {
 public:
  MoveCursor(const EngineBatchTable *table, ENGHandle given, bool readOnly) : handle_(given) {
    if (handle_) return;
    if (!table) Fail(kEngNotApplicable, "A batch move needs a cursor or a table description on each side.");
    Check(ROUTED(EngineOpenTableCursor, table->database, Name(*table).c_str(), Driver(*table).c_str(), nullptr, nullptr, 0,
                                readOnly, readOnly ? 0 : 1, 2, 0, nullptr, &handle_));
    owned_ = true;
  }
  ~MoveCursor() {
    if (owned_) ROUTED(EngineCloseHandle, &handle_);
  }
  MoveCursor(const MoveCursor &) = delete;
  MoveCursor &operator=(const MoveCursor &) = delete;
  ENGHandle Handle() const { return handle_; }

  static std::string Name(const EngineBatchTable &t) { return std::string(t.tableName, strnlen(t.tableName, sizeof t.tableName)); }
  static std::string Driver(const EngineBatchTable &t) {
    return std::string(t.driverType, strnlen(t.driverType, sizeof t.driverType));
  }

 private:
  ENGHandle handle_ = 0;
  bool owned_ = false;
};

// Copy mode: the destination made anew with the source's fields in its
// driver. A text table is made empty and takes its fields as the layout of
// the cursor that fills it; the fields it needs are returned for that. map:
// per new field the source field it holds (fields it cannot hold are left out).
std::vector<EngineFieldDescriptor> CreateLike(const EngineBatchTable &table, const MoveSide &source,
                                              std::vector<uint16_t> &map) {
  std::string name = MoveCursor::Name(table), driver = UpperAscii(MoveCursor::Driver(table));
  if (driver.empty()) {
    size_t dot = name.find_last_of(".\\");
    std::string extension = dot != std::string::npos && name[dot] == '.' ? UpperAscii(name.substr(dot + 1)) : "";
    driver = extension == "DB" ? "PARADOX" : extension == "TXT" ? "ASCIIDRV" : "KORAL";
  }
  std::vector<EngineFieldDescriptor> fields = FieldsLike(source, driver, map);
  bool text = IsTextDriver(driver);
  EngineTableDescriptor t{};
  CopyText(t.tableName, name, sizeof t.tableName);
  CopyText(t.driverType, driver, sizeof t.driverType);
  t.fieldCount = text ? 0 : uint16_t(fields.size());
  t.fields = text ? nullptr : fields.data();
  Check(ROUTED(EngineCreateTable, table.database, 1, &t));
  if (!text) fields.clear();
  return fields;
}

std::string ApiBatchMoveDirectoryOf(const std::string &windowsPath) {
  size_t slash = windowsPath.find_last_of('\\');
  return slash == std::string::npos ? "" : windowsPath.substr(0, slash);
}

}  // namespace

ENGINE_API ENGResult EngineBatchMove(const EngineBatchTable *sourceTable, ENGHandle source,
                                     const EngineBatchTable *destinationTable, ENGHandle destination, uint16_t mode,
                                     uint16_t mapCount, const uint16_t *map, const char *indexName,
                                     const char *tagName, uint16_t indexId, char *keyViolationTable,
                                     char *problemTable, char *changedTable, uint32_t *problemCount,
                                     uint32_t *keyViolationCount, uint32_t *changedCount, uint16_t abortOnProblem,
                                     uint16_t abortOnKeyViolation, uint32_t *recordCount, uint16_t transliterate) {
  return Guarded([&] {
    if (mode > kCopy) Fail(kEngNotApplicable, "Batch move modes are 0 to 4.");
    if (mapCount && !map) Fail(kEngNotApplicable, "A field map is required.");
    MoveCursor from(sourceTable, source, true);
    MoveSide fromSide(from.Handle());
    std::vector<EngineFieldDescriptor> layout;
    std::vector<uint16_t> copyMap;
    if (mode == kCopy) {
      if (destination || !destinationTable)
        Fail(kEngNotApplicable, "A batch copy makes its destination: it takes a table description, not a cursor.");
      layout = CreateLike(*destinationTable, fromSide, copyMap);
    }
    MoveCursor to(destinationTable, destination, false);
    if (!layout.empty()) Check(ROUTED(EngineOrdinal257, to.Handle(), uint16_t(layout.size()), layout.data()));
    MoveSide toSide(to.Handle());
    std::string index = TextArgument(indexName), tag = TextArgument(tagName);
    if ((mode == kUpdate || mode == kAppendUpdate || mode == kDelete) && (!index.empty() || !tag.empty()))
      Check(ROUTED(EngineSwitchCursorIndex, to.Handle(), indexName, tagName, indexId, 0));

    std::string directory = ApiBatchMoveDirectoryOf(toSide.windowsPath);
    SideTable problems(SideTable::kProblems, problemTable, directory, toSide.driver);
    SideTable keyViolations(SideTable::kKeyViolations, keyViolationTable, directory, toSide.driver);
    SideTable changed(SideTable::kChanged, changedTable, directory, toSide.driver);
    MoveRequest q;
    q.mode = mode == kCopy ? uint16_t(kAppend) : mode;
    if (mapCount) {
      q.map.assign(map, map + mapCount);
      q.map.resize(toSide.fields.size());
    } else if (mode == kCopy) {
      q.map = copyMap;
    } else {
      q.map = PositionMap(fromSide, toSide);
    }
    q.limit = recordCount ? *recordCount : 0;
    q.abortOnProblem = abortOnProblem != 0;
    q.abortOnKeyViolation = abortOnKeyViolation != 0;
    q.translate = transliterate != 0;
    q.problems = &problems;
    q.keyViolations = &keyViolations;
    q.changed = &changed;
    MoveCounts n;
    // The counts reach the caller also when the move stops part way.
    auto report = [&] {
      if (recordCount) *recordCount = n.moved;
      if (problemCount) *problemCount = problems.Count();
      if (keyViolationCount) *keyViolationCount = keyViolations.Count();
      if (changedCount) *changedCount = changed.Count();
    };
    try {
      MoveRecords(fromSide, toSide, q, n);
    } catch (...) {
      report();
      throw;
    }
    report();
  });
}
