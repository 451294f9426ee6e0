// The workspace's tools: the shell's own (the splash screen, the document
// templates and their bars) until the designer installs the rest.
#include "shell/workspace_tools.h"

#include <memory>

#include "foundation/startup_switches.h"
#include "shell/doc_templates.h"
#include "shell/frames/template_classes.h"
#include "shell/run_trace.h"
#include "shell/splash_screen.h"
#include "shell/template_bars.h"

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
  // The templates whose classes are registered by now, and the bars'
  // switching on activation.
  bool CreateDocumentTemplates() override {
    RegisterFrameTemplateClasses();
    CreateDocTemplates();
    InstallTemplateActivation();
    return GenericDocTemplate() != nullptr;
  }
  // The generic template's bars; a server agent shows none.
  bool CreateToolBars(HWND) override {
    CSystemDocTemplate *generic = GenericDocTemplate();
    if (!generic || IsServerAgent()) return false;
    ShowTemplateBars(generic, true);
    SetPreviousDocTemplate(generic);
    return true;
  }

 private:
  std::unique_ptr<CSplashScreen> splash_;
};

ShellWorkspaceTools shellTools;
IWorkspaceTools *installed = nullptr;

}  // namespace

IWorkspaceTools &WorkspaceTools() { return installed ? *installed : shellTools; }

void SetWorkspaceTools(IWorkspaceTools *tools) { installed = tools; }
