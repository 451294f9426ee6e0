// Loading an on-demand library and finding its entries.
#include "platform/win32/kernel/on_demand_library.h"

#include <dlfcn.h>

#include <cstdlib>

void *OnDemandLibrary::Entry(const char *name) {
  std::call_once(loaded_, [this] { handle_ = dlopen(file_, RTLD_NOW | RTLD_LOCAL); });
  void *entry = handle_ ? dlsym(handle_, name) : nullptr;
  if (!entry) {
    fail_(file_, std::string(file_) + (handle_ ? " lacks " + std::string(name) + "." : " cannot be loaded."));
    std::abort();  // a failure that returned would leave the caller a null function
  }
  return entry;
}
