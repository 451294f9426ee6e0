// The layout of the resources inside one of our libraries. The resource
// compiler writes it as one byte array exported under RESOURCE_IMAGE_SYMBOL;
// the resource calls read it in place. Stored only inside our own libraries,
// so its layout is ours; the resources it holds keep the Windows layouts
// (string blocks of 16 counted UTF-16 texts, DIB bitmaps, dialog templates).
#pragma once

#include <cstdint>

#define RESOURCE_IMAGE_SYMBOL "VelmoraResourceImage"
#define RESOURCE_IMAGE_MAGIC "VLMRSRC1"

// A type or name is an ordinal (below 0x10000) or, with this bit, the offset
// in the image of an upper-case NUL-terminated name.
constexpr uint32_t kResourceNameIsText = 0x80000000u;

struct ResourceImageHeader {
  char magic[8];
  uint32_t imageSize;   // bytes of the whole image, header included
  uint32_t entryCount;  // entries follow the header
  uint16_t language;    // the LANGID the library was compiled for
  uint16_t reserved[3];
};
static_assert(sizeof(ResourceImageHeader) == 24);

// Entries are sorted by type, then name, ordinals first.
struct ResourceImageEntry {
  uint32_t type;
  uint32_t name;
  uint32_t offset;  // of the data in the image, a multiple of 8
  uint32_t size;
};
static_assert(sizeof(ResourceImageEntry) == 16);
