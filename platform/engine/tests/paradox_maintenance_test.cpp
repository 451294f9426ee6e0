// Restructuring Paradox tables and moving their families, with the engine
// linked into the test so that its fault hook can be set: fields moved and
// added under a new primary key (records in the new key's order, duplicates
// in the key-violation table, secondary indexes and checks following their
// fields), an integrity link dropped and added, a failure at any step
// leaving every file as it was, passwords changed and removed, and copy,
// rename and delete carrying every file of the family.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/fault_points.h"
#include "platform/engine/tests/engine_on_directory.h"
#include "platform/win32/kernel/kernel_test_support.h"

namespace {

int g_maintenanceHits = 0, g_maintenanceFailAt = 0;

class ParadoxRestructure : public ::testing::Test {
 protected:
  struct Field {
    const char *name;
    uint16_t type;  // physical: 0x101 alpha, 0x102 number, 0x104 date, 0x10B long
    int16_t units;
  };

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngineOnDirectory(temp_.path(), db_));
  }
  void TearDown() override {
    SetFaultHook(nullptr);
    EXPECT_EQ(QriExit(), kEngOk);
  }

  static std::vector<EngineFieldDescriptor> Fields(const std::vector<Field> &fields) {
    std::vector<EngineFieldDescriptor> d(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      std::strcpy(d[i].name, fields[i].name);
      d[i].type = fields[i].type;
      d[i].units1 = fields[i].units;
    }
    return d;
  }

  static EngineIndexDescription Key(uint16_t fields) {
    EngineIndexDescription key{};
    key.primary = 1;
    key.keyFieldCount = fields;
    for (uint16_t k = 0; k < fields; ++k) key.keyFields[k] = uint16_t(k + 1);
    return key;
  }

  static EngineIndexDescription On(uint16_t field) {
    EngineIndexDescription x{};
    x.keyFieldCount = 1;
    x.keyFields[0] = field;
    return x;
  }

  ENGResult Create(const char *name, const std::vector<Field> &fields, std::vector<EngineIndexDescription> indexes,
                   const std::vector<EngineValidityCheck> &checks = {},
                   const std::vector<EngineReferentialIntegrity> &links = {}, const char *password = nullptr) {
    std::vector<EngineFieldDescriptor> d = Fields(fields);
    EngineTableDescriptor t{};
    std::strcpy(t.tableName, name);
    std::strcpy(t.driverType, "PARADOX");
    if (password) std::strcpy(t.password, password), t.protectedTable = 1;
    t.fieldCount = uint16_t(d.size());
    t.fields = d.data();
    t.indexCount = uint16_t(indexes.size());
    t.indexes = indexes.data();
    t.validityCheckCount = uint16_t(checks.size());
    t.validityChecks = checks.data();
    t.referentialCount = uint16_t(links.size());
    t.referentialLinks = links.data();
    return EngineCreateTable(db_, 0, &t);
  }

  ENGResult Open(const char *name, ENGHandle &c, uint16_t readOnly = 0) {
    return EngineOpenTableCursor(db_, name, "PARADOX", nullptr, nullptr, 0, readOnly, 0, 0, 0, nullptr, &c);
  }

  // Inserts a record of long and text values, by field number.
  ENGResult Insert(ENGHandle c, const std::map<int16_t, int32_t> &longs, const std::map<int16_t, std::string> &texts = {},
                   const std::map<int16_t, double> &numbers = {}) {
    std::vector<uint8_t> r(4096);
    EXPECT_EQ(EngineInitialiseRecordBuffer(c, r.data()), kEngOk);
    ENGResult put = kEngOk;
    for (const auto &[f, v] : longs) put = put ? put : EnginePutFieldValue(c, f, r.data(), &v);
    for (const auto &[f, v] : texts) put = put ? put : EnginePutFieldValue(c, f, r.data(), v.c_str());
    for (const auto &[f, v] : numbers) put = put ? put : EnginePutFieldValue(c, f, r.data(), &v);
    if (put) return put;
    return EngineInsertRecord(c, 0, r.data());
  }

  // The records in the order of the index named (none: the primary key),
  // each as "value|value|…" with blank values empty.
  std::vector<std::string> Rows(const char *table, const char *index = nullptr) {
    ENGHandle c = 0;
    EXPECT_EQ(Open(table, c, 1), kEngOk);
    if (!c) return {};
    if (index) {
      EXPECT_EQ(EngineSwitchCursorIndex(c, index, nullptr, 0, 0), kEngOk);
    }
    EngineCursorProperties p{};
    EXPECT_EQ(EngineGetCursorProperties(c, &p), kEngOk);
    std::vector<EngineFieldDescriptor> fields(p.fields);
    EXPECT_EQ(EngineGetFieldDescriptors(c, fields.data()), kEngOk);
    std::vector<std::string> rows;
    std::vector<uint8_t> r(p.recordSize);
    while (EngineFetchNextRecord(c, 0, r.data(), nullptr) == kEngOk) {
      std::string row;
      for (const EngineFieldDescriptor &f : fields) {
        char value[256] = {};
        uint16_t blank = 0;
        EXPECT_EQ(EngineGetFieldValue(c, int16_t(f.number), r.data(), value, &blank), kEngOk);
        std::string text;
        if (!blank && f.type == 0x10B) text = std::to_string(*reinterpret_cast<int32_t *>(value));
        else if (!blank && f.type == 0x102) text = std::to_string(int(*reinterpret_cast<double *>(value)));
        else if (!blank && f.type == 0x101) text = value;
        else if (!blank) text = "?";
        row += (row.empty() ? "" : "|") + text;
      }
      rows.push_back(row);
    }
    EXPECT_EQ(EngineCloseHandle(&c), kEngOk);
    return rows;
  }

  template <class Record>
  std::vector<Record> List(ENGResult (*open)(ENGHandle, const char *, const char *, ENGHandle *), const char *table) {
    ENGHandle list = 0;
    EXPECT_EQ(open(db_, table, "PARADOX", &list), kEngOk);
    std::vector<Record> out;
    Record r{};
    while (list && EngineFetchNextRecord(list, 0, &r, nullptr) == kEngOk) out.push_back(r);
    if (list) {
      EXPECT_EQ(EngineCloseHandle(&list), kEngOk);
    }
    return out;
  }
  std::vector<EngineReferentialIntegrity> Links(const char *table) {
    return List<EngineReferentialIntegrity>(&EngineOpenReferentialIntegrityListCursor, table);
  }

  // Every file of the directory and its bytes.
  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> files;
    for (const auto &e : std::filesystem::directory_iterator(temp_.path())) files[e.path().filename()] = TempDir::read(e.path());
    return files;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto &[name, bytes] : Files()) names.push_back(name);
    return names;
  }

  DriveMapFixture drives_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", nullptr};
  TempDir temp_;
  ENGHandle db_ = 0;
};

// A restructure descriptor of the table: fields with operations, and
// index, check and link operations when given.
struct Change {
  std::vector<EngineFieldDescriptor> fields;
  std::vector<uint32_t> fieldOps;
  std::vector<EngineIndexDescription> indexes;
  std::vector<uint32_t> indexOps;
  std::vector<EngineReferentialIntegrity> links;
  std::vector<uint32_t> linkOps;
  EngineTableDescriptor Descriptor(const char *table) {
    EngineTableDescriptor t{};
    std::strcpy(t.tableName, table);
    std::strcpy(t.driverType, "PARADOX");
    t.fieldCount = uint16_t(fields.size());
    t.fields = fields.data();
    t.fieldOperations = fieldOps.empty() ? nullptr : fieldOps.data();
    t.indexCount = uint16_t(indexes.size());
    t.indexes = indexes.data();
    t.indexOperations = indexOps.empty() ? nullptr : indexOps.data();
    t.referentialCount = uint16_t(links.size());
    t.referentialLinks = links.data();
    t.referentialOperations = linkOps.empty() ? nullptr : linkOps.data();
    return t;
  }
};

EngineFieldDescriptor Kept(uint16_t number) {
  EngineFieldDescriptor f{};
  f.number = number;
  return f;
}

// PEOPLE (ID key, NAME, AMOUNT) with an index on AMOUNT and a minimum
// check on it becomes (NAME key, AMOUNT, ID, new CITY): every record stays,
// in NAME order; the index and the check follow AMOUNT to field 2. Keyed
// on AMOUNT instead, the records whose amount repeats go to KEYVIOL.
TEST_F(ParadoxRestructure, FieldsMoveUnderANewKeyAndTheRecordsFollowIt) {
  EngineValidityCheck minimum{};
  minimum.field = 3;
  minimum.hasMinimum = 1;
  double zero = 0;
  std::memcpy(minimum.minimum, &zero, sizeof zero);
  ASSERT_EQ(Create("PEOPLE", {{"ID", 0x10B, 0}, {"NAME", 0x101, 12}, {"AMOUNT", 0x102, 0}}, {Key(1), On(3)}, {minimum}),
            kEngOk);
  ENGHandle c = 0;
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  std::vector<std::string> byName, byAmount;
  std::vector<std::pair<int, std::string>> amounts;
  for (int32_t id = 1; id <= 40; ++id) {
    char name[16];
    std::snprintf(name, sizeof name, "N%02d", id * 17 % 41);
    int amount = id * 7 % 13;
    ASSERT_EQ(Insert(c, {{1, id}}, {{2, name}}, {{3, double(amount)}}), kEngOk);
    byName.push_back(std::string(name) + "|" + std::to_string(amount) + "|" + std::to_string(id) + "|");
    amounts.emplace_back(amount, byName.back());
  }
  ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
  std::sort(byName.begin(), byName.end());
  std::sort(amounts.begin(), amounts.end());
  for (const auto &[amount, row] : amounts) byAmount.push_back(row);

  Change change;
  change.fields = {Kept(2), Kept(3), Kept(1), EngineFieldDescriptor{}};
  std::strcpy(change.fields[3].name, "CITY");
  change.fields[3].type = 0x101, change.fields[3].units1 = 10;
  change.fieldOps = {0, 0, 0, 1};
  EngineIndexDescription nameKey = Key(1);
  change.indexes = {nameKey};
  change.indexOps = {3};
  EngineTableDescriptor t = change.Descriptor("PEOPLE");
  ASSERT_EQ(EngineRestructureTable(db_, 1, &t, nullptr, nullptr, nullptr, 0), kEngOk);

  EXPECT_EQ(Rows("PEOPLE"), byName) << "every record, in the order of the new key";
  EXPECT_EQ(Rows("PEOPLE", "AMOUNT"), byAmount) << "the index follows its field";
  auto checks = List<EngineValidityCheck>(&EngineOpenValidityCheckListCursor, "PEOPLE");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].field, 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"PEOPLE.DB", "PEOPLE.PX", "PEOPLE.VAL", "PEOPLE.X02", "PEOPLE.Y02"}))
      << "the old family, scratch and backup files are gone";
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  EXPECT_EQ(Insert(c, {{3, 99}}, {{1, "N00"}}, {{2, -1.0}}), kEngBelowMinimum) << "the check holds on its new field";
  ASSERT_EQ(EngineCloseHandle(&c), kEngOk);

  // Keyed on AMOUNT (now field 2, moved first): 13 amounts, 27 repeats.
  change.fields = {Kept(2), Kept(1), Kept(3), Kept(4)};
  change.fieldOps = {0, 0, 0, 0};
  change.indexes = {Key(1)};
  t = change.Descriptor("PEOPLE");
  char keyViolations[261] = "";
  ASSERT_EQ(EngineRestructureTable(db_, 1, &t, nullptr, keyViolations, nullptr, 0), kEngOk);
  EXPECT_TRUE(std::string(keyViolations).ends_with("\\KEYVIOL.DB")) << keyViolations;
  std::vector<std::string> kept = Rows("PEOPLE"), set = Rows("KEYVIOL");
  EXPECT_EQ(kept.size(), 13u);
  EXPECT_EQ(set.size(), 27u);
  EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end(), [](const std::string &a, const std::string &b) {
    return std::stoi(a) < std::stoi(b);
  }));
}

// Save-as builds the new table beside the old one and leaves the old one as
// it was; what cannot be done is refused with every file unchanged: a
// table open elsewhere, a level other than 7, a key that does not lead, a
// secondary index on a table losing its key, a damaged table.
TEST_F(ParadoxRestructure, SaveAsAndRefusalsLeaveTheTableAsItWas) {
  ASSERT_EQ(Create("PEOPLE", {{"ID", 0x10B, 0}, {"NAME", 0x101, 12}}, {Key(1), On(2)}), kEngOk);
  ENGHandle c = 0;
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  for (auto [id, name] : {std::pair{2, "Bo"}, {1, "Cy"}}) ASSERT_EQ(Insert(c, {{1, id}}, {{2, name}}), kEngOk);
  std::map<std::string, std::string> before = Files();
  Change heap;
  heap.indexes = {Key(1)};
  heap.indexOps = {4};
  EngineTableDescriptor t = heap.Descriptor("PEOPLE");
  EXPECT_EQ(EngineRestructureTable(db_, 1, &t, nullptr, nullptr, nullptr, 0), kEngExclusiveImpossible) << "open elsewhere";
  ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
  before = Files();

  Change swap;
  swap.fields = {Kept(2), Kept(1)};
  swap.fieldOps = {0, 0};
  EngineFieldDescriptor level{};
  std::strcpy(level.name, "LEVEL");
  level.length = 2;
  struct Case {
    const char *what;
    EngineTableDescriptor descriptor;
    ENGResult expected;
  } cases[] = {
      {"a key that no longer leads", swap.Descriptor("PEOPLE"), kEngBadIndexDescriptor},
      {"a secondary index without a key", heap.Descriptor("PEOPLE"), kEngBadIndexDescriptor},
      {"level 4", Change{}.Descriptor("PEOPLE"), kEngNotApplicable},
  };
  cases[2].descriptor.optionCount = 1;
  cases[2].descriptor.options = &level;
  cases[2].descriptor.optionData = "4";
  for (Case &k : cases) {
    EXPECT_EQ(EngineRestructureTable(db_, 1, &k.descriptor, nullptr, nullptr, nullptr, 0), k.expected) << k.what;
    EXPECT_EQ(Files(), before) << k.what;
  }

  Change moved;
  moved.fields = {Kept(1), Kept(2), EngineFieldDescriptor{}};
  std::strcpy(moved.fields[2].name, "CITY");
  moved.fields[2].type = 0x101, moved.fields[2].units1 = 8;
  moved.fieldOps = {0, 0, 1};
  t = moved.Descriptor("PEOPLE");
  ASSERT_EQ(EngineRestructureTable(db_, 1, &t, "LATER", nullptr, nullptr, 0), kEngOk);
  EXPECT_EQ(Rows("LATER"), (std::vector<std::string>{"1|Cy|", "2|Bo|"}));
  EXPECT_EQ(Rows("LATER", "NAME"), (std::vector<std::string>{"2|Bo|", "1|Cy|"}));
  std::map<std::string, std::string> after = Files();
  for (const auto &[name, bytes] : before) EXPECT_TRUE(after[name] == bytes) << name << " changed by a save-as";

  std::string damaged = before["PEOPLE.DB"];
  damaged[5] = 9;  // the block size code
  temp_.write("PEOPLE.DB", damaged);
  before = Files();
  t = moved.Descriptor("PEOPLE");
  EXPECT_EQ(EngineRestructureTable(db_, 1, &t, nullptr, nullptr, nullptr, 0), kEngNotATableOfDriver);
  EXPECT_EQ(Files(), before) << "nothing written";
}

// DETAILS.CUST refers to MASTERS.ID. A restructure of DETAILS that adds a
// field and drops the link changes DETAILS and the .VAL of MASTERS under one
// journal: failed at each of its steps in turn, it leaves every file of the
// directory byte for byte as it was; once it passes, the link is gone from
// both tables, and a restructure adding it back restores it.
TEST_F(ParadoxRestructure, ALinkDroppedThroughRestructureAndAFailureAtAnyStep) {
  ASSERT_EQ(Create("MASTERS", {{"ID", 0x10B, 0}, {"NAME", 0x101, 10}}, {Key(1)}), kEngOk);
  EngineReferentialIntegrity link{};
  std::strcpy(link.ruleName, "Owner");
  link.type = 1;
  std::strcpy(link.otherTable, "MASTERS.DB");
  link.fieldCount = 1;
  link.fields[0] = 2;
  link.otherFields[0] = 1;
  ASSERT_EQ(Create("DETAILS", {{"NO", 0x10B, 0}, {"CUST", 0x10B, 0}, {"NOTE", 0x101, 10}}, {Key(1), On(2)}, {}, {link}),
            kEngOk);
  ENGHandle m = 0, d = 0;
  ASSERT_EQ(Open("MASTERS", m), kEngOk);
  ASSERT_EQ(Insert(m, {{1, 1}}), kEngOk);
  ASSERT_EQ(Insert(m, {{1, 2}}), kEngOk);
  ASSERT_EQ(EngineCloseHandle(&m), kEngOk);
  ASSERT_EQ(Open("DETAILS", d), kEngOk);
  for (auto [no, cust] : {std::pair{10, 1}, {11, 2}, {12, 1}}) ASSERT_EQ(Insert(d, {{1, no}, {2, cust}}, {{3, "n"}}), kEngOk);
  ASSERT_EQ(EngineCloseHandle(&d), kEngOk);
  std::map<std::string, std::string> before = Files();

  Change change;
  change.fields = {Kept(1), EngineFieldDescriptor{}, Kept(2), Kept(3)};  // WHEN goes second: CUST moves to 3
  std::strcpy(change.fields[1].name, "WHEN");
  change.fields[1].type = 0x104;
  change.fieldOps = {0, 1, 0, 0};
  change.links = {link};
  change.linkOps = {4};
  int k = 1;
  for (;; ++k) {
    g_maintenanceHits = 0;
    g_maintenanceFailAt = k;
    SetFaultHook([](const char *) {
      if (++g_maintenanceHits == g_maintenanceFailAt) Fail(kEngDiskFull);
    });
    EngineTableDescriptor t = change.Descriptor("DETAILS");
    ENGResult result = EngineRestructureTable(db_, 1, &t, nullptr, nullptr, nullptr, 0);
    SetFaultHook(nullptr);
    if (result == kEngOk) break;
    EXPECT_EQ(Files(), before) << "a failure at step " << k << " (" << result << ")";
    ASSERT_LT(k, 200);
  }
  EXPECT_GE(k, 14) << "the create, the moves, the .VAL files, the journal and every rename were each failed once";
  EXPECT_TRUE(Links("DETAILS").empty());
  EXPECT_TRUE(Links("MASTERS").empty());
  EXPECT_EQ(Rows("DETAILS", "CUST"), (std::vector<std::string>{"10||1|n", "12||1|n", "11||2|n"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"DETAILS.DB", "DETAILS.PX", "DETAILS.X03", "DETAILS.Y03", "MASTERS.DB",
                                               "MASTERS.PX"}));

  // Added back through a restructure (CUST is field 3 now), both tables list it.
  link.fields[0] = 3;
  change = Change{};
  change.links = {link};
  change.linkOps = {1};
  EngineTableDescriptor t = change.Descriptor("DETAILS");
  ASSERT_EQ(EngineRestructureTable(db_, 1, &t, nullptr, nullptr, nullptr, 0), kEngOk);
  ASSERT_EQ(Links("DETAILS").size(), 1u);
  ASSERT_EQ(Links("MASTERS").size(), 1u);
  EXPECT_EQ(int(Links("MASTERS")[0].otherFields[0]), 3) << "the master names the field's new number";
  ASSERT_EQ(Open("DETAILS", d), kEngOk);
  EXPECT_EQ(Insert(d, {{1, 13}, {3, 9}}), kEngMasterRecordMissing);
  ASSERT_EQ(EngineCloseHandle(&d), kEngOk);
}

// A new password replaces the old one; a pack keeps the protection; a
// descriptor that names only the table removes it.
TEST_F(ParadoxRestructure, APasswordIsChangedKeptAndRemoved) {
  ASSERT_EQ(EngineAddPasswordCurrentSession("s3cret"), kEngOk);
  ASSERT_EQ(Create("PRIVATE", {{"ID", 0x10B, 0}, {"NAME", 0x101, 10}}, {Key(1)}, {}, {}, "s3cret"), kEngOk);
  ENGHandle c = 0;
  ASSERT_EQ(Open("PRIVATE", c), kEngOk);
  ASSERT_EQ(Insert(c, {{1, 7}}, {{2, "Ann"}}), kEngOk);
  ASSERT_EQ(EngineCloseHandle(&c), kEngOk);

  EngineTableDescriptor t{};
  std::strcpy(t.tableName, "PRIVATE");
  std::strcpy(t.driverType, "PARADOX");
  std::strcpy(t.password, "n3w");
  t.protectedTable = 1;
  ASSERT_EQ(EngineRestructureTable(db_, 1, &t, nullptr, nullptr, nullptr, 0), kEngOk);
  EXPECT_EQ(Open("PRIVATE", c), kEngPasswordRequired) << "the old password no longer opens it";
  ASSERT_EQ(EngineAddPasswordCurrentSession("n3w"), kEngOk);
  EXPECT_EQ(Rows("PRIVATE"), (std::vector<std::string>{"7|Ann"}));

  t = EngineTableDescriptor{};
  std::strcpy(t.tableName, "PRIVATE.DB");
  t.packFlag = 1;
  ASSERT_EQ(EngineRestructureTable(db_, 1, &t, nullptr, nullptr, nullptr, 0), kEngOk);
  ASSERT_EQ(EngineRemovePasswordFromCurrentSession("n3w"), kEngOk);
  EXPECT_EQ(Open("PRIVATE", c), kEngPasswordRequired) << "a pack keeps the protection";

  ASSERT_EQ(EngineAddPasswordCurrentSession("n3w"), kEngOk);
  t = EngineTableDescriptor{};
  std::strcpy(t.tableName, "PRIVATE.DB");
  ASSERT_EQ(EngineRestructureTable(db_, 1, &t, nullptr, nullptr, nullptr, 0), kEngOk);
  ASSERT_EQ(EngineRemovePasswordFromCurrentSession("n3w"), kEngOk);
  ASSERT_EQ(EngineRemovePasswordFromCurrentSession("s3cret"), kEngOk);
  EXPECT_EQ(Rows("PRIVATE"), (std::vector<std::string>{"7|Ann"})) << "no password needed any more";
}

// The primary key through the index operations: 236 without names drops
// it (a heap table takes a repeated value), 235 with a primary description
// makes it again over two fields, and over one field sends the repeat to
// the key-violation table; the cursor stays usable before its first record.
TEST_F(ParadoxRestructure, ThePrimaryKeyChangesThroughTheIndexOperations) {
  ASSERT_EQ(Create("PAIRS", {{"A", 0x10B, 0}, {"B", 0x10B, 0}}, {Key(1)}), kEngOk);
  ENGHandle c = 0, other = 0;
  ASSERT_EQ(Open("PAIRS", c), kEngOk);
  for (auto [a, b] : {std::pair{3, 1}, {1, 7}, {2, 5}}) ASSERT_EQ(Insert(c, {{1, a}, {2, b}}), kEngOk);
  EXPECT_EQ(Insert(c, {{1, 1}, {2, 2}}), kEngKeyViolation);
  ASSERT_EQ(Open("PAIRS", other, 1), kEngOk);
  EXPECT_EQ(EngineDeleteIndex(db_, c, nullptr, nullptr, nullptr, nullptr, 0, 0), kEngExclusiveImpossible);
  ASSERT_EQ(EngineCloseHandle(&other), kEngOk);

  ASSERT_EQ(EngineDeleteIndex(db_, c, nullptr, nullptr, nullptr, nullptr, 0, 0), kEngOk);
  EXPECT_EQ(Insert(c, {{1, 1}, {2, 2}}), kEngOk) << "a heap table takes the repeat";
  EngineIndexDescription both = Key(2);
  ASSERT_EQ(EngineAddIndex(db_, c, nullptr, nullptr, &both, nullptr, 0), kEngOk);
  std::vector<uint8_t> r(64);
  int32_t first = 0;
  uint16_t blank = 0;
  ASSERT_EQ(EngineFetchNextRecord(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(EngineGetFieldValue(c, 2, r.data(), &first, &blank), kEngOk);
  EXPECT_EQ(first, 2) << "the cursor is before (1, 2), the first record in the new order";
  ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
  EXPECT_EQ(Rows("PAIRS"), (std::vector<std::string>{"1|2", "1|7", "2|5", "3|1"}));

  char keyViolations[261] = "";
  EngineIndexDescription one = Key(1);
  ASSERT_EQ(EngineAddIndex(db_, 0, "PAIRS", "PARADOX", &one, keyViolations, 0), kEngOk);
  EXPECT_EQ(Rows("PAIRS"), (std::vector<std::string>{"1|2", "2|5", "3|1"}));
  EXPECT_EQ(Rows("KEYVIOL"), (std::vector<std::string>{"1|7"}));
}

// PEOPLE with a memo, a secondary index and a check has six files; copy,
// rename and delete carry them all, and the copy's header names the copy.
// A table in an integrity link is neither renamed nor deleted, and its
// copy keeps the checks but not the link (its partner does not know it).
TEST_F(ParadoxRestructure, CopyRenameAndDeleteCarryTheWholeFamily) {
  EngineValidityCheck required{};
  required.field = 2;
  required.required = 1;
  ASSERT_EQ(Create("PEOPLE", {{"ID", 0x10B, 0}, {"NAME", 0x101, 12}, {"NOTE", 0x106, 10}}, {Key(1), On(2)}, {required}),
            kEngOk);
  ENGHandle c = 0;
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  for (auto [id, name] : {std::pair{3, "Cy"}, {1, "Bo"}, {2, "Al"}}) ASSERT_EQ(Insert(c, {{1, id}}, {{2, name}}), kEngOk);
  ASSERT_EQ(EngineCloseHandle(&c), kEngOk);
  auto family = [&](const char *table) {
    std::vector<std::string> members;
    for (const EngineFamilyListRecord &r : List<EngineFamilyListRecord>(&EngineOpenTableFamilyListCursor, table)) {
      std::string name = r.fileName;
      members.push_back(name.substr(name.find_last_of('\\') + 1) + ":" + std::to_string(r.memberKind));
    }
    return members;
  };
  EXPECT_EQ(family("PEOPLE"), (std::vector<std::string>{"PEOPLE.DB:1", "PEOPLE.MB:2", "PEOPLE.PX:8", "PEOPLE.VAL:16",
                                                         "PEOPLE.X02:32", "PEOPLE.Y02:32"}));
  std::vector<std::string> byName = Rows("PEOPLE", "NAME");
  ASSERT_EQ(byName, (std::vector<std::string>{"2|Al|", "1|Bo|", "3|Cy|"}));

  ASSERT_EQ(EngineCopyTable(db_, 0, "PEOPLE", "PARADOX", "STAFF"), kEngOk);
  EXPECT_EQ(family("STAFF").size(), 6u);
  EXPECT_EQ(Rows("STAFF", "NAME"), byName);
  EXPECT_NE(Files()["STAFF.DB"].find("STAFF.DB"), std::string::npos) << "the copy's header names the copy";
  EXPECT_EQ(EngineCopyTable(db_, 0, "PEOPLE", "PARADOX", "STAFF"), kEngTableExists);

  ASSERT_EQ(EngineRenameTable(db_, "STAFF", "PARADOX", "CREW"), kEngOk);
  EXPECT_EQ(Rows("CREW", "NAME"), byName);
  EXPECT_EQ(List<EngineValidityCheck>(&EngineOpenValidityCheckListCursor, "CREW").size(), 1u);
  ASSERT_EQ(EngineDeleteTable(db_, "CREW", "PARADOX"), kEngOk);
  ASSERT_EQ(EngineDeleteTable(db_, "PEOPLE", "PARADOX"), kEngOk);
  EXPECT_TRUE(Names().empty()) << "no file of either family is left";

  ASSERT_EQ(Create("MASTERS", {{"ID", 0x10B, 0}}, {Key(1)}), kEngOk);
  EngineReferentialIntegrity link{};
  std::strcpy(link.ruleName, "Owner");
  link.type = 1;
  std::strcpy(link.otherTable, "MASTERS.DB");
  link.fieldCount = 1;
  link.fields[0] = 2;
  link.otherFields[0] = 1;
  ASSERT_EQ(Create("DETAILS", {{"NO", 0x10B, 0}, {"CUST", 0x10B, 0}}, {Key(1)}, {required}, {link}), kEngOk);
  EXPECT_EQ(EngineRenameTable(db_, "DETAILS", "PARADOX", "ORDERS"), kEngNotApplicable);
  EXPECT_EQ(EngineDeleteTable(db_, "MASTERS", "PARADOX"), kEngNotApplicable);
  ASSERT_EQ(EngineCopyTable(db_, 0, "DETAILS", "PARADOX", "ORDERS"), kEngOk);
  EXPECT_TRUE(Links("ORDERS").empty());
  EXPECT_EQ(List<EngineValidityCheck>(&EngineOpenValidityCheckListCursor, "ORDERS").size(), 1u);
  EXPECT_EQ(Links("MASTERS").size(), 1u);
}

}  // namespace
