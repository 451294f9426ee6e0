// The module table of the kernel layer: every library loaded through
// LoadLibraryA, counted by its loads, plus the program itself. A module handle
// is the address of a table record and is checked against the table on every
// call, so a stale or made-up handle fails with ERROR_INVALID_HANDLE.
#include "platform/win32/kernel/module.h"

#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/elf_resource_image.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module_exports.h"
#include "platform/win32/kernel/path_model.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/kernel/resource_image.h"

namespace {

struct Module {
  void *library = nullptr;  // dlopen handle; null for a library opened as a data file
  std::string path;         // canonical Linux path of the file
  int loads = 0;
  void *resourceImage = nullptr;  // once found; lives and goes with the load
  std::vector<unsigned char> fileBytes;  // a data file's whole file
};

std::mutex tableLock;
std::vector<std::unique_ptr<Module>> table;

std::string ExecutablePath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

Module &ProgramModule() {
  static Module program{dlopen(nullptr, RTLD_NOW), ExecutablePath(), 1};
  return program;
}

// Callers hold tableLock.
Module *FindByHandle(HMODULE handle) {
  if (handle == &ProgramModule()) return &ProgramModule();
  for (auto &m : table)
    if (m.get() == handle) return m.get();
  return nullptr;
}

// The module of a handle (NULL: the program), or null with
// ERROR_INVALID_HANDLE. Callers hold tableLock.
Module *CheckedModule(HMODULE handle) {
  Module *module = FindByHandle(handle ? handle : &ProgramModule());
  if (!module) SetLastError(ERROR_INVALID_HANDLE);
  return module;
}

std::string FileNamePart(const std::string &path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Windows adds ".DLL" to a library name without extension; a trailing "."
// means "no extension" and is dropped.
std::string WithDefaultExtension(std::string name) {
  std::string part = FileNamePart(name);
  if (!part.empty() && part.back() == '.') {
    name.pop_back();
  } else if (part.find('.') == std::string::npos) {
    name += ".DLL";
  }
  return name;
}

// Callers hold tableLock.
Module *FindByFileName(const std::string &name) {
  std::string wanted = FileNamePart(WithDefaultExtension(name));
  for (auto &m : table)
    if (m->library && strcasecmp(FileNamePart(m->path).c_str(), wanted.c_str()) == 0) return m.get();
  return nullptr;
}

std::string ProgramLinuxDirectory() {
  std::string path = ProgramModule().path;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A name with a drive or UNC root, or one that begins with a slash.
bool IsRootedWindowsName(const std::string &name) {
  return (name.size() >= 2 && name[1] == ':') || (!name.empty() && (name[0] == '\\' || name[0] == '/'));
}

// The file in the directory whose name equals the given one without regard to
// case; the exact name wins when it exists.
std::string FindFileIgnoringCase(const std::string &directory, const std::string &name) {
  std::error_code ec;
  std::string exact = directory + "/" + name;
  if (std::filesystem::is_regular_file(exact, ec)) return exact;
  for (const auto &entry : std::filesystem::directory_iterator(directory, ec)) {
    std::string candidate = entry.path().filename().string();
    if (strcasecmp(candidate.c_str(), name.c_str()) == 0 && entry.is_regular_file(ec))
      return entry.path().string();
  }
  return std::string();
}

// The Linux file a library name stands for, or empty when there is none.
std::string ResolveLibraryFile(const char *name) {
  std::string windowsName = WithDefaultExtension(name);
  std::string found;
  if (IsRootedWindowsName(windowsName)) {
    ResolvedPath path;
    if (ResolvePath(windowsName.c_str(), path) && path.full.kind == PathKind::File && path.exists &&
        !path.isDirectory)
      found = path.linuxPath;
  } else {
    std::string relative = windowsName;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::string directory = ProgramLinuxDirectory();
    size_t slash = relative.rfind('/');
    if (slash != std::string::npos) {
      directory += "/" + relative.substr(0, slash);
      relative = relative.substr(slash + 1);
    }
    found = FindFileIgnoringCase(directory, relative);
  }
  if (found.empty()) return found;
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::canonical(found, ec);
  return ec ? found : canonical.string();
}

}  // namespace

// ---- LoadLibraryA ----
HMODULE LoadLibraryA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(tableLock);
  bool bare = std::strpbrk(name, "\\/") == nullptr;
  if (bare) {
    if (Module *loaded = FindByFileName(name)) {
      ++loaded->loads;
      return loaded;
    }
  }
  std::string path = ResolveLibraryFile(name);
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  for (auto &m : table) {
    if (m->library && m->path == path) {
      ++m->loads;
      return m.get();
    }
  }
  void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  table.push_back(std::make_unique<Module>(Module{library, path, 1}));
  return table.back().get();
}

// ---- LoadLibraryExA ----
HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
  if (!(flags & LOAD_LIBRARY_AS_DATAFILE) && !file) return LoadLibraryA(name);
  if (!name || !*name || file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(tableLock);
  const std::string path = ResolveLibraryFile(name);
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    SetLastError(ERROR_READ_FAULT);
    return nullptr;
  }
  auto module = std::make_unique<Module>(Module{nullptr, path, 1});
  module->fileBytes = std::move(bytes);
  // Without a whole image the library still opens; its resource calls find
  // nothing.
  const int64_t image = FindElfResourceImage(module->fileBytes.data(), module->fileBytes.size());
  if (image >= 0) module->resourceImage = module->fileBytes.data() + image;
  table.push_back(std::move(module));
  return table.back().get();
}

// ---- FreeLibrary ----
BOOL FreeLibrary(HMODULE handle) {
  std::lock_guard<std::mutex> hold(tableLock);
  Module *module = FindByHandle(handle);
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (module == &ProgramModule()) return TRUE;
  if (--module->loads > 0) return TRUE;
  if (module->library) dlclose(module->library);
  table.erase(std::find_if(table.begin(), table.end(),
                           [module](const auto &m) { return m.get() == module; }));
  return TRUE;
}

// ---- GetProcAddress ----
FARPROC GetProcAddress(HMODULE handle, LPCSTR name) {
  std::lock_guard<std::mutex> hold(tableLock);
  Module *module = CheckedModule(handle);
  if (!module) return nullptr;
  // A data file has no code to look up.
  if (!name || !module->library) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (IS_INTRESOURCE(name)) {
    WORD ordinal = LOWORD(name);
    auto *exports = static_cast<const ModuleOrdinalExport *>(
        dlsym(module->library, MODULE_ORDINAL_TABLE_SYMBOL));
    for (; exports && ordinal != 0 && exports->ordinal != 0; ++exports)
      if (exports->ordinal == ordinal) return exports->address;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void *address = dlsym(module->library, name);
  if (!address) SetLastError(ERROR_PROC_NOT_FOUND);
  return address;
}

// Every string a program loads reads the image, and a symbol look-up costs as
// much as the read itself; a library's symbols stay where they are while it
// is loaded. A miss is looked up again: it is the rare case.
FARPROC ModuleResourceImage(HMODULE handle) {
  std::lock_guard<std::mutex> hold(tableLock);
  Module *module = CheckedModule(handle);
  if (module && !module->resourceImage && module->library && !(module->resourceImage = dlsym(module->library, RESOURCE_IMAGE_SYMBOL)))
    SetLastError(ERROR_PROC_NOT_FOUND);
  return module ? module->resourceImage : nullptr;
}

// ---- GetModuleFileNameA ----
// As on Windows since XP, a name that does not fit is cut to size - 1
// characters, the result is size and the last error ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE handle, LPSTR fileName, DWORD size) {
  std::string path;
  {
    std::lock_guard<std::mutex> hold(tableLock);
    Module *module = FindByHandle(handle ? handle : &ProgramModule());
    if (!module) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    path = module->path;
  }
  std::optional<std::string> name = LinuxPathToWindowsName(path);
  if (!name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  if (size == 0 || !fileName) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (name->size() >= size) {
    std::memcpy(fileName, name->data(), size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(fileName, name->c_str(), name->size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(name->size());
}

// ---- GetModuleHandleA ----
HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) return &ProgramModule();
  std::lock_guard<std::mutex> hold(tableLock);
  if (Module *module = FindByFileName(name)) return module;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

bool IsDirectoryTheUsers(const std::string &linuxPath) {
  struct stat info {};
  return stat(linuxPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         access(linuxPath.c_str(), W_OK) == 0;
}

bool IsProgramDirectoryTheUsers() {
  return IsDirectoryTheUsers(std::filesystem::path(ProgramModule().path).parent_path().string());
}

std::string ProgramDirectory() {
  std::optional<std::string> name = LinuxPathToWindowsName(ProgramModule().path);
  if (!name) return std::string();
  return name->substr(0, name->rfind('\\') + 1);
}
