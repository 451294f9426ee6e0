// Shared property rows.
#include "objects/property_rows.h"

#include "objects/dispatch.h"
#include "objects/interface_ids.h"
#include "objects/property_ids.h"

PropertyDescriptor ClassNameRow = PlainPropertyRow(kPropIdClassName, "className", kPropTypeText, kPropReadOnly,
                                                   IID_IBDispatch, Accessor<&IBDispatch::GetClassName>, 3);
