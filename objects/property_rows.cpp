// Shared property rows.
#include "objects/property_rows.h"

#include "objects/dispatch.h"
#include "objects/interface_ids.h"
#include "objects/property_ids.h"

PropertyDescriptor ClassNameRow = {kPropIdClassName, -1, "className", 3, kPropTypeText, kPropReadOnly,
                                   IID_IBDispatch, Accessor<&IBDispatch::GetClassName>, {}, 0, nullptr, nullptr, nullptr};
