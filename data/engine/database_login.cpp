// The login sources of a database's open, tried in their order: none
// needed, an ODBC source's own, the session's remembered one, the served
// request's, the login prompt.
#include "data/engine/database_login.h"

#include <string.h>
#include <strings.h>

#include <optional>
#include <vector>

#include "data/engine/database_open.h"
#include "data/engine/engine_settings.h"
#include "data/engine/work_area_context.h"
#include "foundation/html_writer.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/startup_switches.h"

namespace {

DatabaseLoginPrompt loginPrompt = nullptr;

}  // namespace

DatabaseLoginPrompt SetDatabaseLoginPrompt(DatabaseLoginPrompt prompt) {
  DatabaseLoginPrompt previous = loginPrompt;
  loginPrompt = prompt;
  return previous;
}

bool FindDatabaseLogin(CWorkAreaContext *context, SessionDatabase &database, const std::string &alias,
                       const std::string &driverType, int16_t loginId, const std::vector<std::string> &parameters,
                       std::string &login, bool &fromRequest) {
  fromRequest = false;
  bool odbc = false;
  if (!DriverNeedsLogin(driverType, &odbc)) return true;
  // An ODBC source may carry its own login: it is tried without one first.
  if (odbc && OpenDatabaseAlias(database, alias, {}) == 0) return true;
  if (const std::optional<std::string> remembered = context ? context->logins.Find(alias) : std::nullopt) {
    login = *remembered;
    return true;
  }
  // A served request logs on with the login it carried for this database,
  // and without one is answered with the login page; a server agent never
  // waits on a prompt.
  if (GetHtmlWriter().IsServingRequest()) {
    std::string group, user, password;
    if (!GetHtmlWriter().GetRequestLogin(loginId, group, user, password))
      throw CHTMLNoPasswordException(kSqlServerLogin, loginId);
    login = user + "/" + password;
    explicit_bzero(password.data(), password.size());
    fromRequest = true;
    return true;
  }
  if (!loginPrompt || IsServerAgent()) return false;
  std::string defaultUser;
  GetAliasUserName(alias, defaultUser);
  const DatabaseLoginTry tryOpen = [&](const std::string &typed) {
    std::vector<std::string> withLogin = parameters;
    AppendLoginEntries(typed, withLogin);
    const uint16_t result = OpenDatabaseAlias(database, alias, withLogin);
    for (std::string &entry : withLogin) explicit_bzero(entry.data(), entry.size());
    return result;
  };
  return loginPrompt(alias, defaultUser, login, tryOpen);
}
