// The form designer's services as installed, or failing while not.
#include "server/form_designer_services.h"

#include "foundation/missing_service.h"

namespace {

// Gives callers one object to ask for designer services, whether or not a designer is installed.
// FormDesignerServices picks the installed implementation or, while that pointer is null, this
// fallback, whose requests for real work raise the missing-service error. Queries with a natural
// "no" and notifications with nobody to hear them return quietly instead. SetFormDesignerServices
// changes the shared pointer, so it decides what later lookups return.
class MissingFormDesignerServices final : public IFormDesignerServices {
 public:
  // The overrides that return a value have no return statement after FailMissingService, so they
  // depend on that call not coming back.
  std::unique_ptr<IFormDesignOverlay> NewOverlay(CDefFormWind &) override { FailMissingService(kErrorServiceMissing); }
  bool Save(CDefFormWind &) override { FailMissingService(kErrorServiceMissing); }
  void OpenFormDesigner(const std::string &, int) override { FailMissingService(kErrorServiceMissing); }
  bool ShowInInspector(ISupports *) override { FailMissingService(kErrorServiceMissing); }
  void ShowFormInTool(FormDesignTool, ISupports *) override { FailMissingService(kErrorServiceMissing); }
  void TogglePalette(FormDesignPalette) override { FailMissingService(kErrorServiceMissing); }
  // Asked by the menus' update rules: no palette shows without a designer.
  bool PaletteVisible(FormDesignPalette) override { return false; }
  void RunFormExpert(CDefFormWind &) override { FailMissingService(kErrorServiceMissing); }
  bool AllowModeSwitch() override { return false; }
  bool FlushProcedureEditor(CDefFormWind &) override { FailMissingService(kErrorServiceMissing); }
  bool ChooseCustomClass(CDefFormWind &, CCustomClassChoice &) override { FailMissingService(kErrorServiceMissing); }
  void WriteSelectionAsComponent(CDefFormWind &, const std::string &, const std::string &) override {
    FailMissingService(kErrorServiceMissing);
  }
  void RefreshControlPalettes() override { FailMissingService(kErrorServiceMissing); }
  void AddCustomClassFile(const std::string &) override { FailMissingService(kErrorServiceMissing); }
  bool ChooseBaseFormClass(CDefFormWind &, std::string &, std::string &) override {
    FailMissingService(kErrorServiceMissing);
  }
  bool RunClipSource(CDefFormWind &, const std::string &) override { FailMissingService(kErrorServiceMissing); }
  void SetupCustomComponents(CDefFormWind &) override { FailMissingService(kErrorServiceMissing); }
  void ShowActiveXProperties(COrvikPanelObject &) override { FailMissingService(kErrorServiceMissing); }
  void ShowFormsInspector(CDefFormWind &) override { FailMissingService(kErrorServiceMissing); }
  HWND ToolWindowShowing(FormDesignTool, ISupports *, RECT &) override { FailMissingService(kErrorServiceMissing); }
  CScheme CurrentScheme() override { FailMissingService(kErrorServiceMissing); }
  std::string SchemeImage(const std::string &) override { FailMissingService(kErrorServiceMissing); }
  // No tool window or palette exists to tell.
  void ShowFileTitleInTools(const std::string &) override {}
  void ToolsObjectGone(ISupports *) override {}
  void SetFieldPaletteSession(int32_t) override {}
  void SetFieldPaletteSource(IDesignSurface *) override {}
  // Stays null even after SetFieldPaletteSource was given a surface, because the fallback stores
  // nothing.
  IDesignSurface *FieldPaletteSource() override { return nullptr; }
};

MissingFormDesignerServices missingFormDesignerServices;
// Not owned: nothing here deletes the object, and null selects the fallback.
IFormDesignerServices *installedFormDesignerServices = nullptr;

}  // namespace

// The choice is made on each call, so a reference kept across a SetFormDesignerServices call still
// names the earlier object.
IFormDesignerServices &FormDesignerServices() {
  return installedFormDesignerServices ? *installedFormDesignerServices : missingFormDesignerServices;
}

// The result is the raw pointer, never the fallback, so it can be passed back to restore the
// earlier state: installing A first returns null, installing B then returns A, and installing null
// returns B.
IFormDesignerServices *SetFormDesignerServices(IFormDesignerServices *services) {
  IFormDesignerServices *previous = installedFormDesignerServices;
  installedFormDesignerServices = services;
  return previous;
}
