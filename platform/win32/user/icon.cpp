// Loading icons from group resources, shared per image resource.
#include "platform/win32/user/icon.h"

#include <map>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/resource_group.h"
#include "platform/win32/user/system_icons.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/window_thread.h"

// ---- LoadIconA ----
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  RequireWindowThread("LoadIconA");
  if (!hInstance) {
    // Standard icons are known by number only, so a string name leads to the same error as an
    // unknown number.
    HICON standard = IS_INTRESOURCE(lpIconName) ? StandardIcon(reinterpret_cast<ULONG_PTR>(lpIconName)) : nullptr;
    if (!standard) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return standard;
  }
  GroupImage image;
  if (!FindGroupImage(hInstance, lpIconName, false, GetSystemMetrics(SM_CXICON), image)) return nullptr;
  static std::map<HRSRC, HICON> loaded;
  // The first request for a resource adds a null entry, and the reference lets the new handle be
  // stored in place.
  HICON &icon = loaded[image.resource];
  // The cached handle may have been destroyed since, so it is reused only while it still names an
  // icon. A failed creation leaves null, and the next call tries again.
  if (icon && GetObjectType(reinterpret_cast<HGDIOBJ>(icon)) == OBJ_ICON) return icon;
  icon = CreateIconFromResourceEx(const_cast<BYTE *>(image.bytes), image.size, TRUE, 0x30000, 0, 0, 0);
  return icon;
}
