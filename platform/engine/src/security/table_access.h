// What the current session's logon may do with a protected Koral table: the
// check made when the table opens (a logon that verifies against the
// security database, the table's group, the read level), the rights kept for
// the open table, and the ciphers of the family's files.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/block_cache.h"
#include "platform/engine/src/security/crypto.h"
#include "platform/engine/src/security/system_store.h"

struct DbfHeader;

// The files of a protected family, each with its own tweak space.
enum ProtectedFileKind : uint8_t { kProtectedTable = 1, kProtectedMemo = 2, kProtectedNdx = 3, kProtectedMdx = 4 };

class TableAccess {
 public:
  TableAccess(bool update, bool extend, bool remove, std::vector<uint8_t> fieldRights, Bytes dataKey,
              uint64_t headerLength);
  ~TableAccess();

  bool MayUpdate() const { return update_; }
  bool MayExtend() const { return extend_; }
  bool MayDelete() const { return remove_; }
  // The stored right (31, 1 or 0) of table field i (from 0).
  uint8_t FieldRight(size_t i) const { return i < fieldRights_.size() ? fieldRights_[i] : 0; }
  bool Hidden(size_t i) const { return FieldRight(i) == 0; }
  bool Writable(size_t i) const { return FieldRight(i) == 31; }
  // The cursor's rights word: 1 read, 2 update, 4 extend, 8 delete, 16 every
  // field fully writable (31: every right).
  uint16_t RightsWord() const;
  std::shared_ptr<const FileCipher> Cipher(ProtectedFileKind kind) const;

 private:
  bool update_, extend_, remove_;
  std::vector<uint8_t> fieldRights_;
  Bytes dataKey_;
  uint64_t headerLength_;
};

// Blanks the fields the session may not see in a record handed out.
void BlankHiddenFields(const TableAccess &access, const DbfHeader &header, uint8_t *record);
// Checks a record about to be written over the stored one (null: a new
// record) and fixes it up: hidden fields keep their stored value (a new
// record gets them blank); a changed read-only field is kEngFieldReadOnly; a
// change of the deletion mark needs the delete right, a change of the fields
// (or a new record) the update (extend) right, else kEngNoRight.
void CheckRecordWrite(const TableAccess &access, const DbfHeader &header, const uint8_t *stored, uint8_t *record);

// The session's access (0: the current session's) to the table whose header
// bytes these are, or null when it is not protected. Without a logon that verifies, the
// host's logon callback (type 24) is asked once; its answer becomes the
// session's logon when it verifies. Refusals: kEngProtectedTableNoLogon (no
// verified logon), kEngNoRight (another group, or a read level the user's
// level does not reach).
std::shared_ptr<const TableAccess> AuthoriseTable(const uint8_t *header, size_t length, const DbfHeader &parsed,
                                                  ENGHandle session);

// The user whose logon these texts form in the store at that (Linux) path,
// or none. The current session's verified logon answers for its own texts
// and security database without a second password derivation; any other
// logon is verified against the store.
std::optional<SystemUser> LogonUser(SystemStore &store, const std::string &storePath, const std::string &group,
                                    const std::string &user, const std::string &password);
