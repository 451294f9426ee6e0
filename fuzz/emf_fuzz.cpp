// Fuzz target: the EMF player on any bytes: SetEnhMetaFileBits and
// PlayEnhMetaFile into a rectangle of a bitmap, as image files reach it.
#include "platform/win32/gdi/metafile/metafile_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  metafile_exercise::PlayAsEmf(data, size);
  return 0;
}
