// Icons from a module's resources. The picture itself is a drawing-layer
// icon (CreateIconFromResourceEx); loaded icons are shared, so loading the
// same icon again gives the same handle while it lives.
#pragma once

#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/user_types.h"

// ---- LoadIconA ----
// The image of the module's RT_GROUP_ICON nearest SM_CXICON. Differs from
// Windows for now: the system's own icons (IDI_, a NULL instance) do not
// exist and fail with ERROR_CALL_NOT_IMPLEMENTED.
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
