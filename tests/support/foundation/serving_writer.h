// A stand-in for the server agent's request handler while a request is
// served (or, with `serving` cleared, between requests): the request carries
// the login it was given, or none, and the login ids the data layer asked
// for are kept; it names the browser session it serves when told one. Installed for a scope.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/html_writer.h"

struct RequestLogin {
  std::string group, user, password;
};

class ServingWriter : public IHtmlWriter {
 public:
  ServingWriter() = default;
  explicit ServingWriter(RequestLogin carried) : login(std::move(carried)) {}

  void OpenPipeServer() override {}
  bool IsServingRequest() override { return serving; }
  void ProcessRequest(void *) override {}
  int32_t GetSessionId() override { return sessionId; }
  int32_t GetClientAddress() override { return -1; }
  std::string GetUserAgent() override { return {}; }
  std::string GetReferrer() override { return {}; }
  std::string GetRemoteHost() override { return {}; }
  bool GetRequestLogin(int32_t loginId, std::string &group, std::string &user, std::string &password) override {
    askedIds.push_back(loginId);
    if (!login) return IHtmlWriter::GetRequestLogin(loginId, group, user, password);
    group = login->group;
    user = login->user;
    password = login->password;
    return true;
  }

  bool serving = true;
  int32_t sessionId = -1;
  std::optional<RequestLogin> login;
  std::vector<int32_t> askedIds;
};

// The writer is the installed one until the scope ends.
class ScopedHtmlWriter {
 public:
  explicit ScopedHtmlWriter(IHtmlWriter &writer) { SetHtmlWriter(&writer); }
  ~ScopedHtmlWriter() { SetHtmlWriter(nullptr); }
  ScopedHtmlWriter(const ScopedHtmlWriter &) = delete;
  ScopedHtmlWriter &operator=(const ScopedHtmlWriter &) = delete;
};
