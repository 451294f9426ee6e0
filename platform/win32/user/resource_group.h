// Choosing one picture of an icon or cursor group resource (RT_GROUP_ICON,
// RT_GROUP_CURSOR): the entry nearest the wanted size, the deepest colour
// among equals, and the bytes of its image resource.
#pragma once

#include "platform/win32/kernel/resource.h"

struct GroupImage {
  const BYTE *bytes = nullptr;
  DWORD size = 0;
  HRSRC resource = nullptr;  // the image resource, for sharing loaded pictures
};

// False, with the last error set (ERROR_RESOURCE_NAME_NOT_FOUND or
// ERROR_INVALID_DATA), when the group or its chosen image is missing or
// broken.
bool FindGroupImage(HINSTANCE module, LPCSTR name, bool cursor, int wantedSize, GroupImage &image);
