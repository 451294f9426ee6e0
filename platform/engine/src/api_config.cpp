// Configuration, driver and alias operations, and the standard databases:
// each session's directory database, whose directory relative table names
// resolve against.
#include <cstring>

#include "platform/engine/src/drivers.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/path_map.h"

namespace {

constexpr uint16_t kDatabaseKindStandard = 4;
constexpr size_t kPathRoom = 261;

const Configuration &Config() {
  CurrentSession();
  return Engine().configuration;
}

EngineDatabaseDescription DescribeAlias(const std::string &alias) {
  const Configuration &c = Config();
  std::string info = "DATABASES\\" + UpperAscii(alias) + "\\INFO";
  const ConfigGroup *group = c.Group(info);
  if (!group) FailWith(kEngUnknownAlias, kContextObject, alias);
  EngineDatabaseDescription d{};
  CopyText(d.name, UpperAscii(alias), sizeof d.name);
  std::string type = UpperAscii(c.Value(info, "TYPE"));
  // The description names where the data is; a connection text never carries a password.
  std::string where = type == "PGSQL" ? c.Value(info, "CONNINFO") : type == "ODBC" ? c.Value(info, "DSN") : c.Value(info, "PATH");
  CopyText(d.description, where, sizeof d.description);
  CopyText(d.driverType, type, sizeof d.driverType);
  return d;
}

}  // namespace

ENGINE_API ENGResult EngineOrdinal1073(uint16_t kind, const char *, ENGHandle *database) {
  return Guarded([&] {
    Require(database);
    if (kind != kDatabaseKindStandard) Fail(kEngNotApplicable);
    *database = CurrentSession().standardDatabase;
  });
}

ENGINE_API ENGResult EngineGetDatabaseDirectory(ENGHandle database, char *directory) {
  return Guarded([&] {
    Require(directory);
    CurrentSession();
    const Database &d = Engine().handles.As<Database>(database);
    CopyText(directory, d.directory, kPathRoom);
  });
}

ENGINE_API ENGResult EngineSetDatabaseDirectory(ENGHandle database, const char *directory) {
  return Guarded([&] {
    Require(directory);
    CurrentSession();
    Database &d = Engine().handles.As<Database>(database);
    std::string name = directory;
    // A relative directory is taken against the database's own.
    bool rooted = (name.size() >= 2 && name[1] == ':') || (!name.empty() && (name[0] == '\\' || name[0] == '/'));
    if (!rooted && !d.directory.empty()) name = d.directory + (d.directory.back() == '\\' ? "" : "\\") + name;
    d.directory = WindowsDirectory(name);
  });
}

ENGINE_API ENGResult EngineOrdinal871(ENGHandle database, char *languageDriver) {
  return Guarded([&] {
    Require(languageDriver);
    const Configuration &c = Config();
    const Database &d = Engine().handles.As<Database>(database);
    std::string driver = Engine().handles.As<Session>(d.owner).defaultDriver;
    if (driver.empty()) driver = "KORAL";
    CopyText(languageDriver, c.Value("DRIVERS\\" + driver + "\\INIT", "LANGDRIVER"), 32);
  });
}

ENGINE_API ENGResult EngineGetDatabaseDescription(const char *alias, EngineDatabaseDescription *description) {
  return Guarded([&] {
    Require(description);
    *description = DescribeAlias(TextArgument(alias));
  });
}

ENGINE_API ENGResult EngineGetDriverDescription(const char *name, EngineDriverDescription *description) {
  return Guarded([&] {
    Require(description);
    Config();
    const DriverEntry *driver = FindDriver(name);
    if (!driver) FailWith(kEngUnknownDriver, kContextDriver, TextArgument(name));
    EngineDriverDescription d{};
    CopyText(d.name, driver->name, sizeof d.name);
    CopyText(d.description, driver->description, sizeof d.description);
    d.category = driver->category;
    CopyText(d.databaseType, driver->databaseType, sizeof d.databaseType);
    d.loginNeeded = driver->loginNeeded;
    *description = d;
  });
}

ENGINE_API ENGResult EngineOpenDriverListCursor(ENGHandle *list) {
  return Guarded([&] {
    Require(list);
    Config();
    *list = OpenList([](ListCursor &l) {
      int count = 0;
      const DriverEntry *drivers = Drivers(count);
      for (int i = 0; i < count; ++i) {
        EngineDriverListRecord r{};
        CopyText(r.name, drivers[i].name, sizeof r.name);
        l.Append(r);
      }
    });
  });
}

ENGINE_API ENGResult EngineOpenDatabaseAliasListCursor(ENGHandle *list) {
  return Guarded([&] {
    Require(list);
    std::vector<std::string> aliases = Config().Aliases();
    *list = OpenList([&](ListCursor &l) {
      l.recordSize = sizeof(EngineDatabaseDescription);
      for (const auto &alias : aliases) l.Append(DescribeAlias(alias));
    });
  });
}

ENGINE_API ENGResult EngineOpenConfigurationEntry(uint32_t, const char *root, const char *name, const char *group,
                                                  char *path) {
  return Guarded([&] {
    Require(path);
    std::string full = "\\" + TextArgument(root) + "\\" + TextArgument(name) + "\\" + TextArgument(group);
    if (full.size() >= kPathRoom || !Config().Group(full)) FailWith(kEngFileNotFound, kContextObject, full);
    CopyText(path, UpperAscii(full), kPathRoom);
  });
}

ENGINE_API ENGResult EngineReadConfigurationEntry(uint32_t, const char *path, uint16_t *count,
                                                  EngineFieldDescriptor *descriptors, char *values) {
  return Guarded([&] {
    Require(count);
    Require(descriptors);
    Require(values);
    const ConfigGroup *group = Config().Group(TextArgument(path));
    if (!group) FailWith(kEngFileNotFound, kContextObject, TextArgument(path));
    if (group->entries.size() > size_t(kConfigEntriesMax)) Fail(kEngBufferTooSmall);
    size_t used = 0;
    for (const auto &entry : group->entries) used += entry.second.size() + 1;
    if (used > size_t(kConfigValuesBytes)) Fail(kEngBufferTooSmall);
    used = 0;
    uint16_t n = 0;
    for (const auto &[entryName, value] : group->entries) {
      EngineFieldDescriptor d{};
      d.number = uint16_t(n + 1);
      CopyText(d.name, entryName, sizeof d.name);
      d.offset = uint16_t(used);
      d.length = uint16_t(value.size() + 1);
      std::memcpy(values + used, value.c_str(), value.size() + 1);
      used += value.size() + 1;
      descriptors[n++] = d;
    }
    *count = n;
  });
}
