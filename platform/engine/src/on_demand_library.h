// Libraries the engine needs only for some tables and aliases (the
// PostgreSQL client, the cryptographic library), loaded when one of their
// entries is first called instead of with the engine, so a program that never
// opens such a table or alias does not pay for loading them and all they need.
#pragma once

#include <mutex>

class OnDemandLibrary {
 public:
  explicit OnDemandLibrary(const char *file) : file_(file) {}
  OnDemandLibrary(const OnDemandLibrary &) = delete;
  OnDemandLibrary &operator=(const OnDemandLibrary &) = delete;

  // The entry of that name; when the library or the entry cannot be had, an
  // engine failure (driver unavailable) that names the library's file.
  void *Entry(const char *name);

 private:
  const char *file_;
  std::once_flag loaded_;
  void *handle_ = nullptr;  // kept for the process's life: objects of the library may outlive any one use
};

// Declares, inside a namespace of the caller's, a forwarder for the library's
// function `name` (declared by the library's own header): the call finds the
// function on first use and passes its arguments on unchanged.
#define VELMORA_ON_DEMAND_ENTRY(library, name)                                               \
  template <typename... Arguments>                                                           \
  inline auto name(Arguments... arguments) {                                                 \
    static const auto function = reinterpret_cast<decltype(&::name)>(library().Entry(#name)); \
    return function(arguments...);                                                           \
  }
