// The source texts a key range keeps: a text of several values loses its
// runs of blanks outside quoted parts; any other text is kept as written.
#include "data/engine/key_range.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeyRangeTexts, BlanksOutsideQuotedPartsShrinkOnlyInAListOfValues) {
  struct Case {
    std::string written, kept;
  };
  const Case cases[] = {
      {"a ,  b", "a , b"},
      {"a   b", "a   b"},
      {"\"x  y\",   'p  q'", "\"x  y\", 'p  q'"},
      {":d  1:,  [s  t]   ,c", ":d  1:, [s  t] ,c"},
      {"  lead,  trail  ", " lead, trail "},
      {"", ""},
  };
  for (const Case &c : cases) {
    CDbSetKey key(0, 0, 0);
    key.SetKeyText(false, c.written);
    key.SetKeyText(true, c.written + " ");
    EXPECT_EQ(key.LowText(), c.kept) << c.written;
  }
  CDbSetKey key(0, 0, 0);
  key.SetKeyText(true, "\"a\"  ,  \"b\"");
  EXPECT_EQ(key.HighText(), "\"a\" , \"b\"");
  EXPECT_EQ(key.LowText(), "");
}

}  // namespace
