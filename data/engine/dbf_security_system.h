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
  // Opens the security system on the system database when that file exists.
  explicit CDbSystem(const std::string &systemPath);
  ~CDbSystem() override;
  void *GetInterface(int id) override { return id == IID_IDbSystem ? this : nullptr; }

  int32_t FirstUser(DbSystemUser &user);
  int32_t NextUser(DbSystemUser &user);
  int32_t AddUser(const DbSystemUser &user);
  int32_t UpdateUser(const DbSystemUser &user);
  int32_t UpdateUserNoFlag(const DbSystemUser &user);
  int32_t CheckUserLogon(const DbSystemUser &user);
  int32_t Logon(const char *name);
  int32_t CreateSystem(const char *name);
  int32_t QueryAvailable() { return IsAvailable(); }
  uint16_t GetSystemValue();
  uint16_t SetSystemValue(uint16_t value);
  int32_t IsAvailable() const { return m_available; }
  // The logon of the current session's context (group, user, password).
  void SetSessionLogon(const DbSystemUser &user);
  uint16_t ClearSessionLogon();
  ENGHandle GetHandle() const { return m_handle; }
  uint16_t ReleaseSystemHandle();
  int32_t ReopenWithLastName();
  int32_t Reopen();
  int32_t IsLogonRequired() const { return m_logonRequired; }

 private:
  uint16_t Open(const char *name);
  int32_t ReadUser(DbSystemUser &user);
  int32_t UpdateUserWith(const DbSystemUser &user, uint16_t flag);

  std::string m_systemPath;
  ENGHandle m_handle = 0;
  std::string m_lastName;
  int16_t m_userCounter = 0;
  int32_t m_available = 0;
  int32_t m_logonRequired = 0;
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

