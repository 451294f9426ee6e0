// Fuzz target: the BMP and ICO readers, on any bytes.
#include "fuzz/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  DecodeImageBytes(data, size, kImageBmp);
  DecodeImageBytes(data, size, kImageIco);
  return 0;
}
