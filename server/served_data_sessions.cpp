// The data sessions of a server agent's browser sessions and the bounds on
// the record locks their edits leave between requests.
#include "server/served_data_sessions.h"

#include <cstdlib>

#include "data/access/session_object.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/settings_store.h"

namespace {

constexpr uint32_t kDefaultRecordLockSeconds = 60;
constexpr int32_t kNoLockWait = 0;
// Any value but 0 keeps a context open while another session is current.
constexpr int16_t kKeptWhileSwitchedAway = 1;

// A lock an edit took by itself: an explicit record lock and a table lock
// are the script's own and stay.
bool HoldsAutomaticRecordLock(const CMerlaDriver &driver) {
  return driver.IsUnlocked() && driver.HoldsRecordLock() && driver.GetExplicitLockKind() == 0;
}

template <typename Visit>
void ForEachSessionDriver(Visit visit) {
  for (int16_t slot : CurrentContext().areas)
    if (slot >= 0)
      if (CMerlaDriver *driver = GetSlotDriver(slot)) visit(*driver);
}

}  // namespace

int32_t OpenServedDataSession() {
  // Starting the session makes it current; the caller enters it when its
  // request runs, from the session and SET values it was in.
  const RuntimeSettings settings = GetRuntimeSettings();
  const int32_t previous = CurrentSession();
  const int32_t session = GetFreeSessionNumber();
  CreateSession(session, false);
  GetSessionContext(session).keepValue = kKeptWhileSwitchedAway;
  if (ISession *object = SessionOf(GetSessionContext(session).sessionObject))
    object->LockRetryInterval(kNoLockWait, 1);
  SwitchSession(previous);
  GetRuntimeSettings() = settings;
  return session;
}

void CloseServedDataSession(int32_t session) {
  if (session > 0) CloseSession(session);
}

ServedDataSessionVisit::ServedDataSessionVisit(int32_t session)
    : m_previous(ActiveSession()), m_agentSettings(GetRuntimeSettings()) {
  SetActiveSession(session);
}

ServedDataSessionVisit::~ServedDataSessionVisit() {
  SetActiveSession(m_previous);
  // The agent's own session keeps no SET values of its own: the ones it
  // had come back, not the last browser session's.
  GetRuntimeSettings() = m_agentSettings;
}

bool ReleaseIdleRecordLocks() {
  bool leftChanged = false;
  ForEachSessionDriver([&](CMerlaDriver &driver) {
    if (!HoldsAutomaticRecordLock(driver)) return;
    if (driver.IsModified())
      leftChanged = true;
    else
      driver.Unlock();
  });
  return leftChanged;
}

void ReleaseLeftRecordLocks() {
  ForEachSessionDriver([](CMerlaDriver &driver) {
    if (!HoldsAutomaticRecordLock(driver)) return;
    if (driver.IsModified()) driver.AbandonRecord();
    driver.Unlock();
  });
}

uint32_t ServedRecordLockTimeoutSeconds() {
  char text[16] = {};
  GetProfileText("Server", "RecordLockTimeout", "", text, sizeof text);
  char *end = nullptr;
  const unsigned long seconds = std::strtoul(text, &end, 10);
  return end != text && seconds > 0 && seconds <= 86400 ? static_cast<uint32_t>(seconds) : kDefaultRecordLockSeconds;
}
