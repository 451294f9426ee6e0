// The workspace's tools: the shell's own (the splash screen, the document
// templates and their bars, the Script Pad) until the designer installs the
// rest.
#include "shell/workspace_tools.h"

#include <memory>

#include "foundation/startup_switches.h"
#include "images/viewer/image_viewer_view.h"
#include "reports/engine/report_output_window.h"
#include "server/form_templates.h"
#include "shell/doc_templates.h"
#include "shell/frames/template_classes.h"
#include "shell/command_window.h"
#include "shell/run_trace.h"
#include "shell/script_pad.h"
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
    RegisterScriptPadClasses();
    RegisterReportOutputClasses();
    RegisterImageViewerClasses();
    RegisterFormTemplateClasses();
    CreateDocTemplates();
    SetReportOutputTemplate(FindDocTemplate(1125));
    SetImageViewerTemplate(FindDocTemplate(1131));
    // The first template of each id is the form window's (the table
    // designer's, the inspector's and the procedure editor's share ids).
    SetFormDocumentTemplate(FormTemplateRole::Designer, FindDocTemplate(1106));
    SetFormDocumentTemplate(FormTemplateRole::TableRun, FindDocTemplate(1126));
    SetFormDocumentTemplate(FormTemplateRole::QuickRun, FindDocTemplate(1135));
    SetFormDocumentTemplate(FormTemplateRole::PlainRun, FindDocTemplate(1124));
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
  // The Script Pad and its command window.
  bool OpenScriptPad() override { return OpenScriptPadWindow(); }
  bool ScriptPadOpen() override { return ScriptPadFrame() != nullptr; }
  HWND CommandWindow() override { return ::CommandWindow() ? ::CommandWindow()->m_hWnd : nullptr; }
  void RunInCommandWindow(const char *text) override {
    if (CCommandWnd *window = ::CommandWindow()) window->ExecuteText(text);
  }
  void PasteInCommandWindow(const char *text) override {
    if (CCommandWnd *window = ::CommandWindow()) window->PasteAndExecute(text);
  }

 private:
  std::unique_ptr<CSplashScreen> splash_;
};

ShellWorkspaceTools shellTools;
IWorkspaceTools *installed = nullptr;

}  // namespace

IWorkspaceTools &WorkspaceTools() { return installed ? *installed : shellTools; }

void SetWorkspaceTools(IWorkspaceTools *tools) { installed = tools; }
