// The code editor's services from the shell: the document templates it
// made and the file opening by type, and the start-up points a debugger
// would be told of (there is none).
#include "shell/code_editor_services.h"

#include "foundation/frame_window_handles.h"
#include "ide/editor/code_editor_frame.h"
#include "ide/editor/editor_host.h"
#include "ide/editor/editor_workspace.h"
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

}  // namespace

void InstallCodeEditorServices() {
  DebugStartupHook();
  editor::InstallCodeEditor();
  SetEditorWorkspace(&shellEditorWorkspace);
  DebugShutdownHook();
}

void UninstallCodeEditorServices() {
  SetEditorWorkspace(nullptr);
  editor::UninstallCodeEditor();
}
