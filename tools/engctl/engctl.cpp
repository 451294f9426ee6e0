// engctl: the database engine from the command line, for people and tests.
// "engctl info [configuration file]" starts the engine as the system does
// and lists its version, its drivers and the aliases of the configuration;
// malformed configuration lines are reported on standard error. "create",
// "append" and "dump" make, fill and list Koral tables through the same
// operations the system calls (see Usage).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/engine/include/corda/engine.h"
#include "tools/engctl/table_commands.h"
#include "platform/win32/kernel/drive_map.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: engctl info [configuration file]\n"
               "       engctl create TABLE.DBF [--level 3|4|5] [--block-size N] [--indexed FIELD]... NAME:TYPE[:WIDTH[:DECIMALS]]...\n"
               "       engctl append TABLE.DBF [--index FILE.NDX|FILE.MDX]... [--deleted] NAME=VALUE... [-- ...] (VALUE @FILE: a memo from a file; -- starts another record)\n"
               "       engctl dump TABLE.DBF [--index FILE.NDX]... (one JSON object per record, in the first index's order)\n"
               "       engctl index TABLE.DBF FILE.NDX FIELD [--unique] (a single-index file on a field)\n"
               "       engctl index TABLE.DBF FILE.MDX FIELD [--tag NAME] [--unique] [--descending] (a tag on a field;\n"
               "                 the table's own TABLE.MDX is its production index)\n"
               "       engctl copy|rename TABLE.DBF NEW.DBF (the table with its memo file and production index)\n");
  return 2;
}

int Failed(const char *what, ENGResult result) {
  char text[128] = "";
  int32_t native = 0;
  EngineGetErrorStackEntry(1, &native, text);
  std::fprintf(stderr, "engctl: %s failed: 0x%04X %s\n", what, result, text);
  return 1;
}

int Info(const char *configuration) {
  EngineEnvironment environment{};
  if (configuration) {
    char full[4096];
    if (!realpath(configuration, full)) {
      std::fprintf(stderr, "engctl: %s: %s\n", configuration, std::strerror(errno));
      return 1;
    }
    std::optional<std::string> name = LinuxPathToWindowsName(full);
    if (!name || name->size() >= sizeof environment.configurationFile) {
      std::fprintf(stderr, "engctl: %s has no Windows name of fewer than 261 characters\n", full);
      return 1;
    }
    std::strcpy(environment.configurationFile, name->c_str());
  }
  if (ENGResult r = QriInitFn(300, &environment)) return Failed("starting the engine", r);

  char text[81];
  EngineVersionRecord version{};
  EngineOrdinal126(text);
  EngineGetEngineVersionRecord(&version);
  uint16_t month = 0, day = 0;
  int16_t year = 0;
  EngineDecodeDate(version.buildDate, &month, &day, &year);
  std::printf("%s (interface %u, built %04d-%02u-%02u)\n", text, version.interfaceLevel, year, month, day);

  std::printf("Drivers:\n");
  ENGHandle list = 0;
  if (ENGResult r = EngineOpenDriverListCursor(&list)) return Failed("listing the drivers", r);
  EngineDriverListRecord driver{};
  while (EngineFetchNextRecord(list, 0, &driver, nullptr) == kEngOk) {
    EngineDriverDescription d{};
    EngineGetDriverDescription(driver.name, &d);
    std::printf("  %-9s %-11s %s\n", d.name, d.category == 1 ? "file-based" : "SQL server", d.description);
  }
  EngineCloseHandle(&list);

  std::printf("Aliases:\n");
  if (ENGResult r = EngineOpenDatabaseAliasListCursor(&list)) return Failed("listing the aliases", r);
  EngineDatabaseDescription alias{};
  while (EngineFetchNextRecord(list, 0, &alias, nullptr) == kEngOk)
    std::printf("  %-12s %-9s %s\n", alias.name, alias.driverType, alias.description);
  EngineCloseHandle(&list);
  QriExit();
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && std::strcmp(argv[1], "info") == 0 && argc <= 3) return Info(argc == 3 ? argv[2] : nullptr);
  if (argc >= 3 && std::strcmp(argv[1], "create") == 0) return CreateTable(argc - 2, argv + 2);
  if (argc >= 3 && std::strcmp(argv[1], "append") == 0) return AppendRecord(argc - 2, argv + 2);
  if (argc >= 3 && std::strcmp(argv[1], "dump") == 0) return DumpTable(argc - 2, argv + 2);
  if (argc >= 5 && std::strcmp(argv[1], "index") == 0) return MakeIndex(argc - 2, argv + 2);
  if (argc == 4 && std::strcmp(argv[1], "copy") == 0) return CopyOrRename(true, argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "rename") == 0) return CopyOrRename(false, argv[2], argv[3]);
  return Usage();
}
