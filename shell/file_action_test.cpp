// The command each file type gets for running, designing and making a file,
// with the name kept inside one string literal, the settings that choose an
// expert, the custom classes a run records, and the dropped file's action.
#include "shell/file_action.h"

#include <gtest/gtest.h>

#include "foundation/foundation_test_support.h"
#include "foundation/settings_test_support.h"
#include "shell/open_file.h"

namespace {

class FileActionTable : public SettingsFileTest {
 protected:
  ScopedResourceLibrary resources;
};

TEST_F(FileActionTable, EachTypeAndModeGivesItsCommandOrNone) {
  struct Case {
    int type;
    int mode;
    const char *name;
    const char *command;  // null: none, and the message says design or run by `design`
    bool design;
  } cases[] = {
      // Running.
      {12, 4, "C:\\work\\a.js", "_sys.scripts.run(\"C:\\\\work\\\\a.js\")", false},
      {12, 5, "/w/a.js", "_sys.scripts.debug(\"/w/a.js\")", false},
      {13, 7, "/w/a.jo", "_sys.scripts.run(\"/w/a.jo\")", false},
      {0, 4, ":DATA:CUSTOMER", "_sys.tables.run(\":DATA:CUSTOMER\")", false},
      {3, 4, "/w/q.sql", "_sys.queries.run(\"/w/q.sql\")", false},
      {5, 4, "/w/f.jfo", "_sys.forms.run(\"/w/f.jfo\")", false},
      {6, 4, "/w/c.jcf", "_sys.forms.design(\"/w/c.jcf\", true)", false},
      {11, 6, "/w/r.jro", "_sys.reports.run(\"/w/r.jro\")", false},
      {22, 4, "/w/p.jpg", "_sys.images.run(\"/w/p.jpg\")", false},
      {38, 4, "/w/n.txt", "_sys.scripts.design(\"/w/n.txt\")", false},
      {45, 4, "/w/go.bat", "_sys.os.exec(\"/w/go.bat\")", false},
      {44, 4, "/w/tool.exe", "_sys.os.exec(\"/w/tool.exe\")", false},
      {14, 4, "/w/page.html", nullptr, false},  // no editor step and no program for it
      {7, 4, "/w/c.jco", nullptr, false},
      // Designing and editing (3, and every mode that neither runs nor makes a file).
      {0, 3, "/w/c.dbf", "_sys.tables.design(\"/w/c.dbf\")", true},
      {2, 0, "/w/q.qry", "_sys.queries.design(\"/w/q.qry\")", true},
      {4, 9, "/w/f.jfm", "_sys.forms.design(\"/w/f.jfm\")", true},
      {5, 3, "/w/f.jfo", nullptr, true},
      {9, 3, "/w/c.co", nullptr, true},
      {8, 3, "/w/c.cc", "_sys.scripts.design(\"/w/c.cc\")", true},
      {10, 3, "/w/r.jrp", "_sys.reports.design(\"/w/r.jrp\")", true},
      {25, 3, "/w/p.tif", "_sys.images.design(\"/w/p.tif\")", true},
      {19, 3, "/w/d.h", "_sys.scripts.design(\"/w/d.h\")", true},
      {45, 3, "/w/go.bat", "_sys.scripts.design(\"/w/go.bat\")", true},
      {44, 3, "/w/tool.exe", nullptr, true},  // designing never runs a program
      {46, 0, "/w/tool.com", nullptr, true},
      {41, 3, "/w/GO.BAT", "_sys.scripts.design(\"/w/GO.BAT\")", true},
      {14, 3, "/w/page.html", "_sys.scripts.design(\"/w/page.html\")", true},  // edited as text
      // Making a new file.
      {2, 1, "", "_sys.queries.design(\"\", \".qry\")", true},
      {3, 1, "", "_sys.queries.design(\"\", \".sql\")", true},
      {4, 2, "", "_sys.forms.expert()", true},
      {6, 1, "", "_sys.forms.design(\"\", true)", true},
      {6, 8, "/w/c.jcf", "_sys.forms.design(\"/w/c.jcf\", true)", true},
      {12, 1, "", "_sys.scripts.design()", true},
      {38, 1, "", "_sys.scripts.design()", true},
      {38, 8, "/w/n.txt", "_sys.scripts.design(\"/w/n.txt\")", true},
      {21, 1, "", "_sys.images.design()", true},
      {13, 1, "", nullptr, true},
      {44, 1, "/w/tool.exe", nullptr, true},
      // A name holding quotes stays inside its literal.
      {12, 4, "C:\\A\"); quit(); (\".JS", "_sys.scripts.run(\"C:\\\\A\\\"); quit(); (\\\".JS\")", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " mode " << c.mode << " " << c.name);
    const FileActionCommand action = BuildFileActionCommand(c.type, c.mode, c.name);
    EXPECT_EQ(action.run, c.command != nullptr);
    EXPECT_EQ(action.noCommand, c.command == nullptr);
    EXPECT_EQ(action.design, c.design);
    if (c.command) EXPECT_EQ(action.command, c.command);
  }
}

TEST_F(FileActionTable, TheExpertSettingsChooseBetweenTheExpertAndABlankDesign) {
  struct Case {
    const char *settings;
    int type;
    int mode;
    const char *command;
  } cases[] = {
      {"", 0, 1, "_sys.tables.expert()"},
      {"[Desktop]\nTableExpert=1\n", 1, 8, "_sys.tables.expert()"},
      {"[Desktop]\nTableExpert=0\n", 0, 1, "_sys.tables.design()"},
      {"", 4, 1, "_sys.forms.expert()"},
      {"[Desktop]\nFormExpert=0\n", 4, 1, "_sys.forms.design()"},
      {"[Desktop]\nFormExpert=0\n", 4, 2, "_sys.forms.expert()"},  // 2 asks for the expert itself
      {"", 10, 1, "_sys.reports.expert()"},
      {"[Desktop]\nReportExpert=0\n", 11, 1, "_sys.reports.design()"},
  };
  for (const Case &c : cases) {
    WriteFile(c.settings);
    EXPECT_EQ(BuildFileActionCommand(c.type, c.mode, "").command, c.command) << c.settings << c.type;
  }
}

TEST_F(FileActionTable, RunningACustomClassFileAddsItToTheCustomClassesOnce) {
  WriteFile("[CustomClasses]\ncc0=/w/old.cc\ncc2=/w/other.cc\n");
  EXPECT_EQ(BuildFileActionCommand(8, 4, "/w/new.cc").command, "_sys.scripts.load(\"/w/new.cc\")");
  EXPECT_EQ(FileValue("CustomClasses", "cc1"), "/w/new.cc") << "the first free key";
  BuildFileActionCommand(9, 4, "/W/NEW.CC");
  BuildFileActionCommand(8, 3, "/w/design.cc");
  EXPECT_EQ(FileValue("CustomClasses", "cc3"), "<none>") << "listed already, and designing adds nothing";
}

TEST(DroppedFileActionFor, AnAliasNameIsATableAndADotNamesANewFile) {
  struct Case {
    const char *name;
    int type;
    int mode;
  } cases[] = {
      {":DATA:CUSTOMER", 0, kRunFileMode},
      {"/app/main.js", 12, kRunFileMode},
      {"/app/ORDER.JFM", 4, kRunFileMode},
      {".jfm", 4, kNewFileMode},
      {"/app/notes", 41, kRunFileMode},
  };
  for (const Case &c : cases) {
    const DroppedFileAction action = DroppedFileActionFor(c.name);
    EXPECT_EQ(action.type, c.type) << c.name;
    EXPECT_EQ(action.mode, c.mode) << c.name;
  }
}

}  // namespace
