// Writes a served page: the header fields one chunk run each, then the body
// gathered in the page buffer, the filed fragments laid out as a table.
#include "server/html_writer.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "foundation/res_string.h"
#include "foundation/text_helpers.h"

namespace {

// Written before the unpositioned items and before the table.
constexpr UINT kBeforeUnpositionedText = 35504;
// Resource id, like the one above; WriteBody loads both texts afresh for each page that has a
// table.
constexpr UINT kBeforeTableText = 35505;

// Appends the decimal digits of n, as std::to_string writes them.
void AppendCellNumber(std::string &text, int32_t n) {
  // Eleven characters are the most an int32_t needs ("-2147483648"), so the conversion cannot run
  // out of room. std::to_chars writes no NUL, hence the append by end pointer.
  char digits[16];
  const auto written = std::to_chars(digits, digits + sizeof digits, n);
  text.append(digits, written.ptr);
}

// A format with one %d simply leaves b unused. A result over 95 characters would be cut, so a
// longer format needs a larger buffer.
std::string FormatPageNumbers(const char *format, int32_t a, int32_t b = 0) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

// The stream keeps the address of m_handleOutput, which is declared before it and so exists first.
// SetPipeHandle assigns into that same member, and the address stays good.
CHTML::CHTML(HANDLE output) : m_handleOutput(output), m_stream(&m_handleOutput) {}

CHTML &GetPageWriter() {
  static CHTML *writer = new CHTML();  // lives until the process ends
  return *writer;
}

// The low byte comes first: 0x563412 gives "123456". Six digits and the NUL fit the eight bytes.
std::string FormatHtmlColor(uint32_t color) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  return text;
}

std::string SessionNumber(int32_t sessionId) { return std::to_string(static_cast<uint32_t>(sessionId)); }

// What follows the question mark is the form ParseImageAddress in image_requests.cpp takes apart,
// with counter and parameter both 0, so the two must change together.
std::string BackgroundImageUrl(int32_t sessionId, int32_t imageHandle) {
  // Session ids are unsigned 32-bit numbers; the web front reads them so.
  return "velmosrv.vqx?op=i_background+0+0&sessionID=" + SessionNumber(sessionId) + "&" +
         std::to_string(imageHandle);
}

// Each output is held by its own allocation, so the pointer given to the stream survives a growing
// m_pushedHandles. The handle itself stays the caller's to close.
void CHTML::PushPipeHandle(HANDLE handle) {
  m_pushedHandles.push_back(std::make_unique<HandlePageOutput>(handle));
  m_stream.PushOutput(m_pushedHandles.back().get());
}

// The stream lets go of the output before it is destroyed. Pushes and pops must nest: an output
// from PushOutput still on top would be popped in place of the handle's.
void CHTML::PopPipeHandle() {
  if (m_pushedHandles.empty()) return;
  m_stream.PopOutput();
  m_pushedHandles.pop_back();
}

void CHTML::BeginBody() {
  m_inBody = true;
  m_positioned.clear();
  m_unpositioned.clear();
}

void CHTML::AddItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string html, bool headerCell,
                    bool positioned, std::string_view align, std::string_view valign) {
  // The reference is good just until the next item is filed in the same list, which may move the
  // items.
  CDeferItem &item = (positioned ? m_positioned : m_unpositioned).emplace_back();
  item.html = std::move(html);
  item.top = top;
  item.left = left;
  item.width = width;
  item.height = height;
  item.headerCell = headerCell;
  item.align = align;
  // The default starts with a blank because WriteCell appends align and valign straight after the
  // tag name; callers' texts need theirs too, as in " align=right".
  item.valign = valign.empty() ? std::string_view(" valign=top") : valign;
}

void CHTML::WriteHeaderFields(int32_t color, int32_t backgroundImage, const char *title, std::string_view headTag,
                              std::string_view linkColor, std::string_view visitedLinkColor,
                              std::string_view bodyTag, const char *clientScript) {
  // A header starts a new answer: what failed on the last one is behind.
  m_stream.BeginAnswer();
  // Back to the default for each page, so SetSpacerImages(false) has to come after the header
  // fields and before WriteBody.
  m_spacerImages = true;
  // Unbuffered, each PutText below becomes one field. The reader tells fields by position, so an
  // absent value is still put, as an empty text.
  m_stream.SetBuffering(false);
  m_stream.PutText(title != nullptr ? title : "");
  m_stream.PutText(headTag);
  // Black is 0 and gives "000000"; the absent colour, -1, has to be caught before the cast.
  m_stream.PutText(color == kNoHtmlColor ? std::string() : FormatHtmlColor(static_cast<uint32_t>(color)));
  m_stream.PutText(backgroundImage == kNoBackgroundImage ? std::string()
                                                          : BackgroundImageUrl(m_session.sessionId, backgroundImage));
  m_stream.PutText(linkColor);
  m_stream.PutText(visitedLinkColor);
  m_stream.PutText(std::string(bodyTag) + m_session.bodyTagMarker);
  m_stream.PutText(clientScript != nullptr ? clientScript : "");
}

void CHTML::WriteSessionFields() {
  m_stream.PutText("\n<input type=\"hidden\" name=\"session.FormHandle\" value=\"" +
                   std::to_string(m_session.formHandle) + "\">");
  if (m_session.passwordCookie.empty()) return;
  m_stream.PutText("\n<input type=\"hidden\" name=\"passwordCookie\" value=" + m_session.passwordCookie +
                   ">\n<input type=\"hidden\" name=\"passwordFormName\" value=\"" +
                   EscapeHtmlText(m_session.loginFormName) + "\">");
}

// One cell per layout column at that column's width, ahead of the items' rows, so that spanning
// cells cannot leave a column without a width of its own.
void CHTML::WriteSpacerRow() {
  m_stream.PutText("\n<tr>");
  for (const HtmlBounds &column : m_layout.columns) {
    std::string cell = FormatPageNumbers("\n     <td width=%d>", column.extent);
    if (m_spacerImages)
      cell += FormatPageNumbers("<img src=\"/vlserver/trans.gif\" width=%d height=1 border=0>", column.extent);
    m_stream.PutText(cell + "</td>");
  }
  m_stream.PutText("\n</tr>");
}

// Rows are opened here but not closed: the next row or the table's end closes them, as HTML
// allows. With row 0 current and an item in row 2, a filler cell as wide as the table takes up row
// 1 at its height, then row 2 opens.
void CHTML::AdvanceToCell(const CDeferItem &item) {
  if (m_currentRow < item.row) {
    m_currentColumn = 0;
    if (m_currentRow + 1 < item.row) {
      m_stream.PutText("\n<tr>");
      m_stream.PutText(FormatPageNumbers("<td colspan=%d height=%d> </td>",
                                         static_cast<int32_t>(m_layout.columns.size()),
                                         m_layout.rows[m_currentRow + 1].extent));
    }
    m_stream.PutText("\n<tr>");
    m_currentRow = item.row;
  }
  // m_currentColumn counts cells written in this row, not layout columns: WriteCell adds one even
  // for a cell spanning three.
  for (; m_currentColumn < item.cellColumn; ++m_currentColumn) m_stream.PutText("\n\t<td> </td>");
}

void CHTML::WriteCell(CDeferItem &item, std::vector<CDeferItem *> &work) {
  AdvanceToCell(item);
  // Both spans are taken before the adjusters below get to change the items.
  const int32_t columnSpan = CountColumnSpan(item, m_layout);
  const int32_t rowSpan = CountRowSpan(item, m_layout);
  // Every cell of every page passes here: its tag is built in one buffer
  // the writer keeps, its numbers put in without the formatter.
  std::string &cell = m_cellTag;
  cell.clear();
  cell += item.headerCell ? "\n\t<th" : "\n\t<td";
  if (rowSpan > 1) {
    cell += " rowspan=";
    AppendCellNumber(cell, rowSpan);
    AdjustForRowspan(item, columnSpan, work);
  }
  cell += item.align;
  cell += item.valign;
  cell += " width=";
  AppendCellNumber(cell, item.width);
  cell += " height=";
  AppendCellNumber(cell, item.height);
  if (columnSpan < 2) {
    cell += ">";
  } else {
    cell += " colspan=";
    AppendCellNumber(cell, columnSpan);
    cell += ">";
    // Passes the extra columns: a span of 3 gives 2.
    AdjustForColspan(item, columnSpan - 1, work);
  }
  m_stream.PutText(cell);
  m_stream.PutText(item.html);
  m_stream.PutText(item.headerCell ? "</th>" : "</td>");
  ++m_currentColumn;
}

void CHTML::WriteBody(int32_t border, std::string_view trailer) {
  // Set ahead of the early return, so the page buffer is in use until the next WriteHeaderFields.
  m_stream.SetBuffering(true);
  // No table means no session fields, texts or trailer either. The unpositioned items stay filed
  // and go out with the next table, unless BeginBody drops them first.
  if (m_positioned.empty()) {
    m_inBody = false;
    return;
  }
  // These point into m_positioned, so nothing may be filed until the cells are written.
  std::vector<CDeferItem *> work;
  work.reserve(m_positioned.size());
  for (CDeferItem &item : m_positioned) work.push_back(&item);
  // Columns are computed from the items in left order, rows from the second order. The cells are
  // written in that second order too, which AdvanceToCell needs, as it moves forward and never
  // back.
  SortItemsByLeft(work);
  ComputeColumns(work, m_layout);
  SortItemsByRowThenColumn(work);
  ComputeRows(work, m_layout);

  WriteSessionFields();
  m_stream.PutText(LoadResourceText(kBeforeUnpositionedText, 127));
  for (const CDeferItem &item : m_unpositioned) {
    m_stream.PutText("\n");
    m_stream.PutText(item.html);
  }
  m_stream.PutText("\n");
  // Row -1 lies before the first, so an item in row 0 opens its row without a filler.
  m_currentRow = -1;
  m_currentColumn = 0;
  m_stream.PutText(LoadResourceText(kBeforeTableText, 127));
  m_stream.PutText(FormatPageNumbers("\n<table cellspacing=0 cellpadding=0 border=%d width=%d>", border,
                                     m_layout.tableWidth));
  WriteSpacerRow();
  for (CDeferItem *item : work) WriteCell(*item, work);
  m_positioned.clear();
  m_unpositioned.clear();
  m_stream.PutText("\n</table>");
  m_stream.PutText(trailer);
  m_inBody = false;
}

// The gathered body has to leave the buffer before the marker, which stands where the reader would
// otherwise find the next chunk's length.
void CHTML::EndPage() {
  m_stream.FlushPageBuffer(false);
  m_stream.WriteU32(0xFFFFFFFF);
}
