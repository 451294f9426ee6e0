// The frame base of the code-editor windows: a document window of the
// system with room for its own status and tool bar, which knows whether it
// was made as an MDI child and so which default procedure a click on an
// inactive window goes to.
#pragma once

#include "platform/mfc/control_bar.h"
#include "platform/mfc/tool_bar.h"
#include "shell/frames/system_mdi_child.h"

namespace editor {

class CSystemFrameWnd : public CSystemMDIChildWnd {
  DECLARE_DYNAMIC(CSystemFrameWnd)

 public:
  // An MDI child (every code-editor window is one) activates on a click;
  // a top-level frame leaves the click to the plain default procedure.
  explicit CSystemFrameWnd(bool mdiChild = true) : isMdiChild_(mdiChild) {}

  bool IsMdiChild() const { return isMdiChild_; }

 protected:
  LRESULT OnMouseActivate(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  // The frame's own bars. Code-editor windows show the main frame's bars of
  // their template instead, so these get windows only in a frame that asks.
  CStatusBar statusBar_;
  CToolBar toolBar_;

 private:
  bool isMdiChild_;
};

}  // namespace editor
