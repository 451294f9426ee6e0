// The workspace's tools: the shell's own (the splash screen) until the
// designer installs the rest.
#include "shell/workspace_tools.h"

#include <memory>

#include "shell/run_trace.h"
#include "shell/splash_screen.h"

namespace {

class ShellWorkspaceTools : public AbsentWorkspaceTools {
 public:
  bool ShowSplashScreen() override {
    auto splash = std::make_unique<CSplashScreen>();
    if (!splash->Create(false, nullptr)) return false;
    splash_ = std::move(splash);
    TraceRunStep("splash screen");
    return true;
  }
  void RemoveSplashScreen() override { splash_.reset(); }

 private:
  std::unique_ptr<CSplashScreen> splash_;
};

ShellWorkspaceTools shellTools;
IWorkspaceTools *installed = nullptr;

}  // namespace

IWorkspaceTools &WorkspaceTools() { return installed ? *installed : shellTools; }

void SetWorkspaceTools(IWorkspaceTools *tools) { installed = tools; }
