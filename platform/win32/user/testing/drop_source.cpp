/*
 * Builds the block of a file drop in movable global memory: a DROPFILES header, then the names
 * straight after it.
 */
#include "platform/win32/user/testing/drop_source.h"

#include <cstring>

#include "platform/win32/kernel/global_memory.h"

HDROP MakeDropBlock(const std::vector<std::string> &names, POINT point, bool wide) {
  std::vector<char> list;
  for (const std::string &name : names) {
    for (const char c : name) {
      list.push_back(c);
      // A zero high byte makes little-endian UTF-16 of an ASCII character.
      if (wide) list.push_back(0);
    }
    list.insert(list.end(), wide ? 2 : 1, '\0');
  }
  // An empty name ends the list: "a" and "b" give a, 0, b, 0, 0.
  list.insert(list.end(), wide ? 2 : 1, '\0');
  const DROPFILES header{sizeof(DROPFILES), point, FALSE, wide};
  HGLOBAL block = GlobalAlloc(GHND, sizeof header + list.size());
  char *bytes = static_cast<char *>(GlobalLock(block));
  memcpy(bytes, &header, sizeof header);
  memcpy(bytes + sizeof header, list.data(), list.size());
  GlobalUnlock(block);
  return block;
}
