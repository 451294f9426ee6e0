// Fuzz target: the WMF player on any bytes: SetMetaFileBitsEx, PlayMetaFile
// into a bitmap and EnumMetaFile, as pasted pictures and image files reach it.
#include "platform/win32/gdi/metafile/metafile_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  metafile_exercise::PlayAsWmf(data, size);
  return 0;
}
