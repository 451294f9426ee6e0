// A password as the user typed it into a masked edit, held in a buffer that
// wipes itself: the dialogs of this folder read every password through it,
// so none outlives the check it was typed for.
#pragma once

#include <string.h>

#include <cstddef>

#include "platform/win32/user/dialog/dialog.h"

class SecretText {
 public:
  // The edit's text; 64 bytes hold every password field (16 characters)
  // with room to see that a text is longer.
  SecretText(HWND dialog, int id) { GetDlgItemTextA(dialog, id, m_text, sizeof m_text); }
  ~SecretText() { explicit_bzero(m_text, sizeof m_text); }
  SecretText(const SecretText &) = delete;
  SecretText &operator=(const SecretText &) = delete;

  const char *c_str() const { return m_text; }
  size_t size() const { return strnlen(m_text, sizeof m_text); }
  bool empty() const { return m_text[0] == '\0'; }

 private:
  char m_text[64] = {};
};
