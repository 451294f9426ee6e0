// The logon to the security database: the check the start-up makes of the
// database system (retried while it cannot be opened, a user logon when it
// asks for one) and the user logon dialog that makes a verified logon the
// session's. Without anyone to answer, the check says on the log what it
// would have asked and lets the start-up go on: tables the security
// database protects stay closed until a script logs on.
#pragma once

#include <string>

#include "data/engine/dbf_security_system.h"
#include "platform/engine/include/corda/records.h"
#include "platform/win32/user/user_types.h"
#include "platform/win32/user/window_procedure.h"

// The user logon dialog (template 1128): group, user name and password. OK
// checks the three against the security database; a logon that passes
// becomes the current session's and ends the dialog with IDOK, the third
// that fails ends it with IDCANCEL. In answer mode OK checks nothing: the
// texts are kept for the caller, who hands them to the engine.
class CUserLogonDialog {
 public:
  static constexpr int kTemplate = 1128;
  static constexpr int kGroupEdit = 201;
  static constexpr int kUserEdit = 203;
  static constexpr int kPasswordEdit = 205;
  static constexpr int kMostFailures = 3;

  // A dialog made while answering a message another thread sent only
  // answers: the check and the session's logon belong to the thread that
  // owns the session.
  explicit CUserLogonDialog(CDbSystem &system, bool answerMode = false)
      : m_system(system), m_answerMode(answerMode || InSendMessage()) {}
  ~CUserLogonDialog();
  // Centred over the main frame, owned by `owner`; IDOK, IDCANCEL, or -1
  // when the dialog could not be shown.
  INT_PTR DoModal(HWND owner);
  // The texts an answer-mode dialog ended with OK.
  const DbSystemUser &Answer() const { return m_answer; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog(HWND dialog);
  void OnOK(HWND dialog);

  CDbSystem &m_system;
  bool m_answerMode;
  int m_failures = 0;
  DbSystemUser m_answer{};
};

// The start-up check of the database system. While the security database
// exists but cannot be opened, asks whether to try again (No: false). When
// it asks for a logon, runs the logon dialog and answers whether it ended
// with OK. A missing security database passes. Without `canAsk` nothing is
// shown: each question becomes a line on the log and the check passes.
bool CheckDatabaseSystem(HWND owner, bool canAsk);

// The engine's request for a table-security logon: the logon dialog in
// answer mode over the focused form control's window (else the main
// frame). On OK the user name, group and password go into the request in
// the engine's character set; true then.
bool AnswerEngineLogonRequest(EngineLogon &request);
