// The display's keyboard as the window layer knows keys: each X key code
// becomes the virtual key of the key's unshifted symbol, so that the window
// layer's own key state and layout make the characters (Shift held with "a"
// gives "A" there, as on any keyboard). The key map is read through
// xkbcommon from the server's core keyboard and read again when it changes.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

struct xkb_context;
struct xkb_keymap;

class X11Keyboard {
 public:
  X11Keyboard();
  ~X11Keyboard();
  X11Keyboard(const X11Keyboard &) = delete;
  X11Keyboard &operator=(const X11Keyboard &) = delete;

  // Reads the core keyboard's key map; false when the server has no XKB.
  bool Load(xcb_connection_t *connection);
  // The virtual key of a key code, 0 for a key the window layer has none for.
  uint8_t VirtualKeyOf(xcb_keycode_t code) const;

 private:
  xkb_context *context_ = nullptr;
  xkb_keymap *keymap_ = nullptr;
};

// The virtual key of an X key symbol (its unshifted one), 0 when none.
uint8_t VirtualKeyOfKeySymbol(uint32_t symbol);
