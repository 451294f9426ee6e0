// Where the login of a database's open comes from when the open was given
// none: the session's remembered logins, the login a served request
// carried, or the login prompt the dialog layer installs. Both the Database
// object and the ":database:table" names of the table commands ask here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CWorkAreaContext;
struct SessionDatabase;

// Opens the alias with a login ("user/password"): the engine's result.
using DatabaseLoginTry = std::function<uint16_t(const std::string &login)>;
// The login prompt for an alias: `defaultUser` is the configuration's user
// name for the alias. The prompt tries each login the user gives with
// `tryOpen` (a refused one may be corrected and tried again) and answers
// true once one opened the database, that login in `login`; false when the
// user gave up. Without a prompt installed nobody can be asked and every
// login counts as cancelled.
using DatabaseLoginPrompt = bool (*)(const std::string &alias, const std::string &defaultUser, std::string &login,
                                     const DatabaseLoginTry &tryOpen);
// Installs the prompt (null: none); answers the one installed before.
DatabaseLoginPrompt SetDatabaseLoginPrompt(DatabaseLoginPrompt prompt);

// The login for opening the alias, whose driver is `driverType`, in the
// context's session (null: none). True with an empty login when the driver
// needs none, or when an ODBC source opened without one (its handle is then
// in `database`); true with the login found (fromRequest when the served
// request carried it); true with the database open (its handle set) when
// the prompt opened it with the login it gives, with `parameters` besides
// the login; false when it was asked for and cancelled. A served request
// that carried none for `loginId` is answered with the login page
// (CHTMLNoPasswordException).
bool FindDatabaseLogin(CWorkAreaContext *context, SessionDatabase &database, const std::string &alias,
                       const std::string &driverType, int16_t loginId, const std::vector<std::string> &parameters,
                       std::string &login, bool &fromRequest);
