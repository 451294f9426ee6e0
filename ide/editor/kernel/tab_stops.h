// Tab stops and the conversion between byte offsets and display columns.
// The table is the kernel's own format, handed out by address (opcode 90):
// int16 count n, int16 interval, then n ascending int16 columns; past the
// explicit stops a stop falls every interval columns after the last one
// (after column 1 when there is none).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace edit_kernel {

class TabStops {
 public:
  TabStops() : table_{0, 8} {}
  // Copies a table in the kernel's format (2n + 4 bytes).
  void Assign(const int16_t *table);
  const int16_t *Table() const { return table_.data(); }

  int NextStop(int column) const;
  // The previous stop before column, never below column 1.
  int PreviousStop(int column) const;

 private:
  std::vector<int16_t> table_;
};

// A line's text seen through the tab stops (the kernel's LineRef).
struct LineColumns {
  std::string_view text;
  const TabStops &tabs;

  int OffsetToColumn(int offset) const;
  // The byte offset holding column; remainder gets the columns between that
  // byte's first column and column (inside a tab cell or past the end).
  int ColumnToOffset(int column, int *remainder = nullptr) const;
  // The column after the last character.
  int Width() const { return OffsetToColumn(static_cast<int>(text.size())); }
};

}  // namespace edit_kernel
