// The ODBC capability probe. Entry points are looked up by name at each
// call, so a library without one answers -1 for that call only.
#include "data/engine/odbc_driver.h"

#include <cstdlib>
#include <cstring>

#include "platform/win32/kernel/module.h"

namespace {

// The constructor fetches the connection and fills the function flags once. The name and version
// queries check those flags before they call into the library, so a failed load or lookup leaves
// them an empty name or a zero version. The module stays loaded until the destructor, because
// entry points are looked up in it later.
constexpr uint32_t kPropNativeConnection = 0x4040003;
// Given this id, SQLGetFunctions fills an array of 100 flags, hence the size of m_functions.
constexpr uint16_t kAllFunctions = 0;
constexpr uint16_t kSqlGetInfoFunction = 45;
constexpr uint16_t kInfoDbmsName = 17;
constexpr uint16_t kInfoDbmsVersion = 18;
constexpr int16_t kInfoBufferSize = 255;

using GetFunctions = int16_t (*)(uint32_t connection, uint16_t function, uint16_t *supported);
using GetInfo = int16_t (*)(uint32_t connection, uint16_t type, void *value, int16_t size, int16_t *length);

// 1 is success with a warning, such as a text cut to fit the buffer.
bool Succeeded(int16_t result) { return result == 0 || result == 1; }

}  // namespace

CODBCDriver::CODBCDriver(ENGHandle database) {
  uint16_t length = 0;
  if (EngineGetProperty(database, kPropNativeConnection, &m_connection, sizeof m_connection, &length) != 0)
    m_connection = 0;
  m_module = LoadLibraryA("ODBC32.DLL");
  auto getFunctions = m_module ? reinterpret_cast<GetFunctions>(GetProcAddress(m_module, "SQLGetFunctions")) : nullptr;
  // A failed call may have written some flags, so all are cleared.
  if (!getFunctions || !Succeeded(getFunctions(m_connection, kAllFunctions, m_functions)))
    std::memset(m_functions, 0, sizeof m_functions);
}

CODBCDriver::~CODBCDriver() {
  if (m_module) FreeLibrary(m_module);
}

uint16_t CODBCDriver::IsFunctionSupported(uint16_t functionId) const {
  return functionId < 100 ? m_functions[functionId] : 0;
}

int16_t CODBCDriver::GetInfoText(uint16_t infoType, std::string &text) {
  auto getInfo = m_module ? reinterpret_cast<GetInfo>(GetProcAddress(m_module, "SQLGetInfo")) : nullptr;
  if (!getInfo) return -1;
  // The extra zeroed byte is never offered to the driver, so even a full buffer ends in a
  // terminator.
  char buffer[kInfoBufferSize + 1] = {};
  int16_t length = 0;
  int16_t result = getInfo(m_connection, infoType, buffer, kInfoBufferSize, &length);
  if (Succeeded(result)) text = buffer;
  return result;
}

void CODBCDriver::GetDbmsName(std::string &name) {
  name.clear();
  if (IsFunctionSupported(kSqlGetInfoFunction)) GetInfoText(kInfoDbmsName, name);
}

void CODBCDriver::GetDbmsVersion(int32_t &major, int32_t &minor, int32_t &release) {
  major = minor = release = 0;
  std::string text;
  if (!IsFunctionSupported(kSqlGetInfoFunction) || !Succeeded(GetInfoText(kInfoDbmsVersion, text))) return;
  int32_t *parts[] = {&major, &minor, &release};
  const char *p = text.c_str();
  // Base 10 keeps leading zeros from meaning octal: "08.05.0012" gives 8, 5 and 12, while "12.1
  // beta" stops at the blank and leaves release 0.
  for (int32_t *part : parts) {
    char *end = nullptr;
    *part = static_cast<int32_t>(std::strtol(p, &end, 10));
    if (end == p || *end != '.') break;
    p = end + 1;
  }
}
