// The object model's side of the interpreter's object-model interface: each
// operation hands the question to the part of the object model that owns it.
#include "objects/interpreter_access.h"

#include "foundation/interface_ids.h"
#include "objects/arguments_holder.h"
#include "objects/array_info.h"
#include "objects/class_manager.h"
#include "objects/enum_props.h"
#include "objects/exception_class.h"
#include "objects/extern_function.h"
#include "platform/mfc/supports.h"
#include "script/vm/object_model_access.h"

namespace {

// Answers the interpreter by forwarding to free functions, except for member walks and array
// growth, which ask the object itself for an interface. A walk calls RewindMembers, then
// NextMemberName until the result is no longer 1. The position lives in the enumerator, so this
// class keeps no state.
class CInterpreterAccess final : public IObjectModelAccess {
 public:
  // The leading `::` picks the free function; without it the method would call itself without end.
  void RegisterClassBase(int16_t classId, int16_t baseId) override { ::RegisterClassBase(classId, baseId); }
  int16_t GetClassBase(int16_t classId) override { return ::GetClassBase(classId); }
  bool IsClassOrBase(int16_t classId, int16_t ancestorId) override { return ::IsClassOrBase(classId, ancestorId); }
  void ResolveClassMember(CVar &cell, ISupports *object, int16_t classId, int16_t memberNameId) override {
    ::ResolveClassMember(cell, object, classId, memberNameId);
  }

  void BuildArgumentsObject(CVar &variable, int argc, const CVar *arguments, int16_t lengthName,
                            int16_t argumentsName) override {
    BuildArgumentsHolder(variable, argc, arguments, lengthName, argumentsName);
  }

  ISupports *CreateExceptionObject() override { return NewExceptionObject(); }

  void DeclareExtern() override { DeclareExternOp(); }

  void RewindMembers(ISupports *enumerator) override {
    // An object without the interface is passed over silently here; NextMemberName then answers -1
    // for it.
    if (auto *cursor = GetInterfaceAs<IEnumProps>(enumerator, IID_IEnumProps)) cursor->GoFirst();
  }

  int NextMemberName(ISupports *enumerator, char *name, size_t size) override {
    auto *cursor = GetInterfaceAs<IEnumProps>(enumerator, IID_IEnumProps);
    if (!cursor) return -1;
    if (cursor->AtEnd()) return 0;
    cursor->GetName(name, size);
    // Moves on only after the name is copied, or the walk would miss the first member.
    cursor->Skip(1);
    return 1;
  }

  void AppendElements(ISupports *array, const CVar *values, int count) override {
    auto *info = GetInterfaceAs<IArrayInfo>(array, IID_IArrayInfo);
    const int32_t length = info->GetCount();
    // Elements count from 1: with length 2 and count 3, values[0] to values[2] go to elements 3, 4
    // and 5.
    if (info->SetCount(length + count) == length + count)  // else it refused to grow, and said so
      for (int i = 0; i < count; ++i) CVar::Assign(values[i], *info->ElementAt(length + 1 + i));
  }
};

}  // namespace

IObjectModelAccess &InterpreterAccess() {
  // Made on the first call; later calls return the same object.
  static CInterpreterAccess access;
  return access;
}
