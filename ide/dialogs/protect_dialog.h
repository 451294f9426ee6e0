// PROTECT: the security administration of Koral tables, run once the
// administrator has logged on. Three pages: the users of the security
// database (new, modify, delete), the tables of the current directory or
// database with their rights, and whether the program asks for a logon
// when it starts. Everything is written the moment it is changed; the
// session's own logon is never touched.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/look_in_controls.h"
#include "controls/paged_dialog.h"
#include "data/engine/dbf_security_system.h"

class CProtectDialog : public CPagedDialog, public CDirectoryAndDatabaseControls {
 public:
  static constexpr UINT kFirstPage = 1122, kLastPage = 1124, kCommonPart = 1121;
  static constexpr int kTabs = 200;
  static constexpr int kUsers = 201;
  static constexpr int kGroupHeader = 206;
  static constexpr int kLookInLabel = 208;
  static constexpr int kNewUser = 212, kModifyUser = 213, kDeleteUser = 214;
  static constexpr int kTables = 217;
  static constexpr int kRights = 218;
  static constexpr int kLogonRequired = 224, kNoLogon = 225;
  enum Page { kUsersPage = 0, kTablesPage = 1, kLogonPage = 2 };

  // `system` has administrator access for the dialog's life.
  CProtectDialog(CDbSystem &system, CWnd *parent);

  BOOL OnInitDialog() override;
  void OnCancel() override;
  bool ShowPage(int page) override;
  DWORD GetHelpId() override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override;

 private:
  void FillUsers();
  void FillTables();
  void NewUser();
  void ModifyUser();
  void DeleteUser();
  void OpenTableRights();
  HWND Item(int id) const;
  int SelectedUser() const;

  CDbSystem &m_system;
  // The records the user list shows, as item data; the dialog owns them.
  std::vector<std::unique_ptr<DbSystemUser>> m_users;
};

// The protection object's protect operation: the administrator's logon,
// then the PROTECT dialog. Without a display nothing can be asked: run-time
// error 197.
void RunProtectDialog();
