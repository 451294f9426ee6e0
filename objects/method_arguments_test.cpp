// The variable arguments of a built-in method as the method reads them:
// the count and every cell in the order passed, for lists short enough to
// be kept inside the arguments object and for longer ones, and in a copy.
#include "objects/method_arguments.h"

#include "foundation/var.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct CProbe {
  std::vector<int32_t> seen;
  std::vector<int32_t> seenInCopy;
};

// What a method sees: each argument's integer, through the arguments and
// through a copy of them.
int32_t Record(CProbe &probe, const CMethodArguments &arguments) {
  for (int32_t i = 0; i < arguments.Count(); ++i) probe.seen.push_back(arguments[i].w0.n);
  const CMethodArguments copy(arguments);
  for (const CVar *cell : copy.Cells()) probe.seenInCopy.push_back(cell->w0.n);
  return arguments.Count();
}

TEST(MethodArguments, EveryCellIsReadInOrderWhateverTheCount) {
  CVar cells[12];
  for (int32_t i = 0; i < 12; ++i) {
    CVar::Init(cells[i]);
    CVar::SetInt(cells[i], 100 + i);
  }
  const auto entry = &VarArgsEntry<CProbe, int32_t, &Record>;
  // Counts around the number kept inside the arguments object (8).
  for (const int32_t count : {0, 1, 8, 9, 12}) {
    CProbe probe;
    CVar *p[12];
    for (int32_t i = 0; i < 12; ++i) p[i] = &cells[i];
    // Unused trailing addresses are passed too: the count alone decides.
    const int32_t returned =
        entry(&probe, count, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11]);
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < count; ++i) expected.push_back(100 + i);
    EXPECT_EQ(returned, count);
    EXPECT_EQ(probe.seen, expected) << count;
    EXPECT_EQ(probe.seenInCopy, expected) << count;
  }
}

}  // namespace
