// The keyboard-macro engine: image loading and checking, key maps with their
// in-place hash chains, the map stack, command lists and the interpreter.
#include "ide/editor/kernel/key_macro_engine.h"

#include <cstring>
#include <new>
#include <vector>

#include "ide/editor/kernel/keymap_image.h"
#include "platform/win32/kernel/resource.h"

namespace edit_kernel::macro_engine {
namespace {

// Turns binary key-map images into lookup tables, finds the binding for a key and interprets macro
// byte code for a host, which reaches it through the function table filled by INITKBDMAC. An image
// is parsed and checked completely before Install swaps it for the old one. Names and code then
// point into the image bytes, so these must live as long as the parse. Keys are looked up through
// a stack of maps, on which prefix keys push nested tables. Bindings, commands, macros and menu
// entries share one hash scheme that reorders the array itself, so a changed array must be hashed
// again.
constexpr uint16_t kUnplaced = 0xFFFE;
// Both marks lie above INT16_MAX, the largest count these tables accept, so they cannot be
// mistaken for a slot number.
constexpr uint16_t kChainEnd = 0xFFFF;
// Prefix tables nest at most this deep; a deeper image is refused rather
// than followed down the stack.
constexpr int kMaxPrefixDepth = 32;

// ---- hashing in place --------------------------------------------------

// Places every entry at its home where it can, then links the rest after
// their homes. `home(entry)` answers a slot below count.
template <typename Entry, typename Home>
void HashEntries(Entry *entries, int count, Home home) {
  // Clearing every link first lets an array that was hashed before be hashed again with a new
  // count.
  for (int i = 0; i < count; ++i) entries[i].link = kUnplaced;
  // A swap can bring an unplaced entry into a slot this pass has already visited, so passes repeat
  // until one moves nothing. Each move places one more entry for good, which bounds the loop.
  for (bool moved = true; moved;) {
    moved = false;
    for (int i = 0; i < count; ++i) {
      if (entries[i].link != kUnplaced) continue;
      int h = home(entries[i]);
      if (entries[h].link != kUnplaced) continue;
      // The link is set before the swap so that it travels with the entry. With homes 1, 0, 1 in
      // slots 0 to 2, the first entry swaps into slot 1, the second is placed in slot 0 on the
      // next pass, and the third is left over.
      entries[i].link = kChainEnd;
      if (i != h) {
        Entry swapped = entries[i];
        entries[i] = entries[h];
        entries[h] = swapped;
      }
      moved = true;
    }
  }
  // A leftover's home is held by an entry that belongs there, so it is linked in right behind that
  // one. In the example above, slot 1 links to slot 2, which ends the chain.
  for (int i = 0; i < count; ++i) {
    if (entries[i].link != kUnplaced) continue;
    Entry &first = entries[home(entries[i])];
    entries[i].link = first.link;
    first.link = static_cast<uint16_t>(i);
  }
}

// The start slot may hold a leftover from another chain, so `matches` must compare the full key.
// The step limit ends the walk even if the links form a loop.
template <typename Entry, typename Matches>
Entry *LookUpEntry(Entry *entries, int count, int start, Matches matches) {
  if (count <= 0) return nullptr;
  for (int i = start, steps = 0; i != kChainEnd && i < count && steps <= count; i = entries[i].link, ++steps)
    if (matches(entries[i])) return &entries[i];
  return nullptr;
}

// Adds the three low bytes: key 0x020141 with count 10 gives (65 + 1 + 2) % 10 = 8. The top byte
// does not affect the slot but still counts in the comparison. The count must not be zero.
int KeyHome(uint32_t key, int count) {
  uint16_t sum = static_cast<uint16_t>((key & 0xFF) + (key >> 8 & 0xFF) + (key >> 16 & 0xFF));
  return sum % count;
}

// The bytes are summed as signed values, kept to 16 bits.
int NameHome(const char *name, int count) {
  uint16_t sum = 0;
  // "ab" gives 97 + 98 = 195, which is slot 5 of 10, while a byte such as 0xE9 adds -23.
  for (const char *c = name; *c; ++c) sum = static_cast<uint16_t>(sum + static_cast<int8_t>(*c));
  return sum % count;
}

// Adds the two bytes: 0x1234 gives 52 + 18 = 70, slot 6 of 16.
int IdHome(uint16_t id, int count) { return ((id & 0xFF) + (id >> 8)) % count; }

// ---- parsed image --------------------------------------------------------

struct CommandKeyEntry {
  // Points into the image, and is null when the image gives the command no name; the length is
  // then 0.
  const char *name;
  uint16_t length;
  uint32_t firstKey;
  uint32_t secondKey;
};

// The name is an empty string rather than null for an unnamed macro, because hashing and comparing
// read it without a test.
struct MacroEntry {
  uint16_t link;
  const char *name;
  uint16_t length;
  const uint8_t *code;
};

struct MenuCommandEntry {
  uint16_t link;
  uint16_t id;
  uint32_t firstKey;
  uint32_t secondKey;
};

// The entries follow the header in the same block. The alignment pads the header so that the
// address after it suits an entry.
struct alignas(MenuCommandEntry) MenuCommandTable {
  uint16_t count;
  MenuCommandEntry *Entries() { return reinterpret_cast<MenuCommandEntry *>(this + 1); }
};

}  // namespace

// Owns the arrays and the tables of one image. `maps` lists the top-level tables for lookup by
// name, while `tables` also holds the nested ones and is the list used for freeing.
struct ParsedKeyMaps {
  const uint8_t *image;
  // False for the default image, which stays with whoever passed it in.
  bool ownsImage;
  uint16_t version;
  int16_t mapCount;
  KeyMap **maps;
  int tableCount;  // top-level maps and prefix tables, all freed on unload
  KeyMap **tables;
  uint16_t nameCount;
  // An entry is null where the image stores a zero offset.
  const char **names;
  uint16_t commandKeyCount;
  CommandKeyEntry *commandKeys;
  int16_t macroCount;
  MacroEntry *macros;
};

namespace {

void *Allocate(KeyMacroEngine *engine, size_t bytes) {
  // A request for zero bytes asks for one, so a null result can be read as a failed allocation.
  return engine->host->allocate(static_cast<uint32_t>(bytes ? bytes : 1));
}
void Release(KeyMacroEngine *engine, void *block) {
  if (block) engine->host->free(block);
}

// A null name matches nothing, not even another null. What counts as equal is the host's decision.
bool NamesEqual(KeyMacroEngine *engine, const char *a, const char *b) {
  return a && b && engine->host->compareNames(a, b) == 0;
}

// ---- handlers the engine owns --------------------------------------------

bool AnswerFalse(bool, uintptr_t, uint32_t, HostContext *) { return false; }

void PushMap(KeyMap *map, KeyMacroEngine *engine);
KeyMap *PopMap(KeyMacroEngine *engine);

// `data` is the nested table. Pushing it makes the next key go there first; with testOnly the key
// is merely reported as handled.
bool PrefixHandler(bool testOnly, uintptr_t data, uint32_t, HostContext *context) {
  if (!testOnly) PushMap(reinterpret_cast<KeyMap *>(data), context->engine);
  return true;
}

// An unbound key in a prefix table: a modifier alone keeps the table.
bool PrefixDefaultHandler(bool testOnly, uintptr_t, uint32_t key, HostContext *context) {
  // A real key with no binding leaves the prefix table and is still reported as handled, so it has
  // no further effect here.
  if (!testOnly && (key & ~kModifierBits) != 0) PopMap(context->engine);
  return true;
}

bool NestedBindingHandler(bool testOnly, uintptr_t data, uint32_t key, HostContext *context) {
  if (testOnly) return true;
  KeyMacroEngine *engine = context->engine;
  // The prefix table comes off before the binding runs, so the binding sees the stack as it was
  // before the prefix, and a map that it pushes stays on top.
  PopMap(engine);
  engine->host->runBinding(false, data, key, context);
  return true;
}

// Serves as the default of the engine's own command list, where a non-null handler makes
// FindCommand stop.
void DoNothing(uintptr_t, MacroState *) {}

// ---- the map stack -------------------------------------------------------

bool OnStack(const KeyMap *map, const KeyMacroEngine *engine) {
  for (const KeyMap *m = engine->stack; m; m = m->next)
    if (m == map) return true;
  return false;
}

void PushMap(KeyMap *map, KeyMacroEngine *engine) {
  // The stack is linked through the maps themselves, so a map can be on it just once; pushing it
  // again would make the list loop.
  if (!map || OnStack(map, engine)) return;
  map->next = engine->stack;
  engine->stack = map;
}

KeyMap *PopMap(KeyMacroEngine *engine) {
  KeyMap *top = engine->stack;
  if (!top) return nullptr;
  engine->stack = top->next;
  // The link is cleared so that a popped map does not point back into the stack.
  top->next = nullptr;
  return top;
}

void ClearStack(KeyMacroEngine *engine) {
  while (PopMap(engine)) {
  }
}

// Works through the address of each link, so the top and inner maps are removed alike. After a
// removal the link stays put, because it already points to the next map. Nested tables carry their
// parent's name and go with it.
void RemoveMaps(const char *name, KeyMacroEngine *engine) {
  for (KeyMap **link = &engine->stack; *link;) {
    KeyMap *map = *link;
    if (NamesEqual(engine, map->name, name)) {
      *link = map->next;
      map->next = nullptr;
    } else {
      link = &map->next;
    }
  }
}

KeyMap *FirstMapNamed(const char *name, KeyMacroEngine *engine) {
  ParsedKeyMaps *parsed = engine->parsed;
  if (!parsed || !name) return nullptr;
  // Searches top-level maps alone; a nested table cannot be selected by name.
  for (int i = 0; i < parsed->mapCount; ++i)
    if (NamesEqual(engine, parsed->maps[i]->name, name)) return parsed->maps[i];
  return nullptr;
}

const char *SelectMap(const char *name, KeyMacroEngine *engine) {
  KeyMap *map = FirstMapNamed(name, engine);
  if (!map) return nullptr;
  // The name is taken before the push. Null is returned when no map has the name, but also when
  // the stack was empty or its top map is unnamed.
  const char *previous = engine->stack ? engine->stack->name : nullptr;
  PushMap(map, engine);
  return previous;
}

// Hashing swaps bindings, so a KeyBinding pointer taken earlier may then show a different key.
void RehashMap(KeyMap *map, KeyMacroEngine *) {
  int count = map->count;
  if (count > 0) HashEntries(map->Bindings(), count, [count](const KeyBinding &b) { return KeyHome(b.key, count); });
}

KeyBinding *FindInMap(KeyMap *map, uint32_t key) {
  int count = map->count;
  if (count <= 0) return nullptr;
  return LookUpEntry<KeyBinding>(map->Bindings(), count, KeyHome(key, count),
                                       [key](const KeyBinding &b) { return b.key == key; });
}

// Searches from the top of the stack down. A map whose default has a handler ends the search, and
// BuildTable gives every map one, so lower maps are reached only after SetDefault has cleared it.
// Null means an empty stack.
KeyBinding *FindKeyBinding(uint32_t key, KeyMacroEngine *engine) {
  for (KeyMap *map = engine->stack; map; map = map->next) {
    // The key is stored in the default binding beforehand, so a caller that receives the default
    // also finds the key it asked for.
    map->defaultBinding.key = key;
    if (KeyBinding *hit = FindInMap(map, key)) return hit;
    if (map->defaultBinding.handler || !map->next) return &map->defaultBinding;
  }
  return nullptr;
}

// Bit 1 is Shift, 2 is Ctrl and 4 is Alt; higher bits are ignored. With bits 6 the result has
// KeyVirtual, KeyCtrl and KeyAlt, while without modifiers the character is returned plain.
uint32_t MakeCode(uint32_t bits, uint32_t character, KeyMacroEngine *) {
  if (!(bits & 7)) return character;
  return character | KeyVirtual | ((bits & 2) ? KeyCtrl : 0) | ((bits & 4) ? KeyAlt : 0) |
         ((bits & 1) ? KeyShift : 0);
}

// ---- command lists ----------------------------------------------------------

void HashCommandList(CommandList *list) {
  int count = list->count;
  CommandEntry *entries = list->Entries();
  // Lengths are capped at 0xFFFF in the same way as in FindCommand, since the two are compared
  // before the bytes.
  for (int i = 0; i < count; ++i)
    entries[i].length = static_cast<uint16_t>(entries[i].name ? strnlen(entries[i].name, 0xFFFF) : 0);
  if (count > 0)
    HashEntries(entries, count,
                [count](const CommandEntry &e) { return e.name ? NameHome(e.name, count) : 0; });
}

// Appends to the engine's single list, growing it in place or moving it. Empty input, too many
// entries or failed memory return the existing list unchanged, which is null if there was none.
CommandList *AddCommandRecords(const CommandEntry *records, int16_t count, KeyMacroEngine *engine) {
  if (count <= 0 || !records) return engine->commands;
  CommandList *old = engine->commands;
  int16_t had = old ? old->count : 0;
  // The limit is tested by subtraction to avoid overflow: with 32000 entries, adding 1000 fails
  // because 32000 exceeds 31767.
  if (had > INT16_MAX - count) return old;
  size_t bytes = sizeof(CommandList) + sizeof(CommandEntry) * (had + count);
  CommandList *list = static_cast<CommandList *>(
      old ? engine->host->reallocate(static_cast<uint32_t>(bytes), old) : Allocate(engine, bytes));
  if (!list) return old;
  if (!old) {
    // A new list is not in commandChain yet; InitCommands links it in and sets its default
    // handler.
    list->next = nullptr;
    list->defaultEntry = CommandEntry{kChainEnd, "", 0, nullptr, 0};
  }
  // Entries are copied but the text of their names is not, so the caller's strings must outlive
  // the list.
  std::memcpy(list->Entries() + had, records, sizeof(CommandEntry) * count);
  list->count = static_cast<int16_t>(had + count);
  // A grown block may have a new address, so the chain's head and any link to the old address are
  // redirected.
  if (old != list) {
    if (engine->commandChain == old && old) engine->commandChain = list;
    for (CommandList *l = engine->commandChain; l; l = l->next)
      if (l->next == old && old) l->next = list;
  }
  engine->commands = list;
  // The larger count changes the home slots, so old entries are hashed again along with the new
  // ones.
  HashCommandList(list);
  return list;
}

// Can be called repeatedly: it creates an empty list if there is none, hashes it, and puts it at
// the head of the chain unless it is already linked.
void InitCommands(KeyMacroEngine *engine) {
  CommandList *list = engine->commands;
  if (!list) {
    list = static_cast<CommandList *>(Allocate(engine, sizeof(CommandList)));
    if (!list) return;
    list->next = nullptr;
    list->count = 0;
    engine->commands = list;
  }
  list->defaultEntry = CommandEntry{kChainEnd, "", 0, DoNothing, 0};
  HashCommandList(list);
  for (CommandList *l = engine->commandChain; l; l = l->next)
    if (l == list) return;
  list->next = engine->commandChain;
  engine->commandChain = list;
}

// Compares names byte for byte, without the host's comparison. The name must not be null. As with
// key maps, a list whose default entry has a handler ends the search.
CommandEntry *FindCommand(const char *name, KeyMacroEngine *engine) {
  size_t length = strnlen(name, 0xFFFF);
  for (CommandList *list = engine->commandChain; list; list = list->next) {
    list->defaultEntry.name = name;
    int count = list->count;
    if (count > 0) {
      CommandEntry *hit = LookUpEntry<CommandEntry>(
          list->Entries(), count, NameHome(name, count), [name, length](const CommandEntry &e) {
            return e.length == length && e.name && std::memcmp(e.name, name, length) == 0;
          });
      if (hit) return hit;
    }
    if (list->defaultEntry.handler || !list->next) return &list->defaultEntry;
  }
  return nullptr;
}

// ---- the interpreter ---------------------------------------------------------

int16_t ReadShort(const uint8_t *at) { return static_cast<int16_t>(ReadImageWord(at)); }

// Does no bounds checks on the code, so it must have passed CheckCode. `result` carries the value
// tested by conditional jumps, and `values` is the argument stack of the commands.
void RunCode(const uint8_t *code, MacroState *state, KeyMacroEngine *engine) {
  const uint8_t *pc = code;
  auto push = [state](uintptr_t value, bool text) {
    if (state->depth >= kMacroValueSlots) return false;
    state->values[state->depth] = value;
    // One bit per slot tells text from numbers. It is cleared for a number because an earlier text
    // may have used the same slot.
    uint32_t bit = 1u << state->depth;
    state->textValues = text ? (state->textValues | bit) : (state->textValues & ~bit);
    ++state->depth;
    return true;
  };
  for (;;) {
    // Read as signed, bytes from 0x80 up are negative and end the macro just as kMacroEnd does.
    auto op = static_cast<int8_t>(*pc);
    if (op < 0 || op >= kMacroFirstInvalid || op == kMacroEnd) return;
    switch (op) {
      case kMacroNop:
        ++pc;
        break;
      case kMacroCall: {
        uint16_t index = ReadImageWord(pc + 1);
        pc += 3;
        // Cleared before the lookup, so a command without a handler leaves 0 for the next
        // conditional jump.
        state->result = 0;
        ParsedKeyMaps *parsed = engine->parsed;
        const char *name = parsed && index < parsed->nameCount ? parsed->names[index] : nullptr;
        CommandEntry *command = FindCommand(name ? name : "", engine);
        if (command && command->handler) {
          // The depth is restored after the call, so the arguments stay on the stack until
          // kMacroDrop removes them, whatever the command did to it.
          int16_t depth = state->depth;
          command->handler(command->data, state);
          state->depth = depth;
        }
        break;
      }
      case kMacroDrop:
        if (state->depth > 0) --state->depth;
        ++pc;
        break;
      case kMacroPushInt:
        // The 32-bit value is sign-extended, so -1 stays -1 when uintptr_t is wider.
        if (!push(static_cast<uintptr_t>(static_cast<int32_t>(ReadImageLong(pc + 1))), false)) return;
        pc += 5;
        break;
      case kMacroPushText: {
        const char *text = reinterpret_cast<const char *>(pc + 1);
        if (!push(reinterpret_cast<uintptr_t>(text), true)) return;
        // Skips the opcode, the text and its terminator: "ab" takes 4 bytes. The pushed value
        // points into the image itself.
        pc += 2 + std::strlen(text);
        break;
      }
      case kMacroJump:
        // The offset counts from the operand, one byte after the opcode: at 10 an offset of 5
        // continues at 16, and -11 goes back to 0.
        pc += 1 + ReadShort(pc + 1);
        break;
      case kMacroJumpIfNot:
      case kMacroJumpIf:
        // The inverted value is stored, not just tested: a result of 0 becomes 1 and the jump is
        // taken, and later code sees the 1.
        if (op == kMacroJumpIfNot) state->result = state->result == 0;
        if (state->result)
          pc += 1 + ReadShort(pc + 1);
        else
          pc += 3;
        break;
      default:  // 4-13: push 0-9
        if (!push(static_cast<uintptr_t>(op - kMacroPushSmall), false)) return;
        ++pc;
        break;
    }
  }
}

// ---- checking and parsing an image ---------------------------------------------

class ImageParser {
 public:
  ImageParser(KeyMacroEngine *engine, const uint8_t *image) : engine_(engine), image_(image) {}

  // The parsed maps, or null with the load result in `failure`.
  ParsedKeyMaps *Parse(int &failure) {
    failure = kKeyMapNotLoadable;
    size_ = ReadImageWord(image_);
    // The smallest header must fit before the version field can be read; the longer header is
    // checked once the version is known.
    if (size_ < kKeyMapHeaderV2) return nullptr;
    version_ = ReadImageWord(image_ + kImageVersion);
    if (version_ < kKeyMapLowestVersion) {
      failure = kKeyMapOldVersion;
      return nullptr;
    }
    size_t header = version_ >= 3 ? kKeyMapHeaderV3 : kKeyMapHeaderV2;
    if (size_ < header) return nullptr;
    parsed_ = static_cast<ParsedKeyMaps *>(Allocate(engine_, sizeof(ParsedKeyMaps)));
    if (!parsed_) return OutOfMemory(failure);
    *parsed_ = ParsedKeyMaps{image_, false, version_, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr};
    // The order matters: names come first because code checks and maps use nameCount, and maps
    // come before macros because ParseMaps sets up codeArea_ and checked_.
    bool ok = ParseNames() && ParseMaps(header) && ParseCommandKeys() && ParseMacros();
    if (ok) return parsed_;
    if (outOfMemory_) failure = kKeyMapOutOfMemory;
    FreeParsed(parsed_, engine_);
    return nullptr;
  }

  // Also works on a half-built parse, since its pointers start as null and tableCount covers just
  // the tables already allocated. The tables of `maps` are all in `tables`, so freeing that array
  // does not free them twice.
  static void FreeParsed(ParsedKeyMaps *parsed, KeyMacroEngine *engine) {
    if (!parsed) return;
    if (parsed->tables)
      for (int i = 0; i < parsed->tableCount; ++i) Release(engine, parsed->tables[i]);
    Release(engine, parsed->tables);
    Release(engine, parsed->maps);
    Release(engine, parsed->names);
    Release(engine, parsed->commandKeys);
    Release(engine, parsed->macros);
    if (parsed->ownsImage) Release(engine, const_cast<uint8_t *>(parsed->image));
    Release(engine, parsed);
  }

 private:
  ParsedKeyMaps *OutOfMemory(int &failure) {
    failure = kKeyMapOutOfMemory;
    return nullptr;
  }
  void *Get(size_t bytes) {
    void *block = Allocate(engine_, bytes);
    if (!block) outOfMemory_ = true;
    return block;
  }
  // Comparing with the remaining size avoids adding the two numbers, which could wrap around.
  bool Inside(size_t offset, size_t bytes) const { return offset <= size_ && bytes <= size_ - offset; }
  uint16_t Word(size_t offset) const { return ReadImageWord(image_ + offset); }

  bool ParseNames() {
    size_t table = Word(kImageNameTable);
    uint16_t count = Word(kImageNameCount);
    if (count == 0) return true;
    if (!Inside(table, size_t{2} * count)) return false;
    parsed_->names = static_cast<const char **>(Get(sizeof(char *) * count));
    if (!parsed_->names) return false;
    parsed_->nameCount = count;
    for (uint16_t i = 0; i < count; ++i) {
      uint16_t offset = Word(table + size_t{2} * i);
      // Offsets count from the start of the name table, and zero stands for no name.
      if (offset == 0) {
        parsed_->names[i] = nullptr;
        continue;
      }
      size_t at = table + offset;
      // Requiring the terminator inside the image lets later code call strlen on these names.
      if (at >= size_ || !std::memchr(image_ + at, 0, size_ - at)) return false;
      parsed_->names[i] = reinterpret_cast<const char *>(image_ + at);
    }
    return true;
  }

  // `ok` separates a bad index, which refuses the image, from a valid index whose name is null.
  const char *NameAt(uint16_t index, bool &ok) const {
    if (index >= parsed_->nameCount) {
      ok = false;
      return nullptr;
    }
    return parsed_->names[index];
  }

  // Byte code from `start`, every path followed once: each operand, text and
  // jump target must lie inside the image, and no path may run off its end.
  bool CheckCode(size_t start) {
    // Jump targets wait in a list instead of being followed by recursion, so long chains of jumps
    // do not use up the call stack.
    std::vector<size_t> pending{start};
    while (!pending.empty()) {
      size_t pc = pending.back();
      pending.pop_back();
      for (;;) {
        if (pc >= size_) return false;
        // The marks last for the whole parse: code shared by several bindings is checked once, and
        // a loop ends when it meets itself.
        if (checked_[pc]) break;
        checked_[pc] = true;
        auto op = static_cast<int8_t>(image_[pc]);
        if (op < 0 || op >= kMacroFirstInvalid || op == kMacroEnd) break;
        if (op == kMacroCall) {
          // The name index is checked here as well as the operand's two bytes.
          if (!Inside(pc + 1, 2) || Word(pc + 1) >= parsed_->nameCount) return false;
          pc += 3;
        } else if (op == kMacroPushInt) {
          if (!Inside(pc + 1, 4)) return false;
          pc += 5;
        } else if (op == kMacroPushText) {
          const void *end = pc + 1 < size_ ? std::memchr(image_ + pc + 1, 0, size_ - pc - 1) : nullptr;
          if (!end) return false;
          pc = static_cast<size_t>(static_cast<const uint8_t *>(end) - image_) + 1;
        } else if (op == kMacroJump || op == kMacroJumpIfNot || op == kMacroJumpIf) {
          if (!Inside(pc + 1, 2)) return false;
          // Uses the same base as RunCode: at 100 an offset of -20 leads to 81. The signed type
          // lets a target before the image show up as negative.
          long target = static_cast<long>(pc) + 1 + ReadShort(image_ + pc + 1);
          if (target < 0 || static_cast<size_t>(target) >= size_) return false;
          pending.push_back(static_cast<size_t>(target));
          // An unconditional jump continues only at its target, while a conditional one is also
          // followed past its three bytes.
          if (op == kMacroJump) break;
          pc += 3;
        } else {
          ++pc;
        }
      }
    }
    return true;
  }

  // The start of a binding's byte code, checked; null when outside.
  const uint8_t *CodeAt(uint16_t offset) {
    size_t at = codeArea_ + offset;
    if (at >= size_ || !CheckCode(at)) return nullptr;
    return image_ + at;
  }

  bool ParseMaps(size_t header) {
    uint16_t count = Word(kImageMapCount);
    codeArea_ = Word(kImageCodeArea);
    checked_.assign(size_, false);
    directory_ = header;
    if (!Inside(directory_, size_t{4} * count)) return false;
    // Every header of every map is a table: count them for the free list.
    size_t tables = 0;
    // The first pass checks the headers and counts the tables, so the free list can be allocated
    // at its full size before any table is built.
    for (uint16_t i = 0; i < count; ++i) {
      size_t area = directory_ + Word(directory_ + size_t{4} * i + 2);
      size_t cursor = area;
      if (!CountTables(area, cursor, 0, tables)) return false;
    }
    // An image without maps is accepted and leaves both arrays null.
    if (count > 0) {
      parsed_->maps = static_cast<KeyMap **>(Get(sizeof(KeyMap *) * count));
      parsed_->tables = static_cast<KeyMap **>(Get(sizeof(KeyMap *) * tables));
      if (!parsed_->maps || !parsed_->tables) return false;
    }
    for (uint16_t i = 0; i < count; ++i) {
      bool ok = true;
      const char *name = NameAt(Word(directory_ + size_t{4} * i), ok);
      if (!ok) return false;
      size_t area = directory_ + Word(directory_ + size_t{4} * i + 2);
      size_t cursor = area;
      KeyMap *map = BuildTable(area, cursor, name, 0);
      if (!map) return false;
      parsed_->maps[i] = map;
      // The directory takes 4 bytes per map in an image of at most 65535 bytes, so the number fits
      // 16 signed bits. It grows only after a map is complete.
      parsed_->mapCount = static_cast<int16_t>(i + 1);
    }
    return true;
  }

  // Walks the headers one table uses (its own and its prefixes', depth
  // first), checking that each header and its entries lie inside.
  bool CountTables(size_t area, size_t &cursor, int depth, size_t &tables) {
    if (depth > kMaxPrefixDepth || !Inside(cursor, 4)) return false;
    size_t entries = area + Word(cursor);
    uint16_t count = Word(cursor + 2);
    cursor += 4;
    ++tables;
    if (count > INT16_MAX || !Inside(entries, kKeyMapEntrySize * count)) return false;
    for (uint16_t e = 0; e < count; ++e) {
      size_t code = codeArea_ + Word(entries + kKeyMapEntrySize * e + 4);
      if (code >= size_) return false;
      // The header of a nested table is the next one in the area. The cursor is shared by
      // reference, so the following prefix continues where this one's tables ended.
      if (image_[code] == kKeyMapPrefixCode && !CountTables(area, cursor, depth + 1, tables)) return false;
    }
    return true;
  }

  // Reads the headers in the same order as CountTables and depends on its bounds checks. A change
  // to one walk must be made in the other.
  KeyMap *BuildTable(size_t area, size_t &cursor, const char *name, uint8_t level) {
    size_t entries = area + Word(cursor);
    uint16_t count = Word(cursor + 2);
    cursor += 4;
    auto *map = static_cast<KeyMap *>(Get(sizeof(KeyMap) + sizeof(KeyBinding) * count));
    if (!map) return nullptr;
    // Recorded right after allocation, so a failure further on still frees this table.
    parsed_->tables[parsed_->tableCount++] = map;
    map->next = nullptr;
    map->name = name;
    map->level = level;
    map->count = static_cast<int16_t>(count);
    // In a top-level map an unbound key is answered with false; in a nested one it leaves the
    // prefix.
    map->defaultBinding = KeyBinding{kChainEnd, 0, level ? PrefixDefaultHandler : AnswerFalse, 0};
    for (uint16_t e = 0; e < count; ++e) {
      const uint8_t *entry = image_ + entries + kKeyMapEntrySize * e;
      uint16_t codeOffset = ReadImageWord(entry + 4);
      KeyBinding &binding = map->Bindings()[e];
      binding.key = ReadImageLong(entry);
      if (image_[codeArea_ + codeOffset] == kKeyMapPrefixCode) {
        // Nested tables get level 1 at whatever depth, and take over the name of the top-level
        // map.
        KeyMap *nested = BuildTable(area, cursor, name, 1);
        if (!nested) return nullptr;
        binding.handler = PrefixHandler;
        binding.data = reinterpret_cast<uintptr_t>(nested);
      } else {
        const uint8_t *code = CodeAt(codeOffset);
        if (!code) return nullptr;
        // Code in a nested table goes through a handler that pops the table first, while top-level
        // code goes straight to the host.
        binding.handler = level ? NestedBindingHandler : engine_->host->runBinding;
        binding.data = reinterpret_cast<uintptr_t>(code);
      }
    }
    // Hashing waits until the table is filled, because it moves entries and nested headers must be
    // read in image order.
    RehashMap(map, engine_);
    return map;
  }

  bool ParseCommandKeys() {
    size_t table = Word(kImageCommandKeys);
    uint16_t count = Word(kImageCommandKeyCount);
    if (count == 0) return true;
    if (!Inside(table, kKeyMapCommandKeySize * count)) return false;
    parsed_->commandKeys = static_cast<CommandKeyEntry *>(Get(sizeof(CommandKeyEntry) * count));
    if (!parsed_->commandKeys) return false;
    for (uint16_t i = 0; i < count; ++i) {
      const uint8_t *entry = image_ + table + kKeyMapCommandKeySize * i;
      bool ok = true;
      const char *name = NameAt(ReadImageWord(entry), ok);
      if (!ok) return false;
      // Two keys are stored per command, the first at offset 2 and the second at offset 6, after
      // the name index.
      parsed_->commandKeys[i] = CommandKeyEntry{name, static_cast<uint16_t>(name ? std::strlen(name) : 0),
                                                ReadImageLong(entry + 2), ReadImageLong(entry + 6)};
    }
    parsed_->commandKeyCount = count;
    return true;
  }

  bool ParseMacros() {
    // Lower versions have the shorter header, so the macro fields must not be read for them.
    if (version_ < 3) return true;
    size_t table = Word(kImageMacroTable);
    uint16_t count = Word(kImageMacroCount);
    if (count == 0) return true;
    if (count > INT16_MAX || !Inside(table, size_t{4} * count)) return false;
    parsed_->macros = static_cast<MacroEntry *>(Get(sizeof(MacroEntry) * count));
    if (!parsed_->macros) return false;
    for (uint16_t i = 0; i < count; ++i) {
      bool ok = true;
      const char *name = NameAt(Word(table + size_t{4} * i), ok);
      const uint8_t *code = ok ? CodeAt(Word(table + size_t{4} * i + 2)) : nullptr;
      if (!code) return false;
      const char *shown = name ? name : "";
      parsed_->macros[i] = MacroEntry{0, shown, static_cast<uint16_t>(std::strlen(shown)), code};
    }
    parsed_->macroCount = static_cast<int16_t>(count);
    int n = count;
    HashEntries(parsed_->macros, n, [n](const MacroEntry &m) { return NameHome(m.name, n); });
    return true;
  }

  KeyMacroEngine *engine_;
  const uint8_t *image_;
  size_t size_ = 0;
  uint16_t version_ = 0;
  size_t codeArea_ = 0;
  size_t directory_ = 0;
  // One flag for each byte of the image, set where an instruction has been checked.
  std::vector<bool> checked_;
  bool outOfMemory_ = false;
  ParsedKeyMaps *parsed_ = nullptr;
};

void Unload(KeyMacroEngine *engine) {
  // The stack links the maps that are about to be freed, so it is emptied first.
  ClearStack(engine);
  ImageParser::FreeParsed(engine->parsed, engine);
  engine->parsed = nullptr;
}

// Parses the image and, when it is sound, puts it in place of the old one;
// `owned` images are freed with the parse (and at once when refused).
int Install(const uint8_t *image, bool owned, KeyMacroEngine *engine) {
  int failure = kKeyMapNotLoadable;
  // Parsing comes before Unload, so a refused image leaves the current maps and the stack as they
  // were. After a successful load the stack is empty and a map has to be pushed again.
  ParsedKeyMaps *parsed = ImageParser(engine, image).Parse(failure);
  if (!parsed) {
    // The parser leaves the image alone on failure, since ownsImage is still false then, and so an
    // owned copy is released here.
    if (owned) Release(engine, const_cast<uint8_t *>(image));
    return failure;
  }
  parsed->ownsImage = owned;
  Unload(engine);
  engine->parsed = parsed;
  return kKeyMapLoaded;
}

int LoadFromStream(void *readerContext, KeyMapReader reader, KeyMacroEngine *engine) {
  uint8_t sizeBytes[2];
  if (!reader || reader(2, sizeBytes, readerContext) != 2) return kKeyMapNotLoadable;
  uint16_t size = ReadImageWord(sizeBytes);
  if (size < kKeyMapHeaderV2) return kKeyMapNotLoadable;
  auto *copy = static_cast<uint8_t *>(Allocate(engine, size));
  if (!copy) return kKeyMapOutOfMemory;
  // The size word is put back in front because offsets in the image count from it. A short read of
  // the remaining bytes refuses the whole image.
  std::memcpy(copy, sizeBytes, 2);
  if (reader(size - 2u, copy + 2, readerContext) != size - 2u) {
    Release(engine, copy);
    return kKeyMapNotLoadable;
  }
  return Install(copy, true, engine);
}

int LoadFromResource(uint16_t resourceId, HINSTANCE module, KeyMacroEngine *engine) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resourceId), "BINARY");
  if (!found) return kKeyMapNotLoadable;
  HGLOBAL loaded = LoadResource(module, found);
  const auto *bytes = static_cast<const uint8_t *>(loaded ? LockResource(loaded) : nullptr);
  DWORD available = SizeofResource(module, found);
  // The image's own size must fit in the resource, which may be longer; just the stated size is
  // copied.
  if (!bytes || available < 2 || ReadImageWord(bytes) > available) return kKeyMapNotLoadable;
  uint16_t size = ReadImageWord(bytes);
  if (size < kKeyMapHeaderV2) return kKeyMapNotLoadable;
  auto *copy = static_cast<uint8_t *>(Allocate(engine, size));
  if (!copy) return kKeyMapOutOfMemory;
  std::memcpy(copy, bytes, size);
  return Install(copy, true, engine);
}

// Uses the default image in place, without copying or freeing it, so the caller of INITKBDMAC must
// keep it alive.
int ReloadDefaultImage(KeyMacroEngine *engine) {
  if (!engine->defaultImage) return kKeyMapNotLoadable;
  return Install(engine->defaultImage, false, engine);
}

// ---- menu commands and command keys ------------------------------------------

bool FindKeysOfCommand(uint32_t *second, uint32_t *first, const char *name, KeyMacroEngine *engine) {
  ParsedKeyMaps *parsed = engine->parsed;
  if (!parsed || !name) return false;
  size_t length = std::strlen(name);
  for (uint16_t i = 0; i < parsed->commandKeyCount; ++i) {
    const CommandKeyEntry &entry = parsed->commandKeys[i];
    // The length is compared first, so the host's comparison runs only on names of equal length.
    // Without a match both outputs keep their values.
    if (entry.length != length || !NamesEqual(engine, entry.name, name)) continue;
    if (first) *first = entry.firstKey;
    if (second) *second = entry.secondKey;
    return true;
  }
  return false;
}

// Replaces the previous table, and an empty list simply removes it. Keys are looked up now, in the
// image loaded at this moment, so after another load the menus must be set again to pick up new
// keys.
void SetMenus(const MenuCommand *list, int16_t count, KeyMacroEngine *engine) {
  Release(engine, engine->menuCommands);
  engine->menuCommands = nullptr;
  if (!list || count <= 0) return;
  auto *table = static_cast<MenuCommandTable *>(Allocate(engine, sizeof(MenuCommandTable) +
                                                                    sizeof(MenuCommandEntry) * count));
  if (!table) return;
  table->count = static_cast<uint16_t>(count);
  for (int16_t i = 0; i < count; ++i) {
    MenuCommandEntry &entry = table->Entries()[i];
    entry = MenuCommandEntry{0, list[i].id, 0, 0};
    // A command without keys leaves the zeros set above.
    FindKeysOfCommand(&entry.secondKey, &entry.firstKey, list[i].commandName, engine);
  }
  int n = count;
  HashEntries(table->Entries(), n, [n](const MenuCommandEntry &e) { return IdHome(e.id, n); });
  engine->menuCommands = table;
}

bool GetKeysOfMenuCommand(uint32_t *second, uint32_t *first, uint16_t id, KeyMacroEngine *engine) {
  auto *table = static_cast<MenuCommandTable *>(engine->menuCommands);
  if (!table || table->count == 0) return false;
  int n = table->count;
  MenuCommandEntry *hit = LookUpEntry<MenuCommandEntry>(table->Entries(), n, IdHome(id, n),
                                                              [id](const MenuCommandEntry &e) { return e.id == id; });
  // A first key of zero means the command has no key, which is answered like an unknown id.
  if (!hit || hit->firstKey == 0) return false;
  if (first) *first = hit->firstKey;
  if (second) *second = hit->secondKey;
  return true;
}

// Needs an exact match of bytes. The code returned points into the image and is valid only until
// another one replaces it.
bool FindNamedMacro(const uint8_t **code, const char *name, KeyMacroEngine *engine) {
  ParsedKeyMaps *parsed = engine->parsed;
  if (!parsed || !name || parsed->macroCount <= 0) return false;
  int n = parsed->macroCount;
  size_t length = std::strlen(name);
  MacroEntry *hit = LookUpEntry<MacroEntry>(parsed->macros, n, NameHome(name, n), [&](const MacroEntry &m) {
    return m.length == length && std::memcmp(m.name, name, length) == 0;
  });
  if (!hit) return false;
  if (code) *code = hit->code;
  return true;
}

// Changes the first map with this name; its nested tables keep their own defaults. A new load
// builds maps afresh and drops the change.
void SetDefault(uintptr_t data, BindingHandler handler, const char *mapName, KeyMacroEngine *engine) {
  if (KeyMap *map = FirstMapNamed(mapName, engine)) {
    map->defaultBinding.handler = handler;
    map->defaultBinding.data = data;
  }
}

void IgnoreReservedEntry(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, KeyMacroEngine *) {}

void ShutdownEngine(KeyMacroEngine *engine) {
  // Saved first, because the last call frees the engine that holds this pointer.
  const KeyMacroHostOps *host = engine->host;
  Release(engine, engine->commands);
  Unload(engine);
  Release(engine, engine->menuCommands);
  host->free(engine);
}

}  // namespace
}  // namespace edit_kernel::macro_engine

extern "C" edit_kernel::macro_engine::KeyMacroEngine *INITKBDMAC(
    const uint8_t *image, const edit_kernel::macro_engine::KeyMacroHostOps *host, uint32_t version) {
  using namespace edit_kernel::macro_engine;  // the body only: unity builds join sources
  // The high half of the version must match one of three values: 0x04040001 gives 0x0404 and is
  // accepted, whatever the low half is.
  uint32_t major = version >> 16;
  if (!host || (major != 0x0404 && major != 0x0403 && major != 0x0402)) return nullptr;
  auto *engine = static_cast<KeyMacroEngine *>(host->allocate(sizeof(KeyMacroEngine)));
  if (!engine) return nullptr;
  *engine = KeyMacroEngine{};
  engine->version = kKeyMacroEngineVersion;
  engine->host = host;
  engine->AddCommands = AddCommandRecords;
  engine->ReservedEntry = IgnoreReservedEntry;
  engine->Shutdown = ShutdownEngine;
  engine->RehashKeyMap = RehashMap;
  engine->InitCommandList = InitCommands;
  engine->RunMacro = RunCode;
  engine->LoadKeyMapFromStream = LoadFromStream;
  engine->LoadKeyMapFromResource = LoadFromResource;
  engine->ReloadDefault = ReloadDefaultImage;
  engine->GetCommandKeys = GetKeysOfMenuCommand;
  engine->FindBinding = FindKeyBinding;
  engine->MakeKeyCode = MakeCode;
  engine->PopKeyMap = PopMap;
  engine->RemoveKeyMaps = RemoveMaps;
  engine->PushKeyMap = PushMap;
  engine->SelectKeyMap = SelectMap;
  engine->SetMenuCommands = SetMenus;
  engine->SetDefaultHandler = SetDefault;
  engine->FindMacro = FindNamedMacro;
  engine->FindCommandKeys = FindKeysOfCommand;
  // The image is stored but not parsed, so the engine starts without maps, and FindBinding answers
  // null until an image is loaded and a map pushed.
  engine->defaultImage = image;
  return engine;
}
