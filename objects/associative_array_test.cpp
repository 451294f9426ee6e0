// The AssocArray class: keys created by assignment, the key order that
// firstKey and nextKey walk, removing keys, and the member enumeration over
// the keys that remain.
#include "objects/associative_array.h"

#include "objects/dispatch_helpers.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Walks the keys with firstKey and nextKey: each key and a comma, then the
// last nextKey's answer.
const char *kWalkKeys =
    "k = x.firstKey; s = \"\"; for (i = 0; i < x.count(); i++) { s = s + k + \",\"; k = x.nextKey(k) }; ? s, k";

class AssocArrayScripts : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    ASSERT_EQ(Run("x = new AssocArray()"), "");
  }

  IEnumProps *EnumerationOfX() {
    CVar *cell = GetNameEntry(LookupName("x")).variable;
    return cell && cell->tag == TAG_OBJECT ? GetInterfaceAs<IEnumProps>(cell->w0.object, IID_IEnumProps) : nullptr;
  }

  // The keys the enumeration lists from its first entry to its end.
  std::vector<std::string> EnumeratedKeys() {
    std::vector<std::string> keys;
    IEnumProps *cursor = EnumerationOfX();
    if (!cursor) return keys;
    for (cursor->GoFirst(); !cursor->AtEnd(); cursor->Skip(1)) {
      char name[64];
      cursor->GetName(name, sizeof name);
      keys.push_back(name);
      if (keys.size() > 100) break;
    }
    return keys;
  }
};

TEST_F(AssocArrayScripts, KeysAreMadeByAssignmentAndReadBack) {
  const struct {
    const char *script;
    std::string shown;
  } cases[] = {
      {"x[\"a\"] = 1; ? x[\"a\"], x.count(), x.className", "         1          1 AssocArray\n"},
      {"? x[\"never\"]", Error(193)},
      // A number used as a key is its text.
      {"x[1] = \"one\"; ? x[\"1\"], x.isKey(\"1\")", "one true\n"},
      {"x[\"1\"] = \"uno\"; ? x[1], x.count()", "uno          2\n"},
      // Keys differ by case.
      {"x[\"Key\"] = 1; x[\"key\"] = 2; ? x[\"Key\"], x[\"key\"], x.isKey(\"KEY\")", "         1          2 false\n"},
      {"x[\"\"] = \"empty\"; ? x[\"\"]", "empty\n"},
      {"? x[1, 2]", Error(193)},
      {"y = new AssocArray(1)", Error(59, " 0")},
      {"x.firstKey = \"a\"", Error(282, "firstKey")},
  };
  for (const auto &c : cases) EXPECT_EQ(Run(c.script), c.shown) << c.script;
}

TEST_F(AssocArrayScripts, KeysFollowTheOrderOfTheStringMap) {
  // Buckets of 17 by h = h * 33 + byte: "" 0, "ab" 1, "a" and "r" 12, "b"
  // 13; within a bucket the newest key comes first.
  EXPECT_EQ(Run("? x.firstKey"), "false\n");
  Run("x[\"a\"] = 1; x[\"b\"] = 2; x[\"r\"] = 3; x[\"ab\"] = 4; x[\"\"] = 5");
  EXPECT_EQ(Run(kWalkKeys), ",ab,r,a,b, false\n");
  EXPECT_EQ(Run("? x.nextKey(\"b\"), x.nextKey(\"absent\")"), "false false\n");
  // A key passed as the number 0 is no text.
  EXPECT_EQ(Run("? x.nextKey(0)"), Error(163, "string"));
  EXPECT_EQ(Run("? x.isKey(0)"), Error(163, "string"));
  EXPECT_EQ(Run("? x.removeKey(0)"), "false\n");
  EXPECT_EQ(Run("? x.isKey(5)"), Error(163, "string"));
}

TEST_F(AssocArrayScripts, BytesAbove127HashAsTheirOwnValue) {
  // "\xE9a" falls in bucket 0 and "\xF0" in bucket 2; with the bytes taken
  // as negative numbers both would share bucket 2, the newer first.
  Run("x[\"\xE9" "a\"] = 1; x[\"\xF0\"] = 2");
  EXPECT_EQ(Run("? x.firstKey == \"\xE9" "a\", x.nextKey(x.firstKey) == \"\xF0\""), "true true\n");
}

TEST_F(AssocArrayScripts, RemovingKeys) {
  Run("x[\"a\"] = 1; x[\"b\"] = 2; x[\"r\"] = 3");
  EXPECT_EQ(Run("? x.removeKey(\"r\"), x.removeKey(\"r\"), x.count(), x.isKey(\"r\")"), "true false          2 false\n");
  EXPECT_EQ(Run(kWalkKeys), "a,b, false\n");
  EXPECT_EQ(Run("? x[\"r\"]"), Error(193));
  EXPECT_EQ(Run("x[\"r\"] = 30; ? x[\"r\"], x.count()"), "        30          3\n");
  EXPECT_EQ(Run("? x.removeAll(), x.count(), x.firstKey"), "true          0 false\n");
  EXPECT_EQ(Run("x[\"c\"] = 7; ? x[\"c\"], x.count()"), "         7          1\n");
  // What a removed key held goes with it.
  EXPECT_EQ(Run("o = new Object(); x[\"o\"] = o; ? Refcount(o); x.removeKey(\"o\"); ? Refcount(o)"),
            "         2\n         1\n");
}

TEST_F(AssocArrayScripts, TheCountIsNotCutTo16Bits) {
  EXPECT_EQ(Run("for (i = 0; i < 32800; i++) x[i] = i; ? x.count(), x[\"32799\"]"), "     32800      32799\n");
}

TEST_F(AssocArrayScripts, TheEnumerationListsEachRemainingKeyOnce) {
  Run("for (i = 0; i < 5; i++) x[\"k\" + i] = i * 10");
  EXPECT_EQ(EnumeratedKeys(), (std::vector<std::string>{"k0", "k1", "k2", "k3", "k4"}));
  // The removed keys' slots stay; the last key lies beyond the key count
  // and is still listed.
  Run("x.removeKey(\"k1\"); x.removeKey(\"k3\")");
  EXPECT_EQ(EnumeratedKeys(), (std::vector<std::string>{"k0", "k2", "k4"}));

  IEnumProps *cursor = EnumerationOfX();
  ASSERT_NE(cursor, nullptr);
  ScopedCell value;
  ASSERT_TRUE(cursor->GoLast());
  cursor->GetValue(*value);
  EXPECT_EQ(value->w0.n, 40);
  EXPECT_EQ(cursor->Skip(-1), 1);
  char name[16];
  cursor->GetName(name, sizeof name);
  EXPECT_STREQ(name, "k2");
  EXPECT_FALSE(cursor->AtStart());
  EXPECT_EQ(cursor->Skip(-1), 1);
  EXPECT_TRUE(cursor->AtStart());
  EXPECT_EQ(cursor->Skip(-1), 0) << "no key before the first";
  EXPECT_EQ(cursor->Skip(3), 1);
  EXPECT_TRUE(cursor->AtEnd());
  cursor->GetValue(*value);
  EXPECT_EQ(value->tag, TAG_LOGICAL) << "at the end the cell is cleared";
  EXPECT_EQ(cursor->Skip(1), 0);

  // Values written through the enumeration land in the key's cell.
  cursor->GoFirst();
  CVar::SetInt(*value, 99);
  cursor->PutValue(*value);
  EXPECT_EQ(Run("? x[\"k0\"]"), "        99\n");
  EXPECT_EQ(cursor->GetType(), 6);
  EXPECT_EQ(cursor->GetGroup(), 12);

  Run("x.removeAll()");
  EXPECT_EQ(EnumeratedKeys(), std::vector<std::string>{});
  EXPECT_FALSE(cursor->GoLast());
}

}  // namespace
