// The program's font dialog for the controls' font builder.
#include "shell/builder_dialogs.h"

#include "forms/builder_services.h"
#include "shell/font_dialog.h"

namespace {

class ProgramFontDialog final : public IControlFontDialog {
 public:
  bool RunFontDialog(LOGFONTA &font, const char *title, int &pointSize) override {
    return ShowFontDialog(font, title, pointSize, nullptr, nullptr, false);
  }
};

}  // namespace

void InstallBuilderDialogs() {
  static ProgramFontDialog dialog;
  SetControlFontDialog(&dialog);
}
