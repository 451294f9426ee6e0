// Declaring native functions: the process-wide list that owns them in
// declaration order, the slot table of live functions, redeclaration, and
// the EXTERN statement, which declares functions of plug-in libraries.
#include "objects/extern_function.h"

#include "objects/loaded_dll.h"
#include "objects/stored_procedure.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/resource.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "script/vm/conversions.h"
#include "script/vm/value_stack.h"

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

// How many slots a deletion left empty, so that the start's few hundred
// declarations append without searching the table for a hole each time.
size_t &EmptySlotCount() {
  static size_t empty = 0;
  return empty;
}

// How many declared functions each name id has, so that a declaration of a
// new name (nearly all of them) skips the search for functions it replaces.
std::vector<uint16_t> &DeclaredPerName() {
  static std::vector<uint16_t> counts;
  return counts;
}

bool NameHasDeclaredFunction(int16_t nameId) {
  const auto &counts = DeclaredPerName();
  return nameId >= 0 && static_cast<size_t>(nameId) < counts.size() && counts[static_cast<size_t>(nameId)] != 0;
}

void CountDeclaredName(int16_t nameId, int change) {
  if (nameId < 0) return;
  auto &counts = DeclaredPerName();
  if (static_cast<size_t>(nameId) >= counts.size()) counts.resize(static_cast<size_t>(nameId) + 1, 0);
  counts[static_cast<size_t>(nameId)] = static_cast<uint16_t>(counts[static_cast<size_t>(nameId)] + change);
}

int32_t WordsOf(int32_t type) {
  switch (type) {
    case kTypeDouble: case 15: return 2;
    case kTypeLongDouble: return 3;
    default: return 1;
  }
}

// Type 27 too: its number is handed over in an aligned twin of the cell's.
bool NeedsWriteBack(int32_t type) { return type == kTypeText || (type >= kTypeInt16Ref && type <= kTypeLongDoubleRef); }

constexpr int kErrorExportNotFound = 182;
constexpr int kErrorLibraryLoad = 305;
constexpr int kErrorEngineNotInitialised = 244;
constexpr int kErrorProcedureNotFound = 261;

// Steps 3 to 5 of a declaration, for built-in and library functions alike:
// a redeclared name loses its old functions, and the new one goes into the
// list, the slot table, the name's definition chain and its library's list.
int16_t Declare(const char *scriptName, int32_t convention, NativeEntry target, int32_t typeCount,
                const int32_t *types, int32_t thisInterface, int32_t varArgs, CLoadedDLL *library,
                std::string exportName, std::shared_ptr<IProcedureDatabase> database = nullptr) {
  const int16_t nameId = InternName(scriptName, std::strlen(scriptName));
  while (CExternFunction *old = FindNativeFunction(nameId)) DeleteNativeFunction(old);
  std::vector<int32_t> arguments(types + 1, types + std::max(typeCount, 1));
  auto function = std::make_unique<CExternFunction>(nameId, convention, target, types[0], std::move(arguments),
                                                    thisInterface, varArgs, library, std::move(exportName),
                                                    std::move(database));
  auto &slots = SlotTable();
  if (EmptySlotCount() != 0) {
    *std::find(slots.begin(), slots.end(), nullptr) = function.get();
    --EmptySlotCount();
  } else {
    slots.push_back(function.get());
  }
  DefineNativeFunction(nameId, function.get());
  if (library) library->AddFunction(function.get());
  if (IProcedureDatabase *owner = function->Database()) owner->RegisterNativeFunction(function.get());
  DeclaredFunctions().push_back(std::move(function));
  CountDeclaredName(nameId, 1);
  return nameId;
}

ProcedureDatabaseFinder procedureDatabaseFinder = nullptr;

// The text of a string cell (the empty-argument marker has none), copied.
std::string TextOf(CVar &cell) {
  const char *text = ValueToStringData(cell);
  return text ? text : "";
}
}  // namespace

CExternFunction::CExternFunction(int16_t nameId, int32_t convention, NativeEntry target, int32_t resultType,
                                 std::vector<int32_t> argumentTypes, int32_t thisInterface, int32_t varArgs,
                                 CLoadedDLL *library, std::string exportName,
                                 std::shared_ptr<IProcedureDatabase> database)
    : m_nameId(static_cast<uint16_t>(nameId)),
      m_argumentWords(0),
      m_resultType(resultType),
      m_argumentTypes(std::move(argumentTypes)),
      m_convention(convention),
      m_target(target),
      m_thisInterface(thisInterface),
      m_varArgs(varArgs),
      m_writeBack(0),
      m_library(library),
      m_exportName(std::move(exportName)),
      m_database(std::move(database)) {
  for (int32_t type : m_argumentTypes) {
    m_argumentWords += WordsOf(type);
    if (NeedsWriteBack(type)) m_writeBack = 1;
  }
  ChooseCallForm();
}

// A function leaves its database's list however it ends: redeclared,
// deleted by the database's close, or freed at exit.
CExternFunction::~CExternFunction() {
  if (m_database) m_database->UnregisterNativeFunction(this);
}

void SetProcedureDatabaseFinder(ProcedureDatabaseFinder finder) { procedureDatabaseFinder = finder; }

std::shared_ptr<IProcedureDatabase> FindProcedureDatabase(const std::string &name) {
  if (!procedureDatabaseFinder) {
    RaiseErrorText(kErrorEngineNotInitialised, name.c_str());
    return nullptr;
  }
  return procedureDatabaseFinder(name);
}

int16_t DeclareStoredProcedure(const char *scriptName, const char *databaseName, const char *procedureName,
                               int32_t typeCount, const int32_t *types) {
  std::shared_ptr<IProcedureDatabase> database = FindProcedureDatabase(databaseName);
  if (!database) return -1;  // the lookup's error was ignored
  if (!database->IsOpen()) {
    RaiseErrorText(kErrorProcedureNotFound, database->Name().c_str());
    return -1;
  }
  return Declare(scriptName, kCallStoredProcedure, nullptr, typeCount, types, 0, 0, nullptr, procedureName,
                 std::move(database));
}

int16_t DeclareNativeFunction(const char *scriptName, int32_t convention, NativeEntry target, int32_t typeCount,
                              const int32_t *types, int32_t thisInterface, int32_t varArgs) {
  return Declare(scriptName, convention, target, typeCount, types, thisInterface, varArgs, nullptr, std::string());
}

int16_t DeclareLibraryFunction(const char *scriptName, int32_t convention, const char *libraryName,
                               const char *exportName, int32_t typeCount, const int32_t *types, int32_t varArgs) {
  if (!exportName) exportName = scriptName;
  const std::string shownExport =
      IS_INTRESOURCE(exportName) ? std::to_string(LOWORD(exportName)) : std::string(exportName);
  CLoadedDLL *library = LoadDLL(libraryName);
  if (!library) {
    // The init entry refused the load and the library is gone: there is no
    // export to bind the name to.
    RaiseErrorText(kErrorLibraryLoad, libraryName);
    return -1;
  }
  const auto target = reinterpret_cast<NativeEntry>(GetProcAddress(library->Module(), exportName));
  if (!target) {
    RaiseErrorText(kErrorExportNotFound, shownExport.c_str());
    return -1;
  }
  return Declare(scriptName, convention, target, typeCount, types, 0, varArgs, library, shownExport);
}

void DeclareExternOp() {
  // From the top down: the convention; the export (a text, an ordinal, or
  // the empty marker); the library or database; the variable-arguments flag;
  // the count n and the n argument types, the last first; the script name's
  // id; the result type.
  const int32_t convention = Top().w0.n;
  DropTop();
  const bool byOrdinal = !CVar::IsStringTag(Top().tag);
  const int32_t ordinal = byOrdinal ? ValueToInt32(Top()) : 0;
  const std::string exportText = byOrdinal ? std::string() : TextOf(Top());
  DropTop();
  const std::string libraryName = TextOf(Top());
  DropTop();
  const int32_t varArgs = Top().w0.n;
  DropTop();
  const int32_t count = Top().w0.n;
  DropTop();
  std::vector<int32_t> types(static_cast<size_t>(count) + 1);
  for (int32_t i = count; i >= 1; --i) {
    types[static_cast<size_t>(i)] = Top().w0.n;
    DropTop();
  }
  const int16_t nameId = static_cast<int16_t>(Top().w0.n);
  DropTop();
  types[0] = Top().w0.n;
  DropTop();

  if (convention == kCallStoredProcedure) {
    const std::string procedure = byOrdinal || exportText.empty() ? std::string(NameText(nameId)) : exportText;
    DeclareStoredProcedure(NameText(nameId), libraryName.c_str(), procedure.c_str(), count + 1, types.data());
    return;
  }
  if (byOrdinal && (ordinal < 1 || ordinal > 0xFFFF)) {
    // No export has this number.
    RaiseErrorText(kErrorExportNotFound, std::to_string(ordinal).c_str());
    return;
  }
  const char *exportName = byOrdinal ? MAKEINTRESOURCEA(ordinal) : exportText.empty() ? nullptr : exportText.c_str();
  DeclareLibraryFunction(NameText(nameId), convention, libraryName.c_str(), exportName, count + 1, types.data(),
                         varArgs);
}

CExternFunction *FindNativeFunction(int16_t nameId) {
  if (!NameHasDeclaredFunction(nameId)) return nullptr;
  for (const auto &function : DeclaredFunctions())
    if (function->NameId() == nameId) return function.get();
  return nullptr;
}

void DeleteNativeFunction(CExternFunction *function) {
  UndefineNativeFunction(function->NameId(), function);
  if (CLoadedDLL *library = function->Library()) library->RemoveFunction(function);
  auto &slots = SlotTable();
  auto slot = std::find(slots.begin(), slots.end(), function);
  if (slot != slots.end()) {
    *slot = nullptr;
    ++EmptySlotCount();
  }
  CountDeclaredName(function->NameId(), -1);
  auto &functions = DeclaredFunctions();
  functions.erase(std::find_if(functions.begin(), functions.end(),
                               [function](const auto &owned) { return owned.get() == function; }));
}

void FreeNativeFunctions() {
  for (const auto &function : DeclaredFunctions()) {
    UndefineNativeFunction(function->NameId(), function.get());
    if (CLoadedDLL *library = function->Library()) library->RemoveFunction(function.get());
  }
  SlotTable().clear();
  EmptySlotCount() = 0;
  DeclaredPerName().clear();
  DeclaredFunctions().clear();
}
