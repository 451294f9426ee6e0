// The workspace's tools, none available until the designer installs them.
#include "shell/workspace_tools.h"

namespace {

class AbsentTools : public IWorkspaceTools {
 public:
  bool ShowSplashScreen() override { return false; }
  void RemoveSplashScreen() override {}
  bool CreateDocumentTemplates() override { return false; }
  bool CreateToolBars(HWND) override { return false; }
  bool OpenNavigator() override { return false; }
  bool OpenScriptPad() override { return false; }
  bool ScriptPadOpen() override { return false; }
  bool NavigatorOpen() override { return false; }
  HWND CommandWindow() override { return nullptr; }
  // Without a command window nobody asks: start-up posts its text instead.
  void RunInCommandWindow(const char *) override {}
};

AbsentTools absent;
IWorkspaceTools *installed = nullptr;

}  // namespace

IWorkspaceTools &WorkspaceTools() { return installed ? *installed : absent; }

void SetWorkspaceTools(IWorkspaceTools *tools) { installed = tools; }
