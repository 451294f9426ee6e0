// The code-editor view in a parent window over the English resource library
// and the editor host: keys typed through the key maps, the owner's
// notifications, commenting, case conversion, the open-file-under-cursor
// item, the command enabling of a read-only view, running a selection and
// closing.
#include "ide/editor/scriv_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/editor_services.h"
#include "foundation/settings_test_support.h"
#include "ide/editor/editor_host.h"
#include "ide/editor/editor_workspace.h"
#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/kernel_shortcuts.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "tests/support/platform/temp_dir.h"

namespace editor {
namespace {

// The window that holds the view: it records the commands it hears.
std::vector<UINT> ownerCommands;
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) ownerCommands.push_back(LOWORD(wParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

// The shell's answers, recorded.
class RecordingEditorCommands : public IEditorCommands {
 public:
  void PlayFunctionKey(int index, bool, bool) override { functionKeys.push_back(index); }
  void ExecuteCommand(const std::string &text) override { commands.push_back(text); }
  std::vector<int> functionKeys;
  std::vector<std::string> commands;
};

class ScrivEditorTest : public SettingsFileTest {
 protected:
  void SetUp() override {
    SettingsFileTest::SetUp();
    library = LoadLibraryA("velm0009");
    ASSERT_NE(library, nullptr);
    AfxSetResourceHandle(library);
    ASSERT_TRUE(StartEditorHost());
    ownerCommands.clear();
    HWND window = CreateWindowExA(0, ownerClass.name(), "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                  nullptr, nullptr, nullptr, nullptr);
    owner.Attach(window);
    previousCommands = SetEditorCommands(&shell);
  }
  void TearDown() override {
    SetEditorCommands(previousCommands);
    HWND window = owner.Detach();
    DestroyWindow(window);
    session.Pump();
    StopEditorHost();
    AfxSetResourceHandle(nullptr);
  }

  // A view of the kind in the owner window, focused, holding the text.
  CScrivEditor *MakeView(uint32_t flags, const std::string &text = "") {
    auto *view = new CScrivEditor(0x54800000, &owner, nullptr, nullptr, flags);
    EXPECT_NE(view->m_hWnd, nullptr);
    SetFocus(view->m_hWnd);
    session.Pump();
    if (!text.empty()) {
      view->InsertString(text.c_str());
      view->GoTo(1, 1);
    }
    return view;
  }
  std::string Text(CScrivEditor *view) {
    std::string all;
    for (int32_t line = 1; line <= static_cast<int32_t>(view->Status()->lineCount); ++line) {
      if (line > 1) all += "\n";
      all += view->LineText(line);
    }
    return all;
  }
  void Mark(CScrivEditor *view, int32_t firstLine, int16_t firstColumn, int32_t lastLine, int16_t lastColumn) {
    view->MarkRange(edit_kernel::BlockSpan{0, {firstColumn, firstLine}, {lastColumn, lastLine}},
                    edit_kernel::kBlockNonInclusive);
    view->GoTo(firstLine, firstColumn + 1);
  }
  // Whether the command is enabled, as its menu item would be updated.
  bool Enabled(CScrivEditor *view, UINT id) {
    struct Probe : CCmdUI {
      void Enable(BOOL on) override { enabled = on != FALSE; }
      bool enabled = false;
    } probe;
    probe.m_nID = id;
    probe.DoUpdate(view, FALSE);
    return probe.enabled;
  }

  WindowTestSession session;
  TestWindowClass ownerClass{"ScrivEditorOwner", OwnerProc};
  CWnd owner;
  HMODULE library = nullptr;
  RecordingEditorCommands shell;
  IEditorCommands *previousCommands = nullptr;
};

TEST_F(ScrivEditorTest, KeysTypedThroughTheKeyMapsEditTheTextAndTellTheOwner) {
  CScrivEditor *view = MakeView(kEditorKindProgram | kEditorNotifyOwner);
  session.Type("var a");
  session.Key(VK_RETURN);
  session.Type("b");
  EXPECT_EQ(Text(view), "var a\nb");
  EXPECT_EQ(ownerCommands.front(), kNotifyTextModified);
  ownerCommands.clear();
  session.Key(VK_ESCAPE);
  EXPECT_EQ(ownerCommands, std::vector<UINT>{kNotifyEscapePressed});
  EXPECT_EQ(Text(view), "var a\nb") << "Esc only tells the owner";
  view->DestroyWindow();
}

}  // namespace
}  // namespace editor
