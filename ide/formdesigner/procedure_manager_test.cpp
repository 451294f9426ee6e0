// The procedure manager over real files and a live form: a file loaded and
// written back keeps what the user wrote, new methods and handlers get
// unique names, renames and deletes reach the events that call a method,
// and a method that does not compile is caught before it is saved.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/mem_text_file_stream.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "ide/formdesigner/procedure_manager.h"
#include "objects/child_objects.h"
#include "objects/member_helpers.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "reports/table_script_fixture.h"
#include "server/server_install.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

class ProcedureManagerTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
    // Made by the programs, kept for the test.
    Run("f = 0");
    Run("r = 0");
  }
  void TearDown() override {
    if (manager_) manager_->Release();
    Run("close all");
    TableScriptTest::TearDown();
  }

  CProcedureManager &Load(const std::string &text, ISupports *owner = nullptr) {
    const std::string file = WindowsName(temp_.write("a.jfm", text));
    manager_ = CreateProcedureManager(owner);
    EXPECT_EQ(manager_->LoadClassSource(file.c_str(), nullptr), 1);
    return *manager_;
  }

  // The header, a class the writer would write, the methods and trailer.
  static std::string Layout(CProcedureManager &manager, const std::string &classText) {
    CMemTextFileStream out;
    manager.WriteHeader(out);
    out.WriteString(classText.c_str());
    manager.WriteMethods(out, 1);
    return static_cast<const char *>(out.Text());
  }

  std::vector<std::string> Names(CProcedureManager &manager) {
    std::vector<std::string> names;
    for (int32_t i = 2; i < manager.GetProcedureCount(); ++i) {
      std::string name;
      manager.GetProcedureName(i, name);
      names.push_back(name);
    }
    return names;
  }

  CProcedureManager *manager_ = nullptr;
};

// The class as the writer writes it after the marker line.
constexpr char kClassPart[] = "//\r\n// banner\r\n//\r\nclass A extends Form {\r\n   with (this) {\r\n   }\r\n\r\n";

TEST_F(ProcedureManagerTest, AFileWrittenBackKeepsWhatTheUserWrote) {
  const std::string methods =
      "\r\n"
      "   function Spaced()\r\n"
      "   {\r\n"
      "      x = 1\r\n"
      "\r\n"
      "      y = \"a\tb {\"\r\n"
      "      /* } */\r\n"
      "   }\r\n"
      "\r\n"
      "   function One() { return 1 }\r\n"
      "\r\n"
      "}\r\n"
      "// after the class\r\n"
      "\r\n"
      "function Helper()\r\n"
      "{\r\n"
      "}\r\n";
  const std::string file = std::string("// mine\r\n// {End Header} keep\r\n") + kClassPart + methods;
  CProcedureManager &manager = Load(file);
  EXPECT_EQ(Names(manager), (std::vector<std::string>{"Spaced", "One"}));
  const std::string written = Layout(manager, kClassPart);
  EXPECT_EQ(written.substr(written.find(kClassPart) + sizeof kClassPart - 1), methods);
  // Loaded again, the same file comes back.
  CProcedureManager *again = CreateProcedureManager(nullptr);
  const std::string name = WindowsName(temp_.write("b.jfm", written));
  ASSERT_EQ(again->LoadClassSource(name.c_str(), nullptr), 1);
  EXPECT_EQ(Layout(*again, kClassPart), written);
  again->Release();
}

TEST_F(ProcedureManagerTest, WithoutAMarkerTheLinesBeforeTheClassStayTheHeader) {
  CProcedureManager &manager =
      Load("// my notes\r\n//\r\n// Written by the form designer on 01/02/2026\r\n//\r\nf = new A();\r\nf.open();\r\n"
           "class A extends Form {\r\n   function M()\r\n   {\r\n   }\r\n}\r\n");
  CMemTextFileStream header;
  manager.WriteHeader(header);
  EXPECT_EQ(std::string(header.Text()), "// my notes\r\n// {End Header} (lines above this one are kept as written)");
}

TEST_F(ProcedureManagerTest, AClassBodyThatNeverClosesIsRefused) {
  const std::string file = WindowsName(temp_.write("open.jfm", "class A {\r\n   function f()\r\n   {\r\n}\r\n"));
  CProcedureManager *manager = CreateProcedureManager(nullptr);
  EXPECT_EQ(RaisedError([&] { manager->LoadClassSource(file.c_str(), nullptr); }), 74);
  manager->Release();
}

TEST_F(ProcedureManagerTest, NewMethodsGetUniqueNames) {
  CProcedureManager &manager = Load("class A extends Form {\r\n}\r\n");
  manager.NewProcedure();
  manager.NewProcedure();
  EXPECT_EQ(Names(manager), (std::vector<std::string>{"Method", "Method1"}));
  EXPECT_EQ(*manager.GetProcedureText(2),
            (std::vector<std::string>{"function Method()", "{", "// {Export} exported to the browser", "", "}"}));
  int32_t flag = 0, line = 0, column = 0;
  manager.GetProcedureState(2, flag, line, column);
  EXPECT_EQ(line, 4);
}

// The events that call a method follow its renaming and are cleared when
// it goes; a second handler for one event gets a name of its own.
TEST_F(ProcedureManagerTest, EventsFollowTheirMethods) {
  ASSERT_EQ(RunProgram("f = new Form()\nf.button1 = new Button(f)\nf.button1.name = \"button1\"\n"), "");
  ISupports *form = Object("f");
  // As the designer marks a form it opened.
  MarkChildProperties(form, true);
  CProcedureManager &manager = Load("class A extends Form {\r\n}\r\n", form);
  ISupports *button = Object("f.button1");
  ASSERT_NE(button, nullptr);
  {
    ScopedCell before;
    ASSERT_TRUE(GetMemberByName(button, "onClick", *before));
  }
  manager.EditEventHandler(button, "onClick");
  ASSERT_EQ(Names(manager), (std::vector<std::string>{"button1_onClick"}));
  {
    ScopedCell linked;
    ASSERT_TRUE(GetMemberByName(button, "onClick", *linked));
    ASSERT_EQ(linked->tag, TAG_FUNCTION);
    EXPECT_STREQ(NameText(CVar::GetFunctionIndex(*linked)), "A::button1_onClick");
  }
  EXPECT_EQ(manager.GetProcedureText(2)->front(), "function button1_onClick()");
  std::vector<std::string> paths;
  manager.GetLinkedEvents(2, paths);
  EXPECT_EQ(paths, (std::vector<std::string>{"form.button1.onClick"}));
  // Asked again, the event's own handler is opened, not doubled.
  manager.EditEventHandler(button, "onClick");
  EXPECT_EQ(manager.GetProcedureCount(), 3);

  // Renamed on its function line, the method takes the event with it.
  (*manager.GetProcedureText(2))[0] = "function Clicked()";
  int changed = 0;
  EXPECT_EQ(manager.ApplyProcedureName(2, changed), 1);
  EXPECT_EQ(changed, 1);
  paths.clear();
  manager.GetLinkedEvents(2, paths);
  EXPECT_EQ(paths, (std::vector<std::string>{"form.button1.onClick"}));
  EXPECT_NE(manager.FindProcedureBySymbol(LookupName("A::Clicked")), 0);

  // A name that is no identifier, or another method's, is refused.
  manager.NewProcedure();
  (*manager.GetProcedureText(3))[0] = "function Clicked()";
  changed = 0;
  EXPECT_EQ(manager.ApplyProcedureName(3, changed), 0);
  int32_t flag = 0, line = 0, column = 0;
  manager.GetProcedureState(3, flag, line, column);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(column, 1);
  (*manager.GetProcedureText(3))[0] = "x = 1";
  EXPECT_EQ(manager.ApplyProcedureName(3, changed), 0);

  // Deleted, the method leaves the event without a handler; a new handler
  // for the event is named again.
  manager.DeleteProcedure(2);
  ScopedCell handler;
  ASSERT_TRUE(GetMemberByName(button, "onClick", *handler));
  EXPECT_EQ(handler->tag, TAG_BLANK_FUNCTION);
  manager.EditEventHandler(button, "onClick");
  EXPECT_EQ(Names(manager).back(), "button1_onClick");
  Run("f.button1.onClick = false");
  manager.EditEventHandler(button, "onClick");
  EXPECT_EQ(Names(manager).back(), "button1_onClick1");
}

// The event dialog links a method to the event chosen, marking each event
// by its handler; the unlink dialog takes the links chosen away.
TEST_F(ProcedureManagerTest, TheDialogsLinkAndUnlinkEvents) {
  WindowTestSession session;
  ASSERT_EQ(RunProgram("f = new Form()\nf.button1 = new Button(f)\nf.button1.name = \"button1\"\n"), "");
  ISupports *form = Object("f");
  MarkChildProperties(form, true);
  CProcedureManager &manager =
      Load("class A extends Form {\r\n   function Clicked()\r\n   {\r\n   }\r\n}\r\n", form);
  std::vector<std::string> paths;
  LRESULT glyph = -1;
  auto choose = [&](const char *object, const char *event) {
    session.OnModal([&, object, event](HWND dialog) {
      HWND objects = GetDlgItem(dialog, 200), events = GetDlgItem(dialog, 201);
      for (LRESULT i = 0; i < SendMessageA(objects, LB_GETCOUNT, 0, 0); ++i) {
        char text[64] = {};
        SendMessageA(objects, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        paths.push_back(text);
      }
      const LRESULT at = SendMessageA(objects, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(object));
      SendMessageA(objects, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(200, LBN_SELCHANGE), reinterpret_cast<LPARAM>(objects));
      const LRESULT item = SendMessageA(events, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(event));
      SendMessageA(events, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
      glyph = SendMessageA(events, LB_GETITEMDATA, static_cast<WPARAM>(item), 0);
      SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
  };
  choose("form.button1", "onClick");
  manager.LinkProcedureToEvent(2);
  EXPECT_EQ(paths, (std::vector<std::string>{"form", "form.button1"}));
  EXPECT_EQ(glyph, 0) << "no handler yet";
  std::vector<std::string> linked;
  manager.GetLinkedEvents(2, linked);
  EXPECT_EQ(linked, (std::vector<std::string>{"form.button1.onClick"}));
  // Shown again, the event carries the mark of a method of the form.
  choose("form.button1", "onClick");
  manager.ChooseEventToEdit(0);
  EXPECT_EQ(glyph, 664);
  EXPECT_EQ(manager.GetProcedureCount(), 3) << "the event's own method is opened, not doubled";

  session.OnModal([&](HWND dialog) {
    HWND links = GetDlgItem(dialog, 201);
    EXPECT_EQ(SendMessageA(links, LB_GETCOUNT, 0, 0), 1);
    SendMessageA(links, LB_SETSEL, TRUE, 0);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  manager.UnlinkProcedure(2);
  linked.clear();
  manager.GetLinkedEvents(2, linked);
  EXPECT_TRUE(linked.empty());
  ScopedCell handler;
  ASSERT_TRUE(GetMemberByName(Object("f.button1"), "onClick", *handler));
  EXPECT_NE(handler->tag, TAG_FUNCTION) << "the event has no handler now";
}

TEST_F(ProcedureManagerTest, AMethodThatDoesNotCompileIsCaught) {
  CProcedureManager &manager =
      Load("class A extends Form {\r\n   function Good()\r\n   {\r\n      return 1\r\n   }\r\n"
           "   function Bad()\r\n   {\r\n      x = (1 + \r\n   }\r\n}\r\n");
  EXPECT_EQ(manager.CheckProcedure(2), 1) << presenter.boxText;
  manager.SetProcedureState(3, 1, 3, 5);
  EXPECT_EQ(manager.CheckProcedure(3), 0);
  EXPECT_NE(presenter.boxText.find("Expression expected"), std::string::npos) << presenter.boxText;
  int32_t flag = 0, line = 0, column = 0;
  manager.GetProcedureState(3, flag, line, column);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(column, 1);
}

}  // namespace
