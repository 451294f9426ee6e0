// Plug-in libraries: a library named by an EXTERN statement is loaded once,
// held in a `CLoadedDLL` with the functions declared from it, and kept until
// the system exits. Loading calls the library's optional init entry and
// unloading its optional exit entry (koral_extension.h); the current library
// is the one whose code runs, so that the extension interface can keep a
// value per library.
#pragma once

#include "platform/win32/types.h"

#include <cstdint>
#include <string>
#include <vector>

class CExternFunction;

class CLoadedDLL {
 public:
  CLoadedDLL(HMODULE module, std::string fileName) : m_module(module), m_fileName(std::move(fileName)) {}
  CLoadedDLL(const CLoadedDLL &) = delete;
  CLoadedDLL &operator=(const CLoadedDLL &) = delete;

  HMODULE Module() const { return m_module; }
  const std::string &FileName() const { return m_fileName; }
  int32_t UserValue() const { return m_userValue; }
  void SetUserValue(int32_t value) { m_userValue = value; }
  bool IsInitialised() const { return m_initialised != 0; }
  void SetInitialised(bool initialised) { m_initialised = initialised ? 1 : 0; }
  const std::vector<CExternFunction *> &Functions() const { return m_functions; }
  void AddFunction(CExternFunction *function) { m_functions.push_back(function); }
  void RemoveFunction(CExternFunction *function);

 private:
  std::vector<CExternFunction *> m_functions;  // declared from this library, in declaration order
  HMODULE m_module;
  int32_t m_userValue = 0;  // kept for the library by extension operations 2 and 3
  int32_t m_initialised = 0;  // the init entry is missing or answered 0: only then does exit run
  std::string m_fileName;     // as the script gave it
};

// Loads the library (once: a library already held is reused) and runs its
// init entry. A name with a path is loaded from that path; a bare name from
// the program's directory, else from the first configured library directory
// that holds it (`LibraryDirectories`), never from the current directory.
// Raises 7, 107, 304 or 305 with the file name when the library cannot be
// loaded or its init entry answers 1 or another failure; answers null, with
// nothing raised and the library unloaded again, when the init entry
// answers 2.
CLoadedDLL *LoadDLL(const char *fileName);
// Runs the exit entry (when the init succeeded or was missing), deletes the
// functions declared from the library and unloads it.
void UnloadDLL(CLoadedDLL *library);
// Unloads every library, the last loaded first: the shell's final clean-up.
void UnloadAllDLLs();
// The configured library directories (Windows names with a trailing
// backslash): the ';'-separated list of the registry value "LibraryPath"
// under HKEY_LOCAL_MACHINE "SOFTWARE\Tessaly\Velmora\1.0".
std::vector<std::string> LibraryDirectories();

// The library whose code runs now (its init or exit entry or one of its
// functions), or null.
CLoadedDLL *CurrentDLL();

// Makes a library current for the life of a scope and restores the previous
// one on every way out, so that calls nest.
class CurrentDLLScope {
 public:
  // Inline: every native call opens one.
  explicit CurrentDLLScope(CLoadedDLL *library) : m_previous(s_current) { s_current = library; }
  ~CurrentDLLScope() { s_current = m_previous; }
  CurrentDLLScope(const CurrentDLLScope &) = delete;
  CurrentDLLScope &operator=(const CurrentDLLScope &) = delete;

 private:
  friend CLoadedDLL *CurrentDLL();
  static inline CLoadedDLL *s_current = nullptr;
  CLoadedDLL *m_previous;
};
