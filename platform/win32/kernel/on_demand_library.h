// Libraries a program needs only for some of its work (a database client, the
// cryptographic library, the drawing library), loaded when one of their
// entries is first called instead of with the program, so a run that never
// reaches that work does not pay for loading them and all they need.
#pragma once

#include <mutex>
#include <string>

class OnDemandLibrary {
 public:
  // Told what is missing ("<file> cannot be loaded." or "<file> lacks
  // <entry>."); it must not return, so each user fails in its own way.
  using Failure = void (*)(const char *file, const std::string &why);

  OnDemandLibrary(const char *file, Failure fail) : file_(file), fail_(fail) {}
  OnDemandLibrary(const OnDemandLibrary &) = delete;
  OnDemandLibrary &operator=(const OnDemandLibrary &) = delete;

  // The entry of that name; the failure when the library or the entry cannot
  // be had.
  void *Entry(const char *name);

  // Loads the library now if it is not yet loaded; false when it cannot be,
  // for a user that has a softer way to fail than the failure (a program
  // that runs on without a display when the display's libraries are missing).
  bool Loaded();
  const char *File() const { return file_; }

 private:
  const char *file_;
  Failure fail_;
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
