// The security system's operations: the security database (382-389, 392,
// 393)
// and table rights (390, 391). Handles of kind SecuritySystem hold an open
// store with user or administrator access.
#include <cstring>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/path_map.h"
#include "platform/engine/src/security/system_store.h"
#include "platform/engine/src/security/table_access.h"
#include "platform/engine/src/security/table_rights.h"
#include "platform/engine/src/table_files.h"

namespace {

// Exports the C entry points that administer a security database and the rights of protected
// tables. Each one runs its body under Guarded, turns fixed-size C records into strings and
// SystemUser values, and leaves the rules about users and keys to SystemStore. EngineOrdinal383
// opens a database and puts its store behind a handle; the calls that take a handle find the store
// again through SystemOf, and the password given at opening decides whether administrator
// operations succeed. Relative file names are resolved against the directory of the session's
// standard database.
class SecuritySystem : public EngineObject {
 public:
  static constexpr HandleKind kKind = HandleKind::SecuritySystem;
  HandleKind Kind() const override { return kKind; }
  std::unique_ptr<SystemStore> store;
  std::string path;  // the store's Linux path
};

std::string StandardDirectory() {
  return Engine().handles.As<Database>(CurrentSession().standardDatabase).directory;
}

// mustExist is false only for creation; an empty name is refused before any path is built.
std::string SystemFile(const char *path, bool mustExist) {
  std::string name = TextArgument(path);
  if (name.empty()) FailWith(kEngFileNotFound, kContextFile, name, "The security database has no name.");
  return LinuxFilePath(name, StandardDirectory(), mustExist);
}

SecuritySystem &SystemOf(ENGHandle handle) {
  CurrentSession();
  return Engine().handles.As<SecuritySystem>(handle);
}

// The store is dereferenced unchecked because EngineOrdinal383 adds the object to the handle table
// only after SystemStore::Open has returned one.
SystemStore &StoreOf(ENGHandle handle) { return *SystemOf(handle).store; }

// A record field that is filled to its last byte has no NUL, so the scan stops at the field's
// size: 8 characters in an 8-byte field come back as all 8.
std::string Text(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }

// The password is left out on purpose: SystemUser has no place for it, and callers pass it to the
// store separately.
SystemUser UserOf(const EngineSystemUser &r) {
  SystemUser u;
  u.number = r.number;
  u.name = Text(r.user, sizeof r.user);
  u.group = Text(r.group, sizeof r.group);
  u.fullName = Text(r.fullName, sizeof r.fullName);
  u.level = r.accessLevel;
  return u;
}

std::string TablePath(const char *table) {
  const Database &db = Engine().handles.As<Database>(CurrentSession().standardDatabase);
  return LinuxFilePath(TableFile(db, TextArgument(table), "KORAL"), db.directory, true);
}

}  // namespace

ENGINE_API ENGResult EngineOrdinal382(const char *systemPath, const char *adminPassword, uint16_t flag) {
  return Guarded([&] {
    if (flag != 1) Fail(kEngNotApplicable, "The security database is created with flag 1.");
    SystemStore::Create(SystemFile(systemPath, false), TextArgument(adminPassword));
  });
}

ENGINE_API ENGResult EngineOrdinal383(const char *systemPath, const char *adminPassword, ENGHandle *system) {
  return Guarded([&] {
    Require(system);
    std::string password = TextArgument(adminPassword);
    auto s = std::make_unique<SecuritySystem>();
    s->path = SystemFile(systemPath, true);
    // The pointer decides the access, not the text: a null password opens with user access, while
    // an empty string is still checked as an administrator password.
    s->store = SystemStore::Open(s->path, adminPassword ? &password : nullptr);
    s->owner = Engine().currentSession;
    *system = Engine().handles.Add(std::move(s));
  });
}

ENGINE_API ENGResult EngineOrdinal384(const char *group, const char *user, const char *password) {
  return Guarded([&] {
    Session &s = CurrentSession();
    if (s.systemPath.empty()) Fail(kEngLogonFailed, "The session names no security database.");
    std::string path = LinuxFilePath(s.systemPath, StandardDirectory(), true);
    // Opened without the administrator password, since Verify needs only what the user's own row
    // holds. The temporary store closes again at the end of the statement, and the group key that
    // Verify returns is dropped.
    if (!SystemStore::Open(path, nullptr)->Verify(TextArgument(group), TextArgument(user), TextArgument(password)))
      FailWith(kEngLogonFailed, kContextUser, TextArgument(user));
  });
}

ENGINE_API ENGResult EngineOrdinal385(ENGHandle system, const EngineSystemUser *user, uint16_t flag) {
  return Guarded([&] {
    Require(user);
    SystemStore &store = StoreOf(system);
    // An empty password tells UpdateUser to keep the present one, so with any flag but 1 the
    // record's password field is ignored.
    store.UpdateUser(UserOf(*user), flag == 1 ? Text(user->password, sizeof user->password) : std::string());
  });
}

ENGINE_API ENGResult EngineGetEngineSystemUserRecord(ENGHandle system, uint16_t number, EngineSystemUser *user) {
  return Guarded([&] {
    Require(user);
    std::optional<SystemUser> u;
    if (number == 0) {
      // Number 0 asks for the user whose logon the record carries; the
      // password proves it, so user access may ask.
      SecuritySystem &s = SystemOf(system);
      u = LogonUser(*s.store, s.path, Text(user->group, sizeof user->group), Text(user->user, sizeof user->user),
                    Text(user->password, sizeof user->password));
      // Cleared before the result is looked at, so a failed logon does not leave the password in
      // the caller's record either.
      std::memset(user->password, 0, sizeof user->password);
      if (!u) FailWith(kEngLogonFailed, kContextUser, Text(user->user, sizeof user->user));
    } else {
      // With users 1, 2 and 5, number 3 answers kEngRecordGone and number 6 answers
      // kEngEndOfCursor. Both lookups need administrator access.
      SystemStore &store = StoreOf(system);
      u = store.UserByNumber(number);
      // A gap answers "gone" so a walk goes on; past the last user the walk
      // must end, or it would ask for every number up to the largest one.
      if (!u && number > store.HighestUserNumber()) Fail(kEngEndOfCursor, "No user follows that number.");
      if (!u) Fail(kEngRecordGone, "No user has that number.");
    }
    // Built in a zeroed local record, so the caller gets no password back and no stale bytes
    // behind shorter names.
    EngineSystemUser r{};
    r.number = u->number;
    CopyText(r.fullName, u->fullName, sizeof r.fullName);
    CopyText(r.user, u->name, sizeof r.user);
    CopyText(r.group, u->group, sizeof r.group);
    r.accessLevel = u->level;
    *user = r;
  });
}

ENGINE_API ENGResult EnginePutEngineSystemUserRecord(ENGHandle system, const EngineSystemUser *user) {
  return Guarded([&] {
    Require(user);
    StoreOf(system).AddUser(UserOf(*user), Text(user->password, sizeof user->password));
  });
}

ENGINE_API ENGResult EngineDeleteEngineSystemUser(ENGHandle system, const EngineSystemUser *user) {
  return Guarded([&] {
    Require(user);
    // Only the user name selects the row; the record's number and group are not compared.
    StoreOf(system).DeleteUser(Text(user->user, sizeof user->user));
  });
}

ENGINE_API ENGResult EngineOrdinal388(ENGHandle system, uint16_t value) {
  return Guarded([&] { StoreOf(system).SetSystemValue(value); });
}

ENGINE_API ENGResult EngineOrdinal389(ENGHandle system, uint16_t *value) {
  return Guarded([&] {
    Require(value);
    *value = StoreOf(system).SystemValue();
  });
}

ENGINE_API ENGResult EngineOrdinal390(ENGHandle system, const char *table, const EngineTableRights *rights) {
  return Guarded([&] {
    Require(rights);
    SystemStore &store = StoreOf(system);
    // Checked before the table is touched, so user access fails without opening any table file.
    store.RequireAdministrator();
    std::string path = TablePath(table);
    size_t fields = TableFieldCount(path);
    if (fields > kEngMaxRightsFields) Fail(kEngBadField, "A protected table has at most 255 fields.");
    ProtectionBlock b;
    b.group = Text(rights->group, 8);
    b.read = rights->readLevel, b.update = rights->updateLevel, b.extend = rights->extendLevel;
    b.remove = rights->deleteLevel;
    // All eight lists get the same length here, which BuildProtection relies on when it copies
    // them.
    for (auto &list : b.fieldRights) list.assign(fields, kFieldFull);
    // Each level's list has an entry per field; entries naming no field of
    // the table are skipped, and a field without one keeps full access.
    for (size_t i = 0; i < 8; ++i) {
      const EngineLevelRights &entry = rights->levels[i];
      if (!entry.fields) continue;
      // A level outside 1 to 8 falls back to the entry's position: the third entry with
      // accessLevel 0 sets level 3, while with accessLevel 5 it sets level 5.
      size_t level = entry.accessLevel >= 1 && entry.accessLevel <= 8 ? entry.accessLevel - 1u : i;
      for (size_t k = 0; k < fields; ++k) {
        // The array carries no count of its own, so the caller must supply as many entries as the
        // table has fields. They may be in any order, as f.field and not k picks the slot.
        const EngineFieldRight &f = entry.fields[k];
        if (f.field < 1 || f.field > fields) continue;
        b.fieldRights[level][f.field - 1u] = f.right == kFieldNone       ? kFieldNone
                                              : f.right == kFieldReadOnly ? kFieldReadOnly
                                                                          : kFieldFull;
      }
    }
    WriteTableRights(path, std::move(b), store);
  });
}

ENGINE_API ENGResult EngineOrdinal391(ENGHandle system, const char *table, EngineTableRights *rights) {
  return Guarded([&] {
    Require(rights);
    // Called only to check the handle; reading the rights does not need administrator access.
    StoreOf(system);
    std::optional<ProtectionBlock> b = ReadTableRights(TablePath(table));
    if (!b) Fail(kEngNotApplicable, "The table is not protected.");
    if (b->fieldRights[0].size() > kEngMaxRightsFields) Fail(kEngBadField, "A protected table has at most 255 fields.");
    std::memset(rights->group, 0, sizeof rights->group);
    CopyText(rights->group, b->group, sizeof rights->group);
    rights->readLevel = b->read, rights->updateLevel = b->update, rights->extendLevel = b->extend;
    rights->deleteLevel = b->remove;
    for (size_t i = 0; i < 8; ++i) {
      EngineLevelRights &entry = rights->levels[i];
      entry.accessLevel = uint16_t(i + 1);
      // A null array means the caller wants only the levels. Otherwise it needs room for one entry
      // per field of the table.
      if (!entry.fields) continue;
      for (size_t k = 0; k < b->fieldRights[i].size(); ++k) entry.fields[k] = {uint16_t(k + 1), b->fieldRights[i][k], {}};
    }
  });
}

ENGINE_API ENGResult EngineReleaseEngineSystemHandle(ENGHandle system) {
  return Guarded([&] {
    // Looks the handle up as a SecuritySystem before removing it, so that this call is not used to
    // release a handle of another kind.
    StoreOf(system);
    Engine().handles.Remove(system);
  });
}
