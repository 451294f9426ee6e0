// The run time's small prompts: the console's "more" pause when the screen
// is full, and the property inspector's new-property dialog.
#pragma once

#include <string>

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
