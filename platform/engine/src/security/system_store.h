// DBSYSTEM.DB, the security database: an SQLite file holding the users
// (number, name, group, full name, access level, salted scrypt verifier and
// a copy of the group key wrapped with the user's password key), the groups
// (their keys wrapped with the administrator's password key), the
// administrator's verifier and the system value. No password and no
// unwrapped key is ever stored; no operation here returns a password.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/src/security/crypto.h"

struct sqlite3;

struct SystemUser {
  uint16_t number = 0;
  std::string name, group, fullName;
  uint16_t level = 8;  // 1 (most privileged) to 8
};

// A verified logon: the user and the key of the user's group.
struct VerifiedUser {
  SystemUser user;
  Bytes groupKey;
};

class SystemStore {
 public:
  // A new security database with its administrator password
  // (kEngTableExists when the file exists).
  static void Create(const std::string &linuxPath, const std::string &adminPassword);
  // Opens an existing one (kEngFileNotFound). With the administrator's
  // password the store has administrator access (kEngAdminLogonRequired when
  // the password is wrong); without, user access.
  static std::unique_ptr<SystemStore> Open(const std::string &linuxPath, const std::string *adminPassword);
  ~SystemStore();

  bool Administrator() const { return !adminKey_.empty(); }
  // Administrator access or kEngAdminLogonRequired.
  void RequireAdministrator() const;

  std::optional<SystemUser> UserByNumber(uint16_t number);
  // The highest number any user has (0 with none), so that a walk over the
  // numbers, which may have gaps, knows where the list ends.
  uint16_t HighestUserNumber();
  // Adds a user (kEngTableExists when the name is taken); the user's group
  // is made when it is new.
  void AddUser(const SystemUser &user, const std::string &password);
  // Changes the user of that name (kEngRecordGone when there is none); with
  // a password (not empty) the password too.
  void UpdateUser(const SystemUser &user, const std::string &password);
  // Removes the user of that name (kEngRecordGone when there is none). The
  // group stays with its key: tables protected for it must stay readable.
  void DeleteUser(const std::string &name);
  // The user and the group key when group, user and password form a logon.
  std::optional<VerifiedUser> Verify(const std::string &group, const std::string &user, const std::string &password);
  // Administrator access: the key of a group (kEngNoRight when it has no user).
  Bytes GroupKey(const std::string &group);

  // The system value: whether the program asks for a user logon when it
  // starts (1) or not (0).
  uint16_t SystemValue();
  void SetSystemValue(uint16_t value);

 private:
  // The group's key; a group not yet known is made with a new random key.
  Bytes KeyOfGroupMadeIfNew(const std::string &group);
  explicit SystemStore(sqlite3 *db) : db_(db) {}
  Bytes NewVerifierAndWrap(const std::string &name, const std::string &group, const std::string &password,
                           const Bytes &groupKey, Bytes &salt, Bytes &verifier);
  void CheckPasswordLength(const std::string &password);

  sqlite3 *db_;
  Bytes adminKey_;  // the administrator's key-encryption key, in memory only
};

// Names of users and groups compare without regard to case: kept upper-cased.
std::string SecurityName(const std::string &text);
