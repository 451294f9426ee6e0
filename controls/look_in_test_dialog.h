// A modal dialog of the tests that carries the look-in controls over a
// template of bytes: the controls take the combo and the browse button when
// the dialog starts, and a cancelled dialog goes back to where it began.
#pragma once

#include "controls/look_in_controls.h"
#include "platform/mfc/dialog.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"

class LookInTestDialog : public CDialog, public CDirectoryAndDatabaseControls {
 public:
  struct Lists {
    bool directories = true;
    bool databases = true;
  };
  LookInTestDialog(const TemplateBytes &bytes, Lists lists) : bytes_(bytes) {
    showDirectories = lists.directories;
    databasesEnabled = showDatabases = lists.databases;
  }
  INT_PTR DoModal() override {
    InitModalIndirect(bytes_.data(), nullptr);
    return CDialog::DoModal();
  }
  BOOL OnInitDialog() override {
    SubclassControls(*this);
    return CDialog::OnInitDialog();
  }
  void OnCancel() override {
    RestoreOriginalLocation();
    CDialog::OnCancel();
  }

 private:
  const TemplateBytes &bytes_;
};
