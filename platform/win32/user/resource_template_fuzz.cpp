// The fuzz entry over the menu and accelerator template readers: the first
// byte chooses the reader (even: menu, odd: accelerators), the rest is the
// template. Whatever the bytes, the reader answers a menu or table it built
// inside them, or nothing; the menu's items are then read back. Built as a
// libFuzzer target by the fuzz build and replayed over its corpus with
// mutations by the window tests under any compiler.
#include <cstddef>
#include <cstdint>

#include "platform/win32/user/accelerator.h"
#include "platform/win32/user/menu.h"

namespace {

size_t WalkFuzzedMenu(HMENU menu, int depth) {
  size_t seen = 0;
  const int count = GetMenuItemCount(menu);
  for (int k = 0; k < count; ++k) {
    char text[64];
    seen += size_t(GetMenuStringA(menu, UINT(k), text, sizeof text, MF_BYPOSITION));
    seen += GetMenuState(menu, UINT(k), MF_BYPOSITION);
    if (HMENU inner = GetSubMenu(menu, k); inner && depth < 40) seen += WalkFuzzedMenu(inner, depth + 1);
  }
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t *bytes = data + 1;
  const size_t length = size - 1;
  size_t seen = 0;
  if (data[0] % 2 == 0) {
    if (HMENU menu = LoadMenuTemplate(bytes, length)) {
      seen += WalkFuzzedMenu(menu, 0);
      DestroyMenu(menu);
    }
  } else if (HACCEL table = LoadAcceleratorTemplate(bytes, length)) {
    ACCEL entries[64];
    seen += size_t(CopyAcceleratorTableA(table, entries, 64));
    DestroyAcceleratorTable(table);
  }
  return seen == SIZE_MAX ? 1 : 0;
}
