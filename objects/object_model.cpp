// Start-up and clean-up of the object model, and two built-in functions.
#include "objects/object_model.h"

#include "foundation/window_lock_manager.h"
#include "objects/application_object.h"
#include "objects/builtin_registry.h"
#include "objects/class_manager.h"
#include "objects/class_map.h"
#include "objects/dispatch_helpers.h"
#include "objects/event_table.h"
#include "objects/events.h"
#include "objects/extern_function.h"
#include "objects/interpreter_access.h"
#include "objects/set_commands.h"
#include "objects/xbase_text_functions.h"
#include "objects/timer_class.h"
#include "foundation/name_table.h"
#include "script/vm/object_model_access.h"

namespace {
constexpr int32_t releaseTypes[] = {kTypeLogical, kTypeObject};
constexpr int32_t refcountTypes[] = {kTypeInt32, kTypeObject};
const BuiltinDescriptor releaseRecord = {"Release", NativeEntryOf(&ReleaseObject), 2, releaseTypes};
const BuiltinDescriptor refcountRecord = {"Refcount", NativeEntryOf(&ObjectRefcount), 2, refcountTypes};
[[maybe_unused]] const bool releaseRegistered = RegisterBuiltinDescriptor(releaseRecord);
[[maybe_unused]] const bool refcountRegistered = RegisterBuiltinDescriptor(refcountRecord);
}  // namespace

// The built-in classes and the global functions register themselves from
// static initialisers of modules that nothing else refers to. Starting the object model names their
// registrations, so that every program that starts it has the linker take
// those modules from the library.
extern const bool arrayClassRegistered;
extern const bool assocArrayClassRegistered;
extern const bool fileClassRegistered;
extern const bool timerClassRegistered;
extern const bool netInfoClassRegistered;
extern const bool globalFunctionsRegistered;
extern const bool oleAutoClientClassRegistered;
extern const bool xbaseHandlersRegistered;
namespace {
const bool *const builtinClassModules[] = {
    &arrayClassRegistered, &assocArrayClassRegistered, &fileClassRegistered,
    &timerClassRegistered, &netInfoClassRegistered, &globalFunctionsRegistered,
    &oleAutoClientClassRegistered, &xbaseHandlersRegistered,
};
}  // namespace

void InitObjectModel() {
  for (const bool *registered : builtinClassModules) (void)*static_cast<const volatile bool *>(registered);
  InitEventTable();
  DeclareRegisteredBuiltins();
  InstallSetCommands();
  InstallXbaseTextFunctions();
  InternNameCopy("Object");
  SetObjectModelAccess(&InterpreterAccess());
}

void FreeObjectModel() {
  // Queued tasks hold objects, code blocks and argument cells, and point at
  // the events' pending entries: they go first.
  FreeTaskQueue();
  ClearEventState();
  CloseApplicationWrapper();
  FreeClassMaps();
  FreeTimerTable();
  FreeNativeFunctions();
  FreeClassManager();
  SetObjectModelAccess(nullptr);
}

int32_t ReleaseObject(ISupports *object) {
  if (IBDispatch *dispatch = GetIBDispatch(object)) dispatch->Close();
  return 1;
}

int32_t ObjectRefcount(ISupports *object) {
  // Windows that are handling a message hold their script objects too; those
  // references are not the script's to count.
  const int32_t count = object->AddRef() - 1;
  object->Release();
  return count - CountDispatchingFor(object);
}
