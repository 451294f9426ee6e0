// The two key tables of the window thread. Only the window thread reads or
// writes them, so they need no lock.
#include "platform/win32/user/keyboard_state.h"

#include <array>
#include <cstring>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_thread.h"

namespace {

// Answers the key-state calls from two 256-byte tables indexed by virtual key. RecordRetrievedKey
// and SetKeyboardState write the thread's table, which GetKeyState and GetKeyboardState read;
// RecordPhysicalKey writes the physical one, which GetAsyncKeyState reads. Neither table is copied
// into the other here, so a key may be down in one and up in the other.
constexpr BYTE kDown = 0x80;

struct KeyTables {
  std::array<BYTE, 256> thread{};
  std::array<BYTE, 256> physical{};
};

KeyTables &KeyboardStateTables() {
  static KeyTables tables;
  return tables;
}

// The generic key of a left or right Shift, Ctrl or Alt, with its two sides.
struct SidedKey {
  BYTE generic, left, right;
};
constexpr SidedKey kSidedKeys[] = {
    {VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
    {VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
    {VK_MENU, VK_LMENU, VK_RMENU},
};

}  // namespace

// ---- GetKeyState ----
SHORT GetKeyState(int nVirtKey) {
  RequireWindowThread("GetKeyState");
  if (nVirtKey < 0 || nVirtKey > 255) return 0;
  // Going through signed char makes bit 0x80 the sign: 0x81 gives -127 and 0x01 gives 1. The mask
  // drops other bits that SetKeyboardState may have stored.
  return static_cast<SHORT>(static_cast<signed char>(KeyboardStateTables().thread[size_t(nVirtKey)] & (kDown | 0x01)));
}

// ---- GetAsyncKeyState ----
SHORT GetAsyncKeyState(int vKey) {
  RequireWindowThread("GetAsyncKeyState");
  if (vKey < 0 || vKey > 255) return 0;
  return (KeyboardStateTables().physical[size_t(vKey)] & kDown) ? static_cast<SHORT>(0x8000) : 0;
}

// ---- GetKeyboardState ----
BOOL GetKeyboardState(BYTE *lpKeyState) {
  RequireWindowThread("GetKeyboardState");
  if (!lpKeyState) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  std::memcpy(lpKeyState, KeyboardStateTables().thread.data(), 256);
  return TRUE;
}

// ---- SetKeyboardState ----
BOOL SetKeyboardState(BYTE *lpKeyState) {
  RequireWindowThread("SetKeyboardState");
  if (!lpKeyState) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  std::memcpy(KeyboardStateTables().thread.data(), lpKeyState, 256);
  return TRUE;
}

void RecordPhysicalKey(BYTE virtualKey, bool down) {
  RequireWindowThread("RecordPhysicalKey");
  std::array<BYTE, 256> &keys = KeyboardStateTables().physical;
  keys[virtualKey] = down ? kDown : 0;
  // Runs after the side's own byte is written, so releasing the left Shift while the right is down
  // still leaves the generic key at 0x80.
  for (const SidedKey &key : kSidedKeys) {
    if (virtualKey == key.left || virtualKey == key.right)
      keys[key.generic] = (keys[key.left] | keys[key.right]) & kDown;
  }
}

namespace {
bool altAlone = false;
}  // namespace

bool AltPressedAlone() { return altAlone; }

void RecordRetrievedKey(BYTE virtualKey, bool down) {
  BYTE &key = KeyboardStateTables().thread[virtualKey];
  const bool alt = virtualKey == VK_MENU || virtualKey == VK_LMENU || virtualKey == VK_RMENU;
  // A fresh Alt press sets the flag, a repeated one keeps it and another key's press clears it.
  // Releases leave it alone, so it can still be read once Alt is up.
  if (down) altAlone = alt && (!(key & kDown) || altAlone);
  // Must come before the down bit is updated: the old bit tells a new press from a repeat, which
  // must not flip the toggle again.
  if (down && !(key & kDown)) key ^= 0x01;
  key = down ? (key | kDown) : (key & ~kDown);
}
