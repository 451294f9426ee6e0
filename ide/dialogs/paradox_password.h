// The Paradox password prompt (template 1061): asked when the engine
// refuses a Paradox table for want of its password. The caller adds what
// was typed to the session and tries again; the prompt keeps nothing.
#pragma once

#include "platform/win32/user/user_types.h"
#include "platform/win32/user/window_procedure.h"

class CParadoxPassword {
 public:
  static constexpr int kTemplate = 1061;
  static constexpr int kPasswordEdit = 100;
  static constexpr size_t kPasswordLength = 31;

  // `password` is the caller's buffer of at least 32 bytes; `table` names
  // the table in the caption (empty: none).
  CParadoxPassword(char *password, const char *table) : m_password(password), m_table(table) {}
  INT_PTR DoModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog(HWND dialog);

  char *m_password;
  const char *m_table;
};

// The prompt the data layer calls (SetParadoxPasswordPrompt): the buffer is
// emptied, then filled on OK; true when a password was typed. Without a
// display the prompt answers at once as cancelled.
bool PromptParadoxPasswordDialog(char *password, const char *table);
