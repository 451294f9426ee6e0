// Local transactions on a standard database through the library: a
// rollback takes back edits, appends and bulk appends (memo values and a
// production tag included) in exclusive and shared use, a commit keeps them
// and frees the replaced memo values, levels nest, locks stay to the end, a
// rollback that cannot take a record back stops, says so and can be run
// again, what the log cannot cover is refused, and Paradox tables' changes
// are taken back too.
#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/engine/tests/koral_fixture.h"

namespace {

// The fixture of these tests. Transactions are begun and ended on a database handle, here db_,
// while the edits go through table cursors of that database; the helpers build records, write them
// and read them back as short strings, so that a test can compare the rows before, during and
// after a transaction. Places, field numbers and record numbers all count from 1.
class LocalTransactions : public KoralTables {
 protected:
  // A second standard database on the same directory: its cursors are
  // another user of the tables, outside the first one's transactions.
  const char *Configuration() override {
    // The text is kept in a member because the caller gets a bare pointer to it, which has to stay
    // valid after this method returns.
    configuration_ = "[DATABASES\\OTHER\\INFO]\nTYPE=STANDARD\nPATH=" + WindowsName(temp_.path()) + "\n";
    return configuration_.c_str();
  }
  ENGHandle OpenOther() {
    ENGHandle db = 0;
    // Helpers that return a value check with EXPECT: gtest's ASSERT leaves the function with a
    // plain return, which compiles only where the return type is void.
    EXPECT_EQ(ENG_OP(EngineOpenDatabase)("OTHER", nullptr, 0, 0, nullptr, 0, nullptr, nullptr, &db), kEngOk);
    return db;
  }

  // NAME C(10) with a production tag, CITY C(10), NOTE memo (level 5:
  // freed memo blocks are reused).
  ENGHandle MakePeople(const std::string &table, uint16_t exclusive) {
    EngineIndexDescription tag{};
    std::strcpy(tag.tagName, "NAME");
    // Key fields are field numbers counted from 1, so this makes NAME the key of the tag of the
    // same name.
    tag.keyFieldCount = 1, tag.keyFields[0] = 1;
    EXPECT_EQ(Create(table, {{"NAME", 513, 10, 0}, {"CITY", 513, 10, 0}, {"NOTE", 515, 10, 0}}, 5, {tag}), kEngOk);
    ENGHandle c = 0;
    EXPECT_EQ(Open(table, c, 0, exclusive), kEngOk);
    AppendPerson(c, "Ann", "Lyon", "ann's note");
    AppendPerson(c, "Bob", "Paris", "bob's first note");
    AppendPerson(c, "Cleo", "Nice", nullptr);
    return c;
  }

  // Writes the memo value through the record buffer r; the caller must then append or modify with
  // that same buffer, or the record never refers to the value. The length goes in without the
  // terminating zero. A failing ASSERT here ends this helper alone, and the calling test goes on
  // with a recorded failure.
  void PutNote(ENGHandle c, std::vector<uint8_t> &r, const char *note) {
    ASSERT_EQ(ENG_OP(EngineOpenBLOBField)(c, r.data(), 3, 0), kEngOk);
    ASSERT_EQ(ENG_OP(EngineWriteBLOBBytes)(c, r.data(), 3, 0, uint32_t(std::strlen(note)), note), kEngOk);
    ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(c, r.data(), 3), kEngOk);
  }

  // Fills a buffer and writes nothing to the table, so a caller can still add a note or join
  // several buffers for a bulk append. NOTE stays as Blank leaves it.
  std::vector<uint8_t> Person(ENGHandle c, const char *name, const char *city) {
    std::vector<uint8_t> r = Blank(c);
    EXPECT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), name), kEngOk);
    EXPECT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), city), kEngOk);
    return r;
  }

  // A null note leaves the memo field blank. The note has to be in the buffer before the append,
  // which takes the record as it stands.
  void AppendPerson(ENGHandle c, const char *name, const char *city, const char *note) {
    std::vector<uint8_t> r = Person(c, name, city);
    if (note) PutNote(c, r, note);
    ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk);
  }

  // Record n as the cursor reads it (no lock).
  std::vector<uint8_t> Record(ENGHandle c, uint32_t n) {
    std::vector<uint8_t> r = Blank(c);
    // This goes by record number and not by place in the active order. With the NAME tag active
    // and record 1 renamed to Zed, number 2 still finds Bob, although he is then first in the
    // order.
    EXPECT_EQ(ENG_OP(EngineOrdinal239)(c, n), kEngOk);
    EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngOk);
    return r;
  }

  // Reads the whole record, changes one field and writes it all back, so the other fields keep
  // their values. The result of the write is returned unchecked for the caller to judge; the steps
  // before it are expected to succeed.
  ENGResult SetField(ENGHandle c, uint32_t n, int16_t field, const char *value) {
    std::vector<uint8_t> r = Record(c, n);
    EXPECT_EQ(ENG_OP(EnginePutFieldValue)(c, field, r.data(), value), kEngOk);
    return ENG_OP(EngineModifyRecord)(c, r.data(), 0);
  }

  // Asks for the size first and makes the string just that long, so a longer or shorter value than
  // expected shows up whole in a failed comparison.
  std::string Note(ENGHandle c, uint32_t n) {
    std::vector<uint8_t> r = Record(c, n);
    EXPECT_EQ(ENG_OP(EngineOpenBLOBField)(c, r.data(), 3, 1), kEngOk);
    uint32_t size = 0, got = 0;
    EXPECT_EQ(ENG_OP(EngineGetBLOBSize)(c, r.data(), 3, &size), kEngOk);
    std::string value(size, '\0');
    EXPECT_EQ(ENG_OP(EngineReadBLOBBytes)(c, r.data(), 3, 0, size, value.data(), &got), kEngOk);
    EXPECT_EQ(ENG_OP(EngineFreeBLOBField)(c, r.data(), 3), kEngOk);
    return value;
  }

  // Every record in the cursor's order as "number:NAME/CITY" (a "*" before
  // a deleted one).
  std::vector<std::string> Rows(ENGHandle c) {
    std::vector<std::string> rows;
    std::vector<uint8_t> r = Blank(c);
    EngineRecordProperties p{};
    EXPECT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
    // Any result but kEngOk ends the loop, so a read error shows as missing rows and not as an
    // error of its own.
    while (ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), &p) == kEngOk) {
      std::string name = Text(c, r, 1), city = Text(c, r, 2);
      // Byte 0 of a dBASE record is its deletion flag. The number is the record's own, while the
      // sequence is the cursor's, so a list shows both. Trailing blanks are cut: in "Ann" padded
      // to ten the last other character is at 2, which keeps three characters. For an all-blank
      // field npos + 1 wraps to 0 and leaves an empty string.
      rows.push_back(std::string(r[0] == '*' ? "*" : "") + std::to_string(p.recordNumber) + ":" +
                     name.substr(0, name.find_last_not_of(' ') + 1) + "/" +
                     city.substr(0, city.find_last_not_of(' ') + 1));
    }
    return rows;
  }

  // The handle given back is the nesting level: 1 when nothing was open, one more than the
  // surrounding level otherwise. The tests rely on this when they end levels by number.
  ENGHandle Begin(ENGHandle db) {
    ENGHandle x = 0;
    EXPECT_EQ(ENG_OP(EngineBeginTransaction)(db, 0, &x), kEngOk);
    return x;
  }
  ENGResult End(ENGHandle db, ENGHandle x, uint16_t how) { return ENG_OP(EngineEndTransaction)(db, x, how); }

  static constexpr uint16_t kCommit = 0, kRollback = 2;
  std::string configuration_;
  // The rows MakePeople leaves. Names and record numbers rise together, so the same list holds in
  // record order and in the order of the NAME tag.
  const std::vector<std::string> people_{"1:Ann/Lyon", "2:Bob/Paris", "3:Cleo/Nice"};
};

TEST_F(LocalTransactions, ARollbackTakesBackEditsAppendsAndBulkAppends) {
  // The same steps run in both ways of opening, each on a table of its own, so the second pass
  // does not meet the files of the first.
  for (uint16_t exclusive : {1, 0}) {
    SCOPED_TRACE(exclusive ? "exclusive use" : "shared use");
    std::string table = exclusive ? "ALONE" : "SHARED";
    ENGHandle c = MakePeople(table, exclusive);
    ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, nullptr, "NAME", 0, 0), kEngOk);

    ENGHandle x = Begin(db_);
    EXPECT_EQ(x, 1u);
    ASSERT_EQ(SetField(c, 1, 1, "Zed"), kEngOk) << "the key moves";
    // City and memo are changed in one buffer and written with one modify, so the rollback has to
    // restore a field and the reference to the old memo value together.
    std::vector<uint8_t> bob = Record(c, 2);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, bob.data(), "Rome"), kEngOk);
    PutNote(c, bob, "bob's second note");
    ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, bob.data(), 0), kEngOk);
    // A new value written after the replaced one was let go would take its blocks.
    AppendPerson(c, "Dan", "Oslo", "dan's note, as long as bob's");
    // The bulk append takes its records back to back in one buffer: Eve's bytes, then Finn's, with
    // the count 2 passed beside them.
    std::vector<uint8_t> bulk = Person(c, "Eve", "Bern"), finn = Person(c, "Finn", "Graz");
    bulk.insert(bulk.end(), finn.begin(), finn.end());
    ASSERT_EQ(ENG_OP(EngineOrdinal49)(c, 2, bulk.data()), kEngOk);
    // The tag order is by name, so record 1, now Zed, comes last although its number has not
    // changed. The appends took the numbers 4, 5 and 6.
    EXPECT_EQ(Rows(c), (std::vector<std::string>{"2:Bob/Rome", "3:Cleo/Nice", "4:Dan/Oslo", "5:Eve/Bern",
                                                 "6:Finn/Graz", "1:Zed/Lyon"}));

    ASSERT_EQ(End(db_, x, kRollback), kEngOk);
    EXPECT_EQ(Rows(c), (std::vector<std::string>{"1:Ann/Lyon", "2:Bob/Paris", "3:Cleo/Nice"})) << "in tag order";
    EXPECT_EQ(Note(c, 2), "bob's first note");
    EXPECT_EQ(Note(c, 1), "ann's note");
    std::vector<uint8_t> r = Blank(c);
    // The tag is asked for the keys directly, padded to the ten characters of the field. The edit
    // had replaced Ann's key with Zed's, so the rollback must remove the one and bring back the
    // other.
    EXPECT_EQ(ENG_OP(EngineOrdinal254)(c, 0, 1, 0, "Zed       ", r.data()), kEngRecordGone) << "no key left for Zed";
    ASSERT_EQ(ENG_OP(EngineOrdinal254)(c, 0, 1, 0, "Ann       ", r.data()), kEngOk);
    EXPECT_EQ(Text(c, r, 2), "Lyon      ");
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);

    // On disk: the table ends after Cleo again and its tag agrees.
    ASSERT_EQ(Open(table, c, 0, exclusive), kEngOk);
    uint32_t count = 0;
    ASSERT_EQ(ENG_OP(EngineGetRecordCount)(c, &count), kEngOk);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, nullptr, "NAME", 0, 0), kEngOk);
    EXPECT_EQ(Rows(c), people_);
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
    // The header is 32 bytes plus 32 for each of three fields, with one byte to end it: 129. A
    // record is 31 bytes, the deletion flag and three fields of 10, so three take 93. With the
    // last byte that makes 223. Appended records merely marked as deleted would add 31 each, so
    // this shows they were cut off.
    EXPECT_EQ(std::filesystem::file_size(Path(table + ".DBF")), 32u * 4 + 1 + 3 * 31 + 1)
        << "header, three fields, end mark; three records; end-of-data byte";
  }
}

TEST_F(LocalTransactions, EveryWritePathIsTakenBack) {
  // Makes a change out of a statement. The returned function outlives this call, so it holds the
  // text pointer by value; the texts are literals and stay valid. The statement names its table
  // and leaves the cursor it is handed unused.
  auto sql = [&](const char *text) {
    return [this, text](ENGHandle &) { ASSERT_EQ(ENG_OP(EngineExecuteSQLTextDirectly)(db_, 2, text, nullptr), kEngOk); };
  };
  struct Case {
    const char *table;
    uint16_t exclusive;
    // The cursor is passed by reference because a change may close it and open another in its
    // place; the loop then reads and closes the new one.
    std::function<void(ENGHandle &)> change;
  } cases[] = {
      {"DELETED", 1,
       [&](ENGHandle &c) {
         // The delete takes no record number: it works on the record the cursor stands on, so each
         // one needs its own positioning first.
         ASSERT_EQ(ENG_OP(EngineOrdinal239)(c, 2), kEngOk);
         ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
         ASSERT_EQ(ENG_OP(EngineOrdinal239)(c, 3), kEngOk);
         ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
         ASSERT_EQ(ENG_OP(EngineOrdinal830)(c), kEngOk);
       }},
      {"INSERTED", 1,
       [&](ENGHandle &c) {
         // Records move under their keys: only without index files.
         ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
         ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(db_, "INSERTED", nullptr, nullptr, nullptr, 0xFFFF, 0, 1, 0, 0, nullptr, &c),
                   kEngOk);
         ASSERT_EQ(ENG_OP(EngineOrdinal239)(c, 2), kEngOk);
         // The insert happens at record 2, so later records change their numbers. Rows prints the
         // numbers, and the comparison with people_ therefore also checks that Bob and Cleo are
         // back at 2 and 3.
         ASSERT_EQ(ENG_OP(EngineOrdinal831)(c, Person(c, "Dan", "Oslo").data()), kEngOk);
       }},
      {"UPDATED", 0, sql("UPDATE UPDATED SET CITY = 'Rome' WHERE NAME <> 'Bob'")},
      {"APPENDED", 0, sql("INSERT INTO APPENDED (NAME, CITY) VALUES ('Dan', 'Oslo')")},
      {"DROPPED", 0, sql("DELETE FROM DROPPED WHERE CITY = 'Nice'")},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.table);
    ENGHandle c = MakePeople(k.table, k.exclusive);
    // Begun after MakePeople, so its three appends lie outside the transaction and the rollback
    // must stop at them.
    ENGHandle x = Begin(db_);
    k.change(c);
    // Makes sure the change took effect. Without this a write that did nothing would pass the
    // comparison after the rollback.
    EXPECT_NE(Rows(c), people_);
    ASSERT_EQ(End(db_, x, kRollback), kEngOk);
    EXPECT_EQ(Rows(c), people_);
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  }
}

TEST_F(LocalTransactions, ACommitKeepsTheChangesAndFreesTheReplacedMemoValues) {
  ENGHandle c = MakePeople("PEOPLE", 1);
  ENGHandle x = Begin(db_);
  std::vector<uint8_t> bob = Record(c, 2);
  PutNote(c, bob, "bob's second note");
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, bob.data(), 0), kEngOk);
  AppendPerson(c, "Dan", "Oslo", nullptr);
  ASSERT_EQ(End(db_, x, kCommit), kEngOk);
  EXPECT_EQ(End(db_, x, kCommit), kEngNotApplicable) << "nothing is open any more";
  EXPECT_EQ(End(db_, x, kRollback), kEngNotApplicable);
  EXPECT_EQ(Note(c, 2), "bob's second note");
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  // Measured after the close, when the file holds both of Bob's values: the new one in use and the
  // blocks of the replaced one.
  auto memoSize = std::filesystem::file_size(Path("PEOPLE.DBT"));

  // The first value's blocks went back to the memo file at the commit.
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"1:Ann/Lyon", "2:Bob/Paris", "3:Cleo/Nice", "4:Dan/Oslo"}));
  AppendPerson(c, "Eve", "Bern", "eve's note");
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  // Eve's note is shorter than Bob's first one and fits in the blocks that were freed. Had the
  // commit kept them, the note would have needed new blocks at the end and the file would have
  // grown.
  EXPECT_EQ(std::filesystem::file_size(Path("PEOPLE.DBT")), memoSize);
}

TEST_F(LocalTransactions, LevelsNestAndEndInnermostFirst) {
  ENGHandle c = MakePeople("PEOPLE", 1);
  // How each of the two levels ends, and the rows left after both ends.
  struct Case {
    const char *name;
    uint16_t inner, outer;
    std::vector<std::string> rows;
  } cases[] = {
      {"inner rolled back, outer committed", kRollback, kCommit, {"1:Lou/Lyon", "2:Bob/Paris", "3:Cleo/Nice"}},
      {"inner committed, outer rolled back", kCommit, kRollback, {"1:Lou/Lyon", "2:Bob/Paris", "3:Cleo/Nice"}},
      {"both committed", kCommit, kCommit, {"1:Max/Lyon", "2:Bob/Rome", "3:Cleo/Nice", "4:Dan/Oslo"}},
  };
  // The second case starts from the first's result.
  for (const Case &k : cases) {
    // The cases share one table, so their order matters. The first leaves Lou in record 1, which
    // is why the second, rolled back as a whole, ends at Lou and not at Ann. Dan's append was
    // taken back both times, so in the third case he gets number 4 again.
    SCOPED_TRACE(k.name);
    ENGHandle outer = Begin(db_);
    ASSERT_EQ(SetField(c, 1, 1, "Lou"), kEngOk);
    ENGHandle inner = Begin(db_);
    EXPECT_EQ(inner, outer + 1);
    ASSERT_EQ(SetField(c, 1, 1, "Max"), kEngOk);
    ASSERT_EQ(SetField(c, 2, 2, "Rome"), kEngOk);
    AppendPerson(c, "Dan", "Oslo", nullptr);
    // The refused end must leave both levels open, since the two ends that follow are expected to
    // succeed.
    EXPECT_EQ(End(db_, outer, kCommit), kEngNotApplicable) << "the inner level is open";
    ASSERT_EQ(End(db_, inner, k.inner), kEngOk);
    ASSERT_EQ(End(db_, outer, k.outer), kEngOk);
    EXPECT_EQ(Rows(c), k.rows);
  }
}

// Ending any level but the innermost open one is refused with the same
// error state and changes nothing (the application's close asks every level
// that may be open).
TEST_F(LocalTransactions, AnEndOfAnotherLevelThanTheInnermostIsRefused) {
  ENGHandle c = MakePeople("PEOPLE", 1);
  const std::pair<ENGResult, std::string> refusal{kEngNotApplicable, "Only the innermost open transaction can end."};
  struct Case {
    const char *name;
    int open;  // levels begun before the end
    ENGHandle level;
    uint16_t how;
  } cases[] = {
      {"nothing open, rollback", 0, 1, kRollback},
      {"nothing open, commit", 0, 10, kCommit},
      {"the outer of two", 2, 1, kRollback},
      {"above the innermost", 2, 3, kRollback},
      {"level 0", 1, 0, kCommit},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // With nothing open before, these levels get the numbers 1 to k.open, which is what the level
    // numbers in the table of cases refer to.
    for (int i = 0; i < k.open; ++i) Begin(db_);
    // This edit belongs to the innermost level, or to no transaction at all where none is open. It
    // is what a wrongly accepted rollback would take back.
    ASSERT_EQ(SetField(c, 1, 1, "Lou"), kEngOk);
    EXPECT_EQ(End(db_, k.level, k.how), kEngNotApplicable);
    EXPECT_EQ(StackEntry(1), refusal);
    EXPECT_EQ(StackEntry(2).first, kEngOk) << "one entry";
    for (int level = k.open; level >= 1; --level) ASSERT_EQ(End(db_, level, kRollback), kEngOk);
    if (k.open) EXPECT_EQ(StackEntry(1).first, kEngOk) << "an end that succeeds clears the refusal";
    // With levels open, the rollbacks above bring Ann back. With none open the edit was final at
    // once, so Lou has to be there still.
    EXPECT_EQ(Rows(c).front(), k.open ? "1:Ann/Lyon" : "1:Lou/Lyon") << "the refusal took nothing back";
    // Written with no transaction open, so the next case starts from Ann whichever way this one
    // ended.
    ASSERT_EQ(SetField(c, 1, 1, "Ann"), kEngOk);
  }
}

TEST_F(LocalTransactions, LocksStayToTheEndAndABlockedRollbackCanRunAgain) {
  ENGHandle a = MakePeople("PEOPLE", 0);
  ENGHandle otherDb = OpenOther(), b = 0;
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(otherDb, "PEOPLE", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &b),
            kEngOk);
  std::vector<uint8_t> r = Blank(b);

  ENGHandle x = Begin(db_);
  // The modify locks record 1 for this transaction. The cursor b belongs to another database
  // handle, and its fetches with 1 as the second argument ask for a lock of their own.
  ASSERT_EQ(SetField(a, 1, 2, "Rome"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOrdinal239)(b, 1), kEngOk);
  EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(b, 1, r.data(), nullptr), kEngRecordLocked) << "the write's lock stays";
  ASSERT_EQ(ENG_OP(EngineReleaseRecordLock)(a, 0), kEngOk);
  EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(b, 1, r.data(), nullptr), kEngRecordLocked) << "a release waits too";

  // Another user appends after ours and holds ours: it cannot be taken back yet.
  AppendPerson(a, "Dan", "Oslo", nullptr);
  // Eve takes number 5 behind Dan's 4. From here on Dan is not the last record, so his append can
  // no longer be undone by shortening the table.
  AppendPerson(b, "Eve", "Bern", nullptr);
  ASSERT_EQ(ENG_OP(EngineOrdinal239)(b, 4), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(b, 1, r.data(), nullptr), kEngOk);
  // A rollback works from the newest change back. Dan's append comes first and is blocked by b's
  // lock on record 4, so the older edit of record 1 is not reached and its city still reads Rome.
  // The transaction stays open, and the same handle can be ended again.
  EXPECT_EQ(End(db_, x, kRollback), kEngRecordLocked);
  EXPECT_NE(StackEntry(1).second.find("record 4 of"), std::string::npos) << StackEntry(1).second;
  EXPECT_EQ(Rows(b), (std::vector<std::string>{"1:Ann/Rome", "2:Bob/Paris", "3:Cleo/Nice", "4:Dan/Oslo",
                                               "5:Eve/Bern"}))
      << "nothing older was undone past the record that stopped it";

  ASSERT_EQ(ENG_OP(EngineReleaseRecordLock)(b, 1), kEngOk);
  ASSERT_EQ(End(db_, x, kRollback), kEngOk);
  EXPECT_EQ(Rows(b), (std::vector<std::string>{"1:Ann/Lyon", "2:Bob/Paris", "3:Cleo/Nice", "*4:Dan/Oslo",
                                               "5:Eve/Bern"}))
      << "ours leaves as a deleted record; theirs stays";
  ASSERT_EQ(ENG_OP(EngineOrdinal239)(b, 1), kEngOk);
  EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(b, 1, r.data(), nullptr), kEngOk) << "the locks went with the end";
}

TEST_F(LocalTransactions, ClosingCursorsOrTheDatabaseAndWhatTheLogCannotCover) {
  ENGHandle c = MakePeople("PEOPLE", 1);
  ENGHandle x = 0;
  EXPECT_EQ(ENG_OP(EngineBeginTransaction)(db_, 3, &x), kEngNotApplicable) << "isolation levels are 0 to 2";

  // A cursor closed meanwhile: its table stays with the transaction.
  x = Begin(db_);
  ASSERT_EQ(SetField(c, 3, 1, "Cy"), kEngOk);
  // Packing is refused while the log holds a change of this table, because the log finds its
  // records by number.
  EXPECT_EQ(ENG_OP(EnginePackTable)(db_, c, nullptr, nullptr, 0), kEngNotApplicable)
      << "records renumbered under the log";
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  ASSERT_EQ(End(db_, x, kRollback), kEngOk);
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  EXPECT_EQ(Rows(c), people_);
  // The next cursor belongs to the other database and opens the table for exclusive use, so this
  // one has to be closed first.
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);

  // A database closed with a transaction open rolls it back.
  ENGHandle db2 = OpenOther();
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(db2, "PEOPLE", nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &c), kEngOk);
  // The handle is not kept: no end is called for this transaction, and closing its database is
  // what has to finish it.
  Begin(db2);
  AppendPerson(c, "Dan", "Oslo", nullptr);
  ASSERT_EQ(ENG_OP(EngineCloseDatabase)(&db2), kEngOk);
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  EXPECT_EQ(Rows(c), people_);
}

// Paradox tables: inserts, changes (one moving its key), deletes and BLOB
// values in a keyed table with a secondary index and in a heap table are
// taken back by a rollback, records in their old places; a commit keeps
// them; what the log cannot take back is refused meanwhile.
TEST_F(LocalTransactions, ParadoxChangesAreTakenBackInTheirPlaces) {
  // Creates a table and opens it for exclusive use. The descriptor points at the local arrays,
  // which live until the create call is done. The heap table is the same one with an index count
  // of 0, so the two descriptions are passed but not counted.
  auto make = [&](const char *name, bool keyed) {
    EngineFieldDescriptor f[3] = {};
    std::strcpy(f[0].name, "ID"), f[0].type = 0x10B;
    std::strcpy(f[1].name, "NAME"), f[1].type = 0x101, f[1].units1 = 10;
    std::strcpy(f[2].name, "NOTE"), f[2].type = 0x106, f[2].units1 = 4;
    EngineIndexDescription key{};
    key.primary = 1, key.keyFieldCount = 1, key.keyFields[0] = 1;
    EngineIndexDescription byName{};
    byName.keyFieldCount = 1, byName.keyFields[0] = 2;
    EngineIndexDescription indexes[2] = {key, byName};
    EngineTableDescriptor t{};
    std::strcpy(t.tableName, name);
    std::strcpy(t.driverType, "PARADOX");
    t.fieldCount = 3, t.fields = f;
    t.indexCount = keyed ? 2 : 0, t.indexes = indexes;
    EXPECT_EQ(ENG_OP(EngineCreateTable)(db_, 0, &t), kEngOk);
    ENGHandle c = 0;
    EXPECT_EQ(ENG_OP(EngineOpenTableCursor)(db_, (std::string(name) + ".DB").c_str(), nullptr, nullptr, nullptr, 0, 0,
                                            1, 0, 0, nullptr, &c),
              kEngOk);
    return c;
  };
  // Builds the buffer and leaves the insert to the caller. The number is handed over as a pointer
  // to an int32_t, the name as text, and the note goes in as a BLOB value.
  auto row = [&](ENGHandle c, int32_t id, const char *name, const char *note) {
    std::vector<uint8_t> r = Blank(c);
    EXPECT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), &id), kEngOk);
    EXPECT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), name), kEngOk);
    EXPECT_EQ(ENG_OP(EngineOpenBLOBField)(c, r.data(), 3, 0), kEngOk);
    EXPECT_EQ(ENG_OP(EngineWriteBLOBBytes)(c, r.data(), 3, 0, uint32_t(std::strlen(note)), note), kEngOk);
    EXPECT_EQ(ENG_OP(EngineFreeBLOBField)(c, r.data(), 3), kEngOk);
    return r;
  };
  // Every record in the cursor's order as "ID:NAME:NOTE".
  auto rows = [&](ENGHandle c) {
    std::vector<std::string> out;
    std::vector<uint8_t> r = Blank(c);
    EXPECT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
    while (ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr) == kEngOk) {
      int32_t id = 0;
      // Ten characters of NAME and a terminating zero.
      char name[11] = {};
      EXPECT_EQ(ENG_OP(EngineGetFieldValue)(c, 1, r.data(), &id, nullptr), kEngOk);
      EXPECT_EQ(ENG_OP(EngineGetFieldValue)(c, 2, r.data(), name, nullptr), kEngOk);
      EXPECT_EQ(ENG_OP(EngineOpenBLOBField)(c, r.data(), 3, 1), kEngOk);
      uint32_t size = 0, got = 0;
      EXPECT_EQ(ENG_OP(EngineGetBLOBSize)(c, r.data(), 3, &size), kEngOk);
      std::string note(size, '\0');
      EXPECT_EQ(ENG_OP(EngineReadBLOBBytes)(c, r.data(), 3, 0, size, note.data(), &got), kEngOk);
      EXPECT_EQ(ENG_OP(EngineFreeBLOBField)(c, r.data(), 3), kEngOk);
      out.push_back(std::to_string(id) + ":" + name + ":" + note);
    }
    return out;
  };
  // The record at place n of the cursor's order, changed by body and written back.
  auto change = [&](ENGHandle c, uint32_t n, const std::function<void(std::vector<uint8_t> &)> &body) {
    std::vector<uint8_t> r = Blank(c);
    // This goes by place in the cursor's order, counted from 1, so what n means depends on the
    // active index and on the inserts and deletes made before.
    EXPECT_EQ(ENG_OP(EngineOrdinal222)(c, n), kEngOk);
    EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngOk);
    body(r);
    return ENG_OP(EngineModifyRecord)(c, r.data(), 0);
  };
  ENGHandle keyed = make("PXK", true), heap = make("PXH", false);
  const char *names[] = {"Ann", "Bob", "Cleo", "Dan"};
  for (int32_t id = 1; id <= 3; ++id)
    ASSERT_EQ(ENG_OP(EngineInsertRecord)(keyed, 0, row(keyed, id, names[id - 1], "a note long enough for the MB").data()), kEngOk);
  for (int32_t id = 1; id <= 4; ++id)
    ASSERT_EQ(ENG_OP(EngineInsertRecord)(heap, 0, row(heap, id, names[id - 1], "hn").data()), kEngOk);
  // Taken before any transaction, these lists are what a rollback must restore. The size check
  // keeps two empty lists from passing as equal.
  const std::vector<std::string> keyedRows = rows(keyed), heapRows = rows(heap);
  ASSERT_EQ(keyedRows.size(), 3u);

  // Rollback runs first and leaves the starting rows, so the commit pass can make the very same
  // changes. The commit comes last because the table is reopened afterwards.
  for (uint16_t how : {kRollback, kCommit}) {
    SCOPED_TRACE(how == kRollback ? "rollback" : "commit");
    ENGHandle x = Begin(db_);
    ASSERT_EQ(change(keyed, 2, [&](std::vector<uint8_t> &r) {
                EXPECT_EQ(ENG_OP(EnginePutFieldValue)(keyed, 2, r.data(), "Zed"), kEngOk);
                EXPECT_EQ(ENG_OP(EngineOpenBLOBField)(keyed, r.data(), 3, 0), kEngOk);
                // Empties the old value first, so that nothing of it could remain behind a shorter
                // new one.
                EXPECT_EQ(ENG_OP(EngineTruncateBLOB)(keyed, r.data(), 3, 0), kEngOk);
                const char *again = "another note, also long enough";
                EXPECT_EQ(ENG_OP(EngineWriteBLOBBytes)(keyed, r.data(), 3, 0, uint32_t(std::strlen(again)), again), kEngOk);
                EXPECT_EQ(ENG_OP(EngineFreeBLOBField)(keyed, r.data(), 3), kEngOk);
              }),
              kEngOk);
    // Cleo's key goes from 3 to 9. She keeps the last place, but the new record 4 now has to go in
    // before her; a rollback must restore her old key as well as her record.
    ASSERT_EQ(change(keyed, 3, [&](std::vector<uint8_t> &r) {
                int32_t id = 9;
                EXPECT_EQ(ENG_OP(EnginePutFieldValue)(keyed, 1, r.data(), &id), kEngOk);
              }),
              kEngOk);
    ASSERT_EQ(ENG_OP(EngineOrdinal222)(keyed, 1), kEngOk);
    ASSERT_EQ(ENG_OP(EngineDeleteRecord)(keyed, nullptr), kEngOk);
    ASSERT_EQ(ENG_OP(EngineInsertRecord)(keyed, 0, row(keyed, 4, "Dan", "dan's note, written in the transaction").data()), kEngOk);
    // Bob is deleted from the middle of a table without a key. No key tells where he belongs, so
    // the rollback has to put him back at place 2 from what the log holds.
    ASSERT_EQ(ENG_OP(EngineOrdinal222)(heap, 2), kEngOk);
    ASSERT_EQ(ENG_OP(EngineDeleteRecord)(heap, nullptr), kEngOk);
    ASSERT_EQ(change(heap, 1, [&](std::vector<uint8_t> &r) {
                EXPECT_EQ(ENG_OP(EnginePutFieldValue)(heap, 2, r.data(), "Ava"), kEngOk);
              }),
              kEngOk);
    // Without a key the new record goes to the end, although the cursor was last set to place 1.
    ASSERT_EQ(ENG_OP(EngineInsertRecord)(heap, 0, row(heap, 5, "Eve", "en").data()), kEngOk);
    EXPECT_EQ(ENG_OP(EnginePackTable)(db_, keyed, nullptr, nullptr, 0), kEngNotApplicable) << "records move under the log";
    const std::vector<std::string> keyedChanged{"2:Zed:another note, also long enough",
                                                "4:Dan:dan's note, written in the transaction",
                                                "9:Cleo:a note long enough for the MB"},
        heapChanged{"1:Ava:hn", "3:Cleo:hn", "4:Dan:hn", "5:Eve:en"};
    EXPECT_EQ(rows(keyed), keyedChanged);
    EXPECT_EQ(rows(heap), heapChanged);

    ASSERT_EQ(End(db_, x, how), kEngOk);
    EXPECT_EQ(rows(keyed), how == kRollback ? keyedRows : keyedChanged);
    EXPECT_EQ(rows(heap), how == kRollback ? heapRows : heapChanged);
    // The secondary index followed.
    ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(keyed, "NAME", nullptr, 0, 0), kEngOk);
    std::vector<std::string> byName = how == kRollback ? keyedRows : keyedChanged;
    // Comparing from the first colon on leaves the ID out, so the expected rows are sorted by
    // name. After the commit that gives 9:Cleo, 4:Dan, 2:Zed, while the key order is 2, 4, 9.
    std::sort(byName.begin(), byName.end(), [](const std::string &a, const std::string &b) {
      return a.substr(a.find(':')) < b.substr(b.find(':'));
    });
    EXPECT_EQ(rows(keyed), byName);
    // Back to the primary key order, since the next pass counts its places in that order.
    ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(keyed, nullptr, nullptr, 0, 0), kEngOk);
  }
  // On disk as the commit left them.
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&keyed), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(db_, "PXK.DB", nullptr, nullptr, nullptr, 0, 0, 1, 0, 0, nullptr, &keyed), kEngOk);
  // One record was deleted and one inserted, so the count is again three.
  EXPECT_EQ(rows(keyed).size(), 3u);
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&keyed), kEngOk);
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&heap), kEngOk);
}

// Two databases of one process write the same Paradox table: each
// transaction takes back only its own database's changes, and while one
// holds changes of the table the other's writes are refused (they would
// move records under its log).
TEST_F(LocalTransactions, AParadoxTableSharedByTwoDatabasesKeepsEachOnesChanges) {
  EngineFieldDescriptor f[2] = {};
  std::strcpy(f[0].name, "ID"), f[0].type = 0x10B;
  std::strcpy(f[1].name, "NAME"), f[1].type = 0x101, f[1].units1 = 10;
  EngineIndexDescription key{};
  key.primary = 1, key.keyFieldCount = 1, key.keyFields[0] = 1;
  EngineTableDescriptor t{};
  std::strcpy(t.tableName, "SHARED");
  std::strcpy(t.driverType, "PARADOX");
  t.fieldCount = 2, t.fields = f, t.indexCount = 1, t.indexes = &key;
  ASSERT_EQ(ENG_OP(EngineCreateTable)(db_, 0, &t), kEngOk);
  ENGHandle db2 = OpenOther(), mine = 0, theirs = 0;
  // Both databases point at the same directory, so the two cursors share one table. Both open it
  // in shared use, and the refusals below come from the transactions.
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(db_, "SHARED.DB", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &mine),
            kEngOk);
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(db2, "SHARED.DB", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &theirs),
            kEngOk);
  auto row = [&](ENGHandle c, int32_t id, const char *name) {
    std::vector<uint8_t> r = Blank(c);
    EXPECT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), &id), kEngOk);
    EXPECT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), name), kEngOk);
    return r;
  };
  // Returns the result unchecked, as does rename below, because some of these writes are expected
  // to be refused.
  auto insert = [&](ENGHandle c, int32_t id, const char *name) {
    return ENG_OP(EngineInsertRecord)(c, 0, row(c, id, name).data());
  };
  // The record at place n renamed.
  auto rename = [&](ENGHandle c, uint32_t n, const char *name) {
    std::vector<uint8_t> r = Blank(c);
    EXPECT_EQ(ENG_OP(EngineOrdinal222)(c, n), kEngOk);
    EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngOk);
    EXPECT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), name), kEngOk);
    return ENG_OP(EngineModifyRecord)(c, r.data(), 0);
  };
  auto rows = [&](ENGHandle c) {
    std::vector<std::string> out;
    std::vector<uint8_t> r = Blank(c);
    EXPECT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
    while (ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr) == kEngOk) {
      int32_t id = 0;
      char name[11] = {};
      EXPECT_EQ(ENG_OP(EngineGetFieldValue)(c, 1, r.data(), &id, nullptr), kEngOk);
      EXPECT_EQ(ENG_OP(EngineGetFieldValue)(c, 2, r.data(), name, nullptr), kEngOk);
      out.push_back(std::to_string(id) + ":" + name);
    }
    return out;
  };
  const char *names[] = {"Ann", "Bob", "Cleo"};
  for (int32_t id = 1; id <= 3; ++id) ASSERT_EQ(insert(mine, id, names[id - 1]), kEngOk);

  // A transaction with no change of the table yet does not take the other
  // database's write; once it holds one, the other's writes wait for its end.
  ENGHandle x = Begin(db_);
  ASSERT_EQ(insert(theirs, 4, "Dan"), kEngOk);
  ASSERT_EQ(rename(mine, 1, "Abe"), kEngOk);
  // An ID of 0 sorts before all the others and would take place 1, where the open transaction has
  // its change. The rename after it concerns another record and moves nothing, yet it is refused
  // too: the whole table waits.
  EXPECT_EQ(insert(theirs, 0, "Zoe"), kEngLockedByAnother);
  EXPECT_EQ(rename(theirs, 3, "Cy"), kEngLockedByAnother);
  ASSERT_EQ(End(db_, x, kRollback), kEngOk);
  // Abe is Ann again, while Dan stays: he was written through the other database and is not in
  // this transaction's log.
  EXPECT_EQ(rows(theirs), (std::vector<std::string>{"1:Ann", "2:Bob", "3:Cleo", "4:Dan"}));

  // Both in transactions: each rollback takes back its own changes only.
  x = Begin(db_);
  ENGHandle y = Begin(db2);
  ASSERT_EQ(insert(theirs, 0, "Zoe"), kEngOk);
  // The transaction on db_ was begun first, but that gives it no claim: the table belongs to the
  // one that changed it first, here the other database with Zoe.
  EXPECT_EQ(rename(mine, 2, "Abe"), kEngLockedByAnother);
  ASSERT_EQ(End(db2, y, kRollback), kEngOk);
  // With Zoe taken back, place 2 is Bob again, and he becomes Bea.
  ASSERT_EQ(rename(mine, 2, "Bea"), kEngOk);
  ASSERT_EQ(End(db_, x, kCommit), kEngOk);
  EXPECT_EQ(rows(mine), (std::vector<std::string>{"1:Ann", "2:Bea", "3:Cleo", "4:Dan"}));
  // No transaction holds a change any more, so the insert refused earlier now goes through, and
  // the other database's cursor sees it at once in first place.
  ASSERT_EQ(insert(theirs, 0, "Zoe"), kEngOk);
  EXPECT_EQ(rows(mine).front(), "0:Zoe");
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&theirs), kEngOk);
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&mine), kEngOk);
  EXPECT_EQ(ENG_OP(EngineCloseDatabase)(&db2), kEngOk);
}

}  // namespace
