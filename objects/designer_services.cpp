// The designer's services before a designer installs its own, and the hook
// through which the data-access floor runs the query designer.
#include "objects/designer_services.h"

#include "objects/sys_arguments.h"

namespace {

constexpr int kDesignModeUnavailable = 197;
constexpr int kLibraryCannotBeLoaded = 305;

class CAbsentDesigner : public IDesignerServices {
 public:
  bool DesignModeAvailable() override { return false; }
  void CreateQuickForm(const std::string &, int, int) override { Refuse(); }
  void OpenTableDesigner(const std::string &, int, int, bool) override { Refuse(); }
  void RunTableSecurity() override { Refuse(); }

 private:
  // Being noreturn, this relies on RaiseSysError leaving by way of the error.
  [[noreturn]] static void Refuse() { RaiseSysError(kDesignModeUnavailable, ""); }
};

CAbsentDesigner absentDesigner;
IDesignerServices *installed = nullptr;
QueryDesignerRunner queryDesignerRunner = nullptr;

}  // namespace

IDesignerServices &DesignerServices() { return installed ? *installed : absentDesigner; }

// Ignores `installed`: a composed set that forwarded to DesignerServices() while installed would
// reach itself again.
IDesignerServices &AbsentDesignerServices() { return absentDesigner; }

IDesignerServices *SetDesignerServices(IDesignerServices *services) {
  // The old value lets a caller put things back: null returned here and passed in later makes
  // DesignerServices() answer absentDesigner once more.
  IDesignerServices *previous = installed;
  installed = services;
  return previous;
}

void SetQueryDesignerRunner(QueryDesignerRunner runner) { queryDesignerRunner = runner; }

void DesignQueryFile(std::string &fileName) {
  // The runner gets the caller's own string and may change it; the error is reached only without a
  // runner.
  if (queryDesignerRunner) return queryDesignerRunner(fileName);
  RaiseSysError(kLibraryCannotBeLoaded, "");
}
