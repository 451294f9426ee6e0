// A designer's object holding queries (a report) has their rowsets show a
// blank row while they stand past the end of their sets, so that what is
// laid out over an empty set reads blanks instead of failing.
#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "foundation/interface_ids.h"
#include "objects/child_objects.h"
#include "platform/mfc/supports.h"
#include "server/form_design_window.h"

void CDefFormWind::ActivateChildQueries(ISupports *object) {
  for (ISupports *query : CollectChildObjectsByClass(object, "Query")) {
    auto *props = GetInterfaceAs<IQueryProps>(query, IID_IQueryProps);
    ISupports *rowset = props ? props->Rowset() : nullptr;
    auto *activate = rowset ? GetInterfaceAs<IRowSetActivate>(rowset, IID_IRowSetActivate) : nullptr;
    if (activate) activate->SetBlankRowMode(true);
  }
}
