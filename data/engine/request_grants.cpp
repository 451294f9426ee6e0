// The grants of served requests' logins: noted when the engine takes them,
// removed from the engine session when the request ends and given back for
// the same browser session's later requests.
#include "data/engine/request_grants.h"

#include <string.h>

#include <cstring>
#include <utility>

#include "data/engine/engine_charset.h"
#include "platform/engine/include/corda/properties.h"

namespace {

RequestGrants &NotedGrants() {
  static RequestGrants noted;
  return noted;
}

constexpr uint32_t kGrantLogonProperties[] = {kPropSessionLogonGroup, kPropSessionLogonUser,
                                              kPropSessionLogonPassword};

const std::string &GrantLogonText(const RequestGrant &grant, uint32_t property) {
  if (property == kPropSessionLogonGroup) return grant.group;
  return property == kPropSessionLogonUser ? grant.user : grant.password;
}

// Runs `call` with `session` current in the engine, the current one back
// afterwards.
template <typename Call>
uint16_t WithGrantSession(ENGHandle session, Call call) {
  ENGHandle previous = 0;
  EngineGetCurrentSession(&previous);
  uint16_t result = EngineMakeSessionCurrent(session);
  if (result == 0) result = call();
  if (previous) EngineMakeSessionCurrent(previous);
  return result;
}

// Whether the engine session still holds the logon: a logon the program set
// since then is not the request's to clear.
bool SessionHoldsGrantLogon(const RequestGrant &grant) {
  for (uint32_t property : kGrantLogonProperties) {
    char text[kEngineNameLength] = {};
    uint16_t length = 0;
    const bool same = EngineGetProperty(grant.session, property, text, sizeof text, &length) == 0 &&
                      GrantLogonText(grant, property) == text;
    explicit_bzero(text, sizeof text);
    if (!same) return false;
  }
  return true;
}

void WithdrawGrant(const RequestGrant &grant) {
  if (grant.logon) {
    if (!SessionHoldsGrantLogon(grant)) return;
    for (uint32_t property : kGrantLogonProperties)
      EngineSetProperty(grant.session, property, reinterpret_cast<uintptr_t>(""));
    return;
  }
  const DatabaseName oem(0, grant.password.c_str());
  if (oem.result == 0)
    WithGrantSession(grant.session, [&] { return EngineRemovePasswordFromCurrentSession(oem.Text()); });
}

void RenewGrant(const RequestGrant &grant) {
  if (grant.logon) {
    for (uint32_t property : kGrantLogonProperties)
      EngineSetProperty(grant.session, property, reinterpret_cast<uintptr_t>(GrantLogonText(grant, property).c_str()));
    return;
  }
  const DatabaseName oem(0, grant.password.c_str());
  if (oem.result == 0)
    WithGrantSession(grant.session, [&] { return EngineAddPasswordCurrentSession(oem.Text()); });
}

}  // namespace

RequestGrants::RequestGrants(RequestGrants &&other) noexcept : m_items(std::move(other.m_items)) {
  other.m_items.clear();
}

RequestGrants &RequestGrants::operator=(RequestGrants &&other) noexcept {
  if (this != &other) {
    Wipe();
    m_items = std::move(other.m_items);
    other.m_items.clear();
  }
  return *this;
}

RequestGrants::~RequestGrants() { Wipe(); }

void RequestGrants::Wipe() {
  for (RequestGrant &grant : m_items) explicit_bzero(grant.password.data(), grant.password.size());
  m_items.clear();
}

void NoteRequestPassword(ENGHandle session, const std::string &password) {
  NotedGrants().Items().push_back(RequestGrant{session, false, {}, {}, password});
}

void NoteRequestLogon(ENGHandle session, const char *group, const char *user, const char *password) {
  NotedGrants().Items().push_back(RequestGrant{session, true, group, user, password});
}

RequestGrants TakeRequestGrants() {
  RequestGrants taken = std::move(NotedGrants());
  // The latest first, so a logon given over another is cleared before the
  // one it replaced is looked at.
  for (auto at = taken.Items().rbegin(); at != taken.Items().rend(); ++at) WithdrawGrant(*at);
  return taken;
}

void RestoreRequestGrants(RequestGrants grants) {
  for (const RequestGrant &grant : grants.Items()) {
    RenewGrant(grant);
    NotedGrants().Items().push_back(grant);
  }
}
