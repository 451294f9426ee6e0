// Validity checks, integrity links and passwords of Paradox tables through
// the library: values refused through 224 and at insert, defaults in a new
// record buffer, the check and link lists (38, 39, 1098), damaged and
// foreign .VAL files, a link's restrict and cascade rules with its add/drop
// round trip, and a protected table that opens only with its password.
#include <fstream>
#include <iterator>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/tests/koral_fixture.h"

namespace {

class ParadoxChecks : public KoralTables {
 protected:
  struct Field {
    const char *name;
    uint16_t type;
    int16_t units;
  };

  ENGResult CreateTable(const char *name, const std::vector<Field> &fields, uint16_t keyFields,
                        const std::vector<EngineValidityCheck> &checks = {},
                        const std::vector<EngineReferentialIntegrity> &links = {}, const char *password = nullptr,
                        const std::vector<EngineIndexDescription> &secondary = {}) {
    std::vector<EngineFieldDescriptor> d(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      std::strcpy(d[i].name, fields[i].name);
      d[i].type = fields[i].type;
      d[i].units1 = fields[i].units;
    }
    EngineIndexDescription key{};
    key.primary = 1;
    key.keyFieldCount = keyFields;
    for (uint16_t k = 0; k < keyFields; ++k) key.keyFields[k] = uint16_t(k + 1);
    std::vector<EngineIndexDescription> indexes{key};
    indexes.insert(indexes.end(), secondary.begin(), secondary.end());
    EngineTableDescriptor t{};
    if (password) {
      std::strcpy(t.password, password);
      t.protectedTable = 1;
    }
    std::strcpy(t.tableName, name);
    std::strcpy(t.driverType, "PARADOX");
    t.fieldCount = uint16_t(d.size());
    t.fields = d.data();
    t.indexCount = uint16_t(indexes.size() - (keyFields ? 0 : 1));
    t.indexes = keyFields ? indexes.data() : indexes.data() + 1;
    t.validityCheckCount = uint16_t(checks.size());
    t.validityChecks = checks.data();
    t.referentialCount = uint16_t(links.size());
    t.referentialLinks = links.data();
    return ENG_OP(EngineCreateTable)(db_, 0, &t);
  }

  ENGHandle OpenTable(const char *name, uint16_t readOnly = 0) {
    ENGHandle c = 0;
    EXPECT_EQ(ENG_OP(EngineOpenTableCursor)(db_, name, "PARADOX", nullptr, nullptr, 0, readOnly, 0, 0, 0, nullptr, &c),
              kEngOk);
    return c;
  }

  template <class Value>
  ENGResult Put(ENGHandle c, std::vector<uint8_t> &r, int16_t field, const Value *value) {
    return ENG_OP(EnginePutFieldValue)(c, field, r.data(), value);
  }

  // The records of a list of a table (38 or 39, which take the same arguments).
  template <class Record>
  std::vector<Record> List(uint32_t ordinal, const char *table) {
    ENGHandle list = 0;
    EXPECT_EQ(Op<decltype(EngineOpenValidityCheckListCursor)>(ordinal)(db_, table, "PARADOX", &list), kEngOk);
    std::vector<Record> out;
    Record r{};
    while (ENG_OP(EngineFetchNextRecord)(list, 0, &r, nullptr) == kEngOk) out.push_back(r);
    EXPECT_EQ(ENG_OP(EngineCloseHandle)(&list), kEngOk);
    return out;
  }

  std::vector<int32_t> Longs(ENGHandle c, int16_t field) {
    std::vector<int32_t> out;
    std::vector<uint8_t> r = Blank(c);
    EXPECT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
    while (ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr) == kEngOk) {
      int32_t v = 0;
      EXPECT_EQ(ENG_OP(EngineGetFieldValue)(c, field, r.data(), &v, nullptr), kEngOk);
      out.push_back(v);
    }
    return out;
  }

  static std::string Bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

EngineValidityCheck Check(uint16_t field) {
  EngineValidityCheck c{};
  c.field = field;
  return c;
}

template <class Value>
void SetValue(char (&slot)[256], uint16_t &flag, const Value &value) {
  std::memcpy(slot, &value, sizeof value);
  flag = 1;
}

// ACCOUNTS: ID long (key), NAME A20 (required, looked up in NAMES),
// BALANCE number (0 to 1000, default 10), OPENED date (default today).
class AccountChecks : public ParadoxChecks {
 protected:
  void SetUp() override {
    ParadoxChecks::SetUp();
    ASSERT_EQ(CreateTable("NAMES", {{"NAME", 0x101, 20}}, 1), kEngOk);
    ENGHandle names = OpenTable("NAMES");
    for (const char *n : {"Ann", "Bo"}) {
      std::vector<uint8_t> r = Blank(names);
      ASSERT_EQ(Put(names, r, 1, n), kEngOk);
      ASSERT_EQ(ENG_OP(EngineInsertRecord)(names, 0, r.data()), kEngOk);
    }
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&names), kEngOk);
    EngineValidityCheck name = Check(2), balance = Check(3), opened = Check(4);
    name.required = 1;
    std::strcpy(name.lookupTable, "NAMES.DB");
    name.lookupType = 1;
    std::strcpy(name.picture, "&*?");
    SetValue(balance.minimum, balance.hasMinimum, 0.0);
    SetValue(balance.maximum, balance.hasMaximum, 1000.0);
    SetValue(balance.defaultValue, balance.hasDefault, 10.0);
    opened.hasDefault = 2;
    ASSERT_EQ(CreateTable("ACCOUNTS", {{"ID", 0x10B, 0}, {"NAME", 0x101, 20}, {"BALANCE", 0x102, 0}, {"OPENED", 0x104, 0}},
                          1, {name, balance, opened}),
              kEngOk);
  }
};

TEST_F(AccountChecks, ValuesAreCheckedThrough224AndAtInsert) {
  ENGHandle c = OpenTable("ACCOUNTS");
  struct Case {
    int16_t field;
    const void *value;
    ENGResult expected;
  };
  const double below = -0.5, above = 1000.5, inside = 1000, zero = 0;
  for (const Case &k : {Case{3, &below, kEngBelowMinimum}, Case{3, &above, kEngAboveMaximum}, Case{3, &inside, kEngOk},
                        Case{3, &zero, kEngOk}, Case{3, nullptr, kEngOk}, Case{2, nullptr, kEngRequiredField},
                        Case{2, "Zed", kEngNotInLookupTable}, Case{2, "Bo", kEngOk}, Case{1, nullptr, kEngOk}}) {
    uint16_t flag = 7;
    EXPECT_EQ(ENG_OP(EngineOrdinal224)(c, k.field, k.value, &flag), k.expected) << k.field;
  }
  // A new buffer holds the defaults; inserts answer for every field.
  std::vector<uint8_t> r = Blank(c);
  double balance = 0;
  int32_t opened = 0;
  ASSERT_EQ(ENG_OP(EngineGetFieldValue)(c, 3, r.data(), &balance, nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineGetFieldValue)(c, 4, r.data(), &opened, nullptr), kEngOk);
  EXPECT_EQ(balance, 10.0);
  EXPECT_GT(opened, 738000);  // a day of this century
  int32_t id = 1;
  ASSERT_EQ(Put(c, r, 1, &id), kEngOk);
  EXPECT_EQ(ENG_OP(EngineInsertRecord)(c, 0, r.data()), kEngRequiredField);
  ASSERT_EQ(Put(c, r, 2, "Ann"), kEngOk);
  ASSERT_EQ(Put(c, r, 3, &above), kEngOk);
  EXPECT_EQ(ENG_OP(EngineInsertRecord)(c, 0, r.data()), kEngAboveMaximum);
  ASSERT_EQ(Put(c, r, 3, &inside), kEngOk);
  ASSERT_EQ(ENG_OP(EngineInsertRecord)(c, 0, r.data()), kEngOk);
  ASSERT_EQ(Put(c, r, 3, &below), kEngOk);
  EXPECT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngBelowMinimum);
  EXPECT_EQ(Longs(c, 1), std::vector<int32_t>{1});
  // What the cursor and the lists tell.
  EngineCursorProperties p{};
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(c, &p), kEngOk);
  EXPECT_EQ(int(p.validityChecks), 3);
  EngineFieldDescriptor d[4];
  ASSERT_EQ(ENG_OP(EngineGetFieldDescriptors)(c, d), kEngOk);
  EXPECT_EQ(int(d[0].checkState), 0);
  EXPECT_EQ(int(d[1].checkState), 1);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  auto checks = List<EngineValidityCheck>(kOrdEngineOpenValidityCheckListCursor, "ACCOUNTS");
  ASSERT_EQ(checks.size(), 3u);
  EXPECT_EQ(int(checks[0].field), 2);
  EXPECT_STREQ(checks[0].lookupTable, "NAMES.DB");
  EXPECT_STREQ(checks[0].picture, "&*?");
  double maximum = 0;
  std::memcpy(&maximum, checks[1].maximum, sizeof maximum);
  EXPECT_EQ(maximum, 1000.0);
  EXPECT_EQ(int(checks[2].hasDefault), 2);
  EXPECT_TRUE(List<EngineValidityCheck>(kOrdEngineOpenValidityCheckListCursor, "NAMES").empty());
}

// A .VAL of our layout that contradicts itself keeps the table closed and
// is left as it was; one of another layout lets the table open for
// reading only.
TEST_F(AccountChecks, DamagedOrForeignValidityFiles) {
  std::string val = Path("ACCOUNTS.VAL");
  const std::string original = Bytes(val);
  struct Damage {
    size_t offset;
    char value;
    ENGResult writable, readOnly;
  };
  for (Damage d : {Damage{8, 9, kEngNotATableOfDriver, kEngNotATableOfDriver},       // check count
                   Damage{16, 9, kEngNotATableOfDriver, kEngNotATableOfDriver},      // a check's field
                   Damage{16 + 8, 7, kEngNotATableOfDriver, kEngNotATableOfDriver},  // has-default flag
                   Damage{0, 'X', kEngNotApplicable, kEngOk}}) {                      // another layout
    std::string hurt = original;
    hurt[d.offset] = d.value;
    std::ofstream(val, std::ios::binary | std::ios::trunc) << hurt;
    ENGHandle c = 0;
    EXPECT_EQ(ENG_OP(EngineOpenTableCursor)(db_, "ACCOUNTS", "PARADOX", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c),
              d.writable)
        << d.offset;
    ENGHandle reader = 0;
    EXPECT_EQ(ENG_OP(EngineOpenTableCursor)(db_, "ACCOUNTS", "PARADOX", nullptr, nullptr, 0, 1, 0, 0, 0, nullptr, &reader),
              d.readOnly)
        << d.offset;
    if (reader) ENG_OP(EngineCloseHandle)(&reader);
    EXPECT_EQ(Bytes(val), hurt) << d.offset;
  }
}

// DETAILS.CUST refers to MASTERS.ID: a detail needs its master, a master
// with details cannot go (delete restricted), and a master's new key goes
// to its details (modify cascades). Dropping the link frees both tables.
TEST_F(ParadoxChecks, AnIntegrityLinkIsEnforcedAndRoundTrips) {
  ASSERT_EQ(CreateTable("MASTERS", {{"ID", 0x10B, 0}, {"NAME", 0x101, 10}}, 1), kEngOk);
  ENGHandle m = OpenTable("MASTERS");
  for (int32_t id : {1, 2}) {
    std::vector<uint8_t> r = Blank(m);
    ASSERT_EQ(Put(m, r, 1, &id), kEngOk);
    ASSERT_EQ(ENG_OP(EngineInsertRecord)(m, 0, r.data()), kEngOk);
  }
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&m), kEngOk);
  EngineReferentialIntegrity link{};
  std::strcpy(link.ruleName, "Owner");
  link.type = 1;
  std::strcpy(link.otherTable, "MASTERS.DB");
  link.modifyRule = 1;
  link.fieldCount = 1;
  link.fields[0] = 2;
  link.otherFields[0] = 1;
  ASSERT_EQ(CreateTable("DETAILS", {{"NO", 0x10B, 0}, {"CUST", 0x10B, 0}}, 1, {}, {link}), kEngOk);
  auto links = [&](const char *table) {
    return List<EngineReferentialIntegrity>(kOrdEngineOpenReferentialIntegrityListCursor, table);
  };
  ASSERT_EQ(links("DETAILS").size(), 1u);
  ASSERT_EQ(links("MASTERS").size(), 1u);
  EXPECT_EQ(int(links("MASTERS")[0].type), 0);
  EXPECT_STREQ(links("MASTERS")[0].otherTable, "DETAILS.DB");
  EXPECT_EQ(int(links("MASTERS")[0].modifyRule), 1);

  ENGHandle d = OpenTable("DETAILS");
  m = OpenTable("MASTERS");  // both open in one session, as a form has them
  EngineReferentialIntegrity seen{};
  ASSERT_EQ(ENG_OP(EngineOrdinal1098)(d, 1, &seen), kEngOk);
  EXPECT_STREQ(seen.ruleName, "Owner");
  EXPECT_EQ(ENG_OP(EngineOrdinal1098)(d, 2, &seen), kEngNotApplicable);
  auto detail = [&](int32_t no, const int32_t *cust) {
    std::vector<uint8_t> r = Blank(d);
    EXPECT_EQ(Put(d, r, 1, &no), kEngOk);
    EXPECT_EQ(Put(d, r, 2, cust), kEngOk);
    return ENG_OP(EngineInsertRecord)(d, 0, r.data());
  };
  const int32_t one = 1, nine = 9;
  EXPECT_EQ(detail(10, &nine), kEngMasterRecordMissing);
  EXPECT_EQ(detail(11, &one), kEngOk);
  EXPECT_EQ(detail(12, nullptr), kEngOk);  // no master named
  std::vector<uint8_t> r = Blank(m);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(m), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(m, 0, r.data(), nullptr), kEngOk);  // ID 1
  EXPECT_EQ(ENG_OP(EngineDeleteRecord)(m, nullptr), kEngDetailRecordsExist);
  const int32_t five = 5;
  ASSERT_EQ(Put(m, r, 1, &five), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(m, r.data(), 0), kEngOk);
  EXPECT_EQ(Longs(d, 2), (std::vector<int32_t>{5, 0}));
  EXPECT_EQ(Longs(m, 1), (std::vector<int32_t>{2, 5}));
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&d), kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&m), kEngOk);

  // Dropped through a restructure of the detail table, the link is gone
  // from both tables and binds nothing.
  auto restructure = [&](uint32_t operation, const char *rule) {
    EngineReferentialIntegrity named = link;
    std::strcpy(named.ruleName, rule);
    EngineTableDescriptor t{};
    std::strcpy(t.tableName, "DETAILS");
    std::strcpy(t.driverType, "PARADOX");
    t.referentialCount = 1;
    t.referentialOperations = &operation;
    t.referentialLinks = &named;
    return ENG_OP(EngineRestructureTable)(db_, 1, &t, nullptr, nullptr, nullptr, 0);
  };
  EXPECT_EQ(restructure(4, "Nobody"), kEngNotApplicable);
  ASSERT_EQ(restructure(4, "owner"), kEngOk);
  EXPECT_TRUE(links("DETAILS").empty());
  EXPECT_TRUE(links("MASTERS").empty());
  d = OpenTable("DETAILS");
  EXPECT_EQ(detail(13, &nine), kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&d), kEngOk);
  // Added again, it finds the detail without a master and refuses.
  EXPECT_EQ(restructure(1, "Owner"), kEngMasterRecordMissing);
  EXPECT_TRUE(links("DETAILS").empty());
  EXPECT_TRUE(links("MASTERS").empty());
}

// A protected table opens only once its password is in the session's
// list; its files (table, primary and secondary index, BLOB and validity
// file) hold no plaintext; 63 takes it for the session alone and 64 lets it go.
TEST_F(ParadoxChecks, AProtectedTableOpensOnlyWithItsPassword) {
  EngineIndexDescription byName{};
  byName.keyFieldCount = 1;
  byName.keyFields[0] = 2;
  EngineValidityCheck lowest{};  // its value is plaintext the .VAL must not show
  lowest.field = 2;
  lowest.hasMinimum = 1;
  std::strcpy(lowest.minimum, "PLAINTEXT-MARKER-0");
  ASSERT_EQ(CreateTable("PRIVATE", {{"ID", 0x10B, 0}, {"NAME", 0x101, 30}, {"NOTE", 0x106, 10}}, 1, {lowest}, {},
                        "s3cret", {byName}),
            kEngOk);
  ENGHandle c = 0;
  auto open = [&] {
    return ENG_OP(EngineOpenTableCursor)(db_, "PRIVATE", "PARADOX", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &c);
  };
  EXPECT_EQ(open(), kEngPasswordRequired);
  ASSERT_EQ(ENG_OP(EngineAddPasswordCurrentSession)("wrong"), kEngOk);
  EXPECT_EQ(open(), kEngPasswordRequired);
  ASSERT_EQ(ENG_OP(EngineAddPasswordCurrentSession)("s3cret"), kEngOk);
  ASSERT_EQ(open(), kEngOk);
  const std::string marker = "PLAINTEXT-MARKER-";
  for (int32_t id = 1; id <= 60; ++id) {
    std::vector<uint8_t> r = Blank(c);
    std::string name = marker + std::to_string(100 - id);
    ASSERT_EQ(Put(c, r, 1, &id), kEngOk);
    ASSERT_EQ(Put(c, r, 2, name.c_str()), kEngOk);
    // Memo texts in shared blocks and in blocks of their own.
    std::string note = marker + std::string(size_t(id % 3 ? 40 : 3000), char('a' + id % 26));
    ASSERT_EQ(ENG_OP(EngineOpenBLOBField)(c, r.data(), 3, 0), kEngOk);
    ASSERT_EQ(ENG_OP(EngineWriteBLOBBytes)(c, r.data(), 3, 0, uint32_t(note.size()), note.data()), kEngOk);
    ASSERT_EQ(ENG_OP(EngineInsertRecord)(c, 0, r.data()), kEngOk);
    ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(c, r.data(), 3), kEngOk);
  }
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  for (const char *file : {"PRIVATE.DB", "PRIVATE.PX", "PRIVATE.X02", "PRIVATE.Y02", "PRIVATE.MB", "PRIVATE.VAL"}) {
    std::string bytes = Bytes(Path(file));
    EXPECT_FALSE(bytes.empty()) << file;
    EXPECT_EQ(bytes.find("MARKER"), std::string::npos) << file;
  }
  ASSERT_EQ(open(), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, "NAME", nullptr, 0, 0), kEngOk);
  std::vector<int32_t> ids = Longs(c, 1);
  ASSERT_EQ(ids.size(), 60u);
  EXPECT_EQ(ids.front(), 60);  // "...-40" sorts first
  EXPECT_EQ(ids.back(), 1);
  std::vector<uint8_t> r = Blank(c);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);  // ID 60: a memo of its own blocks
  ASSERT_EQ(ENG_OP(EngineOpenBLOBField)(c, r.data(), 3, 1), kEngOk);
  std::string note(3100, '\0');
  uint32_t read = 0;
  ASSERT_EQ(ENG_OP(EngineReadBLOBBytes)(c, r.data(), 3, 0, uint32_t(note.size()), note.data(), &read), kEngOk);
  EXPECT_EQ(note.substr(0, read), marker + std::string(3000, char('a' + 60 % 26)));
  ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(c, r.data(), 3), kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  // Exclusive use for the session, while its password changes elsewhere.
  ASSERT_EQ(ENG_OP(EngineClaimParadoxTable)(db_, "PRIVATE", "PARADOX"), kEngOk);
  EXPECT_EQ(open(), kEngLockedByAnother);
  EXPECT_EQ(ENG_OP(EngineReleaseParadoxTable)(db_, "PRIVATE", "PARADOX"), kEngOk);
  EXPECT_EQ(ENG_OP(EngineReleaseParadoxTable)(db_, "PRIVATE", "PARADOX"), kEngNotApplicable);
  EXPECT_STREQ(List<EngineValidityCheck>(kOrdEngineOpenValidityCheckListCursor, "PRIVATE").at(0).minimum,
               "PLAINTEXT-MARKER-0");
  ASSERT_EQ(ENG_OP(EngineRemovePasswordFromCurrentSession)("s3cret"), kEngOk);
  EXPECT_EQ(open(), kEngPasswordRequired);
  ENGHandle list = 0;
  EXPECT_EQ(ENG_OP(EngineOpenValidityCheckListCursor)(db_, "PRIVATE", "PARADOX", &list), kEngPasswordRequired)
      << "the checks are the table's secret too";
}

}  // namespace
