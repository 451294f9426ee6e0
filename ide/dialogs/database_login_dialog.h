// The login dialog of a database reached through an alias (template 1056):
// user name and password. OK opens the database with them; a login the
// server refuses shows the server's error and the dialog stays for another
// try, so the dialog ends only with the database open or given up.
#pragma once

#include <string>

#include "data/engine/database_login.h"
#include "platform/win32/user/user_types.h"
#include "platform/win32/user/window_procedure.h"

class COpenDatabase {
 public:
  static constexpr int kTemplate = 1056;
  static constexpr int kUserEdit = 201;
  static constexpr int kPasswordEdit = 202;
  static constexpr int kDatabaseLabel = 203;
  static constexpr size_t kTextLength = 31;

  COpenDatabase(const std::string &database, const std::string &user, const DatabaseLoginTry &tryOpen)
      : m_database(database), m_user(user), m_tryOpen(tryOpen) {}
  ~COpenDatabase();
  INT_PTR DoModal(HWND owner);
  // After OK: the login that opened the database, "user/password".
  const std::string &Login() const { return m_login; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog(HWND dialog);
  void OnOK(HWND dialog);

  std::string m_database;
  std::string m_user;
  const DatabaseLoginTry &m_tryOpen;
  std::string m_login;
};

// The data layer's login prompt (SetDatabaseLoginPrompt): the dialog over
// the focused form control's window with the part of `defaultUser` before
// its first "/" in the user edit. True with the database open and `login`
// the login that opened it. Without a display it answers at once, as
// cancelled.
bool RunDatabaseLogin(const std::string &alias, const std::string &defaultUser, std::string &login,
                      const DatabaseLoginTry &tryOpen);
