// The expression edit control's window: messages, keys, mouse, painting,
// auto-scroll, drag and drop from the hosting dialog, and the in-place edit
// of literals.
#include "controls/expression_edit.h"

#include <algorithm>
#include <string>

#include "foundation/dates.h"
#include "foundation/runtime_settings.h"
#include "foundation/window_class_registration.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/caret.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/message_box.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Edits an expression as a linked list of tokens rather than as characters. The caret and the
// selection anchor are pointers to the token they stand after, null meaning the start, and the
// selection is what lies between them. EeWndProc answers queries directly; messages that move or
// edit run between ExprBegin, which takes a snapshot, and ExprEnd, which compares with it,
// repaints and notifies the parent. Literals are changed in a child edit whose subclass procedure
// filters keys and commits or cancels. The state object lives in the window's extra bytes from
// WM_CREATE to WM_DESTROY.
constexpr UINT_PTR kExprScrollTimer = 10;
constexpr UINT kExprScrollMilliseconds = 100;
constexpr int kExprCaretWidth = 2;
constexpr int kExprDropMarkerWidth = 4;
constexpr LRESULT kExprDialogCode = DLGC_WANTARROWS | DLGC_WANTCHARS;

HINSTANCE exprProgramInstance = nullptr;

// Null before WM_CREATE has stored the state and after WM_DESTROY has cleared it, so both window
// procedures test the result.
CExprEditCtl *ExprStateOf(HWND hwnd) { return reinterpret_cast<CExprEditCtl *>(GetWindowLongPtrA(hwnd, 0)); }

int ExprTextLength(const CToken *through) {
  return through ? static_cast<int>(through->text.size()) : 0;
}

// The characters of all token texts from the first through `through`.
int ExprCharactersThrough(const CExprEditCtl &state, const CToken *through) {
  // Counts token characters without the blanks that WM_GETTEXT puts between them. Null, the start
  // position, counts 0.
  int count = 0;
  if (!through) return 0;
  for (const CToken *token = state.first; token; token = token->next) {
    count += ExprTextLength(token);
    if (token == through) break;
  }
  return count;
}

// The position after the k-th token (0: before the first; past the count,
// the last).
CToken *ExprPositionAt(const CExprEditCtl &state, int k) {
  CToken *token = nullptr;
  // With three tokens, k = 2 gives the second and k = 9 the third.
  for (CToken *at = state.first; at && k > 0; at = at->next, --k) token = at;
  return token;
}

void ExprNotify(HWND hwnd, WORD code) {
  // Sent rather than posted, so the parent has handled the notification before the caller goes on.
  SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code),
               reinterpret_cast<LPARAM>(hwnd));
}

// The control has no font of its own. Measuring and painting both ask the parent, which keeps
// token widths in step with what is drawn.
HFONT ExprFont(HWND hwnd) { return reinterpret_cast<HFONT>(SendMessageA(GetParent(hwnd), WM_GETFONT, 0, 0)); }

int ExprFirstVisibleLine(const CExprEditCtl &state) { return state.firstVisible ? state.firstVisible->line : 0; }
int ExprLastLine(const CExprEditCtl &state) { return state.last ? state.last->line : 0; }

// The line the caret shows on.
int ExprCaretLine(const CExprEditCtl &state) {
  const CToken *caret = state.caret;
  if (!caret) return 0;
  // The position after a line's last token has two places on screen: the end of that line and the
  // start of the next. caretAtLineStart selects the second.
  if (state.caretAtLineStart && caret->next && caret->LastOnLine()) return caret->line + 1;
  return caret->line;
}

// The caret's point in document coordinates.
POINT ExprCaretPoint(CExprEditCtl &state) {
  const CToken *caret = state.caret;
  if (!caret) return {kExprMargin, 0};
  if (caret->next && caret->LastOnLine() && state.caretAtLineStart)
    return {kExprMargin, caret->y + state.LineHeight()};
  // Held two pixels inside the right edge so the caret stays visible after a token that fills the
  // line.
  return {std::min<LONG>(caret->x + caret->width + 1, state.clientWidth - 2), caret->y};
}

int ExprViewY(CExprEditCtl &state, int documentY) {
  // The first visible token's line is drawn at the top margin, so its y is taken off and the
  // margin added.
  return documentY - (state.firstVisible ? state.firstVisible->y : 0) + kExprMargin;
}

void ExprShowLine(CExprEditCtl &state, int line) {
  // Callers may pass a line before the first or past the last; it is pulled into range. With no
  // token to find, the view stays as it is.
  line = std::clamp(line, 0, ExprLastLine(state));
  if (CToken *token = state.FirstTokenOfLine(line)) state.firstVisible = token;
}

bool ExprLineVisible(CExprEditCtl &state, int line) {
  const int top = ExprFirstVisibleLine(state);
  return line >= top && line <= top + state.VisibleLines() - 1;
}

// Scrolls by one line so that the caret's line comes into view.
void ExprScrollCaretIntoView(CExprEditCtl &state) {
  const int line = ExprCaretLine(state);
  const int top = ExprFirstVisibleLine(state);
  if (line < top) ExprShowLine(state, line);
  if (line > top + state.VisibleLines() - 1) ExprShowLine(state, line - state.VisibleLines() + 1);
}

void ExprUpdateCaret(HWND hwnd, CExprEditCtl &state) {
  if (!state.hasFocus) {
    HideCaret(hwnd);
    return;
  }
  const POINT point = ExprCaretPoint(state);
  const int top = ExprViewY(state, point.y);
  // A caret partly below the view is cut at the bottom margin, and one wholly below gets height 0.
  const int height = std::max(0, std::min(state.LineHeight(), state.clientHeight - kExprMargin - top));
  // Created anew on each call because the height can change; a new caret is hidden until
  // ShowCaret.
  CreateCaret(hwnd, nullptr, kExprCaretWidth, height);
  SetCaretPos(point.x, top);
  ShowCaret(hwnd);
}

// ---- Hit testing ----

struct ExprHit {
  CToken *position;  // the caret goes after this (null: the start)
  CToken *token;     // the token under the point
};

// Maps a client point to the nearest token and caret position. Besides returning them it sets
// caretAtLineStart, so a caller that wants just the token has to save and restore that flag.
ExprHit ExprHitTest(CExprEditCtl &state, POINT point) {
  const int lineHeight = state.LineHeight();
  const int lastLine = state.last ? state.last->line : 0;
  const int lastVisible = ExprFirstVisibleLine(state) + state.VisibleLines() - 1;
  point.x = std::clamp<LONG>(point.x, kExprMargin, state.clientWidth - kExprMargin - 1);
  point.y = std::max<LONG>(point.y, kExprMargin);
  int documentY = point.y - kExprMargin + (state.firstVisible ? state.firstVisible->y : 0);
  const int lowest = std::min(lastLine, lastVisible) * lineHeight;
  documentY = std::min(documentY, lowest + lineHeight - 1);
  auto contains = [&](const CToken *token) {
    if (documentY < token->y || documentY >= token->y + lineHeight) return false;
    // The gap after a token belongs to that token, and the last token on a line owns the rest of
    // the line as well.
    if (point.x >= token->x && point.x <= token->x + token->width + kExprTokenGap) return true;
    if (token->FirstOnLine() && point.x < kExprMargin) return true;
    return token->LastOnLine() && point.x >= token->x;
  };
  CToken *found = nullptr;
  // The search starts at the first visible token and runs one way, backwards only for a point
  // above it.
  const bool forward = !state.firstVisible || documentY >= state.firstVisible->y;
  for (CToken *token = state.firstVisible ? state.firstVisible : state.first; token && !found;
       token = forward ? token->next : token->previous)
    if (contains(token)) found = token;
  // A point that fits no token goes to the last one; the result stays null only when the
  // expression is empty.
  if (!found) found = state.last;
  if (!found) return {nullptr, nullptr};
  // The left half of a token means before it. A token at x 10 and 20 wide puts 19 before it and 20
  // after it.
  CToken *position = point.x < found->x + found->width / 2 ? found->previous : found;
  // At a line break one position shows in two places; the half of the window the point is in picks
  // the side.
  state.caretAtLineStart = point.x < state.clientWidth / 2;
  return {position, found};
}

// ---- Moving the caret ----

bool ExprLineMove(CExprEditCtl &state, int delta) {
  const int line = ExprCaretLine(state) + delta;
  if (line < 0 || line > ExprLastLine(state)) return false;
  // The caret's x is taken first and tried again on the target line, so moving up or down keeps
  // the column as nearly as the tokens allow.
  const POINT point = ExprCaretPoint(state);
  const int top = ExprFirstVisibleLine(state);
  if (line < top) ExprShowLine(state, line);
  if (line > top + state.VisibleLines() - 1) ExprShowLine(state, line - state.VisibleLines() + 1);
  // Worked out after the scrolling above, since it counts lines from the new top.
  const int viewY = (line - ExprFirstVisibleLine(state)) * state.LineHeight() + kExprMargin;
  state.caret = ExprHitTest(state, {point.x, viewY}).position;
  return true;
}

void ExprStopTimer(HWND hwnd, CExprEditCtl &state) {
  if (!state.scrollTimerRunning) return;
  KillTimer(hwnd, kExprScrollTimer);
  state.scrollTimerRunning = 0;
}

void ExprStartTimer(HWND hwnd, CExprEditCtl &state, bool up) {
  // The direction is stored even when the timer already runs, so going from below the window to
  // above it reverses the scrolling without a second timer.
  state.scrollDirection = up ? 1 : 0;
  if (state.scrollTimerRunning) return;
  SetTimer(hwnd, kExprScrollTimer, kExprScrollMilliseconds, nullptr);
  state.scrollTimerRunning = 1;
}

void ExprKeyDown(HWND hwnd, CExprEditCtl &state, WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool control = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_LEFT:
      // Null is the start already, so Left stays there.
      if (state.caret) state.caret = state.caret->previous;
      state.caretAtLineStart = 1;
      if (!ExprLineVisible(state, ExprCaretLine(state))) ExprShowLine(state, ExprFirstVisibleLine(state) - 1);
      break;
    case VK_RIGHT:
      // From the start, Right goes to the first token; at the last token it stays.
      state.caret = state.caret ? (state.caret->next ? state.caret->next : state.caret) : state.first;
      state.caretAtLineStart = 0;
      if (!ExprLineVisible(state, ExprCaretLine(state))) ExprShowLine(state, ExprFirstVisibleLine(state) + 1);
      break;
    case VK_UP: ExprLineMove(state, -1); break;
    case VK_DOWN: ExprLineMove(state, 1); break;
    case VK_HOME:
      if (control) {
        state.caret = nullptr;
        state.firstVisible = state.first;
      } else if (CToken *start = state.FirstTokenOfLine(ExprCaretLine(state))) {
        // The start of a line is the position after the line above's last token; the flag set
        // below makes it show on this line.
        state.caret = start->previous;
      }
      state.caretAtLineStart = 1;
      break;
    case VK_END:
      if (control) {
        state.caret = state.last;
        if (state.last && !ExprLineVisible(state, state.last->line))
          ExprShowLine(state, state.last->line - state.VisibleLines() + 1);
      } else if (CToken *token = state.FirstTokenOfLine(ExprCaretLine(state))) {
        while (!token->LastOnLine()) token = token->next;
        state.caret = token;
      }
      state.caretAtLineStart = 0;
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      const POINT point = ExprCaretPoint(state);
      const int viewY = ExprViewY(state, point.y);
      // One line less than a full view, so a line of the old page stays in sight: 5 visible lines
      // scroll by 4.
      const int step = state.VisibleLines() - 1;
      ExprShowLine(state, ExprFirstVisibleLine(state) + (key == VK_PRIOR ? -step : step));
      // Uses the view height from before the scroll, so the caret keeps its place on the screen
      // while the text moves.
      state.caret = ExprHitTest(state, {point.x, viewY}).position;
      break;
    }
    // Returns at once, leaving caret and anchor as the deletion sets them.
    case VK_DELETE: state.DeleteForward(); return;
    case VK_BACK: state.DeleteBackward(); return;
    default: return;
  }
  // Without Shift the anchor follows the caret, which drops the selection; with Shift it stays and
  // the selection grows or shrinks.
  if (!shift) state.anchor = state.caret;
  (void)hwnd;
}

// ---- Literals ----

enum ExprLiteralKind { kExprQuoted, kExprBracketed, kExprDate, kExprLogical, kExprNumber };

ExprLiteralKind ExprKindOf(const CToken *token) {
  // The first character decides the kind; an empty text counts as a number.
  const char c = token->text.empty() ? '0' : token->text[0];
  if (c == '"' || c == '\'') return kExprQuoted;
  if (c == '[') return kExprBracketed;
  if (c == '{') return kExprDate;
  if (c == '.') return kExprLogical;
  return kExprNumber;
}

// The point works beside the run-time decimal character; ExprWrapLiteralText turns either into a
// point.
bool ExprIsDecimalSeparator(char c) { return c == '.' || c == GetRuntimeSettings().decimalPoint; }

// The text an in-place edit shows: without the literal's delimiters.
std::string ExprEditableText(const CToken *token) {
  if (ExprKindOf(token) == kExprNumber) return token->text;
  const std::string &text = token->text;
  // "[abc]" becomes "abc"; a text too short for two delimiters shows as empty.
  return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
}

// Keeps out the character that would end the literal early: its own quote, ']' or '}'. The strict
// kinds name backspace so that correcting still works.
bool ExprFilterEditChar(const CToken *token, char c) {
  switch (ExprKindOf(token)) {
    case kExprQuoted: return c != token->text[0];
    case kExprBracketed: return c != ']';
    case kExprDate: return c != '}';
    case kExprLogical: return c == '\b' || c == 'F' || c == 'T' || c == 'f' || c == 't';
    default: return c == '\b' || ExprIsDecimalSeparator(c) || (c >= '0' && c <= '9');
  }
}

std::string ExprWrapLiteralText(const CToken *token, const std::string &text) {
  switch (ExprKindOf(token)) {
    case kExprQuoted: return token->text[0] + text + token->text[0];
    case kExprBracketed: return "[" + text + "]";
    case kExprDate: return "{" + text + "}";
    // A logical literal left empty becomes false rather than an unreadable "..".
    case kExprLogical: return text.empty() ? ".F." : "." + text + ".";
    default: {
      std::string number;
      bool point = false;
      for (char c : text) {
        // Only the first decimal separator is kept: "1.5.2" becomes "1.52". Further down, an empty
        // text becomes "0" and ".5" becomes "0.5".
        if (!ExprIsDecimalSeparator(c)) {
          number += c;
        } else if (!point) {
          number += '.';
          point = true;
        }
      }
      if (number.empty()) return "0";
      if (number[0] == '.') number = "0" + number;
      return number;
    }
  }
}

LRESULT CALLBACK NewEeEditWndProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

HWND ExprInPlaceEdit(HWND hwnd) { return GetDlgItem(hwnd, kExprInPlaceEditId); }

void ExprCloseInPlaceEdit(HWND hwnd, CExprEditCtl &state) {
  HWND edit = ExprInPlaceEdit(hwnd);
  // Cleared before the focus moves and the window goes, because both send messages that come back
  // into these procedures while the edit is closing.
  state.editedToken = nullptr;
  if (!edit) return;
  if (GetFocus() == edit) SetFocus(hwnd);
  DestroyWindow(edit);
}

void ExprOpenInPlaceEdit(HWND hwnd, CExprEditCtl &state, CToken *token, bool selectText) {
  const ExprLiteralKind kind = ExprKindOf(token);
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, ExprFont(hwnd));
  TEXTMETRICA metrics{};
  GetTextMetrics(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  // Quoted and bracketed texts get half the client width; dates, logicals and numbers get 15, 3
  // and 20 average characters. The next step limits it to the space between the margins.
  int width = kind == kExprQuoted || kind == kExprBracketed ? state.clientWidth / 2
              : kind == kExprDate                            ? 15 * metrics.tmAveCharWidth
              : kind == kExprLogical                         ? 3 * metrics.tmAveCharWidth
                                                             : 20 * metrics.tmAveCharWidth;
  width = std::min(width, state.clientWidth - 2 * kExprMargin);
  const int height = state.LineHeight() + 6;
  int x = token->x;
  // An edit that would run past the right margin is moved left until it fits.
  if (x + width > state.clientWidth - kExprMargin) x = state.clientWidth - kExprMargin - width;
  int y = ExprViewY(state, token->y) + state.LineHeight();
  // Placed below the token so the literal stays readable, above it when there is no room below,
  // and not higher than the top margin.
  if (y + height > state.clientHeight) y = ExprViewY(state, token->y) - height;
  y = std::max(y, kExprMargin);
  HWND edit = CreateWindowExA(0, "EDIT", ExprEditableText(token).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, x, y, width, height, hwnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kExprInPlaceEditId)),
                              exprProgramInstance, nullptr);
  if (!edit) return;
  state.editedToken = token;
  // The old procedure is kept because the subclass passes on to it whatever it does not handle
  // itself.
  state.editProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NewEeEditWndProc)));
  SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(ExprFont(hwnd)), 0);
  // One letter is enough, since the points around it are added on commit.
  if (kind == kExprLogical) SendMessageA(edit, EM_LIMITTEXT, 1, 0);
  // With the text selected the first key replaces it: typing 5 over "0" gives "5", not "05".
  // Otherwise the caret goes to the end.
  if (selectText || kind == kExprLogical || (kind == kExprNumber && token->text == "0"))
    SendMessageA(edit, EM_SETSEL, 0, -1);
  else
    SendMessageA(edit, EM_SETSEL, 4096, 4096);
  SetFocus(edit);
  ExprNotify(hwnd, kExprEditOpened);
}

// Replaces a token's text and measures it again in the parent's font, limiting the width to one
// line. Positions and line breaks are not touched, so callers run Layout afterwards.
void ExprRetext(CExprEditCtl &state, CToken *token, const std::string &text) {
  token->text = text;
  HDC dc = GetDC(state.window);
  HGDIOBJ old = SelectObject(dc, ExprFont(state.window));
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(state.window, dc);
  token->width = static_cast<int16_t>(std::max(0, std::min<int>(size.cx, state.clientWidth - 2 * kExprMargin)));
  state.contentChanged = 1;
}

void ExprCommitInPlaceEdit(HWND hwnd, CExprEditCtl &state) {
  HWND edit = ExprInPlaceEdit(hwnd);
  CToken *token = state.editedToken;
  if (!edit || !token) return;
  char text[256] = {};
  GetWindowTextA(edit, text, sizeof text);
  // A text that does not look like a date beeps and leaves the edit open with its text, so the
  // user can correct it.
  if (ExprKindOf(token) == kExprDate && !LooksLikeDateLiteral(text)) {
    MessageBeep(MB_OK);
    return;
  }
  // A commit comes from the child edit's procedure, outside ExprBegin and ExprEnd, so it takes its
  // own snapshot and sends its own notifications. The undo capture has to come before the token
  // changes.
  state.Snapshot();
  state.undo.Capture(state, nullptr);
  // The wrapping reads the kind and quote from the old text, and as an argument it is finished
  // before ExprRetext overwrites that text.
  ExprRetext(state, token, ExprWrapLiteralText(token, text));
  ExprCloseInPlaceEdit(hwnd, state);
  state.Layout();
  state.ScrollToCaret(state.caretAtLineStart);
  InvalidateRect(hwnd, nullptr, TRUE);
  ExprNotify(hwnd, kExprEditClosed);
  ExprNotify(hwnd, kExprContentChanged);
}

void ExprCancelInPlaceEdit(HWND hwnd, CExprEditCtl &state) {
  ExprCloseInPlaceEdit(hwnd, state);
  ExprNotify(hwnd, kExprEditClosed);
}

// A logical literal takes the letter, or with 0 the other one.
void ExprToggleLogical(CExprEditCtl &state, CToken *token, char letter) {
  // The letter is read and replaced at index 1, so shorter texts are left alone.
  if (token->text.size() < 2) return;
  char now = token->text[1];
  if (letter == 0) {
    // Toggling keeps the case: ".T." becomes ".F." and ".t." becomes ".f.".
    const bool upper = now >= 'A' && now <= 'Z';
    const bool isTrue = now == 't' || now == 'T';
    letter = isTrue ? (upper ? 'F' : 'f') : (upper ? 'T' : 't');
  }
  // Other keys leave before the undo capture, so they do not use up an undo step.
  if (letter != 'T' && letter != 'F' && letter != 't' && letter != 'f') return;
  state.undo.Capture(state, nullptr);
  std::string text = token->text;
  text[1] = letter;
  ExprRetext(state, token, text);
  state.Layout();
}

bool ExprIsLiteral(const CToken *token) { return token && token->type == kExprLiteral; }

void ExprChar(HWND hwnd, CExprEditCtl &state, char c) {
  if (c == '\b') return;
  CToken *target = nullptr;
  // True when exactly one token is selected: the token right after the earlier end is the later
  // end, with a null earlier end standing before the first token.
  const bool single = state.HasSelection() && state.Earlier() != state.Later() &&
                      (state.Earlier() ? state.Earlier()->next : state.first) == state.Later();
  if (single) {
    target = ExprIsLiteral(state.Later()) ? state.Later() : nullptr;
  } else if (!state.HasSelection()) {
    // Without a selection the literal before the caret is preferred to the one after it. A longer
    // selection, or no literal next to the caret, ignores the key.
    if (ExprIsLiteral(state.caret))
      target = state.caret;
    else if (CToken *next = state.caret ? state.caret->next : state.first; ExprIsLiteral(next))
      target = next;
  }
  if (!target) return;
  state.anchor = state.caret = target;
  if (ExprKindOf(target) == kExprLogical) {
    ExprToggleLogical(state, target, c);
    return;
  }
  ExprOpenInPlaceEdit(hwnd, state, target, single);
  // The typed character is posted to the new edit, so it passes the same filter as later ones. The
  // unsigned cast keeps characters above 127 from becoming negative.
  if (HWND edit = ExprInPlaceEdit(hwnd)) PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
}

// ---- Painting ----

void ExprPaint(HWND hwnd, CExprEditCtl &state) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  HGDIOBJ oldFont = SelectObject(dc, ExprFont(hwnd));
  SetBkMode(dc, TRANSPARENT);
  const int lineHeight = state.LineHeight();
  const int top = ExprFirstVisibleLine(state);
  const int bottom = top + state.VisibleLines() - 1;
  const int earlier = state.Earlier() ? state.Earlier()->sequence : 0;
  const int later = state.Later() ? state.Later()->sequence : 0;
  const bool caretAfterAnchor = (state.caret ? state.caret->sequence : 0) > (state.anchor ? state.anchor->sequence : 0);
  const int saved = SaveDC(dc);
  // Keeps token text out of the right margin. RestoreDC lifts the clip again before the markers
  // are drawn.
  IntersectClipRect(dc, 0, 0, state.clientWidth - kExprMargin, state.clientHeight);
  for (CToken *token = state.firstVisible; token && token->line <= bottom; token = token->next) {
    if (token->line < top) continue;
    const int y = ExprViewY(state, token->y);
    SetTextColor(dc, token->colour);
    TextOut(dc, token->x, y, token->text.c_str(), static_cast<int>(token->text.size()));
    // Sequence numbers bound the selection: an earlier end of 2 and a later end of 5 invert tokens
    // 3, 4 and 5. A null end counts as 0.
    if (token->sequence > earlier && token->sequence <= later) {
      RECT inverted{token->x - (caretAfterAnchor ? 1 : kExprMargin), y, 0, y + lineHeight};
      inverted.right = inverted.left + token->width + kExprTokenGap;
      // The inverted strip is kept inside the left and bottom margins, whatever offset it started
      // with.
      inverted.left = std::max<LONG>(inverted.left, kExprMargin);
      inverted.bottom = std::min<LONG>(inverted.bottom, state.clientHeight - kExprMargin);
      InvertRect(dc, &inverted);
    }
  }
  RestoreDC(dc, saved);
  const POINT caret = ExprCaretPoint(state);
  const int caretY = ExprViewY(state, caret.y);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // While something is dragged over the control the wider drop marker replaces the caret; with a
  // selection neither it nor the bar is drawn.
  if (state.dropMarker && !state.HasSelection()) {
    const int x = std::min<int>(caret.x - 1, state.clientWidth - kExprMargin);
    RECT marker{x, caretY, x + kExprDropMarkerWidth, caretY + lineHeight};
    FillRect(dc, &marker, black);
  } else if (!state.hasFocus && !state.HasSelection()) {
    // The system caret is gone without the focus, so a still bar of the same width shows where it
    // would be.
    RECT bar{caret.x, caretY, caret.x + kExprCaretWidth, caretY + lineHeight};
    FillRect(dc, &bar, black);
  }
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &paint);
}

// ---- Change detection ----

void ExprBegin(CExprEditCtl &state) {
  // The snapshot and the two cleared flags are what ExprEnd measures against, so this has to run
  // before the message changes anything.
  state.Snapshot();
  state.tokensRemoved = 0;
  state.contentChanged = 0;
}

void ExprEnd(HWND hwnd, CExprEditCtl &state) {
  const ExprSnapshot &before = state.snapshot;
  // A moved caret, anchor or view, or removed tokens, repaint and report a view change; changed
  // text is reported separately, and one message can cause both.
  if (before.caretAtLineStart != state.caretAtLineStart || before.dropMarker != state.dropMarker ||
      before.firstVisible != state.firstVisible || before.anchor != state.anchor || before.caret != state.caret ||
      state.tokensRemoved) {
    InvalidateRect(hwnd, nullptr, TRUE);
    ExprUpdateCaret(hwnd, state);
    ExprNotify(hwnd, kExprViewChanged);
  }
  if (state.contentChanged) ExprNotify(hwnd, kExprContentChanged);
}

POINT ExprPointOf(LPARAM lParam) {
  // The casts through int16_t keep signs: with the mouse captured above the window y is negative,
  // and 0xFFFF has to read as -1.
  return {static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam))),
          static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam)))};
}

bool ExprInside(const CExprEditCtl &state, POINT point) {
  return point.x >= 0 && point.y >= 0 && point.x < state.clientWidth && point.y < state.clientHeight;
}

// ---- Mouse and drag ----

void ExprMouse(HWND hwnd, CExprEditCtl &state, UINT message, WPARAM wParam, POINT point) {
  switch (message) {
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      // Capture keeps mouse moves coming when the pointer leaves the window, which the scrolling
      // while selecting depends on.
      SetCapture(hwnd);
      if (ExprInside(state, point)) {
        state.caret = ExprHitTest(state, point).position;
        // Shift with a click keeps the old anchor and so extends the selection.
        if (!(wParam & MK_SHIFT)) state.anchor = state.caret;
      }
      state.mouseSelecting = 1;
      break;
    case WM_MOUSEMOVE:
      if (!(wParam & MK_LBUTTON) || !state.mouseSelecting) break;
      if (point.y >= state.clientHeight) {
        // The first line moves at once and the timer repeats it; at the last line there is nothing
        // to move and no timer starts.
        if (ExprLineMove(state, 1)) ExprStartTimer(hwnd, state, false);
      } else if (point.y < 0) {
        if (ExprLineMove(state, -1)) ExprStartTimer(hwnd, state, true);
      } else {
        ExprStopTimer(hwnd, state);
        state.caret = ExprHitTest(state, point).position;
      }
      break;
    case WM_LBUTTONUP:
      ReleaseCapture();
      state.mouseSelecting = 0;
      ExprStopTimer(hwnd, state);
      break;
    case WM_LBUTTONDBLCLK:
      if (ExprInside(state, point))
        if (CToken *token = ExprHitTest(state, point).token) {
          // Selects the whole token: the anchor before it, the caret after it.
          state.anchor = token->previous;
          state.caret = token;
        }
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
      SetFocus(hwnd);
      if (state.editedToken || ExprInPlaceEdit(hwnd) || !ExprInside(state, point)) break;
      // Only the token under the pointer is wanted here, so the line-start flag that the hit test
      // changes is put back.
      const int saved = state.caretAtLineStart;
      CToken *token = ExprHitTest(state, point).token;
      state.caretAtLineStart = saved;
      if (!ExprIsLiteral(token)) break;
      // Has to be worked out before the selection collapses below. A literal that was selected by
      // itself opens with its text selected.
      const bool alone = state.HasSelection() && state.Later() == token && state.Earlier() == token->previous;
      state.anchor = state.caret = token;
      if (ExprKindOf(token) == kExprLogical)
        ExprToggleLogical(state, token, 0);
      else
        ExprOpenInPlaceEdit(hwnd, state, token, alone);
      break;
    }
    default: break;
  }
}

void ExprDrag(HWND hwnd, CExprEditCtl &state, UINT message, POINT point) {
  switch (message) {
    case kExprDragBegin:
      state.dragInside = 0;
      state.dropMarker = 0;
      // Caret, anchor and view are saved so that a drag which enters the control and ends outside
      // it leaves no trace.
      state.dragSave.caretAtLineStart = state.caretAtLineStart;
      state.dragSave.firstVisible = state.firstVisible;
      state.dragSave.anchor = state.anchor;
      state.dragSave.caret = state.caret;
      break;
    case kExprDragOver: {
      const bool inside = ExprInside(state, point);
      // Stays set until the drag ends, so leaving through the top or bottom still scrolls, while a
      // drag that has not yet been inside does nothing.
      if (inside) state.dragInside = 1;
      state.dropMarker = inside ? 1 : 0;
      if (!state.dragInside) break;
      // An existing selection is kept as it is: the caret does not follow the pointer and nothing
      // scrolls.
      if (state.HasSelection()) {
        ExprStopTimer(hwnd, state);
        break;
      }
      if (point.y < 0 || point.y >= state.clientHeight) {
        const bool up = point.y < 0;
        if (ExprLineMove(state, up ? -1 : 1)) {
          // The anchor moves along, as a drag shows an insertion point and not a selection.
          state.anchor = state.caret;
          ExprStartTimer(hwnd, state, up);
        }
      } else {
        ExprStopTimer(hwnd, state);
        state.anchor = state.caret = ExprHitTest(state, point).position;
      }
      break;
    }
    case kExprDragEnd:
      // Released outside after having been inside: the saved caret, anchor and view come back.
      if (state.dragInside && !ExprInside(state, point)) {
        state.caretAtLineStart = state.dragSave.caretAtLineStart;
        state.firstVisible = state.dragSave.firstVisible;
        state.anchor = state.dragSave.anchor;
        state.caret = state.dragSave.caret;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      state.dragInside = 0;
      state.dropMarker = 0;
      ExprStopTimer(hwnd, state);
      break;
    default: break;
  }
}

void ExprTimerTick(HWND hwnd, CExprEditCtl &state) {
  const bool up = state.scrollDirection == 1;
  // At the first or last line the move fails, and the timer stops itself.
  if (!ExprLineMove(state, up ? -1 : 1)) {
    ExprStopTimer(hwnd, state);
    return;
  }
  // While the mouse selects, the anchor stays and the selection grows; during a drag it follows
  // the caret.
  if (!state.mouseSelecting) state.anchor = state.caret;
}

// ---- The window procedures ----

LRESULT ExprGetText(const CExprEditCtl &state, WPARAM maximum, char *buffer) {
  if (!buffer || maximum == 0) return 0;
  std::string text;
  for (const CToken *token = state.first; token; token = token->next) {
    if (token != state.first) text += ' ';
    text += token->text;
  }
  // The maximum includes the terminator: "a + b" with room for 4 gives "a +" and returns 3.
  const size_t count = std::min<size_t>(text.size(), maximum - 1);
  text.copy(buffer, count);
  buffer[count] = '\0';
  return static_cast<LRESULT>(count);
}

LRESULT CALLBACK EeWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    CExprEditCtl::LoadPlaceholderTexts();
    // The window owns this object; WM_DESTROY deletes it.
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(new CExprEditCtl(hwnd)));
    return 0;
  }
  CExprEditCtl *state = ExprStateOf(hwnd);
  if (!state) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_DESTROY:
      ExprStopTimer(hwnd, *state);
      // The pointer is cleared before the delete, so messages that still arrive go to the default
      // procedure and not to freed memory.
      SetWindowLongPtrA(hwnd, 0, 0);
      delete state;
      return 0;
    case WM_SIZE:
      state->clientWidth = LOWORD(static_cast<DWORD>(lParam));
      state->clientHeight = HIWORD(static_cast<DWORD>(lParam));
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      state->hasFocus = message == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      ExprUpdateCaret(hwnd, *state);
      // The thread has one caret for its windows, so it is given up as soon as the focus leaves.
      if (message == WM_KILLFOCUS) DestroyCaret();
      return 0;
    case WM_GETTEXT: return ExprGetText(*state, wParam, reinterpret_cast<char *>(lParam));
    case WM_GETTEXTLENGTH: {
      // Adds one for the blank before each token but the first, matching the text ExprGetText
      // builds.
      LRESULT length = 0;
      for (const CToken *token = state->first; token; token = token->next)
        length += static_cast<LRESULT>(token->text.size()) + (token != state->first ? 1 : 0);
      return length;
    }
    case WM_PAINT: ExprPaint(hwnd, *state); return 0;
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The parent is asked for a background as if for a button, with the system button colour
      // when it has no brush to give.
      auto brush = reinterpret_cast<HBRUSH>(
          SendMessageA(GetParent(hwnd), WM_CTLCOLORBTN, wParam, reinterpret_cast<LPARAM>(hwnd)));
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ExprFont(hwnd));
    case WM_GETDLGCODE: return kExprDialogCode;
    case EM_GETSEL:
      // The later end goes into the low word and the earlier end into the high word, both as
      // character counts without the blanks.
      return MAKELONG(ExprCharactersThrough(*state, state->Later()), ExprCharactersThrough(*state, state->Earlier()));
    case EM_GETLINECOUNT: return state->last ? state->last->line + 1 : 0;
    case EM_LINEINDEX: {
      // For -1 this answers the characters up to the caret; for other lines, those of the tokens
      // on the lines before.
      if (static_cast<int>(wParam) == -1) return ExprCharactersThrough(*state, state->caret);
      LRESULT count = 0;
      for (const CToken *token = state->first; token && token->line < static_cast<int>(wParam); token = token->next)
        count += static_cast<LRESULT>(token->text.size());
      return count;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kExprInPlaceEditId && HIWORD(wParam) == EN_KILLFOCUS) {
        // Leaving the edit abandons it: the literal keeps its text.
        state->editedToken = nullptr;
        // Posted, because the edit is still in the middle of losing the focus when this
        // notification arrives.
        PostMessageA(reinterpret_cast<HWND>(lParam), WM_CLOSE, 0, 0);
      }
      return 0;
    case kExprPointInside: return ExprInside(*state, ExprPointOf(lParam));
    case kExprCanUndo: return state->undo.Valid();
    case kExprPlaceholders: return state->placeholderCount;
    case kExprCheckArguments: return state->CheckArguments(reinterpret_cast<ExprArgumentReport *>(lParam));
    case kExprSelectionBalanced: return state->HasSelection() && state->SelectionBalanced();
    case kExprReserved: return 0;
    case kExprForgetUndo: state->undo.Clear(true); return 0;
    default: break;
  }
  // The messages that move, select or edit report what they changed.
  ExprBegin(*state);
  switch (message) {
    case EM_SETSEL: {
      const DWORD indexes = static_cast<DWORD>(lParam);
      // Unlike EM_GETSEL this counts tokens, not characters: the high word places the caret and
      // the low word the anchor. The caret alone is scrolled into view.
      state->caret = ExprPositionAt(*state, HIWORD(indexes));
      ExprScrollCaretIntoView(*state);
      state->anchor = ExprPositionAt(*state, LOWORD(indexes));
      break;
    }
    case WM_KEYDOWN: ExprKeyDown(hwnd, *state, wParam); break;
    case WM_CHAR: ExprChar(hwnd, *state, static_cast<char>(wParam)); break;
    case WM_TIMER:
      // Another timer's tick goes straight to the default procedure, with no change to report.
      if (wParam != kExprScrollTimer) return DefWindowProcA(hwnd, message, wParam, lParam);
      ExprTimerTick(hwnd, *state);
      break;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: ExprMouse(hwnd, *state, message, wParam, ExprPointOf(lParam)); break;
    case kExprDragBegin:
    case kExprDragOver:
    case kExprDragEnd: ExprDrag(hwnd, *state, message, ExprPointOf(lParam)); break;
    case kExprInsertToken: state->InsertToken(reinterpret_cast<const ExprInsertRecord *>(lParam)); break;
    case kExprParenthesize: state->Parenthesize(); break;
    case kExprUndo:
      // The in-place edit refers to a token, so it is closed before the undo restores the token
      // list.
      ExprCloseInPlaceEdit(hwnd, *state);
      state->undo.Restore(*state);
      state->Layout();
      break;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  ExprEnd(hwnd, *state);
  return 0;
}

LRESULT CALLBACK NewEeEditWndProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = GetParent(edit);
  CExprEditCtl *state = ExprStateOf(hwnd);
  if (!state) return DefWindowProcA(edit, message, wParam, lParam);
  const WNDPROC original = state->editProcedure;
  // Claims Enter, Tab and Escape, which a dialog would otherwise take as its own keys.
  if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  if (message == WM_CHAR && state->editedToken) {
    const char c = static_cast<char>(wParam);
    // Enter and Tab both commit. A refused date also ends here, so the key does not reach the
    // edit.
    if (c == '\r' || c == '\t') {
      ExprCommitInPlaceEdit(hwnd, *state);
      return 0;
    }
    if (c == 27) {
      ExprCancelInPlaceEdit(hwnd, *state);
      return 0;
    }
    if (!ExprFilterEditChar(state->editedToken, c)) return 0;
  }
  // These keys act on their WM_CHAR; the key-down is swallowed so the edit's own procedure does
  // not act on them too.
  if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_TAB || wParam == VK_ESCAPE)) return 0;
  return original ? CallWindowProcA(original, edit, message, wParam, lParam)
                  : DefWindowProcA(edit, message, wParam, lParam);
}

}  // namespace

bool RegisterExprEditClass() {
  // Kept for creating the in-place edits later, so the class has to be registered before a control
  // is used.
  exprProgramInstance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  // Without this style Windows sends no double-click messages, and double-clicking would not
  // select a token.
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = &EeWndProc;
  // Room for the one state pointer that is stored at index 0.
  windowClass.cbWndExtra = sizeof(CExprEditCtl *);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kExprEditClassName;
  windowClass.hInstance = exprProgramInstance;
  return RegisterWindowClassWithResources(windowClass);
}
