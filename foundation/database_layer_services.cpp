// The slot of the database layer's services and the failure without them.
#include "foundation/database_layer_services.h"

#include <utility>

#include "foundation/missing_service.h"

namespace {

class CMissingDatabaseLayer : public IDatabaseLayerServices {
 public:
  bool IsOpenFileName(const char *) override { Fail(); }
  bool IsSharingCheckOn() override { Fail(); }
  int DefaultTableType() override { Fail(); }
  void SetSessionDirectory(const char *) override { Fail(); }
  int32_t SwitchSession(int32_t) override { Fail(); }
  int32_t CurrentSession() override { Fail(); }
  void RestoreActiveSession() override { Fail(); }
  std::vector<std::string> CurrentDatabaseTableNames() override { Fail(); }
  bool CurrentTableName(std::string &) override { Fail(); }
  bool RemoveFromCatalog(const char *) override { Fail(); }

 private:
  [[noreturn]] static void Fail() { FailMissingService(kErrorDatabaseLayerMissing); }
};

CMissingDatabaseLayer missing;
IDatabaseLayerServices *installed = nullptr;

}  // namespace

IDatabaseLayerServices &DatabaseLayerServices() { return installed ? *installed : missing; }

IDatabaseLayerServices *SetDatabaseLayerServices(IDatabaseLayerServices *services) {
  // Set anew at each installation, so that the cell of a replaced layer is not read on; null sends
  // the reader to CurrentSession.
  database_layer_detail::currentSessionCell = services ? services->CurrentSessionCell() : nullptr;
  return std::exchange(installed, services);
}
