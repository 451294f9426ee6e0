// The document around a page. Texts that are data (the title, colour and
// address values inside attributes) are escaped; the head tag, the body tag
// and the client script are markup by their purpose and go out as they are.
#include "platform/webfront/page_document.h"

#include <cctype>

#include "platform/win32/kernel/ansi_text.h"

namespace {

// Takes six digits without the leading #, which PageDocument adds itself; "12345g" fails on its
// last character and the page then gets no bgcolor. The cast matters because isxdigit is undefined
// for negative values, which code page 1252 bytes above 0x7F can be in a plain char.
bool IsHexColor(const std::string &text) {
  if (text.size() != 6) return false;
  for (char c : text)
    if (!isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// An empty value writes nothing, not even the space. Escaping keeps a quote in the value from
// ending the attribute: red" onload="x stays one value as red&quot; onload=&quot;x. The name is
// written unescaped.
void AppendAttribute(std::string &out, const char *name, const std::string &value) {
  if (value.empty()) return;
  out += ' ';
  out += name;
  out += "=\"";
  out += EscapeHtml(value);
  out += '"';
}

// Neither argument is escaped or converted to UTF-8, so callers pass plain ASCII literals without
// markup characters.
std::string MessageDocument(const char *title, const char *message) {
  std::string out = "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<title>";
  out += title;
  out += "</title>\n</head>\n<body bgcolor=\"#ffffff\">\n<h1>";
  out += title;
  out += "</h1>\n<hr>\n<p>";
  out += message;
  out += "</p>\n</body>\n</html>\n";
  return out;
}

}  // namespace

// One pass over the input, so the ampersands of entities just written are not escaped again. Bytes
// above 0x7F pass through unchanged, which lets PageDocument escape before it converts the code
// page.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string PageDocument(const PageStream &page, std::string_view formAction) {
  std::string out = "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<title>";
  out += EscapeHtml(page.field(PageField::Title));
  out += "</title>\n";
  if (!page.field(PageField::HeadTag).empty()) out += page.field(PageField::HeadTag) + "\n";
  if (!page.field(PageField::ClientScript).empty())
    out += "<script language=\"javascript\">\n" + page.field(PageField::ClientScript) + "\n</script>\n";
  out += "</head>\n<body";
  const std::string &color = page.field(PageField::BackgroundColor);
  if (IsHexColor(color)) out += " bgcolor=\"#" + color + "\"";
  AppendAttribute(out, "background", page.field(PageField::BackgroundImage));
  AppendAttribute(out, "link", page.field(PageField::LinkColor));
  AppendAttribute(out, "vlink", page.field(PageField::VisitedLinkColor));
  // Goes inside the open body tag, so the field holds attributes such as onUnload="bye()", not a
  // whole tag.
  if (!page.field(PageField::BodyTag).empty()) out += " " + page.field(PageField::BodyTag);
  out += ">\n<form method=\"post\" action=\"";
  out += EscapeHtml(formAction);
  out += "\">";
  out += page.body;
  out += "\n</form>\n</body>\n</html>\n";
  // Converting once at the end covers fields, body and formAction alike: byte E9 becomes C3 A9. A
  // formAction already in UTF-8 would be encoded twice.
  return AnsiToUtf8(out);
}

std::string SessionEndedDocument() {
  return MessageDocument("Session ended",
                         "This session has ended: the server agent that held it was restarted, or the session was "
                         "idle too long. Open the application again to start a new session.");
}

std::string AgentFailedDocument() {
  return MessageDocument("No answer", "The server agent could not answer this request. Try it again.");
}

std::string TooManySessionsDocument() {
  return MessageDocument("Too many sessions",
                         "The server holds as many sessions as it may. Try again once some have ended.");
}
