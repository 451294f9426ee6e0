// The login round trip of a server agent. A run that needs a database or
// table login the agent cannot ask for shows a login form instead; the page
// carries a random cookie, and the form's reply with that cookie stores the
// login in the session and runs the interrupted script again with it.
#include <string.h>
#include <sys/random.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/interpreter_exceptions.h"
#include "foundation/res_string.h"
#include "foundation/source_string.h"
#include "server/html_writer.h"
#include "server/server_requests.h"

namespace {

constexpr UINT kLoginMismatchText = 35501;
constexpr size_t kPasswordCookieBytes = 16;

// Cut trailing blanks, as the browser's text fields may pad them.
std::string LoginFieldValue(const std::string &value) {
  const size_t end = value.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : value.substr(0, end + 1);
}

// Compares without an early exit, so the time taken says nothing of how much
// of a guessed cookie was right.
bool SameLoginCookie(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

}  // namespace

std::string ServerRequests::GetPasswordFormPath(int32_t kind) const {
  static const char *const kLoginForms[] = {"pass_sql.jfm", "pass_pdx.jfm", "pass_dbf.jfm"};
  std::string path = m_loginFormDirectory;
  if (kind >= 0 && kind < 3) path += kLoginForms[kind];
  return path;
}

bool ServerRequests::GetRequestLogin(int32_t, std::string &group, std::string &user, std::string &password) {
  if (!m_loginSession || !m_loginSession->loginStored) return IHtmlWriter::GetRequestLogin(0, group, user, password);
  group = m_loginSession->group;
  user = m_loginSession->user;
  password = m_loginSession->password;
  return true;
}

std::string ServerRequests::IssuePasswordCookie() const {
  unsigned char bytes[kPasswordCookieBytes];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  std::string cookie;
  for (unsigned char byte : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    cookie += hex;
  }
  return cookie;
}

void ServerRequests::RunLoginForm(const std::string &scriptReference, int32_t kind) {
  ServerSession *session = m_sessions.CurrentSession();
  if (!session) return;
  HtmlSessionFields &fields = GetPageWriter().Session();
  const std::string cookie = IssuePasswordCookie();
  session->pendingScript = scriptReference;
  m_passwordMap[scriptReference + std::to_string(m_sessionId)] = cookie;
  fields.passwordCookie = cookie;
  fields.loginFormName = scriptReference;
  fields.bodyTagMarker = "ignoreSeq";
  struct LoginEchoEnd {
    HtmlSessionFields &fields;
    ~LoginEchoEnd() {
      fields.passwordCookie.clear();
      fields.loginFormName.clear();
      fields.bodyTagMarker.clear();
    }
  } end{fields};
  // The login form lies beside the program, not among the application's
  // files, so it is run by its full path rather than as a reference.
  const std::string path = GetPasswordFormPath(kind);
  const size_t slash = path.find_last_of("\\/");
  const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  RunServerCommand(directory, "_sys.forms.run(\"" + EscapeSourceString(file) + "\")");
}

bool ServerRequests::CheckPasswordReply(const std::vector<std::string> &entries, uint32_t sessionId) {
  ServerSession *session = m_sessions.Find(sessionId);
  if (!session) return true;
  bool noMatch = false;
  const std::string sessionIdText = std::to_string(sessionId);
  if (ScanLoginFields(*session, entries, sessionIdText, noMatch)) {
    const std::string pending = session->pendingScript;
    m_sessions.SetCurrentSession(session);
    m_sessions.SetCurrentForm(nullptr);
    m_loginSession = session;
    struct LoginSessionEnd {
      ServerSession *&login;
      ~LoginSessionEnd() { login = nullptr; }
    } end{m_loginSession};
    try {
      RunServerScript(pending);
    } catch (const CHTMLNoPasswordException &) {
      WriteErrorPage(LoadResourceText(kLoginMismatchText, 127));
      return false;
    }
    m_passwordMap.erase(pending + sessionIdText);
    return false;
  }
  if (noMatch) {
    WriteErrorPage(LoadResourceText(kLoginMismatchText, 127));
    return false;
  }
  return true;
}

bool ServerRequests::ScanLoginFields(ServerSession &session, const std::vector<std::string> &entries,
                                     const std::string &sessionIdText, bool &noMatch) {
  std::string group, user, password, cookie;
  bool cookiePosted = false;
  // The first entry is the page's form handle, which the browser sends first.
  for (size_t i = 1; i < entries.size(); ++i) {
    const size_t equals = entries[i].find('=');
    if (equals == std::string::npos) break;
    const std::string name = entries[i].substr(0, equals);
    const std::string value = LoginFieldValue(entries[i].substr(equals + 1));
    if (name == "group") {
      group = value;
    } else if (name == "userName") {
      user = value;
    } else if (name == "password") {
      password = value;
    } else if (name == "passwordCookie") {
      cookiePosted = true;
      cookie = value;
    } else if (name == "passwordFormName") {
      session.pendingScript = value;
    }
  }
  // The typed password lives on only in the session that it logs on.
  struct PasswordWipe {
    std::string &text;
    ~PasswordWipe() { explicit_bzero(text.data(), text.size()); }
  } wipe{password};
  if (!cookiePosted) return false;
  const auto found = m_passwordMap.find(session.pendingScript + sessionIdText);
  if (found == m_passwordMap.end() || !SameLoginCookie(found->second, cookie)) {
    noMatch = true;
    return false;
  }
  session.user = user;
  session.password = password;
  session.group = group;
  session.loginStored = true;
  return true;
}
