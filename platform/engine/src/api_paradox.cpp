// Operations that belong to Paradox tables alone: the language driver a
// table's header names, read without opening a cursor.
#include <strings.h>

#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/block_cache.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/file_registry.h"
#include "platform/engine/src/paradox/paradox_table.h"
#include "platform/engine/src/path_map.h"

ENGINE_API ENGResult EngineOrdinal832(const char *driverType, const char *table, char *languageDriver) {
  return Guarded([&] {
    Require(languageDriver);
    std::string driver = TextArgument(driverType);
    if (!driver.empty() && strcasecmp(driver.c_str(), "PARADOX") != 0)
      FailWith(kEngNotApplicable, kContextDriver, driver, "Only Paradox tables name a language driver this way.");
    Session &s = CurrentSession();
    const Database &db = Engine().handles.As<Database>(s.standardDatabase);
    std::string name = TextArgument(table);
    size_t dot = name.find_last_of(".\\/:");
    if (dot == std::string::npos || name[dot] != '.') name += ".DB";
    std::shared_ptr<SharedFile> file = FileRegistry::Open(LinuxFilePath(name, db.directory, true), false);
    std::vector<uint8_t> head(std::min<uint64_t>(file->Cache().Size(), 0x10000));
    file->Cache().Read(0, head.data(), head.size());
    PxHeader h = ParsePxHeader(head.data(), head.size(), file->Cache().Size());
    CopyText(languageDriver, ParadoxTable::LanguageDriverName(h), 32);
  });
}
