// Fuzz target: the XBM reader, on any bytes.
#include "fuzz/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  DecodeImageBytes(data, size, kImageXbm);
  return 0;
}
