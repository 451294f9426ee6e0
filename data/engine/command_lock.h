// The table lock a command over several records takes, released when the
// command ends; an error on the way (a source that cannot be opened or read,
// a record refused) releases it without raising a second.
#pragma once

#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"

class CommandLock {
 public:
  CommandLock(CMerlaDriver &driver, bool take) : m_driver(driver), m_taken(take) {
    if (take) driver.LockTableForCommand(false);
  }
  ~CommandLock() {
    if (!m_taken) return;
    try {
      m_driver.Unlock();
    } catch (...) {
    }
  }
  CommandLock(const CommandLock &) = delete;
  CommandLock &operator=(const CommandLock &) = delete;
  void Release() {
    m_taken = false;
    RaiseResult(m_driver.Unlock());
  }

 private:
  static void RaiseResult(uint16_t result) {
    if (result) ReportEngineError(result, true);
  }
  CMerlaDriver &m_driver;
  bool m_taken;
};
