// The administrator's logon to the security database (template 1127), the
// first step of PROTECT: the password opens the security database with
// administrator access. Where there is no security database yet the
// password is asked a second time, in the confirmation mode of the same
// dialog, and creates one.
#pragma once

#include "data/engine/dbf_security_system.h"
#include "platform/win32/user/user_types.h"
#include "platform/win32/user/window_procedure.h"

class CLogonToProtectDialog {
 public:
  static constexpr int kTemplate = 1127;
  static constexpr int kPasswordEdit = 204;
  static constexpr int kRequest = 209;
  static constexpr int kMostFailures = 3;
  static constexpr size_t kPasswordLength = 16;

  enum Mode { kLogon = 0, kConfirmation = 1 };

  // A confirmation carries the password typed first; the caller keeps it
  // and wipes it.
  CLogonToProtectDialog(CDbSystem &system, Mode mode, const char *carried = nullptr)
      : m_system(system), m_mode(mode), m_carried(carried) {}
  // IDOK once the security database is open with administrator access.
  INT_PTR DoModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog(HWND dialog);
  void OnOK(HWND dialog);
  void LogOn(HWND dialog, const char *password);
  void Confirm(HWND dialog, const char *password);

  CDbSystem &m_system;
  Mode m_mode;
  const char *m_carried;
  int m_failures = 0;
};
