// The served request's login and the password prompt, and the current
// query's login round.
#include "data/engine/login_sources.h"

#include <cstring>

#include "data/engine/engine_calls.h"
#include "foundation/html_writer.h"
#include "platform/engine/include/corda/properties.h"

namespace {

int16_t currentQueryNameId = -1;
int32_t loginAnswered = 0;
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
  return loginAnswered != 0;
}

uint16_t ForgetRequestLogon() {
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
