// Computes the table of a served page from the filed rectangles. Equal keys
// keep filing order so that the same form always gives the same page.
#include "server/html_layout.h"

#include <algorithm>

namespace {

int64_t RowThenColumnKey(const CDeferItem &item) {
  return static_cast<int64_t>(item.top) * 100000 + item.left;
}

int32_t BoundsEnd(const HtmlBounds &bounds) { return bounds.start + bounds.extent; }

// The columns or rows being laid out, and the lookup of the first of them
// that starts at a place. They are added in the items' order, so their
// starts go up and a binary search finds the first (a page of many rows
// would otherwise scan them all for each item). A rectangle of negative
// size, or one so far to a side that the row order no longer follows the
// tops, can make a start go down: from then on they are scanned.
class LayoutBoundsList {
 public:
  explicit LayoutBoundsList(std::vector<HtmlBounds> &bounds) : m_bounds(bounds) { m_bounds.clear(); }

  void Add(HtmlBounds bounds) {
    if (!m_bounds.empty() && bounds.start < m_bounds.back().start) m_ascending = false;
    m_bounds.push_back(bounds);
  }

  // The index of the first bounds that start at start, else -1.
  int32_t FindStarting(int32_t start) const {
    if (m_ascending) {
      // Past the last start: a new column or row, the usual miss.
      if (m_bounds.empty() || m_bounds.back().start < start) return -1;
      const auto found = std::lower_bound(m_bounds.begin(), m_bounds.end(), start,
                                          [](const HtmlBounds &b, int32_t value) { return b.start < value; });
      return found != m_bounds.end() && found->start == start ? static_cast<int32_t>(found - m_bounds.begin()) : -1;
    }
    for (size_t i = 0; i < m_bounds.size(); ++i)
      if (m_bounds[i].start == start) return static_cast<int32_t>(i);
    return -1;
  }

 private:
  std::vector<HtmlBounds> &m_bounds;
  bool m_ascending = true;
};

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
  LayoutBoundsList list(columns);
  layout.tableWidth = 0;
  if (items.empty()) return;
  if (items.front()->left > 0) {
    list.Add({0, items.front()->left});
    layout.tableWidth = items.front()->left;
  }
  for (CDeferItem *item : items) {
    const int32_t found = list.FindStarting(item->left);
    if (found >= 0) {
      item->column = found;
      columns[found].extent = std::min(columns[found].extent, item->width);
    } else {
      if (!columns.empty()) {
        HtmlBounds &last = columns.back();
        if (BoundsEnd(last) < item->left) {
          list.Add({BoundsEnd(last), item->left - BoundsEnd(last)});
        } else if (BoundsEnd(last) > item->left) {
          last.extent = item->left - last.start;
        }
      }
      list.Add({item->left, item->width});
      item->column = static_cast<int32_t>(columns.size() - 1);
    }
    item->cellColumn = item->column;
    layout.tableWidth = std::max(layout.tableWidth, item->left + item->width);
  }
  if (BoundsEnd(columns.back()) < layout.tableWidth)
    list.Add({BoundsEnd(columns.back()), layout.tableWidth - BoundsEnd(columns.back())});
}

void ComputeRows(const std::vector<CDeferItem *> &items, HtmlTableLayout &layout) {
  std::vector<HtmlBounds> &rows = layout.rows;
  LayoutBoundsList list(rows);
  if (items.empty()) return;
  if (items.front()->top > 0) list.Add({0, items.front()->top});
  for (CDeferItem *item : items) {
    const int32_t found = list.FindStarting(item->top);
    if (found >= 0) {
      item->row = found;
      rows[found].extent = std::max(rows[found].extent, item->height);
      continue;
    }
    if (!rows.empty()) {
      const HtmlBounds last = rows.back();
      if (BoundsEnd(last) < item->top) {
        list.Add({BoundsEnd(last), item->top - BoundsEnd(last)});
      } else if (BoundsEnd(last) > item->top) {
        list.Add({last.start, item->top - last.start});
      }
    }
    list.Add({item->top, item->height});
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
