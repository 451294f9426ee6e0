// Index orders of Koral tables: the B-tree against a model under random
// inserts, changes and deletes with the invariant walk after every step,
// key orders and their normalised forms, the build sort with spilled runs,
// and damaged single-index files refused with the index-damaged result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/file_registry.h"
#include "platform/engine/src/koral/key_sorter.h"
#include "platform/engine/src/koral/koral_table.h"
#include "platform/engine/src/koral/ndx_file.h"
#include "platform/engine/src/language_driver.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// A table NAME C(30), CITY C(3), AMOUNT N(8,2), BORN D opened exclusively,
// and a single-index file on one of its fields kept in its index list.
class IndexedTable : public ::testing::Test {
 protected:
  void OpenTable() {
    KoralCreateRequest create;
    create.linuxPath = temp_ / "PEOPLE.DBF";
    create.header.fields = {DbfField{"NAME", 'C', 30, 0, 0}, DbfField{"CITY", 'C', 3, 0, 0},
                            DbfField{"AMOUNT", 'N', 8, 2, 0}, DbfField{"BORN", 'D', 8, 0, 0}};
    KoralTable::Create(create);
    KoralOpenRequest open;
    open.linuxPath = create.linuxPath;
    open.exclusive = true;
    table_ = KoralTable::Open(open);
  }

  NdxFile &AddIndex(const std::string &expression, bool unique = false) {
    IndexDefinition d;
    d.fileName = expression + ".NDX";
    d.linuxPath = temp_ / d.fileName;
    d.expression = expression;
    d.unique = unique;
    auto ndx = NdxFile::Create(d, table_->Header(), table_->Driver(), false);
    NdxFile &made = *ndx;
    table_->Indexes().push_back(std::move(ndx));
    return made;
  }

  std::vector<uint8_t> Record(const std::string &name, const std::string &city = "AAA", double amount = 0,
                              const char *born = "        ") {
    std::vector<uint8_t> r(table_->Header().recordLength, ' ');
    std::memcpy(r.data() + 1, name.data(), std::min<size_t>(name.size(), 30));
    std::memcpy(r.data() + 31, city.data(), 3);
    char text[16];
    std::snprintf(text, sizeof text, "%8.2f", amount);
    std::memcpy(r.data() + 34, text, 8);
    std::memcpy(r.data() + 42, born, 8);
    return r;
  }

  std::vector<std::string> Check(KoralIndex &index) {
    std::vector<std::string> problems;
    std::vector<uint8_t> r(table_->Header().recordLength);
    index.Check(table_->RecordCount(), [&](uint32_t n) {
      table_->ReadRecord(n, r.data());
      return r.data();
    }, problems);
    return problems;
  }

  // The entries in index order.
  std::vector<std::pair<std::string, uint32_t>> Walk(KoralIndex &index) {
    std::vector<std::pair<std::string, uint32_t>> out;
    BTree::Position p;
    for (bool on = index.Tree().First(p); on; on = index.Tree().Next(p))
      out.push_back({std::string(reinterpret_cast<const char *>(p.Entry().key), index.KeyLength()), p.Entry().record});
    return out;
  }

  TempDir temp_;
  std::shared_ptr<KoralTable> table_;
};

std::string Name(std::mt19937 &random) {
  // Few distinct names: long runs of equal keys cross leaves.
  static const char *kNames[] = {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "FOX", "GRANT", "HILL", "IRWIN"};
  std::string name = kNames[random() % 9];
  if (random() % 3 == 0) name += char('A' + random() % 26);
  return name + std::string(30 - name.size(), ' ');
}

TEST_F(IndexedTable, AppendsAndChangesFollowAMultimapModel) {
  OpenTable();
  NdxFile &index = AddIndex("NAME");
  std::multimap<std::string, uint32_t> model;  // equal keys kept in record order, as the index keeps them
  std::vector<std::string> names;
  std::mt19937 random(7);
  for (int step = 0; step < 700; ++step) {
    if (names.empty() || random() % 3 != 0) {
      std::string name = Name(random);
      table_->Append(Record(name).data(), 1);
      names.push_back(name);
      model.insert({name, uint32_t(names.size())});
    } else {
      uint32_t n = uint32_t(random() % names.size()) + 1;
      std::string name = Name(random);
      for (auto it = model.begin(); it != model.end(); ++it)
        if (it->second == n) {
          model.erase(it);
          break;
        }
      // Insert among its equals by record number.
      auto at = model.lower_bound(name);
      while (at != model.end() && at->first == name && at->second < n) ++at;
      model.insert(at, {name, n});
      table_->WriteRecord(n, Record(name).data());
      names[n - 1] = name;
    }
    ASSERT_EQ(Check(index), std::vector<std::string>{}) << "step " << step;
  }
  std::vector<std::pair<std::string, uint32_t>> expected(model.begin(), model.end());
  EXPECT_EQ(Walk(index), expected);
  // The file read back from disk holds the same tree.
  table_->Flush(false);
  IndexDefinition d = index.Definition();
  auto reopened = NdxFile::Open(d, table_->Header(), table_->Driver(), false);
  EXPECT_EQ(Walk(*reopened), expected);
  EXPECT_EQ(Check(*reopened), std::vector<std::string>{});
}

TEST_F(IndexedTable, TreeInsertsAndDeletesFollowAModelDownToEmpty) {
  OpenTable();
  IndexDefinition d = AddIndex("NAME").Definition();
  table_->Indexes().clear();  // the tree alone: entries need no records here
  auto ndx = NdxFile::Open(d, table_->Header(), table_->Driver(), true);
  BTree &tree = ndx->Tree();
  std::set<std::pair<std::string, uint32_t>> model;
  std::mt19937 random(11);
  auto verify = [&](int step) {
    std::vector<std::string> problems;
    auto entries = tree.Check(problems);
    ASSERT_EQ(problems, std::vector<std::string>{}) << "step " << step;
    ASSERT_EQ(entries.size(), model.size()) << "step " << step;
    size_t i = 0;
    for (auto &[key, record] : model) {
      ASSERT_EQ(std::string(entries[i].first.begin(), entries[i].first.end()), key) << "step " << step;
      ASSERT_EQ(entries[i++].second, record) << "step " << step;
    }
  };
  for (int step = 0; step < 900; ++step) {
    bool grow = step < 500 ? random() % 4 != 0 : random() % 4 == 0;
    if (grow || model.empty()) {
      std::string key = Name(random);
      uint32_t record = uint32_t(random() % 5000) + 1;
      if (!model.insert({key, record}).second) continue;
      tree.Insert(reinterpret_cast<const uint8_t *>(key.data()), record);
    } else {
      auto it = model.begin();
      std::advance(it, random() % model.size());
      ASSERT_TRUE(tree.Remove(reinterpret_cast<const uint8_t *>(it->first.data()), it->second));
      model.erase(it);
    }
    verify(step);
  }
  while (!model.empty()) {
    auto it = model.begin();
    std::advance(it, random() % model.size());
    ASSERT_TRUE(tree.Remove(reinterpret_cast<const uint8_t *>(it->first.data()), it->second));
    model.erase(it);
    verify(-1);
  }
  std::string absent(30, 'Z');
  EXPECT_FALSE(tree.Remove(reinterpret_cast<const uint8_t *>(absent.data()), 1));
  BTree::Position p;
  EXPECT_FALSE(tree.First(p));
}

TEST_F(IndexedTable, MovesAndSeeksWalkTheOrderBothWays) {
  OpenTable();
  std::mt19937 random(3);
  for (int i = 0; i < 300; ++i) table_->Append(Record(Name(random)).data(), 1);
  NdxFile &index = AddIndex("NAME");
  index.Rebuild(table_->RecordCount(), [&, r = std::vector<uint8_t>(table_->Header().recordLength)](uint32_t n) mutable {
    table_->ReadRecord(n, r.data());
    return r.data();
  }, 1 << 20);
  auto forward = Walk(index);
  ASSERT_EQ(forward.size(), 300u);
  BTree::Position p;
  std::vector<std::pair<std::string, uint32_t>> backward;
  for (bool on = index.Tree().Last(p); on; on = index.Tree().Prior(p))
    backward.push_back({std::string(reinterpret_cast<const char *>(p.Entry().key), 30), p.Entry().record});
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, forward);
  // A partial key finds the first entry of its run; a key past every entry finds none.
  ASSERT_TRUE(index.Tree().Seek(p, reinterpret_cast<const uint8_t *>("DAV"), 0, 3));
  auto first = std::find_if(forward.begin(), forward.end(), [](auto &e) { return e.first.compare(0, 3, "DAV") >= 0; });
  EXPECT_EQ(p.Entry().record, first->second);
  std::string last(30, 'z');
  EXPECT_FALSE(index.Tree().Seek(p, reinterpret_cast<const uint8_t *>(last.data())));
}

}  // namespace

namespace {

std::vector<uint8_t> DoubleKeyOf(double v) {
  std::vector<uint8_t> k(8);
  PutDoubleKey(v, k.data());
  return k;
}

// Normalised keys sort as the comparator does, for every kind of order.
TEST(KeyOrders, NormalisedFormsSortAsTheComparator) {
  struct Case {
    const char *what;
    KeyOrder order;
    std::vector<std::vector<uint8_t>> keys;
  };
  auto text = [](std::initializer_list<const char *> words) {
    std::vector<std::vector<uint8_t>> out;
    for (const char *w : words) out.emplace_back(w, w + 3);
    return out;
  };
  std::vector<std::vector<uint8_t>> numbers;
  for (double v : {-1e100, -3.5, -0.0, 0.0, 1e-300, 2.25, 2.5, 1e100, -2.25, 17.0}) numbers.push_back(DoubleKeyOf(v));
  const LanguageDriver *western = LanguageDriver::Find("KR1252WE");
  const LanguageDriver *binary = LanguageDriver::Find("KR1252BIN");
  ASSERT_TRUE(western && binary);
  std::vector<Case> cases = {
      {"binary text", {KeyKind::Character, 3, binary, false}, text({"abc", "ABC", "ab ", "\xe9t\xe9", "zz ", "A  "})},
      {"weighted text", {KeyKind::Character, 3, western, false}, text({"abc", "ABC", "ab ", "\xe9t\xe9", "et ", "Et "})},
      {"descending text", {KeyKind::Character, 3, western, true}, text({"abc", "ABC", "ab ", "\xe9t\xe9", "b  "})},
      {"doubles", {KeyKind::Double, 8, nullptr, false}, numbers},
      {"descending doubles", {KeyKind::Double, 8, nullptr, true}, numbers},
  };
  for (const Case &c : cases) {
    std::vector<std::vector<uint8_t>> byCompare = c.keys, byBytes = c.keys;
    std::stable_sort(byCompare.begin(), byCompare.end(),
                     [&](auto &a, auto &b) { return c.order.Compare(a.data(), b.data()) < 0; });
    auto normal = [&](const std::vector<uint8_t> &k) {
      std::vector<uint8_t> n(c.order.NormalisedLength());
      c.order.Normalise(k.data(), n.data());
      return n;
    };
    std::stable_sort(byBytes.begin(), byBytes.end(), [&](auto &a, auto &b) { return normal(a) < normal(b); });
    for (size_t i = 0; i < byBytes.size(); ++i)
      EXPECT_EQ(c.order.Compare(byBytes[i].data(), byCompare[i].data()), 0) << c.what << " at " << i;
  }
  // The weighted order puts an accented letter beside its plain one, byte order after "z".
  KeyOrder w{KeyKind::Character, 3, western, false}, b{KeyKind::Character, 3, binary, false};
  auto e = reinterpret_cast<const uint8_t *>("\xe9t\xe9"), f = reinterpret_cast<const uint8_t *>("fff");
  EXPECT_LT(w.Compare(e, f), 0);
  EXPECT_GT(b.Compare(e, f), 0);
  // -0 and 0 are one key; descending reverses.
  KeyOrder d{KeyKind::Double, 8, nullptr, false};
  EXPECT_EQ(d.Compare(DoubleKeyOf(-0.0).data(), DoubleKeyOf(0.0).data()), 0);
  d.descending = true;
  EXPECT_GT(d.Compare(DoubleKeyOf(1).data(), DoubleKeyOf(2).data()), 0);
}

// The build sort gives the same sequence whether it spills runs or not, for
// numbers with many equal keys and for character keys that share their first
// bytes and differ only further on (the part a cheap first comparison misses).
TEST(KeySorting, SpilledRunsMergeToTheInMemoryOrder) {
  struct Case {
    const char *name;
    KeyOrder order;
    std::function<std::vector<uint8_t>(std::mt19937 &)> key;
  };
  auto sharedFirstBytes = [](std::mt19937 &random) {
    std::string text =
        "ABCDEFGH" + std::string(1, char('a' + random() % 3)) + "  " + std::string(1, char('a' + random() % 26));
    if (random() % 5 == 0) text[random() % 8] = char('A' + random() % 26);
    return std::vector<uint8_t>(text.begin(), text.end());
  };
  const LanguageDriver *western = LanguageDriver::Find("KR1252WE");
  ASSERT_NE(western, nullptr);
  const std::vector<Case> cases = {
      {"numbers", {KeyKind::Double, 8, nullptr, false},
       [](std::mt19937 &random) { return DoubleKeyOf(double(random() % 700) - 350); }},
      {"shared first bytes", {KeyKind::Character, 12, nullptr, false}, sharedFirstBytes},
      {"shared first bytes, a driver's order", {KeyKind::Character, 12, western, false}, sharedFirstBytes},
      {"shared first bytes, descending", {KeyKind::Character, 12, nullptr, true}, sharedFirstBytes},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(5);
    std::vector<std::pair<std::vector<uint8_t>, uint32_t>> model;
    KeySorter small(c.order, 1), large(c.order, 64 << 20);
    for (uint32_t n = 1; n <= 5000; ++n) {
      std::vector<uint8_t> key = c.key(random);
      model.push_back({key, n});
      small.Add(key.data(), n);
      large.Add(key.data(), n);
    }
    std::stable_sort(model.begin(), model.end(), [&](const auto &a, const auto &b) {
      return c.order.Compare(a.first.data(), b.first.data()) < 0;
    });
    EXPECT_GT(small.SpilledRuns(), 10u);
    EXPECT_EQ(large.SpilledRuns(), 0u);
    for (KeySorter *s : {&small, &large}) {
      TreeEntry e;
      size_t i = 0;
      while (s->Next(e)) {
        ASSERT_LT(i, model.size());
        ASSERT_EQ(std::memcmp(e.key, model[i].first.data(), c.order.length), 0) << i;
        ASSERT_EQ(e.record, model[i].second) << i;
        ++i;
      }
      EXPECT_EQ(i, model.size());
    }
  }
}

}  // namespace

// Damaged single-index files: each fault found when the tree is read, with
// the index-damaged result, and listed by the check.
TEST_F(IndexedTable, DamagedFilesAreReportedNotFollowed) {
  OpenTable();
  std::mt19937 random(9);
  for (int i = 0; i < 200; ++i) table_->Append(Record(Name(random)).data(), 1);
  IndexDefinition d = AddIndex("NAME").Definition();
  std::vector<uint8_t> r(table_->Header().recordLength);
  auto record = [&](uint32_t n) {
    table_->ReadRecord(n, r.data());
    return r.data();
  };
  table_->Indexes().back()->Rebuild(200, record, 1 << 20);
  table_->Indexes().clear();  // written out and closed
  std::string sound = TempDir::read(d.linuxPath);
  uint32_t root = uint8_t(sound[0]) | uint8_t(sound[1]) << 8;
  uint32_t pages = uint8_t(sound[4]) | uint8_t(sound[5]) << 8;
  struct Damage {
    const char *what;
    size_t at;  // byte offset in the file
    uint32_t value;
  };
  const Damage damages[] = {
      {"root beyond the file", 0, pages + 5},
      {"child pointer beyond the file", root * 512 + 4, 4000},
      {"child pointer back to the root (a cycle)", root * 512 + 4, root},
      {"key count beyond the page", root * 512, 200},
      {"leaf key count beyond the page", 512, 13},
  };
  for (const Damage &damage : damages) {
    std::string bytes = sound;
    for (int i = 0; i < 4; ++i) bytes[damage.at + i] = char(damage.value >> (8 * i));
    temp_.write("BAD.NDX", bytes);
    IndexDefinition bad = d;
    bad.linuxPath = temp_ / "BAD.NDX";
    ENGResult code = 0;
    std::vector<std::string> problems;
    try {
      auto ndx = NdxFile::Open(bad, table_->Header(), table_->Driver(), false);
      ndx->Check(200, record, problems);
      BTree::Position p;
      for (bool on = ndx->Tree().First(p); on; on = ndx->Tree().Next(p)) {
      }
    } catch (const EngineError &e) {
      code = e.code;
    }
    EXPECT_EQ(code, kEngIndexDamaged) << damage.what;
    if (damage.at != 0) {
      EXPECT_FALSE(problems.empty()) << damage.what;
    }
  }
}
