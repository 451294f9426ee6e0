// Fuzz target: the TIFF reader (plain, PackBits, modified Huffman and LZW strips), on any bytes.
#include "fuzz/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  DecodeImageBytes(data, size, kImageTiff);
  return 0;
}
