// The registry of the templates' classes.
#include "shell/frames/template_classes.h"

#include <map>

#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/view.h"
#include "shell/frames/dummy_doc.h"
#include "shell/frames/system_mdi_child.h"

namespace {

std::map<std::string, CRuntimeClass *> &TemplateClassRegistry() {
  static std::map<std::string, CRuntimeClass *> registry;
  return registry;
}

}  // namespace

void RegisterTemplateClass(const std::string &name, CRuntimeClass *runtimeClass) {
  TemplateClassRegistry()[name] = runtimeClass;
}

CRuntimeClass *FindTemplateClass(const std::string &name) {
  const auto found = TemplateClassRegistry().find(name);
  return found == TemplateClassRegistry().end() ? nullptr : found->second;
}

void RegisterFrameTemplateClasses() {
  RegisterTemplateClass("CDummyDoc", RUNTIME_CLASS(CDummyDoc));
  RegisterTemplateClass("CFrameWnd", RUNTIME_CLASS(CFrameWnd));
  RegisterTemplateClass("CView", RUNTIME_CLASS(CView));
  RegisterTemplateClass("CSystemMDIChildWnd", RUNTIME_CLASS(CSystemMDIChildWnd));
}
