// The code editor's print pages: layout, the lines of a page, and drawing
// the header, the footer and the coloured lines on the printer's DC.
#include "ide/editor/editor_printing.h"

#include <algorithm>
#include <vector>

#include "foundation/dates.h"
#include "foundation/res_string.h"
#include "foundation/times.h"
#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/editor_settings.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/window_dc.h"

namespace editor {

using namespace edit_kernel;

namespace {

// Prints the text of an editor window page by page. BeginEditorPrinting must come first: it loads
// the printer fonts and fills the EditorPrintState with the page measures that the later calls
// read. PrintEditorPage draws title and footer, gets its lines from EditorPageLines and sets
// lastPagePrinted when the end is reached. EndEditorPrinting frees the fonts once the job is over.
constexpr UINT kIdPageFooter = 31560;
constexpr int kFooterTextMax = 40;
constexpr int kDefaultPrintHeight = -15;
constexpr int kPrintRunsMax = 200;

// The style word SelectPrinterFont takes: bold, italic and underline bytes.
uint32_t PrintStyleOf(const ColorElement &element) {
  // One byte per style: bold with underline gives 0x10001.
  return (element.bold ? 1u : 0u) | (element.italic ? 0x100u : 0u) | (element.underline ? 0x10000u : 0u);
}

// The kernel delivers the line's text split into colour runs, and the runs are drawn from left to
// right, each in its own font style. The font selected last stays in the DC; PrintEditorPage puts
// the old one back.
void PrintEditorLine(CScrivEditWindow &window, HDC printer, int32_t line, int y) {
  EditorSettings &settings = *window.Settings();
  std::vector<char> text(static_cast<size_t>(window.Status()->maxLineLength) + 1);
  std::vector<ColourRun> runs(kPrintRunsMax);
  DisplayRequest request{};
  request.text = text.data();
  request.textCapacity = static_cast<int16_t>(text.size());
  request.runs = runs.data();
  request.runCapacity = static_cast<int16_t>(runs.size());
  settings.GetBlockInfo(0, &request, &window.View());
  request.blockShown = 0;  // paper shows no block
  if (!settings.GetDisplayLine(&request, line, &window.View())) return;
  const bool colouring = request.syntax != 0;
  int markElement = -1;
  // The low nine bits are the line's marks, and the lowest one set wins: 0x6 gives bit 1. The loop
  // ends because marks is not zero.
  if (const uint32_t marks = request.userValue & 0x1FF) {
    int bit = 0;
    while (!(marks & (1u << bit))) ++bit;
    markElement = kElementFirstMark + bit;
  }
  // The runs are passed on with their bold, italic and underline styles, not with their screen
  // colours.
  SetTextColor(printer, RGB(0, 0, 0));
  SetBkColor(printer, RGB(255, 255, 255));
  int x = 0;
  int start = 1;
  for (int i = 0; i < request.runCount && start <= request.displayLength; ++i) {
    const ColourRun &run = request.runs[i];
    // Columns count from 1 and lastColumn is included. Runs ending at 5 and 9 cover columns 1 to 5
    // and 6 to 9, which is 5 and 4 characters.
    const int end = std::min<int>(run.lastColumn, request.displayLength);
    const int element = markElement >= 0 ? markElement : colouring ? run.colourClass : kElementPlain;
    window.SelectPrinterFont(printer, colouring ? PrintStyleOf(settings.colors[element]) : 0);
    if (end >= start) {
      const int count = end - start + 1;
      const char *from = request.text + (start - 1);
      window.DrawTextRun(printer, POINT{x, y}, start, from, count, false, false);
      SIZE extent{};
      // The width is measured while the run's own font is selected, since a bold run can be wider
      // than a plain one.
      GetTextExtentPoint32(printer, from, count, &extent);
      x += extent.cx;
    }
    start = run.lastColumn + 1;
  }
}

}  // namespace

bool BeginEditorPrinting(CScrivEditWindow &window, HDC printer, EditorPrintState &state) {
  state = EditorPrintState{};
  const EditFontSet &screen = ScreenFonts();
  int height = screen.height;
  if (height < 0) {
    // The screen height at the printer's resolution.
    HDC display = GetDC(nullptr);
    const int screenDpi = display ? GetDeviceCaps(display, LOGPIXELSY) : 96;
    if (display) ReleaseDC(nullptr, display);
    // A height of -13 on a 96 dpi screen becomes -81 on a 600 dpi printer. The product is formed
    // in 64 bits so that it cannot overflow.
    height = static_cast<int>(static_cast<int64_t>(height) * GetDeviceCaps(printer, LOGPIXELSY) /
                              (screenDpi > 0 ? screenDpi : 96));
  }
  // A height that is zero, positive or scaled down to -1 is replaced by the default.
  if (height >= -1) height = kDefaultPrintHeight;
  const char *face = screen.face[0] ? screen.face : "Courier New";
  if (!CScrivEditWindow::LoadEditFont(printer, face, height, screen.characterSet, window.Settings()->colors,
                                      PrinterFonts()))
    return false;
  state.offsetX = GetDeviceCaps(printer, PHYSICALOFFSETX);
  state.offsetY = GetDeviceCaps(printer, PHYSICALOFFSETY);
  HGDIOBJ previous = window.SelectPrinterFont(printer, 0);
  TEXTMETRICA metrics{};
  GetTextMetrics(printer, &metrics);
  SelectObject(printer, previous);
  // At least 1, because the body height is divided by it.
  state.lineHeight = std::max<int32_t>(metrics.tmHeight + metrics.tmExternalLeading, 1);
  // With a line height of 100 and an offset of 50, header and footer take 200 each; a printable
  // height of 6400 then leaves 6000, or 60 lines.
  state.headerHeight = state.footerHeight = state.lineHeight + std::max(state.offsetY, state.lineHeight);
  state.bodyHeight = GetDeviceCaps(printer, VERTRES) - state.headerHeight - state.footerHeight;
  state.linesPerPage = std::max<int32_t>(state.bodyHeight / state.lineHeight, 1);
  // Date and time are taken once, so the footers of a job agree even if printing takes minutes.
  // Hundredths times 10 give milliseconds.
  state.printDate = Today();
  state.printTime = HundredthsSinceMidnight() * 10;
  return true;
}

PrintLineRange EditorPageLines(CScrivEditWindow &window, const EditorPrintState &state, int page, bool selection) {
  if (!window.HasKernel()) return {1, 0, 0};
  const int32_t lineCount = static_cast<int32_t>(window.Status()->lineCount);
  PrintLineRange range{(page - 1) * state.linesPerPage + 1, 0, lineCount};
  if (selection) {
    EditKernel &kernel = *static_cast<EditKernel *>(window.Status());
    if (!kernel.BlockMarked()) return {1, 0, 0};
    const BlockSpan block = kernel.NormaliseEnd(kernel.GetBlockSpan());
    // A selection's pages count from the block's first line, and its lines are printed whole.
    range.first = block.start.line + (page - 1) * state.linesPerPage;
    range.end = std::min(lineCount, block.end.line);
  }
  range.last = std::min(range.end, range.first + state.linesPerPage - 1);
  return range;
}

void PrintEditorPage(CScrivEditWindow &window, HDC printer, EditorPrintState &state, int page, bool selection,
                     const std::string &title) {
  HGDIOBJ previousFont = window.SelectPrinterFont(printer, 0);
  // Centred output makes the x given to TextOut the middle of the text. The old alignment returns
  // before the lines are drawn, as they start from the left edge.
  const UINT previousAlign = SetTextAlign(printer, TA_CENTER);
  std::string footer = LoadResourceText(kIdPageFooter, kFooterTextMax);
  footer += std::to_string(page) + " " + FormatDateTime(DatePair{state.printDate, state.printTime});
  const int middle = GetDeviceCaps(printer, HORZRES) / 2;
  TextOut(printer, middle, state.headerHeight / 2, title.data(), static_cast<int>(title.size()));
  TextOut(printer, middle, state.headerHeight + state.bodyHeight, footer.data(), static_cast<int>(footer.size()));
  SetTextAlign(printer, previousAlign);

  const PrintLineRange lines = EditorPageLines(window, state, page, selection);
  if (lines.Empty()) {
    // A page with no lines also counts as the last, so a job on an empty text comes to an end.
    state.lastPagePrinted = 1;
  } else {
    int y = state.headerHeight;
    for (int32_t line = lines.first; line <= lines.last; ++line, y += state.lineHeight)
      PrintEditorLine(window, printer, line, y);
    if (lines.last >= lines.end) state.lastPagePrinted = 1;
  }
  // The printer font must leave the DC before EndEditorPrinting frees it.
  SelectObject(printer, previousFont);
}

void EndEditorPrinting() { FreePrinterFonts(); }

}  // namespace editor
