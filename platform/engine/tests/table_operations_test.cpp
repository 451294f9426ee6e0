// Table operations through the library: names checked per kind as a
// table of cases, field lists checked for a create, the Koral driver's
// catalogues, and table families copied, renamed, deleted and emptied,
// with the locks and names that decide whether they may be.
#include <fcntl.h>
#include <filesystem>

#include "platform/engine/tests/child_process.h"
#include "platform/engine/src/rename_journal.h"
#include "platform/engine/tests/koral_fixture.h"

namespace {

// The what text becomes part of the generated test's name, so it has to be unique and made of
// letters, digits and underscores. A refused case carries an empty out, which is not compared.
struct NameCase {
  const char *what;
  uint16_t kind;  // 0 table, 1 field, 2 index file, 3 tag
  const char *text;
  const char *languageDriver;
  ENGResult expected;
  const char *out;  // the normalised name when accepted
};

class KoralNames : public KoralTables, public ::testing::WithParamInterface<NameCase> {};

TEST_P(KoralNames, AreCheckedPerKind) {
  const NameCase &c = GetParam();
  char out[300] = "";
  EXPECT_EQ(ENG_OP(EngineOrdinal880)("KORAL", c.text, out, c.kind, c.languageDriver), c.expected);
  // The normalised name is compared after an accepted check alone; what a refusal leaves in the
  // buffer is not tested.
  if (c.expected == kEngOk) {
    EXPECT_STREQ(out, c.out);
  }
}

// Field and tag names come back in upper case, table and index file names as they were given.
// ABCDEFGHIJK is 11 characters, one more than the ten _koralLock uses up. A hex escape takes in
// every hex digit that follows it, so a letter a to f right after such a byte would need the
// literal split in two; the m in n\xE4me ends the escape.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KoralNames,
    ::testing::Values(NameCase{"field_valid", 1, "amount_2", nullptr, kEngOk, "AMOUNT_2"},
                      NameCase{"field_too_long", 1, "ABCDEFGHIJK", nullptr, kEngInvalidName, ""},
                      NameCase{"field_digit_first", 1, "2ND", nullptr, kEngInvalidName, ""},
                      NameCase{"field_dash", 1, "A-B", nullptr, kEngInvalidName, ""},
                      NameCase{"field_the_lock_field", 1, "_koralLock", nullptr, kEngOk, "_KORALLOCK"},
                      NameCase{"tag_valid", 3, "Cust_No", nullptr, kEngOk, "CUST_NO"},
                      NameCase{"tag_underscore_first", 3, "_NO", nullptr, kEngInvalidName, ""},
                      NameCase{"tag_letters_of_the_set", 3, "n\xE4me", "KR437BIN", kEngOk, "N\xC4ME"},
                      NameCase{"tag_sign_no_letter", 3, "N\xB0", "KR437BIN", kEngInvalidName, ""},
                      NameCase{"tag_letter_the_set_lacks", 3, "\xD8ST", "KR437BIN", kEngInvalidName, ""},
                      NameCase{"table_valid", 0, "Sales 2026", nullptr, kEngOk, "Sales 2026"},
                      NameCase{"table_letter_of_the_set", 0, "\xC4rger", "KR437BIN", kEngOk, "\xC4rger"},
                      NameCase{"table_unmappable", 0, "\x80uro", "KR437BIN", kEngInvalidName, ""},
                      NameCase{"table_wildcard", 0, "A*B", nullptr, kEngInvalidName, ""},
                      NameCase{"table_empty", 0, "", nullptr, kEngInvalidName, ""},
                      NameCase{"index_valid", 2, "NAMES.NDX", nullptr, kEngOk, "NAMES.NDX"},
                      NameCase{"unknown_kind", 7, "X", nullptr, kEngNotApplicable, ""}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(KoralTables, FieldListsAreCheckedAndNormalised) {
  EngineDriverDescription koral{};
  std::strcpy(koral.name, "KORAL");
  // Runs one field list through the check. The descriptors are normalised in place, so the array
  // handed back through out holds what the call made of it, not what was asked for.
  auto check = [&](std::vector<FieldSpec> specs, std::vector<EngineFieldDescriptor> *out = nullptr) {
    std::vector<EngineFieldDescriptor> d(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
      std::strcpy(d[i].name, specs[i].name);
      d[i].type = specs[i].type, d[i].units1 = specs[i].width, d[i].units2 = specs[i].decimals;
    }
    ENGResult r = ENG_OP(EngineOrdinal879)(&koral, uint16_t(d.size()), d.data(), nullptr, 1);
    if (out) *out = d;
    return r;
  };
  std::vector<EngineFieldDescriptor> fields;
  // The date and the type 4 field ask for width 0, and the check fills in 8 and 1 for them. The
  // first name goes in as lower case and comes back as NAME.
  ASSERT_EQ(check({{"name", 513, 20, 0}, {"born", 517, 0, 0}, {"ok", 4, 0, 0}}, &fields), kEngOk);
  EXPECT_STREQ(fields[0].name, "NAME");
  EXPECT_EQ(fields[1].units1, 8) << "a date is 8 wide whatever was asked";
  EXPECT_EQ(fields[2].units1, 1);
  // The two names differ in case alone, so they collide only if they are compared without regard
  // to case.
  EXPECT_EQ(check({{"A", 513, 5, 0}, {"a", 513, 5, 0}}), kEngBadField) << "a name twice";
  EXPECT_EQ(Context(4), "A");
  EXPECT_EQ(check({{"N", 514, 21, 0}}), kEngBadField) << "too wide a number";
  // The point and four decimals use up all five positions: 5 - 1 - 4 leaves 0 for a digit before
  // the point.
  EXPECT_EQ(check({{"N", 514, 5, 4}}), kEngBadField) << "decimals leave no room";
  EXPECT_EQ(check({{"1ST", 513, 5, 0}}), kEngBadField) << "a bad name";
  // The same description is reused under another driver name, so the result now turns on the
  // driver.
  std::strcpy(koral.name, "PARADOX");
  EXPECT_EQ(check({{"A", 513, 5, 0}}), kEngNotApplicable);
}

// A field index of a new table is a tag of its production index (a
// level-3 table has none: it gets a single-index file); a descriptor that
// names a single-index file gets that file.
TEST_F(KoralTables, IndexesOfANewTableFollowTheirDescriptors) {
  // FIELD and OLD carry the same descriptor and differ in level: level 4 puts the index NAME into
  // FIELD.MDX as a tag, level 3 makes the file NAME.NDX. openWithTable is the number of indexes a
  // plain open of the table brings along, 1 for a production index and 0 for a single-index file.
  struct Case {
    const char *table, *indexName, *tagName;
    uint16_t maintained;
    int level;
    const char *file;  // what the create makes beside the table
    uint16_t openWithTable;
  } cases[] = {
      {"TAGGED", "", "NAME", 0, 5, "TAGGED.MDX", 1},
      {"FIELD", "NAME", "NAME", 1, 4, "FIELD.MDX", 1},
      {"NAMED", "BYNAME.NDX", "", 0, 5, "BYNAME.NDX", 0},
      {"OLD", "NAME", "NAME", 1, 3, "NAME.NDX", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.table);
    EngineIndexDescription d{};
    std::strcpy(d.indexName, c.indexName);
    std::strcpy(d.tagName, c.tagName);
    d.maintained = c.maintained;
    // Key fields are numbered from 1, so this is NAME, the table's one field.
    d.keyFieldCount = 1, d.keyFields[0] = 1;
    ASSERT_EQ(Create(c.table, {{"NAME", 513, 10, 0}}, c.level, {d}), kEngOk);
    EXPECT_TRUE(std::filesystem::exists(Path(c.file)));
    ENGHandle cursor = 0;
    ASSERT_EQ(Open(c.table, cursor), kEngOk);
    EngineCursorProperties p{};
    ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(cursor, &p), kEngOk);
    EXPECT_EQ(uint16_t(p.indexes), c.openWithTable);
    // The cursor is closed in each round, so none of the tables stays open into the next one.
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor), kEngOk);
  }
  // A tag a table cannot have leaves no family behind.
  EngineIndexDescription bad{};
  std::strcpy(bad.tagName, "NAME");
  // The expression names a field the table lacks. The test asks for some failure without fixing
  // the code, and then that neither the table file nor the production index is left.
  std::strcpy(bad.keyExpression, "NOSUCH");
  EXPECT_NE(Create("BROKEN", {{"NAME", 513, 10, 0}}, 5, {bad}), kEngOk);
  EXPECT_FALSE(std::filesystem::exists(Path("BROKEN.DBF")));
  EXPECT_FALSE(std::filesystem::exists(Path("BROKEN.MDX")));
}

TEST_F(KoralTables, TheDriversCatalogues) {
  ENGHandle list = 0;
  ASSERT_EQ(ENG_OP(EngineOpenFieldTypeListCursorFor)("KORAL", 0, &list), kEngOk);
  std::vector<EngineFieldType> types;
  EngineFieldType t{};
  while (ENG_OP(EngineFetchNextRecord)(list, 0, &t, nullptr) == kEngOk) types.push_back(t);
  ASSERT_EQ(types.size(), 9u);
  EXPECT_STREQ(types[0].name, "CHARACTER");
  EXPECT_EQ(types[0].maximumSize, 254);
  EXPECT_EQ(types.back().physicalType, 519) << "the lock field last";
  EXPECT_EQ(types.back().minimumSize, 8);
  EXPECT_EQ(types.back().maximumSize, 24);

  // The driver is named in lower case here and in upper case elsewhere; both have to find it.
  ASSERT_EQ(ENG_OP(EngineOrdinal84)("koral", &list), kEngOk);
  std::vector<int> levels;
  EngineTableType level{};
  int16_t best = 0, preferred = 0;
  while (ENG_OP(EngineFetchNextRecord)(list, 0, &level, nullptr) == kEngOk) {
    levels.push_back(level.level);
    // The comparison is strict, so on equal preferences the level listed first wins, and a level
    // with preference 0 can never replace the starting value. With levels 3, 4 and 5 listed, 5 has
    // to carry the highest preference.
    if (level.preference > best) best = level.preference, preferred = level.level;
  }
  EXPECT_EQ(levels, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(preferred, 5) << "the configured level is preferred";
  ASSERT_EQ(ENG_OP(EngineOrdinal85)("KORAL", "LEVEL 4", &level), kEngOk);
  EXPECT_EQ(level.level, 4);
  EXPECT_EQ(level.longestFieldName, 10);
  // A level the driver does not offer gives the same code as a driver that does not exist.
  EXPECT_EQ(ENG_OP(EngineOrdinal85)("KORAL", "LEVEL 7", &level), kEngUnknownDriver);

  ASSERT_EQ(ENG_OP(EngineOrdinal88)("KORAL", &list), kEngOk);
  EngineIndexType index{};
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(list, 0, &index, nullptr), kEngOk);
  EXPECT_STREQ(index.name, "NDX");
  EXPECT_EQ(index.descending, 0) << "what single-index files cannot do is not offered";

  // Paradox tables and the servers: one table type that keeps validity
  // checks, a primary and a secondary index type; the server types are the
  // column types of a CREATE TABLE. ODBC sources have no catalogue of their own.
  for (const char *driver : {"PARADOX", "PGSQL", "SQLITE"}) {
    ASSERT_EQ(ENG_OP(EngineOrdinal84)(driver, &list), kEngOk) << driver;
    ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(list, 0, &level, nullptr), kEngOk);
    EXPECT_EQ(level.validityChecks, 1) << driver;
    // The second fetch has to reach the end, which proves that the driver lists a single table
    // type.
    EXPECT_EQ(ENG_OP(EngineFetchNextRecord)(list, 0, &level, nullptr), kEngEndOfCursor) << driver;
    ASSERT_EQ(ENG_OP(EngineOrdinal88)(driver, &list), kEngOk);
    ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(list, 0, &index, nullptr), kEngOk);
    EXPECT_EQ(index.primary, 1) << driver;
    ASSERT_EQ(ENG_OP(EngineOpenFieldTypeListCursorFor)(driver, 0, &list), kEngOk);
    ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(list, 0, &t, nullptr), kEngOk);
    // The driver is turned into a std::string because comparing two char pointers would compare
    // addresses.
    EXPECT_STREQ(t.name, std::string(driver) == "PARADOX" ? "ALPHA" : "VARCHAR");
  }
  // These two lines keep two refusals apart: a known driver without a catalogue is not applicable,
  // an unknown name is an unknown driver.
  EXPECT_EQ(ENG_OP(EngineOrdinal88)("ODBC", &list), kEngNotApplicable);
  EXPECT_EQ(ENG_OP(EngineOrdinal88)("NOSUCH", &list), kEngUnknownDriver);
}

// Starts each test with PEOPLE, a table of two records whose NOTE memo field gives it a second
// file. Every operation on the table therefore has to carry PEOPLE.DBF and PEOPLE.DBT together.
class KoralFamilies : public KoralTables {
 protected:
  void SetUp() override {
    KoralTables::SetUp();
    ASSERT_EQ(Create("PEOPLE", {{"NAME", 513, 10, 0}, {"NOTE", 515, 10, 0}}, 4), kEngOk);
    ENGHandle c = 0;
    ASSERT_EQ(Open("PEOPLE", c), kEngOk);
    AppendTexts(c, {"Ann"});
    AppendTexts(c, {"Bob"});
    // The cursor has to be closed here: a rename or a delete by name is refused while any cursor
    // has the table open.
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  }
  std::vector<EngineFamilyListRecord> Family(const char *table) {
    ENGHandle list = 0;
    std::vector<EngineFamilyListRecord> members;
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns one. If the open fails, list stays 0 and the loop below is skipped.
    EXPECT_EQ(ENG_OP(EngineOpenTableFamilyListCursor)(db_, table, nullptr, &list), kEngOk);
    EngineFamilyListRecord r{};
    while (list && ENG_OP(EngineFetchNextRecord)(list, 0, &r, nullptr) == kEngOk) members.push_back(r);
    return members;
  }
  // Opens the table, counts and closes again, so that a rename, delete or create right after it
  // does not meet a cursor left by the count.
  uint32_t Count(const char *table) {
    ENGHandle c = 0;
    uint32_t n = 0;
    EXPECT_EQ(Open(table, c), kEngOk);
    EXPECT_EQ(ENG_OP(EngineGetRecordCount)(c, &n), kEngOk);
    EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
    return n;
  }
};

TEST_F(KoralFamilies, CopyRenameAndDeleteMoveTheWholeFamily) {
  std::vector<EngineFamilyListRecord> family = Family("PEOPLE");
  ASSERT_EQ(family.size(), 2u);
  EXPECT_EQ(family[0].memberKind, 1);
  EXPECT_EQ(family[1].memberKind, 2);
  EXPECT_NE(std::string(family[1].fileName).find("PEOPLE.DBT"), std::string::npos) << family[1].fileName;

  ASSERT_EQ(ENG_OP(EngineCopyTable)(db_, 0, "PEOPLE", nullptr, "STAFF"), kEngOk);
  EXPECT_EQ(Count("STAFF"), 2u);
  // Bytes 8 to 12 of the memo file hold the start of the table's name. The copy has to write the
  // new name there instead of carrying PEOPLE over.
  EXPECT_EQ(TempDir::read(Path("STAFF.DBT")).substr(8, 5), std::string("STAFF", 5)) << "the memo file names its table";
  EXPECT_EQ(ENG_OP(EngineCopyTable)(db_, 0, "PEOPLE", nullptr, "STAFF"), kEngTableExists);
  // OTHER has a memo file but no table file. The copy is still refused, with a code of its own,
  // since it would write over that memo file.
  temp_.write("OTHER.DBT", "x");
  EXPECT_EQ(ENG_OP(EngineCopyTable)(db_, 0, "PEOPLE", nullptr, "OTHER"), kEngFamilyFileExists);
  // The second argument is the overwrite flag; the same copy with 0 was refused above.
  EXPECT_EQ(ENG_OP(EngineCopyTable)(db_, 1, "PEOPLE", nullptr, "STAFF"), kEngOk) << "overwriting";

  ASSERT_EQ(ENG_OP(EngineRenameTable)(db_, "STAFF", nullptr, "CREW"), kEngOk);
  EXPECT_FALSE(std::filesystem::exists(Path("STAFF.DBF")));
  EXPECT_FALSE(std::filesystem::exists(Path("STAFF.DBT")));
  // The length is given because a literal read up to its NUL would stop after CREW. The fifth byte
  // has to be NUL: if the rename wrote only the four new letters, the last F of STAFF would
  // remain.
  EXPECT_EQ(TempDir::read(Path("CREW.DBT")).substr(8, 5), std::string("CREW\0", 5));
  EXPECT_EQ(Count("CREW"), 2u);
  // A rename has no overwrite flag, so a name already taken ends it.
  EXPECT_EQ(ENG_OP(EngineRenameTable)(db_, "CREW", nullptr, "PEOPLE"), kEngTableExists);

  ASSERT_EQ(ENG_OP(EngineDeleteTable)(db_, "CREW", nullptr), kEngOk);
  EXPECT_FALSE(std::filesystem::exists(Path("CREW.DBT")));
  ENGHandle c = 0;
  EXPECT_EQ(Open("CREW", c), kEngFileNotFound);
  EXPECT_EQ(ENG_OP(EngineDeleteTable)(db_, "CREW", nullptr), kEngFileNotFound);
}

TEST_F(KoralFamilies, ARenameACrashInterruptedIsCompletedAtTheNextOpen) {
  // The crash: the journal written under the new name, the table renamed, its memo file not yet.
  RenameJournal::Renames renames = {{Path("PEOPLE.DBF"), Path("CREW.DBF")}, {Path("PEOPLE.DBT"), Path("CREW.DBT")}};
  // The journal lies beside the table as CREW.rsj, named after the new name, because that is the
  // name the next open will use. After the rename below, the directory holds CREW.DBF, PEOPLE.DBT
  // and the journal.
  RenameJournal::Write(Path("CREW.DBF"), renames);
  ASSERT_EQ(std::rename(Path("PEOPLE.DBF").c_str(), Path("CREW.DBF").c_str()), 0);

  // While another description holds the journal its renames are running: nobody completes them.
  int live = ::open(Path("CREW.rsj").c_str(), O_RDWR);
  // The zeroed members make the lock start at offset 0 and, with length 0, cover the whole file.
  // An open file description lock also requires l_pid to be 0.
  struct flock hold {};
  hold.l_type = F_WRLCK;
  // This kind of lock belongs to the open file description, so it stands against the library even
  // within this same process. An ordinary fcntl lock is owned by the process and would not
  // conflict here.
  ASSERT_EQ(fcntl(live, F_OFD_SETLK, &hold), 0);
  ENGHandle c = 0;
  // The open must leave the journal alone, and it then finds no CREW.DBT, as the memo file still
  // has its old name.
  EXPECT_EQ(Open("CREW", c), kEngMemoFileMissing);
  ::close(live);

  // Closing the descriptor has released the lock, so the open inside Count may now finish the
  // renames. The files are looked at after it, not before.
  EXPECT_EQ(Count("CREW"), 2u);
  EXPECT_TRUE(std::filesystem::exists(Path("CREW.DBT")));
  EXPECT_FALSE(std::filesystem::exists(Path("PEOPLE.DBT")));
  EXPECT_FALSE(std::filesystem::exists(Path("CREW.rsj")));
  // A rename through the library leaves no journal behind.
  ASSERT_EQ(ENG_OP(EngineRenameTable)(db_, "CREW", nullptr, "PEOPLE"), kEngOk);
  EXPECT_FALSE(std::filesystem::exists(Path("PEOPLE.rsj")));
  EXPECT_EQ(Family("PEOPLE").size(), 2u);
}

TEST_F(KoralFamilies, OpenTablesAndHeldLocksStopThem) {
  ENGHandle shared = 0;
  // The last two arguments are read-only and exclusive: the table is open for writing and shared.
  // Rename and delete need it alone, a copy only has to read it.
  ASSERT_EQ(Open("PEOPLE", shared, 0, 0), kEngOk);
  EXPECT_EQ(ENG_OP(EngineRenameTable)(db_, "PEOPLE", nullptr, "CREW"), kEngExclusiveImpossible);
  EXPECT_EQ(ENG_OP(EngineDeleteTable)(db_, "PEOPLE", nullptr), kEngExclusiveImpossible);
  EXPECT_EQ(ENG_OP(EngineCopyTable)(db_, 0, "PEOPLE", nullptr, "STAFF"), kEngOk) << "open, but nothing locked";
  // A record lock of another process: no copy until it goes.
  Peer holder([&] {
    // Any nonzero result stops the chain and is thrown, so the parent sees a failure in Result.
    // The cursor is left open on purpose, as the record lock on record 2 has to last until Finish.
    ENGHandle c = 0;
    if (Open("PEOPLE", c, 0, 0) || ENG_OP(EngineOrdinal239)(c, 2) ||
        ENG_OP(EngineFetchCurrentRecord)(c, 1, nullptr, nullptr))
      throw EngineError{0xFFFE, {}, {}, {}};
  });
  ASSERT_EQ(holder.Result(), kEngOk);
  // Overwriting is asked for because STAFF exists since the copy above; without it the refusal
  // could come from the existing target instead of the lock.
  EXPECT_EQ(ENG_OP(EngineCopyTable)(db_, 1, "PEOPLE", nullptr, "STAFF"), kEngLockedByAnother);
  holder.Finish();
  EXPECT_EQ(ENG_OP(EngineCopyTable)(db_, 1, "PEOPLE", nullptr, "STAFF"), kEngOk);
  ENGHandle target = 0;
  // Now the source is free of foreign locks and the target is open, so the refusal can come from
  // the target alone.
  ASSERT_EQ(Open("STAFF", target, 0, 0), kEngOk);
  EXPECT_EQ(ENG_OP(EngineCopyTable)(db_, 1, "PEOPLE", nullptr, "STAFF"), kEngExclusiveImpossible)
      << "the table to replace is open";
}

// A table any cursor of any process has open is never created over, and no
// copy is made onto its own source by any spelling of its name: refused
// before a byte of the family changes.
TEST_F(KoralFamilies, NoTableInUseOrCopySourceIsWrittenOver) {
  ASSERT_EQ(ENG_OP(EngineCopyTable)(db_, 0, "PEOPLE", nullptr, "STAFF"), kEngOk);
  ASSERT_EQ(Create("LEDGER.DB", {{"ENTRY", 1, 10, 0}}, 0), kEngOk);
  ASSERT_EQ(Create("BOOK.DB", {{"ENTRY", 1, 10, 0}}, 0), kEngOk);
  // Creates a table with one field over an existing one. The overwrite flag is set, so a refusal
  // comes from the table being in use and not from the name being taken.
  auto createOver = [&](const char *name) {
    EngineFieldDescriptor field{};
    std::strcpy(field.name, "X");
    field.type = 1, field.units1 = 4;
    EngineTableDescriptor t{};
    std::strcpy(t.tableName, name);
    t.fieldCount = 1;
    t.fields = &field;
    return ENG_OP(EngineCreateTable)(db_, 1, &t);
  };
  // Joins the bytes of every file a refused call could have damaged, in a fixed order, so that one
  // comparison covers them all. BOOK.DB is left out, as it serves only as a source.
  auto files = [&] {
    std::string all;
    for (const char *f : {"PEOPLE.DBF", "PEOPLE.DBT", "STAFF.DBF", "STAFF.DBT", "LEDGER.DB"}) all += TempDir::read(Path(f));
    return all;
  };
  const std::string before = files();
  // The way the table is held decides the code: a shared holder, here or in another process, makes
  // exclusive use impossible, while an exclusive holder counts as a lock by another.
  struct Holder {
    const char *what;
    uint16_t exclusive;
    bool otherProcess;
    ENGResult expected;
  };
  // The name staff is given in lower case, but the error context has to show the file STAFF.DBF.
  // One target is a Koral table and the other a Paradox table, so both drivers are tried.
  struct Target {
    const char *table, *file, *copiedFrom;
  };
  for (const Holder &h : {Holder{"shared here", 0, false, kEngExclusiveImpossible},
                          Holder{"exclusive here", 1, false, kEngLockedByAnother},
                          Holder{"shared in another process", 0, true, kEngExclusiveImpossible}}) {
    for (const Target &t : {Target{"staff", "STAFF.DBF", "PEOPLE"}, Target{"LEDGER.DB", "LEDGER.DB", "BOOK.DB"}}) {
      SCOPED_TRACE(std::string(h.what) + " " + t.table);
      ENGHandle c = 0;
      // A Paradox table opened to write is held alone: shared, it is read.
      const uint16_t readOnly = h.exclusive ? 0 : 1;
      // Declared outside the branch so that the other process keeps its cursor open while both
      // attempts below are made.
      std::unique_ptr<Peer> peer;
      if (h.otherProcess) {
        peer = std::make_unique<Peer>([&] {
          ENGHandle held = 0;
          if (ENGResult r = Open(t.table, held, readOnly, h.exclusive)) throw EngineError{r, {}, {}, {}};
        });
        ASSERT_EQ(peer->Result(), kEngOk);
      } else {
        ASSERT_EQ(Open(t.table, c, readOnly, h.exclusive), kEngOk);
      }
      EXPECT_EQ(createOver(t.table), h.expected);
      EXPECT_NE(Context(3).find(t.file), std::string::npos) << Context(3);
      EXPECT_EQ(ENG_OP(EngineCopyTable)(db_, 1, t.copiedFrom, nullptr, t.table), h.expected) << "a copy over it";
      // The handle is still 0 when another process is the holder, and then there is nothing to
      // close here.
      if (c) ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
    }
  }
  // Onto itself, under another spelling or through a second name of the file.
  std::filesystem::create_symlink(Path("PEOPLE.DBF"), Path("SAME.DBF"));
  // The three names reach the source by its plain name, by another case with the extension, and
  // through the symbolic link made above.
  for (const char *destination : {"PEOPLE", "people.dbf", "SAME"})
    for (uint16_t overwrite : {0, 1}) {
      SCOPED_TRACE(std::string(destination) + (overwrite ? " overwriting" : ""));
      // Without overwriting, the existing PEOPLE could also have given kEngTableExists; the copy
      // onto its source has to be noticed first.
      EXPECT_EQ(ENG_OP(EngineCopyTable)(db_, overwrite, "PEOPLE", nullptr, destination), kEngCopyOntoSource);
    }
  EXPECT_EQ(files(), before) << "every refusal left the families untouched";
  EXPECT_EQ(Count("STAFF"), 2u);
  // Nobody has it open: now it may be created over.
  EXPECT_EQ(createOver("STAFF"), kEngOk);
  // The create replaces the two copied records with an empty table, so the refusals above came
  // from the holders and not from the request.
  EXPECT_EQ(Count("STAFF"), 0u);
}

TEST_F(KoralFamilies, EmptyingLeavesNoRecordsMemosOrKeys) {
  ENGHandle c = 0;
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  EngineIndexDescription d{};
  std::strcpy(d.indexName, "NAMES");
  d.keyFieldCount = 1, d.keyFields[0] = 1;
  ASSERT_EQ(ENG_OP(EngineAddIndex)(db_, c, nullptr, nullptr, &d, nullptr, 0), kEngOk);
  // The cursor reads through the index from here on, so the later fetches show the state of the
  // keys and not just of the records.
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, "NAMES", nullptr, 0, 0), kEngOk);
  std::vector<uint8_t> r = Blank(c);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  // The bookmark is taken on a record that is about to vanish, to be tried again after the
  // emptying.
  uint8_t bookmark[8];
  ASSERT_EQ(ENG_OP(EngineGetBookmark)(c, bookmark), kEngOk);

  ASSERT_EQ(ENG_OP(EngineEmptyTable)(db_, c, nullptr, nullptr), kEngOk);
  // Starts at a wrong value, so a call that returned success without storing a count would be
  // noticed.
  uint32_t n = 9;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount)(c, &n), kEngOk);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngEndOfCursor) << "no key left";
  EXPECT_EQ(ENG_OP(EngineGoBookmark)(c, bookmark), kEngNoEqualKey) << "the records were renumbered";
  AppendTexts(c, {"Cy"});
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  // The text is padded to the field's width: two letters and eight blanks make ten.
  EXPECT_EQ(Text(c, r, 1), "Cy        ");
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  // The size is read after the close, when the cursor has nothing left to write.
  EXPECT_EQ(std::filesystem::file_size(Path("PEOPLE.DBT")), 512u) << "the memo file is its header again";

  // By name: only when nobody has the table open.
  ENGHandle other = 0;
  // Even this shared cursor of the same process blocks emptying by name, while the call above
  // worked through the very cursor that had the table open.
  ASSERT_EQ(Open("PEOPLE", other, 0, 0), kEngOk);
  EXPECT_EQ(ENG_OP(EngineEmptyTable)(db_, 0, "PEOPLE", nullptr), kEngExclusiveImpossible);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&other), kEngOk);
  ASSERT_EQ(ENG_OP(EngineEmptyTable)(db_, 0, "PEOPLE", nullptr), kEngOk);
  EXPECT_EQ(Count("PEOPLE"), 0u);
}

TEST_F(KoralFamilies, TheDatabasesTableList) {
  ASSERT_EQ(Create("ACCOUNTS", {{"ID", 513, 4, 0}}), kEngOk);
  ASSERT_EQ(Create("LEDGER.DB", {{"ENTRY", 1, 10, 0}}, 0), kEngOk);
  ENGHandle ledger = 0;
  ASSERT_EQ(Open("LEDGER.DB", ledger), kEngOk);
  // One record goes into LEDGER so that the list has to count a Paradox table as well as Koral
  // ones: 0, 1 and 2 records are expected below.
  std::vector<uint8_t> entry = Blank(ledger);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(ledger, 1, entry.data(), "rent"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(ledger, entry.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&ledger), kEngOk);
  // A file of another type in the same directory, which the list has to pass over just like the
  // memo file PEOPLE.DBT.
  temp_.write("notes.txt", "not a table");
  ENGHandle list = 0;
  ASSERT_EQ(ENG_OP(EngineOpenTableListCursor)(db_, 1, 0, nullptr, &list), kEngOk);
  std::vector<std::pair<std::string, int>> tables;
  EngineTableListRecord r{};
  while (ENG_OP(EngineFetchNextRecord)(list, 0, &r, nullptr) == kEngOk) {
    int32_t records = r.recordCount, date = r.date, sizeKb = r.sizeKb;  // packed members, copied out
    tables.emplace_back(std::string(r.name) + "." + r.extension, records);
    EXPECT_GT(date, 0);
    // This holds for ACCOUNTS too, which has no records at all.
    EXPECT_GE(sizeKb, 1);
  }
  EXPECT_EQ(tables, (std::vector<std::pair<std::string, int>>{{"ACCOUNTS.DBF", 0}, {"LEDGER.DB", 1}, {"PEOPLE.DBF", 2}}));
  ASSERT_EQ(ENG_OP(EngineOpenTableListCursor)(db_, 0, 0, "P*", &list), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(list, 0, &r, nullptr), kEngOk);
  EXPECT_STREQ(r.name, "PEOPLE");
  int32_t records = r.recordCount;
  // PEOPLE has two records, but this list was opened with 0 where the first one had 1, so the
  // count stays 0.
  EXPECT_EQ(records, 0) << "counted only when asked";
  EXPECT_EQ(ENG_OP(EngineFetchNextRecord)(list, 0, &r, nullptr), kEngEndOfCursor);
}

}  // namespace
