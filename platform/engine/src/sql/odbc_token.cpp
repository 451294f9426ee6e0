// Registration of ODBC connections with "ODBC32.DLL", loaded through the
// kernel layer as the system loads it, so that both reach the one table.
#include "platform/engine/src/sql/odbc_token.h"

#include "platform/engine/src/engine_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/odbc32/odbc32.h"

uint32_t RegisterOdbcConnection(void *connection) {
  HMODULE odbc32 = LoadLibraryA(kOdbc32Library);
  auto tokenOf = reinterpret_cast<Odbc32TokenOfFunction>(odbc32 ? GetProcAddress(odbc32, kOdbc32TokenOf) : nullptr);
  uint32_t token = tokenOf ? tokenOf(connection) : 0;
  if (!token && odbc32) FreeLibrary(odbc32);
  if (!tokenOf) FailWith(kEngDriverUnavailable, kContextFile, kOdbc32Library, "ODBC32.DLL cannot be loaded.");
  if (!token) Fail(kEngOutOfMemory);
  return token;
}

void ForgetOdbcConnection(uint32_t token) {
  HMODULE odbc32 = GetModuleHandleA(kOdbc32Library);
  if (!odbc32) return;
  if (auto forget = reinterpret_cast<Odbc32ForgetTokenFunction>(GetProcAddress(odbc32, kOdbc32ForgetToken)))
    forget(token);
  FreeLibrary(odbc32);
}
