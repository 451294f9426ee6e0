// Multiple-index files from the inside: three tags of one file (descending
// text, packed-decimal numbers, dates) against a std::multimap model under
// random appends, writes and deletions with the file's and every tag's
// checker after each step; damaged files refused with the index-damaged
// result; files ordered by another language driver never written into;
// and the packed-decimal key form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/koral/key_bcd.h"
#include "platform/engine/src/koral/koral_table.h"
#include "platform/engine/src/koral/mdx_file.h"
#include "platform/engine/src/language_driver.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// A table NAME C(12), AMOUNT N(9,2), BORN D opened exclusively, with a
// multiple-index file whose tags are kept in its index list.
class MdxTable : public ::testing::Test {
 protected:
  void SetUp() override {
    KoralCreateRequest create;
    create.linuxPath = temp_ / "PEOPLE.DBF";
    create.header.fields = {DbfField{"NAME", 'C', 12, 0, 0}, DbfField{"AMOUNT", 'N', 9, 2, 0},
                            DbfField{"BORN", 'D', 8, 0, 0}};
    KoralTable::Create(create);
    KoralOpenRequest open;
    open.linuxPath = create.linuxPath;
    open.exclusive = true;
    table_ = KoralTable::Open(open);
    file_ = MdxFile::Create("PEOPLE.MDX", temp_ / "PEOPLE.MDX", "PEOPLE", 2, true, table_->Driver());
  }

  MdxTag &AddTag(const std::string &name, const std::string &expression, bool descending = false) {
    IndexDefinition d;
    d.tagName = name;
    d.expression = expression;
    d.descending = descending;
    auto tag = MdxFile::AddTag(file_, d, table_->Header(), table_->Driver());
    tag->Rebuild(table_->RecordCount(), [&](uint32_t n) { return Read(n); }, 1 << 20);
    table_->AddIndex(tag);
    return *tag;
  }

  const uint8_t *Read(uint32_t n) {
    record_.resize(table_->Header().recordLength);
    table_->ReadRecord(n, record_.data());
    return record_.data();
  }

  static std::vector<uint8_t> Record(const std::string &name, double amount, const char *born, bool deleted = false) {
    std::vector<uint8_t> r(1 + 12 + 9 + 8, ' ');
    r[0] = deleted ? '*' : ' ';
    std::memcpy(r.data() + 1, name.data(), std::min<size_t>(name.size(), 12));
    char text[16];
    std::snprintf(text, sizeof text, "%9.2f", amount);
    std::memcpy(r.data() + 13, text, 9);
    std::memcpy(r.data() + 22, born, 8);
    return r;
  }

  std::vector<std::string> Check() {
    std::vector<std::string> problems;
    file_->Check(problems);
    for (auto &index : table_->Indexes())
      index->Check(table_->RecordCount(), [&](uint32_t n) { return Read(n); }, problems);
    return problems;
  }

  static std::vector<uint32_t> Walk(KoralIndex &index) {
    std::vector<uint32_t> out;
    BTree::Position p;
    for (bool on = index.Tree().First(p); on; on = index.Tree().Next(p)) out.push_back(p.Entry().record);
    return out;
  }

  TempDir temp_;
  std::shared_ptr<KoralTable> table_;
  std::shared_ptr<MdxFile> file_;
  std::vector<uint8_t> record_;
};

// Node pages of every tag whose bytes differ from a page written whole:
// four zero bytes after the key count and nothing but zeros after the
// items, however often entries were added and taken away in place.
std::vector<std::string> PagesWithStrayBytes(const std::string &mdx) {
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(mdx.at(at + size_t(i)));
    return v;
  };
  const size_t page = size_t(u32(20) & 0xFFFF) * 512, tags = u32(28) & 0xFFFF;
  std::vector<std::string> stray;
  for (size_t t = 0; t < tags; ++t) {
    size_t header = size_t(u32(544 + t * 32)) * 512;
    size_t item = (size_t(u32(header + 12) & 0xFFFF) + 4 + 3) / 4 * 4;
    std::vector<uint32_t> pending{u32(header)};
    while (!pending.empty()) {
      size_t at = size_t(pending.back()) * 512;
      pending.pop_back();
      uint32_t count = u32(at);
      uint32_t last = u32(at + 8 + count * item);
      size_t end = 8 + count * item + (last ? 4 : 0);
      bool clean = u32(at + 4) == 0;
      for (size_t i = end; i < page; ++i) clean = clean && mdx.at(at + i) == 0;
      if (!clean) stray.push_back("tag " + std::to_string(t) + " page " + std::to_string(at / 512));
      if (last) {
        pending.push_back(last);
        for (size_t i = 0; i < count; ++i) pending.push_back(u32(at + 8 + i * item));
      }
    }
  }
  return stray;
}

struct KoralMdxModelRow {
  std::string name;
  double amount;
  std::string born;
};

// Equal keys in record order, as the tags keep them.
template <typename Key, typename Less>
std::vector<uint32_t> ModelOrder(const std::vector<KoralMdxModelRow> &rows, const std::function<Key(const KoralMdxModelRow &)> &key) {
  std::multimap<std::pair<Key, uint32_t>, uint32_t, Less> model;
  for (uint32_t n = 1; n <= rows.size(); ++n) model.insert({{key(rows[n - 1]), n}, n});
  std::vector<uint32_t> out;
  for (auto &[k, n] : model) out.push_back(n);
  return out;
}

struct NameDescending {
  bool operator()(const std::pair<std::string, uint32_t> &a, const std::pair<std::string, uint32_t> &b) const {
    return a.first > b.first || (a.first == b.first && a.second < b.second);
  }
};

TEST_F(MdxTable, ThreeTagsFollowAMultimapModel) {
  MdxTag &names = AddTag("NAMES", "NAME", true);
  MdxTag &amounts = AddTag("AMOUNT", "AMOUNT");
  MdxTag &born = AddTag("BORN", "BORN");
  std::vector<KoralMdxModelRow> rows;
  std::mt19937 random(5);
  // Few distinct names: long runs of equal keys cross leaves, and writes
  // that empty leaves send pages to the free list and back.
  const char *kNames[] = {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "FOX"};
  auto randomRow = [&] {
    char date[9];
    std::snprintf(date, sizeof date, "%04u%02u%02u", 1950 + unsigned(random() % 60), 1 + unsigned(random() % 12),
                  1 + unsigned(random() % 28));
    double amount = double(int(random() % 200001) - 100000) / 100;
    return KoralMdxModelRow{std::string(kNames[random() % 6]) + char('A' + random() % 3), amount, random() % 9 ? date : "        "};
  };
  for (int step = 0; step < 600; ++step) {
    uint32_t choice = uint32_t(random() % 4);
    if (rows.empty() || choice < 2) {
      KoralMdxModelRow row = randomRow();
      table_->Append(Record(row.name, row.amount, row.born.c_str()).data(), 1);
      rows.push_back(row);
    } else {
      uint32_t n = uint32_t(random() % rows.size()) + 1;
      // A deletion mark changes no key; a write changes all three.
      KoralMdxModelRow row = choice == 2 ? rows[n - 1] : randomRow();
      table_->WriteRecord(n, Record(row.name, row.amount, row.born.c_str(), choice == 2).data());
      rows[n - 1] = row;
    }
    ASSERT_EQ(Check(), std::vector<std::string>{}) << "step " << step;
  }
  auto pad = [](std::string s) { return s + std::string(12 - s.size(), ' '); };
  std::vector<uint32_t> byName = ModelOrder<std::string, NameDescending>(rows, [&](const KoralMdxModelRow &r) { return pad(r.name); });
  std::vector<uint32_t> byAmount =
      ModelOrder<double, std::less<std::pair<double, uint32_t>>>(rows, [](const KoralMdxModelRow &r) { return r.amount; });
  // A blank date sorts after every real one.
  std::vector<uint32_t> byBorn = ModelOrder<std::string, std::less<std::pair<std::string, uint32_t>>>(
      rows, [](const KoralMdxModelRow &r) { return r.born == "        " ? std::string("99999999") : r.born; });
  EXPECT_EQ(Walk(names), byName);
  EXPECT_EQ(Walk(amounts), byAmount);
  EXPECT_EQ(Walk(born), byBorn);

  // The file read back from disk holds the same trees.
  table_->Flush(false);
  EXPECT_EQ(PagesWithStrayBytes(TempDir::read(temp_ / "PEOPLE.MDX")), std::vector<std::string>{});
  table_->Indexes().clear();
  file_.reset();
  auto again = MdxFile::Open("PEOPLE.MDX", temp_ / "PEOPLE.MDX", false, table_->Driver());
  auto tags = MdxFile::OpenTags(again, table_->Header(), table_->Driver());
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(Walk(*tags[0]), byName);
  EXPECT_EQ(Walk(*tags[1]), byAmount);
  EXPECT_EQ(Walk(*tags[2]), byBorn);
  for (auto &tag : tags) table_->AddIndex(tag);
  file_ = again;
  EXPECT_EQ(Check(), std::vector<std::string>{});
}

TEST_F(MdxTable, DroppedTagsGiveTheirPagesBack) {
  std::mt19937 random(3);
  for (int i = 0; i < 300; ++i) table_->Append(Record("N" + std::to_string(random() % 1000), i, "19991231").data(), 1);
  AddTag("NAMES", "NAME");
  AddTag("AMOUNT", "AMOUNT");
  table_->Flush(false);
  uint64_t size = TempDir::read(temp_ / "PEOPLE.MDX").size();
  std::shared_ptr<KoralIndex> amounts = table_->Indexes().back();
  table_->Indexes().pop_back();
  file_->DropTag(static_cast<MdxTag &>(*amounts));
  AddTag("AGAIN", "AMOUNT");
  table_->Flush(false);
  // The new tag reused the dropped one's pages: the file did not grow.
  EXPECT_EQ(TempDir::read(temp_ / "PEOPLE.MDX").size(), size);
  EXPECT_EQ(Check(), std::vector<std::string>{});
}

TEST_F(MdxTable, DamagedFilesAreReportedNotFollowed) {
  std::mt19937 random(9);
  for (int i = 0; i < 200; ++i) table_->Append(Record("N" + std::to_string(random() % 1000), i, "20000101").data(), 1);
  AddTag("NAMES", "NAME");
  table_->Indexes().clear();
  file_.reset();  // written out and closed
  std::string sound = TempDir::read(temp_ / "PEOPLE.MDX");
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(sound[at])) | uint32_t(uint8_t(sound[at + 1])) << 8 | uint32_t(uint8_t(sound[at + 2])) << 16;
  };
  uint32_t tagHeader = u32(544), root = u32(tagHeader * 512), blocks = u32(32);
  struct Damage {
    const char *what;
    size_t at;  // byte offset in the file
    uint32_t value;
  };
  const Damage damages[] = {
      {"block count beyond the file", 32, blocks + 100},
      {"tag header beyond the file", 544, blocks + 2},
      {"root beyond the file", tagHeader * 512, blocks + 2},
      {"root off the page grid", tagHeader * 512, root + 1},
      {"key count beyond the page", root * 512, 500},
      {"child pointer back to the root (a cycle)", root * 512 + 8, root},
      {"free list outside the file", 36, blocks + 4},
  };
  for (const Damage &damage : damages) {
    std::string bytes = sound;
    for (int i = 0; i < 4; ++i) bytes[damage.at + i] = char(damage.value >> (8 * i));
    temp_.write("BAD.MDX", bytes);
    ENGResult code = 0;
    std::vector<std::string> problems;
    try {
      auto file = MdxFile::Open("BAD.MDX", temp_ / "BAD.MDX", false, table_->Driver());
      file->Check(problems);
      for (auto &tag : MdxFile::OpenTags(file, table_->Header(), table_->Driver())) {
        tag->Check(200, [&](uint32_t n) { return Read(n); }, problems);
        // A seek reads the branch pages in place rather than decoding them.
        std::vector<uint8_t> key(tag->KeyLength(), ' ');
        key[0] = 'N';
        BTree::Position p;
        tag->Tree().Seek(p, key.data());
        for (bool on = tag->Tree().First(p); on; on = tag->Tree().Next(p)) {
        }
      }
    } catch (const EngineError &e) {
      code = e.code;
    }
    EXPECT_TRUE(code == kEngIndexDamaged || !problems.empty()) << damage.what;
    if (code) {
      EXPECT_EQ(code, kEngIndexDamaged) << damage.what;
    }
  }
}

TEST_F(MdxTable, FilesOfAnotherCharacterOrderAreNotWrittenInto) {
  AddTag("NAMES", "NAME");
  table_->Indexes().clear();
  file_.reset();
  const LanguageDriver *western = LanguageDriver::Find("KR1252WE");
  ASSERT_NE(western, nullptr);
  std::string path = temp_ / "PEOPLE.MDX";
  std::string before = TempDir::read(path);
  try {
    MdxFile::Open("PEOPLE.MDX", path, true, *western);
    ADD_FAILURE() << "opened";
  } catch (const EngineError &e) {
    EXPECT_EQ(e.code, kEngIndexOutOfDate);
  }
  EXPECT_EQ(TempDir::read(path), before);
  // A file ordered by that driver opens under it.
  MdxFile::Create("WE.MDX", temp_ / "WE.MDX", "PEOPLE", 2, false, *western);
  EXPECT_NO_THROW(MdxFile::Open("WE.MDX", temp_ / "WE.MDX", true, *western));
}

TEST(KeyBcd, TextsBecomeOrderedKeys) {
  // In value order; equal values in one group.
  const std::vector<std::vector<const char *>> groups = {
      {"-1E3", "-1000", " -1000.00"}, {"-12.5"}, {"-0.05"}, {"0", "", "   ", "0.000", "-0"}, {".05", "0.05", "5E-2"},
      {"1", "1.0", "001"},           {"12.345"}, {"100", "1E2"}, {"99999999999999999999"}, {"1E+21"}};
  std::vector<std::vector<uint8_t>> keys;
  std::vector<size_t> group;
  for (size_t g = 0; g < groups.size(); ++g)
    for (const char *text : groups[g]) {
      std::vector<uint8_t> key(kKeyBcdLength);
      ParseKeyBcd(text, key.data());
      EXPECT_TRUE(ValidKeyBcd(key.data())) << text;
      keys.push_back(key);
      group.push_back(g);
    }
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = 0; j < keys.size(); ++j) {
      int expected = group[i] < group[j] ? -1 : group[i] > group[j] ? 1 : 0;
      EXPECT_EQ(CompareKeyBcd(keys[i].data(), keys[j].data()), expected) << i << " " << j;
      uint8_t a[kKeyBcdNormalisedLength], b[kKeyBcdNormalisedLength];
      NormaliseKeyBcd(keys[i].data(), a);
      NormaliseKeyBcd(keys[j].data(), b);
      int normalised = std::memcmp(a, b, sizeof a);
      EXPECT_EQ(normalised < 0 ? -1 : normalised > 0 ? 1 : 0, expected) << i << " " << j;
    }
  // The stored form: zero is 34 01 and ten zero bytes; -12.5 keeps its digits.
  std::vector<uint8_t> zero(kKeyBcdLength), minus(kKeyBcdLength);
  ParseKeyBcd("0", zero.data());
  EXPECT_EQ(zero, (std::vector<uint8_t>{0x34, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ParseKeyBcd("-12.5", minus.data());
  EXPECT_EQ(minus, (std::vector<uint8_t>{0x36, 0x8D, 0x12, 0x50, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(KeyBcdText(minus.data()), "-12.5");
  // Bytes that are no key: a nibble above 9, digits beyond the count.
  std::vector<uint8_t> bad = minus;
  bad[3] = 0x5A;
  EXPECT_FALSE(ValidKeyBcd(bad.data()));
  bad = minus;
  bad[5] = 0x10;
  EXPECT_FALSE(ValidKeyBcd(bad.data()));
}

}  // namespace
