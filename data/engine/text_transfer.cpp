// COPY TO ... SDF | DELIMITED and APPEND FROM a text file. The text file is
// created empty and opened through the engine's text driver, laid out as
// the listed fields translated into the text driver's types (each field
// after the one before it), and the records move by one batch move or, for
// a scope with conditions or fields of other areas, value by value in the
// engine's logical field types.
#include "data/engine/text_transfer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "data/engine/command_lock.h"
#include "data/engine/engine_charset.h"
#include "data/engine/field_name_calls.h"
#include "data/engine/table_name_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_values.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_area_context.h"
#include "data/engine/command_scope.h"
#include "foundation/runtime_error.h"
#include "foundation/talk.h"

namespace {

constexpr int kTextTransferErrorNoFieldDescriptor = 26;
constexpr int kTextTransferErrorReadOnly = 287;
constexpr uint16_t kLogicalTranslation = 2;
constexpr size_t kValueBytes = 512;  // the largest logical value of a text field and then some

void TextTransferRaiseOnEngineFailure(uint16_t result) {
  if (result) ReportEngineError(result, true);
}

// The text file's cursor, closed when the transfer ends however it ends.
class TextCursor {
 public:
  TextCursor(TableRequest &request, const std::string &driverType, bool create, bool readOnly,
             const char *languageDriver) {
    const ENGHandle database = request.database ? request.database->handle : 0;
    if (create) {
      EngineTableDescriptor table{};
      std::strncpy(table.tableName, request.tableName.c_str(), sizeof table.tableName - 1);
      std::strncpy(table.driverType, "ASCIIDRV", sizeof table.driverType - 1);
      TextTransferRaiseOnEngineFailure(CreateTableWithCharset(database, 1, table));
    }
    TextTransferRaiseOnEngineFailure(OpenTableCursorWithCharset(database, request.tableName.c_str(), driverType.c_str(), 0,
                                                    readOnly ? 1 : 0, readOnly ? 0 : 1, kLogicalTranslation,
                                                    &m_cursor));
    if (languageDriver && *languageDriver)
      TextTransferRaiseOnEngineFailure(
          EngineSetProperty(m_cursor, kPropCursorLanguageDriver, reinterpret_cast<uintptr_t>(languageDriver)));
  }
  ~TextCursor() {
    if (m_cursor) EngineCloseHandle(&m_cursor);
  }
  TextCursor(const TextCursor &) = delete;
  TextCursor &operator=(const TextCursor &) = delete;
  ENGHandle Handle() const { return m_cursor; }
  uint16_t RecordSize() {
    EngineCursorProperties properties{};
    TextTransferRaiseOnEngineFailure(EngineGetCursorProperties(m_cursor, &properties));
    return properties.recordSize;
  }

 private:
  ENGHandle m_cursor = 0;
};

// The Koral cursors of the listed fields read logical field types while
// the values move one by one, and physical ones again afterwards.
class LogicalTypes {
 public:
  explicit LogicalTypes(const std::vector<CMerlaDriver *> &drivers) {
    for (CMerlaDriver *driver : drivers)
      if (driver->IsKoralTable() && std::find(m_cursors.begin(), m_cursors.end(), driver->GetCursor()) == m_cursors.end()) {
        TextTransferRaiseOnEngineFailure(EngineSetProperty(driver->GetCursor(), kPropCursorTranslationMode, kLogicalTranslation));
        m_cursors.push_back(driver->GetCursor());
      }
  }
  ~LogicalTypes() {
    for (ENGHandle cursor : m_cursors) EngineSetProperty(cursor, kPropCursorTranslationMode, 0);
  }
  LogicalTypes(const LogicalTypes &) = delete;
  LogicalTypes &operator=(const LogicalTypes &) = delete;

 private:
  std::vector<ENGHandle> m_cursors;
};

// The text layout of the fields: BLOBs left out, each field translated to
// the text driver's type and placed after the one before it.
std::vector<EngineFieldDescriptor> TextLayout(const std::vector<TransferField> &fields, std::vector<size_t> &kept) {
  std::vector<EngineFieldDescriptor> layout;
  uint16_t offset = 0;
  for (size_t k = 0; k < fields.size(); ++k) {
    const TransferField &field = fields[k];
    if (!field.driver) RaiseErrorText(kTextTransferErrorNoFieldDescriptor, field.name.c_str());
    if (field.IsBlob()) continue;
    EngineFieldDescriptor d = TargetFieldDescriptor(field, "ASCIIDRV");
    d.number = static_cast<uint16_t>(layout.size() + 1);
    d.offset = offset;
    offset = static_cast<uint16_t>(offset + d.length);
    layout.push_back(d);
    kept.push_back(k);
  }
  return layout;
}

void ShowCopied(uint32_t n, bool final) {
  if (final)
    ShowFinalProgressCount(static_cast<int>(n), "%d records copied");
  else
    ShowProgressCount(static_cast<int>(n), "%d records copied");
}

}  // namespace

std::string TextDriverType(bool delimited, char delimiter) {
  if (!delimited) return "ASCIIDRV";
  return std::string("ASCIIDRV-") + delimiter + "-,";
}

uint32_t CopyToText(CMerlaDriver &driver, TableRequest &request, const TransferFields &fields, bool delimited,
                    char delimiter, std::unique_ptr<CScope> scope) {
  TransferFormats formats;
  std::vector<size_t> kept;
  const std::vector<EngineFieldDescriptor> layout = TextLayout(fields.fields, kept);
  TextCursor text(request, TextDriverType(delimited, delimiter), true, false,
                  driver.CursorProperties().languageDriver);
  TextTransferRaiseOnEngineFailure(Ordinal257WithCharset(text.Handle(), static_cast<uint16_t>(layout.size()), layout.data()));
  TextTransferRaiseOnEngineFailure(EngineMoveCursorBeginning(text.Handle()));
  std::function<uint32_t(uint32_t)> batch;
  if (fields.mode != FieldListMode::kRecordByRecord)
    batch = [&](uint32_t limit) {
      std::vector<uint16_t> map;
      for (size_t k : kept) map.push_back(static_cast<uint16_t>(fields.fields[k].number + 1));
      return BatchMoveRecords(driver.GetCursor(), text.Handle(), map, limit, nullptr);
    };
  std::vector<CMerlaDriver *> sources;
  for (size_t k : kept) sources.push_back(fields.fields[k].driver);
  // Read record by record, the fields come in their logical types.
  std::optional<LogicalTypes> logical;
  if (!batch || !IsRecordRun(*scope)) logical.emplace(sources);
  // A value as long as the widest field read (a server's text column may
  // be far wider than a Koral one).
  size_t widest = kValueBytes;
  for (size_t k : kept) {
    const TransferField &field = fields.fields[k];
    const EngineFieldDescriptor &d = field.driver->FieldDescriptors()[field.number];
    widest = std::max<size_t>({widest, size_t(d.length) + 1, size_t(d.units1) + 1});
  }
  std::vector<uint8_t> record(2u * text.RecordSize() + 1), value(widest);
  uint32_t shown = 0;
  const uint32_t copied = CopyScopeRecords(driver, std::move(scope), batch, [&] {
    TextTransferRaiseOnEngineFailure(EngineInitialiseRecordBuffer(text.Handle(), record.data()));
    for (size_t i = 0; i < kept.size(); ++i) {
      const TransferField &field = fields.fields[kept[i]];
      field.driver->EnsureFetched();
      if (field.driver->IsEof()) continue;
      uint16_t blank = 0;
      std::fill(value.begin(), value.end(), 0);
      TextTransferRaiseOnEngineFailure(EngineGetFieldValue(field.driver->GetCursor(), static_cast<int16_t>(field.number + 1),
                                               field.driver->RecordBuffer(), value.data(), &blank));
      TextTransferRaiseOnEngineFailure(EnginePutFieldValue(text.Handle(), static_cast<int16_t>(i + 1), record.data(),
                                               blank ? nullptr : value.data()));
    }
    TextTransferRaiseOnEngineFailure(EngineAppendRecord(text.Handle(), record.data()));
    ShowCopied(++shown, false);
  });
  ShowCopied(copied, true);
  return copied;
}

AppendResult AppendFromText(CMerlaDriver &driver, TableRequest &request, bool delimited, char delimiter,
                            const CVar *condition) {
  if (driver.IsReadOnly()) RaiseError(kTextTransferErrorReadOnly);
  AppendResult counts;
  if (!driver.BeforeMove()) return counts;
  CommandLock lock(driver, true);
  uint16_t failure = 0;
  {
    TransferFormats formats;
    TransferFields own = DecideFieldList(driver, CVar());
    std::vector<size_t> kept;
    const std::vector<EngineFieldDescriptor> layout = TextLayout(own.fields, kept);
    TextCursor text(request, TextDriverType(delimited, delimiter), false, true,
                    driver.CursorProperties().languageDriver);
    TextTransferRaiseOnEngineFailure(Ordinal257WithCharset(text.Handle(), static_cast<uint16_t>(layout.size()), layout.data()));
    if (!condition) {
      // Per field of this table the text field that holds it; none for BLOBs.
      std::vector<uint16_t> map(driver.GetFieldCount(), 0);
      for (size_t i = 0; i < kept.size(); ++i) map[own.fields[kept[i]].number] = static_cast<uint16_t>(i + 1);
      TextTransferRaiseOnEngineFailure(EngineMoveCursorBeginning(text.Handle()));
      counts.appended = BatchMoveRecords(text.Handle(), driver.GetCursor(), map, 0, &counts.keyViolations);
    } else {
      LogicalTypes logical({&driver});
      std::vector<uint8_t> line(2u * text.RecordSize() + 1), value(kValueBytes);
      std::vector<uint8_t> record(2u * driver.GetRecordSize() + 1);
      for (;;) {
        const uint16_t read = EngineFetchNextRecord(text.Handle(), 0, line.data(), nullptr);
        if (read == kEngEndOfCursor) break;
        // A file that cannot be read on is a failure, not the end.
        if (read) {
          failure = read;
          break;
        }
        TextTransferRaiseOnEngineFailure(EngineInitialiseRecordBuffer(driver.GetCursor(), record.data()));
        for (size_t i = 0; i < kept.size(); ++i) {
          uint16_t blank = 0;
          std::fill(value.begin(), value.end(), 0);
          TextTransferRaiseOnEngineFailure(EngineGetFieldValue(text.Handle(), static_cast<int16_t>(i + 1), line.data(),
                                                   value.data(), &blank));
          TextTransferRaiseOnEngineFailure(EnginePutFieldValue(driver.GetCursor(),
                                                   static_cast<int16_t>(own.fields[kept[i]].number + 1),
                                                   record.data(), blank ? nullptr : value.data()));
        }
        if (!HoldsForRecord(driver, record.data(), *condition)) continue;
        const uint16_t result = EngineAppendRecord(driver.GetCursor(), record.data());
        if (IsKeyViolation(result)) {
          ++counts.keyViolations;
        } else if (result) {
          failure = result;
          break;
        } else {
          ShowProgressCount(static_cast<int>(++counts.appended), "%d records added");
        }
      }
    }
  }
  FinishAppend(driver, lock, counts, failure);
  return counts;
}
