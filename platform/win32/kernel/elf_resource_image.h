// Finding a library's resource image in the bytes of its file, without
// loading the library: what a library opened as a data file answers its
// resource calls from. Nothing of the file runs, and every offset and size
// read from it is checked against the bytes there are.
#pragma once

#include <cstddef>
#include <cstdint>

// The resource image (resource_image.h) that the file's exported symbol
// RESOURCE_IMAGE_SYMBOL points at, checked to lie whole inside the bytes:
// its offset in `bytes`, or -1 when the file is no 64-bit little-endian
// ELF shared object holding a whole image.
int64_t FindElfResourceImage(const unsigned char *bytes, size_t size);
