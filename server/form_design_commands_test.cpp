// Commands of a workspace form. Closing: a modified form asks whether to
// save; Yes names an untitled form through the save dialog and has the
// designer write it, Cancel (of the question or the dialog) keeps the
// window, No closes and does not ask again; a WM_CLOSE with 1 closes without
// asking. Editing: a running form's edit commands act on its current
// control's window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/dispatch.h"
#include "forms/panel_object.h"
#include "foundation/file_name_manager.h"
#include "foundation/interface_ids.h"
#include "foundation/missing_service.h"
#include "foundation/name_table.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "reports/table_script_fixture.h"
#include "server/form_design_window.h"
#include "server/form_source_writer.h"
#include "server/server_install.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/foundation/upper_floor_doubles.h"

namespace {

// A save dialog that chooses `chosen`, or cancels while it is empty.
class ChoosingFileDialogs : public IFileNameDialogs {
 public:
  bool ShowFileDialog(CFileName &name, const char *initialName, const char *title, const char *defaultPattern,
                      int style, const int *, int) override {
    shown.push_back(std::string(initialName) + "|" + title + "|" + defaultPattern + "|" + std::to_string(style));
    if (chosen.empty()) return false;
    name = chosen.c_str();
    return true;
  }
  const char *PromptForFileName(CFileName &, UINT, int, DWORD) override { return nullptr; }

  std::string chosen;
  std::vector<std::string> shown;

 private:
  InstalledScope<IFileNameDialogs, SetFileNameDialogs> scope_{this};
};

// The clipboard's text ("" without one), and the clipboard emptied.
std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    if (const char *data = static_cast<const char *>(GlobalLock(block))) text = data;
    GlobalUnlock(block);
  }
  CloseClipboard();
  return text;
}

void EmptyTheClipboard() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

class RecordingSourceWriter : public IFormSourceWriter {
 public:
  bool WriteFormSource(CDefFormWind &form, bool) override {
    written.push_back(form.FileName());
    return succeeds;
  }
  bool WriteFormClass(CDefFormWind &, const std::string &, const std::string &) override { return false; }
  std::vector<std::string> written;
  bool succeeds = true;

 private:
  InstalledScope<IFormSourceWriter, SetFormSourceWriter> scope_{this};
};

// What an update rule made of an edit item.
class EditItemUI : public CCmdUI {
 public:
  explicit EditItemUI(UINT id) { m_nID = id; }
  void Enable(BOOL on) override {
    enabled = on != FALSE;
    ++enables;
  }
  bool enabled = false;
  int enables = 0;
};

class WorkspaceFormCommands : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
    previousPresenter_ = SetErrorPresenter(&presenter_);
    Run("f = 0");
    ISupports *face = CDefFormWind::Create(-1);
    CVar::SetObject(*NameVariable(LookupName("f")), face);
    face->Release();
    form = static_cast<CDefFormWind *>(GetInterfaceAs<CDefWind>(face, IID_CDefWind));
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    Run("f = null");
    CloseAllFormWindows();
    session.Pump();
    SetErrorPresenter(previousPresenter_);
    Run("close all");
    TableScriptTest::TearDown();
  }
  EditItemUI Update(UINT id) {
    EditItemUI ui(id);
    form->OnCmdMsg(WM_COMMAND, id, static_cast<int>(CN_UPDATE_COMMAND_UI), &ui);
    return ui;
  }
  // The form open in its window and modified.
  void OpenModified() {
    ASSERT_EQ(Run("f.MDI = false; f.open()"), "");
    ASSERT_TRUE(form->HasWindow());
    form->SetModified();
    presenter_.boxes = 0;
  }

  WindowTestSession session;
  RecordingPresenter presenter_;
  IErrorPresenter *previousPresenter_ = nullptr;
  ChoosingFileDialogs dialogs;
  RecordingSourceWriter writer;
  CDefFormWind *form = nullptr;
};

TEST_F(WorkspaceFormCommands, AModifiedUntitledFormAsksAndNamesItsFileBeforeItCloses) {
  struct Case {
    const char *what;
    int answer;        // of the save question
    const char *pick;  // in the save dialog; "" cancels it
    bool closes;
    size_t dialogs;
    size_t writes;
  } cases[] = {
      {"cancel the question", IDCANCEL, "", false, 0, 0},
      {"yes, cancel the dialog", IDYES, "", false, 1, 0},
      {"no", IDNO, "", true, 0, 0},
  };
  for (const Case &c : cases) {
    OpenModified();
    presenter_.boxAnswer = c.answer;
    dialogs.chosen = c.pick;
    dialogs.shown.clear();
    form->SendMessage(WM_CLOSE);
    EXPECT_EQ(presenter_.boxes, 1) << c.what;
    EXPECT_NE(presenter_.boxText.find("Untitled"), std::string::npos) << presenter_.boxText;
    EXPECT_NE(presenter_.boxCaption.find("Form Designer"), std::string::npos) << presenter_.boxCaption;
    EXPECT_EQ(form->HasWindow(), !c.closes) << c.what;
    EXPECT_EQ(dialogs.shown.size(), c.dialogs) << c.what;
    EXPECT_EQ(writer.written.size(), c.writes) << c.what;
    EXPECT_TRUE(form->IsUntitled()) << c.what;
    // No clears the modified state: a second close does not ask.
    EXPECT_EQ(form->IsModified(), !c.closes) << c.what;
    if (form->HasWindow()) form->SendMessage(WM_CLOSE, 1);
  }
  // Yes with a name chosen: the file is named, registered and written.
  OpenModified();
  presenter_.boxAnswer = IDYES;
  const std::string file = temp_ / "orders.jfm";
  dialogs.chosen = file;
  form->SendMessage(WM_CLOSE);
  EXPECT_FALSE(form->HasWindow());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0], "|Save Form|.jfm|1") << "an untitled form starts from nothing";
  EXPECT_EQ(writer.written, std::vector<std::string>{file});
  EXPECT_FALSE(form->IsUntitled());
  EXPECT_EQ(form->FileName(), file);
  EXPECT_TRUE(GetFileNameManager()->IsRegistered(file.c_str()));
  GetFileNameManager()->Release(file.c_str());
}

TEST_F(WorkspaceFormCommands, ATitledFormIsWrittenToItsFileAndAFailedWriteKeepsTheWindow) {
  const std::string file = temp_ / "people.jfm";
  form->SetFileName(file);
  presenter_.boxAnswer = IDYES;
  writer.succeeds = false;
  OpenModified();
  form->SendMessage(WM_CLOSE);
  EXPECT_TRUE(form->HasWindow()) << "the write failed";
  EXPECT_TRUE(dialogs.shown.empty()) << "a titled form keeps its name";
  writer.succeeds = true;
  form->SendMessage(WM_CLOSE);
  EXPECT_FALSE(form->HasWindow());
  EXPECT_EQ(writer.written, (std::vector<std::string>{file, file}));
  // Save as: the dialog starts from the name, and the new name replaces it
  // in the registry.
  GetFileNameManager()->Register(file.c_str(), 1);
  dialogs.chosen = temp_ / "people2.jfm";
  EXPECT_EQ(form->SaveAsPrompt(true), 1);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].substr(0, file.size() + 1), file + "|");
  EXPECT_FALSE(GetFileNameManager()->IsRegistered(file.c_str()));
  EXPECT_TRUE(GetFileNameManager()->IsRegistered(dialogs.chosen.c_str()));
  // A cancelled save as changes nothing.
  dialogs.chosen.clear();
  EXPECT_EQ(form->SaveAsPrompt(true), 0);
  EXPECT_EQ(form->FileName(), temp_ / "people2.jfm");
  EXPECT_TRUE(GetFileNameManager()->IsRegistered((temp_ / "people2.jfm").c_str()));
  GetFileNameManager()->Release((temp_ / "people2.jfm").c_str());
}

// A custom form class is named with its own extension.
TEST_F(WorkspaceFormCommands, ACustomFormClassIsNamedWithItsOwnExtension) {
  form->SetCustomClass(true);
  const std::string file = temp_ / "base.jcf";
  dialogs.chosen = file;
  EXPECT_EQ(form->SaveAsPrompt(false), 1);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0], "|Save Form|.jcf|1");
  EXPECT_EQ(form->FileName(), file);
  GetFileNameManager()->Release(file.c_str());
}

TEST_F(WorkspaceFormCommands, ACloseWithOneAndASecondCloseAfterNoDoNotAsk) {
  OpenModified();
  form->SendMessage(WM_CLOSE, 1);
  EXPECT_FALSE(form->HasWindow());
  EXPECT_EQ(presenter_.boxes, 0);
  EXPECT_TRUE(writer.written.empty());
  // Still modified: the next close asks; No closes.
  ASSERT_EQ(Run("f.open()"), "");
  presenter_.boxAnswer = IDNO;
  form->SendMessage(WM_CLOSE);
  EXPECT_EQ(presenter_.boxes, 1);
  EXPECT_FALSE(form->HasWindow());
  ASSERT_EQ(Run("f.open()"), "");
  form->SendMessage(WM_CLOSE);
  EXPECT_EQ(presenter_.boxes, 1) << "declined once, not asked again";
  EXPECT_FALSE(form->HasWindow());
}

// Until the form designer installs its writer, a write fails as a missing
// service rather than passing for a save.
TEST_F(WorkspaceFormCommands, WithoutTheDesignerAWriteFailsAsNotAvailable) {
  IFormSourceWriter *installed = SetFormSourceWriter(nullptr);
  EXPECT_EQ(RaisedError([&] { FormSourceWriter().WriteFormSource(*form, false); }), kErrorServiceMissing);
  SetFormSourceWriter(installed);
}

TEST_F(WorkspaceFormCommands, EditCommandsActOnTheCurrentControlsWindow) {
  ASSERT_EQ(Run("a = new TextArea(f); a.value = \"hello world\"; a.width = 30; a.height = 5"), "");
  ASSERT_EQ(Run("b = new TextArea(f); b.top = 6; b.width = 30; b.height = 5"), "");
  ASSERT_EQ(Run("f.MDI = false; f.open()"), "") << presenter_.boxText;
  auto command = [&](UINT id) { form->SendMessage(WM_COMMAND, id); };
  // Without a current control nothing happens.
  form->SetCurrentControl(static_cast<COrvikPanelObject *>(nullptr));
  EmptyTheClipboard();
  command(kFormEditSelectAllCommand);
  command(kFormEditCopyCommand);
  EXPECT_EQ(ClipboardText(), "");
  HWND first = form->GetControl(0)->Window(), second = form->GetControl(1)->Window();
  ASSERT_NE(first, nullptr);
  SetActiveWindow(form->m_hWnd);
  SetFocus(second);
  SetFocus(first);
  session.Pump();
  ASSERT_EQ(form->CurrentControl(), form->GetControl(0));
  command(kFormEditSelectAllCommand);
  command(kFormEditCopyCommand);
  EXPECT_EQ(ClipboardText(), "hello world");
  command(kFormEditCutCommand);
  // Pasted twice into the other control, which the value shows once the
  // focus has left it.
  SetFocus(second);
  session.Pump();
  command(kFormEditPasteCommand);
  command(kFormEditPasteCommand);
  SetFocus(first);
  session.Pump();
  EXPECT_EQ(Run("? b.value"), "hello worldhello world\n");
  EXPECT_EQ(Run("? a.value == \"\""), "true\n") << "cut from the first";
  Run("f.close()");
}

// A running form's edit items follow its current control: a text area and
// an entry field say what they can do (the text area's undo always, its
// copy only for a selection); without a current control none is offered.
TEST_F(WorkspaceFormCommands, RunningEditItemsFollowTheCurrentControl) {
  ASSERT_EQ(Run("a = new TextArea(f); a.value = \"some\"; e = new Text(f); e.top = 6; e.value = \"x\""), "");
  ASSERT_EQ(Run("f.MDI = false; f.open()"), "");
  form->SetCurrentControl(static_cast<COrvikPanelObject *>(nullptr));
  EXPECT_FALSE(Update(kFormEditCopyCommand).enabled);
  EXPECT_EQ(Update(kFormEditCopyCommand).enables, 1);
  SetActiveWindow(form->m_hWnd);
  SetFocus(form->GetControl(1)->Window());
  SetFocus(form->GetControl(0)->Window());
  session.Pump();
  ASSERT_EQ(form->CurrentControl(), form->GetControl(0));
  EXPECT_FALSE(Update(kFormEditCopyCommand).enabled) << "nothing selected";
  EXPECT_TRUE(Update(kFormEditUndoCommand).enabled);
  SetFocus(form->GetControl(1)->Window());
  session.Pump();
  ASSERT_EQ(form->CurrentControl(), form->GetControl(1));
  EXPECT_TRUE(Update(kFormEditDeleteCommand).enabled) << "an entry that may change";
  EXPECT_FALSE(Update(kFormEditUndoCommand).enabled) << "nothing typed yet";
  EmptyTheClipboard();
  EXPECT_FALSE(Update(kFormEditPasteCommand).enabled) << "no text to paste";
  Run("f.close()");
}

}  // namespace
