// Opening a database by an alias of the engine's configuration: the alias's
// description, the open parameters built from "name:value" entries (the
// login among them), the engine's open, and what the layer reads of the
// opened database (its driver, default table driver, server kind and
// level). The Database object and the ":database:table" names of the table
// commands both open through here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/engine/engine_calls.h"

struct SessionDatabase;

// Server kinds by the server-name table (prefix match, any case); 0 when no
// entry matches.
int32_t ServerTypeFromName(const std::string &name);

// The open's driver-flag result: for a server of kind 4, 1 when bit 0 of
// the "DRIVER FLAGS" of the driver the server names is clear; else 0.
int32_t DriverFlagResult(int32_t serverType, const std::string &serverName);

// The login string's entries: "USER NAME:<before the first '/'>" and, when
// there is a '/', "PASSWORD:<the rest>".
void AppendLoginEntries(const std::string &login, std::vector<std::string> &parameters);

// The alias's description; raises 235 with the alias when the engine knows
// no such alias, and the engine error for any other failure.
EngineDatabaseDescription DescribeDatabaseAlias(const std::string &alias);

// Whether the alias's driver asks for a login, and whether it is an ODBC
// driver (then an open without a login is tried first).
bool DriverNeedsLogin(const std::string &driverType, bool *odbc);

// The engine's open of the alias with the parameters: 0 with the database's
// handle, name (upper case), driver, standard flag, default table driver,
// server kind and level filled in, or the engine's result (not raised).
uint16_t OpenDatabaseAlias(SessionDatabase &database, const std::string &alias,
                           const std::vector<std::string> &parameters);
