// The commands and messages of the code-editor view's file operations, find
// and replace and drag and drop, offered before the class's message map:
// saving and closing, inserting and writing files, the search dialogs, the
// close and end-of-session questions.
#include "controls/search_replace.h"
#include "foundation/frame_window_handles.h"
#include "foundation/prompts.h"
#include "ide/editor/scriv_editor.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/drop_files.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"

namespace editor {

BOOL CScrivEditor::OnFileAndSearchCommand(UINT nMessage, UINT nID, int nCode, void *pExtra) {
  if (nMessage != WM_COMMAND) return FALSE;
  if (nCode == CN_UPDATE_COMMAND_UI) {
    auto *item = static_cast<CCmdUI *>(pExtra);
    switch (nID) {
      case kCmdFindNext: item->Enable((search_.flags & kSearchAtMatch) != 0); return TRUE;
      // The dialogs are not available until their floor installs them.
      case kCmdFind: item->Enable(SearchDialogsInstalled()); return TRUE;
      case kCmdReplace: item->Enable(SearchDialogsInstalled() && !IsReadOnly()); return TRUE;
      default: return FALSE;
    }
  }
  if (nCode != CN_COMMAND) return FALSE;
  switch (nID) {
    case kCmdSaveFile:
    case kCmdSaveAs:
    case kCmdCloseWithSave:
    case kCmdCloseWindow:
    case kCmdInsertFile:
    case kCmdWriteBlock:
    case kCmdFind:
    case kCmdFindNext:
    case kCmdReplace: break;
    default: return FALSE;
  }
  if (pExtra) return TRUE;  // only asked whether the view handles it
  switch (nID) {
    case kCmdSaveFile: SaveText(false); break;
    case kCmdSaveAs: SaveText(true); break;
    case kCmdCloseWithSave:
      if (SaveText(false)) CloseView();
      break;
    case kCmdCloseWindow:
      if (AskToSave()) CloseView();
      break;
    case kCmdInsertFile: InsertFileAtCursor(); break;
    case kCmdWriteBlock: WriteBlockToFile(); break;
    case kCmdFind: OnFind(); break;
    case kCmdFindNext: OnRepeatSearch(); break;
    case kCmdReplace: OnReplace(); break;
  }
  return TRUE;
}

bool CScrivEditor::AnswerEndSession() {
  if (!IsModified()) return true;
  if (m_hWnd && ::GetFocus() == m_hWnd) ::SetFocus(nullptr);
  const int answer = AskSaveChanges(static_cast<const char *>(fileName_),
                                    static_cast<const char *>(DocumentKindName()));
  if (answer == 2) return SaveText(false);
  if (answer != 3) return false;
  ClearAll();
  return true;
}

BOOL CScrivEditor::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  switch (message) {
    case WM_CLOSE:
      if (AskToSave()) CloseView();
      *pResult = 0;
      return TRUE;
    case WM_QUERYENDSESSION:
      *pResult = AnswerEndSession() ? TRUE : FALSE;
      return TRUE;
    case WM_CREATE: {
      const BOOL handled = CView::OnWndMsg(message, wParam, lParam, pResult);
      // Blocks and text may be dropped on the view, and files from outside.
      if (*pResult != -1) {
        dropTarget_.Register(this);
        DragAcceptFiles(m_hWnd, TRUE);
      }
      return handled;
    }
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(wParam);
      if (InsertDroppedFile(drop)) {
        DragFinish(drop);
      } else if (HWND frame = GetFrameWindow()) {
        // The main frame opens what the view does not take, and frees the block.
        ::SendMessageA(frame, WM_DROPFILES, wParam, lParam);
      } else {
        DragFinish(drop);
      }
      *pResult = 0;
      return TRUE;
    }
    case WM_RBUTTONDOWN:
      OnRightButtonDown(static_cast<UINT>(wParam), POINT{static_cast<int16_t>(LOWORD(lParam)),
                                                          static_cast<int16_t>(HIWORD(lParam))});
      *pResult = 0;
      return TRUE;
    case WM_LBUTTONDOWN:
      ClearRightButtonDrag();
      return CView::OnWndMsg(message, wParam, lParam, pResult);
    default: return CView::OnWndMsg(message, wParam, lParam, pResult);
  }
}

}  // namespace editor
