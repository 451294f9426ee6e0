// The security-system object over the engine's security operations, the
// security database located at start-up, and what a session's logon may do.
// Engine failures come back as false (or the code); nothing here raises.
// Texts go to the engine in its character set and come back converted.
#include "data/engine/dbf_security_system.h"

#include <algorithm>
#include <cstring>

#include "data/engine/engine_charset.h"
#include "data/engine/security_calls.h"
#include "data/engine/work_area_context.h"
#include "foundation/locale.h"
#include "platform/win32/kernel/file_management.h"

namespace {

// The engine's answer to an administrator password that is not the one.
constexpr uint16_t kAdministratorPasswordWrong = 0x2B32;
constexpr uint16_t kNoSuchUser = 0x2204;

template <size_t N>
void CopyField(char (&destination)[N], const char *source, size_t size) {
  std::memset(destination, 0, N);
  std::strncpy(destination, source, std::min(N, size) - 1);
}

EngineSystemUser EngineUserOf(const DbSystemUser &user) {
  EngineSystemUser record{};
  CopyField(record.fullName, user.fullName, sizeof user.fullName);
  CopyField(record.user, user.user, sizeof user.user);
  CopyField(record.group, user.group, sizeof user.group);
  CopyField(record.password, user.password, sizeof user.password);
  record.accessLevel = user.accessLevel;
  return record;
}

}  // namespace

CDbSystem::CDbSystem(const std::string &systemPath) : m_systemPath(systemPath) {
  if (GetFileAttributesA(systemPath.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  m_available = Open(nullptr) == 0;
}

CDbSystem::~CDbSystem() {
  m_refCount = kCountDuringCleanup;
  ReleaseSystemHandle();
}

uint16_t CDbSystem::Open(const char *password) {
  ENGHandle handle = 0;
  const uint16_t result = OpenSystemWithCharset(m_systemPath.c_str(), password, &handle);
  m_busy = result != 0 && result != kAdministratorPasswordWrong;
  if (result == 0) m_handle = handle;
  return result;
}

int32_t CDbSystem::ReadUser(DbSystemUser &user) {
  if (!m_handle) return 0;
  for (;;) {
    EngineSystemUser record{};
    const uint16_t number = static_cast<uint16_t>(m_userCounter);
    const uint16_t result = GetUserWithCharset(m_handle, number, record);
    if (result == kNoSuchUser) {
      // Numbers may have gaps; the engine says where the list ends.
      if (++m_userCounter <= 0) return 0;
      continue;
    }
    if (result != 0) return 0;
    CopyField(user.fullName, record.fullName, sizeof record.fullName);
    CopyField(user.user, record.user, sizeof record.user);
    CopyField(user.group, record.group, sizeof record.group);
    CopyField(user.password, record.password, sizeof record.password);
    user.accessLevel = record.accessLevel;
    return 1;
  }
}

int32_t CDbSystem::FirstUser(DbSystemUser &user) {
  m_userCounter = 1;
  return ReadUser(user);
}

int32_t CDbSystem::NextUser(DbSystemUser &user) {
  ++m_userCounter;
  return ReadUser(user);
}

int32_t CDbSystem::AddUser(const DbSystemUser &user) {
  if (!m_handle) return 0;
  return PutUserWithCharset(m_handle, EngineUserOf(user)) == 0;
}

int32_t CDbSystem::UpdateUserWith(const DbSystemUser &user, uint16_t flag) {
  if (!m_handle) return 0;
  return UpdateUserWithCharset(m_handle, EngineUserOf(user), flag) == 0;
}

int32_t CDbSystem::UpdateUser(const DbSystemUser &user) { return UpdateUserWith(user, 1); }

int32_t CDbSystem::UpdateUserNoFlag(const DbSystemUser &user) { return UpdateUserWith(user, 0); }

// The engine checks a logon against the session's security database, so no
// handle is needed: a database that answers an open with "logon required"
// gives none, and its logon must still be checked.
int32_t CDbSystem::CheckUserLogon(const DbSystemUser &user) {
  const EngineSystemUser record = EngineUserOf(user);
  return CheckLogonWithCharset(record.group, record.user, record.password) == 0;
}

int32_t CDbSystem::DeleteUser(const DbSystemUser &user) {
  if (!m_handle) return 0;
  return DeleteUserWithCharset(m_handle, EngineUserOf(user)) == 0;
}

int32_t CDbSystem::OpenAsAdministrator(const char *password) {
  ReleaseSystemHandle();
  return Open(password ? password : "") == 0;
}

int32_t CDbSystem::CreateDatabaseSystem(const char *password) {
  if (CreateSystemWithCharset(m_systemPath.c_str(), password ? password : "", 1) != 0) return 0;
  m_available = OpenAsAdministrator(password);
  return m_available;
}

int32_t CDbSystem::GetLogonRequired() {
  if (!m_handle) return 0;
  uint16_t value = 0;
  return CallEngine(389, m_handle, &value) == 0 && value != 0;
}

int32_t CDbSystem::SetLogonRequired(uint16_t flag) {
  return m_handle && CallEngine(388, m_handle, static_cast<uint16_t>(flag != 0)) == 0;
}

void CDbSystem::SetSessionLogon(const DbSystemUser &user) {
  const CWorkAreaContext &context = CurrentContext();
  SetSessionLogonText(context, kPropSessionLogonGroup, user.group);
  SetSessionLogonText(context, kPropSessionLogonUser, user.user);
  SetSessionLogonText(context, kPropSessionLogonPassword, user.password);
}

uint16_t CDbSystem::ClearSessionLogon() {
  ENGHandle session = 0;
  uint16_t result = EngineGetCurrentSession(&session);
  for (uint32_t property : {kPropSessionLogonGroup, kPropSessionLogonUser, kPropSessionLogonPassword})
    if (result == 0) result = EngineSetProperty(session, property, reinterpret_cast<uintptr_t>(""));
  return result;
}

uint16_t CDbSystem::ReleaseSystemHandle() {
  if (!m_handle) return 0;
  const uint16_t result = CallEngine(392, m_handle);
  m_handle = 0;
  return result;
}

int32_t CDbSystem::Reopen() {
  ReleaseSystemHandle();
  return Open(nullptr) == 0;
}

CDbSystem *NewDbSystem(const std::string &systemPath) { return new CDbSystem(systemPath); }

namespace {
std::string dbSystemPath;
}  // namespace

CDbSystem *NewDbSystem() { return new CDbSystem(dbSystemPath); }

const std::string &DbSystemPath() { return dbSystemPath; }

bool DbSystemFileExists() {
  return !dbSystemPath.empty() && GetFileAttributesA(dbSystemPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void SetDbSystemPath(const std::string &path) {
  dbSystemPath = path;
  ApplySystemTablePath(GetSessionContext(0));
}

void ApplySystemTablePath(const CWorkAreaContext &context) {
  if (dbSystemPath.empty() || !context.engineSession) return;
  char path[kEngineNameLength] = {};
  std::strncpy(path, dbSystemPath.c_str(), sizeof path - 1);
  LocaleNativeToAnsi(path);
  LocaleAnsiToOem(path);
  EngineSetProperty(context.engineSession, kPropSessionSystemPath, reinterpret_cast<uintptr_t>(path));
}

uint16_t GetSessionAccessLevel(const CWorkAreaContext &context) {
  if (!context.engineSession) return 0;
  // The engine answers a session's own logon from what it verified for it
  // while that session is current.
  ENGHandle current = 0;
  EngineGetCurrentSession(&current);
  EngineMakeSessionCurrent(context.engineSession);
  CDbSystem *system = NewDbSystem();
  uint16_t level = 0;
  if (system->GetHandle()) {
    // Number 0 asks the engine for the user whose logon the record carries.
    EngineSystemUser record{};
    std::string password = GetSessionLogonText(context, kPropSessionLogonPassword);
    const std::string user = GetSessionLogonText(context, kPropSessionLogonUser);
    const std::string group = GetSessionLogonText(context, kPropSessionLogonGroup);
    // Texts that do not fit the record are no logon, never a cut one.
    if (!user.empty() && user.size() < sizeof record.user && group.size() < sizeof record.group &&
        password.size() < sizeof record.password) {
      CopyField(record.user, user.c_str(), sizeof record.user);
      CopyField(record.group, group.c_str(), sizeof record.group);
      CopyField(record.password, password.c_str(), sizeof record.password);
      if (GetUserWithCharset(system->GetHandle(), 0, record) == 0) level = record.accessLevel;
    }
    explicit_bzero(record.password, sizeof record.password);
    explicit_bzero(password.data(), password.size());
  }
  system->Release();
  EngineMakeSessionCurrent(current);
  return level;
}
