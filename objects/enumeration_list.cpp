// Enumeration lists read from the resource library's data resources.
#include "objects/enumeration_list.h"

#include "foundation/resource_library.h"
#include "platform/win32/kernel/resource.h"

#include <cstring>

namespace {
// The list's data and its size in bytes; null when there is none.
const char *FindList(uint32_t id, DWORD *size) {
  *size = 0;
  if (id == 0 || id > 0xFFFF) return nullptr;
  HMODULE module = ResourceModule();
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_RCDATA);
  if (!found) return nullptr;
  *size = SizeofResource(module, found);
  return static_cast<const char *>(LockResource(LoadResource(module, found)));
}
}  // namespace

const char *LoadEnumerationList(uint32_t id) {
  DWORD size;
  return FindList(id, &size);
}

int CountEnumerationChoices(uint32_t id) {
  DWORD size;
  const char *choice = FindList(id, &size);
  if (!choice) return 0;
  // A list ends with an empty text; the resource's size bounds the walk
  // should one lack it.
  const char *end = choice + size;
  int count = 0;
  while (choice < end && *choice) {
    choice += strnlen(choice, end - choice) + 1;
    ++count;
  }
  return count;
}
