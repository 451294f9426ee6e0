// The form windows' document templates by role, and the classes the
// templates name.
#include "server/form_templates.h"

#include "server/form_design_window.h"
#include "server/form_view.h"
#include "shell/frames/template_classes.h"

namespace {

// A quick form whose table text begins with this type character.
constexpr char kQuickFormTypeCharacter = '0';

CDocTemplate *formTemplates[4] = {};

}  // namespace

void RegisterFormTemplateClasses() {
  RegisterTemplateClass("CKoralFormDoc", RUNTIME_CLASS(CKoralFormDoc));
  RegisterTemplateClass("CDefFormWind", RUNTIME_CLASS(CDefFormWind));
  RegisterTemplateClass("CKoralFormView", RUNTIME_CLASS(CKoralFormView));
}

void SetFormDocumentTemplate(FormTemplateRole role, CDocTemplate *docTemplate) {
  formTemplates[static_cast<int>(role)] = docTemplate;
}

CDocTemplate *FormDocumentTemplate(FormTemplateRole role) { return formTemplates[static_cast<int>(role)]; }

FormTemplateRole RunTemplateRole(const char *runTableInfo) {
  if (!runTableInfo || !*runTableInfo) return FormTemplateRole::PlainRun;
  return runTableInfo[0] == kQuickFormTypeCharacter ? FormTemplateRole::QuickRun : FormTemplateRole::TableRun;
}
