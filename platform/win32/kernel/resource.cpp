// The resource calls over the resource image that our resource compiler
// exports from a library. An HRSRC is the address of the image's directory
// entry and an HGLOBAL the address of the resource's bytes; both stay valid
// while the library is loaded.
#include "platform/win32/kernel/resource.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/resource_image.h"

namespace {

struct Image {
  const unsigned char *base = nullptr;
  const ResourceImageHeader *header = nullptr;
  const ResourceImageEntry *entries = nullptr;
};

// The module's resource image, checked for its magic and for entries that lie
// inside it; false (last error set) when the module has none.
bool ImageOf(HMODULE module, Image &image) {
  DWORD saved = GetLastError();
  auto *base = reinterpret_cast<const unsigned char *>(ModuleResourceImage(module));
  if (!base) {
    if (GetLastError() != ERROR_INVALID_HANDLE) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  SetLastError(saved);
  auto *header = reinterpret_cast<const ResourceImageHeader *>(base);
  if (std::memcmp(header->magic, RESOURCE_IMAGE_MAGIC, 8) != 0 ||
      sizeof(ResourceImageHeader) + uint64_t(header->entryCount) * sizeof(ResourceImageEntry) >
          header->imageSize) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  image.base = base;
  image.header = header;
  image.entries = reinterpret_cast<const ResourceImageEntry *>(base + sizeof(ResourceImageHeader));
  return true;
}

// Whether a stored type or name equals the one asked for.
bool KeyMatches(const Image &image, uint32_t stored, LPCSTR wanted) {
  if (IS_INTRESOURCE(wanted)) return stored == LOWORD(wanted);
  if (wanted[0] == '#') return stored == uint32_t(std::strtoul(wanted + 1, nullptr, 10));
  if (!(stored & kResourceNameIsText)) return false;
  uint32_t offset = stored & ~kResourceNameIsText;
  if (offset >= image.header->imageSize) return false;
  const char *text = reinterpret_cast<const char *>(image.base + offset);
  size_t room = image.header->imageSize - offset;
  size_t i = 0;
  for (; wanted[i]; ++i)
    if (i >= room || text[i] != std::toupper(static_cast<unsigned char>(wanted[i]))) return false;
  return i < room && text[i] == '\0';
}

const ResourceImageEntry *EntryOf(const Image &image, HRSRC resource) {
  auto *entry = static_cast<const ResourceImageEntry *>(resource);
  if (entry < image.entries || entry >= image.entries + image.header->entryCount) return nullptr;
  if (uint64_t(entry->offset) + entry->size > image.header->imageSize) return nullptr;
  return entry;
}

// The entry of a type and name, or null with the last error saying which
// of the two the image lacks.
const ResourceImageEntry *FindEntry(const Image &image, LPCSTR name, LPCSTR type) {
  bool typeSeen = false;
  for (uint32_t i = 0; i < image.header->entryCount; ++i) {
    const ResourceImageEntry &entry = image.entries[i];
    if (!KeyMatches(image, entry.type, type)) continue;
    typeSeen = true;
    if (KeyMatches(image, entry.name, name)) return &entry;
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

// Code page 1252 for the UTF-16 units 0x80 to 0x9F's replacements; other
// units below 0x100 keep their value.
char AnsiFromUtf16(uint16_t unit) {
  // Nearly every unit of the system's own strings is plain ASCII.
  if (unit < 0x80) return static_cast<char>(unit);
  static const uint16_t high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  for (int i = 0; i < 32; ++i)
    if (high[i] == unit) return static_cast<char>(0x80 + i);
  if (unit >= 0xA0 && unit < 0x100) return static_cast<char>(unit);
  return '?';
}

}  // namespace

// ---- FindResourceA ----
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  Image image;
  if (!name || !type || !ImageOf(module, image)) {
    if (!name || !type) SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return const_cast<ResourceImageEntry *>(FindEntry(image, name, type));
}

// ---- EnumResourceNamesA ----
BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param) {
  Image image;
  if (!type || !proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!ImageOf(module, image)) return FALSE;
  bool typeSeen = false;
  for (uint32_t i = 0; i < image.header->entryCount; ++i) {
    const ResourceImageEntry &entry = image.entries[i];
    if (!KeyMatches(image, entry.type, type)) continue;
    typeSeen = true;
    LPSTR name = nullptr;
    if (entry.name & kResourceNameIsText) {
      uint32_t offset = entry.name & ~kResourceNameIsText;
      if (offset >= image.header->imageSize ||
          !std::memchr(image.base + offset, 0, image.header->imageSize - offset))
        continue;  // a name running off the image is never handed out
      name = const_cast<char *>(reinterpret_cast<const char *>(image.base + offset));
    } else {
      name = MAKEINTRESOURCEA(entry.name);
    }
    if (!proc(module, type, name, param)) {
      SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
      return FALSE;
    }
  }
  if (!typeSeen) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

// ---- LoadResource ----
HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  Image image;
  if (!ImageOf(module, image)) return nullptr;
  const ResourceImageEntry *entry = EntryOf(image, resource);
  if (!entry) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return const_cast<unsigned char *>(image.base + entry->offset);
}

// ---- LockResource ----
LPVOID LockResource(HGLOBAL data) { return data; }

// ---- SizeofResource ----
DWORD SizeofResource(HMODULE module, HRSRC resource) {
  Image image;
  if (!ImageOf(module, image)) return 0;
  const ResourceImageEntry *entry = EntryOf(image, resource);
  if (!entry) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return entry->size;
}

// ---- FreeResource ----
BOOL FreeResource(HGLOBAL) { return FALSE; }

// ---- LoadStringA ----
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buffer[0] = '\0';
  // Strings come in blocks of 16; block n holds ids (n - 1) * 16 to n * 16 - 1.
  // The image is looked up once for the block, its bytes and its size.
  Image image;
  if (!ImageOf(module, image)) return 0;
  const ResourceImageEntry *block = FindEntry(image, MAKEINTRESOURCEA((id >> 4) + 1), RT_STRING);
  if (!block) return 0;
  // An entry whose bytes run off the image holds no string.
  const bool inside = EntryOf(image, const_cast<ResourceImageEntry *>(block)) != nullptr;
  auto *units = inside ? reinterpret_cast<const uint16_t *>(image.base + block->offset) : nullptr;
  DWORD count = inside ? block->size / 2 : 0;
  DWORD at = 0;
  for (UINT skip = id & 15; skip > 0 && at < count; --skip) at += 1 + units[at];
  if (at >= count || units[at] == 0 || at + 1 + units[at] > count) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  int length = units[at];
  int copied = length < size - 1 ? length : size - 1;
  for (int i = 0; i < copied; ++i) buffer[i] = AnsiFromUtf16(units[at + 1 + i]);
  buffer[copied] = '\0';
  return copied;
}
