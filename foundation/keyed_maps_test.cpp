// The keyed maps: bucket placement by key / 16, lookups, removal, iteration
// from the position before the start, and creation by class name.
#include "foundation/keyed_maps.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class Item : public CObject {};

// The keys in the order GetNextAssoc hands them out.
template <class Map, class Key>
std::vector<Key> Walk(const Map &map) {
  std::vector<Key> keys;
  POSITION position = map.GetStartPosition();
  while (position) {
    Key key{};
    CObject *value = nullptr;
    map.GetNextAssoc(position, key, value);
    keys.push_back(key);
  }
  return keys;
}

TEST(KeyedMaps, KeysOver16ChooseTheBucket) {
  CMapDWordToOb map;
  Item a, b, c, d;
  map.SetAt(16) = &a;  // bucket 1
  map.SetAt(0) = &b;   // bucket 0
  map.SetAt(15) = &c;  // bucket 0, in front of 0
  map.SetAt(17 * 16) = &d;  // 272 / 16 = 17: bucket 0 again, in front
  EXPECT_EQ((Walk<CMapDWordToOb, DWORD>(map)), (std::vector<DWORD>{272, 15, 0, 16}));
  EXPECT_EQ(HashKey(DWORD(16)) % map.GetHashTableSize(), 1u);
  EXPECT_EQ(map.GetHashTableSize(), 17u);

  CObject *found = nullptr;
  EXPECT_TRUE(map.Lookup(15, found));
  EXPECT_EQ(found, &c);
  EXPECT_FALSE(map.Lookup(14, found));
  EXPECT_EQ(map.SetAt(15), &c);  // the existing slot
  EXPECT_EQ(map.GetCount(), 4);
  EXPECT_TRUE(map.RemoveKey(0));
  EXPECT_FALSE(map.RemoveKey(0));
  EXPECT_EQ((Walk<CMapDWordToOb, DWORD>(map)), (std::vector<DWORD>{272, 15, 16}));
  map.RemoveAll();
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.GetStartPosition(), nullptr);
}

TEST(KeyedMaps, SixtyFourBitKeysUseTheirLowWordAndCompareBothWords) {
  CMapQWordToOb map;
  Item a, b, c;
  map.SetAt(QWORDKEY{16, 5}) = &a;  // bucket 1
  map.SetAt(QWORDKEY{0, 7}) = &b;   // bucket 0
  map.SetAt(QWORDKEY{0, 8}) = &c;   // bucket 0, another key
  std::vector<QWORDKEY> keys = Walk<CMapQWordToOb, QWORDKEY>(map);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_TRUE((keys[0] == QWORDKEY{0, 8}));
  EXPECT_TRUE((keys[1] == QWORDKEY{0, 7}));
  EXPECT_TRUE((keys[2] == QWORDKEY{16, 5}));
  CObject *found = nullptr;
  EXPECT_TRUE(map.Lookup(QWORDKEY{0, 7}, found));
  EXPECT_EQ(found, &b);
  EXPECT_FALSE(map.Lookup(QWORDKEY{0, 9}, found));
  EXPECT_TRUE(map.RemoveKey(QWORDKEY{0, 8}));
  EXPECT_FALSE(map.Lookup(QWORDKEY{0, 8}, found));
  EXPECT_TRUE(map.Lookup(QWORDKEY{0, 7}, found));
}

TEST(KeyedMaps, AreCreatableByClassName) {
  for (const char *name : {"CMapDWordToOb", "CMapQWordToOb"}) {
    std::unique_ptr<CObject> object(CRuntimeClass::CreateObject(name));
    ASSERT_NE(object, nullptr) << name;
    EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, name);
  }
  std::unique_ptr<CObject> object(CRuntimeClass::CreateObject("CMapDWordToOb"));
  auto *map = static_cast<CMapDWordToOb *>(object.get());
  EXPECT_TRUE(map->IsKindOf(RUNTIME_CLASS(CMapDWordToOb)));
  Item item;
  for (DWORD key = 0; key < 25; ++key) map->SetAt(key) = &item;  // more than one block of ten
  EXPECT_EQ(map->GetCount(), 25);
}

}  // namespace
