// The work-area services of a run time with no table open.
#include "script/vm/work_area_names.h"

#include <utility>

namespace {
class CNoTableOpen final : public IWorkAreaNames {
 public:
  bool FindField(int16_t, CVar &, bool) override { return false; }
  uint16_t CurrentWorkArea() override { return 0; }
};

CNoTableOpen noTableOpen;
}  // namespace

IWorkAreaNames *installedWorkAreaNames = nullptr;

IWorkAreaNames &WorkAreaNames() { return installedWorkAreaNames ? *installedWorkAreaNames : noTableOpen; }

IWorkAreaNames *SetWorkAreaNames(IWorkAreaNames *services) { return std::exchange(installedWorkAreaNames, services); }
