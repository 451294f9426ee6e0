// Scanning and sorting an array. Both order values by the system's one
// comparison of script values (the one the comparison operators use), with
// the two values pushed on the value stack; a scan compares only values that
// share a value class with the one sought, and a sort refuses keys of
// another class than its first key's.
#include "objects/fixed_array.h"

#include "foundation/value_text.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "foundation/window_helpers.h"
#include "script/vm/operators.h"
#include "script/vm/value_stack.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace {
// The value classes of the comparison: numeric, logical, character, date,
// memo, time, code and object.
constexpr uint32_t kValueClasses = TF_NUMERIC | TF_LOGICAL | TF_CHARACTER | TF_DATE | TF_MEMO | TF_TIME | TF_CODE |
                                   TF_OBJECT;

bool ShareValueClass(const CVar &a, const CVar &b) { return CVar::Flags(a) & CVar::Flags(b) & kValueClasses; }

bool IsPlainNumber(const CVar &cell) { return cell.tag == TAG_INT || cell.tag == TAG_FLOAT; }

// The comparison's answer for the pair (left, right): -1, 0, 1 or 5. Plain
// numbers are compared where they lie; a sort makes millions of these.
int CompareValues(const CVar &left, const CVar &right) {
  if (IsPlainNumber(left) && IsPlainNumber(right)) return ComparePlainNumbers(left, right);
  PushCopy(left);
  PushCopy(right);
  return CompareTopValues(0);
}

// Blank and null keys have no order against values; a sort puts them after
// every value, in either direction.
bool IsBlankKey(const CVar &key) { return CVar::Flags(key) & TF_BLANK; }

struct SortEntry {
  int32_t row;
  const CVar *key;
};
}  // namespace

int32_t CFixedArray::ScanRange(const CVar &value, int32_t start, int32_t count) {
  if (!CheckTwoDimensions()) return 0;
  if (start < 1 || start > m_run.count || count < 0 || static_cast<int64_t>(start) - 1 + count > m_run.count) {
    RaiseError(193);
    return 0;
  }
  for (int32_t i = start - 1; i < start - 1 + count; ++i) {
    if (!ShareValueClass(m_run.cells[i], value)) continue;
    if (CompareValues(m_run.cells[i], value) == kCompareEqual) return i + 1;
  }
  return 0;
}

int32_t CFixedArray::SortRows(int32_t start, int32_t count, int32_t order) {
  if (!CheckTwoDimensions()) return 0;
  if (order != 0 && order != 1) {
    RaiseError(192);
    return 0;
  }
  const int32_t rows = Rows(), length = RowLength();
  if (start < 1 || start > m_run.count || count < 0 || count > rows) {
    RaiseError(193);
    return 0;
  }
  if (count == 0) return 0;
  const int32_t firstRow = (start - 1) / length, column = (start - 1) % length;
  count = std::min(count, rows - firstRow);

  std::vector<SortEntry> entries;
  try {
    entries.reserve(static_cast<size_t>(count));
  } catch (const std::bad_alloc &) {
    return 0;  // no room for the work table: nothing is done
  }
  for (int32_t row = firstRow; row < firstRow + count; ++row)
    entries.push_back(SortEntry{row, &m_run.cells[row * length + column]});

  const CVar &first = *entries.front().key;
  for (const SortEntry &entry : entries) {
    if (!ShareValueClass(first, *entry.key)) {
      RaiseErrorText(163, GetValueTypeName(first, false).c_str());
      return 0;
    }
  }
  // Only numbers, logicals, texts and dates (with or without a time) are
  // ordered; rows keyed by anything else stay as they are.
  if (!(CVar::Flags(first) & (TF_NUMERIC | TF_LOGICAL | TF_CHARACTER | TF_DATE))) return 1;

  const int direction = order == 0 ? 1 : -1;
  CHourGlass wait;
  // A stable merge sort: the comparison of floats to 15 digits is not
  // transitive, which a merge sort survives and a quicksort may not.
  std::stable_sort(entries.begin(), entries.end(), [direction](const SortEntry &a, const SortEntry &b) {
    const bool blankA = IsBlankKey(*a.key), blankB = IsBlankKey(*b.key);
    if (blankA || blankB) return !blankA && blankB;
    const int result = CompareValues(*a.key, *b.key);
    return result != kCompareUnordered && result * direction < 0;
  });

  // Entry p names the row that belongs at firstRow + p. Rows are swapped
  // whole, cell by cell as they are (references go with them); the entry that
  // named the row swapped away is redirected to its new place.
  std::vector<int32_t> entryOfRow(static_cast<size_t>(count));
  for (int32_t p = 0; p < count; ++p) entryOfRow[entries[p].row - firstRow] = p;
  for (int32_t p = 0; p < count; ++p) {
    const int32_t target = firstRow + p, source = entries[p].row;
    if (source == target) continue;
    std::swap_ranges(m_run.cells + source * length, m_run.cells + (source + 1) * length, m_run.cells + target * length);
    const int32_t moved = entryOfRow[target - firstRow];
    entries[moved].row = source;
    entryOfRow[source - firstRow] = moved;
  }
  return 1;
}
