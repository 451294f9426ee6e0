// What the ODBC driver behind a database offers: which ODBC functions it
// supports and which server it talks to. The database's connection token
// (engine property 0x4040003) goes to "ODBC32.DLL", which answers for the
// real connection; without that library every answer reads "unsupported".
#pragma once

#include <cstdint>
#include <string>

#include "data/engine/engine_calls.h"
#include "platform/win32/types.h"

class CODBCDriver {
 public:
  // Reads the connection of the database and the driver's function flags.
  explicit CODBCDriver(ENGHandle database);
  ~CODBCDriver();
  CODBCDriver(const CODBCDriver &) = delete;
  CODBCDriver &operator=(const CODBCDriver &) = delete;

  uint16_t IsFunctionSupported(uint16_t functionId) const;
  // Empty unless "SQLGetInfo" is supported.
  void GetDbmsName(std::string &name);
  // Zeros unless "SQLGetInfo" is supported; the version as up to three
  // dot-separated numbers.
  void GetDbmsVersion(int32_t &major, int32_t &minor, int32_t &release);

 private:
  // "SQLGetInfo" of the connection into a 255-byte buffer; -1 when the
  // library or the entry is missing.
  int16_t GetInfoText(uint16_t infoType, std::string &text);

  uint32_t m_connection = 0;
  HMODULE m_module = nullptr;
  uint16_t m_functions[100] = {};
};
