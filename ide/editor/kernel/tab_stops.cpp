// Tab stops: next and previous stops, and offset/column conversion on a line.
#include "ide/editor/kernel/tab_stops.h"

#include <algorithm>

namespace edit_kernel {

// Copies the two header values plus the columns, so the caller's array may go away afterwards. A
// table of 2 explicit stops takes 2 + 2 = 4 values.
void TabStops::Assign(const int16_t *table) {
  int count = std::max<int16_t>(table[0], 0);
  table_.assign(table, table + 2 + count);
  if (table_[1] < 1) table_[1] = 1;  // an interval of 0 would never reach a stop
}

int TabStops::NextStop(int column) const {
  int count = table_[0], interval = table_[1];
  for (int i = 0; i < count; ++i)
    if (table_[2 + i] > column) return table_[2 + i];
  // Past the explicit stops the grid starts at the last one, or at column 1. With stops 5 and 10
  // and interval 4, column 12 gives 10 + (2 / 4 + 1) * 4 = 14.
  int base = count ? table_[2 + count - 1] : 1;
  return base + ((column - base) / interval + 1) * interval;
}

int TabStops::PreviousStop(int column) const {
  int previous = 1;
  // Walks forward because stops are only computed upwards; with interval 8, column 17 passes 9,
  // halts at 17 and answers 9.
  for (int stop = NextStop(1); stop < column; stop = NextStop(stop)) previous = stop;
  return previous;
}

int LineColumns::OffsetToColumn(int offset) const {
  int column = 1;
  int length = static_cast<int>(text.size());
  int end = std::min(offset, length);
  for (int i = 0; i < end; ++i) column = text[i] == '\t' ? tabs.NextStop(column) : column + 1;
  // An offset past the end counts one column per missing byte.
  return column + (offset - end);
}

int LineColumns::ColumnToOffset(int column, int *remainder) const {
  int current = 1;
  int length = static_cast<int>(text.size());
  for (int i = 0; i < length; ++i) {
    int next = text[i] == '\t' ? tabs.NextStop(current) : current + 1;
    // The first character whose cell ends beyond column holds it. In "a\tb" with interval 8 the
    // tab covers columns 2 to 8, so column 5 gives offset 1 and remainder 3.
    if (column < next) {
      if (remainder) *remainder = std::max(column - current, 0);
      return i;
    }
    current = next;
  }
  if (remainder) *remainder = std::max(column - current, 0);
  return length;
}

}  // namespace edit_kernel
