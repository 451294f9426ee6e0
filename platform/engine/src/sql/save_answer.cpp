// Answers become Koral tables: each field gets the nearest Koral field
// (strings as characters of their width, integers and reals as numbers,
// dates, logicals; times and timestamps as their text), and each row is
// appended through an ordinary table cursor in logical mode. The host hears
// the count of records saved as the save goes and once more at its end.
#include "platform/engine/src/sql/save_answer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/engine/src/configuration.h"
#include "platform/engine/src/dates.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/sql/statement.h"

namespace {

constexpr uint16_t kSaveAnswerCharacter = 513, kSaveAnswerNumeric = 514, kSaveAnswerLogical = 516, kSaveAnswerDate = 517;
constexpr uint16_t kMaxCharacter = 254;

EngineFieldDescriptor KoralField(const RowField &f) {
  EngineFieldDescriptor d{};
  CopyText(d.name, UpperAscii(f.name).substr(0, 10), sizeof d.name);
  switch (f.type) {
    case 2: d.type = kSaveAnswerDate, d.units1 = 8; break;
    case 4: d.type = kSaveAnswerLogical, d.units1 = 1; break;
    case 6: d.type = kSaveAnswerNumeric, d.units1 = 11; break;
    case 7: d.type = kSaveAnswerNumeric, d.units1 = 20, d.units2 = 4; break;
    case 10: d.type = kSaveAnswerCharacter, d.units1 = 12; break;
    case 11: d.type = kSaveAnswerCharacter, d.units1 = 23; break;
    default: d.type = kSaveAnswerCharacter, d.units1 = int16_t(std::clamp<int>(f.width, 1, kMaxCharacter));
  }
  return d;
}

void SaveAnswerCheck(ENGResult r) {
  if (r == kEngOk) return;
  EngineError e{r, {}, {}, {}};
  const ErrorState &errors = CurrentErrors();
  for (int entry = 1; entry <= 32; ++entry)
    if (const std::string *text = errors.Context(entry)) e.context[entry] = *text;
  if (const ErrorCause *first = errors.StackEntry(1)) e.detail = first->text;
  throw e;
}

}  // namespace

void SaveRows(RowCursor &c, ENGHandle database, const std::string &table, const std::string &driverType) {
  std::string driver = UpperAscii(driverType);
  if (!driver.empty() && driver != "KORAL")
    FailWith(kEngNotApplicable, kContextDriver, driver, "Saving answers as " + driver + " tables: not implemented yet.");
  std::vector<EngineFieldDescriptor> fields;
  for (const RowField &f : c.fields) fields.push_back(KoralField(f));
  EngineTableDescriptor t{};
  CopyText(t.tableName, table, sizeof t.tableName);
  CopyText(t.driverType, "KORAL", sizeof t.driverType);
  t.fieldCount = uint16_t(fields.size());
  t.fields = fields.data();
  SaveAnswerCheck(EngineCreateTable(database, 1, &t));
  ENGHandle out = 0;
  SaveAnswerCheck(EngineOpenTableCursor(database, table.c_str(), "KORAL", nullptr, nullptr, 0, 0, 1, 2, 0, nullptr, &out));
  try {
    EngineCursorProperties p{};
    SaveAnswerCheck(EngineGetCursorProperties(out, &p));
    std::vector<uint8_t> row(c.recordSize), record(p.recordSize);
    Progress progress;
    size_t saved = 0;
    for (size_t n = 0; n < c.rows.size(); ++n) {
      c.position = long(n);
      c.between = false;
      c.onRow = true;
      try {
        RowFetchCurrent(c, row.data(), nullptr);
      } catch (const EngineError &e) {
        if (e.code == kEngRecordGone) continue;  // a row of a live answer deleted since
        throw;
      }
      SaveAnswerCheck(EngineInitialiseRecordBuffer(out, record.data()));
      for (size_t i = 0; i < c.fields.size(); ++i) {
        const RowField &f = c.fields[i];
        const uint8_t *value = row.data() + f.offset;
        if (row[f.nullOffset]) continue;
        alignas(8) uint8_t logical[300] = {};
        switch (f.type) {
          case 6: { int32_t v; std::memcpy(&v, value, 4); double d = v; std::memcpy(logical, &d, 8); break; }
          case 10: case 11: {
            std::string text;
            if (f.type == 10) {
              uint32_t ms;
              std::memcpy(&ms, value, 4);
              text = TimeText(ms);
            } else {
              double ts;
              std::memcpy(&ts, value, 8);
              int32_t days = int32_t(ts / kMsPerDay);
              text = DateText(days) + " " + TimeText(uint32_t(ts - double(days) * kMsPerDay));
            }
            CopyText(reinterpret_cast<char *>(logical), text, sizeof logical);
            break;
          }
          default: std::memcpy(logical, value, std::min<size_t>(f.length, sizeof logical - 1));
        }
        SaveAnswerCheck(EnginePutFieldValue(out, int16_t(i + 1), record.data(), logical));
      }
      SaveAnswerCheck(EngineAppendRecord(out, record.data()));
      progress.Report(std::to_string(++saved) + " records");
    }
    progress.Done(std::to_string(saved) + " records");
  } catch (...) {
    EngineCloseHandle(&out);
    throw;
  }
  SaveAnswerCheck(EngineCloseHandle(&out));
}
