// The `_sys` objects as scripts reach them: running programs with arguments,
// deleting a source with its compiled twin, loading and unloading procedure
// files, directory listings, the os object's errors, the script output and
// the environment; and the errors of the parts this program does not have.
#include "objects/sys_objects.h"

#include <gtest/gtest.h>

#include "tests/support/objects/absent_application.h"

#include <array>
#include <filesystem>
#include <string>

#include "objects/application_object.h"
#include "objects/designer_services.h"
#include "tests/support/foundation/upper_floor_doubles.h"
#include "foundation/interface_ids.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/path_functions.h"
#include "foundation/name_table.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// An application object whose `_sys` objects are the real ones.
class SysObjectsApplication : public AbsentApplication {
 public:
  // The position of each factory call here is its index in sys, and the getters below read those
  // fixed indexes: forms is 0, protection 1, queries 2, and so on to scriptOut at 9. Moving a
  // factory without moving its getter would hand scripts the wrong object under a valid name.
  SysObjectsApplication()
      : sys{NewSysForms(),  NewSysProtection(), NewSysQueries(), NewSysReports(),    NewSysScripts(),
            NewSysImages(), NewSysTables(),     NewSysEnv(),     NewSysOS(),         NewSysScriptOutput()} {}
  ~SysObjectsApplication() override {
    // The factories answer with a reference for the caller, so this object owns ten of them and
    // gives them back here. The getters return the stored pointers without taking a further
    // reference.
    for (ISupports *object : sys) object->Release();
  }
  // One function serves both reading and writing: a nonzero set stores value and answers it, while
  // zero answers the stored state and ignores value.
  int32_t Insert(int32_t value, int set) override { return set ? insert = value : insert; }
  int32_t insert = 1;
  ISupports *GetForms() override { return sys[0]; }
  ISupports *GetProtection() override { return sys[1]; }
  ISupports *GetQueries() override { return sys[2]; }
  ISupports *GetReports() override { return sys[3]; }
  ISupports *GetScripts() override { return sys[4]; }
  ISupports *GetImages() override { return sys[5]; }
  ISupports *GetTables() override { return sys[6]; }
  ISupports *GetEnv() override { return sys[7]; }
  ISupports *GetOs() override { return sys[8]; }
  ISupports *GetScriptOut() override { return sys[9]; }

  std::array<ISupports *, 10> sys;
};

// Runs scripts against the real objects, with `_sys` bound to an application object and the
// process standing in a temporary directory. Bare file names in the scripts therefore reach the
// files that a test writes through dir.
class SysObjects : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    application = std::make_unique<SysObjectsApplication>();
    SetApplicationObject(application.get());
    // The variable is set from the installed application object, so SetApplicationObject has to
    // come first. The reference held in face is given back once the variable has been set.
    ISupports *face = GetApplicationObject();
    CVar::SetObject(*GetNameEntry(LookupName("_sys")).variable, face);
    face->Release();
    ASSERT_TRUE(SetCurrentDirectoryA(WindowsName(dir.path()).c_str()));
  }
  void TearDown() override {
    // The order matters: the process leaves the temporary directory before dir is destroyed with
    // the fixture, and the variable is cleared and the application uninstalled before the object
    // behind them goes away.
    ASSERT_TRUE(SetCurrentDirectoryA(WindowsName(home).c_str()));
    CVar::Clear(*GetNameEntry(LookupName("_sys")).variable);
    SetApplicationObject(nullptr);
    application.reset();
    ScriptRuntimeTest::TearDown();
  }
  bool Exists(const std::string &name) { return std::filesystem::exists(dir / name); }

  // Taken while the fixture is being constructed, before SetUp changes the directory, so it still
  // names the place to return to.
  std::string home = std::filesystem::current_path().string();
  TempDir dir;
  std::unique_ptr<SysObjectsApplication> application;
};

TEST_F(SysObjects, EachObjectKnowsItsClassName) {
  // The names follow the order of the expressions in the script, which is not the order of the sys
  // array.
  EXPECT_EQ(Run("? _sys.forms.className, _sys.reports.className, _sys.scripts.className, _sys.images.className, "
                "_sys.queries.className, _sys.tables.className, _sys.protection.className, _sys.os.className, "
                "_sys.scriptOut.className, _sys.env.className"),
            "forms reports scripts images queries tables protection os scriptOut env\n");
}

TEST_F(SysObjects, RunPassesTheFurtherArgumentsToTheProgram) {
  dir.write("sum.js", "function SUM(a, b) { ? a + b }\n");
  // The file holds nothing but a function named like the file, and running it hands that function
  // 2 and 40 as a and b. The program prints 42, padded to ten columns, before the outer command
  // prints the answer of run itself.
  EXPECT_EQ(Run("? _sys.scripts.run(\"sum\", 2, 40)"), "        42\ntrue\n");
  const std::string absent = Run("_sys.scripts.run(\"absent\")");
  // The message carries a full path that changes with the temporary directory, so its start and
  // its end are checked separately. The end also shows that a name without an extension was looked
  // for as a .js file.
  EXPECT_EQ(absent.rfind("! Velmora: File not found:  ", 0), 0u) << absent;
  EXPECT_TRUE(absent.ends_with("\\absent.js")) << absent;
  // The compiled twin runs when its source is gone.
  dir.write("twin.js", "? \"twin ran\"\n");
  EXPECT_EQ(Run("_sys.scripts.compile(\"twin.js\")"), "");
  std::filesystem::remove(dir / "twin.js");
  EXPECT_EQ(Run("? _sys.scripts.run(\"twin\")"), "twin ran\ntrue\n");
  // No name, and no display to ask for one: nothing runs.
  EXPECT_EQ(Run("? _sys.forms.run()"), "false\n");
}

TEST_F(SysObjects, DeletingASourceDeletesItsCompiledTwin) {
  dir.write("gone.js", "? 1\n");
  // The twins are written by hand with arbitrary text, since deletion finds them by name and
  // extension and does not need a program that runs. Their upper-case names are the ones the exact
  // checks below look for.
  dir.write("GONE.JO", "object");
  dir.write("kept.txt", "text");
  dir.write("KEPT.JO", "object");
  EXPECT_EQ(Run("? _sys.scripts.delete(\"gone.js\"), _sys.scripts.delete(\"kept.txt\")"), "true true\n");
  EXPECT_FALSE(Exists("gone.js"));
  EXPECT_FALSE(Exists("GONE.JO"));
  EXPECT_FALSE(Exists("kept.txt"));
  EXPECT_TRUE(Exists("KEPT.JO")) << "a text file has no twin";
}

TEST_F(SysObjects, LoadedFilesStayCallableUntilUnloaded) {
  dir.write("tools.js", "function twice(n) { return 2 * n }\n");
  EXPECT_EQ(Run("_sys.scripts.load()"), "! Velmora: Too few arguments:  1");
  // The call to twice stands outside the loaded file, so it works only if load has made the file's
  // functions callable: 2 * 21 gives 42.
  EXPECT_EQ(Run("_sys.scripts.load(\"tools\"); ? twice(21)"), "        42\n");
  EXPECT_EQ(Run("? _sys.scripts.unload(\"tools\")"), "true\n");
  // The first unload has already closed the file, so a second one raises an error rather than
  // answering false. The message shows the name with its .js extension, although the script gave
  // none.
  EXPECT_EQ(Run("_sys.scripts.unload(\"tools\")"), "! Velmora: Procedure file is not open:  tools.js");
}

TEST_F(SysObjects, DirAddsAnyExtensionToAMaskEndingInAWildcard) {
  dir.write("report1.txt", "12");
  dir.write("report2.log", "123");
  dir.write("other.txt", "1");
  // The mask has no extension, yet it must match both a .txt and a .log file. The total confirms
  // the selection: 2 bytes and 3 bytes make 5 in two files, and other.txt adds nothing.
  const std::string listing = Run("_sys.os.dir(\"rep*\")");
  EXPECT_NE(listing.find("report1.txt"), std::string::npos) << listing;
  EXPECT_NE(listing.find("report2.log"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("other.txt"), std::string::npos) << listing;
  EXPECT_NE(listing.find("5 bytes in 2 files"), std::string::npos) << listing;
}

TEST_F(SysObjects, TheOperatingSystemObjectsErrors) {
  // Writing a file below sub brings that directory into being, which makeDir needs in order to
  // fail and the later changeDir needs in order to succeed.
  dir.write("sub/x", "");
  struct Case {
    const char *command;
    const char *result;
  } cases[] = {
      {"_sys.os.makeDir(\"sub\")", "! Velmora: Invalid file name or device:  sub"},
      {"? _sys.os.makeDir(\"new\")", "true\n"},
      {"_sys.os.changeDir(\"missing\")", "! Velmora: Directory cannot be made current:  missing"},
      {"_sys.os.diskSpace(\"nodrive\")", "! Velmora: Drive not found:  nodrive"},
      {"? _sys.os.diskSpace() > 0", "true\n"},
      {"? _sys.os.exec(\"no_such_program_here\")", "         2\n"},
      {"? _sys.os.delete(\"nothing.txt\")", "false\n"},
  };
  // These run in order from the temporary directory. Failures are reported in two ways: the
  // directory and drive methods raise an error, while exec answers a number and delete answers
  // false.
  for (const Case &c : cases) EXPECT_EQ(Run(c.command), c.result) << c.command;
  EXPECT_TRUE(Exists("new"));
  // This comes last because it moves the whole process, after which relative names would resolve
  // inside sub. TearDown returns by an absolute path, so it does not matter where the test ends.
  const std::string moved = Run("? _sys.os.changeDir(\"sub\")");
  EXPECT_NE(moved.find("sub"), std::string::npos) << moved;
}

TEST_F(SysObjects, ScriptOutputWritesValuesAndKeepsTheColumn) {
  // The number is padded to ten columns and set off from the text by one space. The blank line
  // arises because writeln and the following ? each contribute a line break.
  EXPECT_EQ(Run("_sys.scriptOut.write(\"a\", 1); _sys.scriptOut.writeln(); ? _sys.scriptOut.column"),
            "a          1\n\n         0\n");
  // The column runs on from what the last command left on its line.
  EXPECT_EQ(Run("_sys.scriptOut.writeln(); _sys.scriptOut.write(\"abc\"); n = _sys.scriptOut.column; "
                "_sys.scriptOut.column = 1; _sys.scriptOut.writeln(); ? n, _sys.scriptOut.column"),
            "abc\n\n         3          0\n");
}

TEST_F(SysObjects, TheEnvironment) {
  ScopedEnv variable("VELMORA_SYS_TEST", "value");
  // The variable was set in upper case and is asked for in lower case, so the lookup has to ignore
  // case.
  EXPECT_EQ(Value("_sys.env.getEnv(\"velmora_sys_test\")"), "value");
  EXPECT_EQ(Value("_sys.env.getEnv(\"VELMORA_NOT_SET\")"), "");
  EXPECT_EQ(Value("_sys.env.os()"), "Windows NT version 4.00");
  EXPECT_EQ(Value("_sys.env.version()"), "Velmora version 1.0");
  EXPECT_EQ(Run("_sys.env.os(\"x\")"), "! Velmora: Types do not match:  numeric");
  // The kind of the answer depends on the code: 1234 gives a text, whereas 5, 1001 and no code
  // give numbers. Just the first five characters are compared, as the rest depends on the machine.
  EXPECT_EQ(Value("_sys.env.memory(1234).substring(0, 5)"), "Phys ");
  // Two readings of free memory a moment apart: other processes move it, so
  // the physical part may have grown by the second reading.
  EXPECT_EQ(Value("_sys.env.memory(5) > 0 && _sys.env.memory() + 262144 >= _sys.env.memory(5)"), "true");
  EXPECT_EQ(Value("_sys.env.memory(1001)"), "0");
  EXPECT_EQ(Value("_sys.env.id()"), "");
}

TEST_F(SysObjects, WhatThisProgramCannotDoYetSaysSo) {
  struct Case {
    const char *command;
    const char *result;
  } cases[] = {
      {"_sys.forms.design()", "! Velmora: Design mode is not available"},
      {"_sys.forms.design(\"a\", true, 3)", "! Velmora: Too many arguments:  2"},
      {"_sys.reports.design()", "! Velmora: Report design is not available"},
      // Quick forms, the table designer and the security dialogs belong to
      // the designer.
      {"_sys.tables.run(\"customer\")", "! Velmora: Design mode is not available"},
      {"_sys.tables.design()", "! Velmora: Design mode is not available"},
      {"_sys.tables.expert(\"customer\", true)", "! Velmora: Design mode is not available"},
      {"_sys.queries.run(\"q\")", "! Velmora: Design mode is not available"},
      {"_sys.protection.protect()", "! Velmora: Design mode is not available"},
      {"_sys.protection.protect(1)", "! Velmora: Too many arguments:  0"},
      {"_sys.images.run(5)", "! Velmora: Field is not a binary field"},
      // No code editor and no external one: nothing opens.
      {"_sys.scripts.design(\"sum.js\")", "! Velmora: Design mode is not available"},
      {"_sys.queries.design(\"query.sql\")", "! Velmora: Design mode is not available"},
      {"_sys.queries.design(\"query\", \".SQL\")", "! Velmora: Design mode is not available"},
      // A type that is no text asks for a query file, which the external
      // query designer opens: no such library here.
      {"_sys.queries.design(\"query\", 5)", "! Velmora: Library cannot be loaded"},
      {"_sys.queries.design(\"query.qry\")", "! Velmora: Library cannot be loaded"},
  };
  // Both files must exist before the cases run. Without query.qry the script would be asked for a
  // file, as happens for "other" below, and the library error would not be reached.
  dir.write("query.qry", "");
  dir.write("query.sql", "select 1");
  // The number of arguments is checked before availability: forms.design with three raises the
  // error for its limit of 2, while with none it gets as far as the missing design mode.
  for (const Case &c : cases) EXPECT_EQ(Run(c.command), c.result) << c.command;
  // A query file that is not there is asked for; the dialog is cancelled.
  EXPECT_EQ(Run("? _sys.queries.design(\"other\")"), "true\n");
  dir.write("picture.bmp", "BM");
  const std::string shown = Run("_sys.images.run(\"picture.bmp\")");
  EXPECT_NE(shown.find("Image cannot be shown"), std::string::npos) << shown;
}

// A designer that records what the objects ask of it.
class RecordingDesigner : public IDesignerServices {
 public:
  // Answering true lets the calls through to the recording methods instead of ending in the design
  // mode error that the previous test expects.
  bool DesignModeAvailable() override { return true; }
  void CreateQuickForm(const std::string &name, int expertOption, int tableFlag) override {
    calls.push_back("quick form " + name + " " + std::to_string(expertOption) + " " + std::to_string(tableFlag));
  }
  void OpenTableDesigner(const std::string &name, int tableType, int mode, bool expertOption) override {
    calls.push_back("table designer " + name + " " + std::to_string(tableType) + " " + std::to_string(mode) + " " +
                    std::to_string(expertOption));
  }
  void RunTableSecurity() override { calls.push_back("table security"); }

  std::vector<std::string> calls;

 private:
  // Installs this designer for as long as it lives. Being declared after calls, it is set up once
  // the list exists and is torn down before the list is destroyed.
  InstalledScope<IDesignerServices, SetDesignerServices> scope_{this};
};

TEST_F(SysObjects, TablesQueriesAndProtectionOpenTheDesignersTools) {
  FakeDatabaseLayer layer;
  // Supplies the table type for calls that name none: design() and both expert calls are expected
  // to record type 2.
  layer.tableType = kParadoxTableType;
  RecordingDesigner designer;
  const char *commands[] = {
      "_sys.tables.run(\"customer\")",      "_sys.queries.run(\"orders.qry\")",
      "_sys.tables.design(\"a\", \"koral\")", "_sys.tables.design(\"b\", \"PARADOX\")",
      "_sys.tables.design(\"c\", \"quillon\")", "_sys.tables.design()",
      "_sys.tables.expert(\"d\", true)",     "_sys.tables.expert()",
      "_sys.protection.protect()",
  };
  // Nine commands must leave nine records in the same order. Tables and queries share the quick
  // form and differ in its last flag, 1 against 0. For the table designer the second number is 0
  // from design and 1 from expert, and a double space marks an empty table name.
  for (const char *command : commands) EXPECT_EQ(Run(command), "") << command;
  EXPECT_EQ(designer.calls, (std::vector<std::string>{
                                "quick form customer 0 1", "quick form orders.qry 0 0", "table designer a 1 0 0",
                                "table designer b 2 0 0", "table designer c 2 0 0", "table designer  2 0 0",
                                "table designer d 2 1 1", "table designer  2 1 0", "table security"}));
  EXPECT_EQ(Run("_sys.tables.design(\"a\", \"b\", \"c\")"), "! Velmora: Too many arguments:  2");
  // A table name is required here, unlike in design and expert, which both open the designer
  // without one.
  EXPECT_EQ(Run("_sys.tables.run()"), "! Velmora: Too few arguments:  1");
}

}  // namespace
