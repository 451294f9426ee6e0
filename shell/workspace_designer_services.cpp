// The composed designer services and their installation.
#include "shell/workspace_designer_services.h"

#include "ide/dialogs/protect_dialog.h"
#include "objects/designer_services.h"

namespace {

// Holds no state: three calls are forwarded unchanged to AbsentDesignerServices(), looked up anew
// on each call, and only table security runs a real dialog.
class CWorkspaceDesignerServices : public IDesignerServices {
 public:
  bool DesignModeAvailable() override { return AbsentDesignerServices().DesignModeAvailable(); }
  void CreateQuickForm(const std::string &name, int expertOption, int tableFlag) override {
    AbsentDesignerServices().CreateQuickForm(name, expertOption, tableFlag);
  }
  void OpenTableDesigner(const std::string &name, int tableType, int mode, bool expertOption) override {
    AbsentDesignerServices().OpenTableDesigner(name, tableType, mode, expertOption);
  }
  void RunTableSecurity() override { RunProtectDialog(); }
};

// Static storage keeps the address passed to SetDesignerServices valid after the install function
// returns; a local object there would leave it dangling.
CWorkspaceDesignerServices workspaceDesignerServices;

}  // namespace

void InstallWorkspaceDesignerServices() { SetDesignerServices(&workspaceDesignerServices); }
