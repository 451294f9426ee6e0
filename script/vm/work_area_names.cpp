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
IWorkAreaNames *installed = nullptr;
}  // namespace

IWorkAreaNames &WorkAreaNames() { return installed ? *installed : noTableOpen; }

IWorkAreaNames *SetWorkAreaNames(IWorkAreaNames *services) { return std::exchange(installed, services); }
