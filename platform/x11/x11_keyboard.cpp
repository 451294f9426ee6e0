// Key codes to virtual keys through xkbcommon.
#include "platform/x11/x11_keyboard.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/win32/user/virtual_keys.h"
#include "platform/x11/x11_entries.h"

namespace {

// Both ends belong to the range, and a symbol's key is firstKey plus its distance from first, so a
// range fits only where symbols and virtual keys rise in the same steps.
struct KeySymbolRange {
  uint32_t first, last;
  uint8_t firstKey;
};

// Ranges of symbols whose keys follow each other.
constexpr KeySymbolRange kKeyRanges[] = {
    {XKB_KEY_a, XKB_KEY_z, 'A'},          {XKB_KEY_A, XKB_KEY_Z, 'A'},
    {XKB_KEY_0, XKB_KEY_9, '0'},          {XKB_KEY_F1, XKB_KEY_F24, VK_F1},
    {XKB_KEY_KP_0, XKB_KEY_KP_9, VK_NUMPAD0},
};

// One symbol and its key, for symbols that stand in no such run.
struct KeySymbolKey {
  uint32_t symbol;
  uint8_t key;
};

// Several symbols may share a key: left and right Shift both give VK_SHIFT, so the side is lost
// here. Punctuation is listed by its unshifted US symbol only; a colon, for one, finds nothing.
constexpr KeySymbolKey kKeys[] = {
    {XKB_KEY_space, VK_SPACE},         {XKB_KEY_Return, VK_RETURN},       {XKB_KEY_KP_Enter, VK_RETURN},
    {XKB_KEY_BackSpace, VK_BACK},      {XKB_KEY_Tab, VK_TAB},             {XKB_KEY_ISO_Left_Tab, VK_TAB},
    {XKB_KEY_Escape, VK_ESCAPE},       {XKB_KEY_Delete, VK_DELETE},       {XKB_KEY_Insert, VK_INSERT},
    {XKB_KEY_Home, VK_HOME},           {XKB_KEY_End, VK_END},             {XKB_KEY_Prior, VK_PRIOR},
    {XKB_KEY_Next, VK_NEXT},           {XKB_KEY_Left, VK_LEFT},           {XKB_KEY_Up, VK_UP},
    {XKB_KEY_Right, VK_RIGHT},         {XKB_KEY_Down, VK_DOWN},           {XKB_KEY_Shift_L, VK_SHIFT},
    {XKB_KEY_Shift_R, VK_SHIFT},       {XKB_KEY_Control_L, VK_CONTROL},   {XKB_KEY_Control_R, VK_CONTROL},
    {XKB_KEY_Alt_L, VK_MENU},          {XKB_KEY_Alt_R, VK_MENU},          {XKB_KEY_ISO_Level3_Shift, VK_MENU},
    {XKB_KEY_Caps_Lock, VK_CAPITAL},   {XKB_KEY_Num_Lock, VK_NUMLOCK},    {XKB_KEY_Scroll_Lock, VK_SCROLL},
    {XKB_KEY_Pause, VK_PAUSE},         {XKB_KEY_Print, VK_SNAPSHOT},      {XKB_KEY_Menu, VK_APPS},
    {XKB_KEY_Super_L, VK_LWIN},        {XKB_KEY_Super_R, VK_RWIN},        {XKB_KEY_KP_Multiply, VK_MULTIPLY},
    {XKB_KEY_KP_Add, VK_ADD},          {XKB_KEY_KP_Subtract, VK_SUBTRACT}, {XKB_KEY_KP_Decimal, VK_DECIMAL},
    {XKB_KEY_KP_Divide, VK_DIVIDE},    {XKB_KEY_semicolon, 0xBA},         {XKB_KEY_equal, 0xBB},
    {XKB_KEY_comma, 0xBC},             {XKB_KEY_minus, 0xBD},             {XKB_KEY_period, 0xBE},
    {XKB_KEY_slash, 0xBF},             {XKB_KEY_grave, 0xC0},             {XKB_KEY_bracketleft, 0xDB},
    {XKB_KEY_backslash, 0xDC},         {XKB_KEY_bracketright, 0xDD},      {XKB_KEY_apostrophe, 0xDE},
};

}  // namespace

// The ranges are tried before the single keys, and the first match wins. XKB_KEY_c (0x63) lies 2
// past XKB_KEY_a (0x61), so it gives 'A' + 2, which is 'C'.
uint8_t VirtualKeyOfKeySymbol(uint32_t symbol) {
  for (const KeySymbolRange &range : kKeyRanges)
    if (symbol >= range.first && symbol <= range.last) return static_cast<uint8_t>(range.firstKey + (symbol - range.first));
  for (const KeySymbolKey &key : kKeys)
    if (key.symbol == symbol) return key.key;
  return 0;
}

// The context may come back null; Load checks for that before using it.
X11Keyboard::X11Keyboard() : context_(x11lib::xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

// Both calls accept null, so an object whose Load never succeeded is destroyed the same way.
X11Keyboard::~X11Keyboard() {
  x11lib::xkb_keymap_unref(keymap_);
  x11lib::xkb_context_unref(context_);
}

// May be called again when the map changes: keymap_ is replaced only once the new map is complete,
// so a failure at any step leaves the former map in use.
bool X11Keyboard::Load(xcb_connection_t *connection) {
  if (!context_) return false;
  // The extension must be set up on this connection before xkbcommon can ask for the device or its
  // map.
  if (!x11lib::xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                           XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
    return false;
  const int32_t device = x11lib::xkb_x11_get_core_keyboard_device_id(connection);
  if (device < 0) return false;
  xkb_keymap *keymap =
      x11lib::xkb_x11_keymap_new_from_device(context_, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) return false;
  // Drops the former map's reference; on the first load this is null and does nothing.
  x11lib::xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  return true;
}

// X key codes are xkbcommon's key codes too, so the code goes in without an offset. Before a
// successful Load each code gives 0.
uint8_t X11Keyboard::VirtualKeyOf(xcb_keycode_t code) const {
  if (!keymap_) return 0;
  const xkb_keysym_t *symbols = nullptr;
  // Level 0 of the first layout: the symbol the key shows unshifted.
  const int count = x11lib::xkb_keymap_key_get_syms_by_level(keymap_, code, 0, 0, &symbols);
  // A level can hold several symbols, of which the first decides; a key with none gives 0.
  return count > 0 ? VirtualKeyOfKeySymbol(symbols[0]) : 0;
}
