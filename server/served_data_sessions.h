// Each browser session of a server agent works in a data session of its own:
// its work areas, record pointers, relations, filters, databases and SET
// values are its alone, current while its requests run and closed with it.
// The record locks its edits take are bounded: a lock that guards no pending
// change goes at the end of the request that took it, and a row left changed
// without being saved gives its lock back (its changes dropped, the record
// read again) at the session's next request or after the lock timeout.
#pragma once

#include <cstdint>

#include "foundation/runtime_settings.h"

// Makes a data session for a browser session and answers its number; it
// keeps its own SET values, starting from the program's, and waits no time
// for a lock another user holds (a wait would hold every user of the agent).
int32_t OpenServedDataSession();
// Closes the data session: its tables and databases close.
void CloseServedDataSession(int32_t session);

// The data session current for the life of a request; the agent's own
// session and SET values are back afterwards.
class ServedDataSessionVisit {
 public:
  explicit ServedDataSessionVisit(int32_t session);
  ~ServedDataSessionVisit();
  ServedDataSessionVisit(const ServedDataSessionVisit &) = delete;
  ServedDataSessionVisit &operator=(const ServedDataSessionVisit &) = delete;

 private:
  int32_t m_previous;
  RuntimeSettings m_agentSettings;
};

// In the current data session: every automatic record lock that guards no
// pending change is given back (a failed save's among them). True when a
// row is still left changed under its lock.
bool ReleaseIdleRecordLocks();
// In the current data session: rows left changed under their automatic
// locks drop their changes, are read again and give their locks back.
void ReleaseLeftRecordLocks();
// Seconds a row left changed keeps its lock between requests: the agent's
// "Server" / "RecordLockTimeout" setting, 60 when it gives none.
uint32_t ServedRecordLockTimeoutSeconds();
