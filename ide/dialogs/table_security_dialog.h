// The rights of one Koral table (template 1126): the group that owns it, the
// levels needed to read, update, extend and delete it, and for every field a
// choice at each of the eight access levels (full, read-only, none). OK
// writes them with the administrator's access; a table not yet protected is
// encrypted with them in the same step.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "data/access/koral_table_rights.h"
#include "data/engine/dbf_security_system.h"
#include "platform/win32/user/user_types.h"
#include "platform/win32/user/window_procedure.h"

class CTableSecurityDialog {
 public:
  static constexpr int kTemplate = 1126;
  static constexpr int kGroup = 201;
  static constexpr int kRead = 202, kUpdate = 203, kExtend = 204, kDelete = 205;
  static constexpr int kFields = 206;
  static constexpr int kFirstChoice = 207;  // 207 + 3 * level + choice
  static constexpr int kChoices = 3;

  // `table` is the table's full file name; `groups` the groups of the users
  // in the order the user list shows them.
  CTableSecurityDialog(CDbSystem &system, const std::string &table, const std::vector<std::string> &groups);
  // -1 when the table's header cannot be read.
  INT_PTR DoModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog(HWND dialog);
  void OnOK(HWND dialog);
  void ShowRow(HWND dialog);
  int SelectedField(HWND dialog) const;

  CDbSystem &m_system;
  std::string m_table;
  std::vector<std::string> m_groups;
  CKoralTableRights m_rights;
  std::vector<KoralHeaderField> m_fields;
  // A choice (KoralFieldRight) per field and access level.
  std::vector<std::array<int, CKoralTableRights::kLevels>> m_matrix;
};
