// The memo editor's selection as text: copied, cut, deleted and pasted,
// and the one step of undo that takes back the last paste or deletion.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "controls/memo_edit.h"
#include "data/engine/clipboard_formats.h"
#include "foundation/locale.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/clipboard.h"

namespace {

constexpr UINT kIdSelectionTooLarge = 20513;
constexpr UINT kIdMemoReadOnly = 33260;
constexpr UINT kMemoClipHandIcon = 16;
constexpr size_t kMemoCopyLimit = 65535;
constexpr uint32_t kMemoUndoToggle = 0x4;
constexpr UINT kMemoUpperCase = 2076;
constexpr UINT kMemoLowerCase = 2077;
constexpr UINT kMemoInitialCapitals = 2078;
constexpr UINT kMemoToInternal = 2079;
constexpr UINT kMemoToWindows = 2080;

}  // namespace

// An attached buffer's read-only flag outranks the editor's own option, so editors that share a
// document agree on whether it may change. Callers take a 0 as the signal to stop before touching
// the text.
int CMEdit::BeginModify() {
  const bool readOnly = m_pBuffer ? m_pBuffer->IsReadOnly() : (m_dwOptions & kMemoOptionReadOnly) != 0;
  if (readOnly) {
    ShowMessageBox(LoadResString(kIdMemoReadOnly));
    return 0;
  }
  m_dwState |= kMemoChanged;
  return 1;
}

// The anchor can lie after the caret, so copies of both are put in document order. The copies are
// not registered with the buffer, hence the cleared links.
void CMEdit::OrderedSelection(EdPos *from, EdPos *to) const {
  *from = m_anchor;
  *to = m_caret;
  if (from->lineNumber > to->lineNumber || (from->lineNumber == to->lineNumber && from->column > to->column))
    std::swap(*from, *to);
  from->next = to->next = nullptr;
}

void CMEdit::ForEachSelectedPiece(const std::function<void(const char *, int32_t, bool)> &piece) const {
  if (!HasSelection()) return;
  EdPos from, to;
  OrderedSelection(&from, &to);
  while (from.line != to.line) {
    const EdLine *line = from.line;
    int32_t start = std::clamp(from.column, 0, line->length);
    piece(line->text + start, line->length - start, !(line->flags & kEdLineSoftBreak));
    from.line = line->next;
    from.column = 0;
  }
  int32_t start = std::clamp(from.column, 0, from.line->length);
  int32_t end = std::clamp(to.column, start, from.line->length);
  piece(from.line->text + start, end - start, false);
}

int CMEdit::CopySelection(std::string *out) {
  if (!HasSelection()) return 0;
  size_t size = 0;
  // A hard line end takes two bytes, CR and LF. Counting first lets the limit be tested before the
  // text is built.
  ForEachSelectedPiece([&size](const char *, int32_t length, bool lineEnd) { size += length + (lineEnd ? 2 : 0); });
  if (size >= kMemoCopyLimit) {
    ShowDocumentMessage(nullptr, kMemoClipHandIcon, LoadResString(kIdSelectionTooLarge), "", 0);
    return 0;
  }
  std::string text = SelectedText();
  if (out) {
    *out = std::move(text);
    return 1;
  }
  return CopyStringToClipboard(text, m_bAnsiText ? CF_TEXT : CF_OEMTEXT) ? 1 : 0;
}

int CMEdit::DeleteSelection() {
  if (!m_pBuffer || !BeginModify()) return 0;
  // An anchor at the caret's own place selects nothing but is still registered, so it is removed;
  // the undo state stays as it was.
  if (!HasSelection()) {
    if (m_anchor.lineNumber) m_pBuffer->RemovePosition(&m_anchor);
    m_anchor.lineNumber = 0;
    return 1;
  }
  EdPos from, to;
  OrderedSelection(&from, &to);
  int32_t count = 0;
  // Here a hard line end counts as one character, not two as in the copied text: e, two and t from
  // three lines make 1 + 1 + 3 + 1 + 1 = 7, though their text has 9 bytes.
  ForEachSelectedPiece([&count](const char *, int32_t length, bool lineEnd) { count += length + (lineEnd ? 1 : 0); });
  m_undoText = SelectedText();
  m_bHasUndoText = true;
  m_pBuffer->RemovePosition(&m_anchor);
  m_anchor.lineNumber = 0;
  m_caret.line = from.line;
  m_caret.lineNumber = from.lineNumber;
  m_caret.column = from.column;
  m_pBuffer->RemovePosition(&m_undo);
  const uint32_t toggle = m_undo.flags & kMemoUndoToggle;
  m_undo = from;
  m_undo.flags = toggle;
  m_pBuffer->AddPosition(&m_undo);
  return m_pBuffer->DeleteChars(&m_caret, count);
}

int CMEdit::InsertText(const char *text) {
  if (!m_pBuffer || !BeginModify()) return 0;
  // The selection goes first, so the text lands where it began. Its undo text is dropped below, so
  // undo after a paste over a selection takes away the paste alone.
  DeleteSelection();
  std::string pasted;
  if (text) {
    pasted = text;
  } else {
    char *clip = GetClipboardText(m_bAnsiText ? CF_TEXT : CF_OEMTEXT, true);
    if (!clip) {
      MessageBeep(MB_OK);
      return 0;
    }
    pasted = clip;
    FreeClipboardTextCopy(clip);
  }
  // The inserted text is what the next undo takes away.
  m_undoText.clear();
  m_bHasUndoText = false;
  m_pBuffer->RemovePosition(&m_undo);
  const uint32_t toggle = m_undo.flags & kMemoUndoToggle;
  m_undo = m_caret;
  m_undo.flags = toggle;
  // Held one column left of the caret while the text goes in and moved back by the increment
  // below, so that m_undo marks the start of the insertion and m_caret its end. Five bytes pasted
  // at column 5 leave them at 5 and 10; at column 0 the undo point waits at -1.
  m_undo.column = m_caret.column - 1;
  m_pBuffer->AddPosition(&m_undo);
  const int32_t firstLine = m_caret.lineNumber;
  const int32_t linesBefore = m_pBuffer->GetLineCount();
  const int32_t consumed = m_pBuffer->PutText(&m_caret, pasted.data(), static_cast<int32_t>(pasted.size()));
  m_pBuffer->EndPutText(&m_caret);
  ++m_undo.column;
  if (m_pBuffer->GetLineCount() != linesBefore && (m_pBuffer->GetFlags() & kEdBufWordWrap)) {
    EdLine *first = m_pBuffer->GetLine(firstLine);
    // When the first line continues a soft-broken one, wrapping starts a line earlier, as that
    // break may now fall elsewhere.
    int32_t from = firstLine > 1 && first && (first->prev->flags & kEdLineSoftBreak) ? firstLine - 1 : firstLine;
    WrapRange(from, m_caret.lineNumber + (m_caret.column > 0 ? 1 : 0));
  }
  return consumed == static_cast<int32_t>(pasted.size()) ? 1 : 0;
}

// Works both ways: kept text is inserted again at the caret; otherwise the span from m_undo to the
// caret is selected and deleted, which keeps it as text for the next call.
int CMEdit::Undo() {
  if (!m_pBuffer || m_undo.lineNumber == 0) return 0;
  // Worked out before the edit, because InsertText and DeleteSelection rewrite m_undo.
  const uint32_t toggled = (m_undo.flags & kMemoUndoToggle) ^ kMemoUndoToggle;
  int result;
  if (m_bHasUndoText) {
    std::string text = std::move(m_undoText);
    m_bHasUndoText = false;
    if (m_anchor.lineNumber) m_pBuffer->RemovePosition(&m_anchor);
    m_anchor.lineNumber = 0;
    result = InsertText(text.c_str());
  } else {
    if (m_anchor.lineNumber) m_pBuffer->RemovePosition(&m_anchor);
    m_anchor = m_undo;
    m_anchor.flags = 0;
    m_pBuffer->AddPosition(&m_anchor);
    result = DeleteSelection();
  }
  m_undo.flags = (m_undo.flags & ~kMemoUndoToggle) | toggled;
  return result;
}

void CMEdit::SelectAll() {
  if (!m_pBuffer) return;
  ClearSelection();
  m_pBuffer->GetStartPos(&m_anchor);
  m_pBuffer->AddPosition(&m_anchor);
  m_pBuffer->GetEndPos(&m_caret);
}

// Rewrites the bytes in the buffer's own lines without changing a length, so line pointers and
// columns stay valid. ClearSelection at the end also drops the undo state, so Undo cannot take a
// conversion back.
int CMEdit::ConvertSelection(UINT command) {
  if (!m_pBuffer || !HasSelection() || !BeginModify()) return 0;
  bool wordStarted = false;  // initial capitals: a letter was met in this word
  ForEachSelectedPiece([&](const char *piece, int32_t length, bool lineEnd) {
    char *text = const_cast<char *>(piece);
    switch (command) {
      case kMemoUpperCase:
        BufferToUpper(text, length);
        break;
      case kMemoLowerCase:
        BufferToLower(text, length);
        break;
      case kMemoInitialCapitals:
        for (int32_t i = 0; i < length; ++i) {
          if (std::isspace(static_cast<unsigned char>(text[i]))) {
            wordStarted = false;
          } else if (CharIsAlpha(text[i])) {
            // White space or a hard line end starts a new word, other signs do not: f-G becomes
            // F-g, and 3rd becomes 3Rd because the digit is no letter. A soft break leaves
            // wordStarted alone.
            text[i] = wordStarted ? CharToLower(text[i]) : CharToUpper(text[i]);
            wordStarted = true;
          }
        }
        break;
      case kMemoToInternal:
        LocaleWindowsToInternal(text, text, length);
        break;
      case kMemoToWindows:
        LocaleInternalToWindows(text, text, length);
        break;
      default:
        break;
    }
    if (lineEnd) wordStarted = false;
  });
  m_pBuffer->MarkChanged(nullptr, kEdPosOthersChanged);
  ClearSelection();
  return 1;
}
