// Index operations through the library as the system calls them: a
// single-index file made on a small table, moves in its order, seeks exact
// and near, key ranges (with the empty-range rule), descriptions and order
// numbers, maintenance by appends and writes, and the refusals.
#include <algorithm>

#include "platform/engine/tests/koral_fixture.h"

namespace {

class KoralIndexes : public KoralTables {
 protected:
  void SetUp() override {
    KoralTables::SetUp();
    ASSERT_EQ(Create("PEOPLE", {{"NAME", 513, 8, 0}, {"AGE", 514, 3, 0}}), kEngOk);
    ASSERT_EQ(Open("PEOPLE", cursor_), kEngOk);
    for (auto [name, age] : std::vector<std::pair<const char *, const char *>>{
             {"DORA", "40"}, {"ADA", "36"}, {"CY", "7"}, {"BEA", "52"}, {"ADAM", "19"}, {"CY", "61"}})
      AppendTexts(cursor_, {name, age});
  }

  ENGResult AddIndex(const char *file, uint16_t field, uint16_t unique = 0) {
    EngineIndexDescription d{};
    std::strcpy(d.indexName, file);
    d.keyFieldCount = 1;
    d.keyFields[0] = field;
    d.unique = unique;
    return ENG_OP(EngineAddIndex)(db_, cursor_, nullptr, nullptr, &d, nullptr, 0);
  }

  // The names from here to the end (or the start) of the cursor.
  std::vector<std::string> Names(int direction = 1) {
    std::vector<std::string> out;
    std::vector<uint8_t> r = Blank(cursor_);
    auto fetch = direction > 0 ? ENG_OP(EngineFetchNextRecord) : ENG_OP(EngineFetchPriorRecord);
    while (fetch(cursor_, 0, r.data(), nullptr) == kEngOk) {
      std::string name = Text(cursor_, r, 1), age = Text(cursor_, r, 2);
      out.push_back(name.substr(0, name.find_last_not_of(' ') + 1) + " " + age.substr(age.find_first_not_of(' ')));
    }
    return out;
  }

  ENGHandle cursor_ = 0;
};

TEST_F(KoralIndexes, MovesFollowTheOrderAndWritesKeepIt) {
  ASSERT_EQ(AddIndex("NAMES", 1), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, "NAMES", nullptr, 0, 0), kEngOk);
  std::vector<std::string> sorted = {"ADA 36", "ADAM 19", "BEA 52", "CY 7", "CY 61", "DORA 40"};
  EXPECT_EQ(Names(), sorted);
  ASSERT_EQ(ENG_OP(EngineMoveCursorEnd)(cursor_), kEngOk);
  std::vector<std::string> backward = Names(-1);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, sorted);

  // An append and a write that moves a record in the order.
  AppendTexts(cursor_, {"BO", "3"});
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(cursor_), kEngOk);
  std::vector<uint8_t> r = Blank(cursor_);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(cursor_, 0, r.data(), nullptr), kEngOk);  // ADA
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(cursor_, 1, r.data(), "EVE"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(cursor_, r.data(), 0), kEngOk);
  // The cursor went with its record: nothing follows EVE.
  EXPECT_EQ(ENG_OP(EngineFetchNextRecord)(cursor_, 0, r.data(), nullptr), kEngEndOfCursor);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(cursor_), kEngOk);
  EXPECT_EQ(Names(), (std::vector<std::string>{"ADAM 19", "BEA 52", "BO 3", "CY 7", "CY 61", "DORA 40", "EVE 36"}));

  // Natural order again, keeping the current record.
  ASSERT_EQ(ENG_OP(EngineOrdinal239)(cursor_, 4), kEngOk);  // BEA
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, nullptr, nullptr, 0, 1), kEngOk);
  EXPECT_EQ(Names(), (std::vector<std::string>{"ADAM 19", "CY 61", "BO 3"}));
}

TEST_F(KoralIndexes, SeeksExactAndNear) {
  ASSERT_EQ(AddIndex("NAMES", 1), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, "NAMES.NDX", nullptr, 0, 0), kEngOk);
  auto seek = ENG_OP(EnginePositionCursorOnKey);
  std::vector<uint8_t> r = Blank(cursor_);
  // The key is one field: a partial length comes with no whole field.
  EXPECT_EQ(seek(cursor_, 0, 0, 1, 2, "AD"), kEngValueOutOfRange);
  // Exact on a partial key: just before the first "AD".
  ASSERT_EQ(seek(cursor_, 0, 0, 0, 2, "AD"), kEngOk);
  EXPECT_EQ(Names().front(), "ADA 36");
  // No equal key: the cursor stays where it was (at the end now).
  EXPECT_EQ(seek(cursor_, 0, 0, 1, 0, "BOB     "), kEngNoEqualKey);
  EXPECT_EQ(ENG_OP(EngineFetchPriorRecord)(cursor_, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(Text(cursor_, r, 1), "DORA    ");
  // Near: the first key at or after.
  ASSERT_EQ(seek(cursor_, 2, 0, 1, 0, "BOB     "), kEngOk);
  EXPECT_EQ(Names(), (std::vector<std::string>{"CY 7", "CY 61", "DORA 40"}));
  EXPECT_EQ(seek(cursor_, 2, 0, 1, 0, "ZED     "), kEngEndOfCursor);
  EXPECT_EQ(ENG_OP(EngineFetchNextRecord)(cursor_, 0, r.data(), nullptr), kEngEndOfCursor);
  // Seek and read; then the comparison of the current key.
  ASSERT_EQ(ENG_OP(EngineOrdinal254)(cursor_, 0, 0, 2, "CY", r.data()), kEngOk);
  EXPECT_EQ(Text(cursor_, r, 2), "  7");
  int16_t cmp = 9;
  ASSERT_EQ(ENG_OP(EngineOrdinal253)(cursor_, "CY      ", 0, 1, 0, &cmp), kEngOk);
  EXPECT_EQ(cmp, 0);
  ASSERT_EQ(ENG_OP(EngineOrdinal253)(cursor_, "BZ", 0, 0, 2, &cmp), kEngOk);
  EXPECT_EQ(cmp, 1);
  EXPECT_EQ(ENG_OP(EngineOrdinal254)(cursor_, 0, 1, 0, "CZ      ", r.data()), kEngRecordGone);
  EXPECT_EQ(Names(), (std::vector<std::string>{"DORA 40"})) << "left before the next greater key";
  // A record buffer as the key.
  std::vector<uint8_t> key = Blank(cursor_);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(cursor_, 1, key.data(), "BEA"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOrdinal254)(cursor_, 1, 1, 0, key.data(), r.data()), kEngOk);
  EXPECT_EQ(Text(cursor_, r, 2), " 52");
  char extracted[8];
  ASSERT_EQ(ENG_OP(EngineExtractKeyFromRecord)(cursor_, key.data(), extracted), kEngOk);
  EXPECT_EQ(std::string(extracted, 8), "BEA     ");
}

TEST_F(KoralIndexes, KeyRangesLimitTheCursor) {
  ASSERT_EQ(AddIndex("AGES", 2), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, "AGES", nullptr, 0, 0), kEngOk);
  struct Case {
    const char *what;
    const double *low, *high;
    uint16_t lowIncluded, highIncluded, fields;
    std::vector<std::string> expected;
  };
  const double d19 = 19, d40 = 40, d41 = 41;
  const Case cases[] = {
      {"both included", &d19, &d40, 1, 1, 1, {"ADAM 19", "ADA 36", "DORA 40"}},
      {"both excluded", &d19, &d40, 0, 0, 1, {"ADA 36"}},
      {"open below", nullptr, &d19, 1, 1, 1, {"CY 7", "ADAM 19"}},
      {"open above", &d41, nullptr, 1, 1, 1, {"BEA 52", "CY 61"}},
      {"open both ends", nullptr, nullptr, 1, 1, 1, {"CY 7", "ADAM 19", "ADA 36", "DORA 40", "BEA 52", "CY 61"}},
      {"the empty range", nullptr, nullptr, 1, 1, 0, {}},
      {"crossed bounds", &d40, &d19, 1, 1, 1, {}},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(ENG_OP(EngineSetKeyRange)(cursor_, 0, c.fields, 0, c.low, c.lowIncluded, c.fields, 0, c.high,
                                        c.highIncluded),
              kEngOk)
        << c.what;
    EXPECT_EQ(Names(), c.expected) << c.what;
    std::vector<std::string> backward = (ENG_OP(EngineMoveCursorEnd)(cursor_), Names(-1));
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, c.expected) << c.what << " backward";
    uint32_t count = 99;
    ASSERT_EQ(ENG_OP(EngineGetRecordCount883)(cursor_, &count), kEngOk);
    EXPECT_EQ(count, c.expected.size()) << c.what;
  }
  ASSERT_EQ(ENG_OP(EngineResetKeyRange)(cursor_), kEngOk);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(cursor_), kEngOk);
  EXPECT_EQ(Names().size(), 6u);
}

TEST_F(KoralIndexes, DescriptionsAndOrderNumbers) {
  ASSERT_EQ(AddIndex("NAMES", 1), kEngOk);
  ASSERT_EQ(AddIndex("AGES", 2, 1), kEngOk);
  EngineCursorProperties p{};
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(cursor_, &p), kEngOk);
  EXPECT_EQ(int(p.indexes), 2);
  EngineIndexDescription d{};
  EXPECT_EQ(ENG_OP(EngineGetIndexDescription)(cursor_, 0, &d), kEngIndexNotFound) << "natural order";
  ASSERT_EQ(ENG_OP(EngineGetIndexDescription)(cursor_, 2, &d), kEngOk);
  EXPECT_STREQ(d.tagName, "AGES");
  EXPECT_EQ(std::string(d.indexName).substr(std::string(d.indexName).size() - 9), "\\AGES.NDX");
  EXPECT_EQ(int(d.unique), 1);
  EXPECT_EQ(int(d.keyType), 0x210);
  EXPECT_EQ(int(d.keyLength), 8);
  EXPECT_EQ(int(d.keyFields[0]), 2);
  EXPECT_STREQ(d.keyExpression, "AGE");
  uint16_t number = 9;
  ASSERT_EQ(ENG_OP(EngineOrdinal238)(cursor_, nullptr, nullptr, 0, &number), kEngOk);
  EXPECT_EQ(number, 0);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, nullptr, "ages", 0, 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOrdinal238)(cursor_, nullptr, nullptr, 0, &number), kEngOk);
  EXPECT_EQ(number, 2);
  ASSERT_EQ(ENG_OP(EngineOrdinal238)(cursor_, "names.ndx", nullptr, 0, &number), kEngOk);
  EXPECT_EQ(number, 1);
  std::vector<EngineIndexDescription> all(2);
  ASSERT_EQ(ENG_OP(EngineOrdinal1067)(cursor_, all.data()), kEngOk);
  EXPECT_STREQ(all[0].keyExpression, "NAME");
  EXPECT_EQ(ENG_OP(EngineOrdinal237)(cursor_, 2, 1), kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseIndex)(cursor_, "AGES", 0), kEngOk);
  EXPECT_EQ(ENG_OP(EngineOrdinal237)(cursor_, 2, 1), kEngIndexNotFound);
  EXPECT_EQ(ENG_OP(EngineOrdinal238)(cursor_, nullptr, nullptr, 0, &number), kEngOk);
  EXPECT_EQ(number, 0) << "closing the controlling index leaves natural order";
  ASSERT_EQ(ENG_OP(EngineOpenIndex)(cursor_, "AGES", 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, "AGES", nullptr, 0, 0), kEngOk);
  // The unique order kept the first record of each age only once.
  EXPECT_EQ(Names(), (std::vector<std::string>{"CY 7", "ADAM 19", "ADA 36", "DORA 40", "BEA 52", "CY 61"}));
}

TEST_F(KoralIndexes, Refusals) {
  ASSERT_EQ(AddIndex("NAMES", 1), kEngOk);
  struct Case {
    const char *what;
    ENGResult got, expected;
  };
  EngineIndexDescription expression{};
  std::strcpy(expression.indexName, "UP");
  std::strcpy(expression.keyExpression, "UPPER(NAME)");
  EngineIndexDescription descending{};
  std::strcpy(descending.indexName, "DOWN");
  descending.keyFieldCount = 1, descending.keyFields[0] = 1, descending.descending = 1;
  const Case cases[] = {
      {"a missing file", ENG_OP(EngineOpenIndex)(cursor_, "NONE", 0), kEngIndexNotFound},
      {"a file open already", ENG_OP(EngineOpenIndex)(cursor_, "NAMES", 0), kEngIndexAlreadyOpen},
      {"an existing file", AddIndex("NAMES", 2), kEngIndexExists},
      {"a missing multiple-index file", ENG_OP(EngineOpenIndex)(cursor_, "PEOPLE.MDX", 0), kEngIndexNotFound},
      {"a key expression without a host", ENG_OP(EngineAddIndex)(db_, cursor_, nullptr, nullptr, &expression, nullptr, 0),
       kEngBadKeyExpression},
      {"a descending single-index file", ENG_OP(EngineAddIndex)(db_, cursor_, nullptr, nullptr, &descending, nullptr, 0),
       kEngBadIndexDescriptor},
      {"an unknown order", ENG_OP(EngineSwitchCursorIndex)(cursor_, "OTHER", nullptr, 0, 0), kEngIndexNotFound},
      {"a seek in natural order", ENG_OP(EnginePositionCursorOnKey)(cursor_, 0, 0, 1, 0, "ADA     "), kEngIndexNotFound},
      {"a range in natural order", ENG_OP(EngineSetKeyRange)(cursor_, 0, 0, 0, nullptr, 1, 0, 0, nullptr, 1),
       kEngIndexNotFound},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  // Shared use: an existing index opens; a new single-index file is built
  // only under the table lock, when nobody else changes records.
  ENGHandle shared = 0;
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor_), kEngOk);
  ASSERT_EQ(Open("PEOPLE", shared, 0, 0), kEngOk);
  EXPECT_EQ(ENG_OP(EngineOpenIndex)(shared, "NAMES", 0), kEngOk);
  cursor_ = shared;
  EXPECT_EQ(AddIndex("OTHER", 2), kEngNotLocked);
  ASSERT_EQ(ENG_OP(EngineAcquireTableLock)(shared, 1), kEngOk);
  EXPECT_EQ(AddIndex("OTHER", 2), kEngOk);
  ASSERT_EQ(ENG_OP(EngineReleaseTableLock)(shared, 0, 1), kEngOk);
  EXPECT_EQ(ENG_OP(EngineSwitchCursorIndex)(shared, "OTHER", nullptr, 0, 0), kEngOk);
}

// A damaged index fails with the index-damaged result where it is read; the
// table stays readable in natural order. An index made for another key is
// never written into: it is out of date, named, until it is made again.
TEST_F(KoralIndexes, DamagedAndOutOfDateIndexes) {
  ASSERT_EQ(AddIndex("NAMES", 1), kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor_), kEngOk);
  std::string sound = TempDir::read(Path("NAMES.NDX"));
  struct Case {
    const char *what;
    size_t at;
    uint8_t value;
    bool opens;  // the header is sound; the fault shows where the tree is read
  };
  const Case cases[] = {
      {"root beyond the file", 0, 90, false},
      {"key count beyond the page", 512, 200, true},
  };
  for (const Case &c : cases) {
    std::string bytes = sound;
    bytes[c.at] = char(c.value);
    temp_.write("NAMES.NDX", bytes);
    ASSERT_EQ(Open("PEOPLE", cursor_), kEngOk);
    ENGResult opened = ENG_OP(EngineOpenIndex)(cursor_, "NAMES", 0);
    if (c.opens) {
      ASSERT_EQ(opened, kEngOk) << c.what;
      ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, "NAMES", nullptr, 0, 0), kEngOk);
      std::vector<uint8_t> r = Blank(cursor_);
      EXPECT_EQ(ENG_OP(EngineFetchNextRecord)(cursor_, 0, r.data(), nullptr), kEngIndexDamaged) << c.what;
      EXPECT_NE(Context(6).find("NAMES.NDX"), std::string::npos) << c.what;
      ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, nullptr, nullptr, 0, 0), kEngOk);
    } else {
      EXPECT_EQ(opened, kEngIndexDamaged) << c.what;
      EXPECT_NE(Context(6).find("NAMES.NDX"), std::string::npos) << c.what;
    }
    EXPECT_EQ(Names().size(), 6u) << c.what << ": natural order still reads every record";
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor_), kEngOk);
  }

  // The same file on a table whose NAME is wider: out of date, never opened.
  temp_.write("NAMES.NDX", sound);
  ASSERT_EQ(Create("WIDER", {{"NAME", 513, 12, 0}, {"AGE", 514, 3, 0}}), kEngOk);
  ASSERT_EQ(Open("WIDER", cursor_), kEngOk);
  AppendTexts(cursor_, {"ZOE", "9"});
  EXPECT_EQ(ENG_OP(EngineOpenIndex)(cursor_, "NAMES", 0), kEngIndexOutOfDate);
  EXPECT_NE(Context(6).find("NAMES.NDX"), std::string::npos);
  EXPECT_EQ(TempDir::read(Path("NAMES.NDX")), sound) << "not written into";
  // Made again, it serves the wider table.
  ASSERT_EQ(AddIndex("NAMES", 1), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, "NAMES", nullptr, 0, 0), kEngOk);
  EXPECT_EQ(Names(), (std::vector<std::string>{"ZOE 9"}));
}

}  // namespace
