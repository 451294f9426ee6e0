// The program-wide state of the application menu: the frame that shows it,
// its root and the counter of its command ids, and its commands.
#include "forms/application_menu.h"


#include "forms/menu.h"
#include "objects/event_firing.h"

namespace {

// The command id a form window keeps for its popup keys.
constexpr int32_t kReservedFormCommand = 2330;
// Ids come back in the 16-bit word of a command, clear of the system's
// own commands: they run round as a form's do.
constexpr int32_t kLastApplicationCommandId = 32765;

IApplicationFrame *applicationFrame = nullptr;
ISupports *mainFrameObject = nullptr;
COrvikWinMenu *applicationMenu = nullptr;
int32_t applicationCommandCounter = 0;

}  // namespace

void SetApplicationFrame(IApplicationFrame *frame) { applicationFrame = frame; }
IApplicationFrame *GetApplicationFrame() { return applicationFrame; }

void SetMainFrameObject(ISupports *object) { mainFrameObject = object; }
ISupports *MainFrameObject() { return mainFrameObject; }

COrvikWinMenu *ApplicationMenu() { return applicationMenu; }

void SetApplicationMenu(COrvikWinMenu *menu) {
  applicationMenu = menu;
  if (applicationFrame) applicationFrame->ApplicationMenuChanged();
}

int32_t NextApplicationCommandId() {
  // After the largest id the count starts at 1 again, passing over ids
  // that live items of the menu still hold (a menu holds far fewer).
  do {
    applicationCommandCounter =
        applicationCommandCounter >= kLastApplicationCommandId ? 1 : applicationCommandCounter + 1;
    if (applicationCommandCounter == kReservedFormCommand) ++applicationCommandCounter;
  } while (applicationMenu && COrvikWinMenu::HoldsCommand(*applicationMenu, applicationCommandCounter));
  return applicationCommandCounter;
}

bool RunGlobalMenuCommand(int32_t id, ISupports *form) {
  if (!applicationMenu) return false;
  COrvikWinMenu::DispatchCommand(*applicationMenu, id);
  if (!form && applicationFrame) form = applicationFrame->ActiveFormObject();
  if (form) FireOnSelection(form, static_cast<int16_t>(id));
  return true;
}
