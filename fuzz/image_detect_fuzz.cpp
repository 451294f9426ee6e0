// Fuzz target: every decoder through the format search, and the file type of image bytes in memory, on any bytes.
#include "fuzz/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  DecodeImageBytes(data, size, 0);
  GetImageFileTypeOfMemory(data, size);
  return 0;
}
