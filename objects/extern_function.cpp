// Declaring native functions: the process-wide list that owns them in
// declaration order, the slot table of live functions, and redeclaration.
#include "objects/extern_function.h"

#include "script/compiler/name_table.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// Every declared function, in declaration order; it owns them.
std::vector<std::unique_ptr<CExternFunction>> &DeclaredFunctions() {
  static std::vector<std::unique_ptr<CExternFunction>> functions;
  return functions;
}

// The live functions; a deleted function leaves its slot empty for the next.
std::vector<CExternFunction *> &SlotTable() {
  static std::vector<CExternFunction *> slots;
  return slots;
}

int32_t WordsOf(int32_t type) {
  switch (type) {
    case kTypeDouble: case 15: return 2;
    case kTypeLongDouble: return 3;
    default: return 1;
  }
}

bool NeedsWriteBack(int32_t type) { return type == kTypeText || (type >= kTypeInt16Ref && type <= kTypeDoubleRef); }
}  // namespace

CExternFunction::CExternFunction(int16_t nameId, int32_t convention, NativeEntry target, int32_t resultType,
                                 std::vector<int32_t> argumentTypes, int32_t thisInterface, int32_t varArgs)
    : m_nameId(static_cast<uint16_t>(nameId)),
      m_argumentWords(0),
      m_resultType(resultType),
      m_argumentTypes(std::move(argumentTypes)),
      m_convention(convention),
      m_target(target),
      m_thisInterface(thisInterface),
      m_varArgs(varArgs),
      m_writeBack(0) {
  for (int32_t type : m_argumentTypes) {
    m_argumentWords += WordsOf(type);
    if (NeedsWriteBack(type)) m_writeBack = 1;
  }
}

int16_t DeclareNativeFunction(const char *scriptName, int32_t convention, NativeEntry target, int32_t typeCount,
                              const int32_t *types, int32_t thisInterface, int32_t varArgs) {
  const int16_t nameId = InternName(scriptName, std::strlen(scriptName));
  while (CExternFunction *old = FindNativeFunction(nameId)) DeleteNativeFunction(old);
  std::vector<int32_t> arguments(types + 1, types + std::max(typeCount, 1));
  auto function = std::make_unique<CExternFunction>(nameId, convention, target, types[0], std::move(arguments),
                                                    thisInterface, varArgs);
  auto &slots = SlotTable();
  auto empty = std::find(slots.begin(), slots.end(), nullptr);
  if (empty != slots.end())
    *empty = function.get();
  else
    slots.push_back(function.get());
  DefineNativeFunction(nameId, function.get());
  DeclaredFunctions().push_back(std::move(function));
  return nameId;
}

CExternFunction *FindNativeFunction(int16_t nameId) {
  for (const auto &function : DeclaredFunctions())
    if (function->NameId() == nameId) return function.get();
  return nullptr;
}

void DeleteNativeFunction(CExternFunction *function) {
  UndefineNativeFunction(function->NameId(), function);
  auto &slots = SlotTable();
  std::replace(slots.begin(), slots.end(), function, static_cast<CExternFunction *>(nullptr));
  auto &functions = DeclaredFunctions();
  functions.erase(std::find_if(functions.begin(), functions.end(),
                               [function](const auto &owned) { return owned.get() == function; }));
}

void FreeNativeFunctions() {
  for (const auto &function : DeclaredFunctions()) UndefineNativeFunction(function->NameId(), function.get());
  SlotTable().clear();
  DeclaredFunctions().clear();
}
