// Output files of the image writers and the chunked write they share.
#include "images/image_output.h"

#include <algorithm>

#include "platform/mfc/file_call_table.h"
#include "platform/mfc/file_exception.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/path_functions.h"

// Opens an output file for reading and writing, and writes a buffer to a file in pieces; both
// report failure through the return value. With createNew an existing file makes Create fail,
// otherwise it is emptied.
bool CImageOutputFile::Create(const char *name, bool createNew) {
  if (!name || !*name) return false;
  if (!createNew) return Open(name, modeCreate | modeReadWrite | shareExclusive) != FALSE;
  char fullName[MAX_PATH];
  const DWORD length = GetFullPathNameA(name, MAX_PATH, fullName, nullptr);
  // A length of MAX_PATH or more is the size needed, with fullName not filled.
  if (length == 0 || length >= MAX_PATH) return false;
  HANDLE handle = CurrentFileCalls().pfnCreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  m_hFile = handle;
  // The handle was not opened by CFile::Open, so this flag makes the destructor close it.
  m_bCloseOnDelete = TRUE;
  m_strFileName = fullName;
  return true;
}

size_t WriteInChunks(CFile &file, const void *data, size_t length) {
  constexpr size_t kChunk = 16384;
  const auto *bytes = static_cast<const uint8_t *>(data);
  try {
    // 40000 bytes go out as 16384, 16384 and 7232.
    for (size_t at = 0; at < length; at += kChunk)
      file.Write(bytes + at, static_cast<UINT>(std::min(kChunk, length - at)));
  } catch (CException &) {
    // Chunks written before the failure stay in the file.
    return 0;
  }
  return length;
}
