// The workspace's form window: made untitled at the prompt, answering its
// parts, hosting its controls in its view, holding the designers'
// companions, and telling the source writer its file dependency and final
// line.
#include <gtest/gtest.h>

#include <string>

#include "forms/control_font.h"
#include "foundation/current_directory.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "reports/table_script_fixture.h"
#include "platform/win32/kernel/path_functions.h"
#include "server/form_aggregate.h"
#include "server/form_design_window.h"
#include "server/linked_control_fixture.h"
#include "server/server_install.h"
#include "platform/win32/user/mouse_hook.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"

namespace {

class FormDesignWindowTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
    Run("f = 0");
    ISupports *face = CDefFormWind::Create(-1);
    CVar::SetObject(*NameVariable(LookupName("f")), face);
    face->Release();
    form = static_cast<CDefFormWind *>(GetInterfaceAs<CDefWind>(face, IID_CDefWind));
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    Run("close all");
    Run("f = null");
    EXPECT_EQ(FormWindowCount(), 0);
    SetTableWindows(nullptr);
    TableScriptTest::TearDown();
  }

  CDefFormWind *form = nullptr;
};

TEST_F(FormDesignWindowTest, AFormMadeAtThePromptIsUntitledAndAnswersItsParts) {
  EXPECT_TRUE(form->IsUntitled());
  EXPECT_EQ(form->FileName(), "");
  EXPECT_EQ(CDefFormWind::CurrentFormWindow(), form);
  EXPECT_EQ(Run("? f.scaleFontSize == 12"), "true\n");
  struct Case {
    int id;
    bool answered;
  } cases[] = {{IID_CDefFormWind, true},  {IID_IMDIMenu, true},      {IID_IMDIGroup, true},
               {IID_IFileDependency, true}, {IID_IFinalStream, true}, {IID_IContext, true}, {IID_IStreamInstance, true},
               {IID_IDesignSurface, false}, {IID_IContainer, false},  {IID_IFormProps, true}};
  for (const Case &c : cases) EXPECT_EQ(form->GetInterface(c.id) != nullptr, c.answered) << c.id;
  // The notifier is made once.
  void *notifier = form->GetInterface(IID_INotify);
  EXPECT_NE(notifier, nullptr);
  EXPECT_EQ(form->GetInterface(IID_INotify), notifier);
  // Controls see the view as their container; it hands them to the form.
  auto *view = static_cast<IControlContainer *>(form->GetInterface(IID_IControlContainer));
  ASSERT_EQ(view, form->FormView());
  EXPECT_NE(view, static_cast<IControlContainer *>(form));
  auto *control = new CLinkedControl(view, kControlEntry, "name1");
  EXPECT_EQ(form->GetControlCount(), 1);
  EXPECT_EQ(view->FindControlIndex(control), 0);
  EXPECT_EQ(view->GetObjectOfView(), form->ScriptObject());
  EXPECT_EQ(view->GetTopObject(), form->ScriptObject());
  EXPECT_EQ(view->UnitsToPixelsX(3), form->UnitsToPixelsX(3));
}

// The source writer puts the two command lines ahead of the class; with
// the class they make a program that makes the form from its class.
TEST_F(FormDesignWindowTest, TheCommandLinesMakeAndOpenTheFormOfTheClass) {
  auto *lines = static_cast<IStreamInstance *>(form->GetInterface(IID_IStreamInstance));
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->GetCommandArguments(), nullptr);
  ASSERT_EQ(lines->GetCommandCount(), 2);
  struct Case {
    int32_t index;
    const char *text;
  } cases[] = {{0, "f = new CustomersForm();"}, {1, "f.open();"}, {2, "kept"}, {-1, "kept"}};
  for (const Case &c : cases) {
    std::string text = "kept";
    lines->GetCommandText(text, c.index, "CustomersForm");
    EXPECT_EQ(text, c.text) << c.index;
  }
  std::string make;
  lines->GetCommandText(make, 0, "CustomersForm");
  Run("f = null");
  EXPECT_EQ(RunProgram(make + "\nclass CustomersForm extends Form {\n   this.title = \"Customers\";\n}\n"), "");
  EXPECT_EQ(Run("? f.title"), "Customers\n");
}

TEST_F(FormDesignWindowTest, CompanionSlotsHoldTheirObjects) {
  Run("o = new Object()");
  ISupports *object = CVar::GetObject(*NameVariable(LookupName("o")));
  for (int32_t slot : {0, 1, 2, 3}) form->SetCompanion(slot, object);
  for (int32_t slot : {0, 1, 2}) EXPECT_EQ(form->IsCompanionSlot(slot), 1) << slot;
  EXPECT_EQ(form->IsCompanionSlot(3), 0);
  EXPECT_EQ(form->Companion(3), nullptr);
  // The slots keep the object when the script lets go of it.
  Run("o = null");
  EXPECT_EQ(form->Companion(1), object);
  form->SetCompanion(1, nullptr);
  EXPECT_EQ(form->Companion(1), nullptr);
  EXPECT_EQ(form->Companion(0), object);
  form->SetModified();
  EXPECT_TRUE(form->IsModified());
}

TEST_F(FormDesignWindowTest, TheSourceWriterLearnsTheViewAndTheRowsetLine) {
  EXPECT_EQ(form->DependencyCount(), 0);
  EXPECT_EQ(form->FinalLineCount(), 0);
  RunCases({
      {"f.View = \"people.dbf\"", ""},
      {"f.people = new Query(\"select * from people\")", ""},
      {"f.rowset = f.people.rowset", ""},
  });
  std::string text;
  EXPECT_EQ(form->DependencyCount(), 1);
  form->DependencyItem(0, text);
  EXPECT_EQ(text, "people.dbf");
  EXPECT_EQ(form->FinalLineCount(), 1);
  form->FinalLine(0, text);
  EXPECT_EQ(text, "this.rowset = this.people.rowset;");
  text = "kept";
  form->FinalLine(1, text);
  EXPECT_EQ(text, "kept") << "the form has one final line";
}

// A rowset that no member of the form holds the query of gives no line at
// all (the line would name no member); the longest member name is written
// whole.
TEST_F(FormDesignWindowTest, TheRowsetLineNamesAHoldingMemberOrIsLeftOut) {
  const std::string longName = "customersOfTheNorthernRegionSort";
  RunCases({
      {"q = new Query(\"select * from people\"); f.rowset = q.rowset", ""},
  });
  std::string text = "kept";
  EXPECT_EQ(form->FinalLineCount(), 0);
  form->FinalLine(0, text);
  EXPECT_EQ(text, "kept");
  RunCases({{"f." + longName + " = q", ""}});
  ASSERT_EQ(form->FinalLineCount(), 1);
  form->FinalLine(0, text);
  EXPECT_EQ(text, "this.rowset = this." + longName + ".rowset;");
}

TEST_F(FormDesignWindowTest, ServerEventsRunInTheFormsDirectory) {
  char before[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof before, before);
  form->SetFileName(temp_.path() + "/orders.js");
  EXPECT_FALSE(form->IsUntitled());
  form->Aggregate().MakeFormDirectoryCurrent();
  char now[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof now, now);
  SetCurrentDirectoryA(before);
  EXPECT_TRUE(FileExists((std::string(now) + "/people.dbf").c_str())) << now;
}

// A hook put in before the workspace's: counts what reaches it.
int mouseMessagesPassedOn = 0;
HHOOK countingMouseHook = nullptr;
LRESULT CALLBACK CountingMouseHook(int code, WPARAM wParam, LPARAM lParam) {
  ++mouseMessagesPassedOn;
  return CallNextHookEx(countingMouseHook, code, wParam, lParam);
}

TEST_F(FormDesignWindowTest, TheMouseHookComesWithAWorkspaceFormAndPassesEveryMessageOn) {
  WindowTestSession session;
  TestWindowClass plain{"MouseHookTarget", DefWindowProcA};
  HWND target = CreateWindowExA(0, plain.name(), "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                nullptr);
  EXPECT_TRUE(CDefFormWind::MouseHookInstalled());
  countingMouseHook = SetWindowsHookExA(WH_MOUSE, CountingMouseHook, nullptr, 0);
  ASSERT_NE(countingMouseHook, nullptr);
  // The form's end takes its hook out; the next form puts one in again,
  // now after the counting hook, whose messages it must pass on.
  Run("f = null");
  EXPECT_FALSE(CDefFormWind::MouseHookInstalled());
  ISupports *again = CDefFormWind::Create(-1);
  EXPECT_TRUE(CDefFormWind::MouseHookInstalled());
  mouseMessagesPassedOn = 0;
  session.Click(target, POINT{5, 5});
  EXPECT_GE(mouseMessagesPassedOn, 2) << "the press and the release went on past the form's hook";
  again->Release();
  EXPECT_FALSE(CDefFormWind::MouseHookInstalled());
  UnhookWindowsHookEx(countingMouseHook);
  countingMouseHook = nullptr;
  DestroyWindow(target);
}

}  // namespace
