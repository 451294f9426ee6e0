// The code-editor view's find and replace: the operations through which the
// find and replace dialogs drive the view, and the commands that open the
// dialogs and repeat the last search.
#include <string>

#include "controls/search_replace.h"
#include "ide/editor/editor_search.h"
#include "ide/editor/kernel/kernel_shortcuts.h"
#include "ide/editor/scriv_editor.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window.h"

namespace editor {

namespace {

// State bit 0x8 and the edit window's search-dialog flag while a dialog
// runs, whatever way it ends.
class SearchDialogScope {
 public:
  SearchDialogScope(uint32_t &state, bool &dialogFlag, bool setDialogFlag)
      : state_(state), dialogFlag_(dialogFlag), setDialogFlag_(setDialogFlag) {
    state_ |= kStateSearchDialogOpen;
    if (setDialogFlag_) dialogFlag_ = true;
  }
  ~SearchDialogScope() {
    state_ &= ~kStateSearchDialogOpen;
    if (setDialogFlag_) dialogFlag_ = false;
  }

 private:
  uint32_t &state_;
  bool &dialogFlag_;
  bool setDialogFlag_;
};

}  // namespace

int CScrivEditor::FindNext() {
  // While a dialog runs its boxes belong to it (it is the active window).
  const HWND parent = (stateFlags_ & kStateSearchDialogOpen) ? ::GetActiveWindow() : m_hWnd;
  return FindNextMatch(*this, search_, [this, parent](UINT style, const std::string &text) {
    return ShowEditorError(parent, style, text, "");
  }) ? 1 : 0;
}

int CScrivEditor::Replace(bool all) {
  if (IsReadOnly()) return static_cast<int>(search_.replaceCount);
  return ReplaceMatches(*this, search_, all);
}

bool CScrivEditor::IsAtStart() const { return kernelView_.cursor.line == 1 && kernelView_.cursor.column == 1; }

bool CScrivEditor::IsAtEnd() const { return IsCursorAtTextEnd(const_cast<CScrivEditor &>(*this)); }

void CScrivEditor::ClearSelection() {
  if (IsCursorInBlock()) GoTo(kernelView_.cursor.line, kernelView_.cursor.column);
}

void CScrivEditor::OnFind() {
  // A key bound to the greyed command only beeps.
  if (!SearchDialogsInstalled()) {
    ::MessageBeep(0);
    return;
  }
  PrepareSearchDialog(*this, search_);
  {
    SearchDialogScope scope(stateFlags_, searchDialogRunning_, false);
    CWnd *parent = GetParent();
    SearchDialogs().RunFind(*this, parent ? parent->m_hWnd : nullptr);
  }
  if (m_hWnd) ::SetFocus(m_hWnd);
  MarkMatchAsBlock(*this);
}

void CScrivEditor::OnRepeatSearch() { FindNext(); }

void CScrivEditor::OnReplace() {
  if (!SearchDialogsInstalled()) {
    ::MessageBeep(0);
    return;
  }
  if (!CanModify()) return;
  ReleaseSearchPattern();
  const uint8_t wholeText = Settings()->search.wholeText;
  PrepareSearchDialog(*this, search_);
  try {
    SearchDialogScope scope(stateFlags_, searchDialogRunning_, true);
    SearchDialogs().RunReplace(*this, nullptr);
  } catch (...) {
    Settings()->search.wholeText = wholeText;
    throw;
  }
  if (m_hWnd) ::SetFocus(m_hWnd);
  MarkMatchAsBlock(*this);
  if (HasSearchPattern()) ReleaseSearchPattern();
  // The replacements of the dialog's series are one undo group.
  if (search_.replaceCount != 0) edit_kernel::RunKernelEnd(Execute(), &View());
  Settings()->search.wholeText = wholeText;
}

}  // namespace editor
