// GetFileTitleA over the path rules of the file layer: both separators and
// the drive colon end a directory part.
#include "platform/win32/comdlg/file_title.h"

#include <cstring>

short GetFileTitleA(LPCSTR file, LPSTR title, WORD size) {
  if (!file || !*file) return -1;
  if (std::strpbrk(file, "*?\"<>|")) return -1;
  const char *name = file;
  for (const char *p = file; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  if (!*name) return -1;
  const size_t needed = std::strlen(name) + 1;
  if (needed > 0x7FFF) return -1;  // more than the answer can count
  if (!title || needed > size) return static_cast<short>(needed);
  std::memcpy(title, name, needed);
  return 0;
}
