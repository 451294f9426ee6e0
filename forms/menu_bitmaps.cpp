// The item bitmaps of menus, loaded once per normalised image source and
// shared by use count: the last item that lets go of a source deletes its
// bitmap.
#include <map>
#include <string>

#include "forms/image_source.h"
#include "forms/menu.h"
#include "platform/win32/gdi/gdi.h"

namespace {

struct MenuBitmapEntry {
  HBITMAP bitmap = nullptr;
  int32_t uses = 0;
};

std::map<std::string, MenuBitmapEntry> &MenuBitmapCache() {
  static std::map<std::string, MenuBitmapEntry> cache;
  return cache;
}

}  // namespace

HBITMAP AcquireMenuBitmap(const std::string &normalized) {
  auto &cache = MenuBitmapCache();
  if (auto it = cache.find(normalized); it != cache.end()) {
    ++it->second.uses;
    return it->second.bitmap;
  }
  int glyphs = 1;
  HBITMAP bitmap = LoadImageSource(normalized.c_str(), glyphs);
  if (!bitmap) return nullptr;
  cache[normalized] = MenuBitmapEntry{bitmap, 1};
  return bitmap;
}

void DropMenuBitmap(const std::string &normalized) {
  auto &cache = MenuBitmapCache();
  auto it = cache.find(normalized);
  if (it == cache.end() || --it->second.uses > 0) return;
  DeleteObject(it->second.bitmap);
  cache.erase(it);
}

HBITMAP FindMenuBitmap(const std::string &normalized) {
  const auto &cache = MenuBitmapCache();
  auto it = cache.find(normalized);
  return it == cache.end() ? nullptr : it->second.bitmap;
}

int32_t MenuBitmapUses(const std::string &normalized) {
  const auto &cache = MenuBitmapCache();
  auto it = cache.find(normalized);
  return it == cache.end() ? 0 : it->second.uses;
}
