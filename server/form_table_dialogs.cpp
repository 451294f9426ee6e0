// The table dialogs as installed, or failing while not.
#include "server/form_table_dialogs.h"

#include "foundation/missing_service.h"

namespace {

// Routes table dialog requests to the one set of dialogs installed for the process, or to a
// fallback object whose methods all raise the missing-service error. The choice is made at each
// request for the dialogs, so a reference kept across an install still means the earlier set.
class MissingFormTableDialogs final : public IFormTableDialogs {
 public:
  void Find(ISupports *, ISupports *) override { FailMissingService(kErrorServiceMissing); }
  void Replace(ISupports *, ISupports *) override { FailMissingService(kErrorServiceMissing); }
  void DeleteRecords(ISupports *, ISupports *) override { FailMissingService(kErrorServiceMissing); }
  void Sort(ISupports *) override { FailMissingService(kErrorServiceMissing); }
  // No value is returned after the call, so this relies on FailMissingService not coming back.
  bool Count(ISupports *, ISupports *) override { FailMissingService(kErrorServiceMissing); }
  bool Calculate(ISupports *, ISupports *, std::vector<std::string> &) override {
    FailMissingService(kErrorServiceMissing);
  }
  void ShowCalculationResults(const std::vector<std::string> &, const std::vector<std::string> &) override {
    FailMissingService(kErrorServiceMissing);
  }
};

MissingFormTableDialogs missingFormTableDialogs;
IFormTableDialogs *installedFormTableDialogs = nullptr;

}  // namespace

IFormTableDialogs &FormTableDialogs() {
  return installedFormTableDialogs ? *installedFormTableDialogs : missingFormTableDialogs;
}

IFormTableDialogs *SetFormTableDialogs(IFormTableDialogs *dialogs) {
  IFormTableDialogs *previous = installedFormTableDialogs;
  // Ownership stays with the installer: the replaced set is handed back, not deleted.
  installedFormTableDialogs = dialogs;
  return previous;
}
