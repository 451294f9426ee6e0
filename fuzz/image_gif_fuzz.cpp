// Fuzz target: the GIF reader and its LZW decoder, on any bytes.
#include "fuzz/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  DecodeImageBytes(data, size, kImageGif);
  return 0;
}
