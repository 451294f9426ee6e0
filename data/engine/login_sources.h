// Where the login or table password an engine call asks for comes from:
// while a server agent serves a request, the login that request carried
// for the query being run; elsewhere, what the user types into the
// password prompt the dialog layer installs. The query being run and
// whether its request answered with a login are kept here, where both the
// engine's logon callback and the query object read them.
#pragma once

#include <cstdint>
#include <string>

// The name id of the query being prepared or executed (-1 for an unnamed
// one). Setting it starts that query's login round: no request has
// answered yet.
int16_t CurrentQueryNameId();
void SetCurrentQueryNameId(int16_t nameId);
// Whether the served request carried the login the current query's round
// last asked for (1) or not (0).
int32_t LoginAnswered();

// Asks the HTML writer for the login the request being served carried for
// the current query, keeping its answer as the login-answered word.
bool TakeRequestLogin(std::string &group, std::string &user, std::string &password);

// Drops the DBF logon and the table passwords the engine's current session
// took from served requests, so that the next request, perhaps of another
// browser session, is asked for its own. Answers the engine's result.
uint16_t ForgetRequestLogon();

// The Paradox password prompt: fills `password` (at least
// kParadoxPasswordSize bytes, cleared first) and answers whether one was
// entered; `table` names the table that wants it, or is empty. The dialog
// layer installs it; without one no password is entered.
constexpr int kParadoxPasswordSize = 32;
using ParadoxPasswordPrompt = bool (*)(char *password, const char *table);
void SetParadoxPasswordPrompt(ParadoxPasswordPrompt prompt);
bool PromptParadoxPassword(char *password, const char *table);

// A password for a table the engine could not open without one: the served
// request's, else the one typed into the prompt (no table named). False
// when none was had.
bool ObtainPassword(std::string &password);
