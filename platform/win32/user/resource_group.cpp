// Group resources list their images in 14-byte entries after a 6-byte header
// (reserved, type, count). An icon entry starts with width and height bytes
// (0 meaning 256), a cursor entry with width and doubled height words; both
// have the bit count at byte 6 and the image's id in the last word.
#include "platform/win32/user/resource_group.h"

#include <cstdlib>

#include "platform/win32/kernel/last_error.h"

namespace {

WORD Word(const BYTE *at) { return WORD(at[0] | at[1] << 8); }

}  // namespace

bool FindGroupImage(HINSTANCE module, LPCSTR name, bool cursor, int wantedSize, GroupImage &image) {
  HRSRC group = FindResourceA(module, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
  if (!group) return false;
  auto *bytes = static_cast<const BYTE *>(LockResource(LoadResource(module, group)));
  DWORD size = SizeofResource(module, group);
  WORD count = bytes && size >= 6 ? Word(bytes + 4) : 0;
  if (count == 0 || size < 6 + DWORD(count) * 14 || Word(bytes + 2) != (cursor ? 2 : 1)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  int best = -1, bestDistance = 0, bestDepth = 0;
  for (int i = 0; i < count; ++i) {
    const BYTE *entry = bytes + 6 + i * 14;
    int width = cursor ? Word(entry) : (entry[0] ? entry[0] : 256);
    int distance = std::abs(width - wantedSize);
    int depth = Word(entry + 6);
    if (best < 0 || distance < bestDistance || (distance == bestDistance && depth > bestDepth)) {
      best = i;
      bestDistance = distance;
      bestDepth = depth;
    }
  }
  WORD id = Word(bytes + 6 + best * 14 + 12);
  image.resource = FindResourceA(module, MAKEINTRESOURCEA(id), cursor ? RT_CURSOR : RT_ICON);
  if (!image.resource) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  image.bytes = static_cast<const BYTE *>(LockResource(LoadResource(module, image.resource)));
  image.size = SizeofResource(module, image.resource);
  return image.bytes != nullptr;
}
