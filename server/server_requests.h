// The server agent's request handling: the pipe server's start, the
// dispatch of each request message on the main thread by its kind, new and
// ended sessions, form requests, login replies and error pages. Every
// answer is built whole in memory and sent once the request is done, so an
// error that comes midway replaces the page instead of following half of it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/html_writer.h"
#include "server/request_pipe.h"
#include "server/served_data_sessions.h"
#include "server/server_sessions.h"

class PageOutput;
class RequestBodyReader;

class ServerRequests : public IHtmlWriter {
 public:
  // Answers go to `answers` when given, else to the request pipe.
  explicit ServerRequests(PageOutput *answers = nullptr);
  ~ServerRequests() override;
  ServerRequests(const ServerRequests &) = delete;
  ServerRequests &operator=(const ServerRequests &) = delete;

  void OpenPipeServer() override;
  bool IsServingRequest() override;
  // The request is the message the pipe worker read (a std::string).
  void ProcessRequest(void *request) override;
  int32_t GetSessionId() override;
  int32_t GetClientAddress() override;
  std::string GetUserAgent() override;
  std::string GetReferrer() override;
  std::string GetRemoteHost() override;
  bool GetRequestLogin(int32_t loginId, std::string &group, std::string &user, std::string &password) override;
  void FormOpened(ISupports *form) override;
  void FormClosed(ISupports *form) override;
  void FormDestroyed(ISupports *form) override;

  // Serves one request message (its kind, then its body) and sends the answer.
  void DispatchRequest(const std::string &message);

  ServerSessions &Sessions() { return m_sessions; }
  // The folder whose relative paths new sessions may run (the -C folder).
  void SetApplicationDirectory(std::string directory) { m_applicationDirectory = std::move(directory); }
  const std::string &ApplicationDirectory() const { return m_applicationDirectory; }
  // Where the login forms lie (the program's folder).
  void SetLoginFormDirectory(std::string directory) { m_loginFormDirectory = std::move(directory); }
  // "pass_sql.jfm", "pass_pdx.jfm" or "pass_dbf.jfm" by login kind (0, 1, 2)
  // in the login forms' folder; the folder alone for another kind.
  std::string GetPasswordFormPath(int32_t kind) const;
  // A page that says what went wrong: the caption (resource string 35495)
  // over the message.
  void WriteErrorPage(const std::string &message);
  // The page with the caption and message given: error pages and the run
  // time's message pages share it.
  void WriteMessagePage(const std::string &message, const std::string &caption);
  // The current form as the page, when there is one.
  void RenderCurrentForm();
  // Rows left changed past the lock timeout give their locks back; the
  // agent's timer asks between requests.
  void ReleaseTimedOutRecordLocks();

 private:
  class AnswerBuffer;

  void ServeFormRequest(RequestBodyReader &body);
  void StartSession(RequestBodyReader &body);
  void EndSession(RequestBodyReader &body);
  void EndSessionForms(uint32_t sessionId);
  // Validates the reference and runs it in its folder; false (page 35502)
  // when its path may not be run.
  bool RunServerScript(const std::string &scriptReference);
  void RunServerCommand(const std::string &directory, const std::string &command);
  void RunLoginForm(const std::string &scriptReference, int32_t kind);
  bool CheckPasswordReply(const std::vector<std::string> &entries, uint32_t sessionId);
  bool ScanLoginFields(ServerSession &session, const std::vector<std::string> &entries,
                       const std::string &sessionIdText, bool &noMatch);
  std::string IssuePasswordCookie() const;
  // The engine gets back what the session's logins gave it, for this
  // request only; the request's end takes it all back into the session.
  void EnterGrantSession(uint32_t sessionId);
  void ReturnRequestGrants();
  // The session's data session becomes current for the rest of the
  // request (made at its first request); the request's end leaves it.
  void EnterDataSession(ServerSession &session);
  void LeaveDataSession();
  // Destroys the record, then closes its data session.
  void DeleteSession(uint32_t sessionId);

  PageOutput *m_answers;
  std::unique_ptr<AnswerBuffer> m_buffer;
  std::unique_ptr<RequestPipeServer> m_pipe;
  ServerSessions m_sessions;
  std::string m_applicationDirectory;
  std::string m_loginFormDirectory;
  bool m_dispatching = false;
  uint32_t m_sessionId = 0xFFFFFFFF;  // of the request being served
  // Interrupted script reference + session id in decimal -> its cookie.
  std::map<std::string, std::string> m_passwordMap;
  ServerSession *m_loginSession = nullptr;
  // The session whose grants the engine holds during this request.
  std::optional<uint32_t> m_grantSessionId;
  // The session whose data session this request entered, and the visit.
  std::optional<uint32_t> m_dataSessionId;
  std::unique_ptr<ServedDataSessionVisit> m_dataVisit;
  bool m_lockTimerRunning = false;
};

// The program's request handler, installed as the run time's HTML writer.
ServerRequests &GetServerRequests();
void InstallServerRequests();
