// The EDIT class, single- and multi-line: a CP1252 buffer with the caret and
// the selection anchor, a limit (30,000 characters unless EM_LIMITTEXT says
// otherwise), the modify flag and one level of undo (the text and selection
// before the last change; undoing again redoes). Multi-line text breaks at
// CR LF and, without ES_AUTOHSCROLL, wraps at blanks to the client width;
// line messages count the lines as shown. Cut, copy and paste use the
// in-process clipboard. Inside a dialog a multi-line edit hands Tab to the
// dialog manager and, without ES_WANTRETURN, Enter to the default button.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/caret.h"
#include "platform/win32/user/controls/clipboard_text.h"
#include "platform/win32/user/controls/control_base.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

constexpr int kDefaultLimit = 30000;
// TextArea applies this inset to the left and right edges alone, so text still starts at the top
// of the client area.
constexpr int kMargin = 1;

// A full copy of the text with its selection, so the offsets restored by Undo fit the text
// restored with them.
struct Snapshot {
  std::string text;
  int anchor;
  int caret;
};

// The anchor and caret are byte offsets from 0 to text.size(), and the substring and replace calls
// below depend on that. SetSelection clamps to this range; code that sets the fields directly must
// keep to it.
struct EditState : ControlBase {
  std::string text;
  int anchor = 0;  // the selection runs from the anchor to the caret
  int caret = 0;
  int limit = kDefaultLimit;
  bool modified = false;
  std::optional<Snapshot> undo;
  // Zero means that the text is drawn as it is.
  char passwordChar = 0;
  int firstChar = 0;  // single-line: the first character shown
  int firstLine = 0;  // multi-line: the first line shown
  bool focused = false;
  bool selecting = false;  // a mouse drag holds the capture
};

// Offsets into the text. The length leaves out the CR LF that ends a hard line, so adjacent spans
// can have a two-character gap between them.
struct LineSpan {
  int start;
  int length;
};

bool IsMultiLine(HWND hwnd) { return HasStyle(hwnd, ES_MULTILINE); }
int SelStart(const EditState &s) { return std::min(s.anchor, s.caret); }
int SelEnd(const EditState &s) { return std::max(s.anchor, s.caret); }

// What is drawn for the text: the password character in place of each one.
std::string Shown(const EditState &s, int start, int length) {
  // One mask character stands for each byte, so offsets into the shown string and into the text
  // agree, and measuring and hit testing work unchanged on a masked edit.
  if (s.passwordChar) return std::string(static_cast<size_t>(length), s.passwordChar);
  return s.text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

// Measures text in the control's font.
class Measure {
 public:
  // The font goes into the DC before the metrics are read; otherwise the line height would be that
  // of the DC's previous font. The member order matters too, because font_ is built from dc_.
  explicit Measure(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)), font_(std::in_place, hwnd, dc_) {
    TEXTMETRICA metrics{};
    GetTextMetrics(dc_, &metrics);
    lineHeight_ = metrics.tmHeight;
  }
  ~Measure() {
    // Members are destroyed after the destructor body, so without this reset the font scope would
    // end on a DC that had already been released.
    font_.reset();
    ReleaseDC(hwnd_, dc_);
  }
  Measure(const Measure &) = delete;
  Measure &operator=(const Measure &) = delete;

  int Width(const std::string &text) const {
    SIZE size{0, 0};
    GetTextExtentPoint32(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
  }
  int lineHeight() const { return lineHeight_; }

 private:
  HWND hwnd_;
  HDC dc_;
  std::optional<ControlFontScope> font_;
  int lineHeight_ = 0;
};

RECT TextArea(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  InflateRect(&client, -kMargin, 0);
  return client;
}

// The lines as shown: hard breaks at CR LF, soft ones where a wrapped line
// reaches the width (after the last blank that fits, else after the last
// character that fits).
std::vector<LineSpan> Lines(HWND hwnd, const EditState &s, const Measure &measure) {
  std::vector<LineSpan> lines;
  // A single-line edit is one span over the whole text, which lets callers index the result
  // without a special case. The multi-line path also returns at least one line, even for empty
  // text.
  if (!IsMultiLine(hwnd)) return {{0, static_cast<int>(s.text.size())}};
  bool wrap = !HasStyle(hwnd, ES_AUTOHSCROLL);
  RECT area = TextArea(hwnd);
  int width = area.right - area.left;
  int start = 0;
  int size = static_cast<int>(s.text.size());
  while (true) {
    // Each pass handles one hard line. A trailing CR LF yields an empty last line: "a\r\n" gives
    // {0,1} and {3,0}, so the caret has a line to stand on after the break.
    size_t found = s.text.find("\r\n", static_cast<size_t>(start));
    int hardEnd = found == std::string::npos ? size : static_cast<int>(found);
    int lineStart = start;
    while (wrap && lineStart < hardEnd && measure.Width(Shown(s, lineStart, hardEnd - lineStart)) > width) {
      // Starting at one character guarantees progress when the client area is narrower than a
      // single glyph; with zero the loop would never end.
      int fit = lineStart + 1;
      while (fit < hardEnd && measure.Width(Shown(s, lineStart, fit + 1 - lineStart)) <= width) ++fit;
      int breakAt = fit;
      // Looks back for a blank, which stays at the end of the upper line. With room for 9 equally
      // wide characters, "one two three" has fit = 9, the blank at index 7 gives breakAt = 8, and
      // the spans are {0,8} and {8,5}.
      for (int i = fit; i > lineStart; --i)
        if (s.text[static_cast<size_t>(i - 1)] == ' ') {
          breakAt = i;
          break;
        }
      lines.push_back({lineStart, breakAt - lineStart});
      lineStart = breakAt;
    }
    lines.push_back({lineStart, hardEnd - lineStart});
    if (found == std::string::npos) break;
    start = hardEnd + 2;
  }
  return lines;
}

int LineOf(const std::vector<LineSpan> &lines, int position) {
  for (size_t i = lines.size(); i-- > 0;)
    if (position >= lines[i].start) return static_cast<int>(i);
  return 0;
}

// Counts whole lines and never returns less than 1, so the scrolling arithmetic works in a control
// shorter than one line. The inner maximum avoids a division by zero.
int VisibleLines(HWND hwnd, const Measure &measure) {
  RECT area = TextArea(hwnd);
  return std::max(1, static_cast<int>((area.bottom - area.top) / std::max(1, measure.lineHeight())));
}

// The caret's point in client coordinates.
POINT CaretPoint(HWND hwnd, const EditState &s, const Measure &measure) {
  RECT area = TextArea(hwnd);
  if (!IsMultiLine(hwnd)) {
    // EM_POSFROMCHAR can ask about a character scrolled off to the left. Taking the smaller offset
    // keeps the measured length from going negative and reports the left edge.
    int from = std::min(s.firstChar, s.caret);
    return {area.left + measure.Width(Shown(s, from, s.caret - from)), 0};
  }
  std::vector<LineSpan> lines = Lines(hwnd, s, measure);
  int line = LineOf(lines, s.caret);
  // The x is the width of the line's text before the caret. The y counts from the first line
  // shown, so it is negative for a line scrolled off the top.
  return {area.left + measure.Width(Shown(s, lines[static_cast<size_t>(line)].start,
                                          s.caret - lines[static_cast<size_t>(line)].start)),
          (line - s.firstLine) * measure.lineHeight()};
}

// The character nearest a point in client coordinates.
int CharFromPoint(HWND hwnd, const EditState &s, POINT point) {
  Measure measure(hwnd);
  RECT area = TextArea(hwnd);
  LineSpan span{s.firstChar, static_cast<int>(s.text.size()) - s.firstChar};
  if (IsMultiLine(hwnd)) {
    std::vector<LineSpan> lines = Lines(hwnd, s, measure);
    // A point above the client area must map to the line before the first one shown. Plain
    // division would round -5 / 16 to 0, and dragging upwards would not scroll.
    int line = s.firstLine + (point.y < 0 ? -1 : point.y / std::max(1, measure.lineHeight()));
    span = lines[static_cast<size_t>(std::clamp(line, 0, static_cast<int>(lines.size()) - 1))];
  }
  int x = point.x - area.left;
  int best = span.start;
  for (int i = 0; i <= span.length; ++i) {
    int left = measure.Width(Shown(s, span.start, i));
    if (left > x) {
      int previous = measure.Width(Shown(s, span.start, i - 1));
      // The midpoint of the glyph decides which side the caret lands on. With edges at 10 and 18,
      // x = 13 gives 6 < 8 and the position before the glyph, while x = 14 gives the one after it.
      return span.start + ((x - previous) * 2 < left - previous ? i - 1 : i);
    }
    // If no edge lies beyond x, the loop finishes with the end of the line as the answer.
    best = span.start + i;
  }
  return best;
}

// Scrolls so that the caret shows, and moves the caret there.
void ShowCaretPosition(HWND hwnd, EditState &s) {
  Measure measure(hwnd);
  RECT area = TextArea(hwnd);
  if (!IsMultiLine(hwnd)) {
    // This keeps firstChar at or below the caret. Paint and CharFromPoint rely on it to get a
    // range that does not run backwards.
    if (s.caret < s.firstChar) s.firstChar = s.caret;
    while (s.firstChar < s.caret && measure.Width(Shown(s, s.firstChar, s.caret - s.firstChar)) > area.right - area.left)
      ++s.firstChar;
  } else {
    int line = LineOf(Lines(hwnd, s, measure), s.caret);
    int visible = VisibleLines(hwnd, measure);
    if (line < s.firstLine) s.firstLine = line;
    if (line >= s.firstLine + visible) s.firstLine = line - visible + 1;
  }
  // The system caret is shared by the windows of a thread, so moving it without the focus would
  // disturb the control that owns it.
  if (s.focused) {
    POINT at = CaretPoint(hwnd, s, measure);
    SetCaretPos(at.x, at.y);
  }
}

// Call this after the text or selection has been updated, since both the scroll position and the
// repaint are worked out from the current state.
void Changed(HWND hwnd, EditState &s) {
  ShowCaretPosition(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Out-of-range arguments are clamped, not refused. The anchor may lie after the caret; SelStart
// and SelEnd put the two in order.
void SetSelection(HWND hwnd, EditState &s, int anchor, int caret) {
  int size = static_cast<int>(s.text.size());
  s.anchor = std::clamp(anchor, 0, size);
  s.caret = std::clamp(caret, 0, size);
  Changed(hwnd, s);
}

// Replaces the selection with `insert`, keeping undo, within the limit;
// user changes set the modify flag and notify the parent. False (and a beep
// and EN_MAXTEXT) when the limit leaves no room for all of it.
bool ReplaceSelection(HWND hwnd, EditState &s, std::string insert, bool canUndo, bool byUser) {
  int start = SelStart(s), end = SelEnd(s);
  if (IsMultiLine(hwnd)) {
    // A lone LF becomes CR LF, because Lines breaks at that pair alone: "a\nb" is stored as
    // "a\r\nb". An LF that already follows a CR is left as it is.
    std::string normal;
    for (size_t i = 0; i < insert.size(); ++i) {
      if (insert[i] == '\n' && (i == 0 || insert[i - 1] != '\r')) normal += '\r';
      normal += insert[i];
    }
    insert = std::move(normal);
  } else {
    // A single-line edit keeps what comes before the first line break and drops the rest.
    size_t stop = insert.find_first_of("\r\n");
    if (stop != std::string::npos) insert.resize(stop);
  }
  // The characters being replaced free their own space: with a limit of 10, 8 characters of text
  // and 3 of them selected, there is room for 10 - (8 - 3) = 5. The value is negative when the
  // text already exceeds a lowered limit.
  int room = s.limit - (static_cast<int>(s.text.size()) - (end - start));
  bool fits = static_cast<int>(insert.size()) <= room;
  if (!fits) {
    insert.resize(static_cast<size_t>(std::max(0, room)));
    MessageBeep(0);
    NotifyParent(hwnd, EN_MAXTEXT);
    // When no part of the insertion fits, the text, the selection and the undo snapshot stay as
    // they were.
    if (insert.empty()) return false;
  }
  // Must come before the replacement, as undo needs the old text and selection.
  if (canUndo) s.undo = Snapshot{s.text, s.anchor, s.caret};
  s.text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), insert);
  s.anchor = s.caret = start + static_cast<int>(insert.size());
  if (byUser) s.modified = true;
  // Scrolling and caret are settled before the parent is told, so a parent that queries the
  // control from its notification handler sees the finished change.
  Changed(hwnd, s);
  NotifyParent(hwnd, EN_UPDATE);
  NotifyParent(hwnd, EN_CHANGE);
  return fits;
}

bool ReadOnly(HWND hwnd) { return HasStyle(hwnd, ES_READONLY); }

void Copy(const EditState &s) {
  // A masked edit never gives its text to the clipboard, and an empty selection leaves the
  // clipboard's present content alone.
  if (s.passwordChar || SelStart(s) == SelEnd(s)) return;
  PutClipboardText(s.text.substr(static_cast<size_t>(SelStart(s)), static_cast<size_t>(SelEnd(s) - SelStart(s))));
}

void Cut(HWND hwnd, EditState &s) {
  if (ReadOnly(hwnd) || SelStart(s) == SelEnd(s)) return;
  Copy(s);
  // In a masked edit Copy has done nothing, so deleting here would lose the text without a copy.
  // Cut therefore leaves it in place.
  if (!s.passwordChar) ReplaceSelection(hwnd, s, "", true, true);
}

void Paste(HWND hwnd, EditState &s) {
  std::optional<std::string> text = ClipboardText();
  if (ReadOnly(hwnd) || !text) return;
  // Pasted text goes straight to ReplaceSelection: line breaks and the limit are handled there,
  // but the per-character style filters are not applied.
  ReplaceSelection(hwnd, s, *text, true, true);
}

void Undo(HWND hwnd, EditState &s) {
  if (!s.undo) return;
  // The current state is saved first and then becomes the new snapshot, which is what makes a
  // second undo a redo: after "ab" becomes "abc", undo gives "ab" and undo again gives "abc".
  Snapshot now{s.text, s.anchor, s.caret};
  s.text = s.undo->text;
  s.anchor = s.undo->anchor;
  s.caret = s.undo->caret;
  s.undo = now;
  s.modified = true;
  Changed(hwnd, s);
  NotifyParent(hwnd, EN_UPDATE);
  NotifyParent(hwnd, EN_CHANGE);
}

// Typed characters pass the style's filters first.
std::optional<char> Filtered(HWND hwnd, char c) {
  DWORD style = StyleOf(hwnd);
  // The casts to unsigned char matter for CP1252 characters above 0x7F. Where char is signed they
  // would be negative, which the cctype functions do not accept.
  if ((style & ES_NUMBER) && !std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  if (style & ES_UPPERCASE) return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (style & ES_LOWERCASE) return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c;
}

bool InDialog(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  return parent && IsDialogWindow(parent);
}

void OnChar(HWND hwnd, EditState &s, char c) {
  bool control = GetKeyState(VK_CONTROL) < 0;
  // Ctrl with a letter arrives as that letter's place in the alphabet: C is 3, V is 22, X is 24
  // and Z is 26. These come before the read-only check so that copying still works there; Cut and
  // Paste check for themselves.
  switch (c) {
    case 3: return Copy(s);
    case 24: return Cut(hwnd, s);
    case 22: return Paste(hwnd, s);
    case 26: return Undo(hwnd, s);
    default: break;
  }
  // This also precedes the read-only check, so Tab and Enter keep working for the dialog in a
  // read-only edit. Ctrl+Tab falls through and is treated as text.
  if (IsMultiLine(hwnd) && InDialog(hwnd)) {
    if (c == '\t' && !control) {
      // A wParam of 1 moves to the previous control and 0 to the next, with lParam 0 marking it as
      // a direction and not a window handle.
      SendMessageA(GetParent(hwnd), WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
      return;
    }
    if (c == '\r' && !HasStyle(hwnd, ES_WANTRETURN)) {
      PressDefaultButton(GetParent(hwnd));
      return;
    }
  }
  if (ReadOnly(hwnd)) return void(MessageBeep(0));
  if (c == '\b') {
    if (SelStart(s) == SelEnd(s)) {
      if (s.caret == 0) return;
      // CR LF is removed as a unit, since half a pair would no longer count as a line break. With
      // "ab\r\n" and the caret at 4, the anchor moves to 2 and both characters go.
      int back = s.caret >= 2 && s.text.compare(static_cast<size_t>(s.caret - 2), 2, "\r\n") == 0 ? 2 : 1;
      // Backspace is turned into deleting a selection, so it shares the undo and notification
      // path. The snapshot records this selection, and undo brings the character back selected.
      s.anchor = s.caret - back;
    }
    ReplaceSelection(hwnd, s, "", true, true);
    return;
  }
  if (c == '\r' && IsMultiLine(hwnd)) {
    ReplaceSelection(hwnd, s, "\r\n", true, true);
    return;
  }
  // Drops the control characters not handled above, among them Enter in a single-line edit,
  // without a beep.
  if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return;
  if (c == '\t' && !IsMultiLine(hwnd)) return;
  std::optional<char> accepted = Filtered(hwnd, c);
  if (!accepted) return void(MessageBeep(0));
  ReplaceSelection(hwnd, s, std::string(1, *accepted), true, true);
}

// Going back stops at the start of a word, going forward at the start of the next: in "one two" a
// step right from 0 and a step left from 7 both give 4. CR and LF count as blanks, so steps cross
// line breaks.
int WordStep(const EditState &s, int from, int direction) {
  int size = static_cast<int>(s.text.size());
  auto blank = [&](int i) { return std::isspace(static_cast<unsigned char>(s.text[static_cast<size_t>(i)])) != 0; };
  int i = from;
  if (direction < 0) {
    while (i > 0 && blank(i - 1)) --i;
    while (i > 0 && !blank(i - 1)) --i;
  } else {
    while (i < size && !blank(i)) ++i;
    while (i < size && blank(i)) ++i;
  }
  return i;
}

// Caret movement keys; Shift keeps the anchor.
bool OnMoveKey(HWND hwnd, EditState &s, WPARAM key) {
  // Returns false for keys it does not handle, which lets OnKeyDown try the editing keys. The
  // caret's line is found with wrapping applied, so Home and End work on lines as shown.
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool control = GetKeyState(VK_CONTROL) < 0;
  int size = static_cast<int>(s.text.size());
  int to = s.caret;
  Measure measure(hwnd);
  std::vector<LineSpan> lines = Lines(hwnd, s, measure);
  int line = LineOf(lines, s.caret);
  const LineSpan &span = lines[static_cast<size_t>(line)];
  auto crlfAt = [&](int i) { return i >= 0 && i + 1 < size && s.text[static_cast<size_t>(i)] == '\r' && s.text[static_cast<size_t>(i) + 1] == '\n'; };
  switch (key) {
    case VK_LEFT:
      // Without Shift, Left on a selection collapses it to its start instead of moving one
      // further; Right does the same with the end. Otherwise a CR LF is crossed in one step so the
      // caret does not stop inside it.
      if (!shift && SelStart(s) != SelEnd(s)) to = SelStart(s);
      else if (control) to = WordStep(s, s.caret, -1);
      else to = crlfAt(s.caret - 2) ? s.caret - 2 : std::max(0, s.caret - 1);
      break;
    case VK_RIGHT:
      if (!shift && SelStart(s) != SelEnd(s)) to = SelEnd(s);
      else if (control) to = WordStep(s, s.caret, 1);
      else to = crlfAt(s.caret) ? s.caret + 2 : std::min(size, s.caret + 1);
      break;
    case VK_HOME: to = control ? 0 : span.start; break;
    case VK_END: to = control ? size : span.start + span.length; break;
    case VK_UP:
    case VK_DOWN: {
      if (!IsMultiLine(hwnd)) return false;
      int target = line + (key == VK_UP ? -1 : 1);
      // On the first or last line the caret stays where it is, but SetSelection below still runs
      // and, without Shift, drops the selection.
      if (target < 0 || target >= static_cast<int>(lines.size())) break;
      // Vertical movement keeps the pixel position, not the character count, because glyph widths
      // differ. The loop below advances while the next character still ends at or before x, and
      // stops at the end of a shorter line.
      int x = measure.Width(Shown(s, span.start, s.caret - span.start));
      const LineSpan &next = lines[static_cast<size_t>(target)];
      to = next.start;
      while (to < next.start + next.length && measure.Width(Shown(s, next.start, to + 1 - next.start)) <= x) ++to;
      break;
    }
    default: return false;
  }
  SetSelection(hwnd, s, shift ? s.anchor : to, to);
  return true;
}

void OnKeyDown(HWND hwnd, EditState &s, WPARAM key) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool control = GetKeyState(VK_CONTROL) < 0;
  if (OnMoveKey(hwnd, s, key)) return;
  if (key == VK_DELETE) {
    if (shift) return Cut(hwnd, s);
    if (ReadOnly(hwnd)) return;
    if (SelStart(s) == SelEnd(s)) {
      int size = static_cast<int>(s.text.size());
      if (s.caret >= size) return;
      // Delete selects forward from the caret and takes CR LF as a pair. On the last character the
      // comparison sees a single character, does not match, and selects just that one.
      s.anchor = s.caret + (s.text.compare(static_cast<size_t>(s.caret), 2, "\r\n") == 0 ? 2 : 1);
    }
    ReplaceSelection(hwnd, s, "", true, true);
  } else if (key == VK_INSERT) {
    if (control) Copy(s);
    else if (shift) Paste(hwnd, s);
  }
}

void Paint(HWND hwnd, HDC dc, EditState &s) {
  RECT client;
  GetClientRect(hwnd, &client);
  ControlFontScope font(hwnd, dc);
  bool plain = IsWindowEnabled(hwnd) && !ReadOnly(hwnd);
  HBRUSH background = ControlColors(hwnd, dc, plain ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
  FillRect(dc, &client, background);
  // Comes after ControlColors so that the grey overrides whatever text colour was chosen there.
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  // The colours are read back here because the loop changes them for selected text and has to
  // restore them for the other runs.
  COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
  Measure measure(hwnd);
  std::vector<LineSpan> lines = Lines(hwnd, s, measure);
  RECT area = TextArea(hwnd);
  bool showSelection = s.focused || HasStyle(hwnd, ES_NOHIDESEL);
  for (size_t i = static_cast<size_t>(IsMultiLine(hwnd) ? s.firstLine : 0); i < lines.size(); ++i) {
    int y = (static_cast<int>(i) - (IsMultiLine(hwnd) ? s.firstLine : 0)) * measure.lineHeight();
    // A line that is partly in view is still drawn; the loop stops at the first one wholly below
    // the client area.
    if (y >= client.bottom) break;
    int from = IsMultiLine(hwnd) ? lines[i].start : s.firstChar;
    int to = lines[i].start + lines[i].length;
    int x = area.left;
    // Three runs: before, inside and after the selection.
    int cuts[4] = {from, std::clamp(SelStart(s), from, to), std::clamp(SelEnd(s), from, to), to};
    // Clamping to the line makes absent runs empty: on a line from 0 to 10, a selection of 3 to 6
    // gives cuts 0, 3, 6, 10, while one of 20 to 25 gives 0, 10, 10, 10 and just the first run is
    // drawn.
    for (int run = 0; run < 3; ++run) {
      int a = cuts[run], b = cuts[run + 1];
      if (a >= b) continue;
      std::string piece = Shown(s, a, b - a);
      bool selected = run == 1 && showSelection;
      SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
      SetBkColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHT) : back);
      // Selected text paints its own highlight behind the glyphs; the rest lets the background
      // filled above show through.
      SetBkMode(dc, selected ? OPAQUE : TRANSPARENT);
      TextOut(dc, x, y, piece.c_str(), static_cast<int>(piece.size()));
      x += measure.Width(piece);
    }
  }
}

void OnCreate(HWND hwnd, EditState &s, const CREATESTRUCTA *create) {
  if (HasStyle(hwnd, ES_PASSWORD) && !IsMultiLine(hwnd)) s.passwordChar = '*';
  // The name can be an integer resource ordinal in place of a pointer, and such a value must not
  // be read as a string. The text is stored directly, so creation sends no change notifications
  // and leaves the modify flag clear.
  if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName)) s.text = create->lpszName;
  if (!IsMultiLine(hwnd)) {
    size_t stop = s.text.find_first_of("\r\n");
    if (stop != std::string::npos) s.text.resize(stop);
  }
}

LRESULT LineMessage(HWND hwnd, EditState &s, UINT message, WPARAM wParam, LPARAM lParam) {
  Measure measure(hwnd);
  std::vector<LineSpan> lines = Lines(hwnd, s, measure);
  int count = static_cast<int>(lines.size());
  switch (message) {
    case EM_GETLINECOUNT: return count;
    case EM_LINEINDEX: {
      // The value -1 stands for the caret's line. A line number out of range returns -1, which
      // cannot be mistaken for an offset.
      int line = static_cast<int>(static_cast<LONG_PTR>(wParam));
      if (line == -1) line = LineOf(lines, s.caret);
      return line >= 0 && line < count ? lines[static_cast<size_t>(line)].start : -1;
    }
    case EM_LINEFROMCHAR: {
      int at = static_cast<int>(static_cast<LONG_PTR>(wParam));
      return LineOf(lines, at == -1 ? s.caret : at);
    }
    case EM_LINELENGTH: {
      int at = static_cast<int>(static_cast<LONG_PTR>(wParam));
      if (at == -1) {
        // The characters of the selection's lines that are not selected.
        const LineSpan &first = lines[static_cast<size_t>(LineOf(lines, SelStart(s)))];
        const LineSpan &last = lines[static_cast<size_t>(LineOf(lines, SelEnd(s)))];
        // In "hello\r\nworld" with 2 to 9 selected, 2 characters precede the selection on its
        // first line and 12 - 9 = 3 follow it on its last, so the result is 5.
        return (SelStart(s) - first.start) + (last.start + last.length - SelEnd(s));
      }
      if (at < 0 || at > static_cast<int>(s.text.size())) return 0;
      return lines[static_cast<size_t>(LineOf(lines, at))].length;
    }
    case EM_GETLINE: {
      int line = static_cast<int>(wParam);
      if (line < 0 || line >= count || !lParam) return 0;
      auto *buffer = reinterpret_cast<char *>(lParam);
      WORD room = 0;
      // The caller passes the buffer's capacity in its first WORD, so it has to be read before the
      // line is copied over it. No terminator is written; the caller must use the returned count.
      std::memcpy(&room, buffer, sizeof room);
      int n = std::min<int>(room, lines[static_cast<size_t>(line)].length);
      std::memcpy(buffer, s.text.data() + lines[static_cast<size_t>(line)].start, static_cast<size_t>(n));
      return n;
    }
    case EM_GETFIRSTVISIBLELINE: return IsMultiLine(hwnd) ? s.firstLine : s.firstChar;
    case EM_LINESCROLL:
      if (IsMultiLine(hwnd)) {
        // Scrolls the view without moving the caret. The upper bound lets the last line reach the
        // top, and the horizontal amount in wParam is not used.
        s.firstLine = std::clamp(s.firstLine + static_cast<int>(lParam), 0, count - 1);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return TRUE;
    case EM_POSFROMCHAR: {
      int at = static_cast<int>(wParam);
      if (at < 0 || at > static_cast<int>(s.text.size())) return -1;
      // A copy of the state with another caret lets CaretPoint answer for an arbitrary character
      // without moving the real caret.
      EditState probe = s;
      probe.caret = at;
      POINT p = CaretPoint(hwnd, probe, measure);
      return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    }
    default: return 0;
  }
}

}  // namespace

LRESULT CALLBACK EditWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Runs ahead of the state lookup. Messages that arrive while no state is attached go to the
  // default procedure.
  if (HandleControlLife<EditState>(hwnd, message, wParam, lParam, &result)) return result;
  EditState *state = StateOf<EditState>(hwnd);
  if (!state) return DefWindowProcA(hwnd, message, wParam, lParam);
  EditState &s = *state;
  switch (message) {
    case WM_CREATE: OnCreate(hwnd, s, reinterpret_cast<const CREATESTRUCTA *>(lParam)); return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // A multi-line edit asks for all keys so that Tab and Enter reach OnChar, which decides
      // whether the dialog gets them.
      if (IsMultiLine(hwnd)) code |= DLGC_WANTALLKEYS;
      auto *msg = reinterpret_cast<const MSG *>(lParam);
      // Escape is the exception and is left to the dialog manager. The lParam may be null when no
      // particular message is being asked about.
      if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) code &= ~DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT: {
      std::string text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      // Selecting the whole old text makes ReplaceSelection swap it out, with the line-break
      // handling and the limit applied. The parent still gets EN_UPDATE and EN_CHANGE, but no undo
      // step remains and the modify flag ends up clear.
      s.anchor = 0;
      s.caret = static_cast<int>(s.text.size());
      s.undo.reset();
      s.firstChar = s.firstLine = 0;
      ReplaceSelection(hwnd, s, text, false, false);
      s.anchor = s.caret = 0;
      s.modified = false;
      Changed(hwnd, s);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (wParam == 0 || !lParam) return 0;
      // The size in wParam includes the terminator: a buffer of 5 receives "abcd" from "abcdef",
      // and 4 is returned.
      size_t n = std::min(s.text.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(reinterpret_cast<char *>(lParam), s.text.data(), n);
      reinterpret_cast<char *>(lParam)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s.text.size());
    case EM_GETSEL: {
      DWORD start = static_cast<DWORD>(SelStart(s)), end = static_cast<DWORD>(SelEnd(s));
      if (wParam) *reinterpret_cast<DWORD *>(wParam) = start;
      if (lParam) *reinterpret_cast<DWORD *>(lParam) = end;
      // The packed result has 16 bits for each end, so larger offsets saturate at 0xFFFF. The two
      // optional pointers receive the full values.
      return MAKELONG(static_cast<WORD>(std::min<DWORD>(start, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(end, 0xFFFF)));
    }
    case EM_SETSEL: {
      int start = static_cast<int>(static_cast<LONG_PTR>(wParam));
      int end = static_cast<int>(lParam);
      int size = static_cast<int>(s.text.size());
      // A start of -1 drops the selection at the caret, and an end of -1 means the end of the
      // text, so 0 and -1 select everything. The caret goes to the end value, even when that lies
      // before the start.
      if (start == -1) {
        SetSelection(hwnd, s, s.caret, s.caret);
        return 0;
      }
      if (end == -1) end = size;
      SetSelection(hwnd, s, start, end);
      return 0;
    }
    // Counts as a user change, so it sets the modify flag; wParam decides whether the change can
    // be undone.
    case EM_REPLACESEL: ReplaceSelection(hwnd, s, lParam ? reinterpret_cast<LPCSTR>(lParam) : "", wParam != 0, true); return 0;
    case EM_GETMODIFY: return s.modified;
    case EM_SETMODIFY: s.modified = wParam != 0; return 0;
    // Zero asks for the largest limit, and bigger values are cut to fit an int. Text already
    // longer than the new limit is not shortened.
    case EM_LIMITTEXT: s.limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return s.limit;
    case EM_CANUNDO: return s.undo.has_value();
    case EM_UNDO:
    case WM_UNDO: {
      bool could = s.undo.has_value();
      Undo(hwnd, s);
      return could;
    }
    case EM_EMPTYUNDOBUFFER: s.undo.reset(); return 0;
    case EM_SETREADONLY: {
      DWORD style = StyleOf(hwnd);
      style = wParam ? (style | ES_READONLY) : (style & ~static_cast<DWORD>(ES_READONLY));
      // ReadOnly consults the window style on each call, so updating the style is enough to switch
      // the behaviour.
      SetWindowLongPtrA(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR:
      if (!IsMultiLine(hwnd)) {
        s.passwordChar = static_cast<char>(wParam);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    // Going through unsigned char keeps a mask character above 0x7F from coming back as a negative
    // result.
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(s.passwordChar);
    case EM_SCROLLCARET: ShowCaretPosition(hwnd, s); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case EM_CHARFROMPOS: {
      int at = CharFromPoint(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      Measure measure(hwnd);
      int line = LineOf(Lines(hwnd, s, measure), at);
      return MAKELONG(static_cast<WORD>(at), static_cast<WORD>(line));
    }
    case EM_GETLINECOUNT:
    case EM_LINEINDEX:
    case EM_LINEFROMCHAR:
    case EM_LINELENGTH:
    case EM_GETLINE:
    case EM_GETFIRSTVISIBLELINE:
    case EM_LINESCROLL:
    case EM_POSFROMCHAR: return LineMessage(hwnd, s, message, wParam, lParam);
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT *>(lParam) = TextArea(hwnd);
      return 0;
    case WM_CUT: Cut(hwnd, s); return 0;
    case WM_COPY: Copy(s); return 0;
    case WM_PASTE: Paste(hwnd, s); return 0;
    case WM_CLEAR:
      if (!ReadOnly(hwnd) && SelStart(s) != SelEnd(s)) ReplaceSelection(hwnd, s, "", true, true);
      return 0;
    case WM_CHAR: OnChar(hwnd, s, static_cast<char>(wParam)); return 0;
    case WM_KEYDOWN: OnKeyDown(hwnd, s, wParam); return 0;
    case WM_LBUTTONDOWN: {
      // Taking the focus first runs WM_SETFOCUS, which creates the caret, so the selection change
      // after it has a caret to place.
      SetFocus(hwnd);
      int at = CharFromPoint(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      SetSelection(hwnd, s, (wParam & MK_SHIFT) ? s.anchor : at, at);
      // Capture keeps mouse moves coming when the drag leaves the window, which is how dragging
      // past an edge goes on selecting and scrolling.
      SetCapture(hwnd);
      s.selecting = true;
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s.selecting)
        SetSelection(hwnd, s, s.anchor, CharFromPoint(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
      return 0;
    case WM_LBUTTONUP:
      if (s.selecting) {
        s.selecting = false;
        ReleaseCapture();
      }
      return 0;
    // If the capture goes elsewhere in mid-drag, no button-up will arrive here; without this,
    // later mouse moves would keep changing the selection.
    case WM_CAPTURECHANGED: s.selecting = false; return 0;
    case WM_SETFOCUS: {
      // Must be set before ShowCaretPosition, which otherwise skips placing the caret. A new caret
      // starts hidden, so showing it last keeps it from appearing in the wrong place.
      s.focused = true;
      Measure measure(hwnd);
      CreateCaret(hwnd, nullptr, 1, measure.lineHeight());
      ShowCaretPosition(hwnd, s);
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParent(hwnd, EN_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS:
      s.focused = false;
      DestroyCaret();
      // The repaint removes the highlight, which without the focus is drawn only under
      // ES_NOHIDESEL.
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    // Line breaks are not cached but computed from the current width, so a resize just needs the
    // scroll position and the picture brought up to date.
    case WM_SIZE: Changed(hwnd, s); return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    // Claims the erase as done because Paint fills the whole client area itself; erasing here as
    // well would cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      Paint(hwnd, dc, s);
      EndPaint(hwnd, &paint);
      return 0;
    }
    default: break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
