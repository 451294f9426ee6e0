// What a control's window asks of the form window that holds it: the
// window its controls are children of, the current control, the background
// brush, the status line and the form's own handling of Enter, Esc and
// help. The form window installs it on its container; a container without
// windows answers none.
#pragma once

#include "platform/win32/types.h"
#include "platform/win32/user/user_types.h"

class COrvikPanelObject;

class IControlWindowHost {
 public:
  // The window the control windows are children of; null while none exists.
  virtual HWND GetOwnerWnd() = 0;
  // The form's current control; null when none has had the focus.
  virtual COrvikPanelObject *GetCurrentControl() = 0;
  virtual void SetCurrentControl(HWND window) = 0;
  virtual HBRUSH GetBackgroundBrush() = 0;
  // The text on the form's status line.
  virtual void ShowStatusLine(const char *text) = 0;
  // Enter in a control (after the control's own handling).
  virtual void OnControlEnter(COrvikPanelObject &control) = 0;
  virtual void CloseOnEscape() = 0;
  // The form's help, when neither the control nor the form has a handler.
  virtual void FormHelp() = 0;
  // The form's help file and status text (empty: none).
  virtual const char *FormHelpFile() = 0;
  virtual const char *FormStatusText() = 0;
  // The state bit the form window clears while a control window is remade;
  // answers the bit before.
  virtual bool SetReadyBit(bool on) = 0;
  // The design surface shows the control's eight sizing handles (form
  // window coordinates, top-left to bottom-right) while it is the one
  // selected control; a form that is not designed shows none.
  virtual void ShowDesignHandles(COrvikPanelObject &control, const RECT *handles) = 0;

 protected:
  ~IControlWindowHost() = default;
};

// Registers the window class of a kind of control once (later calls find
// it registered); answers the class name.
const char *RegisterControlWindowClass(const char *name, UINT style, WNDPROC procedure, LPCSTR cursor);

// The procedure every control window is subclassed with.
LRESULT CALLBACK ControlWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The run time's Enter setting: on, Enter is an ordinary key in every
// control; off, it moves on like Tab except in push buttons.
void SetControlEnterKeyOrdinary(bool on);
// Forgets the last position OnMouseMove reported (a run's start).
void ResetControlMousePosition();
// A child's notification (WM_COMMAND) handed to the control whose window
// sent it; false when the sender is no control's window.
bool ReflectControlNotification(WPARAM wParam, LPARAM lParam);
