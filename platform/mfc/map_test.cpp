/*
 * Checks the named maps for hash values, walk order, removal during a walk, misuse of positions
 * and creation by class name. Entries come out bucket by bucket, the newest first within a bucket.
 * Two helpers turn a map into a vector, so that a whole walk can be compared with a list worked
 * out by hand from the hashes. Those lists assume the default table of 17 buckets unless
 * InitHashTable changes it.
 */
#include "platform/mfc/maps.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// KEY and VALUE appear in no parameter type, so callers must name them. GetNextAssoc fills both
// and moves pos on, and pos turns null once the last entry is out, which ends the loop.
template <class MAP, class KEY, class VALUE>
std::vector<std::pair<KEY, VALUE>> Walk(const MAP &m) {
  std::vector<std::pair<KEY, VALUE>> v;
  KEY key;
  VALUE value;
  for (POSITION pos = m.GetStartPosition(); pos != nullptr;) {
    m.GetNextAssoc(pos, key, value);
    v.emplace_back(key, value);
  }
  return v;
}

std::vector<std::string> Keys(const CMapStringToPtr &m) {
  std::vector<std::string> keys;
  for (auto &[key, value] : Walk<CMapStringToPtr, CString, void *>(m)) keys.push_back((LPCTSTR)key);
  return keys;
}

TEST(CMap, TextKeysHashByTimes33) {
  struct Case {
    const char *key;
    UINT hash;
  } cases[] = {
      {"", 0},
      {"a", 97},
      {"ab", 97 * 33 + 98},
      {"abc", (97 * 33 + 98) * 33 + 99},
      {"\xE9", 0xE9u},  // a byte above 127 adds its own value
      {"\xE9" "a", 0xE9u * 33 + 97},
  };
  for (const Case &c : cases) EXPECT_EQ(HashKey(c.key), c.hash) << c.key;
  // Dividing by 16 drops the lowest hex digit: 0x1230 gives 0x123 and 0x45 gives 4.
  EXPECT_EQ(HashKey((void *)0x1230), 0x123u);
  EXPECT_EQ(HashKey((WORD)0x45), 0x4u);
}

TEST(CMap, StringKeysWalkBucketsInOrderNewestFirst) {
  // Bucket = hash mod 17: "a" 97 -> 12, "b" 98 -> 13, "r" 114 -> 12 as well,
  // "ab" 3299 -> 1, "c" 99 -> 14.
  CMapStringToPtr m;
  for (const char *key : {"a", "b", "r", "ab", "c"}) m[key] = nullptr;
  // "r" and "a" share bucket 12, and "r" went in later, so it comes first.
  EXPECT_EQ(Keys(m), (std::vector<std::string>{"ab", "r", "a", "b", "c"}));

  // Setting an existing key changes its value and not its place.
  m.SetAt("a", &m);
  EXPECT_EQ(Keys(m), (std::vector<std::string>{"ab", "r", "a", "b", "c"}));
  void *value = nullptr;
  ASSERT_TRUE(m.Lookup("a", value));
  EXPECT_EQ(value, &m);
  EXPECT_FALSE(m.Lookup("A", value));  // keys are case-sensitive
  EXPECT_EQ(m.GetCount(), 5);
}

TEST(CMap, OtherBucketCountsChangeTheOrder) {
  CMapStringToPtr m;
  m.InitHashTable(7);
  // "a" 97 -> 6, "b" 98 -> 0, "c" 99 -> 1, "h" 104 -> 6.
  for (const char *key : {"a", "b", "c", "h"}) m[key] = nullptr;
  EXPECT_EQ(m.GetHashTableSize(), 7u);
  EXPECT_EQ(Keys(m), (std::vector<std::string>{"b", "c", "h", "a"}));
  EXPECT_THROW(m.InitHashTable(17), CInvalidArgException);  // only while empty
  // The map must be empty here, so that the next throw comes from the count of 0 and not from
  // leftover entries.
  m.RemoveAll();
  EXPECT_THROW(m.InitHashTable(0), CInvalidArgException);
  m.InitHashTable(17, FALSE);
  m["a"] = nullptr;
  EXPECT_EQ(Keys(m), (std::vector<std::string>{"a"}));
}

TEST(CMap, PointerAndWordKeysHashByValueOver16) {
  // Bucket = (key / 16) mod 17: 0..15 share bucket 0, 16 is in bucket 1, and
  // 17 * 16 = 272 wraps to bucket 0 again.
  CMapWordToPtr m;
  for (WORD key : {16, 3, 272, 15, 33}) m[key] = (void *)(UINT_PTR)(key + 1);
  auto walked = Walk<CMapWordToPtr, WORD, void *>(m);
  std::vector<WORD> keys;
  for (auto &[key, value] : walked) {
    keys.push_back(key);
    EXPECT_EQ(value, (void *)(UINT_PTR)(key + 1));
  }
  // Bucket 0 received 3, 272 and 15 in that order and gives them back reversed; 16 follows from
  // bucket 1 and 33 from bucket 2 (33 / 16 = 2).
  EXPECT_EQ(keys, (std::vector<WORD>{15, 272, 3, 16, 33}));

  CMapPtrToPtr p;
  char block[64];
  for (int offset : {0, 16, 32}) p[block + offset] = block;
  auto pairs = Walk<CMapPtrToPtr, void *, void *>(p);
  ASSERT_EQ(pairs.size(), 3u);
  // The address of block varies, so no fixed order is expected. The buckets may wrap, as in 16, 0,
  // 1, but the walk then gives 0, 1, 16, which still rises strictly.
  for (size_t i = 1; i < pairs.size(); ++i)  // 16-byte steps fall in different buckets, walked in order
    EXPECT_LT(HashKey(pairs[i - 1].first) % 17, HashKey(pairs[i].first) % 17);
}

TEST(CMap, RemovingTheEntryJustReturnedDuringIteration) {
  CMapStringToString m(3);  // small blocks, so removed entries return to the free list across blocks
  for (int i = 0; i < 40; ++i) {
    CString key;
    key.Format("key%d", i);
    m[key] = key + "=value";
  }
  CString key, value;
  std::set<std::string> kept;
  for (POSITION pos = m.GetStartPosition(); pos != nullptr;) {
    m.GetNextAssoc(pos, key, value);
    // The last digit tells even from odd: key38 goes and key39 stays, so 20 of the 40 remain. The
    // removal does not disturb the walk, as pos already stands for the entry after this one.
    if (key.Right(1).FindOneOf("02468") >= 0)
      EXPECT_TRUE(m.RemoveKey(key));
    else
      kept.insert((LPCTSTR)key);
  }
  EXPECT_EQ(m.GetCount(), 20);
  EXPECT_EQ(kept.size(), 20u);
  for (const std::string &k : kept) {
    ASSERT_TRUE(m.Lookup(k.c_str(), value));
    EXPECT_EQ(std::string(value), k + "=value");
  }
  EXPECT_FALSE(m.RemoveKey("key0"));

  // Removing every entry empties the map completely; it starts over cleanly.
  for (POSITION pos = m.GetStartPosition(); pos != nullptr;) {
    m.GetNextAssoc(pos, key, value);
    m.RemoveKey(key);
  }
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_EQ(m.GetStartPosition(), nullptr);
  m["again"] = "yes";
  ASSERT_TRUE(m.Lookup("again", value));
  EXPECT_STREQ(value, "yes");
}

TEST(CMap, MisusedPositionsThrow) {
  CMapStringToOb m;
  CString key;
  CObject *value;
  POSITION pos = BEFORE_START_POSITION;
  EXPECT_THROW(m.GetNextAssoc(pos, key, value), CInvalidArgException);
  pos = nullptr;
  // With an entry in the map, the next throw comes from the null position and not from emptiness.
  m["x"] = nullptr;
  EXPECT_THROW(m.GetNextAssoc(pos, key, value), CInvalidArgException);
}

TEST(CMap, NamedMapsAreRuntimeClasses) {
  for (const char *name : {"CMapWordToOb", "CMapStringToOb", "CMapStringToString"}) {
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject(name));
    ASSERT_NE(made, nullptr) << name;
    EXPECT_STREQ(made->GetRuntimeClass()->m_lpszClassName, name);
  }
  // IMPLEMENT_DYNAMIC gives a class an identity but no way to create it, so IsKindOf works for
  // CMapPtrToWord while CreateObject gives null for CMapStringToPtr.
  CMapPtrToWord pw;
  EXPECT_TRUE(pw.IsKindOf(RUNTIME_CLASS(CMapPtrToWord)));
  EXPECT_EQ(CRuntimeClass::CreateObject("CMapStringToPtr"), nullptr);  // not creatable
}

}  // namespace
