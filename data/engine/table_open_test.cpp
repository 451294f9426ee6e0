// Tables opened in work areas through the real engine library: the area's
// driver and alias, the retries and run-time errors of failed opens, the
// free-area search, and sessions that keep their own directory, selected
// area and settings across switches.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "data/engine/catalog.h"
#include "data/engine/database_layer.h"
#include "data/engine/database_open.h"
#include "data/engine/dbf_security_system.h"
#include "data/engine/engine_binder.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/sized_blocks.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_windows.h"
#include "data/engine/field_values.h"
#include "data/engine/login_sources.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/testing/protected_table.h"
#include "data/engine/work_areas.h"
#include "data/engine/testing/database_layer_run.h"
#include "foundation/engine_language_driver.h"
#include "foundation/file_name_manager.h"
#include "foundation/html_writer.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/name_table.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"
#include "script/vm/application_queue.h"
#include "platform/mfc/supports.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/foundation/serving_writer.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/objects/value_runtime.h"
#include "script/vm/conversions.h"
#include "script/vm/value_stack.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// The layout most tests share. A record is 19 bytes: the deletion byte, 10 for NAME and 8 for
// AMOUNT, so AMOUNT starts at offset 11. The rows SetUp writes give the amount as text of the full
// width with two decimals, as in "   12.50", which is why later raw-text checks compare padded
// strings.
const std::vector<KoralFieldSpec> tableOpenCustomerFields = {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 8, 2}};

// Base of most tests here. Each begins with a started layer, session 0 pointed at its own folder,
// and customer.dbf in it with two records, Ann and Bob. The record counts tests compare (2, then 3
// after an append or 1 after a pack) start from these rows.
class TableLayerTest : public ValueRuntimeTest {
 protected:
  // The start directory is noted before the session directory is set, because setting it may move
  // the process; noted later, TearDown would return to the wrong place. The table is written
  // before any test body can open it. A failed ASSERT here skips the test body, but googletest
  // still runs TearDown.
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    ASSERT_NE(getcwd(startDirectory_, sizeof startDirectory_), nullptr);
    previous_ = StartTestDatabaseLayer();
    ASSERT_TRUE(IsEngineInitialised());
    temp_.write("customer.dbf", KoralTableBytes(tableOpenCustomerFields, {{"Ann", "   12.50"}, {"Bob", "    3.00"}}));
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
  }
  // Undoes SetUp in reverse: the layer stops while the value runtime it was started on still
  // exists. The way back to the start directory comes last, yet still before temp_ is destroyed,
  // since members outlive TearDown.
  void TearDown() override {
    StopTestDatabaseLayer(previous_);
    ValueRuntimeTest::TearDown();
    // A session switch moves the process into the session's directory,
    // which goes with the test; the next test of the program starts where
    // this one did.
    ASSERT_EQ(chdir(startDirectory_), 0);
  }

  // The engine result of an open in the area, with its pending error.
  uint16_t Open(const std::string &name, uint16_t area, uint16_t flags = 0) {
    // The name is parsed as a user would type it. With kKoralFileType as the given type a bare
    // "customer" finds customer.dbf, while "private.db" brings its own extension.
    TableRequest request;
    EXPECT_TRUE(ParseTableOpenName(name, request, kKoralFileType, 0, kChooseTableTitle));
    // The last argument decides how a failure shows. With false, as here, the engine result comes
    // back and the run-time error waits in PendingRuntimeError(); tests that pass true expect the
    // error to be raised instead.
    return OpenTableInArea(request, area, flags, -1, false);
  }

  // A member, not something SetUp creates, so that derived fixtures can take its path in their own
  // members and write the engine's configuration into it before the layer starts.
  TempDir temp_;
  // What StartTestDatabaseLayer returned; StopTestDatabaseLayer needs it back at the end.
  IDatabaseLayerServices *previous_ = nullptr;
  char startDirectory_[4096] = {};
};

// Follows one table through its whole life in an area: the open binds the alias to the driver's
// slot and builds a reference for each field, and the close unbinds the alias and leaves the area
// without a driver.
TEST_F(TableLayerTest, ATableOpensInItsAreaUnderItsAliasAndClosesAgain) {
  ASSERT_EQ(Open("customer", 0), 0);
  CMerlaDriver &driver = GetAreaTableDriver(0);
  EXPECT_TRUE(driver.IsOpen());
  EXPECT_EQ(driver.GetAliasText(), "CUSTOMER");
  EXPECT_EQ(GetNameEntry(driver.GetAliasNameIndex()).word, driver.GetDriverSlot()) << "the alias names the slot";
  EXPECT_TRUE(driver.IsKoralTable());
  EXPECT_TRUE(driver.IsRecordCountValid()) << "the open counted the records once";
  EXPECT_EQ(driver.RecordCount(), 2u);
  ASSERT_EQ(driver.FieldReferences().size(), 2u);
  const CVar &name = driver.FieldReferences()[0];
  const CVar &amount = driver.FieldReferences()[1];
  // The tag tells the kind of field: the 'C' field NAME reads back as 25 and the 'N' field AMOUNT
  // as 21. Width, decimals and slot are packed into the same value and read through the CVar
  // helpers.
  EXPECT_EQ(name.tag, 25);
  EXPECT_EQ(CVar::FieldWidth(name), 10);
  EXPECT_EQ(CVar::FieldSlot(name), driver.GetDriverSlot());
  EXPECT_EQ(amount.tag, 21);
  EXPECT_EQ(CVar::FieldDecimals(amount), 2);
  uint16_t offset = 0;
  // The field's offset in the record is a 16-bit number at byte 8 of the reference. It is copied
  // out with memcpy so that no pointer of another type reads the CVar. The expected value is 1 +
  // 10 = 11.
  std::memcpy(&offset, reinterpret_cast<const uint8_t *>(&amount) + 8, 2);
  EXPECT_EQ(offset, 11) << "the amount follows the deletion byte and the name";
  EXPECT_EQ(FindAreaByAlias("customer"), 0);
  // Taken while the table is open, because after the close GetAreaTableDriver(0) raises an error
  // and the index could no longer be asked for. The name entry itself stays and must then hold -1.
  const int16_t alias = driver.GetAliasNameIndex();

  CloseWorkArea(0);
  EXPECT_FALSE(IsAreaInUse(0));
  EXPECT_EQ(GetNameEntry(alias).word, -1) << "a closed table's alias names nothing";
  // Asking for the driver of an empty area raises error 34. Its text counts areas from one and
  // pads to three characters, so area 0 reads "  1".
  EXPECT_EQ(RaisedError([] { GetAreaTableDriver(0); }), 34);
  EXPECT_EQ(GetErrorText(), "  1");
}

// The old table goes before the new open is tried, so the count runs from before + 1 with
// customer, to before + 1 with orders, to before when the third open fails. An open that fails
// therefore costs the area the table it had.
TEST_F(TableLayerTest, AnOpenInAnOccupiedAreaClosesItsTableFirst) {
  temp_.write("orders.dbf", KoralTableBytes(tableOpenCustomerFields, {}));
  // The counter belongs to the whole program, so the test compares against its value at the start
  // and does not assume zero.
  const int32_t before = *OpenTableCount();
  ASSERT_EQ(Open("customer", 0), 0);
  ASSERT_EQ(Open("orders", 0), 0);
  EXPECT_EQ(*OpenTableCount(), before + 1) << "the customer table was released";
  EXPECT_EQ(GetAreaTableDriver(0).GetAliasText(), "ORDERS");
  EXPECT_EQ(FindAreaByAlias("customer"), kNoWorkArea);
  EXPECT_EQ(Open("missing", 0), kEngFileNotFound);
  EXPECT_FALSE(IsAreaInUse(0)) << "a failed open leaves the area empty";
  EXPECT_EQ(*OpenTableCount(), before);
  // Drops the error the failed open left waiting, so that it does not outlive the test.
  PendingRuntimeError() = PendingError{};
}

// What the windows of the areas are told: (area, message) pairs.
class RecordingWindows : public ITableWindows {
 public:
  // Questions and notices go into one list, so a test can check their order relative to each
  // other. This version consents to each question; RefusingWindows overrides the answer.
  bool Ask(uint16_t area, uint32_t message, uint32_t) override {
    told.emplace_back(area, message);
    return true;
  }
  void Notify(uint16_t area, uint32_t message, uint32_t) override { told.emplace_back(area, message); }
  std::vector<std::pair<uint16_t, uint32_t>> told;
};

// While the engine has a record of the table judged (a filter, a key), that
// record stands in the driver's buffer: the table may not close under it.
TEST_F(TableLayerTest, AClosingAreaTellsItsWindowsAndATableBeingJudgedStaysOpen) {
  ASSERT_EQ(Open("customer", 0), 0);
  CMerlaDriver &driver = GetAreaTableDriver(0);
  // Brings a record into the driver's buffer, so that there is one for the judged record to stand
  // in for.
  ASSERT_EQ(driver.GoTop(false), 0);
  // Another area is selected on purpose: only then does finding area 0 selected afterwards show
  // that the refused close moved the selection there.
  SelectWorkArea(5);
  // A blank record as long as the table's own records, since the scope puts it in place of the
  // driver's buffer.
  std::vector<uint8_t> engineRecord(driver.GetRecordSize(), ' ');
  {
    // The scope lasts to the closing brace. Inside it both ways of closing raise
    // kErrorInsideFilter and the driver stays open; after it the same CloseWorkArea(0) succeeds.
    FilterEvaluationScope judging(driver, engineRecord.data());
    EXPECT_EQ(RaisedError([] { CloseWorkArea(0); }), kErrorInsideFilter);
    EXPECT_EQ(RaisedError([] { CloseAllWorkAreas(); }), kErrorInsideFilter);
    EXPECT_EQ(CurrentWorkArea(), 0) << "the area that refused is selected";
    EXPECT_TRUE(IsAreaInUse(0));
    EXPECT_TRUE(driver.IsOpen());
  }
  RecordingWindows windows;
  // Installed only after the refused closes, so the list holds nothing but the messages of the
  // close that goes through.
  ITableWindows *previous = SetTableWindows(&windows);
  CloseWorkArea(0);
  // The second close meets an empty area. It must neither fail nor add messages, so the list stays
  // at two entries.
  CloseWorkArea(0);
  // The recorder is a local object, so the earlier windows must be put back before it goes out of
  // scope; otherwise the layer would keep a pointer to a dead object.
  SetTableWindows(previous);
  EXPECT_FALSE(IsAreaInUse(0));
  using Told = std::vector<std::pair<uint16_t, uint32_t>>;
  EXPECT_EQ(windows.told, (Told{{0, kTableWindowsBeforeClose}, {0, kTableWindowsClosed}}))
      << "an area without a table tells nothing";
}

// How each open mode reads back: the share mode, whether the table is free
// of locks, and the rights its slot answers (a slot without a table has none).
TEST_F(TableLayerTest, TheOpenModeGivesTheShareModeAndTheSlotsRights) {
  struct Case {
    uint16_t flags;
    int shareMode;
    bool unlocked, readOnly, edit, append, remove, read;
  };
  // A plain open is shared (1) and holds no lock. An exclusive one (0) counts as locked from the
  // start, without any LockTable call. A read-only one (2) is unlocked but loses edit, append and
  // delete, and keeps only reading.
  const Case cases[] = {
      {0, 1, true, false, true, true, true, true},
      {kOpenExclusive, 0, false, false, true, true, true, true},
      {kOpenReadOnly, 2, true, true, false, false, false, true},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(Open("customer", 0, c.flags), 0) << c.flags;
    CMerlaDriver &driver = GetAreaTableDriver(0);
    // Rights are asked of the slot, the driver's place in the driver table, and not of the area
    // number. The two are separate numbers, so one must not be passed for the other.
    const int16_t slot = GetAreaSlot(0);
    EXPECT_EQ(driver.GetShareMode(), c.shareMode) << c.flags;
    EXPECT_EQ(driver.IsUnlocked(), c.unlocked) << c.flags;
    EXPECT_EQ(IsSlotReadOnly(slot), c.readOnly) << c.flags;
    EXPECT_EQ(CanEditSlot(slot, false), c.edit) << c.flags;
    EXPECT_EQ(CanAppendSlot(slot), c.append) << c.flags;
    EXPECT_EQ(CanDeleteSlot(slot), c.remove) << c.flags;
    EXPECT_EQ(CanReadSlot(slot), c.read) << c.flags;
    EXPECT_EQ(driver.GetDatabaseObject(), CurrentContext().currentDatabase) << "opened through the directory";
    // A slot's field and blob services are the table driver itself seen through another type. The
    // static_cast yields the address of the driver's base part, which is what the returned
    // reference must match.
    EXPECT_EQ(&GetSlotField(slot), static_cast<CXenoField *>(&driver));
    EXPECT_EQ(&GetSlotBlob(slot), &driver);
    CloseWorkArea(0);
  }
  // Opened shared once more, to show that a table lock alone turns IsUnlocked to false; in the
  // table above only the exclusive mode did so.
  ASSERT_EQ(Open("customer", 0), 0);
  CMerlaDriver &driver = GetAreaTableDriver(0);
  ASSERT_EQ(driver.LockTable(false), 0);
  EXPECT_FALSE(driver.IsUnlocked()) << "a table lock is held";
  CloseWorkArea(0);
  // Slot -1 means no table. The five questions about rights answer false without raising an error,
  // and the joined expression passes only if each of them does. Asking for the field or blob
  // services of such a slot raises an error instead, 157 and 236.
  EXPECT_FALSE(IsSlotReadOnly(-1) || CanEditSlot(-1, true) || CanAppendSlot(-1) || CanDeleteSlot(-1) || CanReadSlot(-1));
  EXPECT_EQ(RaisedError([] { GetSlotField(-1); }), 157);
  EXPECT_EQ(RaisedError([] { GetSlotBlob(-1); }), 236);
}

// A window may refuse to let its table change; one refusal is enough.
class RefusingWindows : public RecordingWindows {
 public:
  // Takes the area whose windows say no. Passing kNoWorkArea gives windows that refuse nobody,
  // because no area that is asked has that number.
  explicit RefusingWindows(uint16_t refusing) : refusing_(refusing) {}
  // The question is recorded before it is answered, so a refused question appears in the list as
  // well.
  bool Ask(uint16_t area, uint32_t message, uint32_t data) override {
    RecordingWindows::Ask(area, message, data);
    return area != refusing_;
  }

 private:
  uint16_t refusing_;
};

// Areas 0 and 2 hold tables and area 1 is empty, which shows three things at once: areas are asked
// in ascending order, an empty one is passed over, and calls that need a table raise error 34 for
// area 1.
TEST_F(TableLayerTest, TheAreasWindowsAreAskedToLeaveAndToldOfWritesAndSuspends) {
  temp_.write("orders.dbf", KoralTableBytes(tableOpenCustomerFields, {}));
  ASSERT_EQ(Open("customer", 0), 0);
  ASSERT_EQ(Open("orders", 2), 0);
  using Told = std::vector<std::pair<uint16_t, uint32_t>>;
  {
    RefusingWindows windows(0);
    ITableWindows *previous = SetTableWindows(&windows);
    // Area 0 refuses, so the answer is already settled and area 2 is not asked; the list has one
    // entry.
    EXPECT_FALSE(CanLeaveAllAreas());
    SetTableWindows(previous);
    EXPECT_EQ(windows.told, (Told{{0, kTableWindowsBeforeChange}})) << "the first refusal ends the round";
  }
  {
    RefusingWindows windows(kNoWorkArea);
    ITableWindows *previous = SetTableWindows(&windows);
    EXPECT_TRUE(CanLeaveAllAreas());
    SetTableWindows(previous);
    EXPECT_EQ(windows.told, (Told{{0, kTableWindowsBeforeChange}, {2, kTableWindowsBeforeChange}}));
  }

  CMerlaDriver &customer = GetAreaTableDriver(0);
  const int16_t slot = GetAreaSlot(0);
  RecordingWindows windows;
  ITableWindows *previous = SetTableWindows(&windows);
  // A slot without a table has nothing to post, and that counts as success.
  EXPECT_EQ(PostSlotRecord(-1), 1);
  ASSERT_EQ(customer.GoTop(false), 0);
  CVar amount;
  CVar::SetInt(amount, 99);
  // Changes the buffered record only; the write comes with PostSlotRecord. That post clears the
  // modified state and tells the windows once.
  customer.AssignField(*customer.FindFieldReference("AMOUNT"), amount);
  EXPECT_EQ(PostSlotRecord(slot), 1);
  EXPECT_FALSE(customer.IsModified());
  // Now the record is unchanged but the table is locked. Posting writes nothing and tells nothing,
  // yet it still releases the lock.
  ASSERT_EQ(customer.LockTable(false), 0);
  EXPECT_EQ(PostSlotRecord(slot), 1);
  EXPECT_TRUE(customer.IsUnlocked()) << "an unchanged record's locks are released";
  EXPECT_EQ(SuspendAreaTable(0), 0);
  EXPECT_TRUE(customer.IsSuspended());
  // The recorder is taken away before the table is resumed, so the list ends with the two messages
  // of the suspend: before the close, and closed.
  SetTableWindows(previous);
  EXPECT_EQ(windows.told, (Told{{0, kTableWindowsFieldChanged}, {0, kTableWindowsBeforeClose}, {0, kTableWindowsClosed}}))
      << "only the written record is told of";
  // Reopening and going to the first record reads the amount from the table again. "   99.00"
  // therefore proves that the post reached the file and not just the buffer.
  ASSERT_EQ(customer.ResumeTable(nullptr, 0), 0);
  ASSERT_EQ(customer.GoTop(false), 0);
  EXPECT_EQ(customer.GetFieldRawText(*customer.FindFieldReference("AMOUNT")), "   99.00");
  EXPECT_TRUE(AreaSupportsRestructure(0)) << "a table of the directory";
  EXPECT_EQ(RaisedError([] { AreaSupportsRestructure(1); }), 34);
  EXPECT_EQ(RaisedError([] { SuspendAreaTable(1); }), 34);
}

// An area's edit is posted (a new record added, a changed one written) or
// abandoned (the record read again); its windows hear of each.
TEST_F(TableLayerTest, AnAreasEditIsPostedOrAbandoned) {
  ASSERT_EQ(Open("customer", 0), 0);
  CMerlaDriver &driver = GetAreaTableDriver(0);
  const CVar &amount = *driver.FindFieldReference("AMOUNT");
  CVar seven;
  CVar::SetInt(seven, 7);
  RecordingWindows windows;
  ITableWindows *previous = SetTableWindows(&windows);
  // Loads Ann's record, whose 12.50 is the value the abandoned change has to give way to.
  ASSERT_EQ(driver.GoTop(false), 0);
  driver.AssignField(amount, seven);
  EXPECT_EQ(AbandonAreaChanges(0), 0);
  EXPECT_FALSE(driver.IsModified());
  EXPECT_EQ(driver.GetFieldRawText(amount), "   12.50") << "the change was dropped";
  // Starts a new record in the buffer. Posting it has to append, which takes the count from 2 to
  // 3, whereas posting a changed existing record would leave the count alone.
  driver.BeginBufferedRecord();
  driver.AssignField(amount, seven);
  EXPECT_EQ(PostAreaChanges(0), 0);
  SetTableWindows(previous);
  EXPECT_EQ(driver.GetRecordCount(), 3u);
  EXPECT_EQ(driver.GetFieldRawText(amount), "    7.00");
  using Told = std::vector<std::pair<uint16_t, uint32_t>>;
  // Two equal messages, one from the abandon and one from the post. Assigning a field or beginning
  // a record tells the windows nothing.
  EXPECT_EQ(windows.told, (Told(2, {0, kTableWindowsFieldChanged})));
  EXPECT_EQ(RaisedError([] { PostAreaChanges(1); }), 34);
}

// A change of a whole table asks the area's windows first and has them show
// the table again afterwards; a refusal leaves the table as it was.
TEST_F(TableLayerTest, WholeTableChangesAreBracketedByTheAreasWindows) {
  // Opened exclusively because the engine packs only through an exclusive cursor. The area is also
  // selected, since ZapCurrent, PackCurrent and ReindexCurrent work on the current area and take
  // no area number.
  ASSERT_EQ(Open("customer", 0, kOpenExclusive), 0);
  SelectWorkArea(0);
  CMerlaDriver &driver = GetAreaTableDriver(0);
  using Told = std::vector<std::pair<uint16_t, uint32_t>>;
  // Switches the setting off and keeps its old value in one step; it is put back near the end,
  // after the last ZAP.
  const bool safety = std::exchange(GetRuntimeSettings().safety, false);  // ZAP asks no question
  {
    RefusingWindows windows(0);
    ITableWindows *previous = SetTableWindows(&windows);
    // Each of the three calls asks area 0 once, is refused and returns false. That makes three
    // equal questions, no notice that a change is done, and two records still in the table.
    EXPECT_FALSE(ZapCurrent());
    EXPECT_FALSE(PackCurrent());
    EXPECT_FALSE(SetOrderOfArea(0, "", "", 0, false));
    SetTableWindows(previous);
    EXPECT_EQ(windows.told, (Told(3, {0, kTableWindowsBeforeChange})));
    EXPECT_EQ(driver.GetRecordCount(), 2u) << "a refused ZAP leaves the records";
  }
  RecordingWindows windows;
  ITableWindows *previous = SetTableWindows(&windows);
  ASSERT_EQ(driver.GoTop(false), 0);
  // Only marks the record as deleted. PackCurrent is what removes it and brings the count from 2
  // to 1.
  ASSERT_EQ(driver.DeleteRecord(), 0);
  EXPECT_TRUE(PackCurrent());
  EXPECT_EQ(driver.GetRecordCount(), 1u);
  // Only the first and last messages are checked: the question has to come before the change and
  // the notice after it. What else is told between them is left open.
  EXPECT_EQ(windows.told.front(), std::make_pair(uint16_t{0}, kTableWindowsBeforeChange));
  EXPECT_EQ(windows.told.back(), std::make_pair(uint16_t{0}, kTableWindowsBulkChangeDone));
  windows.told.clear();
  EXPECT_EQ(ReindexCurrent(), 0) << "nothing to rebuild";
  ClearRelations(0);
  // The two calls give three messages together: a single question before a change, and two notices
  // that one is done. A step that asks or tells more would show up here.
  EXPECT_EQ(windows.told, (Told{{0, kTableWindowsBeforeChange}, {0, kTableWindowsBulkChangeDone}, {0, kTableWindowsBulkChangeDone}}));
  EXPECT_TRUE(ZapCurrent());
  SetTableWindows(previous);
  GetRuntimeSettings().safety = safety;
  EXPECT_EQ(driver.GetRecordCount(), 0u);
  EXPECT_EQ(RaisedError([] { SetOrderOfArea(1, "", "", 0, false); }), 34);
}

// While a table is open its files are in use (file commands and new file
// names keep off them), as long as any area still holds it.
TEST_F(TableLayerTest, AnOpenTablesFilesAreInUseUntilItsLastClose) {
  // A table with a memo field needs its .dbt file beside it. Without that file the open fails with
  // error 337, as the test of failed opens shows, so a first memo block of 512 bytes is written
  // too.
  temp_.write("notes.dbf", KoralTableBytes({{"TITLE", 'C', 8, 0}, {"BODY", 'M', 10, 0}}, {}, 0x83));
  temp_.write("notes.dbt", std::string(512, '\0').replace(0, 1, 1, '\1'));
  ASSERT_EQ(Open("notes", 0), 0);
  ASSERT_EQ(Open("notes", 1), 0);
  // Both names are copied into strings of the test, because they are still looked up after area
  // 0's driver is gone. The memo's name is the table's with the last letter changed, from .DBF to
  // .DBT.
  const std::string table = GetAreaTableDriver(0).GetTableNameBuffer();
  const std::string memo = table.substr(0, table.size() - 1) + "T";
  IFileNameManager &files = *GetFileNameManager();
  EXPECT_TRUE(files.IsRegistered(table.c_str())) << table;
  EXPECT_TRUE(files.IsRegistered(memo.c_str())) << memo;
  CloseWorkArea(0);
  EXPECT_TRUE(files.IsRegistered(table.c_str())) << "area 1 still holds it";
  // Area 1 is by now the last holder. Suspending it closes the table, so the names are given up
  // although the area keeps its driver; resuming registers them again.
  ASSERT_EQ(SuspendAreaTable(1), 0);
  EXPECT_FALSE(files.IsRegistered(table.c_str())) << "a suspended table is closed";
  ASSERT_EQ(GetAreaTableDriver(1).ResumeTable(nullptr, 0), 0);
  EXPECT_TRUE(files.IsRegistered(memo.c_str()));
  CloseWorkArea(1);
  EXPECT_FALSE(files.IsRegistered(table.c_str()));
  EXPECT_FALSE(files.IsRegistered(memo.c_str()));
}

// The fallback alias is an underscore and the area number counted from one. The second open of
// customer, in area 4, finds CUSTOMER taken by area 0 and becomes "_5". A one-letter name, sql_3
// and a name with a blank fall back in the same way, even with no other table using them.
TEST_F(TableLayerTest, AliasesThatCollideOrReadAsAreasFallBackToTheAreaNumber) {
  temp_.write("a.dbf", KoralTableBytes(tableOpenCustomerFields, {}));
  temp_.write("sql_3.dbf", KoralTableBytes(tableOpenCustomerFields, {}));
  temp_.write("my data.dbf", KoralTableBytes(tableOpenCustomerFields, {}));
  const struct {
    const char *table;
    uint16_t area;
    const char *alias;
  } cases[] = {
      {"customer", 0, "CUSTOMER"}, {"customer", 4, "_5"}, {"a", 1, "_2"}, {"sql_3", 2, "_3"}, {"my data", 5, "_6"},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(Open(c.table, c.area), 0) << c.table;
    EXPECT_EQ(GetAreaTableDriver(c.area).GetAliasText(), c.alias) << c.table;
  }
  // Closing the areas gives the aliases back, so customer in area 4, which had to be "_5" before,
  // now gets its own name.
  CloseAllWorkAreas();
  EXPECT_FALSE(AnyAreaInUse());
  ASSERT_EQ(Open("customer", 4), 0);
  EXPECT_EQ(GetAreaTableDriver(4).GetAliasText(), "CUSTOMER") << "a freed alias is free again";
}

// Each failed open has to leave the area empty and its own error waiting: 30 with the name as
// typed for a table that is not there, 337 with the full path of the absent memo file, and 45 for
// a file that is no table.
TEST_F(TableLayerTest, FailedOpensLeaveTheirErrorAndNoDriver) {
  temp_.write("junk.dbf", "not a table at all, just text long enough to have a header");
  temp_.write("notes.dbf", KoralTableBytes({{"NOTE", 'M', 10, 0}}, {}, 0x83));
  const struct {
    const char *table;
    int error;
    std::string text;
  } cases[] = {
      {"missing", 30, "missing"},
      {"notes", 337, WindowsName(temp_.path()) + "\\notes.DBT"},
      {"junk", 45, ""},
  };
  for (const auto &c : cases) {
    EXPECT_NE(Open(c.table, 0), 0) << c.table;
    EXPECT_FALSE(IsAreaInUse(0)) << c.table;
    EXPECT_EQ(PendingRuntimeError().number, c.error) << c.table;
    // The last row leaves its text empty to say that the text is not compared, only the number.
    if (!c.text.empty()) {
      EXPECT_EQ(PendingRuntimeError().text, c.text) << c.table;
    }
  }
  // This concerns the junk file, the last table the loop tried. The engine result still names the
  // first failure, although another table type was tried after it.
  EXPECT_EQ(GetLastEngineResult(), kEngNotATableOfDriver) << "the Paradox retry does not hide the first failure";
  TableRequest request;
  ASSERT_TRUE(ParseTableOpenName("missing", request, kKoralFileType, 0, kChooseTableTitle));
  // The same failure with the last argument true: error 30 is raised and does not just wait.
  EXPECT_EQ(RaisedError([&] { OpenTableInArea(request, 0, 0, -1, true); }), 30);
}

// The program's queue as the break test reads it: whether an Esc the user
// typed waits, and how often the keys were looked at.
class TableOpenEscapeQueue : public IApplicationQueue {
 public:
  BOOL PeekMessage(MSG *, HWND, UINT, UINT, UINT) override { return FALSE; }
  LRESULT DispatchMessage(const MSG *) override { return 0; }
  void ClearTypeAhead() override {}
  // The retry loop pulls pending keys before it checks for Esc, so counting these calls counts the
  // rounds it went through. The other members only fill in the interface.
  void PullPendingKeys() override { ++looks; }
  bool HasUnreadEscape() const override { return escape; }
  int KeyCount() const override { return escape ? 1 : 0; }
  void QueueKeystroke(uint16_t) override {}
  void SendKeystrokeTo(uint16_t, HWND) override {}
  void RemoveWindowMessages(HWND) override {}
  bool escape = false;
  int looks = 0;
};

// Area 0 holds the table exclusively, so a second open fails with error 108 even within the same
// program and session.
TEST_F(TableLayerTest, AnExclusiveTableIsLockedForEveryOtherOpen) {
  ASSERT_EQ(Open("customer", 0, kOpenExclusive), 0);
  EXPECT_TRUE(GetAreaTableDriver(0).IsExclusive());
  EXPECT_NE(Open("customer", 1), 0);
  EXPECT_EQ(PendingRuntimeError().number, 108);
  EXPECT_EQ(PendingRuntimeError().text, "customer:  It is open in this program (another work area or cursor has it)")
      << "the text is the table reference and who holds it";
  // Retries of a lock conflict end when the count is spent, or at once when
  // the user pressed Esc.
  GetRuntimeSettings().lockRetry = 3;
  TableOpenEscapeQueue queue;
  // The layer keeps a pointer to this local queue, so it is taken out again before the test ends,
  // and the retry count goes back to 0.
  SetApplicationQueue(&queue);
  // With lockRetry at 3 and no Esc waiting, the keys are looked at three times, once before each
  // retry. With Esc waiting the first look ends the attempt, so the count is 1. The open fails
  // either way.
  for (const bool escape : {false, true}) {
    queue.escape = escape;
    queue.looks = 0;
    EXPECT_NE(Open("customer", 1), 0);
    EXPECT_EQ(queue.looks, escape ? 1 : 3) << "the Esc test before each retry";
  }
  SetApplicationQueue(nullptr);
  GetRuntimeSettings().lockRetry = 0;
}

TEST_F(TableLayerTest, ATableOfALaterWriterOpensReadOnly) {
  temp_.write("later.dbf", KoralTableBytes(tableOpenCustomerFields, {{"Cy", "1.00"}}, 0x04));
  // Nothing asked for read-only use here, and the open still succeeds; the type byte 0x04 in the
  // file is what makes the table read-only.
  ASSERT_EQ(Open("later", 0), 0);
  EXPECT_TRUE(GetAreaTableDriver(0).IsReadOnly());
  // Byte 4 of a field reference holds its flags, and the lowest bit marks the field read-only. The
  // table's restriction is thus copied into each reference and does not depend on asking the
  // driver.
  const uint8_t flags = reinterpret_cast<const uint8_t *>(&GetAreaTableDriver(0).FieldReferences()[0])[4];
  EXPECT_EQ(flags & 1, 1) << "its fields are read-only";
  EXPECT_NE(Open("later", 1, kOpenQuiet), 0) << "a quiet open does not retry";
}

// A suspended driver keeps its table's name and stays in its area while the table itself is
// closed. Resuming with 4 asks for exclusive use, although the first open was shared.
TEST_F(TableLayerTest, ASuspendedTableReopensByItsKeptName) {
  ASSERT_EQ(Open("customer", 0), 0);
  CMerlaDriver &driver = GetAreaTableDriver(0);
  const std::string fullName = driver.GetTableNameBuffer();
  EXPECT_EQ(driver.ResumeTable(nullptr, 4), 0) << "nothing happens unless suspended";
  EXPECT_EQ(driver.SuspendTable(), 0);
  EXPECT_FALSE(driver.IsOpen());
  EXPECT_TRUE(driver.IsSuspended());
  ASSERT_EQ(Open("customer", 1, kOpenExclusive), 0) << "the suspended table holds no lock";
  // The refused resume leaves the driver suspended, so the same call can be repeated; it succeeds
  // once area 1 has let go of the table.
  EXPECT_NE(driver.ResumeTable(nullptr, 4), 0) << "exclusive use is refused while another area has it";
  CloseWorkArea(1);
  ASSERT_EQ(driver.ResumeTable(nullptr, 4), 0);
  EXPECT_TRUE(driver.IsOpen());
  EXPECT_TRUE(driver.IsExclusive());
  EXPECT_FALSE(driver.IsSuspended());
  EXPECT_EQ(driver.GetTableNameBuffer(), fullName);
}

// A refresh that reopens the table gives back the use its open asked for:
// a table opened read-only does not come back writable.
TEST_F(TableLayerTest, AReopeningRefreshKeepsTheUseTheOpenAskedFor) {
  const struct {
    uint16_t flags;
    bool readOnly, exclusive;
  } cases[] = {{kOpenReadOnly, true, false}, {kOpenExclusive, false, true}, {0, false, false}};
  // The flags of the open are compared with what the driver reports after a reopening refresh. The
  // last row makes sure that a plain shared open does not come back read-only or exclusive either.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.flags);
    ASSERT_EQ(Open("customer", 0, c.flags), 0);
    CMerlaDriver &driver = GetAreaTableDriver(0);
    ASSERT_EQ(driver.RefreshTable(true), 0);
    EXPECT_TRUE(driver.IsOpen());
    EXPECT_EQ(driver.IsReadOnly(), c.readOnly);
    EXPECT_EQ(driver.IsExclusive(), c.exclusive);
    CloseWorkArea(0);
  }
}

TEST_F(TableLayerTest, ATemporaryTableGoesWithItsLastClose) {
  temp_.write("scratch.dbf", KoralTableBytes(tableOpenCustomerFields, {{"Ann", "   12.50"}}));
  // The path in the host's own form, for access(); the engine is given Windows names of the same
  // folder.
  const std::string scratch = temp_.path() + "/scratch.dbf";
  ASSERT_EQ(Open("customer", 0), 0);
  ASSERT_EQ(Open("scratch", 1, kOpenTemporary), 0);
  CMerlaDriver &kept = GetAreaTableDriver(0);
  CMerlaDriver &temporary = GetAreaTableDriver(1);
  EXPECT_FALSE(kept.IsTemporary());
  EXPECT_TRUE(temporary.IsTemporary());
  EXPECT_TRUE(temporary.IsStandardTable()) << "a directory table that is no query's answer";
  EXPECT_FALSE(temporary.HasIndexDescriptor()) << "the table has no index";

  // Suspending is no last close: the file stays for the reopen.
  EXPECT_EQ(temporary.SuspendTable(), 0);
  EXPECT_EQ(access(scratch.c_str(), F_OK), 0);
  ASSERT_EQ(temporary.ResumeTable(nullptr, 0), 0);
  CloseWorkArea(1);
  EXPECT_NE(access(scratch.c_str(), F_OK), 0) << "closed for good, the temporary table is deleted";
  CloseWorkArea(0);
  // Only the table opened with kOpenTemporary loses its file; the ordinary one, closed by the same
  // call, keeps it.
  EXPECT_EQ(access((temp_.path() + "/customer.dbf").c_str(), F_OK), 0);
}

// The object that hands its cursor over, counting the references it holds.
class CCursorOwner : public ISupports {
 public:
  void *GetInterface(int) override { return nullptr; }
  int32_t AddRef() override { return ++references; }
  // Only counts and does not delete, because the test's owner lives on the stack. The count starts
  // at 1, the reference the test itself holds.
  int32_t Release() override { return --references; }
  int32_t references = 1;
};

// The driver takes over the reference it is given and adds none of its own: the owner's count
// stays 1 while the table is open and falls to 0 at the close. A caller that wants to keep the
// owner must therefore hold a reference besides.
TEST_F(TableLayerTest, ADriverTakesOverACursorOpenedElsewhere) {
  SessionDatabase &standard = *CurrentContext().databases[0];
  // The cursor is opened directly through the engine on the session's default database, past the
  // work areas. AttachCursor then has to supply what an ordinary open does: area, alias, field
  // references and a current record.
  ENGHandle cursor = 0;
  ASSERT_EQ(OpenTableCursorWithCharset(standard.handle, "customer.dbf", "KORAL", 0, 0, 0, 0, &cursor), 0);
  CCursorOwner owner;
  // The test does not delete this driver. Once the cursor is attached it is area 3's driver, and
  // closing that area is what ends its use.
  auto *driver = new CMerlaDriver(3);
  ASSERT_EQ(driver->AttachCursor(cursor, &standard, -1, &owner), 0);
  EXPECT_EQ(CurrentWorkArea(), 3) << "the area that takes the cursor is selected";
  EXPECT_EQ(GetAreaDriver(3), driver);
  EXPECT_TRUE(driver->IsOpen());
  EXPECT_EQ(driver->GetAliasText(), "CUSTOMER");
  EXPECT_TRUE(driver->IsStandardTable());
  EXPECT_EQ(driver->GetRecordNumber(), 1u);
  EXPECT_EQ(driver->GetFieldRawText(*driver->FindFieldReference("NAME")), "Ann       ");
  EXPECT_EQ(owner.references, 1) << "the owner's reference is held while the table is open";
  CloseWorkArea(3);
  EXPECT_EQ(owner.references, 0) << "the close releases the owner";
  // The handle in this variable is stale by now. The engine's refusal to close it shows that
  // closing the area closed the cursor as well.
  EXPECT_NE(EngineCloseHandle(&cursor), 0) << "the cursor went with the table";
}

// The scratch area can be selected although the search for a free area does not hand it out; 227
// lies past the last area and raises error 157 with the name of the command as its text.
TEST_F(TableLayerTest, AreasAreSelectedAndHandedOutUpToTheLastCommandArea) {
  SelectWorkArea(kScratchWorkArea);
  EXPECT_EQ(CurrentWorkArea(), kScratchWorkArea);
  EXPECT_EQ(RaisedError([] { SelectWorkArea(227); }), 157);
  EXPECT_EQ(GetErrorText(), "DbSelect");
  CWorkAreaContext &context = CurrentContext();
  // Marks areas 0 to 223 as taken by giving them slot 0, which is quicker than opening 224 tables.
  // The search then finds 224. With 224 excluded as well nothing is left, and it returns
  // kNoWorkArea, or raises error 209 when its first argument is true.
  for (uint16_t area = 0; area < 224; ++area) context.areas[area] = 0;
  EXPECT_EQ(FindFreeWorkArea(false, kNoWorkArea), 224);
  EXPECT_EQ(FindFreeWorkArea(false, 224), kNoWorkArea);
  EXPECT_EQ(RaisedError([] { FindFreeWorkArea(true, 224); }), 209);
  // Puts back -1, the mark of an empty area. Left at slot 0, these areas would look occupied to
  // the shutdown in TearDown.
  for (uint16_t area = 0; area < 224; ++area) context.areas[area] = -1;
}

// Gives two sessions different directories, areas, settings and tables, then moves between them.
// SwitchSession returns the session that was left, which is how each step also checks where it
// came from.
TEST_F(TableLayerTest, SessionsKeepTheirDirectoriesAreasAndSettingsAcrossSwitches) {
  TempDir other;
  other.write("orders.dbf", KoralTableBytes(tableOpenCustomerFields, {}));
  const std::string first = WindowsName(temp_.path());
  const std::string second = WindowsName(other.path());
  for (int32_t session : {1, 2}) {
    CreateSessionContext(session, kContextKeepsState | kContextCopiesState);
    // Keeps the session alive while another is current. A session without this value is closed as
    // soon as it is switched away from, as the test of the transient session shows.
    GetSessionContext(session).keepValue = 1;
    ASSERT_EQ(GetEngineInterface()->StartSession(GetSessionContext(session), false), 0);
  }
  SwitchSession(1);
  SetSessionDirectory(CurrentContext(), first.c_str());
  SelectWorkArea(3);
  GetRuntimeSettings().decimals = 5;
  GetRuntimeSettings().hideDeleted = true;
  ASSERT_EQ(Open("customer", 3), 0);
  // The index stays usable across the switch because sessions share one name table. What changes
  // is the slot bound to the entry: -1 while session 2 is current, and session 1's slot again
  // after the return.
  const int16_t customer = GetAreaTableDriver(3).GetAliasNameIndex();

  EXPECT_EQ(SwitchSession(2), 1);
  SetSessionDirectory(CurrentContext(), second.c_str());
  SelectWorkArea(7);
  GetRuntimeSettings().decimals = 0;
  GetRuntimeSettings().hideDeleted = false;
  ASSERT_EQ(Open("orders", 7), 0);
  EXPECT_FALSE(IsAreaInUse(3)) << "each session has its own areas";
  EXPECT_EQ(GetNameEntry(customer).word, -1) << "the other session's alias is unbound";
  // customer.dbf lies only in the first folder. If the lookup still used session 1's directory,
  // this open would succeed.
  EXPECT_EQ(Open("customer", 1), kEngFileNotFound) << "tables resolve in the session's own directory";

  EXPECT_EQ(SwitchSession(1), 2);
  EXPECT_EQ(CurrentWorkArea(), 3);
  EXPECT_EQ(GetRuntimeSettings().decimals, 5);
  EXPECT_TRUE(GetRuntimeSettings().hideDeleted);
  // The binding that was dropped on leaving has to be made again on return, and to the slot area 3
  // holds now.
  EXPECT_EQ(GetNameEntry(customer).word, GetAreaSlot(3));
  EXPECT_STREQ(SessionDirectory(), first.c_str());
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), temp_.path()) << "the process follows the session's directory";

  EXPECT_EQ(SwitchSession(2), 1);
  EXPECT_EQ(CurrentWorkArea(), 7);
  EXPECT_EQ(GetRuntimeSettings().decimals, 0);
  EXPECT_STREQ(SessionDirectory(), second.c_str());
  EXPECT_EQ(SwitchSession(2), 2) << "switching to the current session changes nothing";
  // Sessions 1 and 2 are closed from session 0, so neither is the current one while it goes.
  SwitchSession(0);
  CloseSession(1);
  CloseSession(2);
  EXPECT_FALSE(SessionExists(1));
}

// The session of a table open anywhere is found and made current; session
// 0's directory and database are asked for from any session.
TEST_F(TableLayerTest, TheSessionOfAnOpenTableIsFoundAndSessionZeroAnswersFromAnywhere) {
  // A copy, since CurrentContext() means another session after the switch. Session 1 is then given
  // the same directory so that it can open the same table.
  const std::string directory = CurrentContext().directory;
  CreateSessionContext(1, kContextKeepsState | kContextCopiesState | kContextFrameFlag);
  GetSessionContext(1).keepValue = 1;
  ASSERT_EQ(GetEngineInterface()->StartSession(GetSessionContext(1), false), 0);
  SwitchSession(1);
  EXPECT_TRUE(GetCurrentSessionFlag1());
  SetSessionDirectory(CurrentContext(), directory.c_str());
  ASSERT_EQ(Open("customer", 4), 0);
  std::string path = GetAreaTableDriver(4).GetTableNameBuffer();
  // Lower-cases the full path, so that a match can come only from a comparison that ignores case.
  // The lambda takes an unsigned char because tolower is undefined for negative values.
  std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_EQ(GetDefaultSessionDatabase(), GetSessionContext(0).currentDatabase);
  EXPECT_NE(GetDefaultSessionDatabase(), CurrentContext().currentDatabase);
  SwitchSession(0);
  EXPECT_FALSE(GetCurrentSessionFlag1());
  EXPECT_EQ(GetDefaultSessionDirectory(), directory);
  // A search that fails leaves the current session alone. The next one succeeds and makes session
  // 1 current, so callers must expect the session to change.
  EXPECT_FALSE(FindSessionOfTable("orders.dbf"));
  EXPECT_EQ(CurrentSession(), 0);
  EXPECT_TRUE(FindSessionOfTable(path)) << "a name without a database matches in any case";
  EXPECT_EQ(CurrentSession(), 1);

  // Session 1 is current now, so it holds the table in areas 4 and 5. CloseAllAreasAndDatabases
  // has to empty both.
  ASSERT_EQ(Open("customer", 5), 0);
  CloseAllAreasAndDatabases();
  EXPECT_FALSE(IsAreaInUse(4) || IsAreaInUse(5));
  SwitchSession(0);
  CloseSession(1);
}

// A shared table is packed where it lies once the copies other sessions
// hold are closed; our engine packs only through an exclusive cursor, so
// the answer is the pack's refusal and no record goes. An exclusive table
// is ready at once, untouched.
TEST_F(TableLayerTest, ExclusiveUseClosesTheTableInOtherSessionsFirst) {
  CreateSessionContext(1, kContextKeepsState | kContextCopiesState);
  GetSessionContext(1).keepValue = 1;
  ASSERT_EQ(GetEngineInterface()->StartSession(GetSessionContext(1), false), 0);
  const std::string directory = CurrentContext().directory;
  SwitchSession(1);
  SetSessionDirectory(CurrentContext(), directory.c_str());
  ASSERT_EQ(Open("customer", 2), 0);
  CMerlaDriver &elsewhere = GetAreaTableDriver(2);
  SwitchSession(0);
  ASSERT_EQ(Open("customer", 0), 0);
  CMerlaDriver &driver = GetAreaTableDriver(0);
  ASSERT_EQ(driver.GoTop(false), 0);
  // Marks a record as deleted, so that a pack that did run would show: the count would fall from 2
  // to 1.
  ASSERT_EQ(driver.DeleteRecord(), 0);
  RecordingWindows windows;
  ITableWindows *previous = SetTableWindows(&windows);
  // Area 2 of session 1 is closed, with its windows told, while session 0 is current again at the
  // end. The false is the refused pack of the shared table, not a failure to close the other copy.
  EXPECT_FALSE(PrepareExclusiveUse(0));
  SetTableWindows(previous);
  EXPECT_EQ(CurrentSession(), 0);
  EXPECT_FALSE(elsewhere.IsOpen()) << "the other session's copy was closed";
  EXPECT_EQ(driver.GetRecordCount(), 2u);
  // An ASSERT, because the next two lines index into the list.
  ASSERT_GE(windows.told.size(), 2u);
  EXPECT_EQ(windows.told[0], std::make_pair(uint16_t{2}, kTableWindowsBeforeClose));
  EXPECT_EQ(windows.told[1], std::make_pair(uint16_t{2}, kTableWindowsClosed));
  CloseWorkArea(0);
  ASSERT_EQ(Open("customer", 0, kOpenExclusive), 0);
  // One record is still marked as deleted, and the count of 2 afterwards shows that an exclusive
  // table is not packed on the way.
  EXPECT_TRUE(PrepareExclusiveUse(0));
  EXPECT_EQ(GetAreaTableDriver(0).GetRecordCount(), 2u);
  CloseSession(1);
}

// The default table type reaches the session and its open databases.
TEST_F(TableLayerTest, TheDefaultTableTypeSettingReachesTheEngineSession) {
  const uint8_t saved = DefaultTableType();
  // Reads the default from the engine session and not from the setting, so the test proves that
  // the value was passed on. The buffer starts zeroed, so a property with no text reads as an
  // empty string.
  auto sessionDriver = [] {
    char text[kEngineNameLength] = {};
    uint16_t length = 0;
    EngineGetProperty(CurrentContext().engineSession, kPropSessionDefaultDriver, text, sizeof text, &length);
    return std::string(text);
  };
  for (const auto &[type, name] : {std::pair<uint8_t, const char *>{kParadoxTableType, "PARADOX"},
                                   {kKoralTableType, "KORAL"}, {0, ""}}) {
    DefaultTableType() = type;
    SetDefaultTableTypeFromSetting();
    EXPECT_EQ(sessionDriver(), name);
  }
  // DefaultTableType() returns a reference to the setting. Writing it does not reach the engine by
  // itself, so the saved value is passed on again as well.
  DefaultTableType() = saved;
  SetDefaultTableTypeFromSetting();
  CWorkAreaContext &context = CurrentContext();
  SessionDatabase *standard = context.currentDatabase;
  SessionDatabase other;
  // The context keeps the address of this local record. Setting null afterwards brings back the
  // default database, so the pointer is gone before the record is.
  SetCurrentDatabase(context, &other);
  EXPECT_EQ(context.currentDatabase, &other);
  SetCurrentDatabase(context, nullptr);
  EXPECT_EQ(context.currentDatabase, standard) << "none: the session's default database";
}

// A session that copies nothing starts as the program started (the settings
// file and the locale), not from the code's built-in values nor from what
// scripts SET since.
TEST_F(TableLayerTest, ASessionThatCopiesNothingStartsFromTheStartUpSettings) {
  const RuntimeSettings saved = GetRuntimeSettings();
  GetRuntimeSettings().decimals = 4;
  std::strcpy(GetRuntimeSettings().currencySymbol, "kr ");
  // Fixes the present settings as those a new session starts from. The change to 1 decimal after
  // it plays the part of a later SET, so the new session has to show 4.
  KeepNewContextDefaults();
  GetRuntimeSettings().decimals = 1;
  CreateSessionContext(1, kContextKeepsState);
  GetSessionContext(1).keepValue = 1;
  ASSERT_EQ(GetEngineInterface()->StartSession(GetSessionContext(1), false), 0);
  SwitchSession(1);
  EXPECT_EQ(GetRuntimeSettings().decimals, 4);
  EXPECT_STREQ(GetRuntimeSettings().currencySymbol, "kr ");
  SwitchSession(0);
  CloseSession(1);
  // KeepNewContextDefaults takes whatever the settings hold at the moment. The built-in values are
  // therefore put in first and kept, and only then do the current settings get their saved values
  // back.
  GetRuntimeSettings() = RuntimeSettings{};
  KeepNewContextDefaults();
  GetRuntimeSettings() = saved;
}

// The session has no keepValue, so leaving it closes it. Switching to its number afterwards does
// not create it again: the call returns 0 and session 0 stays current.
TEST_F(TableLayerTest, ATransientSessionClosesWhenTheSystemSwitchesAway) {
  CreateSessionContext(1, kContextKeepsState);
  ASSERT_EQ(GetEngineInterface()->StartSession(GetSessionContext(1), false), 0);
  SwitchSession(1);
  EXPECT_EQ(SwitchSession(0), 1);
  EXPECT_FALSE(SessionExists(1));
  EXPECT_EQ(SwitchSession(1), 0);
  EXPECT_EQ(CurrentSession(), 0) << "the closed session's number lands in session 0";
}

// A folder of tables under an alias of the engine's configuration.
class AliasLayerTest : public TableLayerTest {
 protected:
  // The configuration must be in the folder before the base SetUp starts the layer, since the
  // engine knows the STOCK alias only from there. The table lies in a subfolder, so it can be
  // reached through the alias but not by its bare name.
  void SetUp() override {
    temp_.write("velmora-engine.cfg",
                "[DATABASES\\STOCK\\INFO]\nTYPE=STANDARD\nPATH=" + WindowsName(temp_.path()) + "\\stock\n");
    temp_.write("stock/items.dbf", KoralTableBytes(tableOpenCustomerFields, {{"Axe", "    3.00"}}));
    TableLayerTest::SetUp();
  }
  // Points the engine at this test's folder for its settings. It is initialised after temp_, which
  // belongs to the base class, and so before SetUp runs.
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
};

// A database of the session is found and closed by its name (any case);
// one the session does not have is error 241 with the name.
TEST_F(AliasLayerTest, ADatabaseIsFoundAndClosedByItsName) {
  // Opening the table by its database name also opens the database in the session, and closing the
  // area leaves that database open. This is why it can be found on the next lines.
  ASSERT_EQ(Open(":stock:items", 2), 0);
  CloseWorkArea(2);
  SessionDatabase *stock = FindDatabaseContext("Stock", true);
  ASSERT_NE(stock, nullptr);
  EXPECT_NE(stock->handle, 0u);
  EXPECT_EQ(FindDatabaseContext("", true), CurrentContext().currentDatabase) << "the current database";
  // A second hold on the record, so that its handle can still be read after the session has
  // dropped the database.
  const std::shared_ptr<SessionDatabase> record = SharedDatabaseRecord(CurrentContext(), stock);
  CloseDatabaseByName("STOCK");
  EXPECT_EQ(record->handle, 0u) << "closed in the engine";
  // The second argument decides what happens for an unknown name: false gives null, true raises
  // error 241 with the name as its text.
  EXPECT_EQ(FindDatabaseContext("stock", false), nullptr);
  EXPECT_EQ(RaisedError([] { FindDatabaseContext("stock", true); }), 241);
  EXPECT_EQ(GetErrorText(), "stock");
  EXPECT_EQ(RaisedError([] { CloseDatabaseByName("stock"); }), 241);
  // An empty name finds the current database in FindDatabaseContext but is refused here, so the
  // session's default database cannot be closed this way.
  EXPECT_EQ(RaisedError([] { CloseDatabaseByName(""); }), 241) << "the default database stays with its session";
  ASSERT_EQ(Open(":stock:items", 2), 0) << "the name opens again";
}

// Records of a session's databases may outlive it (a Database object keeps
// its own): once the session ends none of them holds an engine handle.
TEST_F(AliasLayerTest, AnEndedSessionLeavesNoDatabaseHandleBehind) {
  CreateSessionContext(1, kContextKeepsState);
  GetSessionContext(1).keepValue = 1;
  ASSERT_EQ(GetEngineInterface()->StartSession(GetSessionContext(1), false), 0);
  SwitchSession(1);
  ASSERT_EQ(Open(":stock:items", 2), 0);
  // The default database is at index 0 and stock, opened by the table's name, at index 1. Both
  // records are held here so that they outlive the session.
  ASSERT_EQ(CurrentContext().databases.size(), 2u);
  const std::shared_ptr<SessionDatabase> standard = CurrentContext().databases[0];
  const std::shared_ptr<SessionDatabase> stock = CurrentContext().databases[1];
  ASSERT_NE(stock->handle, 0u);
  const int32_t tables = *OpenTableCount();
  // The session is left first and is closed while it is not current, so the close has to reach the
  // tables and databases of a session other than the active one.
  SwitchSession(0);
  CloseSession(1);
  EXPECT_EQ(*OpenTableCount(), tables - 1) << "the session's table closed";
  EXPECT_EQ(stock->handle, 0u);
  EXPECT_EQ(standard->handle, 0u);
}

// An SQLite database under an alias of the engine's configuration; its
// transactions write their statements to the SQL trace.
class TraceLayerTest : public TableLayerTest {
 protected:
  // As in the fixture with the STOCK alias, the configuration is written before the layer starts.
  void SetUp() override {
    temp_.write("velmora-engine.cfg",
                "[DATABASES\\SHOP\\INFO]\nTYPE=SQLITE\nPATH=" + WindowsName(temp_.path()) + "\\shop.sqlite\n");
    temp_.write("shop.sqlite", "");  // SQLite takes an empty file for an empty database
    TableLayerTest::SetUp();
  }
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
};

class TableOpenTraceHost : public DefaultRuntimeHost {
 public:
  // Ends each text with a bar, so that one comparison checks the texts, their number and their
  // order.
  void OutputText(const std::string &text, int, unsigned) override { written += text + "|"; }
  std::string written;
};

// The session's trace block is made on the first switch on and kept; on,
// the engine's statements reach the output devices; off, the engine stops
// calling back.
TEST_F(TraceLayerTest, TheSqlTraceWritesTheStatementsUntilItIsSwitchedOff) {
  // A database record outside the session's list, so no session closes it; the test does so at the
  // end.
  SessionDatabase shop;
  ASSERT_EQ(OpenDatabaseAlias(shop, "SHOP", {}), 0);
  TableOpenTraceHost host;
  IRuntimeHost *previous = SetRuntimeHost(&host);
  const ENGHandle session = CurrentContext().engineSession;
  // One empty transaction: the begin and the commit are each traced, which adds "BEGIN|COMMIT|"
  // when tracing is on. A failed ASSERT in here leaves only the lambda, not the test.
  const auto transaction = [&] {
    ENGHandle level = 0;
    ASSERT_EQ(EngineBeginTransaction(shop.handle, 0, &level), 0);
    ASSERT_EQ(EngineEndTransaction(shop.handle, level, 0), 0);
  };
  SqlTraceDescriptor trace;
  GetEngineInterface()->SetSqlTrace(session, trace, true);
  ASSERT_NE(trace.block, nullptr);
  EXPECT_EQ(trace.size, kSqlTraceSize);
  // The block's address at the first switch on. It has to be the same after the trace goes off and
  // on again, which rules out a new allocation each time.
  uint8_t *const block = trace.block;
  transaction();
  EXPECT_EQ(host.written, "BEGIN|COMMIT|");
  GetEngineInterface()->SetSqlTrace(session, trace, false);
  transaction();
  EXPECT_EQ(host.written, "BEGIN|COMMIT|") << "switched off, nothing more is written";
  GetEngineInterface()->SetSqlTrace(session, trace, true);
  EXPECT_EQ(trace.block, block) << "the session's block is kept";
  transaction();
  EXPECT_EQ(host.written, "BEGIN|COMMIT|BEGIN|COMMIT|");
  // The trace goes off before the host is replaced and the block freed, because while it is on the
  // engine uses both. The descriptor does not free its block by itself here, so the test does,
  // with the size it records.
  GetEngineInterface()->SetSqlTrace(session, trace, false);
  SetRuntimeHost(previous);
  FreeBlock(trace.block, trace.size);
  EXPECT_EQ(EngineCloseDatabase(&shop.handle), 0);
}

// The engine object's session services act on the engine session they are
// given, whichever is current: a password added to one session opens its
// tables there only, and goes again when removed; the network directory and
// the lock-retry wait are the session's.
TEST_F(TableLayerTest, TheSessionServicesActOnTheSessionTheyAreGiven) {
  IDatabaseEngine &engine = *GetEngineInterface();
  EXPECT_EQ(engine.IsInitialised(), 1);
  ASSERT_EQ(MakePasswordParadoxTable(CurrentContext().databases[0]->handle, "private", "s3cret"), 0);
  CreateSessionContext(1, kContextKeepsState);
  GetSessionContext(1).keepValue = 1;
  ASSERT_EQ(engine.StartSession(GetSessionContext(1), false), 0);
  // The engine's handle for session 1. It is passed while session 0 is current, so a service that
  // acted on the current session would show up at once.
  const ENGHandle other = GetSessionContext(1).engineSession;
  // The new engine session is current after its start, as for a session
  // object that becomes the current session; the default one is made so.
  SwitchSession(1);
  SwitchSession(0);

  // A text of 300 characters is turned away with 0 and not cut to fit.
  EXPECT_EQ(engine.AddSessionPassword(other, std::string(300, 'x').c_str()), 0) << "longer than the engine takes";
  EXPECT_EQ(engine.AddSessionPassword(other, "s3cret"), 1);
  // The password went to the other session, so the same open fails here, works after the switch to
  // session 1, and fails there again once the password is removed.
  EXPECT_EQ(Open("private.db", 0), kEngPasswordRequired) << "the current session has no password";
  SwitchSession(1);
  EXPECT_EQ(Open("private.db", 0), 0);
  CloseWorkArea(0);
  SwitchSession(0);
  EXPECT_EQ(engine.RemoveSessionPassword(other, "s3cret"), 1);
  SwitchSession(1);
  EXPECT_EQ(Open("private.db", 0), kEngPasswordRequired);
  SwitchSession(0);

  char directory[261] = {};
  // Copied into a writable buffer because one parameter serves both directions: with true the text
  // is set from it, with false the value is read into it.
  std::strcpy(directory, WindowsName(temp_.path()).c_str());
  engine.SessionNetDirectory(other, directory, true);
  char read[261] = {};
  engine.SessionNetDirectory(other, read, false);
  EXPECT_STREQ(read, directory);
  engine.SessionNetDirectory(CurrentContext().engineSession, read, false);
  EXPECT_STRNE(read, directory) << "another session's directory is its own";

  // The second argument says whether to set. The answer is the wait in force after the call, so
  // the three calls give 0, then 5, then 5 again.
  EXPECT_EQ(engine.SessionLockRetry(0, false), 0) << "a session starts without waiting";
  EXPECT_EQ(engine.SessionLockRetry(5, true), 5);
  EXPECT_EQ(engine.SessionLockRetry(0, false), 5);
  CloseSession(1);
}

// Drivers and rowsets take the lowest free entry of the driver table; with
// every entry taken the table grows by one.
TEST_F(TableLayerTest, TheDriverTableReusesTheLowestFreeEntryAndGrowsByOne) {
  // Only its address is used, as an entry that is not null. Nothing may call through the pointer
  // made from it, so each entry must be out of the table before the test ends.
  int standIn = 0;
  auto *driver = reinterpret_cast<CMerlaDriver *>(&standIn);  // never used through the table here
  const size_t size = DriverTableSize();
  ASSERT_GE(size, 227u);
  std::vector<uint16_t> taken;
  while (DriverTableSize() == size) taken.push_back(RegisterDriver(driver));
  EXPECT_EQ(taken.back(), size) << "appended after the last entry";
  EXPECT_EQ(DriverTableSize(), size + 1);
  // Entries are handed out in ascending order, so an earlier one in the list has the lower number.
  // With 228 taken, for example, these are the 76th and 114th places of the list, counted from
  // zero.
  const uint16_t low = taken[taken.size() / 3], high = taken[taken.size() / 2];
  // The higher entry is freed first. If entries were reused in the order they were freed, the next
  // registration would get it; getting the lower one shows that the number decides.
  UnregisterDriver(high);
  UnregisterDriver(low);
  EXPECT_EQ(DriverAt(static_cast<int16_t>(low)), nullptr);
  EXPECT_EQ(RegisterDriver(driver), low);
  EXPECT_EQ(RegisterDriver(driver), high);
  EXPECT_EQ(DriverTableSize(), size + 1);
  // Clears every entry the test took, so that the layer's shutdown in TearDown does not meet the
  // false pointer.
  for (uint16_t slot : taken) UnregisterDriver(slot);
}

// The layer's stop closes the catalog's table before the work areas go, so
// that a later start never takes the table that gets its slot for the
// catalog.
TEST_F(TableLayerTest, TheLayersStopClosesTheCatalog) {
  ASSERT_EQ(Open("customer", 4), 0);
  const int16_t slot = GetAreaSlot(4);
  // Any open table can be made the catalog here, as only its slot number is remembered. That is
  // what makes a reused slot matter.
  SetCatalogSlot(slot);
  ASSERT_NE(GetCatalogDriver(), nullptr);
  StopDatabaseLayer();
  EXPECT_FALSE(GetRuntimeSettings().catalogInUse);
  // The layer is started again within the test, both to see what a new start believes and to leave
  // TearDown a running layer. The session's directory did not survive the stop and has to be set
  // again.
  StartDatabaseLayer();
  SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
  ASSERT_EQ(Open("customer", 0), 0);
  // An ASSERT, because the check after it means something only if the new table really got the old
  // slot.
  ASSERT_EQ(GetAreaSlot(0), slot) << "the next table takes the catalog's old slot";
  EXPECT_EQ(GetCatalogDriver(), nullptr);
}

// The new session copies the state of the current one, and the directory shows that the copy took
// place, yet the user's name stays empty: a logon is not part of what is copied.
TEST_F(TableLayerTest, ANewSessionLogsOnForItself) {
  CWorkAreaContext &standard = GetSessionContext(0);
  ASSERT_EQ(SetSessionLogonText(standard, kPropSessionLogonUser, "ANN"), 0);
  EXPECT_EQ(GetSessionLogonText(standard, kPropSessionLogonUser), "ANN");
  CreateSessionContext(1, kContextCopiesState);
  ASSERT_EQ(GetEngineInterface()->StartSession(GetSessionContext(1), false), 0);
  EXPECT_EQ(GetSessionLogonText(GetSessionContext(1), kPropSessionLogonUser), "");
  EXPECT_EQ(GetSessionContext(1).directory, standard.directory) << "the directory is the current session's";
  CloseSession(1);
}

// Takes one character there and back: 0xE9 becomes 0x82 and 0xE9 again. The casts to unsigned char
// are needed because a plain char may be signed and would then compare as a negative number.
TEST_F(TableLayerTest, TheLocaleLayerConvertsThroughTheEnginesDrivers) {
  LocaleDescriptor *driver = nullptr;
  ASSERT_EQ(::EngineOpenLanguageDriver("KR437BIN", &driver), 0);
  ASSERT_NE(driver, nullptr);
  char oem[8] = {}, back[8] = {};
  uint32_t lost = 0;
  EXPECT_EQ(EngineConvertCharactersWithLanguageDriver(driver, oem, "\xE9", 0, &lost), 0);
  EXPECT_EQ(static_cast<unsigned char>(oem[0]), 0x82) << "e acute in code page 437";
  EXPECT_EQ(EngineConvertCharactersFromLanguageDriver(driver, back, oem, 0, &lost), 0);
  EXPECT_EQ(static_cast<unsigned char>(back[0]), 0xE9);
  EXPECT_EQ(EngineConvertCharacterToLanguageDriver(driver, '\xE9'), '\x82');
  EXPECT_EQ(::EngineCloseLanguageDriver(&driver), 0);
}

// Two ways to have no security database: no file at the path, and a file that is not one. Both
// objects can be created and asked without an error being raised; they report themselves
// unavailable and their user calls return 0.
TEST_F(TableLayerTest, TheSecuritySystemNeedsItsDatabaseAndTheEnginesSecurity) {
  DbSystemUser user{};
  CDbSystem *absent = NewDbSystem(WindowsName(temp_ / "DBSYSTEM.DB"));
  EXPECT_FALSE(absent->IsAvailable());
  EXPECT_FALSE(absent->GetLogonRequired());
  EXPECT_EQ(absent->FirstUser(user), 0);
  EXPECT_EQ(absent->AddUser(user), 0);
  EXPECT_EQ(absent->DeleteUser(user), 0);
  absent->Release();
  temp_.write("DBSYSTEM.DB", "a system database");
  CDbSystem *present = NewDbSystem(WindowsName(temp_ / "DBSYSTEM.DB"));
  EXPECT_FALSE(present->IsAvailable()) << "a file that is no security database opens nothing";
  EXPECT_EQ(present->GetHandle(), 0u);
  EXPECT_EQ(present->OpenAsAdministrator("admin"), 0);
  // IsBusy tells the two failures of OpenAsAdministrator apart. It is true for a file that cannot
  // be used and false after a wrong password, as the next test shows.
  EXPECT_TRUE(present->IsBusy()) << "a file that cannot be used is no wrong password";
  present->Release();
}

// A protected table in the default session: without a logon its open leaves
// error 165; with one, its rights follow the user's level in the security
// database located at start-up, and a logon that goes takes them along.
// The security system's object over a real security database: opened
// without a name it may check logons but not list users; the
// administrator's logon lists and edits them, and a wrong one leaves the
// object asking for the administrator.
TEST_F(TableLayerTest, TheSecuritySystemListsAndEditsUsersForItsAdministrator) {
  const std::string systemPath = WindowsName(temp_ / "DBSYSTEM.DB");
  ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), systemPath));
  // NewDbSystem() without a path takes the one set here, and so do the opens of protected tables.
  SetDbSystemPath(systemPath);
  CDbSystem *system = NewDbSystem();
  EXPECT_EQ(system->IsAvailable(), 1);
  EXPECT_EQ(system->GetLogonRequired(), 0);
  DbSystemUser user{};
  EXPECT_EQ(system->FirstUser(user), 0) << "users are listed for the administrator only";
  // The parts are user, group, password, full name and level. Checking a logon needs no
  // administrator, while listing users on the line before does.
  EXPECT_EQ(system->CheckUserLogon({"ANNA", "SALES", "ANNA-PASS-1", "", 0}), 1);

  EXPECT_EQ(system->OpenAsAdministrator("WRONG-PASS"), 0);
  EXPECT_FALSE(system->IsBusy()) << "a wrong password is no busy file";
  EXPECT_EQ(system->GetHandle(), 0u);
  EXPECT_EQ(system->OpenAsAdministrator("admin-pass-1"), 0) << "the password keeps its case";
  ASSERT_EQ(system->OpenAsAdministrator("ADMIN-PASS-1"), 1);
  EXPECT_EQ(system->GetLogonRequired(), 0);
  std::vector<std::string> names;
  // FirstUser and NextUser return 0 at the end of the list. The record keeps the last user read,
  // so the password check below looks at BOB.
  for (int32_t found = system->FirstUser(user); found; found = system->NextUser(user))
    names.push_back(std::string(user.user) + "/" + user.group + "/" + user.fullName + "/" +
                    std::to_string(user.accessLevel));
  EXPECT_EQ(names, (std::vector<std::string>{"ANNA/SALES/Ann/3", "BOB/SALES/Bob/5"}));
  EXPECT_EQ(user.password[0], '\0') << "no password is read back";

  ASSERT_EQ(system->SetLogonRequired(1), 1);
  EXPECT_EQ(system->GetLogonRequired(), 1);
  // The password is left empty on purpose. UpdateUserNoFlag changes the full name and level and
  // leaves the old password working; UpdateUser, used next, replaces it as well.
  DbSystemUser bob{"BOB", "SALES", "", "Robert", 4};
  EXPECT_EQ(system->UpdateUserNoFlag(bob), 1) << "the password stays";
  EXPECT_EQ(system->CheckUserLogon({"BOB", "SALES", "BOB-PASS-1", "", 0}), 1);
  DbSystemUser renewed{"BOB", "SALES", "BOB-PASS-2", "Robert", 4};
  EXPECT_EQ(system->UpdateUser(renewed), 1);
  EXPECT_EQ(system->CheckUserLogon({"BOB", "SALES", "BOB-PASS-1", "", 0}), 0);
  EXPECT_EQ(system->CheckUserLogon(renewed), 1);
  // The list is walked again from the start, since BOB comes second and the record must be read
  // anew to show the changed name and level.
  system->FirstUser(user);
  system->NextUser(user);
  EXPECT_STREQ(user.fullName, "Robert");
  EXPECT_EQ(user.accessLevel, 4);

  EXPECT_EQ(system->DeleteUser(bob), 1);
  EXPECT_EQ(system->CheckUserLogon(renewed), 0) << "a deleted user logs on no more";
  EXPECT_EQ(system->DeleteUser(bob), 0);
  EXPECT_EQ(system->ReleaseSystemHandle(), 0);
  EXPECT_EQ(system->GetHandle(), 0u);
  EXPECT_EQ(system->AddUser(user), 0) << "nothing without a handle";
  // Reopening works without the administrator's password but does not bring the administrator's
  // rights back, so listing users is refused again.
  EXPECT_EQ(system->Reopen(), 1);
  EXPECT_EQ(system->FirstUser(user), 0) << "reopened without a name";
  EXPECT_EQ(system->GetLogonRequired(), 1) << "user access reads whether a logon is required";
  system->Release();
}

// Without a logon the open fails with 0x2907 and leaves error 165. After that two users open the
// same table, and their levels decide what they may do and which fields they see.
TEST_F(TableLayerTest, AProtectedTableFollowsTheSessionsLogon) {
  const std::string systemPath = WindowsName(temp_ / "DBSYSTEM.DB");
  ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), systemPath));
  SetDbSystemPath(systemPath);
  EXPECT_EQ(Open("staff", 0), 0x2907);
  EXPECT_EQ(PendingRuntimeError().number, 165);
  struct Case {
    DbSystemUser logon;
    bool rights[4];  // append, delete, update, read
    size_t fields;
  } cases[] = {
      {{"ANNA", "SALES", "ANNA-PASS-1", "", 0}, {true, false, true, true}, 2},
      {{"BOB", "SALES", "BOB-PASS-1", "", 0}, {false, false, false, true}, 1},
  };
  for (const Case &c : cases) {
    // The first user's table goes before the second logs on, so that the second open builds its
    // rights and field list for the new user.
    if (IsAreaInUse(0)) ReleaseAreaDriver(0);
    CDbSystem *system = NewDbSystem();
    ASSERT_TRUE(system->CheckUserLogon(c.logon)) << c.logon.user;
    system->SetSessionLogon(c.logon);
    system->Release();
    ASSERT_EQ(Open("staff", 0), 0) << c.logon.user;
    CMerlaDriver &driver = GetAreaTableDriver(0);
    for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(driver.CheckRight(kind, false), c.rights[kind]) << c.logon.user << kind;
    ASSERT_EQ(driver.FieldReferences().size(), c.fields) << "hidden fields are no fields";
    EXPECT_FALSE(ReadFieldRef(driver.FieldReferences()[0]).flags & kFieldReadOnly);
    if (c.fields == 2) {
      EXPECT_TRUE(ReadFieldRef(driver.FieldReferences()[1]).flags & kFieldReadOnly);
    }
    const EngineTableRights &record = driver.GetRightsRecord();
    EXPECT_EQ(record.readLevel, 5);
    EXPECT_EQ(record.deleteLevel, 1);
    // The levels are stored from index 0, so levels[2] is level 3 and levels[3] is level 4.
    // fields[1] is SALARY.
    EXPECT_EQ(record.levels[2].fields[1].right, 1) << "SALARY is read-only at level 3";
    EXPECT_EQ(record.levels[3].fields[1].right, 0) << "and hidden at level 4";
  }
  CDbSystem *system = NewDbSystem();
  // The second user's table is still open here. The check that follows shows that rights are
  // worked out from the present logon when asked, and not kept from the open.
  system->ClearSessionLogon();
  system->Release();
  EXPECT_FALSE(GetAreaTableDriver(0).CheckRight(kRightRead, false)) << "without a logon, level 0 reaches nothing";
  ReleaseAreaDriver(0);
  SetDbSystemPath("");
}

// What the stand-in for the logon dialog answers, and how often it was asked.
struct LogonDialogAnswer {
  bool accept = false;
  const char *user = "", *group = "", *password = "";
  int asked = 0;
} logonDialog;

// Answers as the global logonDialog says and counts the call even when it declines. The test texts
// must stay shorter than the record's fields, because strncpy writes no terminator after a text
// that fills one.
bool AnswerLogonAsTold(EngineLogon &request) {
  ++logonDialog.asked;
  if (!logonDialog.accept) return false;
  std::strncpy(request.user, logonDialog.user, sizeof request.user);
  std::strncpy(request.group, logonDialog.group, sizeof request.group);
  std::strncpy(request.password, logonDialog.password, sizeof request.password);
  return true;
}

// A protected table opened without a logon asks the logon dialog; what the
// user typed becomes the session's logon when the security database
// verifies it. Nobody is asked by a quiet open or while a request is served.
TEST_F(TableLayerTest, AProtectedTableAsksForALogonWhenTheSessionHasNone) {
  const std::string systemPath = WindowsName(temp_ / "DBSYSTEM.DB");
  ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), systemPath));
  SetDbSystemPath(systemPath);
  SetDbfLogonDialog(&AnswerLogonAsTold);
  ServingWriter serving;
  // The asked column matters as much as the result. In the quiet and served rows the dialog would
  // give a logon that verifies, so a result of 0x2907 with 0 calls shows that it was not
  // consulted.
  struct Case {
    const char *what;
    LogonDialogAnswer answer;
    bool quiet, servingRequest;
    int asked;
    uint16_t result;
    const char *sessionUser;  // null: not looked at
  } cases[] = {
      {"the user cancels", {false}, false, false, 1, 0x2907, ""},
      {"a wrong password", {true, "ANNA", "SALES", "WRONG"}, false, false, 1, 0x2907, nullptr},
      {"a quiet open", {true, "ANNA", "SALES", "ANNA-PASS-1"}, true, false, 0, 0x2907, ""},
      {"a request is served", {true, "ANNA", "SALES", "ANNA-PASS-1"}, false, true, 0, 0x2907, ""},
      {"a logon that verifies", {true, "ANNA", "SALES", "ANNA-PASS-1"}, false, false, 1, 0, "ANNA"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CDbSystem *system = NewDbSystem();
    // Each row starts without a logon. Otherwise one that an earlier row left in the session would
    // open the table without any question.
    system->ClearSessionLogon();
    system->Release();
    // Replaces the whole answer, which also sets the count of calls back to 0 for this row.
    logonDialog = c.answer;
    // The writer alone makes the open count as part of a served request. It is taken away straight
    // after, so that the following rows run without one.
    if (c.servingRequest) SetHtmlWriter(&serving);
    EXPECT_EQ(Open("staff", 0, c.quiet ? kOpenQuiet : 0), c.result);
    SetHtmlWriter(nullptr);
    EXPECT_EQ(logonDialog.asked, c.asked);
    if (c.sessionUser) {
      EXPECT_EQ(GetSessionLogonText(CurrentContext(), kPropSessionLogonUser), c.sessionUser);
    }
    if (IsAreaInUse(0)) ReleaseAreaDriver(0);
  }
  SetDbfLogonDialog(nullptr);
  CDbSystem *system = NewDbSystem();
  system->ClearSessionLogon();
  system->Release();
  SetDbSystemPath("");
}

// A served request logs on with the logon it carried for the query being
// run, in the engine's character set; whether it carried one is kept for
// the query's error report. A request without one, or with texts that do
// not fit the engine's record, logs nobody on, and the dialog is never asked.
TEST_F(TableLayerTest, AServedRequestLogsOnWithTheLogonItCarried) {
  const std::string systemPath = WindowsName(temp_ / "DBSYSTEM.DB");
  ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), systemPath));
  SetDbSystemPath(systemPath);
  SetDbfLogonDialog(&AnswerLogonAsTold);
  // The dialog is set to a logon that would verify. If an open did consult it, the rows without a
  // good logon would succeed, and the count checked after the loop would not be 0.
  logonDialog = {true, "ANNA", "SALES", "ANNA-PASS-1"};
  const auto clearLogon = [] {
    CDbSystem *system = NewDbSystem();
    system->ClearSessionLogon();
    system->Release();
  };
  struct Case {
    const char *what;
    // RequestLogin takes the group first, then user and password, unlike the security system's
    // records, which begin with the user. The checks of the converted record below depend on this
    // order.
    std::optional<RequestLogin> login;
    uint16_t result;
    // Tells whether the request carried a logon, not whether it was accepted: 1 for the wrong and
    // the overlong password too, and 0 only where there was none.
    int32_t answered;
    const char *sessionUser;  // null: not looked at
  } cases[] = {
      {"no logon", std::nullopt, 0x2907, 0, ""},
      {"a logon that verifies", RequestLogin{"SALES", "ANNA", "ANNA-PASS-1"}, 0, 1, "ANNA"},
      {"a wrong password", RequestLogin{"SALES", "ANNA", "WRONG"}, 0x2907, 1, nullptr},
      {"a password too long for the engine", RequestLogin{"SALES", "ANNA", std::string(32, 'P')}, 0x2907, 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    clearLogon();
    ServingWriter writer;
    writer.login = c.login;
    SetCurrentQueryNameId(7);
    {
      // The writer serves only inside this block, so the open alone counts as a request and the
      // checks after it run outside.
      ScopedHtmlWriter serving(writer);
      EXPECT_EQ(Open("staff", 0), c.result);
    }
    EXPECT_EQ(writer.askedIds, std::vector<int32_t>{7}) << "asked once, for the query being run";
    EXPECT_EQ(LoginAnswered(), c.answered);
    if (c.sessionUser) {
      EXPECT_EQ(GetSessionLogonText(CurrentContext(), kPropSessionLogonUser), c.sessionUser);
    }
    if (IsAreaInUse(0)) ReleaseAreaDriver(0);
  }
  EXPECT_EQ(logonDialog.asked, 0);

  // The engine's record gets the texts in its own character set.
  ServingWriter writer(RequestLogin{"VERKAUF", "J\xDCRGEN", "GR\xDC\xDF"});
  ScopedHtmlWriter serving(writer);
  EngineLogon record{};
  // Calls the callback directly, so the record can be looked at without an open. U umlaut goes
  // from 0xDC to 0x9A and sharp s from 0xDF to 0xE1, while plain letters keep their values.
  EXPECT_EQ(CordaCB(24, 0, &record), 3u);
  EXPECT_STREQ(record.user, "J\x9ARGEN");
  EXPECT_STREQ(record.group, "VERKAUF");
  EXPECT_STREQ(record.password, "GR\x9A\xE1");
  SetDbfLogonDialog(nullptr);
  clearLogon();
  SetDbSystemPath("");
}

// No password dialog exists: a table that needs a password fails with the
// engine's error, and in a server agent the open ends in the table-password
// login page instead.
TEST_F(TableLayerTest, ATablePasswordIsNeverAskedFor) {
  ASSERT_EQ(MakePasswordParadoxTable(CurrentContext().databases[0]->handle, "private", "s3cret"), 0);
  // The first open runs without a writer and only returns its result, leaving error 45 waiting.
  // The second, with a writer and raising asked for, has to leave by an exception.
  EXPECT_EQ(Open("private.db", 0), kEngPasswordRequired);
  EXPECT_EQ(PendingRuntimeError().number, 45);
  ServingWriter writer;
  SetHtmlWriter(&writer);
  TableRequest request;
  ASSERT_TRUE(ParseTableOpenName("private.db", request, kKoralFileType, 0, kChooseTableTitle));
  try {
    // A return from this call fails the test, and an exception of another type is not caught here
    // and fails it too. The check for error number 0 afterwards shows that the 45 left by the
    // first open is gone as well.
    OpenTableInArea(request, 0, 0, -1, true);
    ADD_FAILURE() << "the open went on without a password";
  } catch (const CHTMLNoPasswordException &e) {
    EXPECT_EQ(e.m_first, 1) << "the Paradox table-password page";
  }
  SetHtmlWriter(nullptr);
  EXPECT_EQ(PendingRuntimeError().number, 0);
  EXPECT_FALSE(IsAreaInUse(0));
}

// What the installed password prompt was asked, and the password it types.
struct PasswordPrompt {
  // Static members, because the prompt is installed as a plain function pointer and so has no
  // object to keep its state in.
  static inline std::vector<std::string> asked;
  static inline const char *typed = nullptr;
  // A null typed text plays a user who cancels. The call is recorded first, so a cancelled prompt
  // counts as asked. The copy stops one short of the buffer's size to leave room for the
  // terminator.
  static bool Answer(char *password, const char *table) {
    asked.emplace_back(table);
    if (!typed) return false;
    std::strncpy(password, typed, kParadoxPasswordSize - 1);
    return true;
  }
};

// Where a prompt can show, a table that wants a password asks for it once
// and opens with the one the engine accepts; a quiet open never asks.
TEST_F(TableLayerTest, ATablePasswordIsAskedForOnceWhereAPromptCanShow) {
  ASSERT_EQ(MakePasswordParadoxTable(CurrentContext().databases[0]->handle, "private", "s3cret"), 0);
  SetParadoxPasswordPrompt(&PasswordPrompt::Answer);
  struct Case {
    const char *typed;
    uint16_t flags;
    uint16_t result;
    size_t asked;
  };
  // The order of the rows matters: the only open that succeeds comes last, because the checks
  // after the loop look at its table and its prompt. The quiet row has the right password ready
  // and still fails, which shows that nobody was asked.
  for (const Case &c : {Case{nullptr, 0, kEngPasswordRequired, 1}, Case{"wrong", 0, kEngPasswordRequired, 1},
                        Case{"s3cret", kOpenQuiet, kEngPasswordRequired, 0}, Case{"s3cret", 0, 0, 1}}) {
    PasswordPrompt::asked.clear();
    PasswordPrompt::typed = c.typed;
    EXPECT_EQ(Open("private.db", 0, c.flags), c.result) << (c.typed ? c.typed : "none");
    EXPECT_EQ(PasswordPrompt::asked.size(), c.asked) << (c.typed ? c.typed : "none");
    // Each failed row leaves its error waiting; clearing it keeps the rows independent.
    PendingRuntimeError() = PendingError{};
  }
  EXPECT_EQ(PasswordPrompt::asked, std::vector<std::string>{"private.db"}) << "the prompt names the table";
  EXPECT_TRUE(IsAreaInUse(0));
  SetParadoxPasswordPrompt(nullptr);
}

// A visit goes to the session and returns to the one it came from, so session 0 is current again
// after visiting 1. Session 2 is current when it visits itself; being transient it is closed, and
// with nothing to return to the program ends in session 0.
TEST_F(TableLayerTest, VisitingASessionComesBackOrDropsATransientOne) {
  CreateSessionContext(1, kContextCopiesState);
  ASSERT_EQ(GetEngineInterface()->StartSession(GetSessionContext(1), false), 0);
  VisitSession(1, true);
  EXPECT_EQ(CurrentSession(), 0);
  CreateSessionContext(2, kContextKeepsState);
  ASSERT_EQ(GetEngineInterface()->StartSession(GetSessionContext(2), false), 0);
  SwitchSession(2);
  VisitSession(2, true);
  EXPECT_EQ(CurrentSession(), 0) << "a transient session visited from itself ends in session 0";
  EXPECT_FALSE(SessionExists(2));
  CloseSession(1);
}

// Without the engine library the layer still starts, silently: sessions
// exist without engine sessions and the first table access meets error 244.
class MissingEngineTest : public ValueRuntimeTest {
 protected:
  // The library's file name is changed before the layer starts, because the start is when it is
  // loaded. The name belongs to the whole program, so TearDown must restore it for the tests that
  // follow.
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    std::strcpy(EngineModule().fileName, "NOSUCH.DLL");
  }
  void TearDown() override {
    std::strcpy(EngineModule().fileName, "corda32.DLL");
    ValueRuntimeTest::TearDown();
  }
};

TEST_F(MissingEngineTest, TheLayerStartsAndTablesMeetError244) {
  ErrorHostScope<> hosts;
  // This fixture does not start the layer by itself, so the test does, with the error capture
  // already in place to count any message boxes the start puts up.
  IDatabaseLayerServices *previous = StartTestDatabaseLayer();
  EXPECT_EQ(hosts.presenter.boxes, 0) << "a missing library is no start-up message";
  EXPECT_FALSE(IsEngineInitialised());
  EXPECT_EQ(GetEngineInterface()->IsInitialised(), 0);
  EXPECT_EQ(CurrentContext().engineSession, 0u);
  CreateSessionContext(1, kContextKeepsState);
  // Starting a session reports success even though it gets no engine handle. The lack of an engine
  // shows only when a table is opened, as error 244.
  EXPECT_EQ(GetEngineInterface()->StartSession(GetSessionContext(1), false), 0);
  EXPECT_EQ(GetSessionContext(1).engineSession, 0u);
  TableRequest request;
  ASSERT_TRUE(ParseTableOpenName("customer", request, kKoralFileType, 0, kChooseTableTitle));
  EXPECT_EQ(RaisedError([&] { OpenTableInArea(request, 0, 0, -1, true); }), 244);
  CloseSession(1);
  StopTestDatabaseLayer(previous);
}

TEST(SizedBlocks, BlocksAreZeroAndTextsOfAnyLengthAreCopied) {
  // The block is filled before it is freed. If the second turn gets the same memory back, it must
  // find it zeroed again, which a single turn could not show.
  for (int turn = 0; turn < 2; ++turn) {
    auto *block = static_cast<uint8_t *>(AllocBlock(4096));
    EXPECT_TRUE(std::all_of(block, block + 4096, [](uint8_t b) { return b == 0; }));
    std::memset(block, 0x5A, 4096);
    FreeBlock(block, 4096);
  }
  // A block of size zero can be allocated and freed like any other.
  FreeBlock(AllocBlock(0), 0);
  // 70000 characters is past 65535, so a length kept in 16 bits would cut the copy short.
  const std::string longText(70000, 'x');
  char *copy = DupBlockString(longText.c_str());
  EXPECT_EQ(std::string(copy), longText);
  FreeBlockString(copy);
  FreeBlockString(nullptr);
}

// A database name taken off the value stack loses the colons of its
// ":database:" form; a value that is no text is dropped and gives none.
class DatabaseNameStackTest : public ScriptRuntimeTest {};

TEST_F(DatabaseNameStackTest, ADatabaseNameIsTakenOffTheStack) {
  struct Case {
    const char *pushed;
    const char *name;
  };
  // The colons go only as a pair, one at each end. ":mydata:" gives "mydata" and "::" gives an
  // empty name, but a single ":" cannot be both ends and stays as it is.
  for (const Case &c : {Case{":mydata:", "mydata"}, Case{"mydata", "mydata"}, Case{":", ":"}, Case{"::", ""}}) {
    CVar text;
    CVar::Init(text);
    CVar::SetCString(text, c.pushed);
    // The stack gets its own copy, so the local value is released at once and the pop has only the
    // stack's value to drop.
    PushCopy(text);
    CVar::Release(text);
    // A text no case expects, so that a name left untouched would be noticed.
    std::string name = "unchanged";
    EXPECT_TRUE(PopDatabaseName(name)) << c.pushed;
    EXPECT_EQ(name, c.name) << c.pushed;
    EXPECT_EQ(FrameValueCount(), 0) << "the text is dropped";
  }
  PushInt(3);
  std::string name = "unchanged";
  // The number is taken off the stack although the call returns false, and the caller's string is
  // not written. Callers cannot look at the value again after a failed pop.
  EXPECT_FALSE(PopDatabaseName(name));
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(FrameValueCount(), 0);
  // With nothing left in the frame the call returns false and does not reach below it.
  EXPECT_FALSE(PopDatabaseName(name)) << "an empty frame has no text";
}

// Splitting takes the quotes off a table name and the trailing blanks off the database name, as in
// ":my data  :t". An empty pair of quotes is kept as text, and a name without colons has no
// database.
TEST(TableNames, OpenNamesSplitIntoDatabaseAndTable) {
  const struct {
    const char *text;
    const char *database;
    const char *table;
  } cases[] = {
      {":mydata:\"my table\"", "mydata", "my table"}, {":mydata:", "mydata", ""}, {":my data  :t", "my data", "t"},
      {"customer", "", "customer"},                  {":db:\"\"", "db", "\"\""},
  };
  for (const auto &c : cases) {
    std::string database, table;
    SplitDatabaseTableName(c.text, database, table);
    EXPECT_EQ(database, c.database) << c.text;
    EXPECT_EQ(table, c.table) << c.text;
  }
  // Quotes are added only where the name needs them: the one with a blank gets them, orders.dbf
  // does not.
  EXPECT_EQ(QuoteTableName("my table"), "\"my table\"");
  EXPECT_EQ(QuoteTableName("orders.dbf"), "orders.dbf");
  EXPECT_EQ(FormatTableReference("my table", "db", false), ":db:\"my table\"");
  // With the last argument true the path is dropped and only the file name follows the database.
  EXPECT_EQ(FormatTableReference("C:\\DATA\\ORDERS.DBF", "db", true), ":db:ORDERS.DBF");
  EXPECT_EQ(TableTypeFromExtension("C:\\X.Y\\ORDERS.DB"), kParadoxTableType);
  // Only a dot in the last part of the path starts an extension. The ".DBF" here belongs to a
  // folder, so the type is unknown, and the folder "X.Y" on the line before does not disturb the
  // real ".DB".
  EXPECT_EQ(TableTypeFromExtension("C:\\X.DBF\\ORDERS"), kUnknownTableType);
  EXPECT_EQ(TableTypeFromName("paradox"), kParadoxTableType);
  // Type names are matched in any case, as "paradox" shows, and the name of a database server
  // gives the common server type.
  EXPECT_EQ(TableTypeFromName("PGSQL"), kServerTableType);
}

}  // namespace
