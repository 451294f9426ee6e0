// Table structures over the real engine: a new table described field by
// field and created, an existing one read back, edited and restructured with
// its records kept, the type, key and lock-field rules of editing, and the
// figures the table properties report.
#include "data/access/table_structure.h"
#include "data/access/structure_tables.h"
#include "data/access/field_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/engine/database_layer.h"
#include "data/engine/engine_object.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_names.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "data/engine/testing/database_layer_run.h"
#include "foundation/name_table.h"
#include "foundation/resource_library.h"
#include "objects/dispatch_helpers.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/module.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// These are the type codes that AddField takes. What a code becomes depends on the table's driver:
// kNumeric gives an N field in a Koral table and a SHORT in a Paradox one.
constexpr uint16_t kCharacter = 1, kNumeric = 5, kDate = 2, kLogical = 4, kBytes = 9, kMemo = 3, kParadoxAutoIncrement = 0x10F;

// A member of a script object read as text ("" for null, "T"/"F" for
// logicals), and one assigned; both with every check a script's access has.
std::string ReadMember(ISupports *object, const char *name) {
  IBDispatch *dispatch = GetIBDispatch(object);
  uint32_t handle = 0;
  // EXPECT stands here because a function that returns a value cannot use gtest's ASSERT macros.
  // When the name is not found the failure is noted and the read still goes on with handle 0.
  EXPECT_TRUE(dispatch->FindMember(InternNameCopy(name), &handle, 0)) << name;
  CVar cell;
  CVar::Init(cell);
  dispatch->GetValue(handle, cell);
  // Integers and logicals both keep their value in w0.n, so the tag decides between "30" and "T".
  // Null and an empty text both come out as "", so a test that compares with "" cannot tell them
  // apart.
  std::string text = cell.tag == TAG_INT       ? std::to_string(cell.w0.n)
                     : cell.tag == TAG_LOGICAL ? (cell.w0.n ? "T" : "F")
                     : cell.tag == TAG_NULL    ? ""
                                               : CVar::GetText(cell);
  CVar::Release(cell);
  return text;
}
// The value is handed over for good: the cell is released here, so callers pass temporaries such
// as Text("k") or Null() and release nothing themselves.
void WriteMember(ISupports *object, const char *name, CVar value) {
  // Released also when the assignment raises.
  struct Held {
    CVar cell;
    ~Held() { CVar::Release(cell); }
  } held{value};
  IBDispatch *dispatch = GetIBDispatch(object);
  uint32_t handle = 0;
  // A failed ASSERT leaves this helper and not the test that called it, so the test goes on
  // without the assignment having been made.
  ASSERT_TRUE(dispatch->FindMember(InternNameCopy(name), &handle, 0)) << name;
  dispatch->PutValue(handle, held.cell);
}
// The returned cell belongs to whoever receives it and has to be released once. WriteMember does
// that; code that passes the cell elsewhere must see to it itself.
CVar Text(const char *text) {
  CVar cell;
  CVar::Init(cell);
  CVar::SetCString(cell, text);
  return cell;
}
CVar Number(int32_t n) {
  CVar cell;
  CVar::Init(cell);
  CVar::SetInt(cell, n);
  return cell;
}
CVar Logical(bool flag) {
  CVar cell;
  CVar::Init(cell);
  CVar::SetLogical(cell, flag);
  return cell;
}
// Assigned to a setting, null takes the setting away, as an empty text does. The test that saves
// and clears settings uses both forms.
CVar Null() {
  CVar cell;
  CVar::Init(cell);
  CVar::SetTag(cell, TAG_NULL);
  return cell;
}
// The program's resource texts (the date keyword among them) for a scope.
class ResourceScope {
 public:
  // LoadLibraryA gives null when the DLL cannot be loaded. The null is then set as the resource
  // module, and the destructor checks for it before freeing.
  ResourceScope() : m_library(LoadLibraryA("VELM0009.DLL")) { SetResourceModule(m_library); }
  ~ResourceScope() {
    // The module is unset before the library is freed, so the resource functions are not left
    // pointing at an unloaded module.
    SetResourceModule(nullptr);
    if (m_library) FreeLibrary(m_library);
  }
  // A copy would free the same library handle a second time and reset the resource module while
  // the first scope still needs it.
  ResourceScope(const ResourceScope &) = delete;
  ResourceScope &operator=(const ResourceScope &) = delete;

 private:
  HMODULE m_library;
};

// The member is looked up but its value is not read, so the question can be put for settings the
// field's type does not have.
bool HasMember(ISupports *object, const char *name) {
  uint32_t handle = 0;
  return GetIBDispatch(object)->FindMember(InternNameCopy(name), &handle, 0) != 0;
}

// Each test works in a temporary directory of its own that already holds people.dbf. The usual
// path is to fill a CTableStructure, call Save, release it, and check the result through the
// driver of work area 0. NewFor describes a table still to be made, while
// NewTableStructure(nullptr) describes the one open in the selected area, so Open or an earlier
// Save must have put a table there first.
class TableStructureTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    previous_ = StartTestDatabaseLayer();
    // Bare names such as "orders" resolve against the session directory, so pointing it at the
    // temporary one keeps the created files there and lets the tests look for them by path.
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
    // The numbers are given as they lie in the record, padded on the left to the field's width:
    // AGE is 4 wide, so 10 is "  10". The restructure test compares with that raw text.
    std::string people = KoralTableBytes({{"NAME", 'C', 10, 0}, {"AGE", 'N', 4, 0}, {"CITY", 'C', 12, 0}},
                                         {{"Ann", "  10", "Oslo"}, {"Bob", "  20", "Rome"}});
    people[29] = 1;  // a language driver makes it a level-5 table, which takes tags
    temp_.write("people.dbf", people);
  }
  void TearDown() override {
    // Taking down runs in the reverse order of SetUp. The areas close while the database layer
    // they use still runs, and temp_ goes last, with the fixture, once no table in it is open.
    CloseAllWorkAreas();
    StopTestDatabaseLayer(previous_);
    ValueRuntimeTest::TearDown();
  }

  // The name decides the kind of table: "orders" has no extension and gives a Koral table,
  // "stock.db" gives a Paradox one. The caller has to release the structure.
  CTableStructure *NewFor(const std::string &name) {
    TableRequest request;
    EXPECT_TRUE(ParseTableOpenName(name, request, kKoralFileType, 0, kChooseTableTitle));
    return NewTableStructure(&request);
  }
  // The reference is good while the area keeps this driver. Saving a restructured table opens it
  // again, so the tests fetch the driver anew with GetAreaTableDriver after a Save instead of
  // using the old reference.
  CMerlaDriver &Open(const std::string &name) {
    TableRequest request;
    EXPECT_TRUE(ParseTableOpenName(name, request, kKoralFileType, 0, kChooseTableTitle));
    SelectWorkArea(0);
    // The area may still hold the table of an earlier step, such as the catalog before people is
    // opened, and that driver has to go before another table takes the area.
    if (IsAreaInUse(0)) ReleaseAreaDriver(0);
    EXPECT_EQ(OpenTableInArea(request, 0, kOpenExclusive, -1, false), 0);
    return GetAreaTableDriver(0);
  }
  // "NAME C 10 0" for each field of the open table.
  static std::vector<std::string> Layout(CMerlaDriver &driver) {
    std::vector<std::string> layout;
    for (const CVar &reference : driver.FieldReferences()) {
      int32_t width = 0, decimals = 0;
      driver.GetFieldWidth(reference, width, decimals);
      layout.push_back(driver.GetFieldName(reference, false) + " " + driver.GetFieldTypeLetter(reference) + " " +
                       std::to_string(width) + " " + std::to_string(decimals));
    }
    return layout;
  }

  TempDir temp_;
  IDatabaseLayerServices *previous_ = nullptr;
};

TEST_F(TableStructureTest, ANewTableIsDescribedFieldByFieldAndCreated) {
  CTableStructure *structure = NewFor("orders");
  EXPECT_TRUE(structure->AddField("CUSTOMER", kCharacter, 20, 0));
  EXPECT_TRUE(structure->AddField("TOTAL", kNumeric, 10, 2));
  EXPECT_TRUE(structure->AddField("DUE", kDate, 99, 0));
  EXPECT_EQ(structure->GetFieldLength(2), 8) << "a date's length is fixed";
  EXPECT_FALSE(structure->AddField("total", kNumeric, 5, 0)) << "names compare without case";
  EXPECT_EQ(structure->GetErrorState(), kStructureDuplicateName);
  EXPECT_NE(structure->GetErrorText().find("total"), std::string::npos);
  // Field 0 is CUSTOMER, and "Total" is the name of field 1 in another case, so this rename is
  // refused. The next one gives field 1 its own name and therefore does not count as a duplicate.
  EXPECT_FALSE(structure->RenameField(0, "Total"));
  EXPECT_TRUE(structure->RenameField(1, "total")) << "its own name in another case";
  structure->SetFieldIndexed(0, true);
  // A record takes one byte besides the widths of its fields, so the sum is 1 + 20 + 10 + 8 = 39.
  // What remains is counted from 32767, which leaves 32728.
  EXPECT_EQ(structure->BytesUsed(), 1 + 20 + 10 + 8);
  EXPECT_EQ(structure->BytesRemaining(), 32767 - 39);
  ASSERT_TRUE(structure->Save()) << structure->GetErrorText();
  EXPECT_FALSE(structure->IsModified());
  structure->Release();

  CMerlaDriver &driver = Open("orders");
  // Field 1 was last renamed to "total", yet it reads back as TOTAL: the case given in the
  // structure does not survive in a Koral table. The 99 asked for DUE has become 8.
  EXPECT_EQ(Layout(driver), (std::vector<std::string>{"CUSTOMER C 20 0", "TOTAL N 10 2", "DUE D 8 0"}));
  EXPECT_TRUE(driver.HasTag("CUSTOMER")) << "an indexed field gets its tag";
}

TEST_F(TableStructureTest, AnExistingTableIsRestructuredWithItsRecords) {
  Open("people");
  // Without a request the structure is filled from the table open in the selected area, which is
  // why Open comes first.
  CTableStructure *structure = NewTableStructure(nullptr);
  ASSERT_EQ(structure->GetFieldCount(), 3);
  EXPECT_EQ(structure->GetFieldName(1), "AGE");
  EXPECT_FALSE(structure->IsNewField(0));
  EXPECT_FALSE(structure->NeedsDataConversion());
  structure->SetFieldLength(0, 12);
  EXPECT_FALSE(structure->NeedsDataConversion()) << "a longer field converts nothing";
  // CITY goes, and that calls for conversion where the longer NAME did not. The SCORE added next
  // takes the freed number 2, so it stands last in the layout checked below.
  structure->DeleteField(2);
  EXPECT_TRUE(structure->NeedsDataConversion());
  ASSERT_TRUE(structure->AddField("SCORE", kNumeric, 6, 1));
  ASSERT_TRUE(structure->RenameField(1, "YEARS"));
  structure->SetFieldIndexed(0, true);
  ASSERT_TRUE(structure->Save()) << structure->GetErrorText();
  structure->Release();

  ASSERT_TRUE(IsAreaInUse(0)) << "the table is open again";
  CMerlaDriver &driver = GetAreaTableDriver(0);
  EXPECT_EQ(Layout(driver), (std::vector<std::string>{"NAME C 12 0", "YEARS N 4 0", "SCORE N 6 1"}));
  EXPECT_EQ(driver.GetRecordCount(), 2u);
  EXPECT_TRUE(driver.HasTag("NAME")) << "a field indexed since gets its tag";
  driver.GoTop(false);
  // Field 1 is now YEARS but still holds Ann's age. The records are carried over by field and not
  // matched by name, so a rename loses no data. GoTop puts the driver on her record first.
  EXPECT_EQ(driver.GetFieldRawText(driver.FieldReferences()[1]), "  10");
}

TEST_F(TableStructureTest, ANewTypeChoosesItsLength) {
  CTableStructure *structure = NewFor("types");
  CDataDriver &types = structure->GetDataDriver();
  // A type is found by its letter or its full name and in either case, as "C", "NUMERIC" and "d"
  // show. The checks for at least 0 stop the test before a failed lookup is used as an index.
  const int16_t character = types.TypeIndexOfName("C"), numeric = types.TypeIndexOfName("NUMERIC"),
                date = types.TypeIndexOfName("d");
  ASSERT_GE(character, 0);
  ASSERT_GE(numeric, 0);
  ASSERT_GE(date, 0);
  struct Case {
    int16_t from;
    int16_t length, decimals;
    int16_t to;
    int16_t newLength, newDecimals;
  } cases[] = {
      {character, 30, 0, numeric, 10, 0},  // above the numbers' maximum of 20
      {numeric, 15, 2, character, 15, 0},  // within the characters' range, no decimals
      {date, 8, 0, character, 10, 0},      // from a fixed length
      {character, 5, 0, date, 8, 0},
  };
  for (const Case &c : cases) {
    // Two numberings meet here: AddField takes the driver's physical type code, while SetFieldType
    // takes the index of the type in the driver's list. Passing one for the other would choose a
    // different type.
    ASSERT_TRUE(structure->AddField("F", uint16_t(types.FieldType(c.from)->physicalType), c.length, c.decimals));
    structure->SetFieldType(0, c.to);
    EXPECT_EQ(structure->GetFieldLength(0), c.newLength) << types.TypeName(c.from) << " to " << types.TypeName(c.to);
    EXPECT_EQ(structure->GetFieldDecimals(0), c.newDecimals);
    // Deleting the field lets the next round add "F" again without a duplicate name and find it at
    // number 0.
    structure->DeleteField(0);
  }
  structure->Release();
}

// The key names its fields by number: removing or moving other fields keeps
// it on the same fields.
TEST_F(TableStructureTest, ThePrimaryKeyFollowsItsFieldsThroughDeletesAndSwaps) {
  // This is a Koral structure, a type for which SupportsPrimaryKey answers false, yet it takes key
  // names. The test follows the numbering in memory and does not save.
  CTableStructure *structure = NewFor("keyed");
  for (const char *name : {"A", "B", "C", "D"}) ASSERT_TRUE(structure->AddField(name, kCharacter, 4, 0));
  structure->SetKeyFieldNames({"C", "D"});
  std::vector<std::string> names;
  // C and D were fields 2 and 3. With A gone the fields are B, C, D, and the key has to move down
  // to 1 and 2 to stay on the same names.
  structure->DeleteField(0);
  ASSERT_TRUE(structure->GetKeyFieldNames(names));
  EXPECT_EQ(names, (std::vector<std::string>{"C", "D"}));
  // The fields now stand as D, C, B, so the key's numbers become 1 and 0. Its order is still C,
  // then D: a swap of fields does not reorder the key.
  structure->SwapFields(0, 2);  // B and D change places
  structure->GetKeyFieldNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"C", "D"}));
  structure->DeleteField(1);  // C leaves the key
  structure->GetKeyFieldNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"D"}));
  // D exists but comes after the unknown name, so it is left out too. The key is cut short there
  // and not merely cleared of the bad entry.
  structure->SetKeyFieldNames({"B", "nosuch", "D"});
  structure->GetKeyFieldNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"B"})) << "stops at the first name that is no field";
  structure->ClearKey();
  EXPECT_FALSE(structure->GetKeyFieldNames(names));
  structure->Release();
}

TEST_F(TableStructureTest, TheLockFieldIsAddedOnceAndResized) {
  Open("people");
  CTableStructure *structure = NewTableStructure(nullptr);
  EXPECT_TRUE(structure->CanAddLockField());
  // A length outside 8 to 24 is not moved to the nearest limit: 30 gives 16 and not 24. Lengths
  // inside the range are kept, as 20 is below and 12 in the catalog test.
  ASSERT_TRUE(structure->EnsureLockField(30));
  ASSERT_EQ(structure->GetFieldCount(), 4);
  EXPECT_TRUE(structure->IsLockField(3));
  EXPECT_EQ(structure->GetFieldName(3), "_KORALLOCK");
  EXPECT_EQ(structure->GetFieldLength(3), 16) << "30 lies outside 8 to 24";
  ASSERT_TRUE(structure->Save()) << structure->GetErrorText();
  structure->Release();

  structure = NewTableStructure(nullptr);
  EXPECT_FALSE(structure->CanAddLockField());
  ASSERT_TRUE(structure->EnsureLockField(16));
  EXPECT_EQ(structure->GetFieldCount(), 4);
  EXPECT_FALSE(structure->IsModified()) << "the same length changes nothing";
  // The lock field is already there, so it is resized in place and the count stays 4. This
  // structure is released without a Save, so the table itself keeps its 16.
  ASSERT_TRUE(structure->EnsureLockField(20));
  EXPECT_EQ(structure->GetFieldLength(3), 20);
  EXPECT_TRUE(structure->IsModified());
  structure->Release();
}

TEST_F(TableStructureTest, FieldsStopAtTheDriversLimit) {
  CTableStructure *structure = NewFor("wide");
  // The names run from F0 to F254, which makes 255 fields and fills the driver's limit exactly.
  // The next one is refused, whether it comes with a name or through AppendDefaultField.
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(structure->AddField("F" + std::to_string(i), kCharacter, 1, 0));
  EXPECT_FALSE(structure->AddField("ONEMORE", kCharacter, 1, 0));
  EXPECT_EQ(structure->GetErrorState(), kStructureTooManyFields);
  EXPECT_FALSE(structure->AppendDefaultField());
  EXPECT_EQ(structure->GetFieldCount(), 255);
  structure->Release();
}

// A copied protection keeps the table's levels: widening them to everyone
// would make the copy readable by every user.
TEST_F(TableStructureTest, ACopiedProtectionKeepsItsLevelsAndIsNotDropped) {
  CTableStructure *structure = NewFor("copy");
  ASSERT_TRUE(structure->AddField("NAME", kCharacter, 10, 0));
  // The empty braces zero the whole record, so whatever is not set below is 0 and the group text
  // is ended.
  EngineTableRights rights{};
  std::strcpy(rights.group, "SALES");
  rights.readLevel = 5, rights.updateLevel = 3, rights.extendLevel = 3, rights.deleteLevel = 1;
  structure->SetProtection(rights);
  ASSERT_NE(structure->GetProtection(), nullptr);
  EXPECT_EQ(structure->GetProtection()->readLevel, 5);
  EXPECT_EQ(structure->GetProtection()->deleteLevel, 1);
  EXPECT_FALSE(structure->Save()) << "no unprotected copy is made";
  EXPECT_EQ(structure->GetErrorState(), kStructureSaveFailed);
  structure->Release();
  TableRequest request;
  ASSERT_TRUE(ParseTableOpenName("copy", request, kKoralFileType, 0, kChooseTableTitle));
  // The refused Save must leave nothing behind: opening "copy" has to give an engine error, any
  // result other than 0.
  EXPECT_NE(OpenTableInArea(request, 0, 0, -1, false), 0);
}

TEST_F(TableStructureTest, CatalogTablesAndLockFieldsAreMadeThroughStructures) {
  TableRequest request;
  ASSERT_TRUE(ParseTableOpenName("catalog", request, kKoralFileType, 0, kChooseTableTitle));
  ASSERT_TRUE(CreateCatalogTable(request));
  EXPECT_EQ(Layout(Open("catalog")),
            (std::vector<std::string>{"PATH C 254 0", "FILE_NAME C 254 0", "ALIAS C 32 0", "TYPE C 3 0",
                                      "TITLE C 80 0", "CODE N 3 0", "TAG C 4 0"}));
  Open("people");
  // This works on the table open in the selected area, so people is opened just before, and it
  // leaves the table open again. 12 lies within 8 to 24 and is kept as the lock field's length.
  AdjustSelectedTableStructure(1, 12);
  ASSERT_TRUE(IsAreaInUse(0));
  CTableStructure *structure = NewTableStructure(nullptr);
  ASSERT_EQ(structure->GetFieldCount(), 4);
  EXPECT_TRUE(structure->IsLockField(3));
  EXPECT_EQ(structure->GetFieldLength(3), 12);
  structure->Release();
}

// A Paradox table is described, keyed and given a minimum through the
// structure, created, then read back from its work area and restructured
// with its key and its records.
TEST_F(TableStructureTest, AParadoxTableIsCreatedWithItsKeyAndCheckAndRestructured) {
  CTableStructure *structure = NewFor("stock.db");
  EXPECT_TRUE(structure->IsParadox());
  EXPECT_TRUE(structure->SupportsPrimaryKey());
  EXPECT_TRUE(structure->SupportsValidity());
  ASSERT_TRUE(structure->AddField("Name", kCharacter, 20, 0));
  ASSERT_TRUE(structure->AddField("Qty", kNumeric, 0, 0));
  structure->SetKeyFieldNames({"Name"});
  // The answer is advice for whoever offers the settings and does not block them: the minimum set
  // directly on the field next is still saved, and shows as "2 min" at the end.
  EXPECT_FALSE(structure->ValiditySettingsWritable()) << "the key changed";
  structure->GetField(1).checks.minimum = "10";
  ASSERT_TRUE(structure->Save()) << structure->GetErrorText();
  structure->Release();

  CMerlaDriver &driver = Open("stock.db");
  // A blank record is added so that the restructure below has a record to carry and does not work
  // on an empty table.
  driver.AppendBlank();
  structure = NewTableStructure(nullptr);
  ASSERT_EQ(structure->GetFieldCount(), 2);
  std::vector<std::string> key;
  ASSERT_TRUE(structure->GetKeyFieldNames(key));
  EXPECT_EQ(key, (std::vector<std::string>{"Name"}));
  EXPECT_FALSE(structure->ValiditySettingsWritable()) << "an existing table's settings stay";
  ASSERT_TRUE(structure->AddField("Price", kNumeric, 0, 0));
  structure->GetField(2).checks.maximum = "500";
  ASSERT_TRUE(structure->Save()) << structure->GetErrorText();
  structure->Release();

  ASSERT_TRUE(IsAreaInUse(0));
  CMerlaDriver &reopened = GetAreaTableDriver(0);
  ASSERT_EQ(reopened.GetFieldCount(), 3u);
  EXPECT_EQ(reopened.GetFieldName(reopened.FieldReferences()[2], false), "Price");
  std::vector<std::string> names;
  std::vector<CVar> references;
  ASSERT_TRUE(reopened.GetPrimaryKeyFields(names, references));
  // The key's field references come as cells the caller has to release; the names beside them are
  // plain strings and need nothing.
  for (CVar &reference : references) CVar::Release(reference);
  EXPECT_EQ(names, (std::vector<std::string>{"Name"}));
  // The old field's minimum stays; the new field's maximum is added.
  ENGHandle list = 0;
  // The call gives a handle to a list of the table's validity checks. The list is read until a
  // fetch answers something other than 0, and the handle must be closed afterwards. Fields count
  // from 1 here, so Qty, number 1 in the structure, shows as 2.
  ASSERT_EQ(CallEngine(38, CurrentContext().databases[0]->handle, "stock.db", "PARADOX", &list), 0);
  std::vector<std::string> checks;
  EngineValidityCheck check{};
  while (EngineFetchNextRecord(list, 0, &check, nullptr) == 0)
    checks.push_back(std::to_string(check.field) + (check.hasMinimum ? " min" : "") + (check.hasMaximum ? " max" : ""));
  EngineCloseHandle(&list);
  EXPECT_EQ(checks, (std::vector<std::string>{"2 min", "3 max"}));
}

// A Paradox table's checks as stored: "minimum|maximum|default|picture" of each.
std::string StoredChecks(const char *table) {
  // The texts come straight from the engine, so they are the table's own bytes and not what a
  // structure has turned them into. Several checks would run together without a separator, which
  // suits the one-field table used here.
  ENGHandle list = 0;
  EXPECT_EQ(CallEngine(38, CurrentContext().databases[0]->handle, table, "PARADOX", &list), 0);
  std::string texts;
  EngineValidityCheck check{};
  while (EngineFetchNextRecord(list, 0, &check, nullptr) == 0)
    texts += std::string(check.minimum) + "|" + check.maximum + "|" + check.defaultValue + "|" + check.picture;
  EngineCloseHandle(&list);
  return texts;
}

// A Paradox table in the DOS set keeps its checks' texts in that set, also
// when it is made without naming a language driver (the engine gives it the
// configured one); a work area's structure shows them in the program's set
// and a restructure writes a changed check back in the table's.
TEST_F(TableStructureTest, ChecksOfADosSetTableAreKeptInItsSetAndShownInTheProgramsSet) {
  for (const char *languageDriver : {"PX437BIN", ""}) {
    SCOPED_TRACE(languageDriver);
    CTableStructure *structure = NewFor("cafes.db");
    structure->SetLanguageDriverName(languageDriver);
    ASSERT_TRUE(structure->AddField("Name", kCharacter, 20, 0));
    FieldChecks &given = structure->GetField(0).checks;
    // The same letters have different bytes in the two sets: \xE9 here is stored as \x82, and \xC9
    // as \x90. Plain characters such as *& are alike in both.
    given.minimum = "Andr\xE9";
    given.defaultValue = "caf\xE9";
    given.picture = "\xC9*&";
    ASSERT_TRUE(structure->Save()) << structure->GetErrorText();
    structure->Release();
    // The gap between the two bars is the maximum, which has not been given yet.
    EXPECT_EQ(StoredChecks("cafes.db"), "Andr\x82||caf\x82|\x90*&");

    Open("cafes.db");
    structure = NewTableStructure(nullptr);
    FieldChecks &read = structure->GetField(0).checks;
    EXPECT_EQ(read.minimum, "Andr\xE9");
    EXPECT_EQ(read.defaultValue, "caf\xE9");
    EXPECT_EQ(read.picture, "\xC9*&");
    read.maximum = "Z\xE9";
    ASSERT_TRUE(structure->Save()) << structure->GetErrorText();
    structure->Release();
    // Only the maximum was changed, but the check is written back whole. The other three texts
    // must return to the same bytes as before, which shows that each is converted once on reading
    // and once on writing.
    EXPECT_EQ(StoredChecks("cafes.db"), "Andr\x82|Z\x82|caf\x82|\x90*&");
    // The next round makes cafes.db again under the same name, so the table must not stay open in
    // a work area.
    CloseAllWorkAreas();
  }
}

TEST_F(TableStructureTest, DeletingAKeyFieldOfAParadoxKeyClearsItUnlessItIsTheLast) {
  // The key is A, B, C. Deleting B, number 1, empties it, while deleting C, number 2, leaves A and
  // B. A Koral structure differs: there C leaves the key and D, which follows it, stays.
  struct Case {
    int deleted;
    std::vector<std::string> key;
  } cases[] = {{1, {}}, {2, {"A", "B"}}};
  for (const Case &c : cases) {
    CTableStructure *structure = NewFor("keyed.db");
    for (const char *name : {"A", "B", "C"}) ASSERT_TRUE(structure->AddField(name, kCharacter, 4, 0));
    structure->SetKeyFieldNames({"A", "B", "C"});
    structure->DeleteField(c.deleted);
    std::vector<std::string> key;
    // The answer is not checked because it is false when there is no key. The vector starts empty
    // in each round, so a cleared key compares equal to the empty list.
    structure->GetKeyFieldNames(key);
    EXPECT_EQ(key, c.key) << "deleting field " << c.deleted;
    structure->Release();
  }
}

// The questions a designer asks before it offers keys and validity settings.
TEST_F(TableStructureTest, KeysAndValiditySettingsFollowTheTableType) {
  CTableStructure *structure = NewFor("plain");
  EXPECT_FALSE(structure->SupportsPrimaryKey());
  EXPECT_FALSE(structure->SupportsValidity());
  EXPECT_TRUE(structure->IsKeyAcceptable());
  ASSERT_TRUE(structure->AddField("A", kCharacter, 4, 0));
  EXPECT_TRUE(structure->ValiditySettingsWritable());
  EXPECT_TRUE(structure->CanAddLockField());

  // False here means that nothing changed, not that the driver is unknown. Changing to PARADOX
  // answers true and keeps field A, whose settings are used below.
  EXPECT_FALSE(structure->SetDriverType("KORAL", "")) << "the same driver stays";
  ASSERT_TRUE(structure->SetDriverType("PARADOX", ""));
  EXPECT_STREQ(structure->LanguageDriverName(nullptr, 0), "PX437BIN") << "the configured driver's";
  EXPECT_TRUE(structure->IsParadox());
  EXPECT_STREQ(structure->TableType(), "PARADOX");
  EXPECT_TRUE(structure->SupportsValidity());
  EXPECT_FALSE(structure->CanAddLockField());
  EXPECT_TRUE(structure->ValiditySettingsWritable());
  structure->GetField(0).checks.maximum = "zz";
  EXPECT_FALSE(structure->ValiditySettingsWritable()) << "a bound given as text";
  // A second name that cannot be found raises error 241 instead of giving false, so a caller has
  // to be ready for a raised error besides the plain answer.
  EXPECT_EQ(RaisedError([&] { structure->SetDriverType("PARADOX", "nosuch"); }), 241);
  structure->Release();
}

TEST_F(TableStructureTest, TheTablePropertiesAndNamesOfAStructure) {
  CTableStructure *structure = NewFor("orders");
  ASSERT_TRUE(structure->AddField("CUSTOMER", kCharacter, 20, 0));
  ASSERT_TRUE(structure->AddField("DUE", kDate, 0, 0));
  EXPECT_EQ(structure->LastUpdate(), 0x7FFFFFFF) << "a new table";
  EXPECT_STREQ(structure->GetObjectName(), "orders");
  std::vector<std::string> names;
  std::vector<ISupports *> objects;
  structure->ListChildren(names, objects);
  EXPECT_EQ(names, (std::vector<std::string>{"CUSTOMER", "DUE"}));

  // The script object is released on its own at the end, besides the structure.
  ISupports *object = structure->GetScriptObject();
  IBDispatch *dispatch = GetIBDispatch(object);
  ASSERT_NE(dispatch, nullptr);
  auto read = [&](const char *name) {
    uint32_t handle = 0;
    EXPECT_TRUE(dispatch->FindMember(InternNameCopy(name), &handle, 0)) << name;
    CVar cell;
    CVar::Init(cell);
    dispatch->GetValue(handle, cell);
    std::string text = cell.tag == TAG_INT ? std::to_string(cell.w0.n) : CVar::GetText(cell);
    CVar::Release(cell);
    return text;
  };
  // CUSTOMER takes 20 bytes and DUE 8, although DUE was given length 0. With the one extra byte of
  // the record that makes 29.
  EXPECT_EQ(read("BytesUsed"), "29");
  EXPECT_EQ(read("BytesRemaining"), std::to_string(32767 - 29));
  EXPECT_EQ(read("TableType"), "KORAL");
  structure->Release();
  object->Release();
}

TEST_F(TableStructureTest, ARestructuredTableTakesTheNameItWasGiven) {
  Open("people");
  CTableStructure *structure = NewTableStructure(nullptr);
  EXPECT_NE(structure->LastUpdate(), 0x7FFFFFFF);
  EXPECT_STREQ(structure->LanguageDriverName(nullptr, 0), "KR437BIN") << "the table's own";
  TableRequest request;
  ASSERT_TRUE(ParseTableOpenName("persons", request, kKoralFileType, 0, kChooseTableTitle));
  // Once the structure of an existing table gets another name, Save leaves the restructured table
  // under that name, with both records, and nothing under the old one.
  structure->SetTableSpec(request);
  ASSERT_TRUE(structure->AddField("SCORE", kNumeric, 5, 0));
  ASSERT_TRUE(structure->Save()) << structure->GetErrorText();
  structure->Release();
  EXPECT_TRUE(std::filesystem::exists(temp_ / "persons.DBF"));
  EXPECT_FALSE(std::filesystem::exists(temp_ / "people.dbf"));
  ASSERT_TRUE(IsAreaInUse(0));
  EXPECT_EQ(GetAreaTableDriver(0).GetRecordCount(), 2u);
}

// A structure's fields are edited through their field objects, whose
// property set follows what the field's type can keep.
TEST_F(TableStructureTest, AFieldObjectOffersTheSettingsItsTypeCanKeep) {
  // The class name tells which settings exist. In these rows FieldPropReqMinVar has all five,
  // FieldPropReqDefVar lacks the two bounds, FieldPropReq has required alone and FieldProp has
  // none.
  struct Case {
    const char *table;
    uint16_t type;
    const char *className, *typeName;
    bool required, bounds, defaultValue, picture;
  } cases[] = {
      {"kinds.db", kCharacter, "FieldPropReqMinVar", "ALPHA", true, true, true, true},
      {"kinds.db", kNumeric, "FieldPropReqMinVar", "SHORT", true, true, true, true},
      {"kinds.db", kLogical, "FieldPropReqDefVar", "LOGICAL", true, false, true, true},
      {"kinds.db", kBytes, "FieldPropReqMinVar", "BYTES", true, true, true, true},
      {"kinds.db", kMemo, "FieldPropReq", "MEMO", true, false, false, false},
      {"kinds.db", kParadoxAutoIncrement, "FieldProp", "AUTOINC", false, false, false, false},
      {"kinds", kCharacter, "FieldProp", "CHARACTER", false, false, false, false},  // Koral keeps no settings
  };
  for (const Case &c : cases) {
    CTableStructure *structure = NewFor(c.table);
    ASSERT_TRUE(structure->AddField("F", c.type, 10, 0)) << c.className;
    ISupports *field = structure->GetFieldObject(0);
    EXPECT_EQ(ReadMember(field, "className"), c.className);
    EXPECT_EQ(ReadMember(field, "type"), c.typeName);
    EXPECT_EQ(ReadMember(field, "fieldName"), "F");
    EXPECT_EQ(HasMember(field, "required"), c.required) << c.className;
    EXPECT_EQ(HasMember(field, "minimum"), c.bounds) << c.className;
    EXPECT_EQ(HasMember(field, "maximum"), c.bounds) << c.className;
    EXPECT_EQ(HasMember(field, "default"), c.defaultValue) << c.className;
    EXPECT_EQ(HasMember(field, "picture"), c.picture) << c.className;
    EXPECT_FALSE(HasMember(field, "value")) << "a structure's field has no record";
    field->Release();
    structure->Release();
  }
}

TEST_F(TableStructureTest, SettingsGivenThroughFieldObjectsAreSavedReadBackAndCleared) {
  // The scope is declared first so that it lasts through the whole test: the keyword for today
  // comes from the resource texts, and the default is written and read back as that keyword.
  ResourceScope resources;
  const std::string today = BoundKeywordText(2);
  ASSERT_FALSE(today.empty());
  CTableStructure *structure = NewFor("stock.db");
  ASSERT_TRUE(structure->AddField("Name", kCharacter, 20, 0));
  ASSERT_TRUE(structure->AddField("Qty", kNumeric, 0, 0));
  ASSERT_TRUE(structure->AddField("Due", kDate, 0, 0));
  ISupports *name = structure->GetFieldObject(0), *qty = structure->GetFieldObject(1), *due = structure->GetFieldObject(2);
  // For a character field "precision" sets the length, and the same number is then read as
  // "length".
  WriteMember(name, "precision", Number(30));
  EXPECT_EQ(structure->GetFieldLength(0), 30);
  EXPECT_EQ(ReadMember(name, "length"), "30");
  WriteMember(name, "picture", Text("&*?"));
  // A bound can be given as a number or as text: the minimum goes in as the integer 5 and the
  // maximum as "500", and both read back as text.
  WriteMember(qty, "minimum", Number(5));
  WriteMember(qty, "maximum", Text("500"));
  WriteMember(qty, "required", Logical(true));
  WriteMember(due, "default", Text(today.c_str()));
  {
    // A text the driver refuses for the type is shown and not kept.
    RuntimeReadyScope ready;
    // The presenter counts the boxes and keeps their text, so the refusal can be checked here. The
    // capture ends with the block, before the structure is saved.
    ErrorHostScope<> hosts;
    WriteMember(due, "minimum", Text("soon"));
    EXPECT_EQ(hosts.presenter.boxes, 1);
    EXPECT_NE(hosts.presenter.boxText.find("soon"), std::string::npos) << hosts.presenter.boxText;
  }
  EXPECT_EQ(ReadMember(due, "minimum"), "");
  EXPECT_EQ(ReadMember(qty, "minimum"), "5");
  EXPECT_TRUE(structure->IsModified());
  // With true, Save also opens the new table in the selected area. The structure made from a null
  // request below depends on that, since this test does not call Open.
  ASSERT_TRUE(structure->Save(true)) << structure->GetErrorText();
  for (ISupports *field : {name, qty, due}) field->Release();
  structure->Release();
  ASSERT_TRUE(IsAreaInUse(0)) << "the new table is opened in the selected area";

  // Read back from the table into a structure of it.
  structure = NewTableStructure(nullptr);
  qty = structure->GetFieldObject(1);
  due = structure->GetFieldObject(2);
  name = structure->GetFieldObject(0);
  EXPECT_EQ(ReadMember(name, "picture"), "&*?");
  EXPECT_EQ(ReadMember(qty, "minimum"), "5");
  EXPECT_EQ(ReadMember(qty, "maximum"), "500");
  EXPECT_EQ(ReadMember(qty, "required"), "T");
  EXPECT_EQ(ReadMember(due, "default"), today) << "today stays the keyword";
  EXPECT_FALSE(structure->IsModified()) << "what was read is what the table has";
  // Clearing every setting of a field drops its check; changing one keeps the rest.
  WriteMember(qty, "minimum", Null());
  WriteMember(qty, "maximum", Text(""));
  WriteMember(qty, "required", Logical(false));
  WriteMember(name, "picture", Text("&&"));
  EXPECT_TRUE(structure->IsModified());
  ASSERT_TRUE(structure->Save()) << structure->GetErrorText();
  for (ISupports *field : {name, qty, due}) field->Release();
  structure->Release();

  ENGHandle list = 0;
  ASSERT_EQ(CallEngine(38, CurrentContext().databases[0]->handle, "stock.db", "PARADOX", &list), 0);
  std::vector<std::string> checks;
  EngineValidityCheck check{};
  while (EngineFetchNextRecord(list, 0, &check, nullptr) == 0)
    checks.push_back(std::to_string(check.field) + " " + check.picture + (check.hasDefault == 2 ? " today" : ""));
  EngineCloseHandle(&list);
  // Sorting keeps the comparison free of the order in which the engine lists the checks.
  std::sort(checks.begin(), checks.end());
  // Qty, field 2, has no entry left because its minimum, maximum and required were all cleared.
  // Due has no picture, so its empty text leaves two spaces before "today".
  EXPECT_EQ(checks, (std::vector<std::string>{"1 &&", "3  today"}));
}

// The structure hands a field's object its parent (the field object's first
// setting operation); the value must be an object or null. It answers the
// designer's question of server type 4 from its database.
TEST_F(TableStructureTest, TheStructureHandsAFieldObjectItsParentAndAnswersTheDesignersQuestion) {
  CTableStructure *structure = NewFor("parents.db");
  CTableStructure *other = NewFor("other.db");
  ASSERT_TRUE(structure->AddField("A", kCharacter, 8, 0));
  ISupports *props = other->GetScriptObject();
  CVar parent;
  CVar::Init(parent);
  CVar::SetObject(parent, props);
  structure->SetFieldParent(parent, 0);
  ASSERT_NE(structure->GetField(0).object, nullptr) << "the field object is made for it";
  EXPECT_EQ(structure->GetField(0).object->Parent(nullptr, 0), props);
  CVar none;
  CVar::Init(none);
  none.tag = TAG_NULL;
  structure->SetFieldParent(none, 0);
  EXPECT_EQ(structure->GetField(0).object->Parent(nullptr, 0), nullptr);
  // A number is neither an object nor null, so it raises error 163 instead of being ignored.
  EXPECT_EQ(RaisedError([&] { structure->SetFieldParent(Number(3), 0); }), 163);

  // The designer's question of server type 4.
  EXPECT_TRUE(structure->NotServerType4());
  ASSERT_NE(structure->GetDatabase(), nullptr);
  SessionDatabase &database = *structure->GetDatabase();
  // The database belongs to the session and not to this test, so its two values are kept and put
  // back below. The checks in between are EXPECTs, which let the test run on to the restoring
  // lines even when one fails.
  const bool standard = database.standard;
  const int32_t serverType = database.serverType;
  database.standard = false;
  database.serverType = 4;
  EXPECT_FALSE(structure->NotServerType4());
  database.serverType = 5;
  EXPECT_TRUE(structure->NotServerType4());
  database.standard = standard;
  database.serverType = serverType;
  CVar::Release(parent);
  props->Release();
  other->Release();
  structure->Release();
}

TEST_F(TableStructureTest, AFieldObjectFollowsItsFieldAndClosesWithIt) {
  CTableStructure *structure = NewFor("edits.db");
  ASSERT_TRUE(structure->AddField("A", kCharacter, 8, 0));
  ASSERT_TRUE(structure->AddField("B", kCharacter, 8, 0));
  ISupports *a = structure->GetFieldObject(0), *b = structure->GetFieldObject(1);
  WriteMember(a, "minimum", Text("k"));
  WriteMember(a, "required", Logical(true));
  // A new type keeps required and drops what was given for the old type.
  structure->SetFieldType(0, structure->GetDataDriver().TypeIndexOfName("N"));
  EXPECT_EQ(ReadMember(a, "type"), "NUMBER");
  EXPECT_EQ(ReadMember(a, "minimum"), "");
  EXPECT_EQ(ReadMember(a, "required"), "T");
  ASSERT_TRUE(structure->RenameField(0, "Amount"));
  EXPECT_EQ(ReadMember(a, "fieldName"), "Amount");
  WriteMember(a, "fieldName", Text("Other"));
  EXPECT_EQ(structure->GetFieldName(0), "Amount") << "the name is not set through the field";

  // Protected validity members refuse a script's assignment.
  std::vector<std::string> names;
  std::vector<ISupports *> objects;
  EXPECT_TRUE(structure->ListChildren(names, objects));
  ASSERT_EQ(objects.size(), 2u);
  // The list gives the same object that GetFieldObject returned earlier: a field has one object,
  // and a script's reference to it stays in step with the structure.
  EXPECT_EQ(objects[1], b);
  structure->GetField(1).object->ProtectValidityMembers(true);
  // While the protection is on, both a bound and required raise error 282. Once it is lifted the
  // same assignments give 0, which is how RaisedError says that nothing was raised.
  EXPECT_EQ(RaisedError([&] { WriteMember(b, "minimum", Text("a")); }), 282);
  EXPECT_EQ(RaisedError([&] { WriteMember(b, "required", Logical(true)); }), 282);
  structure->GetField(1).object->ProtectValidityMembers(false);
  EXPECT_EQ(RaisedError([&] { WriteMember(b, "minimum", Text("a")); }), 0) << "a Paradox field's bounds";
  EXPECT_EQ(RaisedError([&] { WriteMember(b, "required", Logical(true)); }), 0) << "and required on the Paradox driver";

  structure->DeleteField(1);
  // The reference held in b keeps the object alive after its field is deleted, but it is closed:
  // reading a member raises error 220. The same happens to a when the structure goes, and both
  // objects are still released afterwards.
  EXPECT_EQ(RaisedError([&] { ReadMember(b, "precision"); }), 220) << "a deleted field";
  structure->Release();
  EXPECT_EQ(RaisedError([&] { ReadMember(a, "precision"); }), 220) << "the structure went";
  a->Release();
  b->Release();
}

}  // namespace
