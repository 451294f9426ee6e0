// "ODBC32.DLL" over unixODBC: the entries the system calls by name take a
// 32-bit connection token where the driver manager takes a handle, and are
// forwarded to libodbc.so.2, loaded when first needed. The token table
// lives here, in the one library the engine and the system share.
#include "platform/win32/odbc32/odbc32.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace {

// The driver manager's return codes these entries give themselves.
constexpr int16_t kSqlError = -1, kSqlInvalidHandle = -2;

std::mutex tableLock;
std::map<uint32_t, void *> tokens;
uint32_t lastToken = 0;

void *ConnectionOf(uint32_t token) {
  std::lock_guard<std::mutex> hold(tableLock);
  auto found = tokens.find(token);
  return found == tokens.end() ? nullptr : found->second;
}

// An entry of the driver manager; null when it cannot be loaded.
void *DriverManagerEntry(const char *name) {
  static void *library = dlopen("libodbc.so.2", RTLD_NOW | RTLD_LOCAL);
  return library ? dlsym(library, name) : nullptr;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t Odbc32TokenOf(void *connection) {
  if (!connection) return 0;
  std::lock_guard<std::mutex> hold(tableLock);
  for (const auto &[token, known] : tokens)
    if (known == connection) return token;
  // Tokens are never reused, so a forgotten one cannot reach a newer connection.
  if (lastToken == UINT32_MAX) return 0;
  tokens[++lastToken] = connection;
  return lastToken;
}

__attribute__((visibility("default"))) void Odbc32ForgetToken(uint32_t token) {
  std::lock_guard<std::mutex> hold(tableLock);
  tokens.erase(token);
}

// SQLGetFunctions(connection, function id, supported flags out).
__attribute__((visibility("default"))) int16_t SQLGetFunctions(uint32_t token, uint16_t function, uint16_t *supported) {
  void *connection = ConnectionOf(token);
  if (!connection) return kSqlInvalidHandle;
  auto real = reinterpret_cast<int16_t (*)(void *, uint16_t, uint16_t *)>(DriverManagerEntry("SQLGetFunctions"));
  return real ? real(connection, function, supported) : kSqlError;
}

// SQLGetInfo(connection, information type, buffer, its size, length out).
__attribute__((visibility("default"))) int16_t SQLGetInfo(uint32_t token, uint16_t type, void *value, int16_t size,
                                                         int16_t *length) {
  void *connection = ConnectionOf(token);
  if (!connection) return kSqlInvalidHandle;
  auto real = reinterpret_cast<int16_t (*)(void *, uint16_t, void *, int16_t, int16_t *)>(DriverManagerEntry("SQLGetInfo"));
  return real ? real(connection, type, value, size, length) : kSqlError;
}

}  // extern "C"
