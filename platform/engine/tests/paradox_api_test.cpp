// Paradox tables through the library as the system calls it: create with a
// primary key, inserts in key order and the key violation, moves, counts,
// properties and descriptors in both translation modes, changes, deletes,
// bookmarks, BLOB values through their handles, the language driver read
// from a header (832), secondary indexes as orders to walk and seek in,
// pack (246), and the cursor machinery the system's commands rely on: key
// ranges, clones and record filters.
#include <algorithm>
#include <random>

#include "platform/engine/include/corda/cursor_layer.h"
#include "platform/engine/tests/filter_tree_builder.h"
#include "platform/engine/tests/koral_fixture.h"

// A namespace of its own keeps the using-directive below out of the other
// sources of a unity build.
namespace paradox_api_test {

namespace {

using namespace filter_tree_builder;

class ParadoxApi : public KoralTables {
 protected:
  // CUSTOMERS.DB: ID long (the key), NAME A20, BALANCE money, NOTE M10.
  ENGHandle CreateAndOpen(uint32_t translation = 0) {
    EngineFieldDescriptor f[4] = {};
    auto set = [&](int i, const char *name, uint16_t type, int16_t units1) {
      std::strcpy(f[i].name, name);
      f[i].type = type;
      f[i].units1 = units1;
    };
    set(0, "ID", 0x10B, 0);
    set(1, "NAME", 0x101, 20);
    set(2, "BALANCE", 0x103, 0);
    set(3, "NOTE", 0x106, 10);
    EngineIndexDescription key{};
    key.primary = 1;
    key.keyFieldCount = 1;
    key.keyFields[0] = 1;
    EngineTableDescriptor t{};
    std::strcpy(t.tableName, "CUSTOMERS");
    std::strcpy(t.driverType, "PARADOX");
    t.fieldCount = 4;
    t.fields = f;
    t.indexCount = 1;
    t.indexes = &key;
    EXPECT_EQ(ENG_OP(EngineCreateTable)(db_, 0, &t), kEngOk);
    ENGHandle cursor = 0;
    EXPECT_EQ(ENG_OP(EngineOpenTableCursor)(db_, "CUSTOMERS.DB", nullptr, nullptr, nullptr, 0, 0, 1, translation, 0,
                                            nullptr, &cursor),
              kEngOk);
    return cursor;
  }

  std::vector<uint8_t> Customer(ENGHandle c, int32_t id, const char *name, double balance) {
    std::vector<uint8_t> r = Blank(c);
    EXPECT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), &id), kEngOk);
    EXPECT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), name), kEngOk);
    EXPECT_EQ(ENG_OP(EnginePutFieldValue)(c, 3, r.data(), &balance), kEngOk);
    return r;
  }

  int32_t IdOf(ENGHandle c, const std::vector<uint8_t> &r) {
    int32_t id = 0;
    EXPECT_EQ(ENG_OP(EngineGetFieldValue)(c, 1, r.data(), &id, nullptr), kEngOk);
    return id;
  }

  // The IDs from the current position to the end.
  std::vector<int32_t> Walk(ENGHandle c) {
    std::vector<int32_t> ids;
    std::vector<uint8_t> r = Blank(c);
    while (ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr) == kEngOk) ids.push_back(IdOf(c, r));
    return ids;
  }

  // The IDs from the end back to the beginning.
  std::vector<int32_t> WalkBack(ENGHandle c) {
    std::vector<int32_t> ids;
    std::vector<uint8_t> r = Blank(c);
    EXPECT_EQ(ENG_OP(EngineMoveCursorEnd)(c), kEngOk);
    while (ENG_OP(EngineFetchPriorRecord)(c, 0, r.data(), nullptr) == kEngOk) ids.insert(ids.begin(), IdOf(c, r));
    return ids;
  }

  // Twelve customers: ID 1-12, NAME by ID % 4 (ANN, BOB, CY, DEE), BALANCE = ID,
  // and a secondary index NAME.
  ENGHandle Twelve() {
    ENGHandle c = CreateAndOpen();
    const char *names[] = {"ANN", "BOB", "CY", "DEE"};
    for (int32_t id = 1; id <= 12; ++id)
      EXPECT_EQ(ENG_OP(EngineInsertRecord)(c, 0, Customer(c, id, names[id % 4], id).data()), kEngOk);
    EngineIndexDescription byName{};
    byName.keyFieldCount = 1;
    byName.keyFields[0] = 2;
    EXPECT_EQ(ENG_OP(EngineAddIndex)(db_, c, nullptr, nullptr, &byName, nullptr, 0), kEngOk);
    return c;
  }
};

// ID leads the record: a long stored big-endian with its sign bit flipped.
int16_t RejectOddIds(uintptr_t, void *record, uint32_t) {
  const auto *b = static_cast<const uint8_t *>(record);
  int32_t id = int32_t(uint32_t(b[0] ^ 0x80) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
  return id % 2 == 0;
}

TEST_F(ParadoxApi, InsertsKeepKeyOrderAndADuplicateKeyIsRefused) {
  ENGHandle c = CreateAndOpen();
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < 120; ++i) ids.push_back(i * 5 - 200);
  std::shuffle(ids.begin(), ids.end(), std::mt19937(5));
  for (int32_t id : ids) ASSERT_EQ(ENG_OP(EngineInsertRecord)(c, 0, Customer(c, id, "x", id / 2.0).data()), kEngOk);
  EXPECT_EQ(ENG_OP(EngineInsertRecord)(c, 0, Customer(c, ids[7], "again", 0).data()), kEngKeyViolation);
  EXPECT_EQ(ENG_OP(EngineAppendRecord)(c, Customer(c, ids[8], "again", 0).data()), kEngKeyViolation);
  uint32_t count = 0;
  EXPECT_EQ(ENG_OP(EngineGetRecordCount)(c, &count), kEngOk);
  EXPECT_EQ(count, 120u);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  EXPECT_EQ(Walk(c), ids);
  // Backwards from the end, and sequence numbers in the record properties.
  EXPECT_EQ(ENG_OP(EngineMoveCursorEnd)(c), kEngOk);
  std::vector<uint8_t> r = Blank(c);
  EngineRecordProperties p{};
  EXPECT_EQ(ENG_OP(EngineFetchPriorRecord)(c, 0, r.data(), &p), kEngOk);
  EXPECT_EQ(IdOf(c, r), ids.back());
  EXPECT_EQ(int(p.sequenceNumber), 120);
  EXPECT_EQ(ENG_OP(EngineOrdinal222)(c, 3), kEngOk);
  EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(IdOf(c, r), ids[2]);
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
}

TEST_F(ParadoxApi, PropertiesAndDescriptorsInBothTranslationModes) {
  ENGHandle c = CreateAndOpen();
  EngineCursorProperties p{};
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(c, &p), kEngOk);
  EXPECT_STREQ(p.driverType, "PARADOX");
  EXPECT_EQ(int(p.fields), 4);
  EXPECT_EQ(int(p.recordSize), 4 + 20 + 8 + 20);
  EXPECT_EQ(int(p.bookmarkSize), 8 + 4);
  EXPECT_EQ(int(p.numbering), 1);
  EXPECT_EQ(int(p.softDelete), 0);
  EXPECT_EQ(int(p.tableLevel), 7);
  EXPECT_STREQ(p.languageDriver, "PX437BIN");
  uint16_t flag = 1;
  EXPECT_EQ(ENG_OP(EngineOrdinal224)(c, 3, nullptr, &flag), kEngOk);  // no validity checks
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(ENG_OP(EngineOrdinal224)(c, 5, nullptr, &flag), kEngBadField);
  char driverType[32] = "";
  EXPECT_EQ(ENG_OP(EngineOrdinal866)(c, nullptr, driverType), kEngOk);
  EXPECT_STREQ(driverType, "PARADOX");
  EngineFieldDescriptor d[4];
  ASSERT_EQ(ENG_OP(EngineGetFieldDescriptors)(c, d), kEngOk);
  EXPECT_EQ(int(d[0].type), 0x10B);
  EXPECT_EQ(int(d[2].type), 0x103);
  EXPECT_EQ(int(d[3].type), 0x106);
  EXPECT_EQ(int(d[3].units1), 10);
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  ENGHandle logical = 0;
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(db_, "CUSTOMERS", "PARADOX", nullptr, nullptr, 0, 1, 0, 2, 0, nullptr, &logical),
            kEngOk);
  ASSERT_EQ(ENG_OP(EngineGetFieldDescriptors)(logical, d), kEngOk);
  EXPECT_EQ(int(d[0].type), 6);
  EXPECT_EQ(int(d[2].type), 7);
  EXPECT_EQ(int(d[2].subtype), 21);
  EXPECT_EQ(int(d[3].type), 3);
  EXPECT_EQ(int(d[3].subtype), 22);
  char driver[32] = "";
  EXPECT_EQ(ENG_OP(EngineOrdinal832)("PARADOX", "CUSTOMERS", driver), kEngOk);
  EXPECT_STREQ(driver, "PX437BIN");
  EXPECT_EQ(ENG_OP(EngineOrdinal832)("PARADOX", "MISSING", driver), kEngFileNotFound);
  EXPECT_EQ(ENG_OP(EngineInsertRecord)(logical, 0, Customer(logical, 1, "ro", 0).data()), kEngTableReadOnly);
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&logical), kEngOk);
}

TEST_F(ParadoxApi, ChangesDeletesAndBookmarksFollowTheirRecords) {
  ENGHandle c = CreateAndOpen();
  for (int32_t id : {10, 20, 30, 40}) ASSERT_EQ(ENG_OP(EngineInsertRecord)(c, 0, Customer(c, id, "n", 1).data()), kEngOk);
  std::vector<uint8_t> r = Blank(c);
  ASSERT_EQ(ENG_OP(EngineOrdinal222)(c, 2), kEngOk);  // ID 20
  std::vector<uint8_t> mark20(12), mark40(12);
  ASSERT_EQ(ENG_OP(EngineGetBookmark)(c, mark20.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOrdinal222)(c, 4), kEngOk);
  ASSERT_EQ(ENG_OP(EngineGetBookmark)(c, mark40.data()), kEngOk);
  int16_t order = 0;
  EXPECT_EQ(ENG_OP(EngineCompareBookmarks)(c, mark20.data(), mark40.data(), &order), kEngOk);
  EXPECT_EQ(order, -1);
  // A lower key inserted before it moves 20 to sequence 3; the bookmark follows.
  ASSERT_EQ(ENG_OP(EngineInsertRecord)(c, 0, Customer(c, 5, "n", 1).data()), kEngOk);
  ASSERT_EQ(ENG_OP(EngineGoBookmark)(c, mark20.data()), kEngOk);
  EngineRecordProperties p{};
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), &p), kEngOk);
  EXPECT_EQ(IdOf(c, r), 20);
  EXPECT_EQ(int(p.sequenceNumber), 3);
  // Changing the key moves the record; a change onto another key is a violation.
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, Customer(c, 35, "moved", 2).data(), 0), kEngOk);
  EXPECT_EQ(ENG_OP(EngineModifyRecord)(c, Customer(c, 40, "clash", 2).data(), 0), kEngKeyViolation);
  EXPECT_EQ(ENG_OP(EngineGoBookmark)(c, mark20.data()), kEngRecordGone);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  EXPECT_EQ(Walk(c), (std::vector<int32_t>{5, 10, 30, 35, 40}));
  ASSERT_EQ(ENG_OP(EngineGoBookmark)(c, mark40.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, r.data()), kEngOk);
  EXPECT_EQ(IdOf(c, r), 40);
  EXPECT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngEndOfCursor);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  EXPECT_EQ(Walk(c), (std::vector<int32_t>{5, 10, 30, 35}));
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
}

TEST_F(ParadoxApi, BlobValuesGoThroughTheirHandles) {
  ENGHandle c = CreateAndOpen();
  std::string longText(5000, 'q'), shortText = "in leader";
  int32_t id = 1;
  for (const std::string *text : {&shortText, &longText}) {
    std::vector<uint8_t> r = Customer(c, id++, "b", 0);
    ASSERT_EQ(ENG_OP(EngineOpenBLOBField)(c, r.data(), 4, 0), kEngOk);
    ASSERT_EQ(ENG_OP(EngineWriteBLOBBytes)(c, r.data(), 4, 0, uint32_t(text->size()), text->data()), kEngOk);
    ASSERT_EQ(ENG_OP(EngineInsertRecord)(c, 0, r.data()), kEngOk);
  }
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(db_, "CUSTOMERS.DB", nullptr, nullptr, nullptr, 0, 1, 0, 0, 0, nullptr, &c),
            kEngOk);
  std::vector<uint8_t> r = Blank(c);
  for (const std::string *text : {&shortText, &longText}) {
    ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
    ASSERT_EQ(ENG_OP(EngineOpenBLOBField)(c, r.data(), 4, 1), kEngOk);
    uint32_t size = 0, read = 0;
    ASSERT_EQ(ENG_OP(EngineGetBLOBSize)(c, r.data(), 4, &size), kEngOk);
    ASSERT_EQ(size, text->size());
    std::string back(size, '\0');
    ASSERT_EQ(ENG_OP(EngineReadBLOBBytes)(c, r.data(), 4, 0, size, back.data(), &read), kEngOk);
    EXPECT_EQ(back, *text);
    EXPECT_EQ(ENG_OP(EngineWriteBLOBBytes)(c, r.data(), 4, 0, 1, "x"), kEngBlobReadOnly);
    EXPECT_EQ(ENG_OP(EngineFreeBLOBField)(c, r.data(), 4), kEngOk);
  }
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
}

TEST_F(ParadoxApi, BcdValuesTravelAsPackedDecimalRecords) {
  EngineFieldDescriptor f{};
  std::strcpy(f.name, "PRICE");
  f.type = 0x110;
  f.units2 = 2;
  EngineTableDescriptor t{};
  std::strcpy(t.tableName, "PRICES.DB");
  t.fieldCount = 1;
  t.fields = &f;
  ASSERT_EQ(ENG_OP(EngineCreateTable)(db_, 0, &t), kEngOk);  // no primary index: a heap table
  ENGHandle c = 0;
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(db_, "PRICES.DB", nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &c), kEngOk);
  // -123.45 with precision 10 and 2 places; a third place is cut by the field's 2.
  const uint8_t given[][7] = {{10, 0x82, 0x00, 0x00, 0x01, 0x23, 0x45}, {7, 0x03, 0x00, 0x12, 0x34, 0x50}};
  const char *expected[] = {"-123.45", "12.34"};
  for (const auto &value : given) {
    std::vector<uint8_t> r = Blank(c);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), value), kEngOk);
    ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk);
  }
  const uint8_t special[] = {10, 0x40, 0, 0, 0, 0, 0};
  std::vector<uint8_t> r = Blank(c);
  EXPECT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), special), kEngValueOutOfRange);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  for (const char *text : expected) {
    ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
    uint8_t back[34] = {};
    ASSERT_EQ(ENG_OP(EngineGetFieldValue)(c, 1, r.data(), back, nullptr), kEngOk);
    EXPECT_EQ(back[0], 32);
    EXPECT_EQ(back[1], text[0] == '-' ? 0x82 : 0x02);
    std::string digits;
    for (int i = 0; i < 16; ++i) digits += char('0' + (back[2 + i] >> 4)), digits += char('0' + (back[2 + i] & 15));
    std::string plain;
    for (const char *p = text; *p; ++p)
      if (*p >= '0' && *p <= '9') plain += *p;
    EXPECT_EQ(digits, std::string(32 - plain.size(), '0') + plain) << text;
  }
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
}

// A secondary index added through 235 is an order of the cursor: walking it
// and seeking in it agree with a sort of the records by name and then ID,
// through changes made in that order; 236 drops it.
TEST_F(ParadoxApi, SecondaryIndexOrderAndSeekAgreeWithASortOfTheRecords) {
  ENGHandle c = CreateAndOpen();
  std::vector<std::pair<std::string, int32_t>> rows;
  std::mt19937 random(9);
  for (int32_t id = 1; id <= 150; ++id) {
    std::string name = "C" + std::to_string(random() % 40);
    rows.push_back({name, id});
    ASSERT_EQ(ENG_OP(EngineInsertRecord)(c, 0, Customer(c, id, name.c_str(), id).data()), kEngOk);
  }
  EngineIndexDescription byName{};
  byName.keyFieldCount = 1;
  byName.keyFields[0] = 2;
  ASSERT_EQ(ENG_OP(EngineAddIndex)(db_, c, nullptr, nullptr, &byName, nullptr, 0), kEngOk);
  EXPECT_EQ(ENG_OP(EngineAddIndex)(db_, c, nullptr, nullptr, &byName, nullptr, 0), kEngIndexExists);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, "NAME", nullptr, 0, 0), kEngOk);
  EngineIndexDescription d{};
  ASSERT_EQ(ENG_OP(EngineGetIndexDescription)(c, 0, &d), kEngOk);
  EXPECT_STREQ(d.indexName, "NAME");
  EXPECT_EQ(int(d.orderNumber), 2);
  EXPECT_EQ(int(d.keyFields[0]), 2);
  EXPECT_EQ(int(d.maintained), 1);
  ASSERT_EQ(ENG_OP(EngineGetIndexDescription)(c, 1, &d), kEngOk);
  EXPECT_EQ(int(d.primary), 1);
  EngineCursorProperties p{};
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(c, &p), kEngOk);
  EXPECT_EQ(int(p.indexes), 2);
  EXPECT_EQ(int(p.controllingIndex), 2);
  // Changes through the cursor in this order: a rename and a delete.
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  std::vector<uint8_t> r = Blank(c);
  ASSERT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(c, 10, 0, r.data(), nullptr), kEngOk);
  int32_t renamed = IdOf(c, r);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, Customer(c, renamed, "A0", 1).data(), 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(IdOf(c, r), renamed);
  ASSERT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(c, 20, 0, r.data(), nullptr), kEngOk);
  int32_t deleted = IdOf(c, r);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
  for (auto &row : rows)
    if (row.second == renamed) row.first = "A0";
  rows.erase(std::find_if(rows.begin(), rows.end(), [&](auto &row) { return row.second == deleted; }));
  std::sort(rows.begin(), rows.end());
  std::vector<int32_t> expected;
  for (auto &row : rows) expected.push_back(row.second);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  EXPECT_EQ(Walk(c), expected);
  // Seeks: every name's first record, a partial name, and a name beyond all.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i && rows[i].first == rows[i - 1].first) continue;
    char key[20] = {};
    std::memcpy(key, rows[i].first.data(), rows[i].first.size());
    ASSERT_EQ(ENG_OP(EngineOrdinal254)(c, 0, 1, 0, key, r.data()), kEngOk) << rows[i].first;
    EXPECT_EQ(IdOf(c, r), rows[i].second) << rows[i].first;
  }
  ASSERT_EQ(ENG_OP(EnginePositionCursorOnKey)(c, 0, 0, 0, 2, "C3"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  auto firstC3 = std::find_if(rows.begin(), rows.end(), [](auto &row) { return row.first.rfind("C3", 0) == 0; });
  EXPECT_EQ(IdOf(c, r), firstC3->second);
  int16_t comparison = 9;
  ASSERT_EQ(ENG_OP(EngineOrdinal253)(c, "C3", 0, 0, 2, &comparison), kEngOk);
  EXPECT_EQ(comparison, 0);
  const char b[20] = "B", z[20] = "Z", cc[20] = "C";
  EXPECT_EQ(ENG_OP(EnginePositionCursorOnKey)(c, 0, 0, 1, 0, b), kEngNoEqualKey);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngOk);  // unchanged
  EXPECT_EQ(IdOf(c, r), firstC3->second);
  EXPECT_EQ(ENG_OP(EnginePositionCursorOnKey)(c, 2, 0, 1, 0, z), kEngEndOfCursor);
  EXPECT_EQ(ENG_OP(EngineOrdinal254)(c, 0, 1, 0, cc, r.data()), kEngRecordGone);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);  // before the next greater key
  EXPECT_EQ(IdOf(c, r), rows.front().first == "A0" ? rows[1].second : rows.front().second);
  // The primary order again, then the index goes.
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, nullptr, nullptr, 0, 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOrdinal254)(c, 1, 0, 0, Customer(c, 77, "", 0).data(), r.data()), kEngOk);
  EXPECT_EQ(IdOf(c, r), 77);
  EXPECT_EQ(ENG_OP(EngineDeleteIndex)(db_, c, nullptr, nullptr, "NAME", nullptr, 0, 0), kEngOk);
  EXPECT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, "NAME", nullptr, 0, 0), kEngIndexNotFound);
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
}

// 246 packs a Paradox table through its cursor and by name.
TEST_F(ParadoxApi, PackCompactsTheTable) {
  ENGHandle c = CreateAndOpen();
  for (int32_t id = 1; id <= 200; ++id) ASSERT_EQ(ENG_OP(EngineInsertRecord)(c, 0, Customer(c, id, "p", id).data()), kEngOk);
  std::vector<uint8_t> r = Blank(c);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
    if (i % 3) {
      ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
    }
  }
  ASSERT_EQ(ENG_OP(EnginePackTable)(db_, c, nullptr, nullptr, 1), kEngOk);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  std::vector<int32_t> kept;
  for (int32_t id = 1; id <= 200; id += 3) kept.push_back(id);
  EXPECT_EQ(Walk(c), kept);
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  EXPECT_EQ(ENG_OP(EnginePackTable)(db_, 0, "CUSTOMERS.DB", nullptr, 1), kEngOk);
}


// Key ranges in the primary order (bounds given as records) and in a
// secondary order (bounds given as keys, partial ones too): moves both ways
// and the visible count keep to the range.
TEST_F(ParadoxApi, KeyRangesLimitMovesInEitherOrder) {
  ENGHandle c = Twelve();
  struct Case {
    const char *what;
    const char *order;  // null: the primary key
    int32_t lowId, highId;  // primary order: 0 = no bound
    const char *low, *high;  // secondary order: null = no bound
    uint16_t partial;
    bool lowIncluded, highIncluded;
    std::vector<int32_t> ids;
  };
  const Case cases[] = {
      {"ids 3 to 7", nullptr, 3, 7, nullptr, nullptr, 0, true, true, {3, 4, 5, 6, 7}},
      {"ids between 3 and 7", nullptr, 3, 7, nullptr, nullptr, 0, false, false, {4, 5, 6}},
      {"from id 10 on", nullptr, 10, 0, nullptr, nullptr, 0, true, true, {10, 11, 12}},
      {"up to id 2", nullptr, 0, 2, nullptr, nullptr, 0, true, true, {1, 2}},
      {"a range past the end", nullptr, 20, 30, nullptr, nullptr, 0, true, true, {}},
      {"names BOB to CY", "NAME", 0, 0, "BOB", "CY", 0, true, true, {1, 5, 9, 2, 6, 10}},
      {"names between BOB and DEE", "NAME", 0, 0, "BOB", "DEE", 0, false, false, {2, 6, 10}},
      {"names starting with D", "NAME", 0, 0, "D", "D", 1, true, true, {3, 7, 11}},
      {"names from CZ on", "NAME", 0, 0, "CZ", nullptr, 0, true, true, {3, 7, 11}},
  };
  for (const Case &k : cases) {
    ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, k.order, nullptr, 0, 0), kEngOk) << k.what;
    ENGResult set;
    if (!k.order) {
      std::vector<uint8_t> low = Customer(c, k.lowId, "", 0), high = Customer(c, k.highId, "", 0);
      set = ENG_OP(EngineSetKeyRange)(c, 1, 0, 0, k.lowId ? low.data() : nullptr, k.lowIncluded, 0, 0,
                                      k.highId ? high.data() : nullptr, k.highIncluded);
    } else {
      char low[20] = {}, high[20] = {};
      if (k.low) std::strcpy(low, k.low);
      if (k.high) std::strcpy(high, k.high);
      const uint16_t whole = k.partial ? 0 : 1;
      set = ENG_OP(EngineSetKeyRange)(c, 0, whole, k.partial, k.low ? low : nullptr, k.lowIncluded, whole, k.partial,
                                      k.high ? high : nullptr, k.highIncluded);
    }
    ASSERT_EQ(set, kEngOk) << k.what;
    EXPECT_EQ(Walk(c), k.ids) << k.what;
    EXPECT_EQ(WalkBack(c), k.ids) << k.what;
    uint32_t count = 99;
    ASSERT_EQ(ENG_OP(EngineGetRecordCount883)(c, &count), kEngOk);
    EXPECT_EQ(count, k.ids.size()) << k.what;
    ASSERT_EQ(ENG_OP(EngineResetKeyRange)(c), kEngOk);
  }
  // Both bounds absent with no key fields: an empty range; the reset gives every record back.
  ASSERT_EQ(ENG_OP(EngineSetKeyRange)(c, 0, 0, 0, nullptr, 1, 0, 0, nullptr, 1), kEngOk);
  EXPECT_EQ(Walk(c), std::vector<int32_t>{});
  ASSERT_EQ(ENG_OP(EngineResetKeyRange)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  EXPECT_EQ(Walk(c).size(), 12u);
  // An insert inside the range shows at once; a switch of order drops the range.
  const char b[20] = "BOB";
  ASSERT_EQ(ENG_OP(EngineSetKeyRange)(c, 0, 1, 0, b, 1, 1, 0, b, 1), kEngOk);
  ASSERT_EQ(ENG_OP(EngineInsertRecord)(c, 0, Customer(c, 13, "BOB", 0).data()), kEngOk);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  EXPECT_EQ(Walk(c), (std::vector<int32_t>{1, 5, 9, 13}));
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, nullptr, nullptr, 0, 0), kEngOk);
  EXPECT_EQ(Walk(c).size(), 13u);
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
}

// A clone stands where its cursor stood, in the same order and range, and
// moves on its own.
TEST_F(ParadoxApi, AClonePicksUpOrderRangeAndPlace) {
  ENGHandle c = Twelve();
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, "NAME", nullptr, 0, 0), kEngOk);
  const char low[20] = "BOB", high[20] = "CY";
  ASSERT_EQ(ENG_OP(EngineSetKeyRange)(c, 0, 1, 0, low, 1, 1, 0, high, 1), kEngOk);
  std::vector<uint8_t> r = Blank(c);
  ASSERT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(c, 2, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(IdOf(c, r), 5);
  ENGHandle clone = 0;
  ASSERT_EQ(ENG_OP(EngineCloneCursor)(c, 1, 0, &clone), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(clone, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(IdOf(clone, r), 5);
  EXPECT_EQ(Walk(clone), (std::vector<int32_t>{9, 2, 6, 10}));
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(IdOf(c, r), 5);
  // The clone was asked read-only.
  EXPECT_EQ(ENG_OP(EngineMoveCursorBeginning)(clone), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(clone, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(ENG_OP(EngineDeleteRecord)(clone, nullptr), kEngTableReadOnly);
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&clone), kEngOk);
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
}

// Record filters on a Paradox cursor: a tree over alpha and money fields,
// a callback, both with a key range, and the visible count through them.
TEST_F(ParadoxApi, RecordFiltersJudgeParadoxRecords) {
  ENGHandle c = Twelve();
  struct Case {
    const char *what;
    filter_tree_builder::TreeNode tree;
    std::vector<int32_t> ids;
  };
  const Case cases[] = {
      {"name equal", Binary(kEq, Field(2, "NAME"), String("BOB")), {1, 5, 9}},
      {"money above and name", Binary(kAnd, Binary(kGt, Field(3, "BALANCE"), Constant(7, 4.5)),
                                      Binary(kNe, Field(2, "NAME"), String("CY"))),
       {5, 7, 8, 9, 11, 12}},
      {"first letters, any case", Compare(kEq, 1, 1, Field(2, "NAME"), String("d")), {3, 7, 11}},
      {"an id as a long", Binary(kLe, Field(1, "ID"), Constant(6, int32_t(2))), {1, 2}},
      {"a blank name", Unary(kBlank, Field(2, "NAME")), {}},
  };
  for (const Case &k : cases) {
    std::vector<uint8_t> tree = Serialise(k.tree);
    ENGHandle filter = 0;
    ASSERT_EQ(ENG_OP(EngineAddRecordFilter)(c, 0, 1, 0, tree.data(), nullptr, &filter), kEngOk) << k.what;
    ASSERT_EQ(ENG_OP(EngineActivateRecordFilter)(c, filter), kEngOk);
    ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
    EXPECT_EQ(Walk(c), k.ids) << k.what;
    uint32_t count = 99;
    ASSERT_EQ(ENG_OP(EngineGetRecordCount883)(c, &count), kEngOk);
    EXPECT_EQ(count, k.ids.size()) << k.what;
    ASSERT_EQ(ENG_OP(EngineDropRecordFilter)(c, filter), kEngOk);
  }
  // A callback with a range in the secondary order.
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, "NAME", nullptr, 0, 0), kEngOk);
  const char low[20] = "BOB", high[20] = "CY";
  ASSERT_EQ(ENG_OP(EngineSetKeyRange)(c, 0, 1, 0, low, 1, 1, 0, high, 1), kEngOk);
  ENGHandle filter = 0;
  ASSERT_EQ(ENG_OP(EngineAddRecordFilter)(c, 0, 1, 0, nullptr, &RejectOddIds, &filter), kEngOk);
  ASSERT_EQ(ENG_OP(EngineActivateRecordFilter)(c, filter), kEngOk);
  EXPECT_EQ(Walk(c), (std::vector<int32_t>{2, 6, 10}));
  EXPECT_EQ(WalkBack(c), (std::vector<int32_t>{2, 6, 10}));
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount883)(c, &count), kEngOk);
  EXPECT_EQ(count, 3u);
  // An expression text cannot be judged on a Paradox record: without a callback the tree is refused.
  std::vector<uint8_t> text = Serialise(Binary(kEq, Expression("BALANCE * 2"), Constant(7, 4.0)));
  EXPECT_EQ(ENG_OP(EngineAddRecordFilter)(c, 0, 1, 0, text.data(), nullptr, &filter), kEngBadFilterTree);
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
}

}  // namespace

namespace {

// Unique, descending and case-insensitive secondary indexes: made (a
// unique one refused over repeated values), kept, used for order and
// seeks, key violations on inserts and changes, and read again at open.
TEST_F(ParadoxApi, UniqueDescendingAndCaseInsensitiveIndexes) {
  ENGHandle c = Twelve();
  auto add = [&](const char *name, uint16_t field, bool unique, bool descending, bool caseInsensitive) {
    EngineIndexDescription x{};
    std::strcpy(x.indexName, name);
    x.keyFieldCount = 1;
    x.keyFields[0] = field;
    x.unique = unique, x.descending = descending, x.caseInsensitive = caseInsensitive;
    return ENG_OP(EngineAddIndex)(db_, c, nullptr, nullptr, &x, nullptr, 0);
  };
  EXPECT_EQ(add("UNAME", 2, true, false, false), kEngKeyViolation);  // every name repeats
  EXPECT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, "UNAME", nullptr, 0, 0), kEngIndexNotFound);
  ASSERT_EQ(add("UBAL", 3, true, false, false), kEngOk);
  ASSERT_EQ(add("DBAL", 3, false, true, false), kEngOk);
  ASSERT_EQ(add("CINAME", 2, false, false, true), kEngOk);

  // Key violations of the unique index leave the table as it was.
  EXPECT_EQ(ENG_OP(EngineInsertRecord)(c, 0, Customer(c, 13, "EVE", 5).data()), kEngKeyViolation);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, nullptr, nullptr, 0, 0), kEngOk);
  std::vector<uint8_t> r = Blank(c);
  ASSERT_EQ(ENG_OP(EngineOrdinal254)(c, 1, 0, 0, Customer(c, 6, "", 0).data(), r.data()), kEngOk);
  EXPECT_EQ(ENG_OP(EngineModifyRecord)(c, Customer(c, 6, "CY", 7).data(), 0), kEngKeyViolation);
  EXPECT_EQ(ENG_OP(EngineModifyRecord)(c, Customer(c, 6, "Cy", 6).data(), 0), kEngOk);  // its own value
  ASSERT_EQ(ENG_OP(EngineInsertRecord)(c, 0, Customer(c, 13, "bob", 13).data()), kEngOk);
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount)(c, &count), kEngOk);
  EXPECT_EQ(count, 13u);

  auto check = [&](const char *when) {
    struct Order {
      const char *name;
      std::vector<int32_t> ids;
      int unique, descending, caseInsensitive;
    };
    const Order orders[] = {
        {"UBAL", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 1, 0, 0},
        {"DBAL", {13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 0, 1, 0},
        {"CINAME", {4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 3, 7, 11}, 0, 0, 1},
    };
    for (const Order &o : orders) {
      ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, o.name, nullptr, 0, 0), kEngOk) << when;
      EXPECT_EQ(Walk(c), o.ids) << o.name << " " << when;
      EngineIndexDescription d{};
      ASSERT_EQ(ENG_OP(EngineGetIndexDescription)(c, 0, &d), kEngOk);
      EXPECT_EQ(int(d.unique), o.unique) << o.name;
      EXPECT_EQ(int(d.descending), o.descending) << o.name;
      EXPECT_EQ(int(d.fieldDescending[0]), o.descending) << o.name;
      EXPECT_EQ(int(d.caseInsensitive), o.caseInsensitive) << o.name;
    }
    // Seeks: a balance in the descending order, a name in any case.
    ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, "DBAL", nullptr, 0, 0), kEngOk);
    std::vector<uint8_t> found = Blank(c);
    ASSERT_EQ(ENG_OP(EngineOrdinal254)(c, 1, 0, 0, Customer(c, 0, "", 5).data(), found.data()), kEngOk) << when;
    EXPECT_EQ(IdOf(c, found), 5);
    ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, found.data(), nullptr), kEngOk);
    EXPECT_EQ(IdOf(c, found), 4);
    ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, "CINAME", nullptr, 0, 0), kEngOk);
    const char bob[20] = "Bob";
    ASSERT_EQ(ENG_OP(EngineOrdinal254)(c, 0, 1, 0, bob, found.data()), kEngOk) << when;
    EXPECT_EQ(IdOf(c, found), 1);
  };
  check("after the changes");
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(db_, "CUSTOMERS.DB", nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &c),
            kEngOk);
  check("after a new open");
  EXPECT_EQ(ENG_OP(EngineInsertRecord)(c, 0, Customer(c, 14, "FAY", 13).data()), kEngKeyViolation);
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
}

// A key of two fields: a search key names how many of its fields compare
// whole and how many characters of the next one; the same reading in the
// primary order and in a descending secondary index, by seeks and ranges.
TEST_F(ParadoxApi, KeysOfTwoFieldsCompareWholeFieldsAndAPartialNextOne) {
  EngineFieldDescriptor f[3] = {};
  std::strcpy(f[0].name, "LAST"), f[0].type = 0x101, f[0].units1 = 10;
  std::strcpy(f[1].name, "FIRST"), f[1].type = 0x101, f[1].units1 = 10;
  std::strcpy(f[2].name, "ID"), f[2].type = 0x10B;
  EngineIndexDescription key{};
  key.primary = 1, key.keyFieldCount = 2, key.keyFields[0] = 1, key.keyFields[1] = 2;
  EngineTableDescriptor t{};
  std::strcpy(t.tableName, "NAMES");
  std::strcpy(t.driverType, "PARADOX");
  t.fieldCount = 3, t.fields = f, t.indexCount = 1, t.indexes = &key;
  ASSERT_EQ(ENG_OP(EngineCreateTable)(db_, 0, &t), kEngOk);
  ENGHandle c = 0;
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(db_, "NAMES.DB", nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &c), kEngOk);
  const struct {
    const char *last, *first;
    int32_t id;
  } people[] = {{"SMITH", "ANN", 1}, {"SMITH", "BOB", 2}, {"SMYTHE", "CY", 3},
                {"JONES", "DEE", 4}, {"SMITH", "ABE", 5}, {"ADAMS", "EVE", 6}};
  for (const auto &p : people) {
    std::vector<uint8_t> r = Blank(c);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), p.last), kEngOk);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), p.first), kEngOk);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 3, r.data(), &p.id), kEngOk);
    ASSERT_EQ(ENG_OP(EngineInsertRecord)(c, 0, r.data()), kEngOk);
  }
  EngineIndexDescription full{};
  std::strcpy(full.indexName, "DFULL");
  full.keyFieldCount = 2, full.keyFields[0] = 1, full.keyFields[1] = 2, full.descending = 1;
  ASSERT_EQ(ENG_OP(EngineAddIndex)(db_, c, nullptr, nullptr, &full, nullptr, 0), kEngOk);
  auto id = [&](const std::vector<uint8_t> &r) {
    int32_t n = 0;
    EXPECT_EQ(ENG_OP(EngineGetFieldValue)(c, 3, r.data(), &n, nullptr), kEngOk);
    return n;
  };
  auto walk = [&] {
    std::vector<int32_t> ids;
    std::vector<uint8_t> r = Blank(c);
    while (ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr) == kEngOk) ids.push_back(id(r));
    return ids;
  };
  struct Case {
    const char *order;  // null: the primary order
    uint16_t fields, partial;
    const char *last, *first;
    int32_t found;  // 0: no equal key
    std::vector<int32_t> range;
  };
  const Case cases[] = {
      {nullptr, 0, 2, "SM", "", 5, {5, 1, 2, 3}},
      {nullptr, 1, 0, "SMITH", "", 5, {5, 1, 2}},
      {nullptr, 1, 1, "SMITH", "A", 5, {5, 1}},
      {nullptr, 0, 0, "SMITH", "BOB", 2, {2}},
      {nullptr, 1, 2, "SMITH", "CY", 0, {}},
      {"DFULL", 0, 2, "SM", "", 3, {3, 2, 1, 5}},
      {"DFULL", 1, 1, "SMITH", "A", 1, {1, 5}},
      {"DFULL", 1, 0, "JONES", "", 4, {4}},
      {"DFULL", 0, 1, "A", "", 6, {6}},
      {"DFULL", 0, 2, "SN", "", 0, {}},
  };
  for (const Case &k : cases) {
    const std::string what = std::string(k.order ? k.order : "primary") + " " + k.last + "/" + k.first + " " +
                             std::to_string(k.fields) + "+" + std::to_string(k.partial);
    ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, k.order, nullptr, 0, 0), kEngOk) << what;
    char probe[20] = {};
    std::memcpy(probe, k.last, std::strlen(k.last));
    std::memcpy(probe + 10, k.first, std::strlen(k.first));
    std::vector<uint8_t> r = Blank(c);
    ENGResult seek = ENG_OP(EngineOrdinal254)(c, 0, k.fields, k.partial, probe, r.data());
    EXPECT_EQ(seek, k.found ? kEngOk : kEngRecordGone) << what;
    if (seek == kEngOk) {
      EXPECT_EQ(id(r), k.found) << what;
      int16_t comparison = 9;
      ASSERT_EQ(ENG_OP(EngineOrdinal253)(c, probe, 0, k.fields, k.partial, &comparison), kEngOk) << what;
      EXPECT_EQ(comparison, 0) << what;
    }
    ASSERT_EQ(ENG_OP(EngineSetKeyRange)(c, 0, k.fields, k.partial, probe, 1, k.fields, k.partial, probe, 1), kEngOk)
        << what;
    EXPECT_EQ(walk(), k.range) << what;
    ASSERT_EQ(ENG_OP(EngineResetKeyRange)(c), kEngOk);
  }
  // A partial length needs a key field after the whole ones.
  EXPECT_EQ(ENG_OP(EngineOrdinal254)(c, 0, 2, 1, "SMITH     A", nullptr), kEngValueOutOfRange);
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
}

}  // namespace

}  // namespace paradox_api_test
