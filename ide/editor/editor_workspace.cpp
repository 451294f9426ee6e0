// The code editor's link to the workspace, absent until the shell installs it.
#include "ide/editor/editor_workspace.h"

#include <utility>

namespace {

// Gives callers of EditorWorkspace a workspace whose answers are null, false or nothing while the
// shared pointer is null, so they need no check of their own.
class AbsentEditorWorkspace final : public IEditorWorkspace {
 public:
  CMultiDocTemplate *FindDocTemplate(UINT) override { return nullptr; }
  bool OpenFileByTypeAvailable() override { return false; }
  bool OpenFileByType(int, int, const char *) override { return false; }
  bool EditorOptionsAvailable() override { return false; }
  void RunEditorOptions() override {}
};

IEditorWorkspace *installedEditorWorkspace = nullptr;

}  // namespace

IEditorWorkspace &EditorWorkspace() {
  static AbsentEditorWorkspace absent;
  return installedEditorWorkspace ? *installedEditorWorkspace : absent;
}

IEditorWorkspace *SetEditorWorkspace(IEditorWorkspace *workspace) {
  // Nothing is deleted here; the caller gets the earlier pointer and can install it again.
  return std::exchange(installedEditorWorkspace, workspace);
}
