// The external sort on its own: with a memory limit far below the data it
// spills several runs, and the merge gives exactly a stable in-memory sort
// (equal keys in the order they were added).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/engine/src/sort/run_sorter.h"
#include "platform/win32/kernel/kernel_test_support.h"

TEST(RunSorting, SpilledRunsMergeIntoAStableSort) {
  TempDir temp;
  // 12-byte elements: a 2-byte key with many ties, then the adding order.
  std::mt19937 random(5);
  std::vector<std::array<uint8_t, 12>> added(5000);
  for (size_t i = 0; i < added.size(); ++i) {
    added[i].fill(0);
    added[i][0] = uint8_t(random() % 3);
    added[i][1] = uint8_t(random() % 40);
    for (int b = 0; b < 4; ++b) added[i][8 + b] = uint8_t(i >> (8 * b));
  }
  RunSorter sorter(12, 2, 12 * 700, temp.path());
  for (const auto &e : added) sorter.Add(e.data());
  std::vector<std::array<uint8_t, 12>> expected = added;
  std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
    return std::lexicographical_compare(a.begin(), a.begin() + 2, b.begin(), b.begin() + 2);
  });
  std::vector<std::array<uint8_t, 12>> merged;
  while (const uint8_t *e = sorter.Next()) {
    merged.emplace_back();
    std::copy(e, e + 12, merged.back().begin());
  }
  EXPECT_GE(sorter.SpilledRuns(), 7u);
  EXPECT_TRUE(merged == expected);
  EXPECT_EQ(sorter.Next(), nullptr);  // and stays at the end
}
