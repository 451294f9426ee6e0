// Lending a driver in the reserved work area to the engine for one call.
#include "data/engine/temporary_callback_driver.h"

#include "data/engine/table_driver.h"
#include "data/engine/work_area_context.h"

TemporaryCallbackDriver::TemporaryCallbackDriver(const std::string &tableName) {
  CXeno *engine = GetEngineObject();
  if (!engine) return;
  m_previousSlot = CurrentContext().areas[kScratchWorkArea];
  m_previousContext = engine->CallbackContext();
  // The driver takes the area over; the table an internal tool keeps open
  // there gets it back at the end.
  m_driver = new CMerlaDriver(kScratchWorkArea);
  m_driver->LendForCallbacks(tableName);
  engine->SetCallbackDriver(m_driver, 0);
}

TemporaryCallbackDriver::~TemporaryCallbackDriver() {
  if (!m_driver) return;
  const int32_t session = m_driver->GetSessionId();
  delete m_driver;
  if (m_previousSlot >= 0) SetAreaSlot(GetSessionContext(session), kScratchWorkArea, m_previousSlot);
  if (CXeno *engine = GetEngineObject()) engine->CallbackContext() = m_previousContext;
}
