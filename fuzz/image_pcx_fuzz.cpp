// Fuzz target: the PCX reader, on any bytes.
#include "fuzz/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  DecodeImageBytes(data, size, kImagePcx);
  return 0;
}
