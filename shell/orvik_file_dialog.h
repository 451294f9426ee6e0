// The program's open and save dialog: a hook on the window layer's file
// dialog that adds the look-in list of the session's database aliases, a
// table list that takes the file list's place while an alias is chosen
// (database mode), the two action buttons of the chosen file type, and its
// own checks when OK is pressed (a missing file, a file or table to be
// replaced, a table that cannot be opened or named).
#pragma once

#include <memory>
#include <string>

#include "foundation/open_table_request.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/list_ctrl.h"
#include "shell/file_dialog_look_in.h"

struct IDatabase;

// What ShowFileDialog hands the dialog beside the class library's block.
struct FileDialogRequest {
  bool open = true;
  bool otherQuestion = false;    // overwrite question 32185
  bool askBeforeReplacing = true;  // with safety on, before an existing file is replaced
  int *actionOut = nullptr;      // null: no action buttons
  int helpContext = -1;
  std::string name;              // the name computed for the name box
};

class COrvikFileDialog : public CFileDialog {
 public:
  COrvikFileDialog(const FileDialogRequest &request, OpenTableRequest &result, const char *defaultExtension,
                   DWORD flags, const char *filter, CWnd *parent, std::unique_ptr<IFileDialogLookIn> lookIn);
  ~COrvikFileDialog() override;

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  DWORD GetHelpId() override;

  // Puts the filter's pattern into the name box and lists it, takes the
  // type's default extension and shows its action buttons.
  void ApplyFilter(int position);
  // Applies the look-in selection and switches to file or database mode.
  void RefreshLookIn();
  void StoreAction(const std::string &path);
  bool AcceptTable(const std::string &name);

 protected:
  BOOL OnFileNameOK() override;
  void OnTypeChange() override;
  void OnFolderChange() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The Help button opens the dialog's help topic.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  class CSystemDialogHook;
  friend class CSystemDialogHook;

  HWND SystemDialog() const;
  HWND SystemItem(int id) const;
  std::string NameBoxText() const;
  void SetNameBoxText(const std::string &text);
  int SelectedFilter() const;
  std::string FilterDescription(int position) const;
  int FilterType(int position) const;
  void EnterDatabaseMode(const std::string &pattern);
  void EnterFileMode();
  void CreateTableList();
  void FillTableList(const std::string &pattern);
  bool CheckTableName();
  void CopySelectedTable();
  int TableTypeInDatabaseMode() const;
  void ShowActionButtons(int type);

  FileDialogRequest m_request;
  OpenTableRequest &m_result;
  std::unique_ptr<IFileDialogLookIn> m_lookIn;
  std::unique_ptr<CSystemDialogHook> m_systemHook;
  CListCtrl m_tableList;
  HIMAGELIST m_tablePictures = nullptr;
  int m_filterMemory = -1;
  bool m_databaseMode = false;
};
