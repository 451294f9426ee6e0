// The code editor's services from the shell: the document templates it
// made and the file opening by type, and the start-up points a debugger
// would be told of (there is none).
#include "shell/code_editor_services.h"

#include <vector>

#include "foundation/frame_window_handles.h"
#include "ide/editor/code_editor_frame.h"
#include "ide/editor/editor_host.h"
#include "ide/editor/editor_workspace.h"
#include "platform/win32/user/accelerator.h"
#include "script/compiler/run_hooks.h"
#include "shell/doc_templates.h"
#include "shell/file_action.h"

namespace {

class ShellEditorWorkspace final : public IEditorWorkspace {
 public:
  CMultiDocTemplate *FindDocTemplate(UINT id) override { return ::FindDocTemplate(id); }
  bool OpenFileByTypeAvailable() override { return true; }
  bool OpenFileByType(int type, int mode, const char *name) override {
    return ::OpenFileByType(GetFrameWindow(), type, mode, name);
  }
  // The editor options dialog comes with the IDE's options, not built here.
  bool EditorOptionsAvailable() override { return false; }
  void RunEditorOptions() override {}
};

ShellEditorWorkspace shellEditorWorkspace;

// Each code-editor template's copy of the accelerators its menu shows.
std::vector<ACCEL> codeEditorAccelerators[3];

}  // namespace

void InstallCodeEditorServices() {
  DebugStartupHook();
  editor::InstallCodeEditor();
  SetEditorWorkspace(&shellEditorWorkspace);
  DebugShutdownHook();
}

void ShowCodeEditorMenuKeys() {
  const UINT ids[3] = {editor::kProgramEditorTemplate, editor::kTextEditorTemplate, editor::kSqlEditorTemplate};
  for (int i = 0; i < 3; ++i)
    if (CSystemDocTemplate *docTemplate = ::FindDocTemplate(ids[i]))
      editor::UpdateMenuKeyTexts(ids[i], docTemplate->m_hMenuShared, 1, codeEditorAccelerators[i]);
}

void UninstallCodeEditorServices() {
  SetEditorWorkspace(nullptr);
  editor::UninstallCodeEditor();
}
