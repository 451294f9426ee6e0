// The request handler's side of the browser sessions' data sessions: which
// one a request enters, what its end does with the record locks left, the
// timer that gives back locks of rows left changed too long, and the close
// of a data session with its browser session.
#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "data/engine/work_area_context.h"
#include "foundation/interface_ids.h"
#include "objects/child_objects.h"
#include "objects/method_arguments.h"
#include "platform/mfc/supports.h"
#include "platform/win32/kernel/clock.h"
#include "platform/win32/user/timer.h"
#include "server/server_requests.h"

namespace {

constexpr UINT kLockTimerPeriodMs = 1000;
UINT_PTR lockTimer = 0;

void CALLBACK LockTimerTick(HWND, UINT, UINT_PTR, DWORD) { GetServerRequests().ReleaseTimedOutRecordLocks(); }

uint64_t ClockMs() { return CurrentClock().Milliseconds(); }

// The rowsets of the queries the session's forms hold, which lock a row
// for as long as it is edited.
std::vector<IRowSetProps *> SessionRowsets(const ServerSession &session) {
  std::vector<IRowSetProps *> rowsets;
  for (const ServerSessionForm &entry : session.forms)
    for (ISupports *query : CollectChildObjectsByClass(entry.form, "Query")) {
      auto *props = GetInterfaceAs<IQueryProps>(query, IID_IQueryProps);
      if (auto *rowset = props ? GetInterfaceAs<IRowSetProps>(props->Rowset(), IID_IRowSetProps) : nullptr)
        rowsets.push_back(rowset);
    }
  return rowsets;
}

// A stored row changed and not saved holds its lock; a new row being
// appended holds none and stays for the request that saves it.
constexpr int32_t kRowsetEditState = 2;

bool LeftChanged(IRowSetProps &rowset) { return rowset.State() == kRowsetEditState && rowset.Modified(0, 0); }

bool RowsetsLeftChanged(const ServerSession &session) {
  for (IRowSetProps *rowset : SessionRowsets(session))
    if (LeftChanged(*rowset)) return true;
  return false;
}

// Rows left changed drop their changes, which gives their locks back.
void AbandonLeftRowsets(const ServerSession &session) {
  const CMethodArguments none(0, [](int32_t) { return static_cast<CVar *>(nullptr); });
  for (IRowSetProps *rowset : SessionRowsets(session))
    if (LeftChanged(*rowset)) rowset->Abandon(none);
}

// What a session left changed at its last request's end gives way now.
void ReleaseSessionLeftLocks(const ServerSession &session) {
  ReleaseLeftRecordLocks();
  AbandonLeftRowsets(session);
}

}  // namespace

void ServerRequests::EnterDataSession(ServerSession &session) {
  // A login's re-run serves the request that entered already.
  if (m_dataVisit) return;
  if (!session.dataSession || !SessionExists(session.dataSession)) session.dataSession = OpenServedDataSession();
  m_dataVisit = std::make_unique<ServedDataSessionVisit>(session.dataSession);
  m_dataSessionId = m_sessionId;
  // A row this session left changed keeps its lock no longer than this.
  session.lockDeadline.reset();
  ReleaseSessionLeftLocks(session);
}

void ServerRequests::LeaveDataSession() {
  if (!m_dataVisit) return;
  ServerSession *session = m_sessions.Find(*m_dataSessionId);
  if (session && SessionExists(session->dataSession)) {
    try {
      // A script may have left another session current.
      SwitchSession(session->dataSession);
      const bool tablesLeftChanged = ReleaseIdleRecordLocks();
      if (tablesLeftChanged || RowsetsLeftChanged(*session)) {
        session->lockDeadline = ClockMs() + 1000ULL * ServedRecordLockTimeoutSeconds();
        if (!lockTimer) lockTimer = ::SetTimer(nullptr, 0, kLockTimerPeriodMs, &LockTimerTick);
      }
    } catch (...) {
      // An engine failure while giving a lock back was reported as it
      // happened; the session's next request tries again.
    }
  }
  m_dataVisit.reset();
  m_dataSessionId.reset();
}

void ServerRequests::DeleteSession(uint32_t sessionId) {
  ServerSession *session = m_sessions.Find(sessionId);
  const int32_t dataSession = session ? session->dataSession : 0;
  // Its forms go first: they close their views of its tables.
  m_sessions.Delete(sessionId);
  CloseServedDataSession(dataSession);
}

void ServerRequests::ReleaseTimedOutRecordLocks() {
  // A request that pumps messages is not interrupted; the next tick comes.
  if (m_dispatching) return;
  bool waiting = false;
  const uint64_t now = ClockMs();
  for (uint32_t id : m_sessions.SessionIds()) {
    ServerSession *session = m_sessions.Find(id);
    if (!session || !session->lockDeadline) continue;
    if (*session->lockDeadline > now) {
      waiting = true;
      continue;
    }
    session->lockDeadline.reset();
    if (!SessionExists(session->dataSession)) continue;
    try {
      ServedDataSessionVisit visit(session->dataSession);
      ReleaseSessionLeftLocks(*session);
    } catch (...) {
      // Reported as it happened; the session's next request tries again.
    }
  }
  if (!waiting && lockTimer) {
    ::KillTimer(nullptr, lockTimer);
    lockTimer = 0;
  }
}
