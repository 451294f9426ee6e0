// `CDbSystem`: the system's handle on the engine's security system kept in
// the system database "DBSYSTEM.DB": it enumerates and edits users, logs a
// user on for the session and tells whether a logon is required. The
// security dialogs and the session layer make one whenever they need it.
#pragma once

#include <cstdint>
#include <string>

#include "data/engine/engine_calls.h"
#include "foundation/interface_ids.h"
#include "platform/engine/include/corda/records.h"
#include "platform/mfc/supports.h"

struct CWorkAreaContext;

// The user record the dialogs pass (69 bytes).
struct DbSystemUser {
  char user[9];
  char group[9];
  char password[17];
  char fullName[32];
  uint16_t accessLevel;
};

class CDbSystem : public CSupports {
 public:
  // Opens the security system on the system database, for user access,
  // when that file exists.
  explicit CDbSystem(const std::string &systemPath);
  ~CDbSystem() override;
  void *GetInterface(int id) override { return id == IID_IDbSystem ? this : nullptr; }

  // Users need administrator access; passwords never come back.
  int32_t FirstUser(DbSystemUser &user);
  int32_t NextUser(DbSystemUser &user);
  int32_t AddUser(const DbSystemUser &user);
  // Rewrites the user of the record's name; an empty password keeps the
  // one the user has.
  int32_t UpdateUser(const DbSystemUser &user);
  int32_t UpdateUserNoFlag(const DbSystemUser &user);
  int32_t DeleteUser(const DbSystemUser &user);
  int32_t CheckUserLogon(const DbSystemUser &user);
  // Administrator access with this password, in place of the access held.
  // Nothing keeps the password: the handle is the access.
  int32_t OpenAsAdministrator(const char *password);
  // A new security database with this administrator password, opened with
  // administrator access.
  int32_t CreateDatabaseSystem(const char *password);
  int32_t IsAvailable() const { return m_available; }
  // Whether the program asks for a user logon when it starts; 0 when the
  // security database is not open.
  int32_t GetLogonRequired();
  int32_t SetLogonRequired(uint16_t flag);
  // The logon of the current session's context (group, user, password).
  void SetSessionLogon(const DbSystemUser &user);
  uint16_t ClearSessionLogon();
  ENGHandle GetHandle() const { return m_handle; }
  uint16_t ReleaseSystemHandle();
  // User access again; true when the open succeeded.
  int32_t Reopen();
  // Whether the last open failed for another reason than a wrong
  // administrator password (the file cannot be used at the moment).
  bool IsBusy() const { return m_busy; }

 private:
  uint16_t Open(const char *password);
  int32_t ReadUser(DbSystemUser &user);
  int32_t UpdateUserWith(const DbSystemUser &user, uint16_t flag);

  std::string m_systemPath;
  ENGHandle m_handle = 0;
  int16_t m_userCounter = 0;
  int32_t m_available = 0;
  bool m_busy = false;
};

// A new security-system object with one reference for the caller, over the
// given file or the one located at start-up.
CDbSystem *NewDbSystem(const std::string &systemPath);
CDbSystem *NewDbSystem();

// The full path of "DBSYSTEM.DB" located at start-up ("" before).
const std::string &DbSystemPath();
// Whether a security database was located and its file is there.
bool DbSystemFileExists();
// Keeps the located path and hands it to the default session; sessions made
// later take it when they start.
void SetDbSystemPath(const std::string &path);
// Names the located security database to the context's engine session.
void ApplySystemTablePath(const CWorkAreaContext &context);
// The access level of the user logged on to the context's session, 0 when
// nobody is or the security system is not available.
uint16_t GetSessionAccessLevel(const CWorkAreaContext &context);

