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
#include <cstring>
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

// A row keyed by an integer or a float carries its key's number: the sort
// compares entries as they lie instead of reaching into the cells, which lie
// wherever the rows are (16 bytes, as SortEntry: the 80-bit float's bytes,
// a byte telling an integer, the row).
struct NumberEntry {
  uint8_t number[10];
  uint8_t integer;
  int32_t row;

  NumberEntry(int32_t row, const CVar &key) : integer(key.tag == TAG_INT), row(row) {
    const long double value = key.tag == TAG_INT ? key.w0.n : CVar::GetFloat(key);
    std::memcpy(number, &value, sizeof number);
  }
  long double Value() const {
    long double value;  // its bytes past the ten of the number are never read
    std::memcpy(&value, number, sizeof number);
    return value;
  }
};
static_assert(sizeof(NumberEntry) == sizeof(SortEntry));

// ComparePlainNumbers's answer for the keys: integers are read exactly as
// floats, so two of them compare as the integers do.
int CompareNumberEntries(const NumberEntry &a, const NumberEntry &b) {
  const long double x = a.Value(), y = b.Value();
  if (a.integer && b.integer) return x < y ? -1 : (x > y);
  return CompareFloats(x, y);
}

// Entry p names the row that belongs at firstRow + p. Rows are swapped
// whole, cell by cell as they are (references go with them); the entry that
// named the row swapped away is redirected to its new place.
template <typename Entry>
void PlaceRows(CVar *cells, int32_t firstRow, int32_t length, std::vector<Entry> &entries) {
  const auto count = static_cast<int32_t>(entries.size());
  std::vector<int32_t> entryOfRow(static_cast<size_t>(count));
  for (int32_t p = 0; p < count; ++p) entryOfRow[entries[p].row - firstRow] = p;
  for (int32_t p = 0; p < count; ++p) {
    const int32_t target = firstRow + p, source = entries[p].row;
    if (source == target) continue;
    std::swap_ranges(cells + source * length, cells + (source + 1) * length, cells + target * length);
    const int32_t moved = entryOfRow[target - firstRow];
    entries[moved].row = source;
    entryOfRow[source - firstRow] = moved;
  }
}

// The work table of `count` entries, empty when there is no room for it.
template <typename Entry>
std::vector<Entry> WorkTable(int32_t count) {
  std::vector<Entry> entries;
  try {
    entries.reserve(static_cast<size_t>(count));
  } catch (const std::bad_alloc &) {
  }
  return entries;
}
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

  const CVar &first = m_run.cells[firstRow * length + column];
  bool numbers = true;  // every key an integer or a float
  for (int32_t row = firstRow; row < firstRow + count; ++row) {
    const CVar &key = m_run.cells[row * length + column];
    if (!ShareValueClass(first, key)) {
      RaiseErrorText(163, GetValueTypeName(first, false).c_str());
      return 0;
    }
    numbers = numbers && IsPlainNumber(key);
  }
  // Only numbers, logicals, texts and dates (with or without a time) are
  // ordered; rows keyed by anything else stay as they are.
  if (!(CVar::Flags(first) & (TF_NUMERIC | TF_LOGICAL | TF_CHARACTER | TF_DATE))) return 1;

  const int direction = order == 0 ? 1 : -1;
  CHourGlass wait;
  // A stable merge sort: the comparison of floats to 15 digits is not
  // transitive, which a merge sort survives and a quicksort may not.
  if (numbers) {
    std::vector<NumberEntry> entries = WorkTable<NumberEntry>(count);
    if (entries.capacity() < static_cast<size_t>(count)) return 0;  // no room: nothing is done
    for (int32_t row = firstRow; row < firstRow + count; ++row)
      entries.emplace_back(row, m_run.cells[row * length + column]);
    std::stable_sort(entries.begin(), entries.end(), [direction](const NumberEntry &a, const NumberEntry &b) {
      return CompareNumberEntries(a, b) * direction < 0;
    });
    PlaceRows(m_run.cells, firstRow, length, entries);
    return 1;
  }
  std::vector<SortEntry> entries = WorkTable<SortEntry>(count);
  if (entries.capacity() < static_cast<size_t>(count)) return 0;
  for (int32_t row = firstRow; row < firstRow + count; ++row)
    entries.push_back(SortEntry{row, &m_run.cells[row * length + column]});
  std::stable_sort(entries.begin(), entries.end(), [direction](const SortEntry &a, const SortEntry &b) {
    const bool blankA = IsBlankKey(*a.key), blankB = IsBlankKey(*b.key);
    if (blankA || blankB) return !blankA && blankB;
    const int result = CompareValues(*a.key, *b.key);
    return result != kCompareUnordered && result * direction < 0;
  });
  PlaceRows(m_run.cells, firstRow, length, entries);
  return 1;
}
