// Field objects as scripts use them: a rowset field's events around reading
// and writing its value, calculated fields, and BLOB fields copied to files
// and back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "data/access/data_driver.h"
#include "data/access/rowset.h"
#include "foundation/html_writer.h"
#include "foundation/scratch_files.h"
#include "foundation/settings_store.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/kernel/path_functions.h"
#include "reports/table_script_fixture.h"
#include "tests/support/foundation/serving_writer.h"

namespace {

class FieldObjectTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    temp_.write("notes.dbf", KoralTableBytes({{"TITLE", 'C', 8, 0}, {"BODY", 'M', 10, 0}}, {{"first", ""}}, 0x83));
    std::string header(512, '\0');
    header[0] = 1;
    temp_.write("notes.dbt", header);
    // Relative file names are the current directory's.
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof current, current);
    previousDirectory_ = current;
    SetCurrentDirectoryA(WindowsName(temp_.path()).c_str());
  }
  // A field of the Paradox driver's type named by its letter or name, its
  // checks given as texts.
  FieldDefinition ParadoxField(const char *name, const char *type, int16_t size) {
    if (!paradox_) paradox_ = NewDataDriver("PARADOX", 2, true);
    FieldDefinition f;
    f.name = name;
    f.driverName = "PARADOX";
    f.typeIndex = paradox_->TypeIndexOfName(type);
    f.size = size;
    f.valueForm = 3;
    return f;
  }
  bool CreateParadoxTable(const char *table, const std::vector<FieldDefinition> &fields) {
    TableDefinition t;
    for (const auto &d : CurrentContext().databases)
      if (d->standard) t.database = d;
    t.tableName = table;
    t.driverName = "PARADOX";
    t.fields = fields;
    const bool created = paradox_->CreateTable(t);
    EXPECT_TRUE(created) << paradox_->ErrorText();
    return created;
  }
  void TearDown() override {
    if (paradox_) paradox_->Release();
    paradox_ = nullptr;
    SetCurrentDirectoryA(previousDirectory_.c_str());
    TableScriptTest::TearDown();
  }

  std::string previousDirectory_;
  CDataDriver *paradox_ = nullptr;
};

TEST_F(FieldObjectTest, ACanChangeHandlerDecidesWhetherAValueIsWritten) {
  RunCases({
      {"q = new Query(\"select * from people\"); r = q.rowset; f = r.fields[\"name\"]", ""},
      {"changes = 0; f.canChange = {|v| v != \"Zed\"}; f.onChange = {|| changes++}", ""},
      {"f.value = \"Zed\"", ""},
      {"? f.value + \" \" + changes + \" \" + r.modified", "Ann 0 false\n"},
      {"f.value = \"Amy\"", ""},
      {"? f.value + \" \" + changes", "Amy 1\n"},
      {"r.save(); r.next(); r.first()", ""},
      {"? r.fields[\"name\"].value", "Amy\n"},
      // What a beforeGetValue handler answers is what the script sees; the
      // table keeps its value.
      {"f.beforeGetValue = {|| \"shown\"}; got = 0; f.onGotValue = {|| got++}", ""},
      {"? f.value + \" \" + got", "shown 1\n"},
      {"f.beforeGetValue = null", ""},
      {"? f.value", "Amy\n"},
      {"f.fieldName = \"other\"", ""},
      {"? f.fieldName + \" \" + f.className + \" \" + f.readOnly + \" \" + f.length", "NAME DbfField false 10\n"},
  });
}

TEST_F(FieldObjectTest, ACalculatedFieldHoldsWhatIsAssigned) {
  RunCases({
      {"c = new CalcField(\"total\")", ""},
      {"? c.className + \" \" + c.fieldName + \" [\" + c.value + \"] \" + c.type", "CalcField total [] C\n"},
      {"c.value = 12", ""},
      {"? c.type + \" \" + c.readOnly", "N true\n"},
      {"c = new CalcField()", Error(58, "1")},
      {"c = new CalcField(3)", Error(177)},
  });
}

// A calculated field added to a rowset's fields has them as its parent for
// as long as it is among them, whichever of the two goes first; a field
// with a parent keeps it, and a new structure's fields let go of it. The leak check of the sanitizer build fails
// these cases when the field and its array keep each other alive.
TEST_F(FieldObjectTest, ACalculatedFieldInARowsetsFieldsHasThemAsParent) {
  const char *open = "q = new Query(\"select * from people\"); r = q.rowset; c = new CalcField(\"total\"); r.fields.add(c)";
  struct Case {
    const char *name;
    std::vector<ShownCase> steps;
  } cases[] = {
      {"read back",
       {{open, ""},
        {"? (c.parent == r.fields) + \" \" + r.fields.length + \" \" + r.fields[\"TOTAL\"].className", "true 4 CalcField\n"},
        {"x = new Object(); d = new CalcField(\"kept\"); d.parent = x; r.fields.add(d); ? d.parent == x", "true\n"},
        {"? r.fields[\"name\"].parent == r.fields", "true\n"}}},
      // The array closes the fields it holds as it goes.
      {"the array goes first",
       {{open, ""}, {"q.active = false; q = null; r = null", ""}, {"? c.parent", Error(281)}}},
      {"the field goes first",
       {{open, ""}, {"c = null; ? r.fields[\"total\"].parent == r.fields", "true\n"}, {"q = null; r = null", ""}}},
      {"the field leaves the array",
       {{open, ""},
        {"q.active = false; q.sql = \"select name from people\"; q.active = true", ""},
        {"? (c.parent == null) + \" \" + r.fields.length", "true 1\n"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RunCases(c.steps);
  }
}

// A rowset's fields name their types, a memo's too (it has no work area
// whose table could be asked).
TEST_F(FieldObjectTest, ARowsetsFieldsNameTheirTypes) {
  RunCases({
      {"r = (new Query(\"select * from notes\")).rowset", ""},
      {"? r.fields[\"title\"].type + \" \" + r.fields[\"body\"].type", "string memo\n"},
  });
}

TEST_F(FieldObjectTest, AMemoIsCopiedToAFileAndReplacedFromOne) {
  temp_.write("in.txt", std::string(1300, 'x') + "end");
  RunCases({
      {"q = new Query(\"select * from notes\"); r = q.rowset; b = r.fields[\"body\"]", ""},
      {"? b.replaceFromFile(\"in.txt\")", "true\n"},
      {"? r.save() + \" \" + b.value.length", "true 1303\n"},
      {"? b.copyToFile(\"out.txt\")", "true\n"},
      {"? b.copyToFile(\"out.txt\", true)", "true\n"},
      {"b.value = \"short\"; r.save()", ""},
      {"? b.copyToFile(\"out2.txt\")", "true\n"},
      {"? r.fields[\"title\"].replaceFromFile(\"in.txt\")", Error(195)},
      {"? b.replaceFromFile(\"in.txt\", \"more\")", Error(59, "1")},
      {"? b.replaceFromFile(\"missing.txt\")", Error(7, "missing.txt")},
  });
  EXPECT_EQ(temp_.read(temp_ / "out.txt"), std::string(1300, 'x') + "end" + std::string(1300, 'x') + "end");
  EXPECT_EQ(temp_.read(temp_ / "out2.txt"), "short");
}

// A query naming its columns reads memo and binary fields as one reading
// every column does, row after row and back.
TEST_F(FieldObjectTest, AColumnListQueryReadsMemoAndBinaryFields) {
  std::string bytes = KoralTableBytes({{"NAME", 'C', 8, 0}, {"NOTES", 'M', 10, 0}, {"PIC", 'B', 10, 0}}, {}, 0x8B);
  bytes[29] = 0x01;  // level 5: binary fields
  temp_.write("media.dbf", bytes);
  std::string header(512, '\0');
  header[0] = 1;
  temp_.write("media.dbt", header);
  const std::string longMemo = std::string(300, 'x') + "first memo";
  temp_.write("long.txt", longMemo);
  temp_.write("one.bin", std::string("\x01\x02\x00\x03", 4));
  temp_.write("two.bin", "second picture");
  RunCases({
      {"use media; append blank; replace name with \"one\"; replace binary pic from \"one.bin\"; "
       "append blank; replace name with \"two\", notes with \"second memo\"; replace binary pic from \"two.bin\"; "
       "append blank; replace name with \"three\"; use",
       ""},
      {"qa = new Query(\"select * from media\"); ? qa.rowset.fields[\"notes\"].replaceFromFile(\"long.txt\") + \" \" + "
       "qa.rowset.save(); qa.active = false",
       "true true\n"},
      {"q = new Query(\"select name, notes, pic from media\"); r = q.rowset", ""},
      {"? r.fields[\"notes\"].type + \" \" + r.fields[\"pic\"].type", "memo binary\n"},
      {"? r.fields[\"notes\"].value == \"" + longMemo + "\"", "true\n"},
      {"? r.fields[\"pic\"].copyToFile(\"out1\")", "true\n"},
      {"r.next(); ? r.fields[\"notes\"].value", "second memo\n"},
      {"? r.fields[\"pic\"].copyToFile(\"out2\")", "true\n"},
      {"r.next(); ? r.fields[\"notes\"].value == \"\"", "true\n"},
      {"r.first(); ? r.fields[\"notes\"].value == \"" + longMemo + "\"", "true\n"},
      // Columns in another order than the table's, and a copy of the rows.
      {"q2 = new Query(\"select pic, notes from media where name = 'two'\"); ? q2.rowset.fields[\"notes\"].value",
       "second memo\n"},
      {"? q2.rowset.fields[\"pic\"].copyToFile(\"out3\")", "true\n"},
      {"q3 = new Query(); q3.requestLive = false; q3.sql = \"select notes, pic from media\"; q3.active = true; "
       "q3.rowset.next(); ? q3.rowset.fields[\"notes\"].value",
       "second memo\n"},
      {"? q3.rowset.fields[\"pic\"].copyToFile(\"out4\")", "true\n"},
      // A memo and a binary value written through the query reach the table;
      // emptied, the memo is blank.
      {"r.fields[\"notes\"].value = \"changed\"; ? r.fields[\"pic\"].replaceFromFile(\"two.bin\") + \" \" + r.save()",
       "true true\n"},
      {"r.next(); r.fields[\"notes\"].value = \"\"; ? r.save()", "true\n"},
      {"q.active = false; q2.active = false; q3.active = false; use media; ? notes", "changed\n"},
      {"skip; ? notes", ""},  // nothing: the memo is blank
      {"use; qa.active = true; ? qa.rowset.fields[\"pic\"].copyToFile(\"out5\")", "true\n"},
  });
  EXPECT_EQ(temp_.read(temp_ / "out5"), "second picture");
  EXPECT_EQ(temp_.read(temp_ / "out1"), std::string("\x01\x02\x00\x03", 4));
  EXPECT_EQ(temp_.read(temp_ / "out2"), "second picture");
  EXPECT_EQ(temp_.read(temp_ / "out3"), "second picture");
  EXPECT_EQ(temp_.read(temp_ / "out4"), "second picture");
}

// A Paradox table's validity checks show on its fields; a Koral field
// shows its sizes and no checks.
TEST_F(FieldObjectTest, AFieldShowsItsSizesAndTheChecksItsTableKeeps) {
  FieldDefinition name = ParadoxField("Name", "C", 20);
  name.checks.picture = "&*?";
  name.checks.defaultValue = "none";
  FieldDefinition qty = ParadoxField("Qty", "N", 0);
  qty.checks.minimum = "10";
  qty.checks.maximum = "500";
  qty.checks.required = 1;
  FieldDefinition placed = ParadoxField("Placed", "D", 0);
  placed.checks.minimum = "01/02/1999";
  ASSERT_TRUE(CreateParadoxTable("STOCK.DB", {name, qty, placed, ParadoxField("Note", "C", 8)}));
  RunCases({
      {"t = new TableDef(); t.tableName = \"stock.db\"; f = t.fields", ""},
      {"q = f[\"qty\"]; ? q.required + \" \" + q.minimum + \" \" + q.maximum + \" \" + (q.default == null)",
       "true 10.00 500.00 true\n"},
      {"? type(\"q.minimum\") + \" \" + type(\"f[\\\"placed\\\"].minimum\") + \" \" + f[\"placed\"].minimum",
       "N D 01/02/1999\n"},
      {"n = f[\"name\"]; ? n.picture + \" \" + n.default + \" \" + n.required + \" \" + n.precision",
       "&*? none false 20\n"},
      {"? f[\"note\"].required + \" [\" + f[\"note\"].picture + \"] \" + (f[\"note\"].minimum == null)",
       "false [] true\n"},
      {"k = new TableDef(); k.tableName = \"customer\"; c = k.fields[1]", ""},
      {"? c.fieldName + \" \" + c.precision + \" \" + c.scale + \" \" + c.required + \" \" + (c.minimum == null)",
       "AMOUNT 8 2 false true\n"},
      {"c.minimum = 3", Error(282, "minimum")},
  });
}

// A Paradox table in the DOS set keeps a text field's bounds and default in
// that set; a rowset's fields show them in the program's.
TEST_F(FieldObjectTest, ATextFieldsChecksAreShownInTheProgramsSet) {
  FieldDefinition name = ParadoxField("Name", "C", 20);
  name.checks.minimum = "Andr\xE9";
  name.checks.defaultValue = "caf\xE9";
  TableDefinition t;
  for (const auto &d : CurrentContext().databases)
    if (d->standard) t.database = d;
  t.tableName = "CAFES.DB";
  t.driverName = "PARADOX";
  t.languageDriver = "PX437BIN";
  t.fields = {name};
  ASSERT_TRUE(paradox_->CreateTable(t)) << paradox_->ErrorText();
  RunCases({
      {"q = new Query(\"select * from cafes.db\"); n = q.rowset.fields[\"name\"]", ""},
      // The console writes UTF-8.
      {"? n.default + \"|\" + n.minimum", "caf\xC3\xA9|Andr\xC3\xA9\n"},
  });
}

// Binary data goes to a file of its image format's type when the name has
// no extension of its own; data of no known format keeps the name as given.
TEST_F(FieldObjectTest, ABinaryFieldIsWrittenAsTheFileTypeOfItsImage) {
  ASSERT_TRUE(CreateParadoxTable("PICS.DB", {ParadoxField("Name", "C", 8), ParadoxField("Pic", "GRAPHIC", 10)}));
  const std::string gif = "GIF89a" + std::string("\x01\x00\x01\x00\x00\x00\x00;", 8);
  temp_.write("in.gif", gif);
  temp_.write("in.txt", "no picture");
  RunCases({
      {"q = new Query(\"select * from pics.db\"); r = q.rowset; r.beginAppend(); r.fields[\"name\"].value = \"a\"", ""},
      {"p = r.fields[\"pic\"]; ? p.replaceFromFile(\"in.gif\") + \" \" + r.save()", "true true\n"},
      {"? p.copyToFile(\"out\")", "true\n"},
  });
  // A graphic field holds an image behind the typed header, which the
  // copy left out.
  CXenoRowSet *rowset = Native("r", RowsetOf);
  ASSERT_NE(rowset, nullptr);
  uint16_t type = 0;
  EXPECT_TRUE(rowset->BinaryType(rowset->FieldReference(1), type));
  EXPECT_EQ(type, 0x8001);
  EXPECT_EQ(rowset->Subtype(1), 8);
  EXPECT_EQ(rowset->Kind(1), 1);
  RunCases({
      {"? p.replaceFromFile(\"in.txt\") + \" \" + r.save() + \" \" + p.copyToFile(\"plain\")", "true true true\n"},
  });
  EXPECT_EQ(temp_.read(temp_ / "out.gif"), gif);
  EXPECT_EQ(temp_.read(temp_ / "plain"), "no picture");
}

// No OLE server makes an OLE field's object from a file here: the field
// says so rather than leaving the field as it was and answering true.
TEST_F(FieldObjectTest, AnOleFieldRefusesAFile) {
  ASSERT_TRUE(CreateParadoxTable("DOCS.DB", {ParadoxField("Name", "C", 8), ParadoxField("Doc", "OLE", 10)}));
  temp_.write("in.doc", "an object");
  RunCases({
      {"q = new Query(\"select * from docs.db\"); r = q.rowset; r.beginAppend(); r.fields[\"name\"].value = \"a\"", ""},
      {"? r.fields[\"doc\"].replaceFromFile(\"in.doc\")", Error(16)},
      {"? r.save() + \" \" + r.fields[\"doc\"].value.length", "true 0\n"},
  });
}

// While a server agent serves a request, a field is written only into its
// own folder, the temporary folder or a folder the settings list.
TEST_F(FieldObjectTest, AServedRequestExportsOnlyIntoTheFoldersItMay) {
  CWinApp app;
  ASSERT_TRUE(SetProfileFileName((temp_ / "VELMOSRV.INI").c_str()));
  const std::string previousTemporary = TemporaryDirectory();
  temp_.write("scratch/.keep", "");
  temp_.write("other/.keep", "");
  temp_.write("app/.keep", "");
  SetCurrentDirectoryA(WindowsName(temp_ / "app").c_str());
  SetTemporaryDirectory(WindowsName(temp_ / "scratch") + "\\");
  ServingWriter serving;
  SetHtmlWriter(&serving);
  RunCases({
      {"q = new Query(\"select * from notes\"); r = q.rowset; b = r.fields[\"body\"]", ""},
      {"b.value = \"secret\"; r.save()", ""},
      {"? b.copyToFile(\"here.txt\")", "true\n"},
      {"? b.copyToFile(\"../scratch/t.txt\")", "true\n"},
  });
  const std::string refused = Run("? b.copyToFile(\"../other/x.txt\")");
  EXPECT_EQ(refused.rfind("! ", 0), 0u) << refused;
  EXPECT_NE(refused.find("x.txt"), std::string::npos) << refused;
  EXPECT_FALSE(std::ifstream(temp_ / "other/x.txt").good());
  EXPECT_EQ(Run("? b.copyToFile(\"../scratch/../other/x.txt\")").rfind("! ", 0), 0u);
  ASSERT_TRUE(WriteProfileText("Database", "ExportDirectories", (WindowsName(temp_ / "other") + ";C:\\none").c_str()));
  EXPECT_EQ(Run("? b.copyToFile(\"../other/x.txt\")"), "true\n");
  EXPECT_EQ(temp_.read(temp_ / "other/x.txt"), "secret");
  EXPECT_EQ(temp_.read(temp_ / "app/here.txt"), "secret");
  SetHtmlWriter(nullptr);
  SetTemporaryDirectory(previousTemporary);
}

}  // namespace
