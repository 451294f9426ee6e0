// What a control asks of the form that shows it beyond its place in the
// container: the form's ready state around a message, the binding of the
// form to the work areas its controls show, and the record lock before a
// table-linked value changes. The form window implements it.
#pragma once

#include <cstdint>

#include "platform/mfc/supports.h"
#include "platform/win32/types.h"

class COrvikPanelObject;
class COrvikWinMenu;

class IFormServices {
 public:
  // Sets the ready state; answers the state before.
  virtual bool SetReady(bool ready) = 0;
  virtual bool HasFormWindow() = 0;
  // The form window as an object, for the interfaces it answers.
  virtual ISupports *FormWindowObject() = 0;
  // Whether a served form shows its controls (its serverEcho).
  virtual bool EchoesServedControls() = 0;
  // The control that takes the focus once the form has a window.
  virtual void SetPendingFocus(COrvikPanelObject *control) = 0;
  // The form's record of its most recently placed control.
  virtual void SetFirstControl(COrvikPanelObject *control) = 0;
  // The form window's own rectangle in pixels.
  virtual RECT FormWindowRect() = 0;
  // Enters the form in the table-window list of the work area.
  virtual void BindToWorkArea(uint16_t workArea) = 0;
  // Whether the control's linked value may change now: the records of the
  // work areas the form's controls show are locked. With `report` a
  // record that changed meanwhile is reported; `resultWhenChanged` is
  // inverted into the answer when one did.
  virtual bool LockLinkedRecord(COrvikPanelObject &control, bool report, bool resultWhenChanged) = 0;

  // The root of the form's menu tree; null for none.
  virtual COrvikWinMenu *RootMenu() = 0;
  virtual void SetRootMenu(COrvikWinMenu *menu) = 0;
  // Builds the form's window menu again from the tree (nothing while the
  // form has no window).
  virtual void RefreshMenu() = 0;
  // Takes the window menu off the form's window.
  virtual void RemoveMenu() = 0;
  // The menu is going: the form's references to it are dropped.
  virtual void ForgetMenuBarItem(COrvikWinMenu *menu) = 0;
  // The next command id for an item: 1 to 32765 round, skipping ids that
  // live items hold.
  virtual int32_t NextMenuCommandId() = 0;
  // A command of the form's menus first runs the edit operation its menu
  // bar names for that item on the current control.
  virtual void RunEditMenuCommand(int32_t id) = 0;

 protected:
  ~IFormServices() = default;
};
