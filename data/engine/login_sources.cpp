// The served request's login and the password prompt, and the current
// query's login round.
#include "data/engine/login_sources.h"

#include <cstring>
#include <string>
#include <vector>

#include "data/engine/engine_calls.h"
#include "foundation/html_writer.h"
#include "platform/engine/include/corda/properties.h"

namespace {

int16_t currentQueryNameId = -1;
int32_t loginAnswered = 0;
// The passwords served requests handed the engine since it last forgot
// them; the engine adds a table password to its session for good.
std::vector<std::string> requestPasswords;
ParadoxPasswordPrompt paradoxPasswordPrompt = nullptr;

}  // namespace

int16_t CurrentQueryNameId() { return currentQueryNameId; }

void SetCurrentQueryNameId(int16_t nameId) {
  currentQueryNameId = nameId;
  // An answer kept from an earlier query, perhaps of another request, must
  // not decide whether this one's failure shows the login page.
  loginAnswered = 0;
}

int32_t LoginAnswered() { return loginAnswered; }

bool TakeRequestLogin(std::string &group, std::string &user, std::string &password) {
  loginAnswered = GetHtmlWriter().GetRequestLogin(currentQueryNameId, group, user, password) ? 1 : 0;
  if (loginAnswered && !password.empty()) requestPasswords.push_back(password);
  return loginAnswered != 0;
}

uint16_t ForgetRequestLogon() {
  // A logon's password was never a table password: the engine has none to
  // remove, which is no failure.
  for (std::string &password : requestPasswords) {
    EngineRemovePasswordFromCurrentSession(password.c_str());
    explicit_bzero(password.data(), password.size());
  }
  requestPasswords.clear();
  ENGHandle session = 0;
  uint16_t result = EngineGetCurrentSession(&session);
  for (uint32_t property : {kPropSessionLogonGroup, kPropSessionLogonUser, kPropSessionLogonPassword})
    if (result == 0) result = EngineSetProperty(session, property, reinterpret_cast<uintptr_t>(""));
  return result;
}

void SetParadoxPasswordPrompt(ParadoxPasswordPrompt prompt) { paradoxPasswordPrompt = prompt; }

bool PromptParadoxPassword(char *password, const char *table) {
  explicit_bzero(password, kParadoxPasswordSize);
  if (!paradoxPasswordPrompt) return false;
  const bool entered = paradoxPasswordPrompt(password, table ? table : "");
  // A prompt that wrote to the buffer's end still leaves a terminated text.
  password[kParadoxPasswordSize - 1] = '\0';
  return entered;
}

bool ObtainPassword(std::string &password) {
  password.clear();
  if (GetHtmlWriter().IsServingRequest()) {
    std::string group, user;
    return TakeRequestLogin(group, user, password);
  }
  char typed[kParadoxPasswordSize];
  const bool entered = PromptParadoxPassword(typed, "");
  if (entered) password = typed;
  explicit_bzero(typed, sizeof typed);
  return entered;
}
