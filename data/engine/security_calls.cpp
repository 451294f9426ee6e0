// The engine keeps the security database's texts in the OEM set. Texts are
// converted on copies; only outputs reach the caller's records.
#include "data/engine/security_calls.h"

#include <cstring>
#include <utility>

#include "data/engine/engine_charset.h"

namespace {

// A fixed text field to or from the OEM set, in place (conversions keep
// its length); 0 or 9987.
uint16_t ConvertField(char *text, size_t size, bool toOem) {
  text[size - 1] = '\0';
  return toOem ? ConvertNameToDriver(nullptr, text) : ConvertNameFromDriver(nullptr, text);
}

// The record's four texts (31, 8, 8 and 16 characters); every one is
// converted, and 9987 when any of them could not be.
uint16_t ConvertUserTexts(EngineSystemUser &user, bool toOem) {
  const std::pair<char *, size_t> texts[] = {{user.fullName, sizeof user.fullName},
                                             {user.user, sizeof user.user},
                                             {user.group, sizeof user.group},
                                             {user.password, sizeof user.password}};
  uint16_t result = 0;
  for (const auto &[text, size] : texts)
    if (const uint16_t failed = ConvertField(text, size, toOem)) result = failed;
  return result;
}

// A path or password copied into an engine-sized buffer, in the OEM set.
DatabaseName OemText(const char *text) { return DatabaseName(0, text); }

}  // namespace

uint16_t CreateSystemWithCharset(const char *systemPath, const char *adminPassword, uint16_t flag) {
  const DatabaseName path = OemText(systemPath), password = OemText(adminPassword);
  if (path.result || password.result) return kNameNotRepresentable;
  return CallEngine(382, path.Text(), password.Text(), flag);
}

uint16_t OpenSystemWithCharset(const char *systemPath, const char *adminPassword, ENGHandle *system) {
  const DatabaseName path = OemText(systemPath), password = OemText(adminPassword);
  if (path.result || password.result) return kNameNotRepresentable;
  return CallEngine(383, path.Text(), password.Text(), system);
}

uint16_t CheckLogonWithCharset(const char *group, const char *user, const char *password) {
  const DatabaseName oemGroup = OemText(group), oemUser = OemText(user), oemPassword = OemText(password);
  if (oemGroup.result || oemUser.result || oemPassword.result) return kNameNotRepresentable;
  return CallEngine(384, oemGroup.Text(), oemUser.Text(), oemPassword.Text());
}

uint16_t GetUserWithCharset(ENGHandle system, uint16_t number, EngineSystemUser &user) {
  EngineSystemUser record = user;
  if (const uint16_t failed = ConvertUserTexts(record, true)) return failed;
  uint16_t result = CallEngine(386, system, number, &record);
  if (result == 0) {
    result = ConvertUserTexts(record, false);
    user = record;
  }
  explicit_bzero(record.password, sizeof record.password);
  return result;
}

namespace {

// The record converted to the OEM set on a copy and handed to the call; the
// copy's password is wiped afterwards.
template <class Call>
uint16_t WithOemUser(const EngineSystemUser &user, Call call) {
  EngineSystemUser record = user;
  uint16_t result = ConvertUserTexts(record, true);
  if (result == 0) result = call(static_cast<const EngineSystemUser *>(&record));
  explicit_bzero(record.password, sizeof record.password);
  return result;
}

}  // namespace

uint16_t PutUserWithCharset(ENGHandle system, const EngineSystemUser &user) {
  return WithOemUser(user, [&](const EngineSystemUser *record) { return CallEngine(387, system, record); });
}

uint16_t UpdateUserWithCharset(ENGHandle system, const EngineSystemUser &user, uint16_t flag) {
  return WithOemUser(user, [&](const EngineSystemUser *record) { return CallEngine(385, system, record, flag); });
}

uint16_t DeleteUserWithCharset(ENGHandle system, const EngineSystemUser &user) {
  return WithOemUser(user, [&](const EngineSystemUser *record) { return CallEngine(393, system, record); });
}

uint16_t Ordinal390WithCharset(ENGHandle system, const char *table, const EngineTableRights &rights) {
  const DatabaseName path = OemText(table);
  EngineTableRights converted = rights;
  if (path.result || ConvertField(converted.group, sizeof converted.group, true)) return kNameNotRepresentable;
  return CallEngine(390, system, path.Text(), static_cast<const EngineTableRights *>(&converted));
}

uint16_t Ordinal391WithCharset(ENGHandle system, const char *table, EngineTableRights &rights) {
  const DatabaseName path = OemText(table);
  EngineTableRights converted = rights;
  if (path.result || ConvertField(converted.group, sizeof converted.group, true)) return kNameNotRepresentable;
  uint16_t result = CallEngine(391, system, path.Text(), &converted);
  if (result == 0) {
    result = ConvertField(converted.group, sizeof converted.group, false);
    rights = converted;
  }
  return result;
}
