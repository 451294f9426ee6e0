// Fuzz target: the Windows-metafile reader's check of data in memory, on any bytes.
#include "fuzz/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  DecodeImageBytes(data, size, kImageWmf);
  return 0;
}
