// CScrivLight: the small edit window the editor options dialog shows as a
// preview of a colour scheme and the editor options, over the dialog's own
// copy of the settings so that a preview never touches the host's.
#pragma once

#include "ide/editor/kernel/scriv_edit_window.h"

namespace editor {

class CScrivLight : public edit_kernel::CScrivEditWindow {
 public:
  CScrivLight(HWND parent, int left, int top, int right, int bottom, edit_kernel::EditorSettings *settings);
  ~CScrivLight() override;

  HWND Handle() const { return Window(); }
  // A drag started in the preview does nothing.
  void BeginDrag(int32_t, int) override {}

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace editor
