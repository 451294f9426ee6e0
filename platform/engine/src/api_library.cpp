// The library's by-name entries: the binder's attach and detach calls and
// the start and end of the engine (QriInitFn, QriExit). QriInitFn reads the
// configuration file, reports malformed lines on standard error with their
// line numbers, and starts the initial session on the working directory.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/engine/src/block_cache.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/path_map.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/kernel/path_model.h"

namespace {

constexpr uint16_t kInterfaceVersion = 300;
const char kDefaultConfigurationName[] = "velmora-engine.cfg";

// The initial standard database's directory in Windows form.
std::string WorkingDirectory(const EngineEnvironment &environment) {
  if (environment.workingDirectory[0])
    return WindowsDirectory(std::string(environment.workingDirectory, strnlen(environment.workingDirectory, 261)));
  char here[4096];
  if (!getcwd(here, sizeof here)) FailOs(errno, ".");
  std::optional<std::string> name = LinuxPathToWindowsName(here);
  if (!name) FailWith(kEngPathNotFound, kContextFile, here);
  return *name;
}

// The configuration file's Linux path, or empty when the default one does
// not exist. A file named in the environment must exist.
std::string ConfigurationPath(const EngineEnvironment &environment) {
  if (environment.configurationFile[0]) {
    std::string name(environment.configurationFile, strnlen(environment.configurationFile, 261));
    ResolvedPath path;
    if (!ResolvePath(name.c_str(), path) || !path.exists || path.isDirectory)
      FailWith(kEngConfigurationUnreadable, kContextFile, name);
    return path.linuxPath;
  }
  std::string path = SettingsDirectory() + "/" + kDefaultConfigurationName;
  return access(path.c_str(), F_OK) == 0 ? path : std::string();
}

std::string SamplesDirectory() { return ProgramDirectory() + "SAMPLES"; }

}  // namespace

ENGINE_API ENGResult DLLINITFUNCTION(const EngineDllInitRecord *init) {
  if (init && init->tag) Engine().initTag = init->tag;
  return kEngOk;
}

ENGINE_API ENGResult DLLEXITFUNCTION2(const char *) {
  ShutDown();
  return kEngOk;
}

ENGINE_API ENGResult QriInitFn(uint16_t version, const EngineEnvironment *environment) {
  return Guarded([&] {
    EngineState &e = Engine();
    if (e.initialised) return;
    if (version != kInterfaceVersion) Fail(kEngUnsupportedInterface);
    Require(environment);
    std::string directory = WorkingDirectory(*environment);
    std::string file = ConfigurationPath(*environment);
    Configuration configuration = Configuration::Defaults(SamplesDirectory());
    if (!file.empty()) {
      std::ifstream in(file);
      std::stringstream text;
      if (!in || !(text << in.rdbuf())) {
        EngineError error{kEngConfigurationUnreadable, {{kContextFile, file}}, {}, {}};
        if (errno) error.causes.push_back({ENGResult(kEngOsErrorBase | (errno & 0xFF)), errno, strerror(errno)});
        throw error;
      }
      configuration.Merge(text.str(), file);
      for (const auto &problem : configuration.Problems()) std::fprintf(stderr, "%s\n", problem.c_str());
    }
    // Data reaches the disk (fdatasync) at every commit, close and explicit
    // flush: "close" is the one policy there is, and a file asking for
    // another is refused rather than believed.
    std::string fsync = configuration.Value("ENGINE", "FSYNC");
    if (UpperAscii(fsync) != "CLOSE")
      FailWith(kEngConfigurationUnreadable, kContextFile, file,
               configuration.Where("ENGINE", "FSYNC") + ": FSYNC=" + fsync +
                   " is not a sync policy of this engine; the policy is FSYNC=close.");
    int cacheMb = std::atoi(configuration.Value("ENGINE", "CACHE MB").c_str());
    if (cacheMb > 0) BlockCache::SetBudget(size_t(cacheMb) * 1024 * 1024);
    e.configuration = std::move(configuration);
    e.configurationFile = file;
    e.initialised = true;
    e.initialSession = StartSession("", directory);
  });
}

ENGINE_API ENGResult QriExit() {
  ShutDown();
  return kEngOk;
}
