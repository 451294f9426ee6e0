// The form window floor's start-up.
#include "server/server_install.h"

#include <cstdio>
#include <strings.h>

#include "data/engine/table_windows.h"
#include "forms/companion.h"
#include "forms/control_args.h"
#include "forms/html_filing.h"
#include "forms/panel_aggregate.h"
#include "foundation/html_writer.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "script/vm/schedule_koral.h"
#include "server/form_design_window.h"
#include "server/form_window.h"
#include "server/html_fragments.h"
#include "server/html_writer.h"
#include "server/image_requests.h"
#include "server/server_requests.h"
#include "server/table_list.h"

// Connects the form layer to the rest of the program through hooks, then reports control classes
// that failed to register. The hooks let lower layers reach table windows, page filing and forms
// by name without depending on this one. The flags declared here are set in the modules of their
// classes and only read here.
extern const bool formClassRegistered;
extern const bool htmlTextClassRegistered;
extern const bool textAreaClassRegistered;
extern const bool entryFieldClassRegistered;
extern const bool selectClassRegistered;
extern const bool listBoxClassRegistered;
extern const bool ruleClassRegistered;
extern const bool imageClassRegistered;
extern const bool appletClassesRegistered;
extern const bool buttonClassRegistered;
extern const bool checkBoxClassRegistered;
extern const bool radioClassRegistered;
extern const bool pageControlClassesRegistered;
extern const bool pageDialogsRegistered;
extern const bool menuClassRegistered;

// The form tests call this before each test, so it can run many times in one process and every
// step has to bear repeating.
void InstallFormServices() {
  SetTableWindows(&GetTableList());
  SetTaskEndHook(&FlushRowNoticesOfTask);
  InstallApplicationMenuFrame();
  InstallCompanionIconMaker();
  InstallControlRelinker();
  InstallWorkspaceFormPlacement();
  // Makes the request handler the current HTML writer. A caller that wants another writer must set
  // it after this function returns.
  InstallServerRequests();
  // Static because only its address is handed on: the object must outlive this call, and repeated
  // calls reuse the same one.
  static CHtmlFragments fragments(GetPageWriter());
  SetHtmlFiling(&fragments);
  // A name reaches only a form of the browser session being served.
  SetFormByNameFinder([](const char *name) -> IControlContainer * {
    // Read at every look-up, as the served session changes from request to request. The request
    // handler answers -1 when none is being dispatched.
    const int32_t servedSession = GetHtmlWriter().GetSessionId();
    for (int32_t i = 0; i < FormWindowCount(); ++i) {
      // Unnamed forms, with a name id below 1, are passed over before their name text is asked
      // for. Names compare without regard to case, and the first match in window order wins.
      CDefWind *form = GetFormWindowAt(i);
      if (form->NameId() >= 1 && form->ServedSessionId() == servedSession &&
          strcasecmp(NameText(form->NameId()), name) == 0)
        // The container the form hands its controls (a workspace form's
        // view), as a form given by object does.
        return static_cast<IControlContainer *>(form->GetInterface(IID_IControlContainer));
    }
    // No form of this session has the name, even if another session's form does.
    return nullptr;
  });
  // Naming the class's record keeps its module, whose registration made it.
  if (!formClassRegistered) std::fputs("The Form class could not be registered.\n", stderr);
  if (!htmlTextClassRegistered) std::fputs("The HTML class could not be registered.\n", stderr);
  InstallHtmlImages();
  // A failed registration is only reported on standard error and start-up goes on. One message
  // covers the whole group, so it does not tell which class failed.
  if (!listBoxClassRegistered || !ruleClassRegistered || !imageClassRegistered || !appletClassesRegistered)
    std::fputs("The list box, rule, image, applet or ActiveX class could not be registered.\n", stderr);
  if (!textAreaClassRegistered || !entryFieldClassRegistered || !selectClassRegistered)
    std::fputs("The text area, entry field or select class could not be registered.\n", stderr);
  if (!buttonClassRegistered || !checkBoxClassRegistered || !radioClassRegistered || !pageControlClassesRegistered ||
      !pageDialogsRegistered)
    std::fputs("The button, check box, radio, reset, password or hidden class, or alert and confirm, could not be "
               "registered.\n", stderr);
  if (!menuClassRegistered) std::fputs("The Menu class could not be registered.\n", stderr);
}
