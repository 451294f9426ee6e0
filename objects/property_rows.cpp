// Shared property rows.
#include "objects/property_rows.h"

#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "objects/property_ids.h"

// Defines the read-only text row whose getter is IBDispatch::GetClassName; its identifier, 0, is
// its table position.
PropertyDescriptor ClassNameRow = PlainPropertyRow(kPropIdClassName, "className", kPropTypeText, kPropReadOnly,
                                                   IID_IBDispatch, Accessor<&IBDispatch::GetClassName>, 3);
