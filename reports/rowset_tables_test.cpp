// Rowsets working on their tables: row and table locks against a second
// process, with the session's retries and the holder named from the lock
// field; BLOB fields read and written through a rowset; the index list and
// `indexName`; and the internal table making and dropping indexes from
// Index and DbfIndex definitions.
#include <pwd.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/access/companion_position.h"
#include "data/access/index_definition.h"
#include "data/access/object_array.h"
#include "data/access/field_object.h"
#include "data/access/rowset.h"
#include "data/access/xeno_table.h"
#include "objects/method_arguments.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "data/engine/work_area_context.h"
#include "foundation/file_stream.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/var.h"
#include "script/vm/command_strings.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "reports/table_script_fixture.h"

namespace {

const std::vector<KoralFieldSpec> lockerFields = {{"NAME", 'C', 10, 0}, {"_KORALLOCK", 'C', 24, 0}};

std::string AccountName() {
  const passwd *entry = getpwuid(getuid());
  return entry ? entry->pw_name : "";
}

class RowsetTablesTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    temp_.write("lockers.dbf", KoralTableBytes(lockerFields, {{"Ann", ""}, {"Bob", ""}, {"Cy", ""}}));
    temp_.write("plain.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Ann"}, {"Bob"}}));
    temp_.write("notes.dbf", KoralTableBytes({{"TITLE", 'C', 8, 0}, {"BODY", 'M', 10, 0}}, {{"first", ""}}, 0x83));
    std::string header(512, '\0');
    header[0] = 1;
    temp_.write("notes.dbt", header);
  }
  void TearDown() override {
    FinishPeer();
    TableScriptTest::TearDown();
  }

  // A second process (forked before this one opens the table) runs the
  // script, reports its output and keeps what it took until FinishPeer.
  std::string StartPeer(const std::string &script) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return "no pipe";
    peer_ = fork();
    if (peer_ == 0) {
      close(up[0]);
      close(down[1]);
      const std::string output = Run(script);
      (void)!write(up[1], output.data(), output.size());
      close(up[1]);
      char go;
      (void)!read(down[0], &go, 1);
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    peerRelease_ = down[1];
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(up[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
    close(up[0]);
    return output;
  }
  void FinishPeer() {
    if (peer_ <= 0) return;
    (void)!write(peerRelease_, "x", 1);
    close(peerRelease_);
    waitpid(peer_, nullptr, 0);
    peer_ = 0;
  }
  pid_t peer_ = 0;
  int peerRelease_ = -1;
};

// Another process holds record 1: the rowset tries once more for each retry
// of its session, then fails with the holder from the lock field, while the
// records the other process does not hold lock at once.
TEST_F(RowsetTablesTest, ALockHeldByAnotherProcessIsRefusedWithItsHolder) {
  ASSERT_EQ(StartPeer("q = new Query(\"select * from lockers\"); ? q.rowset.lockRow()"), "true\n");
  const std::string user = AccountName();
  RunCases({
      {"s = new Session(); s.lockRetryCount = 3; s.lockRetryInterval = 0", ""},
      {"q = new Query(); q.session = s; q.sql = \"select * from lockers\"; q.active = true; r = q.rowset", ""},
  });
  CXenoRowSet *rowset = Native("r", RowsetOf);
  ASSERT_NE(rowset, nullptr);
  RunCases({{"? r.lockRow()", "false\n"}});
  EXPECT_EQ(rowset->LockAttempts(), 4u) << "one attempt and three retries";
  EXPECT_EQ(PendingRuntimeError().number, 0) << "the script's answer is the refusal";
  // The lock operation itself prepares the refusal naming the holder.
  EXPECT_NE(rowset->Lock(kRecordLock, true, false), 0);
  EXPECT_EQ(PendingRuntimeError().number, 373);
  EXPECT_EQ(PendingRuntimeError().text, user);
  PendingRuntimeError() = PendingError{};
  EXPECT_EQ(rowset->LockInfo(2), user) << "the holder saved at the refusal";
  EXPECT_EQ(rowset->LockInfo(5), user) << "the holder as stored now";
  // A field tells the same: the refused lock's date and time, and the holder.
  ILockField *lockField = Native<ILockField>("r.fields[0]", [](ISupports *field) -> ILockField * {
    return static_cast<CFieldProps *>(GetInterfaceAs<IFieldProps>(field, IID_IFieldProps));
  });
  ASSERT_NE(lockField, nullptr);
  EXPECT_EQ(lockField->CurrentLockHolder(), user);
  EXPECT_FALSE(rowset->LockInfo(1).empty());
  EXPECT_EQ(lockField->RefusedLockTime(), rowset->LockInfo(1) + " " + rowset->LockInfo(0));
  EXPECT_EQ(lockField->CurrentLockTime(), rowset->LockInfo(4) + " " + rowset->LockInfo(3));
  // The whole table is held in part by the other process.
  RunCases({{"? r.lockSet()", "false\n"}});
  EXPECT_EQ(PendingRuntimeError().number, 0);
  EXPECT_NE(rowset->Lock(kTableLock, true, false), 0);
  EXPECT_EQ(PendingRuntimeError().number, 372);
  EXPECT_EQ(PendingRuntimeError().text, user);
  PendingRuntimeError() = PendingError{};
  RunCases({
      {"s.lockRetryCount = 0; r.next()", ""},
      {"? r.lockRow() + \" \" + r.fields[\"name\"].value", "true Bob\n"},
      // Locked here already: nothing to ask the engine.
      {"? r.lockRow()", "true\n"},
  });
  EXPECT_EQ(rowset->LockAttempts(), 4u + 4u + 4u + 4u + 1u + 1u)
      << "record 1 and the table lock: four each, twice; record 2: one, then one more";
  // A record locked here before the move stays locked after it.
  RunCases({{"r.next(); ? r.lockRow() + \" \" + r.unlock() + \" \" + r.unlock()", "true true true\n"}});
  FinishPeer();
  RunCases({{"r.first(); ? r.lockRow() + \" \" + r.lockSet() + \" \" + r.unlock()", "true true true\n"}});
}

// Locks this rowset took keep another rowset of the same table out until
// it unlocks; a new row takes no lock; a locked record that someone wrote
// since it was read is shown afresh and reported before it is edited.
TEST_F(RowsetTablesTest, LocksKeepOtherRowsetsOutUntilUnlocked) {
  RunCases({
      {"a = new Query(\"select * from lockers\"); b = new Query(\"select * from lockers\")", ""},
      {"? a.rowset.lockSet() + \" \" + b.rowset.lockRow() + \" \" + b.rowset.lockSet()", "true false false\n"},
      {"? a.rowset.unlock() + \" \" + b.rowset.lockRow()", "true true\n"},
      {"? a.rowset.lockRow() + \" \" + a.rowset.beginAppend() + \" \" + a.rowset.lockRow()", "false true true\n"},
      {"a.rowset.abandon(); b.rowset.fields[\"name\"].value = \"Ada\"; b.rowset.save(); b.rowset.unlock()", ""},
      {"? a.rowset.fields[\"name\"].value", "Ann\n"},
      {"a.rowset.lockRow()", "! Database engine error:  Record changed on disk since it was read."},
      {"? a.rowset.fields[\"name\"].value + \" \" + b.rowset.lockRow()", "Ada false\n"},
      {"? a.rowset.refresh() + \" \" + a.rowset.refreshRow() + \" \" + a.rowset.fields[\"name\"].value", "true true Ada\n"},
      // A second record is locked as well, not taken as held already.
      {"a.rowset.unlock(); b.rowset.first(); a.rowset.first(); ? a.rowset.lockRow()", "true\n"},
      {"a.rowset.next(); b.rowset.next(); ? a.rowset.lockRow() + \" \" + b.rowset.lockRow()", "true false\n"},
      // Unlocked past the end of the set, the record locked before is free.
      {"a.rowset.unlock(); a.rowset.last(); ? a.rowset.lockRow() + \" \" + a.rowset.next() + \" \" + a.rowset.endOfSet",
       "true false true\n"},
      {"? a.rowset.unlock() + \" \" + b.rowset.last() + \" \" + b.rowset.lockRow()", "true true true\n"},
      // Closing lets the rowset's locks go, and it opens again holding none.
      {"b.rowset.unlock(); ? a.rowset.lockSet() + \" \" + b.rowset.lockSet()", "true false\n"},
      {"a.active = false; ? b.rowset.lockSet() + \" \" + b.rowset.unlock()", "true true\n"},
      {"a.active = true; b.rowset.first(); ? a.rowset.lockRow() + \" \" + b.rowset.lockRow()", "true false\n"},
  });
}

// A row another rowset holds by lockRow() cannot be saved: the refusal is a
// locked record's, named by the table, and the edit stays to be saved later.
TEST_F(RowsetTablesTest, SavingARowAnotherRowsetLockedIsRefusedAsALockedRecord) {
  RunCases({
      {"a = new Query(\"select * from people\"); b = new Query(\"select * from people\")", ""},
      {"? a.rowset.lockRow()", "true\n"},
      {"b.rowset.fields[\"name\"].value = \"Zed\"; b.rowset.save()",
       Error(109, (WindowsName(temp_.path()) + "\\people.DBF").c_str())},
      {"a.rowset.unlock(); ? b.rowset.save() + \" \" + b.rowset.fields[\"name\"].value", "true Zed\n"},
  });
}

// A query let go while its edited row cannot be written (another rowset
// holds the record) fails as the save would, once the assignment that let
// it go is done: a try catches it, and without one it stops the statement.
TEST_F(RowsetTablesTest, AQueryLetGoWithARowItCannotWriteRaisesItsFailure) {
  const std::string locked = Error(109, (WindowsName(temp_.path()) + "\\people.DBF").c_str());
  const std::string edit = "b.rowset.fields[\"name\"].value = \"Zed\"";
  RunCases({
      {"a = new Query(\"select * from people\"); b = new Query(\"select * from people\")", ""},
      {"? a.rowset.lockRow()", "true\n"},
      {edit, ""},
      {"try { b = new Query(\"select * from people\"); ? \"replaced\" } catch (Exception e) { ? \"\" + e.code }", "109\n"},
      {edit + "; try { b = null; ? \"dropped\" } catch (Exception e) { ? e.message }", locked.substr(2) + "\n"},
      {"b = new Query(\"select * from people\"); " + edit + "; b = null; ? \"went on\"", locked},
      {"? b == null", "true\n"},
      {"a.rowset.unlock(); c = new Query(\"select * from people\"); ? c.rowset.fields[\"name\"].value", "Ann\n"},
      // Once the record is free, the query let go writes its row.
      {"b = new Query(\"select * from people\"); " + edit + "; b = null", ""},
      {"? c.rowset.refreshRow() + \" \" + c.rowset.fields[\"name\"].value", "true Zed\n"},
  });
  // A function's own query goes at its return: the caller's try catches.
  EXPECT_EQ(RunProgram("a = new Query(\"select * from people\"); a.rowset.lockRow()\n"
                       "try { ? edited() } catch (Exception e) { ? \"caught \" + e.code }\n"
                       "? \"after\"\n"
                       "function edited() {\n"
                       "  q = new Query(\"select * from people\"); q.rowset.fields[\"name\"].value = \"Inner\"\n"
                       "  return 1\n"
                       "}\n"),
            "caught 109\nafter\n");
}

// A row another rowset locked, refused at its save or when its query is let
// go, is an engine failure: a try sees a DbException holding the engine's
// lock conflict, with the locked record's code and message.
TEST_F(RowsetTablesTest, ARefusedWriteOfARowReachesATryAsADbException) {
  const std::string edit = "b.rowset.fields[\"name\"].value = \"Zed\"";
  const std::string handlers =
      " catch (DbException e) { ? \"db \" + e.code + \" \" + e.errors.length + \" \" + e.errors[0].code; ? e.message }"
      " catch (Exception e) { ? \"plain \" + e.code }";
  const std::string caught =
      "db 109 1 10241\n" + Error(109, (WindowsName(temp_.path()) + "\\people.DBF").c_str()).substr(2) + "\n";
  RunCases({
      {"a = new Query(\"select * from people\"); b = new Query(\"select * from people\")", ""},
      {"? a.rowset.lockRow()", "true\n"},
      {edit + "; try { b.rowset.save() }" + handlers, caught},
      {"try { b = null }" + handlers, caught},
      {"? b == null", "true\n"},
  });
}

// An error kept while a program's own variables go at its end is shown as
// the program's error, at the line where the program ended.
TEST_F(RowsetTablesTest, ARowAProgramLeavesUnwrittenAtItsEndIsReportedAtItsLastLine) {
  presenter.AwaitDialog(IDCANCEL);
  EXPECT_EQ(RunProgram("a = new Query(\"select * from people\"); a.rowset.lockRow()\n"
                       "b = new Query(\"select * from people\")\n"
                       "b.rowset.fields[\"name\"].value = \"Zed\"\n"
                       "? \"done\"\n"),
            "done\n" + Error(109, (WindowsName(temp_.path()) + "\\people.DBF").c_str()));
  EXPECT_EQ(presenter.dialogs, 1);
  EXPECT_EQ(presenter.boxes, 0);
  EXPECT_EQ(presenter.dialogSource, "TEST.JS");
  EXPECT_EQ(presenter.dialogLine, 4);
}

// A lockRow() or lockSet() another rowset refuses answers false and leaves
// nothing behind: the commands and moves after it run as if it never was.
TEST_F(RowsetTablesTest, ARefusedLockLeavesNoErrorForWhatFollows) {
  RunCases({
      {"a = new Query(\"select * from people\"); b = new Query(\"select * from people\")", ""},
      {"? a.rowset.lockRow() + \" \" + b.rowset.lockRow()", "true false\n"},
      {"use people; skip; ? recno()", "         2\n"},
      {"? a.rowset.lockSet() + \" \" + b.rowset.lockSet()", "true false\n"},
      {"skip -1; ? recno()", "         1\n"},
      {"? b.rowset.lockRow()", "false\n"},
      {"skip 2; ? recno()", "         3\n"},
      {"use; ? a.rowset.unlock() + \" \" + b.rowset.lockRow()", "true true\n"},
  });
}

TEST_F(RowsetTablesTest, AMemoIsWrittenAndReadThroughARowset) {
  RunCases({
      {"q = new Query(\"select * from notes\"); r = q.rowset", ""},
      {"? r.fields[\"body\"].value + \"|\"", "|\n"},
      {"r.fields[\"body\"].value = \"Hello from a rowset\"; r.save()", ""},
      {"? r.fields[\"body\"].value + \"|\"", "Hello from a rowset|\n"},
      {"r.beginAppend(); r.fields[\"title\"].value = \"second\"; r.fields[\"body\"].value = \"Two\"; r.save()", ""},
      {"r.first(); r.fields[\"body\"].value = \"Shorter\"; r.abandon()", ""},
      {"? r.fields[\"body\"].value + \"|\"", "Hello from a rowset|\n"},
      {"r.fields[\"body\"].value = 5", Error(26)},
      {"r.abandon(); q.active = false; q.active = true", ""},
      {"? r.fields[\"body\"].value + \"|\"", "Hello from a rowset|\n"},
      {"r.next(); ? r.fields[\"title\"].value + r.fields[\"body\"].value", "secondTwo\n"},
  });
}

}  // namespace

namespace {

// The internal table over one of the session's tables, opened.
class InternalTableTest : public RowsetTablesTest {
 protected:
  void SetUp() override {
    RowsetTablesTest::SetUp();
    // Level 5 (a language driver in the header): its indexes are tags.
    std::string bytes = KoralTableBytes(peopleFields, {{"Ann", "CA", "  10"}, {"Bob", "NY", "  20"}, {"Cy", "CA", "  30"}});
    bytes[29] = 0x01;
    temp_.write("states.dbf", bytes);
    face_ = NewInternalTable();
    table_ = InternalTableOf(face_);
    CWorkAreaContext &context = CurrentContext();
    for (const auto &database : context.databases)
      if (database.get() == context.currentDatabase) table_->UseDatabase(database);
    table_->TableName("states", 1);
  }
  void TearDown() override {
    face_->Release();
    RowsetTablesTest::TearDown();
  }
  // The names in the table's index list, in its order.
  std::string IndexNames() {
    auto *list = GetInterfaceAs<IInternalIndex>(table_->Indexes(), IID_IInternalIndex);
    std::string names;
    ISupports *element = nullptr;
    for (int32_t n = 0; list->ItemAt(n, &element), element; ++n) {
      names += (n ? " " : "") + std::string(GetInterfaceAs<IDbIndex>(element, IID_IDbIndex)->IndexName(nullptr, 0));
      element = nullptr;
    }
    return names;
  }

  ISupports *face_ = nullptr;
  CXenoTable *table_ = nullptr;
};

TEST_F(InternalTableTest, IndexesAreMadeFromDefinitionsAndReplacedOnlyWhenAsked) {
  RunCases({
      {"i = new Index(); i.indexName = \"bystate\"; i.fields = \"STATE\"", ""},
      {"? i.caseSensitive + \" \" + i.className + \" \" + i.descending", "true Index false\n"},
  });
  ASSERT_EQ(table_->Active(1, 1), 1);
  EXPECT_EQ(table_->CreateIndex(Object("i"), false), 1);
  EXPECT_EQ(IndexNames(), "BYSTATE");
  EXPECT_ANY_THROW(table_->CreateIndex(Object("i"), false)) << "an index of that name is kept";
  EXPECT_EQ(table_->CreateIndex(Object("i"), true), 1);
  EXPECT_EQ(IndexNames(), "BYSTATE");
  table_->Active(0, 1);
  RunCases({
      {"q = new Query(\"select * from states\"); r = q.rowset; ? r.indexName + \"|\"", "|\n"},
      {"r.indexName = \"bystate\"; r.next(); ? r.indexName + \" \" + r.fields[\"name\"].value", "BYSTATE Cy\n"},
      {"r.indexName = \"\"; r.next(); ? r.indexName + \"|\" + r.fields[\"name\"].value", "|Bob\n"},
      {"q.active = false", ""},
  });
  ASSERT_EQ(table_->Active(1, 1), 1);
  EXPECT_EQ(table_->DeleteIndex("bystate"), 1);
  EXPECT_EQ(IndexNames(), "");
}

// What the table cannot make an index from is refused before the engine is
// asked; a closed table makes nothing; an open one keeps its name.
TEST_F(InternalTableTest, DefinitionsTheTableCannotUseAreRefused) {
  const std::string longest(220, ' '), tooLong(221, ' ');
  const struct {
    std::string script;
    int error;
  } cases[] = {
      {"x = new IndexField()", 376},
      {"x = new Index(); x.indexName = \"n\"", 174},
      {"x = new Index(); x.fields = \"STATE\"", 166},
      {"x = new DbfIndex(); x.indexName = \"n\"; x.expression = \"STATE" + tooLong.substr(5) + "\"", 183},
      {"x = new DbfIndex(); x.indexName = \"n\"; x.fields = \"STATE\"; x.forExpression = \"" + tooLong + "\"", 183},
  };
  ASSERT_EQ(table_->Active(1, 1), 1);
  for (const auto &c : cases) {
    RunCases({{c.script, ""}});
    ISupports *definition = Object("x");
    EXPECT_EQ(RaisedError([&] { table_->CreateIndex(definition, false); }), c.error) << c.script;
  }
  // The longest expression the engine takes.
  RunCases({{"x = new DbfIndex(); x.indexName = \"st\"; x.expression = \"STATE" + longest.substr(5) + "\"", ""}});
  EXPECT_EQ(table_->CreateIndex(Object("x"), false), 1);
  EXPECT_EQ(IndexNames(), "ST");
  EXPECT_EQ(RaisedError([&] { table_->TableName("people", 1); }), 39);
  table_->TableType("PARADOX", 1);
  EXPECT_STREQ(table_->TableType(nullptr, 0), "KORAL") << "the type of an open table is its driver's";
  table_->Active(0, 1);
  RunCases({{"x = new Index(); x.indexName = \"byname\"; x.fields = \"NAME\"", ""}});
  EXPECT_EQ(table_->CreateIndex(Object("x"), false), 1);
  ASSERT_EQ(table_->Active(1, 1), 1);
  EXPECT_EQ(IndexNames(), "ST") << "nothing was made while closed";
}

// An Index given both a field-list text and IndexField objects keys on the
// text; a code-block property takes only a code block.
TEST_F(InternalTableTest, AFieldListTextWinsOverIndexFieldObjects) {
  RunCases({{"x = new Index(); x.indexName = \"both\"; x.fields = \"NAME\"", ""}});
  ISupports *definition = Object("x");
  auto *index = GetInterfaceAs<IDbIndex>(definition, IID_IDbIndex);
  GetInterfaceAs<IInternalIndex>(index->FieldsList(), IID_IInternalIndex)
      ->AddNamed("  1", NewIndexField(definition, "STATE", false), 0);
  ASSERT_EQ(table_->Active(1, 1), 1);
  EXPECT_EQ(table_->CreateIndex(definition, false), 1);
  table_->Active(0, 1);
  RunCases({
      {"q = new Query(\"select * from states\"); r = q.rowset; r.indexName = \"both\"; r.last()", ""},
      {"? r.fields[\"name\"].value", "Cy\n"},
  });
  CVar text;
  CVar::Init(text);
  CVar::SetCString(text, "upper(name)");
  EXPECT_EQ(RaisedError([&] { index->ExpressionBlock(text, 1); }), 163);
  CVar::Release(text);
}

// Pack takes the deleted records out and keeps the indexes whole;
// re-indexing and emptying work on the open table.
// A rowset method's empty argument list.
CMethodArguments NoArguments() {
  va_list list{};
  return CMethodArguments(0, list);
}

TEST_F(InternalTableTest, PackRegenerateAndEmptyWorkOnTheOpenTable) {
  RunCases({{"x = new Index(); x.indexName = \"bystate\"; x.fields = \"STATE\"", ""}});
  ASSERT_EQ(table_->Active(1, 1), 1);
  EXPECT_EQ(table_->CreateIndex(Object("x"), false), 1);
  CXenoRowSet *rowset = RowsetOf(table_->Rowset());
  ASSERT_EQ(rowset->Delete(NoArguments()), 1);
  EXPECT_EQ(table_->Pack(), 1);
  EXPECT_EQ(table_->Active(0, 0), 1) << "open again after the pack";
  EXPECT_EQ(rowset->Count(NoArguments()), 2);
  EXPECT_EQ(table_->Regenerate(), 1);
  EXPECT_EQ(IndexNames(), "BYSTATE");
  EXPECT_EQ(table_->Empty(), 1);
  EXPECT_EQ(rowset->Count(NoArguments()), 0);
  table_->Active(0, 1);
  EXPECT_EQ(table_->Pack(), 1) << "nothing to do while closed";
}

// The pack names the table to the engine as the open does: in the OEM set
// of the standard database (e acute is 0x82 there, U+201A in the file's
// name), never by the program's bytes.
TEST_F(InternalTableTest, ATableWhoseNameHoldsAnAccentPacks) {
  std::string bytes = KoralTableBytes(peopleFields, {{"Ann", "CA", "  10"}, {"Bob", "NY", "  20"}});
  bytes[29] = 0x01;
  temp_.write("caf\xE2\x80\x9A.dbf", bytes);
  table_->TableName("caf\xE9", 1);
  ASSERT_EQ(table_->Active(1, 1), 1);
  CXenoRowSet *rowset = RowsetOf(table_->Rowset());
  ASSERT_EQ(rowset->Delete(NoArguments()), 1);
  EXPECT_EQ(table_->Pack(), 1);
  EXPECT_EQ(rowset->Count(NoArguments()), 1);
  table_->Active(0, 1);
}

// The data objects keep a designer position; an object named in its owner
// leaves the owner's members through its position, one without a name
// leaves them alone.
TEST_F(RowsetTablesTest, DataObjectsKeepAPositionAndLeaveTheirOwner) {
  RunCases({
      {"d = new Database(); q = new Query(); s = new Session()", ""},
      {"? d.left + \" \" + q.top + \" \" + s.left", "0.00 0.00 0.00\n"},
      {"d.left = 2.5; q.top = 7; s.left = 1; ? d.left + \" \" + q.top + \" \" + s.left", "2.50 7.00 1.00\n"},
      {"o = new Object(); o.d = d; o.q = q", ""},
  });
  ISupports *owner = Object("o");
  auto *database = GetInterfaceAs<ICompanionPositionObject>(Object("d"), IID_CCompanionPositionObject);
  auto *query = GetInterfaceAs<ICompanionPositionObject>(Object("q"), IID_CCompanionPositionObject);
  ASSERT_NE(database, nullptr);
  ASSERT_NE(query, nullptr);
  // The owner's member key: the name as the script wrote it.
  database->SetMemberId(LookupName("d"));
  database->RemoveFromOwner(Object("d"), owner);
  query->RemoveFromOwner(Object("q"), owner);
  RunCases({{"? type(\"o.d\") + \" \" + type(\"o.q\")", "U O\n"}});
  EXPECT_EQ(RaisedError([&] { database->CreateCompanionIcon(1, owner, Object("d")); }), 16);
}

// A stream larger than the small chunks lands whole in a memo, after what
// the memo held when asked to keep it; the row is then modified.
TEST_F(RowsetTablesTest, AStreamFillsAMemo) {
  std::string bytes(40000, 'x');
  for (size_t n = 0; n < bytes.size(); n += 97) bytes[n] = static_cast<char>('a' + n % 26);
  temp_.write("big.txt", bytes);
  RunCases({{"q = new Query(\"select * from notes\"); r = q.rowset; r.fields[\"body\"].value = \"head:\"", ""}});
  CXenoRowSet *rowset = Native("r", RowsetOf);
  ASSERT_NE(rowset, nullptr);
  CFileStream stream;
  ASSERT_TRUE(stream.Open((temp_.path() + "/big.txt").c_str(), CFile::modeRead, nullptr));
  EXPECT_EQ(rowset->ReplaceFromStream(rowset->FieldReference(1), stream, true, 0, false), 0);
  uint32_t size = 0;
  EXPECT_EQ(rowset->Size(rowset->FieldReference(1), size), 0);
  EXPECT_EQ(size, 5 + bytes.size());
  RunCases({
      {"? r.modified; r.save()", "true\n"},
      {"q.active = false; q.active = true; b = r.fields[\"body\"].value; ? b.length", "     40005\n"},
  });
  const std::string stored = Value("b.substring(0, 200)");
  EXPECT_EQ(stored, "head:" + bytes.substr(0, 195));
}

// A table of an SQLite alias: its primary key and its other indexes, each
// with its key fields by position, as the table's index list shows them.
class SqlIndexListTest : public TableScriptTest {
 protected:
  void SetUp() override {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((temp_.path() + "/shop.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE parts (code VARCHAR(8) PRIMARY KEY, name VARCHAR(20), price REAL);"
                 "CREATE INDEX byprice ON parts (price DESC, name);"
                 "CREATE TABLE bins (id INTEGER, label VARCHAR(8));"
                 "CREATE UNIQUE INDEX \"PrimaryKey\" ON bins (id);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    temp_.write("velmora-engine.cfg",
                "[DATABASES\\SHOP\\INFO]\nTYPE=SQLITE\nPATH=" + WindowsName(temp_.path()) + "\\shop.sqlite\n");
    TableScriptTest::SetUp();
  }

  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
};

TEST_F(SqlIndexListTest, TheIndexListHoldsTheKeyFieldsByPosition) {
  RunCases({{"d = new Database(\"shop\")", ""}});
  ISupports *face = NewInternalTable();
  CXenoTable *table = InternalTableOf(face);
  CVar cell;
  CVar::Init(cell);
  ASSERT_TRUE(EvaluateExpressionText("d", cell));
  table->Database(CVar::GetObject(cell), 1);
  CVar::Release(cell);
  table->TableName("parts", 1);
  ASSERT_EQ(table->Active(1, 1), 1);
  CXenoRowSet *rowset = RowsetOf(table->Rowset());
  std::vector<std::string> key;
  GetInterfaceAs<IPrimaryKey>(face, IID_IPrimaryKey)->KeyFields(key);
  EXPECT_EQ(key, std::vector<std::string>{"code"});
  auto *list = GetInterfaceAs<IInternalIndex>(table->Indexes(), IID_IInternalIndex);
  ISupports *element = nullptr;
  int32_t number = -1;
  ASSERT_TRUE(list->FindByName("byprice", &number, &element));
  auto *index = GetInterfaceAs<IDbIndex>(element, IID_IDbIndex);
  auto *fields = GetInterfaceAs<IInternalIndex>(index->FieldsList(), IID_IInternalIndex);
  std::string shown;
  for (const char *position : {"  1", "  2"}) {
    ISupports *field = nullptr;
    ASSERT_TRUE(fields->FindByName(position, &number, &field)) << position;
    auto *keyField = GetInterfaceAs<IDbIndexField>(field, IID_IDbIndexField);
    shown += std::string(keyField->FieldName(nullptr, 0)) + (keyField->Descending(0, 0) ? " desc " : " ");
  }
  EXPECT_EQ(shown, "price desc name ");
  std::vector<std::string> values;
  rowset->Values(values, "indexName");
  EXPECT_EQ(values, std::vector<std::string>{"byprice"}) << "the primary index is not offered";
  face->Release();
}

// The embedded server keeps a key as an index named "PrimaryKey", which the
// table driver reports as the primary key; it has no statements for key
// constraints, so a table of it cannot be given one.
TEST_F(SqlIndexListTest, AnIndexNamedPrimaryKeyIsTheEmbeddedServersKey) {
  RunCases({{"use :shop:bins", ""}, {"use :shop:parts in 2", ""}});
  for (uint16_t area : {0, 1}) {
    CMerlaDriver &driver = GetAreaTableDriver(area);
    std::vector<std::string> names;
    std::vector<CVar> references;
    EXPECT_TRUE(driver.GetPrimaryKeyFields(names, references)) << area;
    EXPECT_EQ(names, std::vector<std::string>{area == 0 ? "id" : "code"});
    EXPECT_EQ(references.size(), 1u);
    for (CVar &reference : references) CVar::Release(reference);
    EXPECT_FALSE(driver.TableSupportsPrimaryKey());
  }
}

}  // namespace
