// Where the login of a database's open comes from when the open was given
// none: the session's remembered logins, the login a served request
// carried, or the login prompt the dialog layer installs. Both the Database
// object and the ":database:table" names of the table commands ask here.
#pragma once

#include <cstdint>
#include <string>

struct CWorkAreaContext;
struct SessionDatabase;

// The login prompt for an alias: fills `login` ("user/password") and
// answers whether the user gave one; `defaultUser` is the configuration's
// user name for the alias. Without a prompt installed nobody can be asked
// and every login counts as cancelled.
using DatabaseLoginPrompt = bool (*)(const std::string &alias, const std::string &defaultUser, std::string &login);
// Installs the prompt (null: none); answers the one installed before.
DatabaseLoginPrompt SetDatabaseLoginPrompt(DatabaseLoginPrompt prompt);

// The login for opening the alias, whose driver is `driverType`, in the
// context's session (null: none). True with an empty login when the driver
// needs none, or when an ODBC source opened without one (its handle is then
// in `database`); true with the login found (fromRequest when the served
// request carried it); false when it was asked for and cancelled. A served
// request that carried none for `loginId` is answered with the login page
// (CHTMLNoPasswordException).
bool FindDatabaseLogin(CWorkAreaContext *context, SessionDatabase &database, const std::string &alias,
                       const std::string &driverType, int16_t loginId, std::string &login, bool &fromRequest);
