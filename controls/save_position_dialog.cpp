// Position memory of dialogs in the settings file.
#include "controls/save_position_dialog.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/resource_library.h"
#include "foundation/settings_store.h"
#include "foundation/window_helpers.h"
#include "platform/mfc/message_map.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/window_geometry.h"

namespace {

// The longest stored value read back.
constexpr int kStoredPositionLength = 79;

bool IsFieldGap(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool ParseStoredPosition(const std::string &text, RECT *position) {
  LONG numbers[4];
  const char *at = text.c_str();
  for (int i = 0; i < 4; ++i) {
    // Reaching the end here means that fewer than four fields were found. The caller's rectangle
    // is written only after the loop, so it is untouched then.
    if (*at == '\0') return false;
    // A field without leading digits reads as 0 and is not refused: "x y z w" gives four zeros.
    // OnInitDialog turns such a rectangle down by its size.
    numbers[i] = std::strtol(at, nullptr, 10);
    while (*at != '\0' && !IsFieldGap(*at)) ++at;
    while (IsFieldGap(*at)) ++at;
  }
  *position = RECT{numbers[0], numbers[1], numbers[2], numbers[3]};
  return true;
}

BEGIN_MESSAGE_MAP(CSavePositionDialog, CDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CSavePositionDialog::CSavePositionDialog(UINT templateId, const char *key, CWnd *parent)
    : CDialog(templateId, parent), m_templateId(templateId), m_key(key ? key : "") {}

const void *ResourceDialogTemplate(UINT templateId) {
  HMODULE library = ResourceModule();
  HRSRC found = library ? FindResourceA(library, MAKEINTRESOURCEA(templateId), RT_DIALOG) : nullptr;
  return found ? LockResource(LoadResource(library, found)) : nullptr;
}

INT_PTR CSavePositionDialog::DoModal() {
  const void *bytes = ResourceDialogTemplate(m_templateId);
  // Without a template no window is created, and the caller gets the same -1 with which a modal
  // dialog reports failure.
  if (!bytes) return -1;
  InitModalIndirect(bytes, m_pParentWnd);
  return CDialog::DoModal();
}

// Places the window before the base class goes on with the initialization. A window 300 wide and
// 120 high accepts a stored "10 20 310 140" but not "10 20 330 140", whose width is 320.
BOOL CSavePositionDialog::OnInitDialog() {
  RECT window;
  GetWindowRect(&window);
  if (m_key.empty()) {
    CenterWindowOnFrame(m_hWnd);
  } else {
    char text[kStoredPositionLength + 1] = {};
    // A missing key yields the empty default, which the parser refuses, so the window stays where
    // it is.
    GetProfileText(kSection, m_key.c_str(), "", text, sizeof text);
    RECT stored;
    // A stored size that differs belongs to another layout of the dialog:
    // the template's place is the better guess then.
    if (ParseStoredPosition(text, &stored) && stored.right - stored.left == window.right - window.left &&
        stored.bottom - stored.top == window.bottom - window.top)
      ::SetWindowPos(m_hWnd, nullptr, stored.left, stored.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return CDialog::OnInitDialog();
}

// Runs while the window still exists, so its rectangle can be read, and however the dialog ended:
// a cancelled dialog is remembered too.
void CSavePositionDialog::OnDestroy() {
  if (!m_key.empty()) {
    RECT window;
    GetWindowRect(&window);
    char text[64];
    std::snprintf(text, sizeof text, "%ld %ld %ld %ld", static_cast<long>(window.left), static_cast<long>(window.top),
                  static_cast<long>(window.right), static_cast<long>(window.bottom));
    WriteProfileText(kSection, m_key.c_str(), text);
  }
  // Hands the message on to the default handling, which must still see it.
  Default();
}
