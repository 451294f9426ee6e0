// The program's print dialogs as the tests install them in place of the
// database dialogs' own: the window layer's Print and Print Setup dialogs
// (which a test answers through its modal drivers), with the option box's
// state set by the test, remembering how each dialog was asked for.
#pragma once

#include <memory>
#include <string>

#include "platform/mfc/print_dialog.h"
#include "reports/program_print_dialogs.h"

class PrintDialogDouble : public IProgramPrintDialogs {
 public:
  PrintDialogDouble() : previous_(SetProgramPrintDialogs(this)) {}
  ~PrintDialogDouble() override { SetProgramPrintDialogs(previous_); }
  PrintDialogDouble(const PrintDialogDouble &) = delete;
  PrintDialogDouble &operator=(const PrintDialogDouble &) = delete;

  std::unique_ptr<CPrintDialog> Create(bool setupOnly, DWORD flags, HWND owner, const char *caption) override {
    ++made;
    madeSetupOnly = setupOnly;
    madeFlags = flags;
    madeCaption = caption ? caption : "<none>";
    auto dialog = std::make_unique<CPrintDialog>(setupOnly, flags);
    dialog->m_pd.hwndOwner = owner;
    return dialog;
  }
  bool Option(const CPrintDialog &) override { return option; }

  bool option = false;  // what the option box says after OK
  int made = 0;
  bool madeSetupOnly = false;
  DWORD madeFlags = 0;
  std::string madeCaption;

 private:
  IProgramPrintDialogs *previous_;
};
