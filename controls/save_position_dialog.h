// Modal dialogs over templates of the resource library that remember where
// the user left them: one key per dialog in the settings section "Dialogs",
// holding the window's left, top, right and bottom in screen coordinates.
#pragma once

#include <string>

#include "platform/mfc/dialog.h"

class CSavePositionDialog : public CDialog {
 public:
  static constexpr const char *kSection = "Dialogs";

  // A null or empty key: the dialog is centred over the main frame and
  // remembers nothing.
  CSavePositionDialog(UINT templateId, const char *key, CWnd *parent);
  // Runs the template of the resource library; -1 when it has none.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;

  const std::string &Key() const { return m_key; }

 protected:
  void OnDestroy();

  UINT m_templateId;
  std::string m_key;

  DECLARE_MESSAGE_MAP()
};

// The bytes of a dialog template of the resource library; null when it has
// none.
const void *ResourceDialogTemplate(UINT templateId);

// The four numbers of a stored position: each a decimal number where a
// field starts, fields apart by blanks or tabs. False with fewer than four.
bool ParseStoredPosition(const std::string &text, RECT *position);
