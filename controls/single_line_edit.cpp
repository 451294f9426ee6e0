/*
 * Runs a one-line text field: typing, deleting, selecting, mouse and window messages. WindowProc
 * turns messages into editing calls, and these move the caret mostly through SetCaret, which
 * extends or drops the selection and lets UpdateCaret scroll the text and place the system caret.
 * Positions are character indexes into the text, while pixels are measured from m_nFirstVisible.
 * The selection lies between m_nSelAnchor and m_nSelEnd and counts only while m_bSelecting is set.
 * Editing does not draw; it invalidates, and WM_PAINT draws later.
 */
#include "controls/single_line_edit.h"

#include <algorithm>
#include <cstring>

#include "foundation/insert_mode.h"
#include "foundation/runtime_settings.h"
#include "foundation/sound_bell.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/caret.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"

namespace {

constexpr UINT_PTR kSingleEditAutoscrollTimer = 1;
constexpr UINT kSingleEditAutoscrollMs = 50;
constexpr int kSingleEditCaretLimit = 5000;

// The coordinate is signed: with the mouse captured, a pointer left of the window reports a
// negative x. A low word of 0xFFF6 must be read as -10, not as 65526.
int SingleEditSignedX(LPARAM lParam) { return static_cast<int>(static_cast<int16_t>(LOWORD(lParam))); }

}  // namespace

CSEdit::CSEdit() : CTextDisplay(&m_text) {}

void CSEdit::RingBell() {
  if (GetRuntimeSettings().bell) SoundBell();
}

void CSEdit::InvalidateAll() {
  // No erasing is asked for, which goes with WM_ERASEBKGND being answered without any work.
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

RECT CSEdit::EditClientRect() const {
  RECT rect{0, 0, 0, 0};
  if (m_hWnd) ::GetClientRect(m_hWnd, &rect);
  rect.right -= m_nClientRightMargin;
  return rect;
}

// Pairs with ReleaseEditDc. Text can be measured correctly only with the field's font selected,
// and the font found in the context is handed out so that it can be put back before the context is
// released.
HDC CSEdit::AcquireEditDc(HGDIOBJ *previousFont) const {
  HDC dc = ::GetDC(m_hWnd);
  *previousFont = dc && m_hFont ? SelectObject(dc, m_hFont) : nullptr;
  return dc;
}

void CSEdit::ReleaseEditDc(HDC dc, HGDIOBJ previousFont) const {
  if (!dc) return;
  if (previousFont) SelectObject(dc, previousFont);
  ::ReleaseDC(m_hWnd, dc);
}

void CSEdit::SetEditText(const std::string &text) {
  // Setting the same text again keeps the caret, the scroll position and the selection.
  if (text == m_text) return;
  m_bSelecting = 0;
  m_nSelAnchor = m_nSelEnd = 0;
  CEntryContext::SetText(text);
  m_nFirstVisible = 0;
  InvalidateAll();
}

// Without extend the selection is dropped. With extend the first call anchors it at the old caret
// and later ones move only its end. From caret 3, extending to 5 selects 3 to 5 and repaints that
// range; going on to 4 repaints just 4 to 5.
void CSEdit::SetCaret(int position, bool extend) {
  if (!extend) {
    ClearSelection();
  } else if (!m_bSelecting) {
    m_nSelAnchor = m_nSelEnd = m_nCaret;
    m_bSelecting = 1;
    OnSelectionAnchored();
  }
  // A position out of range leaves the caret where it is, but the selection has already been
  // dropped or anchored by then.
  if (position < 0 || position > m_nMaxLength + 1) return;
  position = std::min(position, kSingleEditCaretLimit);
  int oldEnd = m_nSelEnd;
  m_nCaret = position;
  UpdateCaret();
  if (extend) {
    m_nSelEnd = m_nCaret;
    RedrawRange(std::min(oldEnd, m_nCaret), std::max(oldEnd, m_nCaret));
  }
}

void CSEdit::ClearSelection() {
  if (!m_bSelecting) return;
  // An empty selection was never drawn, so dropping it needs no repaint.
  bool hadText = m_nSelAnchor != m_nSelEnd;
  m_nSelAnchor = m_nSelEnd = 0;
  m_bSelecting = 0;
  if (hadText) InvalidateAll();
}

void CSEdit::SelectRange(int from, int to) {
  ClearSelection();
  // Set directly, so that the extending SetCaret below anchors here: SelectRange(2, 6) gives
  // anchor 2, with end and caret at 6.
  m_nCaret = std::min(from, TextLength());
  SetCaret(std::min(to, TextLength()), true);
}

// In overwrite mode the caret is as wide as the character it will replace. It is a 1 pixel line in
// insert mode, during a selection or drag, and at the text's end, where there is nothing to cover.
int CSEdit::CaretPixelWidth(HDC dc) const {
  if (IsInsertMode() || m_bSelecting || m_bDragging || m_nCaret >= TextLength()) return 1;
  int width = TextExtent(dc, m_text.data() + m_nCaret, 1).cx;
  return width > 0 ? width : 1;
}

void CSEdit::UpdateCaret() {
  // The system has one caret for the thread's input, so a field without the focus must not touch
  // it.
  if (!m_hWnd || !(m_dwFlags & kEntryHasFocus)) return;
  m_bFixedCells = IsNumericTemplate() || m_bHasLiterals;
  m_bRightJustified = (m_dwFlags & kEntryRightJustified) != 0;
  m_bCentred = (m_dwFlags & kEntryCentred) != 0;
  HGDIOBJ previousFont;
  HDC dc = AcquireEditDc(&previousFont);
  if (!dc) return;
  RECT client = EditClientRect();
  int firstBefore = m_nFirstVisible;
  ScrollToCaret(dc, client.right - client.left - m_nLeftMargin, m_nCaret);
  // A scrolled text has moved as a whole, so repainting a part would leave old characters behind.
  if (m_nFirstVisible != firstBefore) InvalidateAll();
  const std::string &text = DisplayText();
  int visible = std::clamp(m_nCaret - m_nFirstVisible, 0, std::max(0, static_cast<int>(text.size()) - m_nFirstVisible));
  int x = TextExtent(dc, text.data() + m_nFirstVisible, visible).cx + m_nLeftMargin;
  if (IsAligned()) x += AlignmentOffset(dc, client);
  int width = 0;
  if (m_bBlobField) {
    // Such a field shows a glyph instead of text and has no caret; the width stays 0, so none is
    // created below.
    DestroyCaret();
  } else {
    width = CaretPixelWidth(dc);
  }
  // The caret is created anew only when its width changes. OnFocusIn sets the stored width to -1,
  // which no measured width equals, to force this.
  if (width != m_nCaretWidth && width > 0) {
    // A bitmap handle of 1 asks Windows for a grey caret, which marks a read-only field.
    CreateCaret(m_hWnd, (m_dwFlags & kEntryReadOnly) ? reinterpret_cast<HBITMAP>(1) : nullptr, width,
                m_nLineHeight);
    m_nCaretWidth = width;
    ShowCaret(m_hWnd);
  }
  SetCaretPos(x, 0);
  ReleaseEditDc(dc, previousFont);
}

// Invalidates the pixels of the characters from `from` up to `to`. A negative `to`, or one at or
// past the text's end, extends the range to the right edge, which also clears what a shortened
// text leaves behind. The edges are widened by a pixel to take in the characters' borders.
void CSEdit::RedrawRange(int from, int to) {
  if (!m_hWnd) return;
  m_bFixedCells = IsNumericTemplate() || m_bHasLiterals;
  HGDIOBJ previousFont;
  HDC dc = AcquireEditDc(&previousFont);
  if (!dc) return;
  RECT client = EditClientRect();
  const std::string &text = DisplayText();
  bool toEnd = to < 0 || to >= static_cast<int>(text.size());
  // From here on the indexes count from the first visible character: with 10 scrolled off, 12 to
  // 15 become 2 to 5.
  int start = std::max(from - m_nFirstVisible, 0);
  int end = toEnd ? static_cast<int>(text.size()) - m_nFirstVisible : std::max(to - m_nFirstVisible, start);
  end = std::max(end, start);
  const char *visible = text.data() + std::min(m_nFirstVisible, static_cast<int>(text.size()));
  int left = TextExtent(dc, visible, start).cx + m_nLeftMargin - 1;
  if (left < 0) left = 0;
  int right = toEnd ? client.right : TextExtent(dc, visible, end).cx + m_nLeftMargin + 1;
  if (IsAligned()) {
    int offset = AlignmentOffset(dc, client);
    left += offset;
    if (!toEnd) right += offset;
  }
  ReleaseEditDc(dc, previousFont);
  RECT clip{left, client.top, std::min(right, static_cast<int>(client.right)), client.bottom};
  InvalidateRect(m_hWnd, &clip, FALSE);
}

// Turns a pixel offset from the text's left edge into a character position. The loop finds the
// last boundary not beyond x. Mode 1 answers that boundary, mode 0 the one after it when x lies
// past it, mode 2 the nearer of the two. With characters 8 pixels wide and x at 20, the loop stops
// at 2; mode 1 answers 2, mode 0 answers 3, and mode 2 also 3, being 3 pixels away against 5.
int CSEdit::HitTest(int x, int mode) {
  if (!m_hWnd) return std::min(m_nCaret, TextLength());
  HGDIOBJ previousFont;
  HDC dc = AcquireEditDc(&previousFont);
  if (!dc) return m_nCaret;
  int first = std::min(m_nFirstVisible, TextLength());
  const char *visible = m_text.data() + first;
  int length = TextLength() - first;
  // Padding does not count as text here, so a click far to the right lands behind the last visible
  // character.
  if (mode == 1 && !IsAligned())
    while (length > 0 && visible[length - 1] == ' ') --length;
  int n = length;
  int width = TextExtent(dc, visible, n).cx;
  while (n > 0 && width - 1 > x) width = TextExtent(dc, visible, --n).cx;
  if (mode == 0 && x > width - 1 && n < length) {
    ++n;
  } else if (mode == 2 && n < length) {
    int next = TextExtent(dc, visible, n + 1).cx;
    if (next - 1 - x < x - (width - 1)) ++n;
  }
  ReleaseEditDc(dc, previousFont);
  return std::min(n + first, TextLength());
}

void CSEdit::Paint(HDC dc, const RECT &rect) {
  m_bFixedCells = IsNumericTemplate() || m_bHasLiterals;
  m_bRightJustified = (m_dwFlags & kEntryRightJustified) != 0;
  m_bCentred = (m_dwFlags & kEntryCentred) != 0;
  if (m_bBlobField) {
    DrawBlobGlyph(dc, rect, m_bBlobField, (m_dwFlags & kEntryHasFocus) != 0);
    return;
  }
  DrawText(dc, rect);
  // The selection is drawn only with the focus, which is why OnFocusOut repaints when there is
  // one.
  if (HasSelection() && (m_dwFlags & kEntryHasFocus))
    DrawSelection(dc, rect, std::min(m_nSelAnchor, m_nSelEnd), std::max(m_nSelAnchor, m_nSelEnd));
}

void CSEdit::InsertAt(char ch) {
  // A padded text gives up one trailing blank for the new character and so keeps its length: X at
  // position 1 of "AB  " gives "AXB ". Without padding the text grows, up to m_nMaxLength.
  bool paddedEnd = !m_text.empty() && m_text.back() == ' ';
  m_text.insert(static_cast<size_t>(std::min(m_nCaret, TextLength())), 1, ch);
  if (paddedEnd) m_text.pop_back();
  if (TextLength() > m_nMaxLength) m_text.resize(static_cast<size_t>(std::max(m_nMaxLength, 0)));
}

void CSEdit::InsertChar(char ch) {
  if (m_nCaret >= m_nMaxLength) {
    RingBell();
    return;
  }
  // Kept because SetCaret moves on, while the repaint has to begin at the character just typed.
  int from = m_nCaret;
  if (IsInsertMode()) {
    InsertAt(ch);
    if (IsAligned()) RedrawRange(0, -1);
  } else {
    // Overwriting behind the end first fills the gap with blanks: at caret 4, "AB" grows to 5
    // characters before the last one is replaced.
    if (TextLength() <= m_nCaret) m_text.resize(static_cast<size_t>(m_nCaret) + 1, ' ');
    m_text[static_cast<size_t>(m_nCaret)] = ch;
  }
  RedrawRange(from, -1);
  SetCaret(m_nCaret + 1, false);
  m_bModified = 1;
}

void CSEdit::TypeChar(char ch) {
  // Control characters are never inserted, but they do drop the selection.
  if (static_cast<unsigned char>(ch) < 32) {
    ClearSelection();
    return;
  }
  DeleteSelection();
  InsertChar(ch);
}

// Deletes the selection if there is one, else the character at the caret. With cutFirst the
// selection is removed only after it was copied, so a failed copy loses no text.
void CSEdit::DeleteRight(bool cutFirst, bool repaintFromCaret) {
  if (!HasSelection()) {
    ClearSelection();
    m_bModified = 1;
    if (m_nCaret < TextLength()) m_text.erase(static_cast<size_t>(m_nCaret), 1);
    if (IsAligned()) {
      InvalidateAll();
    } else {
      // The position stays, but the caret now stands on another character and may need another
      // width.
      SetCaret(m_nCaret, false);
      if (repaintFromCaret)
        RedrawRange(m_nCaret, -1);
      else
        InvalidateAll();
    }
  } else if (!cutFirst || CopySelection(nullptr)) {
    DeleteSelection();
  }
  m_nLastEntered = TextLength() - 1;
}

void CSEdit::Backspace() {
  if (!HasSelection()) {
    ClearSelection();
    if (m_nCaret > 0) {
      // Stepping back and then deleting to the right removes the character before the old caret.
      --m_nCaret;
      DeleteRight(false, true);
    }
  } else {
    DeleteSelection();
  }
  m_nLastEntered = TextLength() - 1;
}

void CSEdit::CharLeft(bool extend) {
  if (m_nCaret > 0) SetCaret(m_nCaret - 1, extend);
}

void CSEdit::CharRight(bool extend) {
  if (m_nCaret < TextLength()) SetCaret(m_nCaret + 1, extend);
}

// Passes the blanks left of the caret and then the word before them: in "ab cd  " caret 7 goes to
// 5 and on to 3, the start of "cd".
void CSEdit::WordLeft(bool extend) {
  int i = std::min(m_nCaret, TextLength());
  while (i > 0 && m_text[static_cast<size_t>(i) - 1] == ' ') --i;
  while (i > 0 && m_text[static_cast<size_t>(i) - 1] != ' ') --i;
  SetCaret(i, extend);
}

// The mirror of WordLeft, but it stops at the start of the next word: in "ab cd" caret 0 goes to 2
// and then 3.
void CSEdit::WordRight(bool extend) {
  int i = std::min(m_nCaret, TextLength());
  while (i < TextLength() && m_text[static_cast<size_t>(i)] != ' ') ++i;
  while (i < TextLength() && m_text[static_cast<size_t>(i)] == ' ') ++i;
  SetCaret(i, extend);
}

void CSEdit::CaretHome(bool extend) {
  SetCaret(0, extend);
  InvalidateAll();
}

void CSEdit::CaretEnd(bool select) {
  // Selects the whole text from its start, not just the part from the caret to the end.
  if (select) {
    SetCaret(0, false);
    SetCaret(TextLength(), true);
  } else {
    SetCaret(TextLength(), false);
  }
  InvalidateAll();
}

// Finds the word by first going back to its start, then forward to its end. In "ab cd" caret 1
// gives 0 to 2, and caret 5, at the end, gives 3 to 5. In a text of blanks both results equal the
// length, an empty range.
void CSEdit::WordAt(int *start, int *end) const {
  int length = TextLength();
  // The character the caret stands on (the one left of it at the text's
  // end): a click on the blank between two words takes the following word.
  int s = std::clamp(m_nCaret < length ? m_nCaret : m_nCaret - 1, 0, std::max(length - 1, 0));
  if (length > 0 && m_text[static_cast<size_t>(s)] != ' ')
    while (s > 0 && m_text[static_cast<size_t>(s) - 1] != ' ') --s;
  while (s < length && m_text[static_cast<size_t>(s)] == ' ') ++s;
  int e = s;
  while (e < length && m_text[static_cast<size_t>(e)] != ' ') ++e;
  *start = s;
  *end = e;
}

void CSEdit::DeleteWordRight() {
  ClearSelection();
  if (m_nCaret >= TextLength()) {
    RingBell();
    return;
  }
  // Starts one past the caret, so at least one character goes even when the caret stands on a
  // blank. In "ab cd ef" caret 0 deletes "ab " with its following blank, and caret 2 deletes " cd
  // ".
  int end = m_nCaret + 1;
  while (end < TextLength() && m_text[static_cast<size_t>(end)] != ' ') ++end;
  if (end < TextLength()) ++end;
  SelectRange(m_nCaret, end);
  DeleteSelection();
}

void CSEdit::DeleteWordLeft() {
  ClearSelection();
  // Moving with extend selects from the word's start to the caret, and that is the range deleted
  // next.
  WordLeft(true);
  DeleteSelection();
}

void CSEdit::Clear() {
  SelectRange(0, TextLength());
  DeleteSelection();
}

void CSEdit::OnFocusIn() {
  // Must come before UpdateCaret, which does nothing for a field without the focus flag.
  m_dwFlags |= kEntryHasFocus;
  m_nCaretWidth = -1;
  UpdateCaret();
}

void CSEdit::OnFocusOut() {
  m_dwFlags &= ~kEntryHasFocus;
  DestroyCaret();
  m_nCaretWidth = -1;
  if (HasSelection()) InvalidateAll();
}

// Extends the selection to the pointer during a drag. Outside the left or right edge it starts the
// autoscroll timer, since a resting pointer sends no more moves; back inside, a real mouse move
// stops it.
void CSEdit::MouseTrack(int x, bool timerStep) {
  RECT client = EditClientRect();
  if (IsAligned() && m_hWnd) {
    HGDIOBJ previousFont;
    HDC dc = AcquireEditDc(&previousFont);
    if (dc) {
      // The text of a centred or right-justified field starts further right, so the offset comes
      // off before x is compared with the text.
      x -= AlignmentOffset(dc, client);
      ReleaseEditDc(dc, previousFont);
    }
  }
  x -= m_nLeftMargin;
  int target = m_nCaret;
  if (x < 0) {
    target = m_nFirstVisible;
    if (!m_nAutoscrollTimer) m_nAutoscrollTimer = SetTimer(m_hWnd, kSingleEditAutoscrollTimer, kSingleEditAutoscrollMs, nullptr) ? 1 : 0;
  } else if (x < client.right - client.left) {
    target = HitTest(x, 1);
    if (m_nAutoscrollTimer && !timerStep) {
      KillTimer(m_hWnd, kSingleEditAutoscrollTimer);
      m_nAutoscrollTimer = 0;
    }
  } else if (!m_nAutoscrollTimer) {
    m_nAutoscrollTimer = SetTimer(m_hWnd, kSingleEditAutoscrollTimer, kSingleEditAutoscrollMs, nullptr) ? 1 : 0;
  }
  // The pointer is still on the character where the drag began: an empty selection is anchored
  // there, and later moves extend from it.
  if (target == m_nCaret) {
    if (!m_bSelecting) {
      m_nSelAnchor = m_nSelEnd = m_nCaret;
      m_bSelecting = 1;
      OnSelectionAnchored();
    }
  } else {
    SetCaret(target, true);
  }
}

// Asks for the pointer's current screen position, as a timer message carries none. While it is
// outside, each tick widens the selection by one character on that side, and SetCaret scrolls that
// character into view.
void CSEdit::OnAutoscrollTimer() {
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  RECT client = EditClientRect();
  POINT origin{client.left, client.top};
  POINT corner{client.right, client.bottom};
  ::ClientToScreen(m_hWnd, &origin);
  ::ClientToScreen(m_hWnd, &corner);
  int low = std::min(m_nSelAnchor, m_nSelEnd);
  int high = std::max(m_nSelAnchor, m_nSelEnd);
  if (cursor.x < origin.x) {
    if (low > 0) SetCaret(low - 1, true);
  } else if (cursor.x >= corner.x) {
    if (high < TextLength()) SetCaret(high + 1, true);
  }
}

LRESULT CSEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: {
      // Read before SetFocus below changes the flag. Shift extends the selection only in a field
      // that already had the focus; a click that brings the focus just places the caret.
      bool hadFocus = (m_dwFlags & kEntryHasFocus) != 0;
      m_bDragging = 1;
      // With the capture, moves and the button's release arrive even when the pointer has left the
      // window; otherwise a drag could not end there.
      if (m_hWnd) SetCapture(m_hWnd);
      if (hadFocus) {
        if (wParam & MK_SHIFT)
          SetCaret(m_nCaret, true);
        else
          ClearSelection();
      }
      int x = SingleEditSignedX(lParam);
      if (IsAligned() && m_hWnd) {
        HGDIOBJ previousFont;
        HDC dc = AcquireEditDc(&previousFont);
        if (dc) {
          x -= AlignmentOffset(dc, EditClientRect());
          ReleaseEditDc(dc, previousFont);
        }
      }
      int target = HitTest(x - m_nLeftMargin, 1);
      if (m_hWnd) ::SetFocus(m_hWnd);
      if (target != m_nCaret) SetCaret(target, hadFocus && (wParam & MK_SHIFT));
      return 0;
    }
    case WM_MOUSEMOVE:
      if (m_bDragging) MouseTrack(SingleEditSignedX(lParam), false);
      return 0;
    case WM_LBUTTONUP:
      if (m_bDragging) MouseTrack(SingleEditSignedX(lParam), false);
      // Cleared after the last tracking step but before SetCaret below, as CaretPixelWidth gives a
      // thin caret while dragging.
      m_bDragging = 0;
      ReleaseCapture();
      if (m_nAutoscrollTimer) {
        KillTimer(m_hWnd, kSingleEditAutoscrollTimer);
        m_nAutoscrollTimer = 0;
      }
      // The button came up where it went down: a plain click, so the empty selection is dropped.
      // In overwrite mode the caret then gets its full width back.
      if (m_nSelAnchor == m_nSelEnd) {
        ClearSelection();
        if (!IsInsertMode()) SetCaret(m_nCaret, false);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      // With a selection already there, the double click counts as a plain click.
      if (HasSelection()) return WindowProc(WM_LBUTTONDOWN, wParam, lParam);
      {
        int start, end;
        WordAt(&start, &end);
        SelectRange(start, end);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kSingleEditAutoscrollTimer) OnAutoscrollTimer();
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, so the field is not blanked before each repaint.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(m_hWnd, &paint);
      HGDIOBJ previousFont = m_hFont ? SelectObject(dc, m_hFont) : nullptr;
      Paint(dc, EditClientRect());
      if (previousFont) SelectObject(dc, previousFont);
      EndPaint(m_hWnd, &paint);
      return 0;
    }
    case WM_SIZE:
      if (m_nFirstVisible != 0) {
        // The old scroll position may not suit the new width; starting from 0, UpdateCaret scrolls
        // only as far as the caret needs.
        m_nFirstVisible = 0;
        UpdateCaret();
      }
      return 0;
    case WM_SETFONT: {
      // Stored first, because AcquireEditDc selects this font and SetFont must work with it in the
      // context.
      m_hFont = reinterpret_cast<HFONT>(wParam);
      HGDIOBJ previousFont;
      HDC dc = AcquireEditDc(&previousFont);
      if (dc) {
        CTextDisplay::SetFont(dc);
        ReleaseEditDc(dc, previousFont);
      }
      InvalidateAll();
      return 0;
    }
    case WM_SETTEXT:
      m_text = lParam ? reinterpret_cast<const char *>(lParam) : "";
      InvalidateAll();
      return 1;
    case WM_GETTEXT: {
      // A buffer of no bytes has no room even for the terminating NUL.
      if (wParam == 0 || !lParam) return 0;
      // One byte is kept for the NUL: a 4 byte buffer gets "ORD" from "ORDERS", and the answer is
      // 3.
      size_t count = std::min(static_cast<size_t>(wParam) - 1, m_text.size());
      char *out = reinterpret_cast<char *>(lParam);
      std::memcpy(out, m_text.data(), count);
      out[count] = '\0';
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
    case EM_LINELENGTH:
      return static_cast<LRESULT>(m_text.size());
    case EM_GETSEL: {
      DWORD start = static_cast<DWORD>(std::min(m_nSelAnchor, m_nSelEnd));
      DWORD end = static_cast<DWORD>(std::max(m_nSelAnchor, m_nSelEnd));
      if (wParam) *reinterpret_cast<DWORD *>(wParam) = start;
      if (lParam) *reinterpret_cast<DWORD *>(lParam) = end;
      // The result packs the end into the high word and the start into the low one, so 2 to 5
      // gives 0x50002.
      return static_cast<LRESULT>((end << 16) | (start & 0xFFFF));
    }
    case EM_SETSEL:
      SelectRange(static_cast<int>(wParam), static_cast<int>(lParam));
      return 1;
    case EM_GETMODIFY:
      return m_bModified;
    case EM_SETMODIFY:
      m_bModified = wParam ? 1 : 0;
      return 1;
    case EM_REPLACESEL: {
      if (HasSelection()) DeleteSelection();
      // Each character goes through InsertChar, so the mode and the length limit apply as in
      // typing: overwrite mode replaces text, and a full field rings the bell.
      for (const char *p = lParam ? reinterpret_cast<const char *>(lParam) : ""; *p; ++p) InsertChar(*p);
      m_bModified = 1;
      InvalidateAll();
      return 1;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kEditCopyCommand) {
        CopySelection(nullptr);
        return 0;
      }
      if (LOWORD(wParam) == kEditSelectAllCommand) {
        ClearSelection();
        // The caret goes to 0 first so that the extending call anchors the selection at the start.
        SetCaret(0, false);
        SetCaret(TextLength(), true);
        return 0;
      }
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
