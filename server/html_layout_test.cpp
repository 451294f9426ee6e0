// The table a served page makes of its filed rectangles: columns, rows and
// each item's place and spans.
#include "server/html_layout.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

void PrintTo(const HtmlBounds &bounds, std::ostream *out) { *out << "{" << bounds.start << "," << bounds.extent << "}"; }

namespace {

struct Rect {
  int32_t top, left, width, height;
};

struct Placed {
  int32_t column, row, columnSpan, rowSpan;
  bool operator==(const Placed &o) const {
    return column == o.column && row == o.row && columnSpan == o.columnSpan && rowSpan == o.rowSpan;
  }
};

std::ostream &operator<<(std::ostream &out, const Placed &p) {
  return out << "{col " << p.column << " row " << p.row << " cs " << p.columnSpan << " rs " << p.rowSpan << "}";
}


struct LayoutCase {
  const char *name;
  std::vector<Rect> rects;  // in filing order
  std::vector<HtmlBounds> columns;
  std::vector<HtmlBounds> rows;
  int32_t tableWidth;
  std::vector<Placed> placed;  // in filing order
};

TEST(HtmlLayout, RectanglesBecomeColumnsRowsAndSpans) {
  const LayoutCase cases[] = {
      {"one item at the origin", {{0, 0, 80, 20}}, {{0, 80}}, {{0, 20}}, 80, {{0, 0, 1, 1}}},
      {"an offset item gets a leading column and row",
       {{10, 30, 80, 20}},
       {{0, 30}, {30, 80}},
       {{0, 10}, {10, 20}},
       110,
       {{1, 1, 1, 1}}},
      {"same left: the narrower width, the wider one spans the trailing column",
       {{0, 10, 100, 20}, {30, 10, 50, 20}},
       {{0, 10}, {10, 50}, {60, 50}},
       {{0, 20}, {20, 10}, {30, 20}},
       110,
       {{1, 0, 2, 1}, {1, 2, 1, 1}}},
      {"a gap between items becomes its own column",
       {{0, 0, 50, 20}, {0, 100, 50, 20}},
       {{0, 50}, {50, 50}, {100, 50}},
       {{0, 20}},
       150,
       {{0, 0, 1, 1}, {2, 0, 1, 1}}},
      {"an overlapping item shortens the column before it, which then spans",
       {{0, 0, 100, 20}, {40, 50, 100, 20}},
       {{0, 50}, {50, 100}},
       {{0, 20}, {20, 20}, {40, 20}},
       150,
       {{0, 0, 2, 1}, {1, 2, 1, 1}}},
      {"a top inside the last row adds a row from that row's start",
       {{0, 0, 50, 40}, {20, 60, 50, 20}},
       {{0, 50}, {50, 10}, {60, 50}},
       {{0, 40}, {0, 20}, {20, 20}},
       110,
       {{0, 0, 1, 3}, {2, 2, 1, 1}}},
      {"equal tops share a row of the larger height",
       {{5, 0, 40, 10}, {5, 50, 40, 30}},
       {{0, 40}, {40, 10}, {50, 40}},
       {{0, 5}, {5, 30}},
       90,
       {{0, 1, 1, 1}, {2, 1, 1, 1}}},
  };
  for (const LayoutCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CDeferItem> items(c.rects.size());
    std::vector<CDeferItem *> work;
    for (size_t i = 0; i < items.size(); ++i) {
      items[i].top = c.rects[i].top;
      items[i].left = c.rects[i].left;
      items[i].width = c.rects[i].width;
      items[i].height = c.rects[i].height;
      work.push_back(&items[i]);
    }
    HtmlTableLayout layout;
    SortItemsByLeft(work);
    ComputeColumns(work, layout);
    SortItemsByRowThenColumn(work);
    ComputeRows(work, layout);
    EXPECT_EQ(layout.columns, c.columns);
    EXPECT_EQ(layout.rows, c.rows);
    EXPECT_EQ(layout.tableWidth, c.tableWidth);
    std::vector<Placed> placed;
    for (const CDeferItem &item : items)
      placed.push_back({item.column, item.row, CountColumnSpan(item, layout), CountRowSpan(item, layout)});
    EXPECT_EQ(placed, c.placed);
  }
}

// Equal keys keep filing order, whatever the count: the same form gives the
// same page on every render.
TEST(HtmlLayout, EqualKeysKeepFilingOrder) {
  std::vector<CDeferItem> items(40);
  std::vector<CDeferItem *> work;
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].top = i % 2 == 0 ? 10 : 0;
    items[i].left = 5;
    items[i].html = std::to_string(i);
    work.push_back(&items[i]);
  }
  SortItemsByLeft(work);
  for (size_t i = 0; i < work.size(); ++i) EXPECT_EQ(work[i], &items[i]);
  SortItemsByRowThenColumn(work);
  for (size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(work[i], &items[2 * i + 1]);
    EXPECT_EQ(work[20 + i], &items[2 * i]);
  }
}

TEST(HtmlLayout, SpansLowerTheCellColumnsOfTheItemsTheyCover) {
  // A wide item over two columns in row 0, a tall one over two rows at the
  // left; the items to their right count fewer cells before them.
  std::vector<CDeferItem> items(4);
  const Rect rects[] = {{0, 0, 40, 60}, {0, 50, 100, 20}, {0, 150, 20, 20}, {30, 100, 50, 20}};
  std::vector<CDeferItem *> work;
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].top = rects[i].top;
    items[i].left = rects[i].left;
    items[i].width = rects[i].width;
    items[i].height = rects[i].height;
    work.push_back(&items[i]);
  }
  HtmlTableLayout layout;
  SortItemsByLeft(work);
  ComputeColumns(work, layout);
  SortItemsByRowThenColumn(work);
  ComputeRows(work, layout);
  // Columns: {0,40} {40,10} {50,50} {100,50} {150,20}.
  ASSERT_EQ(layout.columns.size(), 5u);
  EXPECT_EQ(CountColumnSpan(items[1], layout), 2);
  AdjustForColspan(items[1], 1, work);
  EXPECT_EQ(items[2].cellColumn, 3) << "one cell fewer after the two-column span";
  EXPECT_EQ(items[3].cellColumn, 3) << "another row keeps its cells";
  EXPECT_EQ(CountRowSpan(items[0], layout), 3);
  AdjustForRowspan(items[0], 1, work);
  EXPECT_EQ(items[3].cellColumn, 2) << "the row under the tall item loses its cell";
  EXPECT_EQ(items[2].cellColumn, 3) << "the tall item's own row is untouched";
}

}  // namespace

// Random pages, some with rectangles of no or negative size or far off to
// either side (the layout takes any rectangle it is given): each item
// lands in the first column that starts at its left and the first row that
// starts at its top, so the same rectangles always give the same table.
TEST(HtmlLayout, EachItemTakesTheFirstColumnAndRowStartingAtItsCorner) {
  std::mt19937 random(90);
  for (int page = 0; page < 300; ++page) {
    SCOPED_TRACE(page);
    std::vector<CDeferItem> items(1 + random() % 60);
    std::vector<CDeferItem *> work;
    const bool oddSizes = page % 3 == 1;
    const bool oddPlaces = page % 3 == 2;
    for (CDeferItem &item : items) {
      item.top = static_cast<int32_t>(random() % 40) * 10;
      item.left = static_cast<int32_t>(random() % 12) * 25;
      if (oddPlaces && random() % 4 == 0) item.left += random() % 2 ? 2000000 : -2000000;
      item.width = static_cast<int32_t>(random() % 8) * 20 - (oddSizes ? 60 : 0);
      item.height = static_cast<int32_t>(random() % 6) * 10 - (oddSizes ? 30 : 0);
      work.push_back(&item);
    }
    HtmlTableLayout layout;
    SortItemsByLeft(work);
    ComputeColumns(work, layout);
    SortItemsByRowThenColumn(work);
    ComputeRows(work, layout);
    auto firstStarting = [](const std::vector<HtmlBounds> &bounds, int32_t start) {
      for (size_t i = 0; i < bounds.size(); ++i)
        if (bounds[i].start == start) return static_cast<int32_t>(i);
      return -1;
    };
    for (const CDeferItem &item : items) {
      ASSERT_EQ(item.column, firstStarting(layout.columns, item.left));
      ASSERT_EQ(item.row, firstStarting(layout.rows, item.top));
    }
  }
}
