// The application menu: the one menu tree that belongs to no form. Scripts
// make its root with the main frame's script object as the parent; the frame
// shows it while the active form has no menu of its own. Its items take
// command ids from a program-wide counter that never gives 2330, the command
// a form window keeps for its popup keys. The main frame is above this floor:
// the floor that shows it installs what the menus ask of it.
#pragma once

#include <cstdint>

#include "platform/mfc/supports.h"

class COrvikWinMenu;

class IApplicationFrame {
 public:
  // The application menu changed (or came, or went): the frame shows it
  // anew where it shows it.
  virtual void ApplicationMenuChanged() = 0;
  // The script object of the frame's active MDI child when that is a form;
  // null otherwise.
  virtual ISupports *ActiveFormObject() = 0;

 protected:
  ~IApplicationFrame() = default;
};

// Null until the form window's floor installs it.
void SetApplicationFrame(IApplicationFrame *frame);
IApplicationFrame *GetApplicationFrame();
// The main frame's script object, which the shell makes with the frame;
// null while there is none. Not counted here.
void SetMainFrameObject(ISupports *object);
ISupports *MainFrameObject();

// The root of the application menu; null for none.
COrvikWinMenu *ApplicationMenu();
void SetApplicationMenu(COrvikWinMenu *menu);
// The next command id of the application menu: 1 to 32765 round, never
// 2330 and never one a live item of the menu holds.
int32_t NextApplicationCommandId();
// An item of the application menu runs the command: its onClick, and
// OnSelection of the form that showed the menu (null: the frame's active
// form). False when no application menu exists.
bool RunGlobalMenuCommand(int32_t id, ISupports *form = nullptr);
