// The program's font dialog: the class library's over its own template
// (1120), which the font builders of the form designer and inspector use to
// ask for a font description, its size and, when they have one, its colour.
#pragma once

#include "platform/mfc/font_dialog.h"

class COrvikFontDialog : public CFontDialog {
 public:
  // The title replaces the template's when not empty; without a colour the
  // colour label and combo are hidden.
  COrvikFontDialog(const LOGFONTA *initial, DWORD flags, CWnd *parent, const char *title, bool showColor);

  BOOL OnInitDialog() override;
  DWORD GetHelpId() override;

 protected:
  void OnHelpButton();
  DECLARE_MESSAGE_MAP()

 private:
  CString m_title;
  bool m_showColor;
};

// Runs the font dialog modally; true when the user confirmed. The dialog
// starts from the description unless keepDescription is set, at 10 points,
// with the colour when one is given (the colour controls are shown only
// then). On OK the description takes the font chosen, pointSize its size in
// whole points (10.5 gives 10) and *color its colour. Whatever the dialog
// does to the data sessions, the session current before it is current after.
bool ShowFontDialog(LOGFONTA &font, const char *title, int &pointSize, COLORREF *color, CWnd *parent,
                    bool keepDescription);
