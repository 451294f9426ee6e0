// Request routing of the web front. Every text that reaches an agent is
// checked first: none may hold a NUL (the agent would read the bytes after it
// as further fields), a script reference must name a file inside the
// application directory, posted fields are bounded in number, and a session
// is reached only through its token.
#include "platform/webfront/web_front.h"

#include <strings.h>

#include <cstring>

#include <cstdlib>

#include "platform/webfront/app_paths.h"
#include "platform/webfront/form_data.h"
#include "platform/webfront/page_document.h"
#include "platform/win32/kernel/ansi_text.h"

namespace {

constexpr const char *kRequestAddress = "/velmosrv.vqx";
constexpr const char *kStaticPrefix = "/vlserver/";
constexpr const char *kHtml = "text/html; charset=utf-8";

HttpReply PageReply(const PageStream &page, const std::string &token) {
  return HtmlReply(200, PageDocument(page, "velmosrv.vqx?session=" + token));
}

// The reply for a page request that got no page.
HttpReply NoPageReply(const AgentReply &reply, unsigned endedStatus) {
  if (reply.outcome == AgentReply::Outcome::AgentEnded) return HtmlReply(endedStatus, SessionEndedDocument());
  return HtmlReply(502, AgentFailedDocument());
}

// A new session the pool cannot take now, and when to ask again.
HttpReply BusyReply(std::chrono::seconds retryAfter) {
  HttpReply busy = HtmlReply(503, TooManySessionsDocument());
  busy.retryAfter = retryAfter;
  return busy;
}

HttpReply NotFound() { return HtmlReply(404, "<html><body><h1>Not found</h1></body></html>\n"); }

// The spacer image every laid-out page asks for once a column: one
// transparent pixel, served when the application has no picture of its own
// under that name.
constexpr const char *kSpacerImageName = "trans.gif";
constexpr char kSpacerImage[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";

const char *ImageContentType(const std::string &type) {
  if (type == "gif") return "image/gif";
  if (type == "jpeg") return "image/jpeg";
  if (type == "xbm") return "image/x-xbitmap";
  return "application/octet-stream";
}

bool ParseU32(std::string_view text, uint32_t &value) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  if (number > 0xFFFFFFFFu) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

}  // namespace

HttpReply HtmlReply(unsigned status, std::string document) {
  HttpReply reply;
  reply.status = status;
  reply.contentType = kHtml;
  reply.body = std::move(document);
  return reply;
}

void WebFront::Handle(const HttpRequest &request, std::function<void(HttpReply &&)> done) {
  if (strcasecmp(request.path.c_str(), kRequestAddress) != 0) {
    if (request.method != "GET" && request.method != "HEAD") return done(HtmlReply(405, ""));
    return done(StaticFile(request));
  }
  if (request.method == "POST") return PostForm(request, done);
  if (request.method != "GET") return done(HtmlReply(405, ""));
  if (request.query.rfind("op=i", 0) == 0) return RequestImage(request, done);
  StartSession(request, done);
}

void WebFront::StartSession(const HttpRequest &request, std::function<void(HttpReply &&)> &done) {
  NewSessionRequest session;
  session.scriptReference = Utf8ToAnsi(PercentDecode(request.query, true));
  session.clientAddress = request.clientAddress;
  session.userAgent = Utf8ToAnsi(request.userAgent);
  session.referrer = Utf8ToAnsi(request.referrer);
  session.remoteHost = request.clientAddressText;
  for (const std::string *text : {&session.scriptReference, &session.userAgent, &session.referrer})
    if (!FitsMessageText(*text)) return done(HtmlReply(400, ""));
  if (!IsScriptFileInsideApplication(applicationDirectory_, ScriptFileOf(session.scriptReference)))
    return done(NotFound());
  auto answer = [done](SessionReply &&result) {
    if (result.reply.outcome == AgentReply::Outcome::Busy) return done(BusyReply(result.retryAfter));
    if (result.reply.outcome != AgentReply::Outcome::Page) return done(NoPageReply(result.reply, 502));
    done(PageReply(result.reply.page, result.token));
  };
  std::chrono::seconds retryAfter{0};
  if (!pool_.StartSession(std::move(session), std::move(answer), retryAfter)) done(BusyReply(retryAfter));
}

void WebFront::PostForm(const HttpRequest &request, std::function<void(HttpReply &&)> &done) {
  std::optional<std::string_view> token = QueryParameter(request.query, "session");
  if (!token) return done(HtmlReply(400, ""));
  std::string_view type = request.contentType;
  if (!type.empty() && strncasecmp(type.data(), "application/x-www-form-urlencoded", 33) != 0)
    return done(HtmlReply(415, ""));
  std::vector<PostedEntry> entries;
  switch (ParsePostedEntries(request.body, kMaxPostedFields, entries)) {
    case PostedForm::TooManyFields: return done(HtmlReply(413, ""));
    case PostedForm::Malformed: return done(HtmlReply(400, ""));
    case PostedForm::Ok: break;
  }
  std::string button = PressedButtonValue(entries);
  std::string sessionToken(*token);
  auto answer = [done, sessionToken](SessionReply &&result) {
    if (result.reply.outcome != AgentReply::Outcome::Page) return done(NoPageReply(result.reply, 410));
    done(PageReply(result.reply.page, sessionToken));
  };
  if (!pool_.SubmitForm(sessionToken, std::move(button), std::move(entries), std::move(answer)))
    done(HtmlReply(410, SessionEndedDocument()));
}

void WebFront::RequestImage(const HttpRequest &request, std::function<void(HttpReply &&)> &done) {
  if (!FitsMessageText(request.query)) return done(HtmlReply(400, ""));
  uint32_t sessionId = 0;
  std::optional<std::string_view> id = QueryParameter(request.query, "sessionID");
  if (!id || !ParseU32(*id, sessionId)) return done(NotFound());
  auto answer = [done](SessionReply &&result) {
    const ImageAnswer &image = result.reply.image;
    if (result.reply.outcome != AgentReply::Outcome::Image || image.type.empty()) return done(NotFound());
    HttpReply reply;
    reply.contentType = ImageContentType(image.type);
    reply.body = image.bytes;
    done(std::move(reply));
  };
  if (!pool_.RequestImage(sessionId, request.query, std::move(answer))) done(NotFound());
}

HttpReply WebFront::StaticFile(const HttpRequest &request) const {
  std::string_view name = request.path;
  const bool underPrefix = name.rfind(kStaticPrefix, 0) == 0;
  if (underPrefix) name.remove_prefix(strlen(kStaticPrefix));
  else if (!name.empty() && name.front() == '/') name.remove_prefix(1);
  HttpReply reply;
  const char *type = nullptr;
  if (ResolveStaticFile(applicationDirectory_, name, reply.filePath, type)) {
    reply.contentType = type;
    return reply;
  }
  // Browsers ask every site for its icon on their own: an application
  // without one answers that there is none, not a missing page.
  if (request.path == "/favicon.ico") return HtmlReply(204, "");
  if (!underPrefix || name != kSpacerImageName) return NotFound();
  reply.filePath.clear();
  reply.contentType = "image/gif";
  reply.body.assign(kSpacerImage, sizeof kSpacerImage - 1);
  return reply;
}
