// The page layout of a served form: the filed fragments' rectangles become
// the columns and rows of one HTML table, and each fragment the cell that
// starts at its rectangle's corner, spanning the columns and rows its
// rectangle covers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One filed fragment.
struct CDeferItem {
  std::string html;
  int32_t top = 0;
  int32_t left = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t row = 0;
  int32_t column = 0;
  // Cells (not columns) before this one in its row: spans to its left
  // cover columns that get no cell of their own.
  int32_t cellColumn = 0;
  bool headerCell = false;
  std::string align;
  std::string valign;
};

struct HtmlBounds {
  int32_t start = 0;
  int32_t extent = 0;
  bool operator==(const HtmlBounds &) const = default;
};

struct HtmlTableLayout {
  std::vector<HtmlBounds> columns;
  std::vector<HtmlBounds> rows;
  int32_t tableWidth = 0;
};

// Orders the items by left, ties in filing order (the order of items).
void SortItemsByLeft(std::vector<CDeferItem *> &items);
// Orders the items row-major (top, then left), ties in filing order.
void SortItemsByRowThenColumn(std::vector<CDeferItem *> &items);

// Both take the items in the order the matching sort leaves them.
void ComputeColumns(const std::vector<CDeferItem *> &items, HtmlTableLayout &layout);
void ComputeRows(const std::vector<CDeferItem *> &items, HtmlTableLayout &layout);

// How many columns (rows) the item's rectangle reaches into, from its own.
int32_t CountColumnSpan(const CDeferItem &item, const HtmlTableLayout &layout);
int32_t CountRowSpan(const CDeferItem &item, const HtmlTableLayout &layout);

// Cells that a span of item takes away from the items after it.
void AdjustForColspan(const CDeferItem &item, int32_t n, std::vector<CDeferItem *> &items);
void AdjustForRowspan(const CDeferItem &item, int32_t n, std::vector<CDeferItem *> &items);
