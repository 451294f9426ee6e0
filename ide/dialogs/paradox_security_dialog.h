// The master passwords of Paradox tables: the table-security dialog lists
// the Paradox tables of the current directory or database (page 1123 over
// the common part 1121, without tabs), and the password dialog (template
// 1144) sets, changes or removes the password of the table chosen there.
#pragma once

#include <string>

#include "controls/look_in_controls.h"
#include "controls/paged_dialog.h"
#include "data/access/database_object.h"
#include "platform/win32/user/user_types.h"
#include "platform/win32/user/window_procedure.h"

class CSetPdoxPasswordDialog {
 public:
  static constexpr int kTemplate = 1144;
  static constexpr int kPassword = 100, kRetyped = 102, kRemove = 103;
  static constexpr size_t kPasswordLength = 31;

  CSetPdoxPasswordDialog(ISecurity &security, const std::string &table, const TablePasswordCheck &state)
      : m_security(security), m_table(table), m_state(state) {}
  INT_PTR DoModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog(HWND dialog);
  void OnPasswordChange(HWND dialog);
  void OnOK(HWND dialog);
  void Change(HWND dialog, const std::string &password);

  ISecurity &m_security;
  std::string m_table;
  TablePasswordCheck m_state;
};

class CParadoxSecurityDialog : public CPagedDialog, public CDirectoryAndDatabaseControls {
 public:
  static constexpr UINT kPage = 1123, kCommonPart = 1121;
  static constexpr int kTabs = 200, kLookInLabel = 208, kTables = 217, kPasswordButton = 218;

  // `database` is the current database object, which answers ISecurity
  // and IDatabase.
  CParadoxSecurityDialog(ISupports *database, CWnd *parent);

  BOOL OnInitDialog() override;
  void OnCancel() override;
  DWORD GetHelpId() override { return 1498; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void FillTables();
  void ChangeSelectedTable();
  bool CheckTable(ISecurity &security, const std::string &name, TablePasswordCheck &state);
  void ShowPendingError();

  ISupports *m_database;
};

// The table-security dialog over the current database, owned by `owner`.
void RunParadoxSecurityDialog(HWND owner);
