// Field objects as scripts use them: a rowset field's events around reading
// and writing its value, calculated fields, and BLOB fields copied to files
// and back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "foundation/html_writer.h"
#include "foundation/scratch_files.h"
#include "foundation/settings_store.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/kernel/path_functions.h"
#include "reports/table_script_fixture.h"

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
  void TearDown() override {
    SetCurrentDirectoryA(previousDirectory_.c_str());
    TableScriptTest::TearDown();
  }

  std::string previousDirectory_;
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

class ServingWriter : public IHtmlWriter {
 public:
  void OpenPipeServer() override {}
  bool IsServingRequest() override { return true; }
  void ProcessRequest(void *) override {}
  int32_t GetSessionId() override { return -1; }
  int32_t GetClientAddress() override { return -1; }
  std::string GetUserAgent() override { return {}; }
  std::string GetReferrer() override { return {}; }
  std::string GetRemoteHost() override { return {}; }
};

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
