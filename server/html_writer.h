// The page writer of a server agent: controls file their HTML fragments
// with their rectangles while a form renders, and the writer sends the
// page stream: eight header fields, then the body with the fragments laid
// out as one table, then the end marker.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"
#include "server/html_layout.h"
#include "server/html_page_stream.h"

// What the served session puts into every page: the current form's handle
// and, while a login is pending, its cookie and login form.
struct HtmlSessionFields {
  int32_t sessionId = 0;
  int32_t formHandle = 0;
  std::string passwordCookie;
  std::string loginFormName;
  // Appended to the body tag ("ignoreSeq" while a login form runs).
  std::string bodyTagMarker;
};

// No background image (WriteHeaderFields).
constexpr int32_t kNoBackgroundImage = -1;
// No background colour.
constexpr int32_t kNoHtmlColor = -1;

class CHTML {
 public:
  // Writes to the given handle (the agent's pipe instance).
  explicit CHTML(HANDLE output = nullptr);
  CHTML(const CHTML &) = delete;
  CHTML &operator=(const CHTML &) = delete;

  void BeginBody();
  bool InBody() const { return m_inBody; }
  // Files one fragment; positioned ones go into the table, the others
  // before it in filing order.
  void AddItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string html, bool headerCell,
               bool positioned, std::string_view align, std::string_view valign);
  // backgroundImage: the background's image handle, else kNoBackgroundImage.
  void WriteHeaderFields(int32_t color, int32_t backgroundImage, const char *title, std::string_view headTag,
                         std::string_view linkColor, std::string_view visitedLinkColor, std::string_view bodyTag,
                         const char *clientScript);
  void WriteBody(int32_t border, std::string_view trailer);
  void EndPage();

  void PutText(std::string_view text) { m_stream.PutText(text); }
  void FlushPageBuffer(bool force) { m_stream.FlushPageBuffer(force); }
  void WriteBytes(const void *bytes, size_t count) { m_stream.WriteBytes(bytes, count); }
  void WriteU32(uint32_t value) { m_stream.WriteU32(value); }
  // The pipe instance the agent answers on, once its server is open.
  void SetPipeHandle(HANDLE handle) { m_handleOutput = HandlePageOutput(handle); }
  void PushPipeHandle(HANDLE handle);
  void PopPipeHandle();
  // Another output in place of a handle (a report's file writer, a test).
  void PushOutput(PageOutput *output) { m_stream.PushOutput(output); }
  void PopOutput() { m_stream.PopOutput(); }
  bool AnswerBroken() const { return m_stream.AnswerBroken(); }

  void SetSpacerImages(bool on) { m_spacerImages = on; }
  HtmlSessionFields &Session() { return m_session; }

  // The last layout's results.
  const HtmlTableLayout &Layout() const { return m_layout; }

 private:
  void WriteSessionFields();
  void WriteSpacerRow();
  void AdvanceToCell(const CDeferItem &item);
  void WriteCell(CDeferItem &item, std::vector<CDeferItem *> &work);

  HandlePageOutput m_handleOutput;
  std::vector<std::unique_ptr<HandlePageOutput>> m_pushedHandles;
  HtmlPageStream m_stream;
  HtmlSessionFields m_session;
  bool m_inBody = false;
  bool m_spacerImages = true;
  int32_t m_currentColumn = 0;
  int32_t m_currentRow = -1;
  // The items of the page being filed; the layout points into them only
  // once filing is over, and their room is kept for the next page.
  std::vector<CDeferItem> m_positioned;
  std::vector<CDeferItem> m_unpositioned;
  std::string m_cellTag;
  HtmlTableLayout m_layout;
};

// The process's one writer, made on first use.
CHTML &GetPageWriter();

// The colour (red in the low byte) as six lower-case hex digits RRGGBB.
std::string FormatHtmlColor(uint32_t color);
// The background image's address as the page's header field gives it.
std::string BackgroundImageUrl(int32_t sessionId, int32_t imageHandle);
// A session id in an image address: its unsigned decimal, as the web front
// and the image request read it back (an id with its top bit set would
// otherwise be written negative and never be found).
std::string SessionNumber(int32_t sessionId);
