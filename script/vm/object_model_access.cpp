// The installed object model, and the stand-in that fails every call while
// none is installed.
#include "script/vm/object_model_access.h"

#include "foundation/missing_service.h"

namespace {

class MissingObjectModel final : public IObjectModelAccess {
 public:
  void RegisterClassBase(int16_t, int16_t) override { FailMissingService(kErrorServiceMissing); }
  int16_t GetClassBase(int16_t) override { FailMissingService(kErrorServiceMissing); }
  bool IsClassOrBase(int16_t, int16_t) override { FailMissingService(kErrorServiceMissing); }
  void ResolveClassMember(CVar &, ISupports *, int16_t, int16_t) override { FailMissingService(kErrorServiceMissing); }
  void BuildArgumentsObject(CVar &, int, const CVar *, int16_t, int16_t) override { FailMissingService(kErrorServiceMissing); }
  ISupports *CreateExceptionObject() override { FailMissingService(kErrorServiceMissing); }
  void DeclareExtern() override { FailMissingService(kErrorServiceMissing); }
  void RewindMembers(ISupports *) override { FailMissingService(kErrorServiceMissing); }
  int NextMemberName(ISupports *, char *, size_t) override { FailMissingService(kErrorServiceMissing); }
  void AppendElements(ISupports *, const CVar *, int) override { FailMissingService(kErrorServiceMissing); }
};

MissingObjectModel missing;

}  // namespace

IObjectModelAccess *theObjectModel = &missing;

IObjectModelAccess *SetObjectModelAccess(IObjectModelAccess *access) {
  IObjectModelAccess *previous = theObjectModel == &missing ? nullptr : theObjectModel;
  theObjectModel = access ? access : &missing;
  return previous;
}
