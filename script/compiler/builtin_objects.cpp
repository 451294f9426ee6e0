// The slot of the built-in objects and the failure without them.
#include "script/compiler/builtin_objects.h"

#include <utility>

#include "foundation/missing_service.h"

namespace {

class CMissingBuiltinObjects : public IBuiltinObjects {
 public:
  ISupports *NewMathObject() override { FailMissingService(kErrorServiceMissing); }
};

CMissingBuiltinObjects missing;
IBuiltinObjects *installed = nullptr;

}  // namespace

IBuiltinObjects &BuiltinObjects() { return installed ? *installed : missing; }

IBuiltinObjects *SetBuiltinObjects(IBuiltinObjects *objects) { return std::exchange(installed, objects); }
