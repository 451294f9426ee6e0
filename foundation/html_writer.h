// What the run time asks of the HTML writer and server-request object, the
// one object of the server-request layer that answers a server agent's pipe
// requests: to open the request pipe's server (the -PR switch), whether a
// request is being served, and the facts of that request, the login it
// carried among them. The request layer
// installs its writer when it starts; until one is installed the idle writer
// answers: no request is ever served, the pipe server cannot be opened, a
// request handed over anyway fails with error 16, and no request carries a
// login.
#pragma once

#include <cstdint>
#include <string>

class ISupports;

class IHtmlWriter {
 public:
  virtual ~IHtmlWriter() = default;
  // Opens the request pipe's server ("\\.\pipe\VELMO" and the pipe number
  // when it is not 0) and starts its worker.
  virtual void OpenPipeServer() = 0;
  virtual bool IsServingRequest() = 0;
  // Processes a request record the pipe worker handed to the main frame
  // and writes its reply.
  virtual void ProcessRequest(void *request) = 0;
  // The request's session id (-1 when idle), the client's 32-bit address as
  // the request record holds it (-1 when idle), and its texts (empty when
  // idle).
  virtual int32_t GetSessionId() = 0;
  virtual int32_t GetClientAddress() = 0;
  virtual std::string GetUserAgent() = 0;
  virtual std::string GetReferrer() = 0;
  virtual std::string GetRemoteHost() = 0;
  // The login the request being served carried for the pending login
  // `loginId` (the name id of the query or database that needs it): true
  // with the three texts filled, else false with them empty. A writer
  // whose requests never carry logins need not answer.
  virtual bool GetRequestLogin(int32_t loginId, std::string &group, std::string &user, std::string &password);
  // A form of the session opened or closed (its script object). A writer
  // that serves no forms need not answer.
  virtual void FormOpened(ISupports *form);
  virtual void FormClosed(ISupports *form);
  // A form of the session was released: it leaves every session's list.
  virtual void FormDestroyed(ISupports *form);
};

// The installed writer, else the idle writer, whose OpenPipeServer reports
// on the standard error that the program cannot serve requests.
IHtmlWriter &GetHtmlWriter();
// Installs a writer until it is replaced (null: the idle writer again).
void SetHtmlWriter(IHtmlWriter *writer);
