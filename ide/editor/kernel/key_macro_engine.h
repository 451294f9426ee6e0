// The keyboard-macro engine: the editor's key maps, loaded from a compiled
// image (keymap_image.h), and the interpreter of the byte code keys are bound
// to. Byte code calls named commands the host adds and keeps a small value
// stack. The engine keeps a stack of active key maps: the focused window's
// map, other maps below it, and on top a prefix table while a multi-key
// sequence is being typed. Everything is reached through the entry points of
// the record INITKBDMAC answers; the engine allocates only through the host.
#pragma once

#include <cstdint>

#include "platform/win32/user/user_types.h"

namespace edit_kernel::macro_engine {

struct KeyMacroEngine;

// Key code bits (the low 16 bits: a character, or a virtual key).
constexpr uint32_t KeyExtended = 0x80000;
constexpr uint32_t KeyCtrl = 0x100000;
constexpr uint32_t KeyAlt = 0x200000;
constexpr uint32_t KeyShift = 0x400000;
constexpr uint32_t KeyVirtual = 0x800000;
constexpr uint32_t kModifierBits = 0x00F00000;

constexpr uint32_t kKeyMacroEngineVersion = 0x04040200;
// Value slots of the state record every host builds; a push past the last
// one ends the macro rather than write past the record.
constexpr int kMacroValueSlots = 20;

// What the host's get-context callback answers; the engine's own handlers
// read the engine from the first field.
struct HostContext {
  KeyMacroEngine *engine;
  void *host;
  void *activeView;  // the address of the host's active-view field
};

// One run of byte code. Values are native words; a text pushed by the byte
// code is the address of the text inside the image, and its bit is set in
// textValues so that commands can tell texts from numbers.
struct MacroState {
  uint32_t result = 0;
  int16_t depth = 0;
  uintptr_t values[kMacroValueSlots] = {};
  uint32_t textValues = 0;
};

// handler(testOnly, data, key code, context): whether the key was handled;
// with testOnly set it only answers and runs nothing.
using BindingHandler = bool (*)(bool testOnly, uintptr_t data, uint32_t key, HostContext *context);
using CommandHandler = void (*)(uintptr_t data, MacroState *state);

struct KeyBinding {
  uint16_t link;
  uint32_t key;
  BindingHandler handler;
  uintptr_t data;
};

// One block: this header, then `count` bindings.
struct KeyMap {
  KeyMap *next;  // on the stack; null when not on it, and for the bottom map
  const char *name;
  uint8_t level;  // 0 key map, 1 prefix table
  int16_t count;
  KeyBinding defaultBinding;  // its key: the last key looked up in this map
  KeyBinding *Bindings() { return reinterpret_cast<KeyBinding *>(this + 1); }
};

struct CommandEntry {
  uint16_t link;
  const char *name;
  uint16_t length;  // set when the list is hashed
  CommandHandler handler;
  uintptr_t data;
};

struct CommandList {
  CommandList *next;
  int16_t count;
  CommandEntry defaultEntry;  // its name: the last name looked up
  CommandEntry *Entries() { return reinterpret_cast<CommandEntry *>(this + 1); }
};

struct MenuCommand {
  uint16_t id;
  const char *commandName;
};

using PeekMessageOperation = bool (*)(bool remove, UINT lastMessage, UINT firstMessage, HWND window, MSG *message);

// The host's operations.
struct KeyMacroHostOps {
  void *(*allocate)(uint32_t size);
  void *(*reallocate)(uint32_t size, void *block);
  void (*free)(void *block);
  // 0 when the names are equal.
  int (*compareNames)(const char *a, const char *b);
  // Given to every plain binding of the image.
  BindingHandler runBinding;
  // For the keyboard frame, which passes one message number as both bounds.
  PeekMessageOperation peekMessage;
};

// Load results.
enum KeyMapLoadResult : int {
  kKeyMapLoaded = 0,
  kKeyMapOutOfMemory = 1,
  kKeyMapNotLoadable = 2,  // missing, short, or an offset, count or jump outside the image
  kKeyMapOldVersion = 3,
};

using KeyMapReader = uint32_t (*)(uint32_t count, void *buffer, void *readerContext);

struct ParsedKeyMaps;

struct KeyMacroEngine {
  uint32_t version;
  const KeyMacroHostOps *host;
  // Entry points; the engine is always the last argument.
  CommandList *(*AddCommands)(const CommandEntry *records, int16_t count, KeyMacroEngine *engine);
  // The second entry keeps its place in the record for callers that count
  // entries; it takes six words and does nothing.
  void (*ReservedEntry)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, KeyMacroEngine *engine);
  void (*Shutdown)(KeyMacroEngine *engine);
  void (*RehashKeyMap)(KeyMap *map, KeyMacroEngine *engine);
  void (*InitCommandList)(KeyMacroEngine *engine);
  void (*RunMacro)(const uint8_t *code, MacroState *state, KeyMacroEngine *engine);
  int (*LoadKeyMapFromStream)(void *readerContext, KeyMapReader reader, KeyMacroEngine *engine);
  int (*LoadKeyMapFromResource)(uint16_t resourceId, HINSTANCE module, KeyMacroEngine *engine);
  // Answers the load result of the image given to INITKBDMAC.
  int (*ReloadDefault)(KeyMacroEngine *engine);
  bool (*GetCommandKeys)(uint32_t *secondKey, uint32_t *firstKey, uint16_t menuCommandId, KeyMacroEngine *engine);
  KeyBinding *(*FindBinding)(uint32_t key, KeyMacroEngine *engine);
  uint32_t (*MakeKeyCode)(uint32_t modifierBits, uint32_t character, KeyMacroEngine *engine);
  KeyMap *(*PopKeyMap)(KeyMacroEngine *engine);
  void (*RemoveKeyMaps)(const char *name, KeyMacroEngine *engine);
  void (*PushKeyMap)(KeyMap *map, KeyMacroEngine *engine);
  const char *(*SelectKeyMap)(const char *name, KeyMacroEngine *engine);
  void (*SetMenuCommands)(const MenuCommand *list, int16_t count, KeyMacroEngine *engine);
  void (*SetDefaultHandler)(uintptr_t data, BindingHandler handler, const char *mapName, KeyMacroEngine *engine);
  bool (*FindMacro)(const uint8_t **code, const char *name, KeyMacroEngine *engine);
  bool (*FindCommandKeys)(uint32_t *secondKey, uint32_t *firstKey, const char *commandName,
                          KeyMacroEngine *engine);

  // The engine's own state.
  const uint8_t *defaultImage;
  KeyMap *stack;
  CommandList *commandChain;
  CommandList *commands;
  ParsedKeyMaps *parsed;
  void *menuCommands;
};

// The top map of the stack, or null.
inline KeyMap *TopKeyMap(const KeyMacroEngine *engine) { return engine->stack; }

}  // namespace edit_kernel::macro_engine

// The engine for versions 4.2 to 4.4 (high 16 bits), or null; the image is
// kept, not parsed, until ReloadDefault.
extern "C" edit_kernel::macro_engine::KeyMacroEngine *INITKBDMAC(
    const uint8_t *image, const edit_kernel::macro_engine::KeyMacroHostOps *host, uint32_t version);
