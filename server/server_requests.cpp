// Dispatch of the request messages on the main thread. A message is read
// through a reader that never steps outside it: a message shorter than its
// kind needs is dropped unanswered. The answer collects in memory and goes to
// the pipe once the request is done, whole, and the current directory is
// given back on every way out.
#include "server/server_requests.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "data/engine/work_area_context.h"
#include "foundation/current_directory.h"
#include "foundation/database_layer_services.h"
#include "foundation/error_presenter.h"
#include "foundation/file_name.h"
#include "foundation/frame_window_handles.h"
#include "foundation/interface_ids.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "foundation/startup_switches.h"
#include "foundation/text_helpers.h"
#include "foundation/volume_roots.h"
#include "platform/mfc/supports.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "script/vm/command_strings.h"
#include "server/form_window.h"
#include "server/html_form.h"
#include "server/html_page_stream.h"
#include "server/html_writer.h"
#include "server/image_requests.h"
#include "server/page_paths.h"
#include "server/request_body.h"
#include "server/server_script.h"

namespace {

enum RequestKindWord : uint32_t {
  kFormRequestKind = 1,
  kImageRequestKind = 2,
  kNewSessionRequestKind = 8,
  kEndSessionRequestKind = 16,
  kCloseServerRequestKind = 32,
};

constexpr UINT kErrorPageCaption = 35495;
constexpr UINT kScriptErrorCaption = 20540;
constexpr int kScriptErrorCaptionLength = 63;
constexpr UINT kNoFormHandleText = 35506;
constexpr UINT kNoSessionFormText = 35502;
constexpr UINT kNoFormLeftText = 35503;
constexpr uint32_t kNoRequestSession = 0xFFFFFFFF;
constexpr int kResourceTextLength = 127;

// Holds a reference on an object for a scope: events may release a form
// while the request still works with it.
class RequestObjectHold {
 public:
  explicit RequestObjectHold(ISupports *object) : m_object(object) {
    if (m_object) m_object->AddRef();
  }
  ~RequestObjectHold() {
    if (m_object) m_object->Release();
  }
  RequestObjectHold(const RequestObjectHold &) = delete;
  RequestObjectHold &operator=(const RequestObjectHold &) = delete;

 private:
  ISupports *m_object;
};

std::string RequestResourceText(UINT id) { return LoadResourceText(id, kResourceTextLength); }

// Makes the directory current and the database session's directory.
void SetRequestWorkingDirectory(const std::string &path) {
  std::string trimmed = path;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  trimmed.erase(0, std::min(trimmed.find_first_not_of(' '), trimmed.size()));
  if (trimmed.empty() || trimmed.size() > CFileName::kMaxLength) return;
  // Most requests end where they began: going back to the directory that is
  // already current takes no look-up of it and no chdir.
  CFileName current;
  GetCurrentDirectoryFull(current);
  if (trimmed == static_cast<const char *>(current)) {
    CFileName root;
    GetCurrentVolumeRoot(root);
    SetDefaultVolumeRoot(root);
  } else if (!SetDefaultDirectory(trimmed.c_str())) {
    return;
  }
  CFileName full;
  GetCurrentDirectoryNoSlash(full);
  DatabaseLayerServices().SetSessionDirectory(full);
}

// The decimal handle of the first "session.FormHandle" entry; -1 when there
// is none or its value is no handle at all.
int64_t FindFormHandle(const std::vector<std::string> &entries) {
  static constexpr char kField[] = "session.FormHandle";
  for (const std::string &entry : entries) {
    const size_t equals = entry.find('=');
    if (entry.empty() || equals == std::string::npos) break;
    if (equals != sizeof kField - 1 || strncasecmp(entry.c_str(), kField, equals) != 0) continue;
    const std::string value = entry.substr(equals + 1);
    if (value.empty() || value.size() > 10 || value.find_first_not_of("0123456789") != std::string::npos) return -1;
    const int64_t handle = std::stoll(value);
    return handle > 0xFFFFFFFFLL ? -1 : handle;
  }
  return -1;
}

std::string MessagePageText(const std::string &text) {
  std::string out;
  for (char c : EscapeHtmlText(text)) {
    if (c == '\r') continue;
    out += c == '\n' ? std::string("<BR>\n") : std::string(1, c);
  }
  return out;
}

}  // namespace

// The answer of the request being served. Once a message page has replaced
// it, what the interrupted run still writes goes nowhere.
class ServerRequests::AnswerBuffer : public PageOutput {
 public:
  size_t Write(const void *bytes, size_t count) override {
    if (!m_sealed) m_bytes.append(static_cast<const char *>(bytes), count);
    return count;
  }
  void Clear() {
    m_bytes.clear();
    m_sealed = false;
  }
  void Seal() { m_sealed = true; }
  bool Sealed() const { return m_sealed; }
  const std::string &Bytes() const { return m_bytes; }

 private:
  std::string m_bytes;
  bool m_sealed = false;
};

ServerRequests::ServerRequests(PageOutput *answers)
    : m_answers(answers), m_buffer(std::make_unique<AnswerBuffer>()), m_sessionId(kNoRequestSession) {
  m_loginFormDirectory = ProgramDirectory();
}

ServerRequests::~ServerRequests() = default;

void ServerRequests::OpenPipeServer() {
  if (m_pipe) return;
  if (m_applicationDirectory.empty()) {
    CFileName current;
    GetCurrentDirectoryFull(current);
    m_applicationDirectory = *GetSettingsDirectory() ? GetSettingsDirectory() : static_cast<const char *>(current);
  }
  m_pipe = std::make_unique<RequestPipeServer>(&HandRequestToMainFrame,
                                               [] { PostMessageA(GetFrameWindow(), WM_CLOSE, 0, 0); });
  if (!m_pipe->Open(GetPipeNumber())) {
    m_pipe.reset();
    FatalStartupError(("The request pipe " + RequestPipeName(GetPipeNumber()) + " cannot be opened.").c_str(), true);
    return;
  }
  GetPageWriter().SetPipeHandle(m_pipe->Pipe());
}

bool ServerRequests::IsServingRequest() { return m_dispatching || (m_pipe && m_pipe->IsServing()); }

void ServerRequests::ProcessRequest(void *request) { DispatchRequest(*static_cast<std::string *>(request)); }

int32_t ServerRequests::GetSessionId() {
  return m_dispatching ? static_cast<int32_t>(m_sessionId) : -1;
}

int32_t ServerRequests::GetClientAddress() {
  const ServerSession *session = m_sessions.CurrentSession();
  return m_dispatching && session ? static_cast<int32_t>(session->clientAddress) : -1;
}

std::string ServerRequests::GetUserAgent() {
  const ServerSession *session = m_sessions.CurrentSession();
  return m_dispatching && session ? session->userAgent : std::string();
}

std::string ServerRequests::GetReferrer() {
  const ServerSession *session = m_sessions.CurrentSession();
  return m_dispatching && session ? session->referrer : std::string();
}

std::string ServerRequests::GetRemoteHost() {
  const ServerSession *session = m_sessions.CurrentSession();
  return m_dispatching && session ? session->remoteHost : std::string();
}

void ServerRequests::FormOpened(ISupports *form) { m_sessions.FormOpened(form); }

void ServerRequests::FormClosed(ISupports *form) { m_sessions.FormClosed(form); }

void ServerRequests::FormDestroyed(ISupports *form) { m_sessions.FormDestroyed(form); }

void ServerRequests::DispatchRequest(const std::string &message) {
  CHTML &writer = GetPageWriter();
  CFileName remembered;
  GetCurrentDirectoryFull(remembered);
  m_buffer->Clear();
  writer.PushOutput(m_buffer.get());
  SetHtmlMessagePageWriter([this](const std::string &text, const std::string &caption) {
    WriteMessagePage(text, caption);
  });
  m_dispatching = true;
  // Every way out: the directory back, the answer sent as it stands.
  struct RequestEnd {
    ServerRequests &requests;
    const char *directory;
    ~RequestEnd() {
      requests.LeaveDataSession();
      requests.ReturnRequestGrants();
      requests.m_dispatching = false;
      SetHtmlMessagePageWriter(nullptr);
      CHTML &pageWriter = GetPageWriter();
      pageWriter.FlushPageBuffer(false);
      pageWriter.PopOutput();
      const std::string &answer = requests.m_buffer->Bytes();
      if (!answer.empty()) {
        if (requests.m_answers)
          requests.m_answers->Write(answer.data(), answer.size());
        else
          pageWriter.WriteBytes(answer.data(), answer.size());
      }
      requests.m_buffer->Clear();
      SetRequestWorkingDirectory(directory);
    }
  } end{*this, remembered};

  RequestBodyReader body(message);
  uint32_t kind = 0;
  if (!body.U32(kind)) return;
  try {
    switch (kind) {
      case kFormRequestKind:
        ServeFormRequest(body);
        break;
      case kImageRequestKind: {
        std::string query;
        if (body.Text(query)) ServeImageRequest(query);
        break;
      }
      case kNewSessionRequestKind:
        StartSession(body);
        break;
      case kEndSessionRequestKind:
        EndSession(body);
        break;
      case kCloseServerRequestKind:
        // The agent closes once the worker has disconnected this client.
        if (m_pipe)
          m_pipe->CloseAfterThisRequest();
        else
          PostMessageA(GetFrameWindow(), WM_CLOSE, 0, 0);
        // Sessions still live end as if they had timed out, so their forms
        // are released before the agent goes rather than left open; the
        // close is asked first, so that a failing handler cannot stop it.
        for (uint32_t sessionId : m_sessions.SessionIds()) EndSessionForms(sessionId);
        break;
      default:
        break;
    }
  } catch (const CUnCaughtException &error) {
    WriteMessagePage(static_cast<const char *>(error.m_strMessage),
                     LoadResourceText(kScriptErrorCaption, kScriptErrorCaptionLength));
  } catch (const CEndApplicationException &) {
    throw;
  } catch (const CException &) {
    // What the run wrote is no whole page; a message page it wrote stays.
    if (!m_buffer->Sealed()) {
      writer.FlushPageBuffer(false);
      m_buffer->Clear();
    }
  }
}

void ServerRequests::ServeFormRequest(RequestBodyReader &body) {
  std::string pressedButton;
  uint32_t sessionId = 0;
  std::vector<std::string> entries;
  if (!body.Text(pressedButton) || !body.U32(sessionId) || !body.Entries(entries)) return;
  m_sessionId = sessionId;
  // What the request's scripts write (a report's pages with the addresses
  // of their images) belongs to this session from the start.
  GetPageWriter().Session().sessionId = static_cast<int32_t>(sessionId);
  EnterGrantSession(sessionId);
  if (ServerSession *session = m_sessions.Find(sessionId)) EnterDataSession(*session);
  const int64_t handle = FindFormHandle(entries);
  if (handle == 0) return WriteErrorPage(RequestResourceText(kNoFormHandleText));
  if (!CheckPasswordReply(entries, sessionId)) return;
  // Handle 0 is never issued, so a missing handle finds no form either.
  ISupports *form = m_sessions.FindSessionForm(sessionId, handle < 0 ? 0 : static_cast<uint32_t>(handle));
  if (!form) return WriteErrorPage(RequestResourceText(kNoSessionFormText));
  RequestObjectHold hold(form);
  m_sessions.SetCurrentForm(form);
  if (auto *html = GetInterfaceAs<IHTMLForm>(form, IID_IHTMLForm)) html->SubmitPostedData(entries, pressedButton);
  if (!m_sessions.CurrentForm()) WriteErrorPage(RequestResourceText(kNoFormLeftText));
  RenderCurrentForm();
}

void ServerRequests::StartSession(RequestBodyReader &body) {
  std::string scriptReference, userAgent, unused, referrer, remoteHost;
  uint32_t sessionId = 0, clientAddress = 0;
  if (!body.Text(scriptReference) || !body.U32(sessionId) || !body.U32(clientAddress) || !body.Text(userAgent) ||
      !body.Text(unused) || !body.Text(referrer) || !body.Text(remoteHost))
    return;
  m_sessionId = sessionId;
  GetPageWriter().Session().sessionId = static_cast<int32_t>(sessionId);
  ServerSession &session = m_sessions.Enter(sessionId);
  session.userAgent = userAgent;
  session.clientAddress = clientAddress;
  session.remoteHost = remoteHost;
  session.referrer = referrer;
  EnterGrantSession(sessionId);
  EnterDataSession(session);
  m_sessions.SetCurrentForm(nullptr);
  m_sessions.SetCurrentSession(&session);
  try {
    if (!RunServerScript(scriptReference)) WriteErrorPage(RequestResourceText(kNoSessionFormText));
  } catch (const CHTMLNoPasswordException &login) {
    RunLoginForm(scriptReference, login.m_first);
    return;
  }
  if (!m_sessions.CurrentForm()) DeleteSession(sessionId);
}

void ServerRequests::EndSession(RequestBodyReader &body) {
  uint32_t sessionId = 0;
  if (body.U32(sessionId)) EndSessionForms(sessionId);
}

void ServerRequests::EndSessionForms(uint32_t sessionId) {
  // The forms write what they hold into the session's own tables.
  std::optional<ServedDataSessionVisit> visit;
  if (const ServerSession *session = m_sessions.Find(sessionId); session && SessionExists(session->dataSession))
    visit.emplace(session->dataSession);
  for (ISupports *form : m_sessions.FormsOf(sessionId)) {
    RequestObjectHold hold(form);
    if (auto *window = GetInterfaceAs<CDefWind>(form, IID_CDefWind)) window->ReleaseForm();
  }
  DeleteSession(sessionId);
}

bool ServerRequests::RunServerScript(const std::string &scriptReference) {
  ServerScriptCommand command;
  if (!BuildServerScriptCommand(scriptReference, command)) return false;
  std::string directory = m_applicationDirectory;
  if (!command.directory.empty()) {
    if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') directory += '\\';
    directory += command.directory;
  }
  RunServerCommand(directory, command.command);
  return true;
}

void ServerRequests::RunServerCommand(const std::string &directory, const std::string &command) {
  SetRequestWorkingDirectory(directory);
  RunCommandString(command.c_str());
  RenderCurrentForm();
  GetPageWriter().Session().bodyTagMarker.clear();
}

void ServerRequests::RenderCurrentForm() {
  ISupports *form = m_sessions.CurrentForm();
  if (!form) return;
  RequestObjectHold hold(form);
  HtmlSessionFields &fields = GetPageWriter().Session();
  fields.sessionId = static_cast<int32_t>(m_sessionId);
  fields.formHandle = static_cast<int32_t>(m_sessions.CurrentHandleOf(form));
  if (auto *html = GetInterfaceAs<IHTMLForm>(form, IID_IHTMLForm)) html->RenderHtmlPage();
}

void ServerRequests::WriteErrorPage(const std::string &message) {
  WriteMessagePage(message, RequestResourceText(kErrorPageCaption));
}

void ServerRequests::WriteMessagePage(const std::string &message, const std::string &caption) {
  CHTML &writer = GetPageWriter();
  if (m_dispatching) {
    // Whatever the request wrote so far gives way to this page.
    writer.FlushPageBuffer(false);
    m_buffer->Clear();
  }
  // The page names the requesting session's current form, never a form the
  // page before it (another user's, perhaps) showed; 0 when it has none.
  HtmlSessionFields &fields = writer.Session();
  fields.sessionId = static_cast<int32_t>(m_sessionId);
  fields.formHandle = static_cast<int32_t>(m_sessions.CurrentHandleOf(m_sessions.CurrentForm()));
  const auto captionWidth = static_cast<int32_t>(15 * caption.size());
  // A page names no server path: files below the application folder by
  // their relative names, any other by its name. The agent's log (its
  // standard error) keeps the message whole.
  const std::string shown = WithoutServerPaths(message, m_applicationDirectory);
  if (IsServerAgent()) std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
  const auto messageWidth = static_cast<int32_t>(10 * shown.size());
  writer.WriteHeaderFields(0xFFFFFF, kNoBackgroundImage, caption.c_str(), "", "", "", "", nullptr);
  writer.BeginBody();
  writer.SetSpacerImages(false);
  writer.AddItem(0, 0, captionWidth, 15, "<h1>" + MessagePageText(caption) + "</h1>", false, true, "", "");
  writer.AddItem(15, 0, std::max(captionWidth, messageWidth), 1, "<HR SIZE=3>", false, true, "", "");
  writer.AddItem(30, 0, messageWidth, 15, MessagePageText(shown), false, true, "", "");
  writer.WriteBody(0, "");
  writer.EndPage();
  if (m_dispatching) m_buffer->Seal();
}

ServerRequests &GetServerRequests() {
  static ServerRequests *requests = new ServerRequests();  // lives until the process ends
  return *requests;
}

void InstallServerRequests() { SetHtmlWriter(&GetServerRequests()); }
