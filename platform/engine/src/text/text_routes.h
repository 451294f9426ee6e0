// The operations text tables answer: the ordinal table sends creates and
// opens of the text driver, and every cursor operation on a text cursor,
// here; everything else goes on to what the table held before.
#pragma once

#include "platform/win32/kernel/module_exports.h"

// Points the table's entries of those ordinals at their routes.
void RouteTextTableOperations(ModuleOrdinalExport *table);
