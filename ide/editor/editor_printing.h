// Printing a code-editor window's text: the page layout a print job keeps
// (a header with the title, a footer with the page number and the time the
// job began, as many lines as the body holds), the lines a page takes (of
// the whole text or of the marked block's lines), and drawing a page with
// the printer variants of the editor's fonts in the text's colouring.
#pragma once

#include <cstdint>
#include <string>

#include "ide/editor/kernel/scriv_edit_window.h"
#include "platform/win32/gdi/gdi_types.h"

namespace editor {

struct EditorPrintState {
  int32_t headerHeight = 0;
  int32_t footerHeight = 0;
  int32_t bodyHeight = 0;
  int32_t lineHeight = 0;
  int32_t linesPerPage = 0;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  int32_t printDate = 0;  // day number
  int32_t printTime = 0;  // milliseconds since midnight
  int32_t lastPagePrinted = 0;
};

// Lines first to last of a page (first > last for a page past the text),
// and the last line the job prints.
struct PrintLineRange {
  int32_t first;
  int32_t last;
  int32_t end;
  bool Empty() const { return first > last; }
};

// Makes the printer fonts (the screen face at the printer's resolution, -15
// when it has no height) and the page layout for the printer's DC; false
// when the fonts cannot be made.
bool BeginEditorPrinting(edit_kernel::CScrivEditWindow &window, HDC printer, EditorPrintState &state);
// The lines of page n (from 1): of the whole text, or with `selection` of the
// lines of the marked block.
PrintLineRange EditorPageLines(edit_kernel::CScrivEditWindow &window, const EditorPrintState &state, int page,
                               bool selection);
// Prints page n: the title centred in the header, the footer text 31560
// with the page number and the job's date and time centred in the footer,
// and the page's lines. A page past the text prints nothing; the page that
// prints the last line, or one past the text, sets lastPagePrinted.
void PrintEditorPage(edit_kernel::CScrivEditWindow &window, HDC printer, EditorPrintState &state, int page,
                     bool selection, const std::string &title);
void EndEditorPrinting();

}  // namespace editor
