// Paradox tables through the driver: keyed insertion order across block
// splits, key violations, random changes against a model with the primary
// index checked at every reopen, heap tables, bookmarks, BLOB values of
// every placement, autoincrement numbers, pack, exclusive use, and
// secondary indexes kept through changes.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>

#include "platform/engine/src/lock_family.h"
#include "platform/engine/src/paradox/px_secondary_index.h"
#include "platform/engine/tests/paradox_fixture.h"

namespace {

using ParadoxTables = ParadoxFixture;

TEST_F(ParadoxTables, KeyedTablesKeepKeyOrderAcrossBlockSplits) {
  auto t = Make("ORDER.DB", true);
  std::vector<int> ids(400);
  for (int i = 0; i < 400; ++i) ids[size_t(i)] = i * 3 - 500;  // negative keys too
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  for (int id : ids) t->Insert(Record(*t, id, "n" + std::to_string(id)).data());
  EXPECT_GT(t->Header().fileBlocks, 400 / t->Header().RecordsPerBlock());  // blocks were split
  std::sort(ids.begin(), ids.end());
  auto check = [&](ParadoxTable &table) {
    ASSERT_EQ(table.RecordCount(), 400u);
    for (uint32_t n = 1; n <= 400; ++n) {
      std::vector<uint8_t> r(table.Header().recordSize);
      table.ReadRecord(n, r.data());
      ASSERT_EQ(PxGetInteger(table.Header().fields[0], r.data()), ids[n - 1]) << "record " << n;
    }
  };
  check(*t);
  t.reset();  // flushes and writes the primary index; the reopen checks it against the blocks
  check(*Reopen("ORDER.DB", true));
}

TEST_F(ParadoxTables, ADuplicateKeyIsAKeyViolationAndChangesNothing) {
  auto t = Make("KEYS.DB", true);
  t->Insert(Record(*t, 1, "one").data());
  t->Insert(Record(*t, 2, "two").data());
  EXPECT_EQ(CodeOf([&] { t->Insert(Record(*t, 2, "again").data()); }), kEngKeyViolation);
  // Changing record 1's key to 2 collides too; changing it to 3 moves it.
  EXPECT_EQ(CodeOf([&] { t->Update(1, Record(*t, 2, "moved").data()); }), kEngKeyViolation);
  EXPECT_EQ(Lines(*t), (std::vector<std::string>{"1|one|0.00||1", "2|two|0.00||2"}));
  EXPECT_EQ(t->Update(1, Record(*t, 3, "three").data()), 2u);
  EXPECT_EQ(Lines(*t), (std::vector<std::string>{"2|two|0.00||2", "3|three|0.00||1"}));  // the serial stays
}

TEST_F(ParadoxTables, RandomChangesFollowAModelThroughReopenAndPack) {
  auto t = Make("MODEL.DB", true);
  std::map<int, std::string> model;
  std::mt19937 random(11);
  auto expected = [&] {
    std::vector<std::string> lines;
    for (auto &[id, name] : model) lines.push_back(std::to_string(id) + "|" + name);
    return lines;
  };
  auto actual = [&] {
    std::vector<std::string> lines;
    for (const std::string &line : Lines(*t)) lines.push_back(line.substr(0, line.find('|', line.find('|') + 1)));
    return lines;
  };
  for (int step = 0; step < 1500; ++step) {
    int id = int(random() % 300);
    std::string name = "v" + std::to_string(step);
    switch (random() % 4) {
      case 0: case 1:
        if (model.count(id)) {
          EXPECT_EQ(CodeOf([&] { t->Insert(Record(*t, id, name).data()); }), kEngKeyViolation);
        } else {
          t->Insert(Record(*t, id, name).data());
          model[id] = name;
        }
        break;
      case 2:
        if (!model.empty()) {
          uint32_t n = uint32_t(random() % model.size()) + 1;
          auto it = std::next(model.begin(), long(n - 1));
          int to = model.count(id) ? it->first : id;  // a free key moves it, a taken one keeps it
          t->Update(n, Record(*t, to, name).data());
          model.erase(it);
          model[to] = name;
        }
        break;
      case 3:
        if (!model.empty()) {
          uint32_t n = uint32_t(random() % model.size()) + 1;
          t->Delete(n);
          model.erase(std::next(model.begin(), long(n - 1)));
        }
        break;
    }
    if (step % 100 == 99) {
      ASSERT_EQ(actual(), expected()) << "step " << step;
      t.reset();
      t = Reopen("MODEL.DB");
    }
  }
  uint16_t blocksBefore = t->Header().fileBlocks;
  t->Pack();
  EXPECT_LE(t->Header().fileBlocks, blocksBefore);
  EXPECT_EQ(t->Header().fileBlocks, (model.size() + t->Header().RecordsPerBlock() - 1) / t->Header().RecordsPerBlock());
  t.reset();
  t = Reopen("MODEL.DB");
  EXPECT_EQ(actual(), expected());
}

TEST_F(ParadoxTables, HeapTablesAppendAndCloseGapsOnDelete) {
  auto t = Make("HEAP.DB", false);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(t->Insert(Record(*t, 100 - i, "h" + std::to_string(i)).data()), uint32_t(i + 1));
  t->Delete(1);
  t->Delete(10);
  ASSERT_EQ(t->RecordCount(), 38u);
  EXPECT_EQ(Line(*t, 1).substr(0, 6), "99|h1|");
  EXPECT_EQ(Line(*t, 9).substr(0, 6), "91|h9|");
  EXPECT_EQ(Line(*t, 10).substr(0, 7), "89|h11|");  // h10 went
  EXPECT_EQ(CodeOf([&] { t->Seek(Record(*t, 1, "").data(), nullptr); }), kEngNotApplicable);
  t->Pack();
  t.reset();
  t = Reopen("HEAP.DB");
  EXPECT_EQ(t->RecordCount(), 38u);
  EXPECT_EQ(Line(*t, 38).substr(0, 7), "61|h39|");
}

TEST_F(ParadoxTables, BookmarksFindTheirRecordAfterOtherChanges) {
  auto keyed = Make("MARKS.DB", true);
  for (int id = 100; id < 130; ++id) keyed->Insert(Record(*keyed, id, "k").data());
  std::vector<uint8_t> mark = keyed->Bookmark(5);  // id 104
  for (int id = 0; id < 20; ++id) keyed->Insert(Record(*keyed, id, "low").data());
  EXPECT_EQ(keyed->SequenceOf(mark), 25u);
  keyed->Delete(25);
  EXPECT_EQ(CodeOf([&] { keyed->SequenceOf(mark); }), kEngRecordGone);

  auto heap = Make("MARKH.DB", false);
  for (int id = 0; id < 5; ++id) heap->Insert(Record(*heap, id, "h").data());
  std::vector<uint8_t> last = heap->Bookmark(5);
  EXPECT_EQ(heap->SequenceOf(last), 5u);
  heap->Delete(1);
  EXPECT_EQ(CodeOf([&] { heap->SequenceOf(last); }), kEngRecordGone);  // sequence numbers are positions
}

TEST_F(ParadoxTables, BlobValuesOfEveryPlacementSurviveReopenAndReplacement) {
  auto t = Make("BLOBS.DB", true);
  // Empty, within the 20-byte leader, shared blocks, and blocks of their own.
  std::vector<size_t> sizes = {0, 20, 21, 100, 2047, 2048, 10000, 300};
  auto text = [](size_t n, char c) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char(c + i % 7);
    return s;
  };
  for (size_t i = 0; i < sizes.size(); ++i) t->Insert(Record(*t, int(i), "b", 0, text(sizes[i], 'a')).data());
  t.reset();
  t = Reopen("BLOBS.DB");
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::string line = Line(*t, uint32_t(i + 1));
    EXPECT_NE(line.find("|" + text(sizes[i], 'a') + "|"), std::string::npos) << "size " << sizes[i];
  }
  // Replacing values writes them anew; every other value stays readable.
  for (size_t i = 0; i < sizes.size(); i += 2)
    t->Update(uint32_t(i + 1), Record(*t, int(i), "b", 0, text(sizes[i] + 5, 'A')).data());
  t->Delete(2);
  t.reset();
  t = Reopen("BLOBS.DB");
  ASSERT_EQ(t->RecordCount(), sizes.size() - 1);
  for (uint32_t n = 1; n <= t->RecordCount(); ++n) {
    std::vector<uint8_t> r(t->Header().recordSize);
    t->ReadRecord(n, r.data());
    size_t i = size_t(PxGetInteger(t->Header().fields[0], r.data()));
    std::string want = i % 2 ? text(sizes[i], 'a') : text(sizes[i] + 5, 'A');
    std::vector<uint8_t> got = t->ReadBlob(t->Header().fields[5], r.data());
    EXPECT_EQ(std::string(got.begin(), got.end()), want) << "record with id " << i;
  }
}

TEST_F(ParadoxTables, AutoIncrementNumbersContinueAfterGivenValuesAndReopen) {
  auto t = Make("SERIAL.DB", false);
  const PxField serial = t->Header().fields[6];
  t->Insert(Record(*t, 1, "a").data());
  std::vector<uint8_t> given = Record(*t, 2, "b");
  PxPutInteger(serial, given.data(), 50);
  t->Insert(given.data());
  t.reset();
  t = Reopen("SERIAL.DB");
  t->Insert(Record(*t, 3, "c").data());
  std::vector<int64_t> serials;
  for (uint32_t n = 1; n <= 3; ++n) {
    std::vector<uint8_t> r(t->Header().recordSize);
    t->ReadRecord(n, r.data());
    serials.push_back(PxGetInteger(serial, r.data()));
  }
  EXPECT_EQ(serials, (std::vector<int64_t>{1, 50, 51}));
}

TEST_F(ParadoxTables, WritersAreExclusiveAndReadOnlyOpensRefuseChanges) {
  auto t = Make("ALONE.DB", true);
  t->Insert(Record(*t, 1, "x").data());
  // Other opens in this process share the writer; other families (as
  // another process's) are locked out.
  EXPECT_EQ(Reopen("ALONE.DB").get(), t.get());
  EXPECT_EQ(Reopen("ALONE.DB", true).get(), t.get());
  LockFamily other(temp_ / "ALONE.DB");
  EXPECT_NE(CodeOf([&] { other.OpenShared(0); }), kEngOk);
  ParadoxOpenRequest alone;
  alone.linuxPath = temp_ / "ALONE.DB";
  alone.exclusive = true;
  EXPECT_EQ(CodeOf([&] { ParadoxTable::Open(alone); }), kEngExclusiveImpossible);
  t.reset();
  auto reader = Reopen("ALONE.DB", true);
  EXPECT_EQ(CodeOf([&] { reader->Insert(Record(*reader, 2, "y").data()); }), kEngTableReadOnly);
  EXPECT_EQ(CodeOf([&] { reader->Delete(1); }), kEngTableReadOnly);
  EXPECT_EQ(reader->RecordCount(), 1u);
}

TEST_F(ParadoxTables, FamilyFilesWeDoNotKeepAllowReadingOnly) {
  Make("FAMILY.DB", true).reset();
  struct Case {
    const char *extension;
    bool refused;
  };
  for (const Case &c : {Case{"VAL", true}, Case{"X01", true}, Case{"y0f", false}, Case{"XG2", true}, Case{"XYZ", false},
                        Case{"TV", false}}) {
    std::string other = temp_ / (std::string("FAMILY.") + c.extension);
    std::ofstream(other) << "";
    EXPECT_EQ(CodeOf([&] { Reopen("FAMILY.DB"); }), c.refused ? kEngNotApplicable : kEngOk) << c.extension;
    EXPECT_EQ(CodeOf([&] { Reopen("FAMILY.DB", true); }), kEngOk) << c.extension;
    std::remove(other.c_str());
  }
}

// Each secondary index lists the records in the order of a sort of them by
// its fields and then the primary key, through random changes, reopens
// and a pack; dropping one deletes its files.
TEST_F(ParadoxTables, SecondaryIndexesFollowChangesAndAgreeWithASortOfTheRecords) {
  auto t = Make("SORTED.DB", true);
  struct Row {
    std::string name;
    double amount;
  };
  std::map<int, Row> model;
  auto add = [&](int id, const std::string &name, double amount) {
    t->Insert(Record(*t, id, name, amount).data());
    model[id] = {name, amount};
  };
  for (int id = 0; id < 40; ++id) add(id * 3, "N" + std::to_string(id % 7), double(id % 5) - 2);
  t->AddSecondary("NAME", {1});
  t->AddSecondary("ByAmount", {2, 1});
  auto check = [&](int step) {
    ASSERT_EQ(t->Secondaries().size(), 2u);
    std::vector<int> byName, byAmount;
    for (auto &[id, row] : model) byName.push_back(id), byAmount.push_back(id);
    std::sort(byName.begin(), byName.end(), [&](int a, int b) {
      return std::tie(model[a].name, a) < std::tie(model[b].name, b);
    });
    std::sort(byAmount.begin(), byAmount.end(), [&](int a, int b) {
      return std::tie(model[a].amount, model[a].name, a) < std::tie(model[b].amount, model[b].name, b);
    });
    for (auto [index, expected] : {std::pair{0, &byName}, std::pair{1, &byAmount}}) {
      PxSecondaryIndex &x = *t->Secondaries()[size_t(index)];
      std::vector<int> actual;
      std::vector<uint8_t> entry(x.Entries().Header().recordSize), record(t->Header().recordSize);
      for (uint32_t n = 1; n <= x.Entries().RecordCount(); ++n) {
        x.Entries().ReadRecord(n, entry.data());
        bool exact = false;
        uint32_t at = t->Seek(x.KeyRecordOf(entry.data()).data(), &exact);
        ASSERT_TRUE(exact) << "step " << step;
        t->ReadRecord(at, record.data());
        actual.push_back(int(PxGetInteger(t->Header().fields[0], record.data())));
      }
      EXPECT_EQ(actual, *expected) << x.Name() << " at step " << step;
    }
  };
  check(-1);
  std::mt19937 random(3);
  for (int step = 0; step < 600; ++step) {
    int id = int(random() % 200);
    std::string name = "N" + std::to_string(random() % 9);
    double amount = double(random() % 7) - 3;
    uint32_t n = model.empty() ? 0 : uint32_t(random() % model.size()) + 1;
    switch (random() % 3) {
      case 0:
        if (!model.count(id)) add(id, name, amount);
        break;
      case 1:
        if (n && !model.count(id)) {
          auto it = std::next(model.begin(), long(n - 1));
          t->Update(n, Record(*t, id, name, amount).data());
          model.erase(it);
          model[id] = {name, amount};
        }
        break;
      case 2:
        if (n) {
          t->Delete(n);
          model.erase(std::next(model.begin(), long(n - 1)));
        }
        break;
    }
    if (step % 150 == 149) {
      check(step);
      t.reset();
      t = Reopen("SORTED.DB");
    }
  }
  t->Pack();
  check(600);
  std::string composite = t->Secondaries()[1]->Path();
  EXPECT_NE(composite.find(".XG0"), std::string::npos);
  EXPECT_NE(t->Secondaries()[0]->Path().find(".X02"), std::string::npos);
  EXPECT_EQ(CodeOf([&] { t->AddSecondary("name", {3}); }), kEngIndexExists);
  t->DropSecondary(1);
  EXPECT_FALSE(std::ifstream(composite).good());
  EXPECT_FALSE(std::ifstream(PxTreePathOf(composite)).good());
  t.reset();
  t = Reopen("SORTED.DB");
  EXPECT_EQ(t->Secondaries().size(), 1u);
}

// A secondary index that does not list the table's records, whose fields
// are not the table's, or whose ordering flags cannot be, keeps the table
// closed and unchanged.
TEST_F(ParadoxTables, ADamagedSecondaryIndexIsRefusedAndLeftAsItWas) {
  {
    auto t = Make("HURT.DB", true);
    for (int id = 0; id < 30; ++id) t->Insert(Record(*t, id, "n" + std::to_string(id)).data());
    t->AddSecondary("NAME", {1});
  }
  std::string entries = temp_ / "HURT.X02";
  auto bytes = [](const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string original = bytes(entries);
  struct Damage {
    size_t offset;
    char value;
  };
  // The record count, a field type, the field count, an unknown index
  // flag, and more indexed fields than the entries' key.
  for (Damage d : {Damage{6, 0x05}, Damage{0x78, 0x02}, Damage{0x21, 0x09}, Damage{0x6C, 0x08}, Damage{0x6D, 0x09}}) {
    std::string hurt = original;
    hurt[d.offset] = d.value;
    std::ofstream(entries, std::ios::binary | std::ios::trunc) << hurt;
    EXPECT_EQ(CodeOf([&] { Reopen("HURT.DB"); }), kEngIndexDamaged) << d.offset;
    EXPECT_EQ(bytes(entries), hurt) << d.offset;
  }
}

}  // namespace
