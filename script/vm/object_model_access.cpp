// The installed object model, and the stand-in that fails every call while
// none is installed.
#include "script/vm/object_model_access.h"

#include "script/vm/missing_service.h"

namespace {

class MissingObjectModel final : public IObjectModelAccess {
 public:
  void RegisterClassBase(int16_t, int16_t) override { FailMissingVmService(); }
  int16_t GetClassBase(int16_t) override { FailMissingVmService(); }
  bool IsClassOrBase(int16_t, int16_t) override { FailMissingVmService(); }
  void ResolveClassMember(CVar &, ISupports *, int16_t, int16_t) override { FailMissingVmService(); }
  void BuildArgumentsObject(CVar &, int, const CVar *, int16_t, int16_t) override { FailMissingVmService(); }
  ISupports *CreateExceptionObject() override { FailMissingVmService(); }
  void DeclareExtern() override { FailMissingVmService(); }
  void RewindMembers(ISupports *) override { FailMissingVmService(); }
  int NextMemberName(ISupports *, char *, size_t) override { FailMissingVmService(); }
  void AppendElements(ISupports *, const CVar *, int) override { FailMissingVmService(); }
};

MissingObjectModel missing;
IObjectModelAccess *installed = &missing;

}  // namespace

IObjectModelAccess &ObjectModelAccess() { return *installed; }

IObjectModelAccess *SetObjectModelAccess(IObjectModelAccess *access) {
  IObjectModelAccess *previous = installed == &missing ? nullptr : installed;
  installed = access ? access : &missing;
  return previous;
}
