// Operations that belong to Paradox tables alone: the language driver a
// table's header names, read without opening a cursor, and the lists of a
// table's validity checks and integrity links, and a session's exclusive
// hold on a table.
#include <strings.h>

#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/block_cache.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/file_registry.h"
#include "platform/engine/src/paradox/paradox_checks.h"
#include "platform/engine/src/paradox/paradox_table.h"
#include "platform/engine/src/table_files.h"
#include "platform/engine/src/path_map.h"

// Serves calls that make sense for Paradox tables: naming a table's language driver from its
// header, listing validity checks and integrity links, fetching one link through an open cursor,
// and claiming or releasing a table for the session. Tables given by name are resolved to a Linux
// path first, against the database's directory. A claim is an open exclusive table kept in the
// current session's claimedTables under that path, so a release must resolve to the same path to
// find it.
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
    // The extension is added unless the last separator found is a dot. So C:\a.b\orders ends its
    // search at the backslash and becomes orders.DB, while orders.db stays as it is.
    if (dot == std::string::npos || name[dot] != '.') name += ".DB";
    std::shared_ptr<SharedFile> file = FileRegistry::Open(LinuxFilePath(name, db.directory, true), false);
    // At most the first 64 KB are read, and less for a shorter file. The parser is given the full
    // file size as well as the length of this head.
    std::vector<uint8_t> head(std::min<uint64_t>(file->Cache().Size(), 0x10000));
    file->Cache().Read(0, head.data(), head.size());
    PxHeader h = ParsePxHeader(head.data(), head.size(), file->Cache().Size());
    CopyText(languageDriver, ParadoxTable::LanguageDriverName(h), 32);
  });
}

namespace {

// A list of a table's records of one kind: a Paradox table's from its
// .VAL, none for Koral tables.
void OpenTableList(ENGHandle database, const char *table, const char *driverType, ENGHandle *list,
                   ENGHandle (*paradox)(const std::string &), size_t recordSize) {
  Require(list);
  const Database &db = DatabaseOf(database);
  if (db.type != "STANDARD") Fail(kEngNotApplicable, "Checks and links of server tables: not implemented yet.");
  std::string file = TableFile(db, TextArgument(table), TextArgument(driverType));
  std::string path = LinuxFilePath(file, db.directory, true);
  // The Paradox opener builds its own list, so recordSize matters just for the empty list made
  // below for other tables.
  if (IsParadoxTableName(file, TextArgument(driverType))) {
    *list = paradox(path);
    return;
  }
  *list = OpenList([&](ListCursor &l) { l.recordSize = recordSize; });
}

}  // namespace

ENGINE_API ENGResult EngineOpenValidityCheckListCursor(ENGHandle database, const char *table, const char *driverType,
                                                       ENGHandle *list) {
  return Guarded([&] {
    OpenTableList(database, table, driverType, list, ParadoxOpenValidityList, sizeof(EngineValidityCheck));
  });
}

ENGINE_API ENGResult EngineOpenReferentialIntegrityListCursor(ENGHandle database, const char *table,
                                                              const char *driverType, ENGHandle *list) {
  return Guarded([&] {
    OpenTableList(database, table, driverType, list, ParadoxOpenLinkList, sizeof(EngineReferentialIntegrity));
  });
}

ENGINE_API ENGResult EngineOrdinal1098(ENGHandle cursor, uint16_t link, EngineReferentialIntegrity *record) {
  return Guarded([&] {
    Require(record);
    if (!IsParadoxCursor(cursor)) Fail(kEngNotApplicable, "Only Paradox tables have integrity links.");
    const auto &links = ParadoxCursorOf(cursor).table->Validity().links;
    // Links are numbered from 1: with three links, 3 selects links[2], while 0 and 4 are refused.
    if (link == 0 || link > links.size()) Fail(kEngNotApplicable, "No integrity link " + std::to_string(link) + ".");
    *record = links[link - 1];
  });
}

namespace {

// Gives claim and release the same key for a table. The file must exist, for a release as well as
// for a claim.
std::string ParadoxPath(ENGHandle database, const char *table, const char *driverType) {
  const Database &db = DatabaseOf(database);
  std::string file = TableFile(db, TextArgument(table), TextArgument(driverType));
  if (!IsParadoxTableName(file, TextArgument(driverType))) Fail(kEngNotApplicable, "Only Paradox tables are claimed.");
  return LinuxFilePath(file, db.directory, true);
}

}  // namespace

ENGINE_API ENGResult EngineClaimParadoxTable(ENGHandle database, const char *table, const char *driverType) {
  return Guarded([&] {
    ParadoxOpenRequest r;
    r.linuxPath = ParadoxPath(database, table, driverType);
    r.exclusive = true;
    r.waitMs = LockWaitMs();
    r.passwords = CurrentSession().passwords;
    auto &claims = CurrentSession().claimedTables;
    // Claims are not counted. A second claim succeeds without opening the table again, and one
    // release ends the hold.
    if (claims.count(r.linuxPath)) return;
    claims[r.linuxPath] = ParadoxTable::Open(r);
  });
}

ENGINE_API ENGResult EngineReleaseParadoxTable(ENGHandle database, const char *table, const char *driverType) {
  return Guarded([&] {
    auto &claims = CurrentSession().claimedTables;
    // Erasing the entry gives up the session's hold on the table; a zero count means this session
    // had no claim under that path.
    if (!claims.erase(ParadoxPath(database, table, driverType))) Fail(kEngNotApplicable, "The table was not claimed.");
  });
}
