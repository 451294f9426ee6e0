// The memo editor's input: movement and editing keys, typed characters, the
// mouse selection with auto-scroll on a 50 ms timer, and the menu commands.
// Every edit asks BeginModify first and ends with Redisplay; a move without
// Shift drops the selection and the undo state.
#include <algorithm>
#include <string>

#include "controls/memo_edit.h"
#include "controls/numeric_dialog.h"
#include "data/engine/clipboard_formats.h"
#include "foundation/editor_services.h"
#include "foundation/file_name_manager.h"
#include "foundation/insert_mode.h"
#include "foundation/locale.h"
#include "foundation/message_format.h"
#include "foundation/res_string.h"
#include "foundation/source_string.h"
#include "foundation/tab_stops.h"
#include "platform/mfc/window_hooks.h"
#include "platform/win32/user/caret.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "shell/frames/system_edit.h"

namespace {

constexpr UINT_PTR kMemoDragTimer = 1;
constexpr UINT kMemoDragPeriod = 50;
// The bits combine, at most one vertical with one horizontal: a pointer beyond the lower right
// corner gives 0x2 | 0x8 = 0xA.
constexpr uint32_t kMemoDragUp = 0x1, kMemoDragDown = 0x2, kMemoDragLeft = 0x4, kMemoDragRight = 0x8;

// Commands.
constexpr UINT kMemoSave = 2018, kMemoSaveAs = 2019, kMemoSaveClose = 2020, kMemoCloseNow = 2021;
constexpr UINT kMemoInsertFile = 2055, kMemoWriteFile = 2056;
constexpr UINT kMemoFind = 2061, kMemoFindNext = 2062, kMemoReplace = 2063;
constexpr UINT kMemoGoToLine = 2065;
constexpr UINT kMemoTextStart = 2066, kMemoTextEnd = 2067;
constexpr UINT kMemoUpper = 2076, kMemoFromWindows = 2080;
constexpr UINT kMemoExpressionBuilder = 2095, kMemoExecute = 2096, kMemoRunFile = 2111, kMemoCompileFile = 2112;
// OnCommand answers these with TRUE, so they do not reach the base class.
constexpr UINT kMemoSwallowed[] = {2208, 2330, 2331};
// The command that runs a program file, filled with its escaped name.
constexpr UINT kIdRunProgramFormat = 35150;
constexpr uint32_t kMemoRegistryFlag = 1;
constexpr UINT kMemoHelpFirst = 2301, kMemoHelpLast = 2316;
constexpr UINT kMemoOpenCommand = 2015;
// The go-to-line prompt's caption, label and help topic.
constexpr UINT kIdGoToLineCaption = 31234, kIdGoToLineLabel = 31235;
constexpr DWORD kMemoGoToLineHelp = 340;
constexpr UINT kMemoClosedNotice = 2897;
constexpr UINT kMemoDelete = 57632, kMemoCut = 57635, kMemoPaste = 57637, kMemoSelectAll = 57642,
               kMemoUndo = 57643;

// GetKeyState gives the key's state as of the message being handled, not of this instant; the high
// bit means the key is down.
bool MemoKeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

}  // namespace

BEGIN_MESSAGE_MAP(CMEdit, CDisplayWindow)
  {WM_PAINT, 0, 0, 0, [](CCmdTarget *t, WPARAM, LPARAM) -> LRESULT {
     static_cast<CMEdit *>(t)->OnMemoPaint();
     return 0;
   }},
  {WM_SIZE, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM l) -> LRESULT {
     static_cast<CMEdit *>(t)->OnMemoSize(UINT(w), int(short(l & 0xFFFF)), int(short((l >> 16) & 0xFFFF)));
     return 0;
   }},
  ON_MESSAGE(WM_VSCROLL, OnMemoVerticalScroll)
  ON_MESSAGE(WM_HSCROLL, OnMemoHorizontalScroll)
  {WM_KEYDOWN, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM l) -> LRESULT {
     static_cast<CMEdit *>(t)->OnMemoKeyDown(UINT(w), UINT(l & 0xFFFF), UINT((l >> 16) & 0xFFFF));
     return 0;
   }},
  {WM_CHAR, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM l) -> LRESULT {
     static_cast<CMEdit *>(t)->OnMemoChar(UINT(w), UINT(l & 0xFFFF), UINT((l >> 16) & 0xFFFF));
     return 0;
   }},
  {WM_LBUTTONDOWN, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM l) -> LRESULT {
     static_cast<CMEdit *>(t)->OnMemoLButtonDown(UINT(w), CPoint(l));
     return 0;
   }},
  {WM_MOUSEMOVE, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM l) -> LRESULT {
     static_cast<CMEdit *>(t)->OnMemoMouseMove(UINT(w), CPoint(l));
     return 0;
   }},
  {WM_LBUTTONUP, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM l) -> LRESULT {
     static_cast<CMEdit *>(t)->OnMemoLButtonUp(UINT(w), CPoint(l));
     return 0;
   }},
  {WM_TIMER, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM) -> LRESULT {
     static_cast<CMEdit *>(t)->OnMemoTimer(UINT_PTR(w));
     return 0;
   }},
  {WM_LBUTTONDBLCLK, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM l) -> LRESULT {
     static_cast<CMEdit *>(t)->OnMemoDoubleClick(UINT(w), CPoint(l));
     return 0;
   }},
  {WM_INITMENU, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM) -> LRESULT {
     static_cast<CMEdit *>(t)->UpdateMenu(reinterpret_cast<HMENU>(w));
     return 0;
   }},
  {WM_CLOSE, 0, 0, 0, [](CCmdTarget *t, WPARAM, LPARAM) -> LRESULT {
     auto *editor = static_cast<CMEdit *>(t);
     // Close itself asks nothing, so the question has to come first, and a refusal leaves the
     // editor open.
     if (editor->QueryCloseAndDetach()) editor->Close();
     return 0;
   }},
  {WM_QUERYENDSESSION, 0, 0, 0, [](CCmdTarget *t, WPARAM, LPARAM) -> LRESULT {
     // The answer goes back to Windows, where zero refuses the end of the session.
     return static_cast<CMEdit *>(t)->OnMemoQueryEndSession();
   }},
  {WM_RBUTTONDOWN, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM l) -> LRESULT {
     static_cast<CMEdit *>(t)->OnMemoRightButtonDown(UINT(w), CPoint(l));
     return 0;
   }},
  {WM_MENUSELECT, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM l) -> LRESULT {
     static_cast<CMEdit *>(t)->OnMemoMenuSelect(w, l);
     return 0;
   }},
  {WM_SETFOCUS, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM) -> LRESULT {
     static_cast<CMEdit *>(t)->OnMemoSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w)));
     return 0;
   }},
  {WM_KILLFOCUS, 0, 0, 0, [](CCmdTarget *t, WPARAM w, LPARAM) -> LRESULT {
     static_cast<CMEdit *>(t)->OnMemoKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w)));
     return 0;
   }},
END_MESSAGE_MAP()

void CMEdit::OnMemoPaint() { CDisplayWindow::OnPaint(); }

// Must run before the caret moves. With extend it pins the anchor at the caret's present position,
// unless an anchor is already set; without extend it drops the selection and has the rows that
// showed it rebuilt.
void CMEdit::BeginSelection(bool extend) {
  if (!extend) {
    if (HasSelection()) {
      const int32_t from = std::min(m_anchor.lineNumber, m_caret.lineNumber);
      const int32_t to = std::max(m_anchor.lineNumber, m_caret.lineNumber);
      const bool known = m_highlightEnd != 0;
      const int32_t reached = m_highlightEnd;
      ClearSelection();
      if (known) RebuildLines(std::min(from, reached), std::max(to, reached));
      else RebuildRows(0, -1);
    } else {
      // An anchor can be set while nothing is selected, as after a click without a drag, so the
      // clearing is needed here too.
      ClearSelection();
    }
    return;
  }
  // Line number 0 means no anchor. An existing anchor stays, so repeated Shift moves stretch one
  // selection from the same start.
  if (m_anchor.lineNumber) return;
  m_anchor = m_caret;
  // The copy also brought the caret's flags and chain link. They belong to the caret's own
  // registration, so both are reset before the anchor is registered with the buffer.
  m_anchor.flags = 0;
  m_anchor.next = nullptr;
  m_pBuffer->AddPosition(&m_anchor);
  m_highlightEnd = m_caret.lineNumber;
  FireMemoEvent(AfxWindowObjectHooks().fireSelect);
}

// x counts from the start of the text, not from the window's edge, so mouse callers add the
// horizontal offset first. A negative x counts as 0, and a caret without a line gets column 0.
void CMEdit::PlaceAtPixel(int32_t x) {
  EnsureMeasureDc();
  const EdLine *line = m_caret.line;
  m_caret.column = line ? IndexAtPixel(line->text, line->length, std::max(x, 0), 2) : 0;
}

// ---- Keys ----

void CMEdit::OnMemoKeyDown(UINT key, UINT, UINT) {
  if (!m_pBuffer) return;
  // The pointer would cover the text being typed; it shows again when the
  // mouse moves.
  ::SetCursor(nullptr);
  const bool shift = MemoKeyDown(VK_SHIFT), control = MemoKeyDown(VK_CONTROL);
  // A key press brings a caret that scrolled out of sight back into the view.
  if (m_dwState & kMemoCaretHidden) {
    // At least one row is assumed even in a tiny window, so that visible - 1 is never negative.
    const int32_t visible = std::max(std::min(m_visibleRows, m_rows), 1);
    if (CaretRow() < 0) SetCaretRow(0, false);
    else if (CaretRow() >= visible) SetCaretRow(visible - 1, false);
  }
  const int32_t visible = std::max(std::min(m_visibleRows, m_rows), 1);
  // The order matters: the anchor must take the old caret before the step changes it. Shift+Right
  // from column 4 leaves the anchor at 4 and the caret at 5.
  auto move = [&](auto step) {
    BeginSelection(shift);
    step();
    EnsureCaretVisible(shift);
  };
  switch (key) {
    case VK_PRIOR:
    case VK_NEXT: {
      if (control) {
        move([&] { key == VK_PRIOR ? m_pBuffer->GetStartPos(&m_caret) : m_pBuffer->GetEndPos(&m_caret); });
        SetCaretRow(key == VK_PRIOR ? 0 : visible - 1, true);
        break;
      }
      // A page keeps three rows of the old view: 20 visible rows scroll by 17. Windows of four
      // rows or fewer scroll by one.
      const int32_t page = std::max(visible - 3, 1);
      // Pixel position and row are taken before anything scrolls or moves, because both are needed
      // to put the caret back in the same place on the new page.
      const int32_t x = CaretPixel();
      const int32_t row = CaretRow();
      BeginSelection(shift);
      if (key == VK_PRIOR) {
        if (m_top.lineNumber - page < 1) {
          ScrollView(1 - m_top.lineNumber);
          m_pBuffer->GetStartPos(&m_caret);
        } else {
          ScrollView(-page);
          m_pBuffer->LinesUp(&m_caret, page);
          PlaceAtPixel(x);
        }
      } else {
        // The caret may stand on the row after the last line, hence the + 1. With 100 lines, top
        // 95, page 17 and caret row 4, the new top is min(112, 101) = 101 and the target min(105,
        // 101) = 101.
        const int32_t last = m_pBuffer->GetLineCount() + 1;
        const int32_t top = std::min(m_top.lineNumber + page, last);
        ScrollView(top - m_top.lineNumber);
        const int32_t target = std::min(top + row, last);
        // FindLine gets the old line together with its own number, so the number may change only
        // after the call.
        m_caret.line = m_pBuffer->FindLine(target, m_caret.line, m_caret.lineNumber);
        m_caret.lineNumber = target;
        PlaceAtPixel(x);
      }
      EnsureCaretVisible(shift);
      break;
    }
    case VK_HOME:
      // The cast gives both arms of the conditional the type void; LineStart's result is not
      // needed.
      move([&] { control ? m_pBuffer->GetStartPos(&m_caret) : (void)m_pBuffer->LineStart(&m_caret); });
      if (control) SetCaretRow(0, true);
      break;
    case VK_END:
      move([&] { control ? m_pBuffer->GetEndPos(&m_caret) : (void)m_pBuffer->LineEnd(&m_caret); });
      if (control) SetCaretRow(visible - 1, true);
      break;
    case VK_LEFT:
      move([&] { control ? m_pBuffer->WordLeft(&m_caret) : m_pBuffer->Left(&m_caret); });
      break;
    case VK_RIGHT:
      move([&] { control ? m_pBuffer->WordRight(&m_caret) : m_pBuffer->Right(&m_caret); });
      break;
    case VK_UP:
    case VK_DOWN: {
      // The same column can lie at another pixel in the next line, so the caret keeps its pixel
      // position instead. When there is no line to move to, the column stays as it was.
      const int32_t x = CaretPixel();
      move([&] {
        if (key == VK_UP ? m_pBuffer->LinesUp(&m_caret, 1) : m_pBuffer->LinesDown(&m_caret, 1)) PlaceAtPixel(x);
      });
      break;
    }
    case VK_INSERT:
      SetInsertMode(!IsInsertMode());
      break;
    case VK_F2: case VK_F3: case VK_F4: case VK_F5: case VK_F6: case VK_F7: case VK_F8: case VK_F9: case VK_F10:
      if (!BeginModify()) break;
      BeginSelection(false);
      // The number passed counts from F1 as 0, so F2 plays 1 and F10 plays 9.
      EditorCommands().PlayFunctionKey(static_cast<int>(key - VK_F1), shift, control);
      break;
    case VK_DELETE:
      if (!BeginModify()) break;
      // Shift+Delete cuts a selection, and deletes it only once the copy has succeeded. With no
      // selection it removes the character before the caret, like Backspace.
      if (shift) {
        if (HasSelection()) {
          if (CopySelection(nullptr)) DeleteSelection();
        } else {
          DeleteAtCaret(true);
        }
      } else if (HasSelection()) {
        DeleteSelection();
      } else {
        DeleteAtCaret(false);
      }
      Redisplay();
      break;
    default:
      break;
  }
}

// Deleting backwards is a step left followed by a forward deletion; at the start of the text the
// step fails and nothing happens. If the caret then stands at or past a line's end, it is the line
// end that goes, joining the next line on. The caller asks BeginModify and redraws.
void CMEdit::DeleteAtCaret(bool before) {
  if (before && !m_pBuffer->Left(&m_caret)) return;
  if (m_caret.line && m_caret.column >= m_caret.line->length) {
    m_pBuffer->JoinLines(&m_caret);
  } else {
    m_pBuffer->DeleteChars(&m_caret, 1);
  }
}

// Turns the range into a short-lived selection and deletes that. Both positions come by value
// because callers pass m_caret itself, which is overwritten here. The range must run from the
// earlier to the later position; an empty one returns at once.
void CMEdit::DeleteBetween(EdPos from, EdPos to) {
  if (from.lineNumber == to.lineNumber && from.column == to.column) return;
  // The selection machinery counts the characters and line ends between.
  BeginSelection(false);
  // The incoming position carries a link of its own, perhaps an outdated one. Keeping the caret's
  // present link leaves the buffer's chain of positions intact.
  EdPos *link = m_caret.next;  // the caret stays registered where it is
  m_caret = to;
  m_caret.next = link;
  m_caret.flags = 0;
  m_anchor = from;
  m_anchor.flags = 0;
  m_anchor.next = nullptr;
  m_pBuffer->AddPosition(&m_anchor);
  DeleteSelection();
  ClearSelection();
}

// An owner set explicitly wins over the parent window. The result is null when there is neither,
// so callers have to check it.
CWnd *CMEdit::Owner() {
  if (m_pOwner) return m_pOwner;
  return m_hWnd ? GetParent() : nullptr;
}

// Closes without asking about unsaved text; callers that want the question call
// QueryCloseAndDetach first, others save first.
void CMEdit::Close() {
  ReleaseDocumentName();
  CWnd *owner = Owner();
  // The owner's handle is fetched while the window still exists. After DestroyWindow only this
  // local is used, and it is tested again because the owner may have gone as well.
  HWND ownerWindow = owner ? owner->m_hWnd : nullptr;
  if (::GetFocus() == m_hWnd) ::SetFocus(nullptr);
  DestroyWindow();
  if (ownerWindow && ::IsWindow(ownerWindow)) ::SendMessageA(ownerWindow, WM_COMMAND, kMemoClosedNotice, 0);
}

void CMEdit::UpdateMenu(HMENU menu) {
  if (!menu || (m_hWnd && ::IsIconic(m_hWnd))) return;
  // Before a text is loaded, the option given to the editor decides whether it counts as
  // read-only.
  const bool readOnly = m_pBuffer ? m_pBuffer->IsReadOnly() : (m_dwOptions & kMemoOptionReadOnly) != 0;
  const bool selection = HasSelection();
  auto gray = [menu](UINT id, bool grayed) { ::EnableMenuItem(menu, id, grayed ? MF_GRAYED : MF_ENABLED); };
  gray(kMemoSave, readOnly);
  gray(kMemoSaveClose, readOnly);
  gray(kMemoSaveAs, !(m_dwState & kMemoFileDocument));
  // Line number 0 in the undo record means there is nothing to undo.
  gray(kMemoUndo, readOnly || m_undo.lineNumber == 0);
  gray(kMemoInsertFile, readOnly);
  gray(kMemoReplace, readOnly);
  gray(kMemoCut, readOnly || !selection);
  gray(kMemoDelete, readOnly || !selection);
  for (UINT id = kMemoUpper; id <= kMemoFromWindows; ++id) gray(id, readOnly || !selection);
  gray(kEditCopyCommand, !selection);
  gray(kMemoFindNext, m_search.findText[0] == '\0');
  // Paste needs text in the memo's own character set: the Windows one for ANSI text, the OEM one
  // otherwise.
  gray(kMemoPaste, readOnly || !IsClipboardTextAvailable(m_bAnsiText ? CF_TEXT : CF_OEMTEXT));
}

// Expects a character already in the buffer's character set. Permission to modify, removal of the
// selection and redrawing are left to the caller.
void CMEdit::TypeCharacter(char ch) {
  if (IsInsertMode()) {
    m_pBuffer->InsertChars(&m_caret, ch, 1);
  } else {
    m_pBuffer->OvertypeChar(&m_caret, ch);
  }
}

void CMEdit::OnMemoChar(UINT code, UINT, UINT) {
  if (!m_pBuffer) return;
  const bool shift = MemoKeyDown(VK_SHIFT);
  const char ch = static_cast<char>(code);
  switch (code) {
    case 3:  // Ctrl+C
      CopySelection(nullptr);
      return;
    case 22:  // Ctrl+V
      InsertText(nullptr);
      Redisplay();
      return;
    case 24:  // Ctrl+X
      // The tests run in this order so that permission is asked only when there is something to
      // cut, and the text is deleted only after it reached the clipboard.
      if (HasSelection() && BeginModify() && CopySelection(nullptr)) DeleteSelection();
      Redisplay();
      return;
    case 7:  // Ctrl+G: with Shift a cut, else a deletion
      if (!BeginModify()) return;
      if (shift) {
        if (HasSelection() && CopySelection(nullptr)) DeleteSelection();
      } else if (HasSelection()) {
        DeleteSelection();
      } else {
        DeleteAtCaret(false);
      }
      Redisplay();
      return;
    case 15:  // Ctrl+O
      ::PostMessageA(m_hWnd, WM_COMMAND, kMemoOpenCommand, 0);
      return;
    case 17:  // Ctrl+Q
    case 27:  // Esc
      if (QueryCloseAndDetach()) Close();
      return;
    case 19:  // Ctrl+S
      Save(false);
      return;
    case 23:  // Ctrl+W
      // A failed or cancelled save keeps the editor open, so the text is not lost.
      if (Save(false)) Close();
      return;
    case 20: {  // Ctrl+T: join at a line's end, else delete to the next word
      if (!BeginModify()) return;
      BeginSelection(false);
      if (m_caret.line && m_caret.column >= m_caret.line->length) {
        m_pBuffer->JoinLines(&m_caret);
      } else {
        // WordRight moves a copy, so the caret still marks the start of the range to delete.
        EdPos to = m_caret;
        m_pBuffer->WordRight(&to);
        DeleteBetween(m_caret, to);
      }
      Redisplay();
      return;
    }
    case 25: {  // Ctrl+Y: the caret's whole line with its line end
      if (!BeginModify()) return;
      BeginSelection(false);
      EdPos from = m_caret, to = m_caret;
      from.column = 0;
      if (!m_pBuffer->LinesDown(&to, 1)) m_pBuffer->LineEnd(&to);
      to.column = to.lineNumber == from.lineNumber ? to.column : 0;
      DeleteBetween(from, to);
      m_caret.column = 0;
      Redisplay();
      return;
    }
    case 127: {  // Ctrl+Backspace: back to the start of the previous word
      if (!BeginModify()) return;
      // A selection is dropped here, not deleted; only the text back to the word's start goes.
      BeginSelection(false);
      EdPos from = m_caret;
      m_pBuffer->WordLeft(&from);
      DeleteBetween(from, m_caret);
      Redisplay();
      return;
    }
    case 8:  // Backspace
      if (!BeginModify()) return;
      if (HasSelection()) DeleteSelection();
      else DeleteAtCaret(true);
      Redisplay();
      return;
    case 9: {  // Tab
      if (!BeginModify()) return;
      DeleteSelection();
      // Only a plain Tab in insert mode puts a tab into the text. With Shift, or in overtype mode,
      // the caret just travels to a tab stop.
      if (shift || !IsInsertMode()) {
        EnsureMeasureDc();
        // Tab stops count in average character widths. With a width of 8, pixel 50 is position 6;
        // if the next stop is 8, the caret goes to the character at pixel 64.
        const int32_t at = CaretPixel() / m_averageWidth;
        const int32_t stop = shift ? PreviousTabStop(at) : NextTabStop(at);
        const EdLine *line = m_caret.line;
        m_caret.column = line ? IndexAtPixel(line->text, line->length, stop * m_averageWidth, 0) : 0;
      } else {
        m_pBuffer->InsertChars(&m_caret, '\t', 1);
      }
      Redisplay();
      return;
    }
    case 10:
    case 13:
    case 14: {  // Ctrl+J, Enter, Ctrl+N
      if (!BeginModify()) return;
      DeleteSelection();
      // Saved after the selection is deleted, since the deletion can move the caret.
      EdPos before = m_caret;
      m_pBuffer->SplitLine(&m_caret, false);
      if (code == 14) {
        // Ctrl+N leaves the caret in front of the new line end. The line is looked up afresh by
        // number rather than through the pointer saved before the split.
        m_caret.line = m_pBuffer->FindLine(before.lineNumber, nullptr, 0);
        m_caret.lineNumber = before.lineNumber;
        m_caret.column = before.column;
      } else if (m_caret.lineNumber == before.lineNumber) {
        m_pBuffer->Right(&m_caret);
      }
      m_caret.flags |= kEdPosOthersChanged;
      Redisplay();
      return;
    }
    default:
      break;
  }
  // Control codes not handled above put nothing into the text and only drop the selection.
  if (code < 32) {
    BeginSelection(false);
    return;
  }
  if (!BeginModify()) return;
  DeleteSelection();
  char typed = ch;
  // The typed character comes in the Windows character set; a memo that does not hold ANSI text
  // needs it converted, one byte in place, before it is stored.
  if (!m_bAnsiText) LocaleWindowsToInternal(&typed, &typed, 1);
  TypeCharacter(typed);
  Redisplay();
}

// ---- The mouse ----

void CMEdit::OnMemoLButtonDown(UINT, CPoint point) {
  if (!m_pBuffer) return;
  ::SetCapture(m_hWnd);
  if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
  const bool shift = MemoKeyDown(VK_SHIFT);
  // With Shift the anchor is set at the old caret, before the click moves it, so the selection
  // runs from there to the click. Without Shift, MemoDragStep sets the anchor once the caret is at
  // the click.
  BeginSelection(shift);
  m_dragAnchored = shift;
  m_mouseState |= kMouseSelecting;
  MemoDragStep(point);
}

void CMEdit::OnMemoMouseMove(UINT, CPoint point) {
  if ((m_mouseState & kMouseSelecting) && m_pBuffer) MemoDragStep(point);
}

void CMEdit::OnMemoLButtonUp(UINT, CPoint point) {
  if (!(m_mouseState & kMouseSelecting) || !m_pBuffer) return;
  // This last step can itself start the scroll timer when the button is released outside the text,
  // so the timer is stopped only afterwards.
  MemoDragStep(point);
  m_mouseState &= ~kMouseSelecting;
  ::ReleaseCapture();
  if (m_autoScrollTimer) ::KillTimer(m_hWnd, m_autoScrollTimer);
  m_autoScrollTimer = 0;
  m_dragFlags = 0;
  // A click without a drag leaves an anchor on the caret. Left in place, it would become the start
  // of the next Shift selection, wherever the caret had moved by then.
  if (m_anchor.lineNumber && !HasSelection()) ClearSelection();
}

void CMEdit::OnMemoDoubleClick(UINT flags, CPoint point) {
  if (!m_pBuffer) return;
  // The first click of the pair has already placed the caret, so the word is sought there and not
  // at the point. With a selection, or no line under the caret, this counts as a plain click.
  if (HasSelection() || !m_caret.line) {
    OnMemoLButtonDown(flags, point);
    return;
  }
  // The word around the caret: from after the last blank before it to the
  // next blank.
  const EdLine *line = m_caret.line;
  // Only spaces and tabs end a word, so punctuation is selected with it. In "ab cd ef" with the
  // caret at 4, start becomes 3 and end 5.
  auto blank = [line](int32_t i) { return line->text[i] == ' ' || line->text[i] == '\t'; };
  int32_t start = std::clamp(m_caret.column, 0, line->length);
  while (start > 0 && !blank(start - 1)) --start;
  int32_t end = std::clamp(m_caret.column, 0, line->length);
  while (end < line->length && !blank(end)) ++end;
  // A caret with blanks on both sides has no word to select.
  if (start == end) return;
  BeginSelection(false);
  // The caret goes to the word's start before the anchor is set there, and to its end after that.
  m_caret.column = start;
  BeginSelection(true);
  m_caret.column = end;
  EnsureCaretVisible(true);
}

void CMEdit::MemoDragStep(CPoint point) {
  const int32_t visible = std::max(std::min(m_visibleRows, m_rows), 1);
  uint32_t flags = 0;
  int32_t row;
  if (point.y < 0) {
    row = 0;
    flags |= kMemoDragUp;
  } else if (point.y >= visible * m_lineHeight) {
    row = visible - 1;
    flags |= kMemoDragDown;
  } else {
    row = point.y / m_lineHeight;
  }
  const int32_t lineNumber = std::clamp(m_top.lineNumber + row, 1, m_pBuffer->GetLineCount() + 1);
  // The anchor of a drag is the click's position.
  if (m_dragAnchored) BeginSelection(true);
  m_caret.line = m_pBuffer->FindLine(lineNumber, m_caret.line, m_caret.lineNumber);
  m_caret.lineNumber = lineNumber;
  if (point.x < 0) {
    flags |= kMemoDragLeft;
    // Left of the text the caret takes the row's entry in m_rowFirst, or column 0 if the row has
    // none; the timer then moves it on to the left.
    m_caret.column = m_rowFirst && row < m_rowArraySize ? m_rowFirst[row] : 0;
  } else if (point.x >= m_usableWidth) {
    flags |= kMemoDragRight;
    PlaceAtPixel(m_usableWidth + m_horizontalOffset);
  } else {
    PlaceAtPixel(point.x + m_horizontalOffset);
  }
  // The first step of a click without Shift sets the anchor only now, when the caret has reached
  // the clicked position.
  if (!m_dragAnchored) {
    BeginSelection(true);
    m_dragAnchored = true;
  }
  m_dragFlags = flags;
  // A timer already running is left alone, so moving about outside the text does not keep
  // restarting the 50 ms period. Coming back inside stops it.
  if (flags && !m_autoScrollTimer) {
    m_autoScrollTimer = ::SetTimer(m_hWnd, kMemoDragTimer, kMemoDragPeriod, nullptr);
  } else if (!flags && m_autoScrollTimer) {
    ::KillTimer(m_hWnd, m_autoScrollTimer);
    m_autoScrollTimer = 0;
  }
  EnsureCaretVisible(true);
}

// Keeps the selection growing while the pointer rests outside the text and no mouse messages
// arrive. It uses the edges noted by the last MemoDragStep.
void CMEdit::OnMemoTimer(UINT_PTR id) {
  if (id != kMemoDragTimer || !(m_mouseState & kMouseSelecting) || !m_pBuffer) return;
  // The caret may go one row beyond the last line, and there the downward scroll ends. View and
  // caret move by one line together, so the caret keeps its row.
  if ((m_dragFlags & kMemoDragDown) && m_caret.lineNumber <= m_pBuffer->GetLineCount()) {
    ScrollView(1);
    m_pBuffer->LinesDown(&m_caret, 1);
    m_caret.column = 0;
  }
  if ((m_dragFlags & kMemoDragUp) && m_top.lineNumber > 1) {
    ScrollView(-1);
    m_pBuffer->LinesUp(&m_caret, 1);
    m_caret.column = 0;
  }
  if (m_dragFlags & kMemoDragLeft) m_pBuffer->Left(&m_caret);
  if (m_dragFlags & kMemoDragRight) m_pBuffer->Right(&m_caret);
  EnsureCaretVisible(true);
}

// ---- Commands ----

BOOL CMEdit::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word holds the command id; the high word, which tells a menu from an accelerator,
  // makes no difference here.
  const UINT id = LOWORD(wParam);
  if (!m_pBuffer) return CDisplayWindow::OnCommand(wParam, lParam);
  switch (id) {
    case kMemoSave: Save(false); break;
    case kMemoSaveAs: Save(true); break;
    case kMemoSaveClose:
      if (Save(false)) Close();
      break;
    // Unlike Esc and Ctrl+Q, this closes without a question.
    case kMemoCloseNow: Close(); break;
    case kMemoInsertFile: InsertFile(); Redisplay(); break;
    case kMemoWriteFile: WriteToFile(); break;
    case kMemoFind: RunSearchDialog(false, m_hWnd); break;
    case kMemoFindNext: FindNext(); EnsureCaretVisible(false); RebuildRows(0, -1); break;
    case kMemoReplace: RunSearchDialog(true, m_hWnd); Redisplay(); break;
    case kMemoGoToLine: GoToLinePrompt(); break;
    case kMemoExpressionBuilder: EditorTools().BuildExpression(SelectedText()); break;
    case kMemoExecute: ExecuteSelection(); break;
    case kMemoRunFile: RunDocument(); break;
    case kMemoCompileFile: CompileDocument(); break;
    case kMemoTextStart:
      BeginSelection(false);
      m_pBuffer->GetStartPos(&m_caret);
      SetCaretRow(0, true);
      EnsureCaretVisible(false);
      break;
    case kMemoTextEnd:
      BeginSelection(false);
      m_pBuffer->GetEndPos(&m_caret);
      SetCaretRow(std::max(std::min(m_visibleRows, m_rows), 1) - 1, true);
      EnsureCaretVisible(false);
      break;
    case kMemoDelete:
      if (!BeginModify()) break;
      if (HasSelection()) DeleteSelection();
      else DeleteAtCaret(false);
      Redisplay();
      break;
    case kEditCopyCommand: CopySelection(nullptr); break;
    case kMemoCut:
      if (HasSelection() && BeginModify() && CopySelection(nullptr)) DeleteSelection();
      Redisplay();
      break;
    case kMemoPaste: InsertText(nullptr); Redisplay(); break;
    case kMemoSelectAll: SelectAll(); EnsureCaretVisible(true); RebuildRows(0, -1); break;
    case kMemoUndo: Undo(); Redisplay(); break;
    default:
      // The conversion commands have consecutive ids, and ConvertSelection picks the conversion
      // from the id.
      if (id >= kMemoUpper && id <= kMemoFromWindows) {
        ConvertSelection(id);
        Redisplay();
      } else if (id >= kMemoHelpFirst && id <= kMemoHelpLast) {
        HelpCommand(id);
      } else if (std::find(std::begin(kMemoSwallowed), std::end(kMemoSwallowed), id) != std::end(kMemoSwallowed)) {
        // These do nothing in the editor.
      } else {
        return CDisplayWindow::OnCommand(wParam, lParam);
      }
  }
  return TRUE;
}

void CMEdit::GoToLinePrompt() {
  // The resource loader shares one buffer, so the caption is copied first.
  const std::string caption = LoadResString(kIdGoToLineCaption);
  const std::string label = LoadResString(kIdGoToLineLabel);
  CNumericDialog prompt(caption.c_str(), label.c_str(), 1, m_pBuffer->GetLineCount() + 1, m_caret.lineNumber,
                        kMemoGoToLineHelp, this);
  // Noted before the dialog runs, since the dialog takes the focus itself.
  const bool focused = ::GetFocus() == m_hWnd;
  const INT_PTR answer = prompt.DoModal();
  // The prompt's owner takes the focus back when it closes; typing goes on
  // in the editor.
  if (focused && ::IsWindow(m_hWnd)) ::SetFocus(m_hWnd);
  // Messages go on being handled while the dialog is open, so the text may be gone by the time it
  // returns.
  if (answer != IDOK || !m_pBuffer) return;
  BeginSelection(false);
  GoToLine(prompt.value);
  const int32_t visible = std::max(std::min(m_visibleRows, m_rows), 1);
  // A short window shows the line in its middle rather than on row 5.
  SetCaretRow(visible < 12 ? (visible - 1) / 2 : 5, true);
  EnsureCaretVisible(false);
}

// Runs the selected text or, with nothing selected, the caret's line. A caret without a line gives
// an empty command.
void CMEdit::ExecuteSelection() {
  std::string command = SelectedText();
  if (!HasSelection()) {
    const EdLine *line = m_caret.line;
    command = line ? std::string(line->text, line->length) : std::string();
  }
  EditorCommands().ExecuteCommand(command);
}

void CMEdit::RunDocument() {
  // Saving first makes the file on disk match the text on screen. Without a successful save and a
  // file name there is nothing to run.
  if (!Save(false) || m_strFileName.IsEmpty()) return;
  // The name is placed inside program source, so characters with a meaning there have to be
  // escaped.
  const std::string name = EscapeSourceString(static_cast<const char *>(m_strFileName));
  EditorCommands().ExecuteCommand(FormatResourceText(kIdRunProgramFormat, name.c_str()));
}

void CMEdit::CompileDocument() {
  if (!Save(false) || m_strFileName.IsEmpty()) return;
  // A copy of its own, so the name stays the same whatever happens to the document during the
  // compile. It is declared before the guard that refers to it and therefore outlives it.
  const std::string name = static_cast<const char *>(m_strFileName);
  // A registered name counts as in use, which would keep the compile from
  // the file; the name is held again however the compile ends.
  IFileNameManager *registry = GetFileNameManager();
  struct HeldAgain {
    IFileNameManager *registry;
    const std::string &name;
    // True only if the name was registered and its release succeeded, so a name that was not held
    // before is not registered afterwards.
    bool held;
    ~HeldAgain() {
      if (held) registry->Register(name.c_str(), kMemoRegistryFlag);
    }
  } again{registry, name, registry->IsRegistered(name.c_str()) && registry->Release(name.c_str())};
  // The guard's destructor runs when this call returns or throws, and registers the name again.
  EditorTools().CompileHook(name);
}
