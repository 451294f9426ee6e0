// Loading an on-demand library and finding its entries.
#include "platform/engine/src/on_demand_library.h"

#include <dlfcn.h>

#include <string>

#include "platform/engine/src/engine_error.h"

void *OnDemandLibrary::Entry(const char *name) {
  // A dlopen that fails still completes the call_once, so the library is not tried again: later
  // calls find handle_ null and fail at once.
  std::call_once(loaded_, [this] { handle_ = dlopen(file_, RTLD_NOW | RTLD_LOCAL); });
  void *entry = handle_ ? dlsym(handle_, name) : nullptr;
  if (!entry)
    FailWith(kEngDriverUnavailable, kContextFile, file_,
             std::string(file_) + (handle_ ? " lacks " + std::string(name) + "." : " cannot be loaded."));
  return entry;
}
