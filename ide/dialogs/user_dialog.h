// One user of the security database (template 1125): a new user, or the
// full name, level and password of an existing one. The store keeps only
// password verifiers, so a modified user's password edit starts empty and
// an empty one keeps the password the user has.
#pragma once

#include "data/engine/dbf_security_system.h"
#include "platform/win32/user/user_types.h"
#include "platform/win32/user/window_procedure.h"

class CUserDialog {
 public:
  static constexpr int kTemplate = 1125;
  static constexpr int kFullName = 203;
  static constexpr int kPassword = 204;
  static constexpr int kLevel = 205;
  static constexpr int kGroupLabel = 206;
  static constexpr int kUserLabel = 207;
  static constexpr int kGroup = 211;
  static constexpr int kUser = 221;

  enum Mode { kNew, kModify };

  // `user` is the record the dialog fills; OK leaves it holding what was
  // written, its password wiped.
  CUserDialog(CDbSystem &system, Mode mode, DbSystemUser &user) : m_system(system), m_mode(mode), m_user(user) {}
  INT_PTR DoModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  BOOL OnInitDialog(HWND dialog);
  void OnOK(HWND dialog);

  CDbSystem &m_system;
  Mode m_mode;
  DbSystemUser &m_user;
};
