// Finds the form that `this` refers to for the error dialog's end of a run:
// only a form itself, never the form of a control whose code failed, so that
// a control's error leaves its form standing.
#include "server/form_error_close.h"

#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/var.h"
#include "platform/mfc/supports.h"
#include "script/compiler/variable_area.h"
#include "server/form_window.h"

int32_t CloseFormOfThisAfterError() {
  CVar *thisCell = NameVariable(ThisNameId());
  if (!thisCell || thisCell->tag != TAG_OBJECT || thisCell->w12.obj.member) return 0;
  CDefWind *form = GetInterfaceAs<CDefWind>(thisCell->w0.object, IID_CDefWind);
  return form ? form->CloseFormAfterError() : 0;
}
