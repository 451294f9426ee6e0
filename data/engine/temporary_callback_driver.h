// The table driver lent to the engine while it works on a table that no
// work area holds (a table opened alone, packed, re-indexed, copied or
// dropped): the engine compiles and evaluates the key expressions and
// conditions of the table's tags through it. It stands in the reserved
// internal work area for the length of the call; what that area and the
// engine's callback context held before comes back afterwards.
#pragma once

#include <string>

#include "data/engine/engine_object.h"

class TemporaryCallbackDriver {
 public:
  // The table as the engine call names it.
  explicit TemporaryCallbackDriver(const std::string &tableName);
  ~TemporaryCallbackDriver();
  TemporaryCallbackDriver(const TemporaryCallbackDriver &) = delete;
  TemporaryCallbackDriver &operator=(const TemporaryCallbackDriver &) = delete;

 private:
  CMerlaDriver *m_driver = nullptr;
  int16_t m_previousSlot = -1;
  CallbackDriverContext m_previousContext;
};
