// The library the system loads as "ODBC32.DLL": unixODBC's driver manager
// seen through 32-bit connection tokens. The database engine registers each
// ODBC connection it makes and hands out the token (its database property
// 0x4040003); the system's calls give the token back where a connection
// handle belongs, and the library passes the real handle to unixODBC.
#pragma once

#include <cstdint>

extern "C" {
// A token for a unixODBC connection handle (the same token for the same
// handle); 0 when none can be made.
using Odbc32TokenOfFunction = uint32_t (*)(void *connection);
// Forgets a token when its connection goes; later calls with it fail.
using Odbc32ForgetTokenFunction = void (*)(uint32_t token);
}

// The names the engine finds the two entries by.
inline constexpr const char *kOdbc32Library = "ODBC32.DLL";
inline constexpr const char *kOdbc32TokenOf = "Odbc32TokenOf";
inline constexpr const char *kOdbc32ForgetToken = "Odbc32ForgetToken";
