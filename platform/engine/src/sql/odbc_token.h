// Tokens of ODBC connections, kept by "ODBC32.DLL" so that the system's
// calls there can name a connection the engine made. Apart from the ODBC
// headers, whose Windows type names clash with the kernel layer's.
#pragma once

#include <cstdint>

// The connection's token; the library stays loaded until it is forgotten.
// 0x3E04 when the library cannot be loaded.
uint32_t RegisterOdbcConnection(void *connection);
void ForgetOdbcConnection(uint32_t token);
