// The program's own message box: up to three command buttons with glyphs,
// an icon, a help button when a help file is named, and a size that follows
// the text. It runs through the error presenter this floor installs where
// windows are shown; a server agent and a run without a display keep
// foundation's answers.
#pragma once

#include <string>

#include "controls/glyph_button.h"
#include "controls/save_position_dialog.h"
#include "foundation/window_error_presenter.h"

class COrvikMessageBox;

// A command button or the icon of the box. It asks for the Esc key, so that
// Esc answers what the box's button set says even while a button has the
// focus.
class CMessageBoxButton : public CGlyphButton {
 public:
  CMessageBoxButton(COrvikMessageBox &box) : m_box(box) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  COrvikMessageBox &m_box;
};

class COrvikMessageBox : public CSavePositionDialog {
 public:
  static constexpr UINT kTemplate = 1092;
  static constexpr int kFirstButton = 200;
  static constexpr int kIconItem = 203;
  static constexpr int kTextItem = 204;
  // Posted at the end of the initialisation: the default button of the
  // style takes the focus.
  static constexpr UINT kApplyDefaultMessage = 5084;
  // The value of the help button, which opens help and keeps the box.
  static constexpr int kHelpValue = 205;
  // The narrowest button row, and the text's margins round it.
  static constexpr int kLeastRowWidth = 225;

  COrvikMessageBox(CWnd *owner, const std::string &text, const std::string &caption, UINT style,
                   const std::string &helpFile, DWORD helpId);
  ~COrvikMessageBox() override;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  // Esc from a button: the cancel value ends the box, unless the set has
  // none.
  void OnEscape();

  int ButtonCount() const { return m_buttonCount; }
  int CancelValue() const { return m_cancelValue; }
  int MeasuredTextWidth() const { return m_textWidth; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void SetUpButtons();
  void SetUpIcon();
  void LayOut();
  void ApplyDefaultButton();

  CMessageBoxButton m_buttons[4];
  std::string m_text;
  std::string m_caption;
  UINT m_style;
  std::string m_helpFile;
  DWORD m_helpId;
  int m_values[3] = {0, 0, 0};
  int m_buttonCount = 1;
  int m_textWidth = 0;
  bool m_iconShown = false;
  HBITMAP m_bitmaps[4] = {nullptr, nullptr, nullptr, nullptr};
  int m_cancelValue = 1;
};

// Runs the box over the owner (null: the focused form control's window).
// Only one box runs at a time: a call while one is open shows nothing and
// answers 0. In a process nobody answers (non-interactive mode) the box is
// logged and answers what Esc would, or its default button.
int RunOrvikMessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style,
                       const std::string &helpFile, DWORD helpId);
// Whether a box is open now.
bool IsOrvikMessageBoxOpen();

// The error presenter where windows are shown: the run time's error and
// retry dialogs as foundation runs them, and the program's own message box.
class MessageBoxPresenter : public WindowErrorPresenter {
 public:
  int MessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style,
                 const std::string &helpFile, DWORD helpContext) override;
};
