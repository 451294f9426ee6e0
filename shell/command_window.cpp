// The command window: running the cursor's line or the block, the history
// it keeps by copying what ran to its end (an edited history line gets its
// old text back), commands typed into it from elsewhere, the keys and mouse
// presses that move between history lines, and the collapse of the Script
// Pad around a program started from it.
#include "shell/command_window.h"

#include <algorithm>
#include <memory>
#include <string>

#include "data/engine/work_area_context.h"
#include "foundation/res_string.h"
#include "foundation/settings_store.h"
#include "ide/editor/editor_host.h"
#include "ide/editor/editor_workspace.h"
#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/kernel_opcodes.h"
#include "ide/editor/kernel/kernel_shortcuts.h"
#include "ide/editor/kernel/kernel_status.h"
#include "ide/editor/kernel/kernel_types.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"
#include "script/vm/command_strings.h"
#include "shell/frames/display_window.h"
#include "shell/script_pad.h"
#include "shell/shell_state.h"

namespace {

// Set by the constructor and cleared by the destructor; null while there is no pad. Code that runs
// a command compares it with this afterwards to learn whether the window survived.
CCommandWnd *theCommandWindow = nullptr;

// The text a history line had when the cursor arrived on it. Empty: none
// taken, or the line was empty.
struct HistoryLineSnapshot {
  std::string text;
  // Lines count from 1, so 0 matches no line.
  int32_t line = 0;
};
HistoryLineSnapshot historySnapshot;

// Buffer options the pad switches off around a key or a click: the cursor
// may not go beyond the last line then.
constexpr uint32_t kCursorBeyondLastLine = 0x20000;
constexpr uint32_t kCommandPadClickOption = 0x100000;

constexpr UINT kCommandClearResults = 2053;
constexpr UINT kCommandEditorOptionsDialog = 2203;

}  // namespace

CCommandWnd *CommandWindow() { return theCommandWindow; }

// Joins several lines into one command line. A line end inside the text becomes a semicolon and a
// blank, so "a\r\nb" gives "a; b". A lone line feed or a tab becomes just a blank and separates no
// commands.
std::string SingleCommandLine(std::string text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char &c = text[i];
    if (c == '\t' || c == '\n') {
      c = ' ';
    } else if (c == '\r') {
      // Only a carriage return and line feed that close the text count: in "a\r\n" the return is
      // at 1 and 1 + 2 is the size, so no empty command is added after the last one.
      const bool endsText = i + 2 == text.size() && text[i + 1] == '\n';
      c = endsText ? ' ' : ';';
    }
  }
  return text;
}

CCommandWnd::CCommandWnd(DWORD style, CWnd *parent, CDocument *document, const char *title, uint32_t flags)
    : CScrivEditor(style, parent, document, nullptr, flags) {
  session_ = CurrentSession();
  SetActiveSession(session_);
  GetSessionContext(session_);
  theCommandWindow = this;
  // F2 to F10 type their function-key texts here instead of closing.
  SetF9Closes(false);
  if (m_hWnd) {
    DragAcceptFiles(m_hWnd, TRUE);
    if (title) ::SetWindowTextA(m_hWnd, title);
  }
  historySnapshot = HistoryLineSnapshot{};
}

CCommandWnd::~CCommandWnd() {
  // A window made later has already put itself here, and its pointer must stay.
  if (theCommandWindow == this) theCommandWindow = nullptr;
  historySnapshot = HistoryLineSnapshot{};
  VisitSession(session_, false);
}

void CCommandWnd::InitCommandWindow() {
  if (m_hWnd) ::SetWindowTextA(m_hWnd, LoadResourceText(31854, 256).c_str());
  ChooseSyntax();
  char font[151] = {};
  GetProfileText("ScriptPad", "InputPaneFont", "", font, sizeof font);
  // The editor's standard font is used in three cases: no font is stored, there is no editor host,
  // or the host could not set the stored one.
  if (!font[0] || !editor::EditorHost() || !editor::EditorHost()->SetFontOfView(*this, font)) ApplyEditorFont();
}

void CCommandWnd::CloseView() {
  // Closing the pad means closing its frame. The message is posted, so the current handler
  // finishes before the window goes.
  if (CDualPaneWnd *frame = ScriptPadFrame()) ::PostMessageA(frame->m_hWnd, WM_CLOSE, 0, 0);
}

// ---- the history line --------------------------------------------------------------------------

void CCommandWnd::TakeLineSnapshot() {
  historySnapshot = HistoryLineSnapshot{};
  historySnapshot.line = CursorLine();
  historySnapshot.text = LineText(historySnapshot.line);
}

// Puts a history line back as it was when the cursor arrived, and returns true only if it had been
// changed. The snapshot is used up in every case, so a second call does nothing. If "? 1" was
// edited to "? 2", the line reads "? 1" again; a caller that wants the edited text must read it
// first.
bool CCommandWnd::RestoreEditedLine() {
  if (historySnapshot.text.empty() || historySnapshot.line != CursorLine()) {
    historySnapshot = HistoryLineSnapshot{};
    return false;
  }
  const HistoryLineSnapshot old = historySnapshot;
  historySnapshot = HistoryLineSnapshot{};
  if (LineText(old.line) == old.text) return false;
  const int32_t line = CursorLine();
  const int column = CursorColumn();
  ReplaceLineText(old.line, old.text);
  // Replacing the text moves the cursor, so it goes back to where the user had it.
  GoTo(line, column);
  return true;
}

// Drops lines from the top until the history is within its limit. It stops when the cursor's line
// has become the first, so that line is never deleted. Returns whether anything was removed, for
// callers that must redraw.
bool CCommandWnd::TrimHistory() {
  if (!HasKernel()) return false;
  int32_t line = CursorLine();
  const int column = CursorColumn();
  bool removed = false;
  while (static_cast<int32_t>(Status()->lineCount) > kHistoryLimit && line > 1) {
    DeleteFirstLine();
    // With the first line gone, every later line has a number one lower; the cursor and the
    // snapshot must follow their text.
    --line;
    if (historySnapshot.line > 1) --historySnapshot.line;
    removed = true;
  }
  if (removed) GoTo(line, column);
  return removed;
}

// ---- edits of the pad ----------------------------------------------------------------------------

void CCommandWnd::ReplaceLineText(int32_t line, const std::string &text) {
  edit_kernel::CommandString edit;
  edit.GoTo(1, line);
  // The cursor stays in column 1 and each deletion draws the rest of the line up, so one deletion
  // per character empties it. The line end remains, and the lines below keep their numbers.
  for (size_t i = LineText(line).size(); i > 0; --i) edit.Op(edit_kernel::kOpDeleteChar);
  edit.Op(edit_kernel::kOpInsertInline);
  for (char c : text) edit.Byte(static_cast<uint8_t>(c));
  // The zero byte ends the inserted text, and Return ends the command string.
  edit.Byte(0).Return();
  Run(edit);
}

void CCommandWnd::DeleteFirstLine() {
  edit_kernel::CommandString edit;
  edit.GoTo(1, 1);
  // The characters, then the line end that joins the next line up.
  for (size_t i = LineText(1).size() + 1; i > 0; --i) edit.Op(edit_kernel::kOpDeleteChar);
  edit.Return();
  Run(edit);
}

void CCommandWnd::GoToEndOfText() {
  edit_kernel::CommandString move;
  move.Op(edit_kernel::kOpEndCursor).Op(edit_kernel::kOpFixScreenPos).Return();
  Run(move);
}

void CCommandWnd::GoToEndOfLine() {
  edit_kernel::CommandString move;
  move.Op(edit_kernel::kOpRightOfLine).Op(edit_kernel::kOpFixScreenPos).Return();
  Run(move);
}

// Without a kernel the answer is true, which also keeps the line count from being read.
bool CCommandWnd::LastLineEmpty() {
  return !HasKernel() || LineText(static_cast<int32_t>(Status()->lineCount)).empty();
}

// An empty last line is reused unless the caller insists on a new one, so repeated runs leave no
// gaps in the history.
void CCommandWnd::GoToFreshLine(bool alwaysNewLine) {
  if (!alwaysNewLine && LastLineEmpty())
    GoToEndOfText();
  else
    AppendEmptyLine();
}

// ---- running ----------------------------------------------------------------------------------------

void CCommandWnd::ExecuteCurrent() {
  if (!HasKernel()) return;
  // Any marked block runs its own text; without one, the cursor's line.
  const uint32_t blockLength = edit_kernel::GetKernelTextLength(Execute(), &View());
  // Both 0 and 0xFFFFFFFF count as no block.
  const bool block = blockLength != 0 && blockLength != 0xFFFFFFFFu;
  std::string text;
  if (block) {
    std::unique_ptr<char[]> copy = GetBlockTextCopy(blockLength);
    if (!copy) return;
    text = copy.get();
  } else {
    // The text is read before the line is restored: what runs is the edited version, while the
    // history gets the old one back.
    text = LineText(CursorLine());
  }
  if (text.empty()) return;
  // Taken before the cursor moves to the fresh line, for the comparison below.
  const int32_t ranLine = CursorLine();
  const bool edited = RestoreEditedLine();
  GoToFreshLine(false);
  if (block || edited || ranLine != CursorLine() - 1) {
    const size_t first = text.find_first_not_of(" \t");
    // The copy loses its leading blanks and tabs, and a text of nothing else is inserted as empty.
    // The command itself still runs with them.
    InsertString(text.c_str() + (first == std::string::npos ? text.size() : first));
    TrimHistory();
    AppendEmptyLine();
  }
  // The views are brought up to date before the run, because the command may close this window;
  // nothing here may touch the object after it.
  UpdateViews(false);
  RunCommandText(text);
}

void CCommandWnd::ExecuteText(const char *text) {
  if (!text || !HasKernel()) return;
  // Above the last line the cursor may be on an edited history line, which must be restored before
  // the cursor leaves it.
  if (CursorLine() < static_cast<int32_t>(Status()->lineCount)) RestoreEditedLine();
  // A half-typed command on the last line is kept; the new text goes on a line of its own below
  // it.
  if (!LastLineEmpty()) AppendEmptyLine();
  GoToEndOfText();
  InsertString(text);
  TrimHistory();
  AppendEmptyLine();
  UpdateViews(false);
  RunCommandText(text);
}

void CCommandWnd::PasteAndExecute(const char *text) {
  if (!text || !m_hWnd) return;
  // The text goes in at the cursor, and the posted message then runs the whole line as Enter
  // would, once the caller has returned to the message loop.
  InsertString(text);
  ::PostMessageA(m_hWnd, kCommandWindowRunLine, 0, 0);
}

void CCommandWnd::RunCommandText(std::string text) {
  text = SingleCommandLine(std::move(text));
  // Noted before the run, since the command itself can hide the window.
  const bool visible = m_hWnd && ::IsWindowVisible(m_hWnd);
  // CollapseForRun acts only while this is set, so programs started from elsewhere leave the pad
  // alone.
  executing_ = true;
  RunCommandString(text.c_str());
  // The command may have closed the pad, and this window with it.
  if (theCommandWindow != this) return;
  executing_ = false;
  // The pad is opened again only if it was visible before and the shell is back at its normal
  // desktop; a program still in control keeps it collapsed.
  if (visible && ShellState().State() == kNormalDesktop) RestoreAfterRun(true);
}

void CCommandWnd::CollapseForRun(const char *title) {
  CCommandWnd *window = theCommandWindow;
  // The last test makes nested programs harmless: the first one collapses the pad, and later calls
  // return here.
  if (!window || !window->executing_ || window->collapsedForRun_) return;
  CDualPaneView *view = GetScriptPadView();
  if (!view) return;
  view->Collapse();
  if (CDualPaneWnd *frame = ScriptPadFrame()) ::SetWindowTextA(frame->m_hWnd, title ? title : "");
  window->collapsedForRun_ = true;
  if (CDisplayWindow *results = view->ResultsPane()) ::SetFocus(results->m_hWnd);
}

// Undoes CollapseForRun and does nothing if the pad was not collapsed, so it can be called again
// after any run.
void CCommandWnd::RestoreAfterRun(bool focus) {
  CCommandWnd *window = theCommandWindow;
  if (window && window->collapsedForRun_) {
    if (CDualPaneView *view = GetScriptPadView()) view->Expand();
    if (CDualPaneWnd *frame = ScriptPadFrame()) ::SetWindowTextA(frame->m_hWnd, LoadResourceText(31258, 256).c_str());
    window->collapsedForRun_ = false;
    if (focus && window->m_hWnd) ::SetFocus(window->m_hWnd);
  }
}

void CCommandWnd::RestoreAfterFailedRun() {
  RestoreAfterRun(true);
  // RestoreAfterRun moves the focus only after a collapse; after a failure the command window gets
  // it in any case.
  if (theCommandWindow && theCommandWindow->m_hWnd) ::SetFocus(theCommandWindow->m_hWnd);
}

// ---- messages ------------------------------------------------------------------------------------------

void CCommandWnd::OnEnter() {
  // The Enter key's character would type a line break.
  MSG pending;
  PeekMessageA(&pending, m_hWnd, WM_CHAR, WM_CHAR, PM_REMOVE);
  ExecuteCurrent();
  ShellState().UpdateAfterRun(false);
  // ExecuteCurrent may have destroyed this window, so the member call needs the check.
  if (theCommandWindow == this) UpdateViews(false);
}

// Moves between history lines in a fixed order: restore the line being left, let the editor move
// the cursor, then take the snapshot of the line arrived at. A snapshot taken earlier would hold
// the wrong line.
void CCommandWnd::OnMovementKey(UINT message, WPARAM key, LPARAM lParam, LRESULT *pResult) {
  if (key == VK_DOWN) {
    const int32_t last = static_cast<int32_t>(Status()->lineCount);
    // Down on the empty last line is swallowed, before anything is restored or moved.
    if (CursorLine() > last || (CursorLine() == last && LastLineEmpty())) return;
  }
  RestoreEditedLine();
  uint32_t &options = Status()->options;
  const uint32_t saved = options;
  // Page Down would otherwise be able to carry the cursor below the last line.
  if (key == VK_NEXT) options &= ~kCursorBeyondLastLine;
  CScrivEditor::OnWndMsg(message, key, lParam, pResult);
  // Only this one bit goes back to its saved value; other options the editor changed while
  // handling the key are kept.
  options = (options & ~kCursorBeyondLastLine) | (saved & kCursorBeyondLastLine);
  TakeLineSnapshot();
  if (key == VK_DOWN && TrimHistory()) UpdateViews(false);
}

BOOL CCommandWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  *pResult = 0;
  switch (message) {
    case WM_KEYDOWN:
      if (!HasKernel()) break;
      if (wParam == VK_RETURN) {
        OnEnter();
        return TRUE;
      }
      if (wParam == VK_UP || wParam == VK_PRIOR || wParam == VK_NEXT || wParam == VK_DOWN) {
        OnMovementKey(message, wParam, lParam, pResult);
        return TRUE;
      }
      break;
    case kCommandWindowRunLine:
      if (!HasKernel()) return TRUE;
      // PasteAndExecute may have left the cursor inside the line; it goes to the end before the
      // line runs.
      GoToEndOfLine();
      OnEnter();
      return TRUE;
    case WM_LBUTTONDOWN: {
      if (!HasKernel()) break;
      if (CDualPaneView *view = GetScriptPadView())
        if (CDisplayWindow *results = view->ResultsPane()) results->ClearSelection();
      int32_t line = 0;
      int column = 0;
      // The halves are read as signed, because a mouse position can be negative when it lies left
      // of or above the window.
      MousePosToText(POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))}, line, column);
      // A click within the same line keeps the edit in progress; only leaving the line restores
      // it.
      if (line != CursorLine()) RestoreEditedLine();
      // Both options stay off from the press until the release, so neither the click nor a drag
      // runs with them.
      Status()->options &= ~(kCursorBeyondLastLine | kCommandPadClickOption);
      return CScrivEditor::OnWndMsg(message, wParam, lParam, pResult);
    }
    case WM_LBUTTONUP: {
      if (!HasKernel()) break;
      Status()->options |= kCursorBeyondLastLine | kCommandPadClickOption;
      const BOOL handled = CScrivEditor::OnWndMsg(message, wParam, lParam, pResult);
      const uint32_t blockLength = edit_kernel::GetKernelTextLength(Execute(), &View());
      const bool block = blockLength != 0 && blockLength != 0xFFFFFFFFu;
      // A history line is remembered only after a plain click. With a block marked, or on the last
      // line where new commands are typed, no snapshot is taken.
      if (!block && CursorLine() < static_cast<int32_t>(Status()->lineCount)) TakeLineSnapshot();
      return handled;
    }
    case WM_CLOSE:
      if (CDualPaneWnd *frame = ScriptPadFrame()) ::PostMessageA(frame->m_hWnd, WM_CLOSE, 0, 0);
      return TRUE;
    case WM_QUERYENDSESSION:
      // The history is not saved anywhere, so there is nothing to ask.
      *pResult = TRUE;
      return TRUE;
    case kCommandWindowActivate:
      // Each activation makes this window's session the active one; a deactivation, with wParam
      // zero, changes nothing.
      if (wParam) SetActiveSession(session_);
      return TRUE;
    default:
      break;
  }
  return CScrivEditor::OnWndMsg(message, wParam, lParam, pResult);
}

// Answers for the commands in OnCmdMsg's last switch without running them. The two lists must
// agree, or a menu would show an item wrongly as handled or unhandled.
bool CCommandWnd::HandlesOwnCommand(UINT nID, CDisplayWindow *results) {
  switch (nID) {
    case editor::kCmdCloseWindow:
    case kCommandClearResults:
    case editor::kCmdExecuteSelection:
    case editor::kCmdRunProgram:
    case editor::kCmdCompileProgram:
    case kCommandEditorOptionsDialog: return true;
    case editor::kCmdEditCopy: return results && results->HasSelection();
    default: return false;
  }
}

BOOL CCommandWnd::OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) {
  CDualPaneView *view = GetScriptPadView();
  CDisplayWindow *results = view ? view->ResultsPane() : nullptr;
  if (nCode == CN_UPDATE_COMMAND_UI) {
    // A selection in the results pane takes precedence for Copy; without one the editor decides
    // from its own block.
    if (nID == editor::kCmdEditCopy && results && results->HasSelection()) {
      static_cast<CCmdUI *>(pExtra)->Enable(TRUE);
      return TRUE;
    }
    if (nID == kCommandEditorOptionsDialog) {
      static_cast<CCmdUI *>(pExtra)->Enable(EditorWorkspace().EditorOptionsAvailable());
      return TRUE;
    }
    return CScrivEditor::OnCmdMsg(nMessage, nID, nCode, pExtra);
  }
  if (nCode != CN_COMMAND) return CScrivEditor::OnCmdMsg(nMessage, nID, nCode, pExtra);
  // A menu's update probe only asks whether the pad handles the command:
  // answering must not close the pad or run anything.
  if (pExtra) return HandlesOwnCommand(nID, results) || CScrivEditor::OnCmdMsg(nMessage, nID, nCode, pExtra);
  switch (nID) {
    case editor::kCmdCloseWindow:
      if (CDualPaneWnd *frame = ScriptPadFrame()) ::PostMessageA(frame->m_hWnd, WM_CLOSE, 0, 0);
      return TRUE;
    case kCommandClearResults:
      if (results) {
        results->Clear(255, kNormalAttribute);
        results->SetCursorRowCol(0, 0, 0);
      }
      return TRUE;
    case editor::kCmdExecuteSelection:
      ExecuteCurrent();
      return TRUE;
    case editor::kCmdRunProgram:
    case editor::kCmdCompileProgram:
      // The main frame has nothing to run for the pad.
      return TRUE;
    case kCommandEditorOptionsDialog:
      if (EditorWorkspace().EditorOptionsAvailable()) EditorWorkspace().RunEditorOptions();
      // The pad may be gone once the dialog has closed, so the focus is set only if this is still
      // the command window.
      if (theCommandWindow == this) ::SetFocus(m_hWnd);
      return TRUE;
    case editor::kCmdEditCopy:
      if (results && results->HasSelection()) {
        results->CopySelection();
        return TRUE;
      }
      // With nothing selected in the results, Copy goes on to the editor below.
      break;
    default:
      break;
  }
  return CScrivEditor::OnCmdMsg(nMessage, nID, nCode, pExtra);
}
