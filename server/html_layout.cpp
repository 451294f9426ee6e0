// Computes the table of a served page from the filed rectangles. Equal keys
// keep filing order so that the same form always gives the same page.
#include "server/html_layout.h"

#include <algorithm>

namespace {

int64_t RowThenColumnKey(const CDeferItem &item) {
  return static_cast<int64_t>(item.top) * 100000 + item.left;
}

int32_t BoundsEnd(const HtmlBounds &bounds) { return bounds.start + bounds.extent; }

// The index of the bounds that start at start, else -1.
int32_t FindBoundsStarting(const std::vector<HtmlBounds> &bounds, int32_t start) {
  for (size_t i = 0; i < bounds.size(); ++i)
    if (bounds[i].start == start) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

void SortItemsByLeft(std::vector<CDeferItem *> &items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const CDeferItem *a, const CDeferItem *b) { return a->left < b->left; });
}

void SortItemsByRowThenColumn(std::vector<CDeferItem *> &items) {
  std::stable_sort(items.begin(), items.end(), [](const CDeferItem *a, const CDeferItem *b) {
    return RowThenColumnKey(*a) < RowThenColumnKey(*b);
  });
}

void ComputeColumns(const std::vector<CDeferItem *> &items, HtmlTableLayout &layout) {
  std::vector<HtmlBounds> &columns = layout.columns;
  columns.clear();
  layout.tableWidth = 0;
  if (items.empty()) return;
  if (items.front()->left > 0) {
    columns.push_back({0, items.front()->left});
    layout.tableWidth = items.front()->left;
  }
  for (CDeferItem *item : items) {
    const int32_t found = FindBoundsStarting(columns, item->left);
    if (found >= 0) {
      item->column = found;
      columns[found].extent = std::min(columns[found].extent, item->width);
    } else {
      if (!columns.empty()) {
        HtmlBounds &last = columns.back();
        if (BoundsEnd(last) < item->left) {
          columns.push_back({BoundsEnd(last), item->left - BoundsEnd(last)});
        } else if (BoundsEnd(last) > item->left) {
          last.extent = item->left - last.start;
        }
      }
      columns.push_back({item->left, item->width});
      item->column = static_cast<int32_t>(columns.size() - 1);
    }
    item->cellColumn = item->column;
    layout.tableWidth = std::max(layout.tableWidth, item->left + item->width);
  }
  if (BoundsEnd(columns.back()) < layout.tableWidth)
    columns.push_back({BoundsEnd(columns.back()), layout.tableWidth - BoundsEnd(columns.back())});
}

void ComputeRows(const std::vector<CDeferItem *> &items, HtmlTableLayout &layout) {
  std::vector<HtmlBounds> &rows = layout.rows;
  rows.clear();
  if (items.empty()) return;
  if (items.front()->top > 0) rows.push_back({0, items.front()->top});
  for (CDeferItem *item : items) {
    const int32_t found = FindBoundsStarting(rows, item->top);
    if (found >= 0) {
      item->row = found;
      rows[found].extent = std::max(rows[found].extent, item->height);
      continue;
    }
    if (!rows.empty()) {
      const HtmlBounds last = rows.back();
      if (BoundsEnd(last) < item->top) {
        rows.push_back({BoundsEnd(last), item->top - BoundsEnd(last)});
      } else if (BoundsEnd(last) > item->top) {
        rows.push_back({last.start, item->top - last.start});
      }
    }
    rows.push_back({item->top, item->height});
    item->row = static_cast<int32_t>(rows.size() - 1);
  }
}

int32_t CountColumnSpan(const CDeferItem &item, const HtmlTableLayout &layout) {
  int32_t span = 1;
  const int32_t count = static_cast<int32_t>(layout.columns.size());
  for (int32_t k = item.column; k + 1 < count && layout.columns[k + 1].start < item.left + item.width; ++k) ++span;
  return span;
}

int32_t CountRowSpan(const CDeferItem &item, const HtmlTableLayout &layout) {
  int32_t span = 1;
  const int32_t count = static_cast<int32_t>(layout.rows.size());
  for (int32_t k = item.row; k + 1 < count && layout.rows[k + 1].start < item.top + item.height; ++k) ++span;
  return span;
}

void AdjustForColspan(const CDeferItem &item, int32_t n, std::vector<CDeferItem *> &items) {
  for (CDeferItem *other : items)
    if (other->top == item.top && other->column > item.column) other->cellColumn -= n;
}

void AdjustForRowspan(const CDeferItem &item, int32_t n, std::vector<CDeferItem *> &items) {
  for (CDeferItem *other : items)
    if (other->top > item.top && other->top < item.top + item.height && other->column > item.column)
      other->cellColumn -= n;
}
