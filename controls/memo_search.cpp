// The memo editor's search and replace: forwards or backwards, with or
// without case, optionally whole words, wrapping round the text's ends
// after asking, one match or all of them replaced.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "controls/memo_edit.h"
#include "foundation/error_presenter.h"
#include "foundation/locale.h"
#include "foundation/res_string.h"
#include "platform/win32/user/message_box.h"

namespace {

// FindNext joins a "passed" message and a question into one text: 33229 with 33230 when searching
// backwards, 33231 with 33232 when searching forwards.
constexpr UINT kIdPassedStart = 33229;
constexpr UINT kIdAskFromEnd = 33230;
constexpr UINT kIdPassedEnd = 33231;
constexpr UINT kIdAskFromStart = 33232;
constexpr UINT kIdNotFound = 33233;
// One less than the 80-character fields of the search record, which leaves room for the
// terminating null.
constexpr size_t kMemoSearchTextMax = 79;

// Digits and letters count as word characters, and so does the underscore, which ispunct alone
// would turn away. The cast matters: the is... functions are undefined for negative char values.
bool MemoSearchIsWordChar(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (ch == '_') return true;
  return !(std::isspace(c) || std::iscntrl(c) || std::ispunct(c));
}

bool MemoSearchIsWhite(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

// Longer text is cut without notice: of a 100-character selection the first 79 characters are
// kept.
void MemoSearchStore(char (&field)[80], const std::string &text) {
  size_t n = std::min(text.size(), kMemoSearchTextMax);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace

// Line numbers start at 1 and columns at 0.
bool CMEdit::IsAtStart() const { return m_caret.lineNumber == 1 && m_caret.column == 0; }

bool CMEdit::IsAtEnd() const {
  return m_pBuffer && m_caret.lineNumber == m_pBuffer->GetLineCount() && m_caret.line &&
         m_caret.column == m_caret.line->length;
}

// The candidate must lie wholly inside one line, so a find text cannot match across a line end.
// For whole words only the neighbours on both sides are tested, and a line's edge counts as a
// boundary: "ab" is refused in "cab" and accepted at column 1 of "(ab)".
bool CMEdit::MatchesAt(const EdLine *line, int32_t column, const char *find, int32_t length) const {
  if (column < 0 || column + length > line->length) return false;
  if (m_search.flags & kSearchWholeWords) {
    if (column > 0 && MemoSearchIsWordChar(line->text[column - 1])) return false;
    if (column + length < line->length && MemoSearchIsWordChar(line->text[column + length])) return false;
  }
  if (m_search.flags & kSearchMatchCase) return std::memcmp(line->text + column, find, static_cast<size_t>(length)) == 0;
  return CompareStringsNoCaseN(line->text + column, find, length) == 0;
}

// The caller must already have put the caret on the match's line, because the anchor takes its
// line from there. The caret ends up behind the match in both directions; Replace relies on that
// when it counts back by the find text's length.
void CMEdit::SelectMatch(int32_t start, int32_t end) {
  ClearSelection();
  m_anchor.line = m_caret.line;
  m_anchor.lineNumber = m_caret.lineNumber;
  m_anchor.column = start;
  m_pBuffer->AddPosition(&m_anchor);
  m_caret.column = end;
  m_search.flags |= kSearchAtMatch;
}

// Returns 1 with the match selected, or 0 with the caret where it was. It does not wrap round; it
// only sets kSearchPassedEnd when it starts at the text's edge, which tells FindNext that one pass
// has covered everything.
int CMEdit::SearchText() {
  if (!m_pBuffer) return 0;
  const char *find = m_search.findText;
  const int32_t length = static_cast<int32_t>(std::strlen(find));
  if (length == 0) return 0;
  EdLine *const keepLine = m_caret.line;
  const int32_t keepNumber = m_caret.lineNumber, keepColumn = m_caret.column;
  EdLine *line = m_caret.line;
  int32_t number = m_caret.lineNumber;
  if (m_search.flags & kSearchBackwards) {
    if (IsAtEnd()) m_search.flags |= kSearchPassedEnd;
    int32_t column = m_caret.column;
    // The caret stands behind the current match, so a backward search first steps over it. In "ab
    // ab" with the second "ab" selected, the column goes from 5 to 3, and the candidates tried are
    // 1 and then 0.
    if (m_search.flags & kSearchAtMatch) column = std::max(column - length, 0);
    // A match ends at or before the caret: one straddling it would take in
    // the text a backward Replace has just put there.
    for (int32_t c = column - length;; c = line->length - length) {
      for (; c >= 0; --c) {
        if (MatchesAt(line, c, find, length)) {
          m_caret.line = line;
          m_caret.lineNumber = number;
          SelectMatch(c, c + length);
          return 1;
        }
      }
      if (number <= 1) break;
      line = line->prev;
      --number;
    }
  } else {
    if (IsAtStart()) m_search.flags |= kSearchPassedEnd;
    // The first line is searched from the caret, later ones from column 0. As the caret is behind
    // the last match, matches do not overlap: after "aa" at column 0 of "aaa" nothing more is
    // found.
    for (int32_t c = std::max(m_caret.column, 0); line != m_pBuffer->Sentinel(); c = 0) {
      for (; c + length <= line->length; ++c) {
        if (MatchesAt(line, c, find, length)) {
          m_caret.line = line;
          m_caret.lineNumber = number;
          SelectMatch(c, c + length);
          return 1;
        }
      }
      // A line without a line end is the last one, so the search stops before following its next
      // link.
      if (line->flags & kEdLineUnterminated) break;
      line = line->next;
      ++number;
    }
  }
  m_caret.line = keepLine;
  m_caret.lineNumber = keepNumber;
  m_caret.column = keepColumn;
  return 0;
}

// Fills the find text from the selection or, without one, from the word at the caret, and starts a
// new search with a replace count of 0.
void CMEdit::PrepareSearch() {
  if (!m_pBuffer || !m_caret.line) return;
  std::string text;
  if (!HasSelection()) {
    const EdLine *line = m_caret.line;
    // The start goes back to the blank before the caret and then forwards over blanks. In "alpha
    // beta" with the caret at 7 it becomes 6 and the end 10, giving "beta". On trailing blanks the
    // text comes out empty, and SearchText then finds nothing.
    int32_t start = std::clamp(m_caret.column, 0, line->length);
    while (start > 0 && !MemoSearchIsWhite(line->text[start - 1])) --start;
    while (start < line->length && MemoSearchIsWhite(line->text[start])) ++start;
    int32_t end = start;
    while (end < line->length && !MemoSearchIsWhite(line->text[end])) ++end;
    text.assign(line->text + start, static_cast<size_t>(end - start));
    // The caret's word is not selected, so Replace has to search before it may change anything.
    m_search.flags &= ~kSearchAtMatch;
  } else {
    text = SelectedText();
    // SelectedText puts CR LF at hard line ends, so cutting at the first CR keeps the first line.
    // The shortened text is no longer what is selected, hence no current match.
    size_t cr = text.find('\r');
    if (cr != std::string::npos) {
      text.resize(cr);
      m_search.flags &= ~kSearchAtMatch;
    } else {
      // A selection within one line equals the find text, so the first Replace can use it without
      // searching.
      m_search.flags |= kSearchAtMatch;
    }
  }
  MemoSearchStore(m_search.findText, text);
  m_search.flags &= ~kSearchPassedEnd;
  m_search.replaceCount = 0;
}

// Calls itself at most once: the flag set before the second call sends a second failure into the
// branch that only reports and returns 0.
int CMEdit::FindNext() {
  if (SearchText()) return 1;
  CString caption;
  GetCaption(caption);
  const bool backwards = (m_search.flags & kSearchBackwards) != 0;
  if (m_search.flags & kSearchPassedEnd) {
    // After an earlier match or replacement, "not found" would be untrue, so the message says that
    // the end was passed.
    if ((m_search.flags & kSearchAtMatch) || m_search.replaceCount > 0) {
      OrvikMessageBox(nullptr, LoadResString(backwards ? kIdPassedStart : kIdPassedEnd),
                      static_cast<const char *>(caption), MB_ICONINFORMATION, "", 0);
      // With the flag cleared, a later call can offer to wrap round again.
      m_search.flags &= ~kSearchPassedEnd;
    } else {
      OrvikMessageBox(nullptr, LoadResString(kIdNotFound), static_cast<const char *>(caption), MB_ICONINFORMATION,
                      "", 0);
    }
    return 0;
  }
  std::string question = LoadResString(backwards ? kIdPassedStart : kIdPassedEnd);
  question += ' ';
  question += LoadResString(backwards ? kIdAskFromEnd : kIdAskFromStart);
  if (OrvikMessageBox(nullptr, question, static_cast<const char *>(caption), MB_YESNO | MB_ICONINFORMATION, "", 0) !=
      IDYES)
    return 0;
  if (backwards)
    m_pBuffer->GetEndPos(&m_caret);
  else
    m_pBuffer->GetStartPos(&m_caret);
  m_search.flags |= kSearchPassedEnd;
  return FindNext();
}

// Returns the count kept in the search record, which adds up over single replacements until the
// record is reset; it is not the number replaced by this call alone.
int CMEdit::Replace(bool all) {
  if (!m_pBuffer) return 0;
  const char *replacement = m_search.replaceText;
  const int32_t length = static_cast<int32_t>(std::strlen(m_search.findText));
  const int32_t replacementLength = static_cast<int32_t>(std::strlen(replacement));
  const bool backwards = (m_search.flags & kSearchBackwards) != 0;
  ClearSelection();
  if (all) {
    // Every match counts, also those in the first columns of line 1.
    if (backwards)
      m_pBuffer->GetEndPos(&m_caret);
    else
      m_pBuffer->GetStartPos(&m_caret);
    m_search.flags &= ~kSearchAtMatch;
  }
  // A current match is used at once; otherwise SearchText looks for the next one and leaves the
  // caret behind it.
  while ((m_search.flags & kSearchAtMatch) || SearchText()) {
    ClearSelection();
    m_search.flags &= ~kSearchAtMatch;
    if (m_caret.line->length + replacementLength - length > kEdMaxLineLength) {
      // Too long to replace: the search goes on beyond this match.
      if (backwards) m_caret.column = std::max(m_caret.column - length, 0);
      if (!all) break;
      continue;
    }
    // From behind the match to its first column, where the change in length and the overtyping
    // both start.
    m_caret.column = std::max(m_caret.column - length, 0);
    bool done = true;
    // The match is first brought to the replacement's length and then overtyped. For "a" to "xyz"
    // two blanks go in, the caret steps back over them, and three characters are overwritten.
    if (replacementLength < length) {
      done = m_pBuffer->DeleteChars(&m_caret, length - replacementLength) != 0;
    } else if (replacementLength > length) {
      done = m_pBuffer->InsertChars(&m_caret, ' ', replacementLength - length) != 0;
      m_caret.column -= replacementLength - length;
    }
    if (!done || !m_pBuffer->OvertypeText(&m_caret, replacement, replacementLength)) break;
    // Going backwards, the caret must stand before the new text or the search would find it again.
    // Replacing "ab" by "abab" in "ab ab" leaves the caret at 7, then 3, and the next match is at
    // 0.
    if (backwards) m_caret.column -= replacementLength;
    ++m_search.replaceCount;
    if (!all) break;
  }
  return m_search.replaceCount;
}

// Gives the text in document order whichever end the caret is at. Lines parted by a soft break are
// joined with nothing between them, since that break comes from wrapping and is not in the text.
std::string CMEdit::SelectedText() const {
  if (!HasSelection()) return {};
  EdPos from = m_anchor, to = m_caret;
  if (from.lineNumber > to.lineNumber || (from.lineNumber == to.lineNumber && from.column > to.column))
    std::swap(from, to);
  from.next = nullptr;
  std::string text;
  while (from.line != to.line) {
    text.append(from.line->text + from.column, static_cast<size_t>(from.line->length - from.column));
    if (!(from.line->flags & kEdLineSoftBreak)) text += "\r\n";
    from.line = from.line->next;
    from.column = 0;
  }
  if (to.column > from.column) text.append(from.line->text + from.column, static_cast<size_t>(to.column - from.column));
  return text;
}

void CMEdit::RunSearchDialog(bool replace, HWND parent) {
  // A replace needs a document that may be changed; when BeginModify refuses, no dialog opens and
  // the search record stays as it was.
  if (replace && !BeginModify()) return;
  PrepareSearch();
  // While a dialog runs, focus changes keep the selection's highlight.
  struct DialogState {
    uint32_t &state;
    explicit DialogState(uint32_t &s) : state(s) { state |= kMemoSearchDialog; }
    // As a destructor it also runs when fetching the dialogs raises an error, so the flag cannot
    // stay set.
    ~DialogState() { state &= ~kMemoSearchDialog; }
  } running(m_dwState);
  if (replace)
    SearchDialogs().RunReplace(*this, parent);
  else
    SearchDialogs().RunFind(*this, parent);
}
