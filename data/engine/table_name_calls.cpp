// Every name is copied before it is converted (DatabaseName), so callers'
// texts are never changed; the restructure's two output tables are the only
// buffers written back.
#include "data/engine/table_name_calls.h"

#include <cstring>
#include <vector>

#include "data/engine/engine_charset.h"
#include "data/engine/engine_transfer_calls.h"

namespace {

// Rewrites a fixed name array in place, so callers hand it a descriptor they have already copied.
// If the conversion fails, the array keeps its old text and the failure code is returned.
template <size_t N>
uint16_t ConvertField(ENGHandle database, char (&field)[N]) {
  const DatabaseName name(database, field);
  if (name.result) return name.result;
  // Clearing first and then copying at most N - 1 characters keeps the last byte zero, so a name
  // that fills the array is cut but still terminated.
  std::memset(field, 0, N);
  std::strncpy(field, name.Text(), N - 1);
  return 0;
}

// An output table's buffer: its given name into the OEM set now, the
// engine's name back into the program's set when the call is over.
class OutputTableName {
 public:
  // A null buffer means the caller does not want this name: `result` stays 0, Buffer() passes null
  // on to the engine and GiveBack() does nothing.
  explicit OutputTableName(char *buffer) : m_given(buffer) {
    if (!m_given) return;
    std::strncpy(m_buffer, m_given, sizeof m_buffer - 1);
    result = ConvertNameForDatabase(0, m_buffer);
  }
  char *Buffer() { return m_given ? m_buffer : nullptr; }
  // 9987 when the engine's name cannot be given back.
  uint16_t GiveBack() {
    if (!m_given) return 0;
    const uint16_t back = ConvertNameFromStandard(m_buffer);
    // Copies all kEngineNameLength bytes whatever the name's length, so the caller's buffer must
    // be at least that large. The copy is made even when the conversion back reported a failure.
    std::memcpy(m_given, m_buffer, sizeof m_buffer);
    return back;
  }
  uint16_t result = 0;

 private:
  char *m_given;
  char m_buffer[kEngineNameLength] = {};
};

using ListCall = uint16_t (*)(ENGHandle, const char *, const char *, ENGHandle *);

// The shared path of the three list calls below, which differ only in the engine function passed
// as `open`. When the name does not convert, `open` is not called and `*list` is left as it was.
uint16_t OpenListOfTable(ListCall open, ENGHandle database, const char *table, const char *driverType,
                         ENGHandle *list) {
  const DatabaseName name(database, table);
  return name.result ? name.result : open(database, name.Text(), driverType, list);
}

}  // namespace

uint16_t RenameTableWithCharset(ENGHandle database, const char *oldName, const char *driverType,
                                const char *newName) {
  const DatabaseName from(database, oldName), to(database, newName);
  if (from.result || to.result) return kNameNotRepresentable;
  return EngineRenameTable(database, from.Text(), driverType, to.Text());
}

uint16_t DeleteTableWithCharset(ENGHandle database, const char *table, const char *driverType) {
  const DatabaseName name(database, table);
  return name.result ? name.result : EngineDeleteTable(database, name.Text(), driverType);
}

uint16_t ReplaceTableWithCharset(ENGHandle database, const char *table, const char *driverType, uint16_t step,
                                 char *scratchName) {
  const DatabaseName name(database, table);
  OutputTableName scratch(scratchName);
  if (name.result || scratch.result) return kNameNotRepresentable;
  const uint16_t result = EngineReplaceTable(database, name.Text(), driverType, step, scratch.Buffer());
  // Done whether or not the engine call succeeded, so `scratchName` is rewritten in both cases.
  // The engine's own error wins; a conversion failure is returned only after a step that
  // succeeded.
  const uint16_t back = scratch.GiveBack();
  return result ? result : back;
}

uint16_t CopyTableWithCharset(ENGHandle database, uint16_t overwrite, const char *source, const char *driverType,
                              const char *destination) {
  const DatabaseName from(database, source), to(database, destination);
  if (from.result || to.result) return kNameNotRepresentable;
  return EngineCopyTable(database, overwrite, from.Text(), driverType, to.Text());
}

uint16_t EmptyTableWithCharset(ENGHandle database, ENGHandle cursor, const char *table, const char *driverType) {
  // With a cursor, `table` and `driverType` are ignored, so a bad name cannot fail the call.
  if (cursor) return EngineEmptyTable(database, cursor, nullptr, nullptr);
  const DatabaseName name(database, table);
  return name.result ? name.result : EngineEmptyTable(database, 0, name.Text(), driverType);
}

uint16_t CreateTableWithCharset(ENGHandle database, uint16_t overwrite, const EngineTableDescriptor &descriptor) {
  // A shallow copy: the name array inside it can be changed freely, but pointers such as `options`
  // still lead to the caller's data.
  EngineTableDescriptor converted = descriptor;
  if (const uint16_t failed = ConvertField(database, converted.tableName)) return failed;
  return EngineCreateTable(database, overwrite, &converted);
}

uint16_t RestructureTableWithCharset(ENGHandle database, uint16_t count, const EngineTableDescriptor *descriptors,
                                     const char *saveAs, char *keyViolationTable, char *problemTable,
                                     uint16_t keepBackups) {
  std::vector<EngineTableDescriptor> converted(descriptors, descriptors + count);
  // The first name that fails ends the call before the engine has seen any descriptor.
  for (EngineTableDescriptor &d : converted)
    if (const uint16_t failed = ConvertField(database, d.tableName)) return failed;
  const DatabaseName newName(database, saveAs);
  OutputTableName keyViolations(keyViolationTable), problems(problemTable);
  if (newName.result || keyViolations.result || problems.result) return kNameNotRepresentable;
  uint16_t result = EngineRestructureTable(database, count, converted.data(), newName.Text(),
                                           keyViolations.Buffer(), problems.Buffer(), keepBackups);
  // Both names are given back before either code is looked at, so a failure of one does not keep
  // the other from the caller.
  const uint16_t keyBack = keyViolations.GiveBack(), problemsBack = problems.GiveBack();
  // An engine error is kept as it is. With an engine result of 0 and a nonzero `keyBack`, the
  // caller gets kNameNotRepresentable although the restructure has already been carried out, so
  // that code alone does not prove the tables are unchanged.
  if (result == 0 && (keyBack || problemsBack)) result = kNameNotRepresentable;
  return result;
}

uint16_t OpenFamilyListWithCharset(ENGHandle database, const char *table, const char *driverType, ENGHandle *list) {
  return OpenListOfTable(EngineOpenTableFamilyListCursor, database, table, driverType, list);
}

uint16_t OpenIntegrityListWithCharset(ENGHandle database, const char *table, const char *driverType,
                                      ENGHandle *list) {
  return OpenListOfTable(EngineOpenReferentialIntegrityListCursor, database, table, driverType, list);
}

uint16_t OpenValidityListWithCharset(ENGHandle database, const char *table, const char *driverType,
                                     ENGHandle *list) {
  return OpenListOfTable(EngineOpenValidityCheckListCursor, database, table, driverType, list);
}
