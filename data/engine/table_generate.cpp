// GENERATE: records appended with random values, for trying out a table's
// layout and speed: letters for character fields, dates of the twentieth
// century, logicals, and numbers that fit their fields. The table is locked
// for the run, the count shows while talk is on, and Esc stops it.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_windows.h"
#include "foundation/number_text.h"
#include "foundation/runtime_settings.h"
#include "foundation/runtime_error.h"
#include "foundation/talk.h"
#include "foundation/window_helpers.h"
#include "foundation/var.h"
#include "script/vm/break_check.h"
#include "script/vm/random.h"

namespace {

constexpr int kErrorConstrained = 129;
constexpr int kTableGenerateErrorReadOnlyTable = 287;
// The constraint kinds that forbid made-up records.
constexpr uint32_t kConstraintKinds[] = {kConstraintRangeCheck, kConstraintPrimary, kConstraintReferential,
                                         kConstraintUnique};
constexpr int32_t kFirstGeneratedDay = 2416035;
constexpr int32_t kGeneratedDays = 36500;
// Each retry divides the value before it by the next of these.
constexpr int kRetryDivisors[] = {1, 2, 4, 8, 16};
constexpr const char *kGeneratedCount = "%d records generated";

long double Random() { return RandomNextSecond(0); }

std::string RandomLetters(int32_t width) {
  const int32_t length = 1 + static_cast<int32_t>(Random() * width);
  std::string text;
  while (static_cast<int32_t>(text.size()) < length) {
    const int c = static_cast<int>(Random() * 256);
    if (c < 0x80 && std::isalpha(c)) text += static_cast<char>(c);
  }
  return text;
}

// The digits before the point: the width less the decimals, less one more
// for the point; the value is the random fraction times 10 to a random power
// up to that count.
long double RandomNumber(int32_t width, int32_t decimals) {
  const int32_t digits = width - decimals - (decimals > 0 ? 1 : 0);
  const long double r = Random();
  if (digits <= 0) return r;
  if (digits == 1) return r > 0.9L ? 9 : r * 10;
  const int power = static_cast<int>(Random() * (digits + 1));
  return r * std::pow(10.0L, power);
}

// A value that rounds up past the field's width is halved, then quartered
// again and so on; 0 when none fits.
long double FittingNumber(long double value, int32_t width, int32_t decimals) {
  for (int divisor : kRetryDivisors) {
    value /= divisor;
    if (FormatNumber(value, width, decimals).find('*') == std::string::npos) return value;
  }
  return 0;
}

}  // namespace

void CMerlaDriver::GenerateRecord() {
  if (const uint16_t result = AppendBlank()) ReportEngineError(result, true);
  for (const CVar &reference : m_fieldRefs) {
    if (ReadFieldRef(reference).flags & kFieldReadOnly) continue;
    int32_t width = 0, decimals = 0;
    GetFieldWidth(reference, width, decimals);
    CVar value;
    CVar::Init(value);
    switch (GetFieldTypeLetter(reference)) {
      case 'C': {
        const std::string text = RandomLetters(width);
        CVar::SetString(value, text.data(), static_cast<int32_t>(text.size()));
        break;
      }
      case 'D': CVar::SetDate(value, kFirstGeneratedDay + static_cast<int32_t>(Random() * kGeneratedDays)); break;
      case 'L': CVar::SetLogical(value, Random() >= 0.5L); break;
      case 'N':
      case 'F': CVar::SetFloat(value, FittingNumber(RandomNumber(width, decimals), width, decimals)); break;
      default: continue;
    }
    struct Release {
      CVar &cell;
      ~Release() { CVar::Release(cell); }
    } release{value};
    AssignField(reference, value);
  }
  CommitRecord();
}

uint32_t CMerlaDriver::GenerateRecords(int32_t count) {
  if (m_readOnly) RaiseErrorText(kTableGenerateErrorReadOnlyTable, m_tableName.c_str());
  for (uint32_t kind : kConstraintKinds)
    if (HasConstraint(kind)) RaiseErrorText(kErrorConstrained, m_tableName.c_str());
  if (!BeforeMove()) return 0;
  LockTableForCommand(false);
  uint32_t made = 0;
  try {
    CHourGlass hourglass;
    for (; made < static_cast<uint32_t>(std::max(count, 0)); CheckForBreakNow()) {
      GenerateRecord();
      ShowProgressCount(static_cast<int>(++made), kGeneratedCount);
    }
  } catch (...) {
    // What was written stays; the lock goes with the interrupted command.
    Unlock();
    ShowFinalProgressCount(static_cast<int>(made), kGeneratedCount);
    throw;
  }
  if (GetRuntimeSettings().flushAfterAppend) FlushTable();
  Unlock();
  ShowFinalProgressCount(static_cast<int>(made), kGeneratedCount);
  NotifyTableWindows(m_workArea, kTableWindowsBulkChangeDone, 2);
  return made;
}
