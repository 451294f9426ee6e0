// The run time's small prompts: the console's "more" pause when the screen
// is full, the property inspector's new-property dialog, the choice of a
// binary field's kind and the choice of an alias to append to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/save_position_dialog.h"

// The pause of a full console screen. Without a display, or in a process
// that may not wait for anyone, the output simply goes on. OK goes on;
// anything else interrupts as the Esc key does: at the command level the
// command ends, in a program the interrupt dialog decides.
void RunMorePrompt();

// The "more" dialog (template 1041), remembered under [Dialogs] "More".
class CMoreDialog : public CSavePositionDialog {
 public:
  static constexpr UINT kTemplate = 1041;

  CMoreDialog() : CSavePositionDialog(kTemplate, "More", nullptr) {}
  BOOL OnInitDialog() override;
  void OnOK() override;
  // Set while the dialog runs; OK clears it.
  bool Stopped() const { return m_stop; }

 private:
  bool m_stop = false;
};

// A new property's name and value (template 1191), centred on the frame.
// OK takes both only when neither is empty; else it says so and the name
// field takes the focus again.
class CNewPropertyDialog : public CSavePositionDialog {
 public:
  static constexpr UINT kTemplate = 1191;
  static constexpr int kNameEdit = 2429;
  static constexpr int kValueEdit = 2430;

  CNewPropertyDialog(CWnd *inspector, std::string &name, std::string &value);
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  std::string &m_name;
  std::string &m_value;
};

// Which kind of binary field (template 1107): the first or the second
// choice, the first checked at start; each choice describes itself in the
// status bar while it has the focus.
class CBinaryTypeDialog : public CSavePositionDialog {
 public:
  static constexpr UINT kTemplate = 1107;
  static constexpr int kFirstChoice = 202;
  static constexpr int kSecondChoice = 203;

  explicit CBinaryTypeDialog(CWnd *parent) : CSavePositionDialog(kTemplate, nullptr, parent) {}
  BOOL OnInitDialog() override;
  // Ends with the checked choice's item number.
  void OnOK() override;
  DWORD GetHelpId() override { return 741; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// Runs the binary-kind choice: 1 for the first, 2 for the second, 0 when
// cancelled. The window that had the focus has it again afterwards.
int ChooseBinaryType(CWnd *parent);

// One entry of the alias choice: the name shown and the id it stands for.
struct AliasChoice {
  std::string name;
  int32_t id = 0;
};

// The alias to append to (template 1108): the entries by name, the first
// selected. OK needs a selected entry.
class CAppendToAlias : public CSavePositionDialog {
 public:
  static constexpr UINT kTemplate = 1108;
  static constexpr int kList = 201;

  CAppendToAlias(CWnd *parent, const std::vector<AliasChoice> &entries)
      : CSavePositionDialog(kTemplate, nullptr, parent), m_entries(entries) {}
  BOOL OnInitDialog() override;
  void OnOK() override;
  DWORD GetHelpId() override { return 943; }
  // The chosen entry's id, once OK ended the dialog.
  int32_t ChosenId() const { return m_chosen; }

 private:
  std::vector<AliasChoice> m_entries;
  int32_t m_chosen = 0;
};
