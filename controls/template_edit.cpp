// The template edit's keys: navigation over literals, typing through the
// template's rules, deleting without moving literals, copy and paste.
#include "controls/template_edit.h"

#include <algorithm>

#include "data/engine/clipboard_formats.h"
#include "foundation/insert_mode.h"
#include "foundation/locale.h"
#include "foundation/runtime_settings.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/virtual_keys.h"

namespace {

// Edits a text under a template whose literal characters must keep their places. Keys arrive
// either as navigation keys or as character codes, and codes that are no command go to TypeChar,
// which checks them against the template and then stores them. Most methods hand over to CSEdit
// when there are no literals; with literals, deletions go through DeleteRange and the caret is
// snapped forward off a literal. Paste types its text through the same path, so pasted characters
// obey the same rules.
constexpr char kTemplateEditCopy = 3;
constexpr char kTemplateEditBackspace = 8;
// Ctrl with a letter gives the letter's place in the alphabet, so 20 is Ctrl+T, 22 Ctrl+V and 24
// Ctrl+X.
constexpr char kTemplateEditDeleteWord = 20;
constexpr char kTemplateEditPaste = 22;
constexpr char kTemplateEditCut = 24;
constexpr char kTemplateEditClear = 25;
constexpr char kTemplateEditDeleteWordLeft = 127;

// Holds the confirm setting on while a paste types, so that a full field
// does not move the focus on; the old setting comes back on every exit.
class TemplateEditConfirmHold {
 public:
  TemplateEditConfirmHold() : m_was(GetRuntimeSettings().confirm) { GetRuntimeSettings().confirm = true; }
  ~TemplateEditConfirmHold() { GetRuntimeSettings().confirm = m_was; }
  TemplateEditConfirmHold(const TemplateEditConfirmHold &) = delete;
  TemplateEditConfirmHold &operator=(const TemplateEditConfirmHold &) = delete;

 private:
  bool m_was;
};

}  // namespace

// True means the key was used up here; false leaves it to the caller.
bool CStringEdit::OnNavigationKey(UINT virtualKey, bool shift, bool ctrl) {
  switch (virtualKey) {
    case VK_END: {
      int end = TextLength();
      while (end > 0 && m_text[static_cast<size_t>(end) - 1] == ' ') --end;
      SetCaret(end, shift);
      return true;
    }
    case VK_HOME:
      CaretHome(shift);
      if (m_bHasLiterals) SetCaret(SnapForward(m_nCaret), shift);
      return true;
    case VK_LEFT:
      if (ctrl)
        WordLeft(shift);
      else
        CharLeft(shift);
      if (m_bHasLiterals) SkipLiteralsLeft(shift);
      return true;
    case VK_RIGHT:
      if (ctrl)
        WordRight(shift);
      else
        CharRight(shift);
      if (m_bHasLiterals) SetCaret(SnapForward(m_nCaret), shift);
      return true;
    case VK_INSERT:
      SetInsertMode(!IsInsertMode());
      SetCaret(m_nCaret, shift);
      return true;
    case VK_DELETE:
      DeleteRight(shift, true);
      return true;
    default:
      return false;
  }
}

void CStringEdit::OnCharCommand(char code) {
  switch (code) {
    case kTemplateEditCopy:
      CopySelection(nullptr);
      break;
    case kTemplateEditBackspace:
      Backspace();
      break;
    case kTemplateEditDeleteWord:
      DeleteWordRight();
      break;
    case kTemplateEditPaste:
      Paste(nullptr);
      break;
    case kTemplateEditCut:
      // Nothing is deleted unless there was a selection to copy.
      if (CopySelection(nullptr)) DeleteSelection();
      break;
    case kTemplateEditClear:
      Clear();
      break;
    case kTemplateEditDeleteWordLeft:
      DeleteWordLeft();
      break;
    default:
      // Codes come in as ANSI while the text is held in the native character set; Paste converts
      // the other way before it calls this.
      TypeChar(LocaleAnsiToNative(code));
      break;
  }
}

// The decimal point and the date separator get their own handling first and go on as plain
// characters only if that declines them. What is stored is the character AcceptChar leaves behind,
// which need not be the one typed.
void CStringEdit::TypeChar(char ch) {
  const RuntimeSettings &settings = GetRuntimeSettings();
  if (ch == settings.decimalPoint && DecimalPointTyped()) return;
  if (ch == settings.dateSeparator && DateSeparatorTyped()) return;
  char accepted = ch;
  if (!AcceptChar(accepted)) {
    // A refused character is silent if it equals the one just before the caret. After "12-", where
    // the caret has already passed the literal, typing the "-" as well does not beep.
    bool repeated = m_nCaret > 0 && m_nCaret <= TextLength() && m_text[static_cast<size_t>(m_nCaret) - 1] == ch;
    if (m_nCaret != 0 && !repeated) RingBell();
    return;
  }
  if (static_cast<unsigned char>(accepted) < 32) return;
  // In a number, a blank under the caret means the old digits are done with, so the rest is
  // cleared before typing.
  if (m_nCaret < TextLength() && m_text[static_cast<size_t>(m_nCaret)] == ' ' && IsNumericEditing()) {
    BlankRange(m_nCaret, TextLength());
    InvalidateAll();
  }
  DeleteSelection();
  if (m_bHasLiterals) {
    InsertChar(accepted);
    SetCaret(SnapForward(m_nCaret), false);
  } else {
    CSEdit::TypeChar(accepted);
  }
}

void CStringEdit::InsertChar(char ch) {
  const int width = WorkingWidth();
  if (IsLiteral(m_nCaret) || m_nCaret >= width) {
    RingBell();
    return;
  }
  if (IsNumericEditing() && m_nCaret < TextLength() &&
      (m_text[static_cast<size_t>(m_nCaret)] == ' ' || m_text[0] == '0')) {
    BlankRange(m_nCaret, TextLength());
    InvalidateAll();
  }
  bool stored = false;
  // In an aligned text one new character can shift all the others, so the whole text is redrawn
  // and not just the part from the caret.
  bool repaintAll = IsAligned();
  if (IsInsertMode()) {
    if (MakeRoomForInsert()) {
      if (TextLength() <= m_nCaret) m_text.resize(static_cast<size_t>(m_nCaret) + 1, ' ');
      m_text[static_cast<size_t>(m_nCaret)] = ch;
      stored = true;
      // The character filled the last place and a literal follows, so the text grows by one to
      // take it in. With the character at 2 and the literal at 3, the caret goes to 3 here and to
      // 4 below, past the literal.
      if (m_nCaret + 1 == TextLength() && IsLiteral(m_nCaret + 1)) {
        ++m_nCaret;
        m_text += ' ';
        BlankRange(m_nCaret, TextLength());
        repaintAll = true;
      }
    }
  } else {
    // Overwriting pads a short text up to the caret. With a point in the template it is not
    // padded, so typing behind its end stores nothing and beeps.
    if (m_template.find('.') == std::string::npos)
      while (TextLength() <= m_nCaret && TextLength() < width) m_text += ' ';
    if (m_nCaret < TextLength()) {
      m_text[static_cast<size_t>(m_nCaret)] = ch;
      stored = true;
    }
  }
  if (!stored) {
    RingBell();
    return;
  }
  RedrawRange(repaintAll ? 0 : m_nCaret, -1);
  SetCaret(m_nCaret + 1, false);
  m_bModified = 1;
}

void CStringEdit::DeleteSelectionOrChar() {
  int from, to;
  if (HasSelection()) {
    // The bounds are read before the selection is reset below.
    from = std::min(m_nSelAnchor, m_nSelEnd);
    to = std::max(m_nSelAnchor, m_nSelEnd);
    m_bSelecting = 0;
    m_nSelAnchor = m_nSelEnd = 0;
  } else {
    if (IsLiteral(m_nCaret)) return;
    from = m_nCaret;
    to = m_nCaret + 1;
  }
  DeleteRange(from, to, false);
}

void CStringEdit::DeleteRange(int from, int to, bool force) {
  from = std::clamp(from, 0, TextLength());
  // The lower bound is the clamped start, so a reversed range becomes empty instead of negative.
  to = std::clamp(to, from, TextLength());
  m_nCaret = from;
  if (m_bHasLiterals || force || IsNumericTemplate()) {
    // The range is blanked before the gap is closed, so that characters move up while the literals
    // stay where they are.
    BlankRange(from, to);
    CloseGap(from, to);
    m_nCaret = SnapForward(m_nCaret);
  } else {
    // Erasing from the right keeps the indexes still to come valid: 1 to 3 in "abcd" removes c,
    // then b, and leaves "ad".
    for (int i = to - 1; i >= from; --i)
      if (!IsLiteral(i)) m_text.erase(static_cast<size_t>(i), 1);
  }
  SetCaret(m_nCaret, false);
  InvalidateAll();
  m_bModified = 1;
}

void CStringEdit::DeleteSelection() {
  // Makes the call harmless without a selection, so TypeChar and Paste need not ask first.
  if (!HasSelection()) return;
  if (m_bHasLiterals) {
    DeleteSelectionOrChar();
    return;
  }
  int from = std::min(m_nSelAnchor, m_nSelEnd);
  int to = std::min(std::max(m_nSelAnchor, m_nSelEnd), TextLength());
  ClearSelection();
  if (from < to) m_text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
  SetCaret(from, false);
  InvalidateAll();
  m_bModified = 1;
}

void CStringEdit::DeleteRight(bool cutFirst, bool repaintFromCaret) {
  if (!m_bHasLiterals) {
    CSEdit::DeleteRight(cutFirst, repaintFromCaret);
    return;
  }
  DeleteSelectionOrChar();
  // The last index of the shortened text, or -1 when it is empty.
  m_nLastEntered = TextLength() - 1;
}

void CStringEdit::Backspace() {
  if (!m_bHasLiterals) {
    CSEdit::Backspace();
    return;
  }
  if (HasSelection()) {
    DeleteSelectionOrChar();
  } else if (m_nCaret > 0) {
    // Steps back over literals to the character before them. In "12-34" with the caret at 3 it
    // passes the "-" at 2 and deletes the "2" at 1; if only literals lie to the left, nothing is
    // deleted.
    int p = m_nCaret - 1;
    while (p > 0 && IsLiteral(p)) --p;
    if (!IsLiteral(p)) DeleteRange(p, p + 1, false);
  }
  m_nLastEntered = TextLength() - 1;
}

void CStringEdit::DeleteWordLeft() {
  if (!m_bHasLiterals) {
    CSEdit::DeleteWordLeft();
    return;
  }
  ClearSelection();
  if (m_nCaret > 0 && !IsLiteral(m_nCaret - 1)) DeleteRange(m_nCaret - 1, m_nCaret, false);
}

void CStringEdit::DeleteWordRight() {
  if (!m_bHasLiterals) {
    CSEdit::DeleteWordRight();
    return;
  }
  ClearSelection();
  int end = m_nCaret;
  while (end < TextLength() && !IsLiteral(end)) ++end;
  // The run ends at the next literal, so in "12-34" from 0 only "12" goes. An empty run means the
  // caret is on a literal or at the end.
  if (end == m_nCaret) {
    RingBell();
    return;
  }
  DeleteRange(m_nCaret, end, false);
}

void CStringEdit::Clear() {
  if (!m_bHasLiterals) {
    CSEdit::Clear();
    return;
  }
  ClearSelection();
  DeleteRange(0, TextLength(), true);
}

bool CStringEdit::CopySelection(std::string *out) {
  if (!HasSelection()) return false;
  int from = std::min(m_nSelAnchor, m_nSelEnd);
  int to = std::min(std::max(m_nSelAnchor, m_nSelEnd), TextLength());
  if (!m_template.empty()) {
    const int keepCaret = m_nCaret;
    // Leading characters the template would not take are left out, but at least one is kept:
    // "(12)" with a literal "(" copies "12)". AcceptChar judges at the caret, which is therefore
    // moved along and put back afterwards.
    while (from < to - 1) {
      m_nCaret = from;
      char ch = m_text[static_cast<size_t>(from)];
      char probe = ch;
      if (!IsLiteral(from) && AcceptChar(probe)) break;
      ++from;
    }
    m_nCaret = keepCaret;
  }
  std::string copied = from < to ? m_text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)) : "";
  if (out)
    *out = copied;
  else
    CopyStringToClipboard(copied);
  return true;
}

void CStringEdit::Paste(const char *text) {
  DeleteSelection();
  std::string source;
  if (text) {
    source = text;
  } else {
    char *clip = GetClipboardText(0, true);
    if (!clip) {
      MessageBeep(0);
      return;
    }
    source = clip;
    FreeClipboardTextCopy(clip);
  }
  // Only the first line is pasted; "ab\r\ncd" gives "ab".
  size_t cr = source.find('\r');
  if (cr != std::string::npos) source.resize(cr);
  // Counted from the caret after the selection was deleted: with a maximum of 10 and the caret at
  // 7, three characters fit.
  const int room = std::max(m_nMaxLength - m_nCaret, 0);
  if (static_cast<int>(source.size()) > room) source.resize(static_cast<size_t>(room));
  const RuntimeSettings &settings = GetRuntimeSettings();
  const bool linkedDate = IsDataLinked() && !m_template.empty() && EntryValueIsDate(LinkedValue());
  // A number without decimals in its template takes only the whole part, so "12.5" pastes as "12".
  const bool stopAtPoint = IsDataLinked() && EntryValueIsNumeric(LinkedValue()) && m_template.find('.') == std::string::npos;
  TemplateEditConfirmHold confirm;
  for (char ch : source) {
    // Typing can move the focus away, and the remaining characters must not go on into this field.
    if (m_hWnd && ::GetFocus() != m_hWnd) break;
    if (stopAtPoint && ch == settings.decimalPoint) break;
    // The paste code inside the text would start another paste from within this one. Date
    // separators are skipped because the template supplies them.
    if (ch == kTemplateEditPaste || (linkedDate && ch == settings.dateSeparator)) continue;
    OnCharCommand(LocaleNativeToAnsi(ch));
    m_bModified = 1;
  }
  InvalidateAll();
}

// A click on a literal counts as one on the next place that can be edited.
int CStringEdit::HitTest(int x, int mode) { return SnapForward(CSEdit::HitTest(x, mode)); }

void CStringEdit::OnFocusIn() {
  // Snapped before the base handles the focus, so editing never starts on a literal.
  m_nCaret = SnapForward(m_nCaret);
  CSEdit::OnFocusIn();
}
