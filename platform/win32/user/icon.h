// Icons from a module's resources. The picture itself is a drawing-layer
// icon (CreateIconFromResourceEx); loaded icons are shared, so loading the
// same icon again gives the same handle while it lives.
#pragma once

#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/user_types.h"

// ---- LoadIconA ----
// The image of the module's RT_GROUP_ICON nearest SM_CXICON. With a NULL
// instance, the system's own icons that message boxes show (IDI_HAND,
// IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK), drawn by this layer; any
// other system icon fails with ERROR_RESOURCE_NAME_NOT_FOUND.
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);

#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_ERROR IDI_HAND
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_INFORMATION IDI_ASTERISK
