// Collecting an object's children by class: a walk over its members with
// the member cursor every inspector uses.
#include "objects/child_objects.h"

#include <strings.h>

#include <algorithm>

#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/var.h"
#include "objects/enum_props.h"
#include "platform/mfc/supports.h"

std::vector<ISupports *> CollectChildObjectsByClass(ISupports *object, const std::string &className) {
  std::vector<ISupports *> children;
  auto *dispatch = object ? GetInterfaceAs<IBDispatch>(object, IID_IBDispatch) : nullptr;
  if (!dispatch) return children;
  ISupports *enumerator = dispatch->NewEnumerator();
  IEnumProps *members = GetInterfaceAs<IEnumProps>(enumerator, IID_IEnumProps);
  CVar cell;
  CVar::Init(cell);
  for (members->GoFirst(); !members->AtEnd(); members->Skip(1)) {
    members->GetValue(cell);
    ISupports *child = cell.tag == TAG_OBJECT ? CVar::GetObject(cell) : nullptr;
    auto *childDispatch = child ? GetInterfaceAs<IBDispatch>(child, IID_IBDispatch) : nullptr;
    const char *name = childDispatch ? childDispatch->GetClassName() : nullptr;
    if (name && strcasecmp(name, className.c_str()) == 0 &&
        std::find(children.begin(), children.end(), child) == children.end())
      children.push_back(child);
  }
  CVar::Release(cell);
  enumerator->Release();
  return children;
}
