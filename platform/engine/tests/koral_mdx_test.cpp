// Multiple-index files through the engine's operations: the three tags of
// the benchmark table (a numeric field key held as packed decimals and two
// host expressions) built, maintained by appends and writes and reopened
// with the table; FOR, unique and descending tags; PACK and ZAP keeping
// every tag in step; and the rules for opening a table with a production
// index. Every walk is compared with the order a model of the records gives.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>

#include "tests/support/platform/index_test_host.h"
#include "platform/engine/tests/koral_fixture.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/koral/dbf_header.h"
#include "platform/engine/src/koral/koral_table.h"
#include "platform/engine/src/koral/mdx_file.h"

// A namespace of its own keeps the using-directive below out of the other
// sources of a unity build.
namespace koral_mdx_test {

namespace {

using namespace index_test_host;

struct Person {
  int id;
  std::string name, city, born;  // born as YYYYMMDD
  bool deleted = false;
};

std::string Pad(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string Upper(std::string text) {
  for (char &c : text) c = char(std::toupper(uint8_t(c)));
  return text;
}

class KoralMultipleIndexes : public KoralTables {
 protected:
  void SetUp() override {
    KoralTables::SetUp();
    ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, kCallbackIndexExpression, reinterpret_cast<uintptr_t>(&host_), 269,
                                             nullptr, IndexExpressionCallback),
              kEngOk);
    ASSERT_EQ(Create("BENCH", {{"ID", 514, 8, 0}, {"NAME", 513, 8, 0}, {"CITY", 513, 4, 0}, {"BORN", 517, 8, 0}}),
              kEngOk);
    ASSERT_EQ(Open("BENCH", cursor_), kEngOk);
    std::mt19937 random(7);
    const char *cities[] = {"BERN", "OSLO", "ROME", "LIMA"};
    for (int i = 0; i < 150; ++i) Append({int(random() % 1000) - 500, Name(random), cities[random() % 4], Born(random)});
  }

  static std::string Name(std::mt19937 &random) {
    std::string name;
    for (size_t n = 2 + random() % 6; n > 0; --n) name += char((random() % 2 ? 'a' : 'A') + random() % 5);
    return name;
  }
  static std::string Born(std::mt19937 &random) {
    return std::to_string(1950 + random() % 50) + "0" + std::to_string(1 + random() % 9) + "1" + std::to_string(random() % 9);
  }

  void Put(std::vector<uint8_t> &r, const Person &p) {
    std::string id = std::to_string(p.id);
    for (auto [field, value] : std::vector<std::pair<int16_t, const char *>>{
             {1, id.c_str()}, {2, p.name.c_str()}, {3, p.city.c_str()}, {4, p.born.c_str()}})
      ASSERT_EQ(ENG_OP(EnginePutFieldValue)(cursor_, field, r.data(), value), kEngOk);
  }

  void Append(const Person &p) {
    std::vector<uint8_t> r = Blank(cursor_);
    Put(r, p);
    ASSERT_EQ(ENG_OP(EngineAppendRecord)(cursor_, r.data()), kEngOk);
    people_.push_back(p);
  }

  // Rewrites record n (from 1) through the cursor.
  void Modify(uint32_t n, const Person &p) {
    std::vector<uint8_t> r = Blank(cursor_);
    ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, nullptr, nullptr, 0, 0), kEngOk);
    ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(cursor_), kEngOk);
    ASSERT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(cursor_, int32_t(n), 0, r.data(), nullptr), kEngOk);
    Put(r, p);
    ASSERT_EQ(ENG_OP(EngineModifyRecord)(cursor_, r.data(), 0), kEngOk);
    people_[n - 1] = p;
  }

  ENGResult AddTag(const char *tag, const char *expression, const char *condition = "", bool unique = false,
                   bool descending = false, ENGHandle cursor = 0) {
    EngineIndexDescription d{};
    std::strcpy(d.tagName, tag);
    std::strcpy(d.keyExpression, expression);
    std::strcpy(d.condition, condition);
    d.subset = *condition != 0;
    d.unique = unique;
    d.descending = descending;
    return ENG_OP(EngineAddIndex)(db_, cursor ? cursor : cursor_, nullptr, nullptr, &d, nullptr, 0);
  }

  // The record numbers of a tag in its order.
  std::vector<uint32_t> Walk(const char *tag) {
    std::vector<uint32_t> out;
    EXPECT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, nullptr, tag, 0, 0), kEngOk);
    EXPECT_EQ(ENG_OP(EngineMoveCursorBeginning)(cursor_), kEngOk);
    EngineRecordProperties p{};
    while (ENG_OP(EngineFetchNextRecord)(cursor_, 0, nullptr, &p) == kEngOk) out.push_back(p.recordNumber);
    return out;
  }

  // What the model says: records with their key (nullopt-like empty: not
  // held), sorted by key then record number; descending reverses the keys.
  std::vector<uint32_t> Expected(const std::function<std::string(const Person &)> &key, bool unique = false,
                                 bool descending = false) {
    std::vector<std::pair<std::string, uint32_t>> entries;
    for (uint32_t n = 1; n <= people_.size(); ++n) {
      std::string k = key(people_[n - 1]);
      if (k == "\x01") continue;
      bool seen = false;
      for (auto &e : entries) seen |= unique && e.first == k;
      if (!seen) entries.push_back({k, n});
    }
    std::stable_sort(entries.begin(), entries.end(), [&](auto &a, auto &b) {
      return descending ? a.first > b.first || (a.first == b.first && a.second < b.second)
                        : a.first < b.first || (a.first == b.first && a.second < b.second);
    });
    std::vector<uint32_t> out;
    for (auto &e : entries) out.push_back(e.second);
    return out;
  }

  // Numbers as sortable text: the ID field is N(8,0).
  static std::string IdKey(const Person &p) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%07d", p.id < 0 ? 'A' : 'B', p.id < 0 ? 9999999 + p.id : p.id);
    return text;
  }
  static std::string NameKey(const Person &p) { return Upper(Pad(p.name, 8)); }
  static std::string BornCityKey(const Person &p) { return p.born + Pad(p.city, 4); }

  void ExpectBenchmarkTags() {
    EXPECT_EQ(Walk("ID"), Expected(IdKey));
    EXPECT_EQ(Walk("NAMES"), Expected(NameKey));
    EXPECT_EQ(Walk("BORNCITY"), Expected(BornCityKey));
  }

  TestHost host_;
  ENGHandle cursor_ = 0;
  std::vector<Person> people_;
};

TEST_F(KoralMultipleIndexes, TheBenchmarkTagsAreBuiltMaintainedAndReopened) {
  ASSERT_EQ(AddTag("ID", "ID"), kEngOk);
  ASSERT_EQ(AddTag("NAMES", "UPPER(NAME)"), kEngOk);
  ASSERT_EQ(AddTag("BORNCITY", "DTOS(BORN)+CITY"), kEngOk);
  ExpectBenchmarkTags();

  // Writes that move keys in every tag, and appends that split pages.
  Modify(3, {-777, "zed", "OSLO", "19991231"});
  Modify(40, {12, "Abe", "AAAA", "19500101"});
  std::mt19937 random(11);
  for (int i = 0; i < 200; ++i) Append({int(random() % 100000), Name(random), "ROME", Born(random)});
  ExpectBenchmarkTags();

  // Seeks on the packed-decimal key through a record buffer.
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, nullptr, "ID", 0, 0), kEngOk);
  for (uint32_t n : {1u, 3u, 40u, 333u}) {
    std::vector<uint8_t> key = Blank(cursor_), found = Blank(cursor_);
    std::string id = std::to_string(people_[n - 1].id);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(cursor_, 1, key.data(), id.c_str()), kEngOk);
    ASSERT_EQ(ENG_OP(EngineOrdinal254)(cursor_, 1, 1, 0, key.data(), found.data()), kEngOk) << n;
    EXPECT_EQ(std::stoi(Text(cursor_, found, 1)), people_[n - 1].id);
  }
  // A double where a packed decimal belongs is no key of this tag.
  uint8_t wrong[12] = {};
  double five = 5;
  std::memcpy(wrong, &five, sizeof five);
  std::vector<uint8_t> found = Blank(cursor_);
  EXPECT_EQ(ENG_OP(EngineOrdinal254)(cursor_, 0, 1, 0, wrong, found.data()), kEngKeyTypeMismatch);
  EXPECT_EQ(ENG_OP(EngineSetKeyRange)(cursor_, 0, 1, 0, wrong, 1, 0, 0, nullptr, 1), kEngKeyTypeMismatch);
  EngineIndexDescription d{};
  ASSERT_EQ(ENG_OP(EngineGetIndexDescription)(cursor_, 0, &d), kEngOk);
  uint16_t keyType = d.keyType, keyLength = d.keyLength, maintained = d.maintained, blockSize = d.blockSize;
  EXPECT_EQ(keyType, 0x211);
  EXPECT_EQ(keyLength, 12);
  EXPECT_EQ(maintained, 1);
  EXPECT_EQ(blockSize, 2);

  // The table opens again with its production index, and the host's
  // expressions are compiled again.
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor_), kEngOk);
  EXPECT_EQ(host_.objectsAlive, 0);
  ASSERT_EQ(Open("BENCH", cursor_), kEngOk);
  EngineCursorProperties p{};
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(cursor_, &p), kEngOk);
  EXPECT_EQ(uint16_t(p.indexes), 3);
  Modify(5, {5, "mid", "LIMA", "19800505"});
  ExpectBenchmarkTags();
}

TEST_F(KoralMultipleIndexes, ConditionUniqueAndDescendingTags) {
  ASSERT_EQ(AddTag("BERN", "NAME", "CITY='BERN'", false, true), kEngOk);
  ASSERT_EQ(AddTag("CITIES", "CITY", "", true), kEngOk);
  auto bern = [](const Person &p) { return p.city == "BERN" ? Pad(p.name, 8) : std::string("\x01"); };
  auto city = [](const Person &p) { return Pad(p.city, 4); };
  EXPECT_EQ(Walk("BERN"), Expected(bern, false, true));
  EXPECT_EQ(Walk("CITIES"), Expected(city, true));
  // Into and out of the condition; a new city comes into the unique tag,
  // a repeated one stays out (and so does a city whose first record moved
  // away, until a rebuild).
  uint32_t inBern = Walk("BERN").front();
  Modify(inBern, {1, "out", "OSLO", "19700101"});
  Modify(inBern == 1 ? 2 : 1, {2, "zzzz", "BERN", "19700101"});
  Append({3, "new", "KIEL", "19700101"});
  Append({4, "again", "KIEL", "19700101"});
  EXPECT_EQ(Walk("BERN"), Expected(bern, false, true));
  std::vector<uint32_t> cities = Walk("CITIES");
  EXPECT_NE(std::find(cities.begin(), cities.end(), uint32_t(people_.size() - 1)), cities.end());
  EXPECT_EQ(std::find(cities.begin(), cities.end(), uint32_t(people_.size())), cities.end());
  // A rebuild brings back every city the writes left without an entry.
  ASSERT_EQ(ENG_OP(EngineRegenerateAllIndexes)(cursor_), kEngOk);
  EXPECT_EQ(Walk("CITIES"), Expected(city, true));

  EngineIndexDescription d{};
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, nullptr, "BERN", 0, 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineGetIndexDescription)(cursor_, 0, &d), kEngOk);
  uint16_t subset = d.subset, descending = d.descending;
  EXPECT_EQ(subset, 1);
  EXPECT_EQ(descending, 1);
  EXPECT_STREQ(d.condition, "CITY='BERN'");
  EXPECT_EQ(AddTag("BERN", "CITY"), kEngIndexExists);
  EXPECT_EQ(AddTag("BAD NAME", "CITY"), kEngBadTagName);
  // A level-3 table takes a production index as it is: its version byte
  // stays, the header's production flag is set; with memo fields it would
  // first need raising to a later level, and is refused.
  ENGHandle old = 0;
  ASSERT_EQ(Create("OLD", {{"CITY", 513, 4, 0}}, 3), kEngOk);
  ASSERT_EQ(Open("OLD", old), kEngOk);
  EXPECT_EQ(AddTag("CITY", "CITY", "", false, false, old), kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&old), kEngOk);
  std::string header = TempDir::read(Path("OLD.DBF"));
  EXPECT_EQ(header[0], 0x03);
  EXPECT_EQ(header[28], 0x01);
  ASSERT_EQ(Open("OLD", old), kEngOk);
  EngineCursorProperties p{};
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(old, &p), kEngOk);
  uint16_t indexes = p.indexes;
  EXPECT_EQ(indexes, 1);  // the production index opens with the table
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&old), kEngOk);
  ASSERT_EQ(Create("OLDMEMO", {{"CITY", 513, 4, 0}, {"NOTE", 515, 10, 0}}, 3), kEngOk);
  ASSERT_EQ(Open("OLDMEMO", old), kEngOk);
  EXPECT_EQ(AddTag("CITY", "CITY", "", false, false, old), kEngNotApplicable);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&old), kEngOk);
  EXPECT_EQ(TempDir::read(Path("OLDMEMO.DBF"))[28], 0);
}

TEST_F(KoralMultipleIndexes, PackAndZapKeepEveryTagValid) {
  ASSERT_EQ(AddTag("ID", "ID"), kEngOk);
  ASSERT_EQ(AddTag("NAMES", "UPPER(NAME)"), kEngOk);
  ASSERT_EQ(AddTag("BORNCITY", "DTOS(BORN)+CITY"), kEngOk);
  std::vector<uint8_t> r = Blank(cursor_);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, nullptr, nullptr, 0, 0), kEngOk);
  for (uint32_t n = 1; n <= people_.size(); n += 3) {
    ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(cursor_), kEngOk);
    ASSERT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(cursor_, int32_t(n), 0, r.data(), nullptr), kEngOk);
    ASSERT_EQ(ENG_OP(EngineDeleteRecord)(cursor_, r.data()), kEngOk);
    people_[n - 1].deleted = true;
  }
  std::vector<uint8_t> bookmark(16);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(cursor_), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(cursor_, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineGetBookmark)(cursor_, bookmark.data()), kEngOk);

  ASSERT_EQ(ENG_OP(EnginePackTable)(db_, cursor_, nullptr, nullptr, 1), kEngOk);
  people_.erase(std::remove_if(people_.begin(), people_.end(), [](const Person &p) { return p.deleted; }), people_.end());
  EngineCursorProperties p{};
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount883)(cursor_, &count), kEngOk);
  EXPECT_EQ(count, people_.size());
  ExpectBenchmarkTags();
  EXPECT_EQ(ENG_OP(EngineGoBookmark)(cursor_, bookmark.data()), kEngNoEqualKey);  // taken before the pack

  // The cursor property packs too.
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, nullptr, nullptr, 0, 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(cursor_), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(cursor_, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(cursor_, r.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSetProperty)(cursor_, kPropCursorPackInPlace, 1), kEngOk);
  people_.erase(people_.begin());
  ExpectBenchmarkTags();

  // ZAP by table name: the tags stay, empty, and take new records.
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor_), kEngOk);
  ASSERT_EQ(ENG_OP(EngineEmptyTable)(db_, 0, "BENCH", nullptr), kEngOk);
  ASSERT_EQ(Open("BENCH", cursor_), kEngOk);
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(cursor_, &p), kEngOk);
  EXPECT_EQ(uint16_t(p.indexes), 3);
  people_.clear();
  EXPECT_TRUE(Walk("NAMES").empty());
  Append({9, "only", "OSLO", "20000101"});
  Append({-9, "first", "BERN", "19990101"});
  ExpectBenchmarkTags();
}

// Where no host evaluates the key expression (a checking tool), a tag
// opens with the key its header states and its structure is checked:
// every change below to a byte the check reads is reported.
TEST_F(KoralMultipleIndexes, WithoutTheHostATagsStructureIsCheckedAndDamageFound) {
  ASSERT_EQ(AddTag("NAMES", "UPPER(NAME)"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor_), kEngOk);

  // The files read here directly, as the tool reads them: no engine, no host.
  const std::string table = TempDir::read(Path("BENCH.DBF")), sound = TempDir::read(Path("BENCH.MDX"));
  const auto *bytes = reinterpret_cast<const uint8_t *>(table.data());
  const DbfHeader header = ParseDbfHeader(bytes, table.size(), table.size());
  const LanguageDriver &driver = KoralTable::DriverFor(header.languageId);
  auto record = [&](uint32_t n) { return bytes + header.headerLength + size_t(n - 1) * header.recordLength; };
  int copies = 0;
  bool keysMade = true;
  auto check = [&](const std::string &mdx, bool withoutHost = true) {
    std::string path = Path("M" + std::to_string(++copies) + ".MDX");
    std::ofstream(path, std::ios::binary) << mdx;
    std::vector<std::string> problems;
    try {
      auto file = MdxFile::Open(path, path, false, driver);
      file->Check(problems);
      auto tag = MdxFile::OpenTag(file, 0, header, driver, withoutHost);
      keysMade = tag->MakesKeys();
      tag->Check(header.recordCount, record, problems);
    } catch (const EngineError &e) {
      problems.push_back(e.detail);
    }
    std::string all;
    for (const std::string &p : problems) all += p + "\n";
    return all;
  };
  EXPECT_NE(check(sound, false), "") << "the tag's keys need a host";
  EXPECT_EQ(check(sound), "");
  EXPECT_FALSE(keysMade);

  auto get32 = [](const std::string &b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
  };
  auto put32 = [](std::string &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
  };
  // The tag's header page, its root (a branch over the leaves of 150
  // eight-byte keys in 12-byte items) and the root's first two children.
  const size_t item = 12, tagHeader = get32(sound, 544) * 512, root = get32(sound, tagHeader) * 512;
  ASSERT_GE(get32(sound, root), 1u) << "the root is a branch";
  const size_t leaf = get32(sound, root + 8) * 512, second = get32(sound, root + 8 + item) * 512;
  ASSERT_EQ(get32(sound, leaf + 8 + get32(sound, leaf) * item), 0u) << "the root's first child is a leaf";
  size_t differ = 0;  // two neighbouring keys of the first leaf that differ
  while (sound.compare(leaf + 12 + differ * item, 8, sound, leaf + 12 + (differ + 1) * item, 8) == 0) ++differ;

  struct Damage {
    const char *what;
    std::function<void(std::string &)> change;
    const char *reported;
  };
  const std::vector<Damage> damages = {
      {"an entry past the records", [&](std::string &b) { put32(b, leaf + 8, 9999); }, "points at record 9999 of 150"},
      {"a record held twice", [&](std::string &b) { put32(b, leaf + 8 + item, get32(b, leaf + 8)); },
       "is indexed twice"},
      {"two keys of a leaf swapped",
       [&](std::string &b) {
         std::string k = b.substr(leaf + 12 + differ * item, 8);
         b.replace(leaf + 12 + differ * item, 8, b, leaf + 12 + (differ + 1) * item, 8);
         b.replace(leaf + 12 + (differ + 1) * item, 8, k);
       },
       "out of order"},
      {"a key lower than the page before", [&](std::string &b) { b.replace(second + 12, 8, 8, '\x01'); },
       "out of order"},
      {"a leaf's key count one lower", [&](std::string &b) { put32(b, leaf, get32(b, leaf) - 1); },
       "is not indexed"},
      {"a child page reached twice", [&](std::string &b) { put32(b, root + 8 + item, get32(b, root + 8)); },
       "reached twice"},
      {"a root outside the file", [&](std::string &b) { put32(b, tagHeader, 99999); }, "root of tag NAMES"},
      {"a key type no key has", [&](std::string &b) { b[tagHeader + 9] = 'Q'; }, "states a key"},
      {"a key length its items cannot hold", [&](std::string &b) { b[tagHeader + 12] = 9; }, "item length"},
      {"a type the tag table does not give", [&](std::string &b) { b[544 + 20] = 'N'; }, "differ on its key"},
      {"a unique flag without its format bit", [&](std::string &b) { b[tagHeader + 23] = 1; }, "unique flag"},
      {"keys per page that do not fit", [&](std::string &b) { b[tagHeader + 14] = 3; }, "keys per page"},
  };
  for (const Damage &d : damages) {
    std::string damaged = sound;
    d.change(damaged);
    EXPECT_NE(check(damaged).find(d.reported), std::string::npos) << d.what << ":\n" << check(damaged);
  }
}

TEST_F(KoralMultipleIndexes, ProductionIndexRulesAtTableOpen) {
  ASSERT_EQ(AddTag("ID", "ID"), kEngOk);
  ASSERT_EQ(AddTag("CITY", "CITY"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor_), kEngOk);

  // An open naming a tag makes it the order.
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(db_, "BENCH", nullptr, nullptr, "CITY", 0, 0, 1, 0, 0, nullptr, &cursor_),
            kEngOk);
  EngineCursorProperties p{};
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(cursor_, &p), kEngOk);
  EXPECT_EQ(uint16_t(p.controllingIndex), 2);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor_), kEngOk);

  // Shared use opens the tags too; without the file the table does not
  // open, except for a quiet open that asks for no index files.
  ENGHandle other = 0;
  ASSERT_EQ(Open("BENCH", other, 0, 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(other, &p), kEngOk);
  EXPECT_EQ(uint16_t(p.indexes), 2);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&other), kEngOk);
  ASSERT_EQ(::rename(Path("BENCH.MDX").c_str(), Path("SAVED.MDX").c_str()), 0);
  EXPECT_EQ(Open("BENCH", other), kEngIndexNotFound);
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(db_, "BENCH", nullptr, nullptr, nullptr, 0xFFFF, 0, 1, 0, 0, nullptr, &other),
            kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&other), kEngOk);
  ASSERT_EQ(::rename(Path("SAVED.MDX").c_str(), Path("BENCH.MDX").c_str()), 0);

  // Dropping the last tag removes the file and the header's flag.
  ASSERT_EQ(ENG_OP(EngineDeleteIndex)(db_, 0, "BENCH", nullptr, nullptr, "ID", 0, 0), kEngOk);
  ASSERT_EQ(Open("BENCH", cursor_), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteIndex)(db_, cursor_, nullptr, nullptr, nullptr, "CITY", 0, 0), kEngOk);
  struct stat st;
  EXPECT_NE(::stat(Path("BENCH.MDX").c_str(), &st), 0);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor_), kEngOk);
  ASSERT_EQ(Open("BENCH", cursor_), kEngOk);
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(cursor_, &p), kEngOk);
  EXPECT_EQ(uint16_t(p.indexes), 0);
}

}  // namespace

}  // namespace koral_mdx_test
