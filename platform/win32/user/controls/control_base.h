// What the standard controls share: their state kept in the window's first
// extra slot (made at WM_NCCREATE, freed at WM_NCDESTROY), the font set by
// WM_SETFONT, the WM_COMMAND notices to the parent, the WM_CTLCOLOR* question
// with its default answer, and the registration of the system classes.
#pragma once

#include <string>

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/user_types.h"

// Every control's state starts with this.
struct ControlBase {
  virtual ~ControlBase() = default;
  HFONT font = nullptr;  // NULL: the system font
};

// The control's state, or null before WM_NCCREATE and after WM_NCDESTROY.
ControlBase *ControlStateOf(HWND hwnd);
template <class State>
State *StateOf(HWND hwnd) {
  return static_cast<State *>(ControlStateOf(hwnd));
}

// Runs a control procedure's life-cycle part: `make` builds the state at
// WM_NCCREATE; WM_NCDESTROY frees it; WM_SETFONT and WM_GETFONT keep the
// font (redrawing when asked). Answers true with `result` set when the
// message needs nothing more; after WM_NCDESTROY the state is gone and the
// procedure passes the message on to DefWindowProcA.
template <class State>
bool HandleControlLife(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);
void AttachControlState(HWND hwnd, ControlBase *state);
void DetachControlState(HWND hwnd);
bool HandleFontMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);

template <class State>
bool HandleControlLife(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  if (message == WM_NCCREATE) AttachControlState(hwnd, new State);
  if (message == WM_NCDESTROY) {
    DetachControlState(hwnd);
    return false;
  }
  return HandleFontMessage(hwnd, message, wParam, lParam, result);
}

bool HasStyle(HWND hwnd, DWORD bits);
DWORD StyleOf(HWND hwnd);
std::string WindowTextOf(HWND hwnd);

// WM_COMMAND with the control's id and `code` to its parent.
void NotifyParent(HWND control, int code);
// Asks the parent for the colours with a WM_CTLCOLOR* message (the default
// answer when it has none or answers 0) and sets them on the DC; returns the
// background brush.
HBRUSH ControlColors(HWND control, HDC dc, UINT ctlColorMessage);
// DefWindowProcA's answer to WM_CTLCOLOR*: window colours for edits and list
// boxes, button-face colours for the rest.
LRESULT DefaultControlColor(UINT ctlColorMessage, HDC dc);

// The control's font selected into a DC for the life of the scope.
class ControlFontScope {
 public:
  ControlFontScope(HWND control, HDC dc);
  ~ControlFontScope();
  ControlFontScope(const ControlFontScope &) = delete;
  ControlFontScope &operator=(const ControlFontScope &) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};
// The height of a line of text in the control's font.
int ControlLineHeight(HWND control);

// A control's caption drawn transparently in the DC's text colour, or, for
// a disabled control, embossed as the classic look shows it: the highlight
// colour one pixel down and right, the shadow colour over it.
void DrawControlText(HWND control, HDC dc, const std::string &text, RECT area, UINT format);

// The lower-case letter a caption's single '&' marks (a mnemonic), or 0.
char MnemonicOf(const std::string &caption);

// Registers BUTTON, STATIC, EDIT, LISTBOX, COMBOBOX, the combo box's drop
// list, the dialog class and the glyph button as global classes of the
// system, once; class lookups call it before they look.
void RegisterStandardControlClasses();

// The procedures, for superclassing and for the dialog manager's questions.
LRESULT CALLBACK ButtonWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK GlyphButtonWndProc(HWND, UINT, WPARAM, LPARAM);
