// The standard edit commands of the focused edit field or combo box.
#include "shell/frames/system_edit.h"

#include <strings.h>

#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Passing pointers to EM_GETSEL gives both positions as full 32-bit values, so the test holds in
// long texts where positions packed into 16-bit words would not fit. Equal positions mean there is
// only a caret.
bool EditSelectionIsEmpty(HWND edit) {
  DWORD start = 0, end = 0;
  ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return start == end;
}

bool ComboSelectionIsEmpty(HWND combo) {
  // With both pointer arguments zero the combo box packs the start into the low word and the end
  // into the high word. A CB_ERR reply is -1, whose words are both 0xFFFF, so it counts as an
  // empty selection too.
  const LRESULT selection = ::SendMessageA(combo, CB_GETEDITSEL, 0, 0);
  return LOWORD(selection) == HIWORD(selection);
}

// Not empty and not already wholly selected.
bool SelectAllWouldChange(HWND window, DWORD start, DWORD end) {
  const int length = ::GetWindowTextLengthA(window);
  // With five characters, a selection of 0 to 5 gives false, while 2 to 5 or a bare caret at 0
  // gives true. An empty field gives false whatever the positions.
  return length > 0 && !(start == 0 && end >= static_cast<DWORD>(length));
}

}  // namespace

// Cut, copy and clear share one update handler because each needs a selection to work on; undo,
// paste and select all each have their own condition.
BEGIN_MESSAGE_MAP(CSystemEdit, CCmdTarget)
  ON_COMMAND(kEditUndoCommand, OnUndo)
  ON_UPDATE_COMMAND_UI(kEditUndoCommand, OnUpdateUndo)
  ON_COMMAND(kEditCutCommand, OnCut)
  ON_UPDATE_COMMAND_UI(kEditCutCommand, OnUpdateSelection)
  ON_COMMAND(kEditCopyCommand, OnCopy)
  ON_UPDATE_COMMAND_UI(kEditCopyCommand, OnUpdateSelection)
  ON_COMMAND(kEditClearCommand, OnClear)
  ON_UPDATE_COMMAND_UI(kEditClearCommand, OnUpdateSelection)
  ON_COMMAND(kEditPasteCommand, OnPaste)
  ON_UPDATE_COMMAND_UI(kEditPasteCommand, OnUpdatePaste)
  ON_COMMAND(kEditSelectAllCommand, OnSelectAll)
  ON_UPDATE_COMMAND_UI(kEditSelectAllCommand, OnUpdateSelectAll)
END_MESSAGE_MAP()

void CSystemEdit::OnUndo() { ::SendMessageA(m_hWnd, EM_UNDO, 0, 0); }
void CSystemEdit::OnUpdateUndo(CCmdUI *pCmdUI) { pCmdUI->Enable(::SendMessageA(m_hWnd, EM_CANUNDO, 0, 0) != 0); }
void CSystemEdit::OnCut() { ::SendMessageA(m_hWnd, WM_CUT, 0, 0); }
void CSystemEdit::OnCopy() { ::SendMessageA(m_hWnd, WM_COPY, 0, 0); }
void CSystemEdit::OnClear() { ::SendMessageA(m_hWnd, WM_CLEAR, 0, 0); }
void CSystemEdit::OnUpdateSelection(CCmdUI *pCmdUI) { pCmdUI->Enable(!EditSelectionIsEmpty(m_hWnd)); }
void CSystemEdit::OnPaste() { ::SendMessageA(m_hWnd, WM_PASTE, 0, 0); }
// Only the presence of text on the clipboard counts, so a clipboard holding just a picture leaves
// Paste disabled.
void CSystemEdit::OnUpdatePaste(CCmdUI *pCmdUI) { pCmdUI->Enable(::IsClipboardFormatAvailable(CF_TEXT)); }

// The range 0 to -1 selects the whole text. EM_SETSEL does not scroll by itself, so EM_SCROLLCARET
// follows to bring the caret into view.
void CSystemEdit::OnSelectAll() {
  ::SendMessageA(m_hWnd, EM_SETSEL, 0, -1);
  ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
}

void CSystemEdit::OnUpdateSelectAll(CCmdUI *pCmdUI) {
  DWORD start = 0, end = 0;
  ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  pCmdUI->Enable(SelectAllWouldChange(m_hWnd, start, end));
}

// There is no undo entry here, so an undo command finds no handler in this map and the router's
// caller can go on to its own handlers.
BEGIN_MESSAGE_MAP(CSystemComboBox, CCmdTarget)
  ON_COMMAND(kEditCutCommand, OnCut)
  ON_UPDATE_COMMAND_UI(kEditCutCommand, OnUpdateSelection)
  ON_COMMAND(kEditCopyCommand, OnCopy)
  ON_UPDATE_COMMAND_UI(kEditCopyCommand, OnUpdateSelection)
  ON_COMMAND(kEditClearCommand, OnClear)
  ON_UPDATE_COMMAND_UI(kEditClearCommand, OnUpdateSelection)
  ON_COMMAND(kEditPasteCommand, OnPaste)
  ON_UPDATE_COMMAND_UI(kEditPasteCommand, OnUpdatePaste)
  ON_COMMAND(kEditSelectAllCommand, OnSelectAll)
  ON_UPDATE_COMMAND_UI(kEditSelectAllCommand, OnUpdateSelectAll)
END_MESSAGE_MAP()

void CSystemComboBox::OnCut() { ::SendMessageA(m_hWnd, WM_CUT, 0, 0); }
void CSystemComboBox::OnCopy() { ::SendMessageA(m_hWnd, WM_COPY, 0, 0); }
void CSystemComboBox::OnClear() { ::SendMessageA(m_hWnd, WM_CLEAR, 0, 0); }
void CSystemComboBox::OnUpdateSelection(CCmdUI *pCmdUI) { pCmdUI->Enable(!ComboSelectionIsEmpty(m_hWnd)); }
void CSystemComboBox::OnPaste() { ::SendMessageA(m_hWnd, WM_PASTE, 0, 0); }
void CSystemComboBox::OnUpdatePaste(CCmdUI *pCmdUI) { pCmdUI->Enable(::IsClipboardFormatAvailable(CF_TEXT)); }
// The range travels in one lParam: start 0 in the low word and -1 in the high word, which stands
// for the end of the text.
void CSystemComboBox::OnSelectAll() { ::SendMessageA(m_hWnd, CB_SETEDITSEL, 0, MAKELPARAM(0, -1)); }

void CSystemComboBox::OnUpdateSelectAll(CCmdUI *pCmdUI) {
  const LRESULT selection = ::SendMessageA(m_hWnd, CB_GETEDITSEL, 0, 0);
  // With "abc" wholly selected the words are 0 and 3 and the length is 3, so the command is
  // disabled.
  pCmdUI->Enable(SelectAllWouldChange(m_hWnd, LOWORD(selection), HIWORD(selection)));
}

// The command target is a temporary built around the focus window for this one call, so no state
// is kept between commands. FALSE tells the caller that the command is still unhandled.
BOOL RouteToFocusEditCommands(UINT nMessage, UINT nID, int nCode, void *pExtra) {
  HWND focus = ::GetFocus();
  if (!focus) return FALSE;
  // The whole name must match, so a class such as "ComboBoxEx32" is not taken for a combo box.
  char className[32] = "";
  ::GetClassNameA(focus, className, sizeof className);
  if (strcasecmp(className, "Edit") == 0) {
    CSystemEdit edit(focus);
    return edit.OnCmdMsg(nMessage, nID, nCode, pExtra);
  }
  if (strcasecmp(className, "ComboBox") == 0) {
    CSystemComboBox combo(focus);
    return combo.OnCmdMsg(nMessage, nID, nCode, pExtra);
  }
  return FALSE;
}
