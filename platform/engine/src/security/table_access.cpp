// The open-time check of protected tables and the session's verified logon.
// A logon is verified once per session and remembered with the texts it was
// verified for, so that later opens cost no password derivation; changing
// any of the session's logon properties or its system path verifies again.
#include "platform/engine/src/security/table_access.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/engine/include/corda/records.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/dbf_header.h"
#include "platform/engine/src/path_map.h"
#include "platform/engine/src/security/protection_block.h"
#include "platform/engine/src/security/system_store.h"

namespace {

// Turns a protected table's header and the session's logon into a TableAccess, then applies that
// to records. AuthoriseTable reads the protection block, gets a user from VerifiedSessionUser,
// with AskHostForLogon as the fallback, and unwraps the table's data key with the key of the
// user's group. BlankHiddenFields then treats records going out and CheckRecordWrite those coming
// in, while Cipher supplies what the files are read and written with. The Session is the shared
// state: its logon texts decide whether the remembered verification still counts.
constexpr uint32_t kCallbackDbfLogon = 24;
constexpr uint32_t kAnswerFilled = 3;

// Remembered in the session: what was verified, and the result.
struct SessionLogon : VerifiedLogon {
  // Runs when the session drops or replaces its verified logon, so the unwrapped group key is
  // overwritten before its memory is released.
  ~SessionLogon() override { Wipe(verified.groupKey); }
  std::string systemPath, group, user, password;
  VerifiedUser verified;
};

// The text ends at the first NUL or, when it fills the array, at the array's end, so the host need
// not terminate a text of full width.
std::string Field(const char *text, size_t size) { return std::string(text, strnlen(text, size)); }

// The session's logon verified against its security database, or null.
const VerifiedUser *VerifiedSessionUser(Session &s) {
  if (s.logonUser.empty() || s.systemPath.empty()) return nullptr;
  // All four texts must match exactly; a change of letter case alone already causes a new
  // verification. The pointer returned belongs to the session and dangles once verifiedLogon is
  // reset, so callers use it at once and do not keep it.
  if (auto *known = static_cast<SessionLogon *>(s.verifiedLogon.get()))
    if (known->systemPath == s.systemPath && known->group == s.logonGroup && known->user == s.logonUser &&
        known->password == s.logonPassword)
      return &known->verified;
  // Dropped before the new attempt, so a logon that fails to verify leaves no older user behind to
  // answer for it.
  s.verifiedLogon.reset();
  const Database &standard = Engine().handles.As<Database>(s.standardDatabase);
  std::string path = LinuxFilePath(s.systemPath, standard.directory, false);
  if (::access(path.c_str(), F_OK) != 0) return nullptr;  // no security database: no logon verifies
  // Opened without the administrator's password, hence with user access. The temporary store lives
  // to the end of this statement; the result holds its own copy of the user and the group key.
  std::optional<VerifiedUser> v = SystemStore::Open(path, nullptr)->Verify(s.logonGroup, s.logonUser, s.logonPassword);
  if (!v) return nullptr;
  // Filled completely before the session takes it, so an exception on the way leaves the session
  // with no remembered logon rather than a partial one.
  auto logon = std::make_unique<SessionLogon>();
  logon->systemPath = s.systemPath, logon->group = s.logonGroup, logon->user = s.logonUser;
  logon->password = s.logonPassword;
  logon->verified = std::move(*v);
  s.verifiedLogon = std::move(logon);
  return &static_cast<SessionLogon *>(s.verifiedLogon.get())->verified;
}

// Asks the host for a logon; true when it filled one in.
bool AskHostForLogon(Session &s) {
  auto found = s.callbacks.find({0, kCallbackDbfLogon});
  if (found == s.callbacks.end() || !found->second.function) return false;
  EngineLogon logon{};
  // The host's own record is used only when it is large enough for an EngineLogon; otherwise the
  // callback fills the local one, and the fields are read from whichever was passed.
  auto *record = found->second.record && found->second.recordSize >= sizeof logon
                     ? static_cast<EngineLogon *>(found->second.record)
                     : &logon;
  std::memset(record, 0, sizeof logon);
  uint32_t answer = found->second.function(kCallbackDbfLogon, found->second.clientData, record);
  // Anything but the filled answer counts as a refusal: what the host may have written is cleared
  // and the session's logon texts stay as they were.
  if (answer != kAnswerFilled) {
    std::memset(record, 0, sizeof logon);
    return false;
  }
  s.logonUser = Field(record->user, sizeof record->user);
  s.logonGroup = Field(record->group, sizeof record->group);
  s.logonPassword = Field(record->password, sizeof record->password);
  // The host's buffer keeps no password once it has been read.
  std::memset(record->password, 0, sizeof record->password);
  return true;
}

}  // namespace

VerifiedLogon::~VerifiedLogon() = default;

std::optional<SystemUser> LogonUser(SystemStore &store, const std::string &storePath, const std::string &group,
                                    const std::string &user, const std::string &password) {
  Session &s = CurrentSession();
  // The shortcut needs both the same texts and the same database file, since equal names in
  // another security database are another logon. When the session's logon does not verify, the
  // store is asked after all.
  if (group == s.logonGroup && user == s.logonUser && password == s.logonPassword && !s.systemPath.empty() &&
      LinuxFilePath(s.systemPath, Engine().handles.As<Database>(s.standardDatabase).directory, false) == storePath)
    if (const VerifiedUser *known = VerifiedSessionUser(s)) return known->user;
  std::optional<VerifiedUser> v = store.Verify(group, user, password);
  if (!v) return std::nullopt;
  // Only the user is returned, so the group key that came with the verification is wiped here.
  Wipe(v->groupKey);
  return v->user;
}

TableAccess::TableAccess(bool update, bool extend, bool remove, std::vector<uint8_t> fieldRights, Bytes dataKey,
                         uint64_t headerLength)
    : update_(update), extend_(extend), remove_(remove), fieldRights_(std::move(fieldRights)),
      dataKey_(std::move(dataKey)), headerLength_(headerLength) {}

TableAccess::~TableAccess() { Wipe(dataKey_); }

// Reading is always set, because no TableAccess is handed out below the read level. For example,
// update and extend without delete, with every field full, give 1 + 2 + 4 + 16 = 23; one read-only
// field makes that 7.
uint16_t TableAccess::RightsWord() const {
  bool everyField = true;
  for (uint8_t r : fieldRights_) everyField = everyField && r == kFieldFull;
  return uint16_t(1 | (update_ ? 2 : 0) | (extend_ ? 4 : 0) | (remove_ ? 8 : 0) | (everyField ? 16 : 0));
}

// The second argument is the length of the clear prefix: the whole header for the table, so that
// it can be parsed before a key is known, and one cipher unit for the other files. EncryptedCopy
// writes files to the same layout.
std::shared_ptr<const FileCipher> TableAccess::Cipher(ProtectedFileKind kind) const {
  return std::make_shared<XtsFileCipher>(dataKey_, kind, kind == kProtectedTable ? headerLength_ : FileCipher::kUnit);
}

// A field beyond the end of the stored rights has right 0 and is therefore blanked too.
void BlankHiddenFields(const TableAccess &access, const DbfHeader &header, uint8_t *record) {
  for (size_t i = 0; i < header.fields.size(); ++i)
    if (access.Hidden(i)) std::memset(record + header.fields[i].offset, ' ', header.fields[i].length);
}

// Works in two stages: the loop repairs hidden fields and notes real changes, then the record-wide
// rights are checked. The record may already be altered when a refusal is raised, so a caller must
// not write it after a failure.
void CheckRecordWrite(const TableAccess &access, const DbfHeader &header, const uint8_t *stored, uint8_t *record) {
  if (!stored && !access.MayExtend()) Fail(kEngNoRight, "The user may not add records to this table.");
  bool fieldsChanged = false;
  for (size_t i = 0; i < header.fields.size(); ++i) {
    const DbfField &f = header.fields[i];
    uint8_t *value = record + f.offset;
    // Settled before the comparison, so the blanks a reader was given for a hidden field neither
    // overwrite the stored value nor count as a change.
    if (access.Hidden(i)) {
      if (stored) std::memcpy(value, stored + f.offset, f.length);
      else std::memset(value, ' ', f.length);
      continue;
    }
    // A new record has nothing to compare with, so a field counts as set when it holds a byte
    // other than space or NUL: a read-only field of blanks passes, one holding "0" is refused.
    bool changed = stored ? std::memcmp(value, stored + f.offset, f.length) != 0
                          : std::any_of(value, value + f.length, [](uint8_t b) { return b != ' ' && b != 0; });
    // The lock field is exempt, so writing it needs neither a writable field nor the update right.
    if (!changed || f.name == DbfHeader::kLockFieldName) continue;
    if (!access.Writable(i)) FailWith(kEngFieldReadOnly, kContextField, f.name);
    fieldsChanged = true;
  }
  if (!stored) return;
  if (fieldsChanged && !access.MayUpdate()) Fail(kEngNoRight, "The user may not change records of this table.");
  // Checked apart from the fields: a user with the delete right but no update right may flip the
  // mark as long as no field changes.
  if (record[0] != stored[0] && !access.MayDelete()) Fail(kEngNoRight, "The user may not delete records of this table.");
}

std::shared_ptr<const TableAccess> AuthoriseTable(const uint8_t *header, size_t length, const DbfHeader &parsed,
                                                  ENGHandle session) {
  std::optional<ProtectionBlock> block = ReadProtection(header, length, parsed);
  if (!block) return nullptr;
  Session &s = session ? Engine().handles.As<Session>(session) : CurrentSession();
  const VerifiedUser *user = VerifiedSessionUser(s);
  // The host is asked only after the session's own logon has failed, and its texts go through the
  // same verification.
  if (!user && AskHostForLogon(s)) user = VerifiedSessionUser(s);
  if (!user) Fail(kEngProtectedTableNoLogon);
  // Lower levels are more privileged, so a right set at 5 admits levels 1 to 5 and refuses 6.
  if (user->user.group != SecurityName(block->group) || user->user.level > block->read)
    FailWith(kEngNoRight, kContextUser, user->user.name, "The user " + user->user.name + " may not read this table.");
  Bytes key;
  // The block's associated data takes part in the unwrapping, so a block that no longer fits its
  // wrapped key is refused here before its rights are used.
  if (!Open(user->groupKey, block->wrappedKey, block->Associated(), key))
    Fail(kEngNotATableOfDriver, "The table's protection block is damaged or was changed.");
  uint16_t level = user->user.level;
  // Guards the index below, where level 1 selects entry 0 and level 8 entry 7. A level of 0 would
  // have passed the read check above.
  if (level < 1 || level > 8) Fail(kEngNotATableOfDriver, "The security database is damaged: a level is out of range.");
  return std::make_shared<TableAccess>(level <= block->update, level <= block->extend, level <= block->remove,
                                       block->fieldRights[level - 1], std::move(key), parsed.headerLength);
}
