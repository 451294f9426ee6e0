// The look-in controls with the tables of the chosen place beside them, for
// the experts that build forms and reports: the SQL and query files of the
// directory and the tables of the current database, and the buttons that
// follow whether one is selected.
#pragma once

#include <string>

class ISupports;

#include "controls/field_list_box.h"
#include "controls/look_in_controls.h"

class CTableAndSQLControls : public CDirectoryAndDatabaseControls {
 public:
  static constexpr UINT kTableList = 2020;
  static constexpr UINT kOpenButton = 2010;
  static constexpr UINT kOtherButton = 2011;

  // The look-in controls, then the table list, filled.
  void SubclassControls(CDialog &dialog);
  void UnsubclassControls();
  // The look-in choice applied, or a directory browsed for; on success the
  // table list is filled again.
  bool OnLookInChanged(CDialog &dialog);
  bool OnBrowse(CDialog &dialog);
  void FillTables(CDialog &dialog);
  // The selected table; a file of the directory (and an SQL or query file
  // anywhere) with the current directory before it. False when none is
  // selected.
  bool GetSelectedTable(std::string &name);
  // The owner's query over the table: ":database:table" when the look-in
  // entry is a database, else the table name as it stands. What fails is
  // raised.
  void BuildTableReference(const std::string &tableName, ISupports *owner, ISupports *&query, ISupports *&rowset);
  // The owner's queries and other databases replaced by a query over the
  // selected table. `tableChosen` tells whether a table was selected; a
  // failure is shown over the dialog and answers false.
  bool CreateQueryForSelection(int &tableChosen, ISupports *owner, ISupports *&query, ISupports *&rowset);
  // Open (2010) is the default and enabled only while a table is selected;
  // the browse button is the default otherwise.
  void UpdateTableButtons(CDialog &dialog);

  CTListBox tableList;
  // The reference and database of the last query made for the selection.
  std::string chosenTable;
  std::string chosenDatabase;
};
