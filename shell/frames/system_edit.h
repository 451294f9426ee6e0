// The standard edit commands (undo, cut, copy, paste, clear, select all) of
// the edit field or combo box that has the focus: a document window offers
// them each command first, so that they act on the field rather than on
// the window's own selection.
#pragma once

#include "platform/mfc/cmd_ui.h"
#include "platform/win32/user/user_types.h"

// Command ids of the class library's Edit menu.
constexpr UINT kEditClearCommand = 57632;
constexpr UINT kEditCopyCommand = 57634;
constexpr UINT kEditCutCommand = 57635;
constexpr UINT kEditPasteCommand = 57637;
constexpr UINT kEditSelectAllCommand = 57642;
constexpr UINT kEditUndoCommand = 57643;

class CSystemEdit : public CCmdTarget {
 public:
  explicit CSystemEdit(HWND edit) : m_hWnd(edit) {}

 protected:
  void OnUndo();
  void OnUpdateUndo(CCmdUI *pCmdUI);
  void OnCut();
  void OnCopy();
  void OnClear();
  void OnUpdateSelection(CCmdUI *pCmdUI);
  void OnPaste();
  void OnUpdatePaste(CCmdUI *pCmdUI);
  void OnSelectAll();
  void OnUpdateSelectAll(CCmdUI *pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  HWND m_hWnd;
};

// The combo box's twin: its edit selection, and no undo.
class CSystemComboBox : public CCmdTarget {
 public:
  explicit CSystemComboBox(HWND combo) : m_hWnd(combo) {}

 protected:
  void OnCut();
  void OnCopy();
  void OnClear();
  void OnUpdateSelection(CCmdUI *pCmdUI);
  void OnPaste();
  void OnUpdatePaste(CCmdUI *pCmdUI);
  void OnSelectAll();
  void OnUpdateSelectAll(CCmdUI *pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  HWND m_hWnd;
};

// Offers the command to the standard commands of the focus window when it
// is an "Edit" or a "ComboBox" (its class name compared without case); TRUE
// when they handled it.
BOOL RouteToFocusEditCommands(UINT nMessage, UINT nID, int nCode, void *pExtra);
