// Loading an on-demand library and finding its entries.
#include "platform/win32/kernel/on_demand_library.h"

#include <dlfcn.h>

#include <cstdlib>

bool OnDemandLibrary::Loaded() {
  std::call_once(loaded_, [this] { handle_ = dlopen(file_, RTLD_NOW | RTLD_LOCAL); });
  return handle_ != nullptr;
}

void *OnDemandLibrary::Entry(const char *name) {
  void *entry = Loaded() ? dlsym(handle_, name) : nullptr;
  if (!entry) {
    fail_(file_, std::string(file_) + (handle_ ? " lacks " + std::string(name) + "." : " cannot be loaded."));
    std::abort();  // a failure that returned would leave the caller a null function
  }
  return entry;
}
