// The server agent's sessions: one record per session id the web front
// assigns, with the forms the session has open, the client's data and the
// last login typed into a login form; and the current session and form,
// which the next page shows. Forms are named in pages by handles that
// resolve only through the requesting session's own form list.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/engine/request_grants.h"

class ISupports;

struct ServerSessionForm {
  ISupports *form;  // the form's script object; the list holds a reference
  uint32_t handle;
};

struct ServerSession {
  ServerSession() = default;
  ServerSession(const ServerSession &) = delete;
  ServerSession &operator=(const ServerSession &) = delete;
  ~ServerSession();

  std::vector<ServerSessionForm> forms;  // in opening order
  std::string user, password, group;     // of the last login reply
  bool loginStored = false;              // a login reply matched
  // What this session's logins gave the engine, out of the engine between
  // this session's requests.
  RequestGrants grants;
  std::string pendingScript;             // interrupted by a missing login
  std::string userAgent, remoteHost, referrer;
  uint32_t clientAddress = 0;
  // The session's own data session (0 until its first run makes it), and
  // when a row it left changed gives its lock back if no request comes first.
  int32_t dataSession = 0;
  std::optional<uint64_t> lockDeadline;
};

class ServerSessions {
 public:
  ServerSessions() = default;
  ServerSessions(const ServerSessions &) = delete;
  ServerSessions &operator=(const ServerSessions &) = delete;
  ~ServerSessions();

  // The record of the id, made when there is none.
  ServerSession &Enter(uint32_t sessionId);
  ServerSession *Find(uint32_t sessionId);
  // Destroys the record (its forms lose the list's references); an unknown id
  // does nothing.
  void Delete(uint32_t sessionId);

  ServerSession *CurrentSession() const { return m_current; }
  void SetCurrentSession(ServerSession *session) { m_current = session; }
  ISupports *CurrentForm() const { return m_currentForm; }
  void SetCurrentForm(ISupports *form);

  // The form becomes current and joins the current session's list.
  void FormOpened(ISupports *form);
  // The closing current form gives way to its replacement.
  void FormClosed(ISupports *form);
  // The form leaves every session; each such session's replacement becomes current.
  void FormDestroyed(ISupports *form);

  // Makes the session current (none when unknown) and answers the form of
  // the handle when the session holds it.
  ISupports *FindSessionForm(uint32_t sessionId, uint32_t handle);
  // The form's handle in the current session, 0 when it holds none.
  uint32_t CurrentHandleOf(ISupports *form) const;
  // The form window to show instead of `form`: the nearest one before it,
  // else the first one after it, else none.
  static ISupports *FindReplacementForm(const ServerSession &session, ISupports *form);
  // The session's forms, for closing them all.
  std::vector<ISupports *> FormsOf(uint32_t sessionId);
  // Every live session's id, for ending them all when the agent closes.
  std::vector<uint32_t> SessionIds() const;

 private:
  uint32_t IssueHandle();
  bool HandleInUse(uint32_t handle) const;

  std::map<uint32_t, std::unique_ptr<ServerSession>> m_sessions;
  ServerSession *m_current = nullptr;
  ISupports *m_currentForm = nullptr;  // held
  uint32_t m_lastHandle = 0;
};
