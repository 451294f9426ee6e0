// The save stack: a private declaration hides a name's variable for the life
// of a call frame. The name's cell and flag byte are saved here and the name
// gets a fresh cell; when the frame ends, the fresh cell goes back to the pool
// and the saved one is put back. Entries live in blocks of 100; every block
// after the first begins with a link to the previous block's top entry, and
// the first lies just above a link to nothing, which no count includes: a
// walk down stops at the first link it meets, whichever block it is in.
//
// A frame's declarations open with a mark entry, or without an entry of
// their own: the frames opened so since the top entry are counted with the
// stack, and the next entry pushed takes the count over as the first entry
// of the newest of them. A call of a plain function then pushes nothing but
// its parameters' saves.
#pragma once

#include "foundation/name_table.h"
#include "foundation/runtime_mode.h"
#include "script/compiler/variable_area.h"

#include <cstdint>

struct CVar;

constexpr int32_t kSaveStackBlockEntries = 100;

// Name ids of the entries that are not names.
constexpr int16_t kSaveFrameMark = -1;
constexpr int16_t kSaveLink = -2;
constexpr int16_t kSaveCancelled = -3;

struct SaveEntry {
  int16_t name;    // a saved name, or one of the marker ids above
  int16_t second;  // a second name whose flag byte is saved too; -1 none
  // The frames whose first entry this is: those opened without a mark just
  // before it was pushed (it is the first of the newest, the others hold
  // none), and a mark's own. 0: not a frame's first; links take none.
  uint16_t opens;
  union {
    CVar *cell;           // the name's variable when it was saved
    SaveEntry *previous;  // a link: the previous block's top entry
  } saved;
  uint8_t flags;
  uint8_t secondFlags;
};

// The first block; raises 107 when it cannot be had.
void InitSaveStack();
// Frees every block (the run time's final clean-up).
void FreeSaveStack();
int32_t SaveStackCount();
int32_t SaveStackCapacity();

// The stack's record: global so that the saves every call makes are inline.
struct SaveStack {
  SaveEntry *first = nullptr;  // the first block's first entry
  // The link below the first block while the stack is empty (a link of its
  // own before the first block is made).
  SaveEntry *top = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  // The last block given up, kept for the next one needed: a loop of calls
  // whose frames cross a block boundary would otherwise get and free a block
  // on every call. Not counted in the capacity.
  SaveEntry *spare = nullptr;
  // Frames opened without a mark since the top entry was pushed: they hold
  // no entry yet.
  int32_t emptyFrames = 0;
};
[[gnu::visibility("hidden")]] extern SaveStack theSaveStack;  // hidden: only the program links it

// A new top entry for the caller to fill, when the top block is full in a
// new block that begins with a link to the current top.
SaveEntry &PushSaveEntryMakingRoom();
[[gnu::always_inline]] inline SaveEntry &PushSaveEntry() {
  SaveStack &stack = theSaveStack;
  if (stack.count >= stack.capacity) return PushSaveEntryMakingRoom();
  ++stack.count;
  return *++stack.top;
}

// Opens a frame's declarations. Every call does: inlined whatever the
// compiler's size heuristics say.
[[gnu::always_inline]] inline void PushFrameMark() {
  SaveEntry &mark = PushSaveEntry();
  SaveStack &stack = theSaveStack;
  mark.name = kSaveFrameMark;
  mark.second = -1;
  mark.opens = static_cast<uint16_t>(stack.emptyFrames + 1);
  stack.emptyFrames = 0;
}
// Opens a frame's declarations without an entry: the frame's first save
// records it. The dispatch loop's calls open their frames so.
[[gnu::always_inline]] inline void OpenFrameWithoutMark() { ++theSaveStack.emptyFrames; }
// Writes the save of a name (its variable and flag byte, and the flag byte of
// `second` unless it is -1) into an entry, field by field in place: a whole
// entry built aside and copied in stalls on every call.
[[gnu::always_inline]] inline void WriteSavedName(SaveEntry &entry, int16_t name, int16_t second, CVar *variable,
                                                  const NameEntry &named) {
  SaveStack &stack = theSaveStack;
  entry.name = name;
  entry.second = second;
  entry.opens = static_cast<uint16_t>(stack.emptyFrames);
  stack.emptyFrames = 0;
  entry.saved.cell = variable;
  entry.flags = named.flags[0];
  entry.secondFlags = second != -1 ? GetNameEntry(second).flags[0] : 0;
}
// Saves the name's variable and flags (and the second name's flags) for the
// current frame: 1 when it pushed an entry, 0 when it did not (not inside a
// call nor asked to save at command level, or already saved in this frame).
int SaveName(int16_t name, int16_t second);
// The same for a caller that knows whether a call is active (the interpreter
// reads it from its own registers on every call, without asking the host).
int SaveNameInCall(int16_t name, int16_t second, bool insideCall);
// The same for a name the caller knows no entry of the current frame holds
// (a parameter of a fresh call): the frame is not searched. Inlined
// wherever it is used: calls save names with it.
// The save itself, for a caller that knows it is due: the dispatch loop's
// call, inside a call that is never at the command level.
[[gnu::always_inline]] inline void SaveNewName(int16_t name, int16_t second) {
  NameEntry &named = GetNameEntry(name);
  // A pending holder is made first: a save of the name keeps its cell.
  CVar *variable = NameVariable(named);
  WriteSavedName(PushSaveEntry(), name, second, variable, named);
}
[[gnu::always_inline]] inline int SaveNewNameInCall(int16_t name, int16_t second, bool insideCall) {
  const RuntimeModeRecord &mode = CurrentRuntimeMode();
  insideCall = insideCall && !(mode.flags[0] & kModeCommandLevel);
  if (!insideCall && !(mode.flags[0] & kModeSaveAtCommandLevel)) return 0;
  SaveNewName(name, second);
  return 1;
}
// The same for the distinct parameter names of a call just pushed (inside a
// call, not at the command level): each is saved with the flag byte of the
// name passed to it by reference (`seconds[i]`, -1 none; `seconds` null: no
// parameter takes one), none searched for. Names that fit in the top block
// are written there at once, with one room check and one count for the lot.
void SaveNewNamesMakingRoom(const int16_t *names, const int16_t *seconds, int n);
[[gnu::always_inline]] inline void SaveNewNamesInCall(const int16_t *names, const int16_t *seconds, int n) {
  SaveStack &stack = theSaveStack;
  if (stack.count + n > stack.capacity) return SaveNewNamesMakingRoom(names, seconds, n);
  SaveEntry *entry = stack.top;
  for (int i = 0; i < n; ++i) {
    NameEntry &named = GetNameEntry(names[i]);
    const int16_t second = seconds ? seconds[i] : -1;
    CVar *variable = NameVariable(named);
    WriteSavedName(*++entry, names[i], second, variable, named);
  }
  stack.top = entry;
  stack.count += n;
}

// Whether `n` more entries fit in the top block.
inline bool SaveStackTopBlockHolds(int n) { return theSaveStack.count + n <= theSaveStack.capacity; }
// Saves a parameter of a call just pushed (`named` its entry, saved in no
// entry of the frame yet) in the top block, which has room for it. The entry
// is counted at once: whatever is raised after the parameter is bound, the
// walk gives the name its variable back.
[[gnu::always_inline]] inline void SaveNewNameInTopBlock(int16_t name, NameEntry &named) {
  SaveStack &stack = theSaveStack;
  // A pending holder is made first (making it interns no name): a save of the
  // name keeps its cell.
  CVar *variable = NameVariable(named);
  WriteSavedName(*++stack.top, name, -1, variable, named);
  ++stack.count;
}

// Puts a saved name's variable and flags back; the variable the frame gave
// it goes back to the pool when the name owns it. True when it did: letting
// a value go may run an object's code.
inline bool RestoreSavedName(const SaveEntry &entry) {
  NameEntry &named = GetNameEntry(entry.name);
  // A pending holder has no cell yet; the saved flags end the pending state.
  CVar *freed = named.variable && (named.flags[0] & kNameOwnsCell) ? named.variable : nullptr;
  if (freed) FreeVarCell(freed);
  named.variable = entry.saved.cell;
  named.flags[0] = entry.flags;
  if (entry.second != -1) GetNameEntry(entry.second).flags[0] = entry.secondFlags;
  return freed != nullptr;
}
// The general undoing of a frame's entries, from the top entry on, and the
// drop of a top block left holding only its link.
void RestoreToFrameMarkAcrossBlocks();
void DropEmptyTopBlock();
// Whether the entry just undone was the first of its frame: the other
// frames it was the first of are left empty again.
[[gnu::always_inline]] inline bool EndsFrame(const SaveEntry &entry, SaveStack &stack) {
  if (!entry.opens) return false;
  stack.emptyFrames = entry.opens - 1;
  return true;
}
// Undoes every entry of the current frame: down to and including its mark
// or its first entry; a frame that holds none only closes. Every return
// does it: entries of the top block are undone here, a link below them (or
// the one below the first block, when no frame is left) hands the rest to
// the general walk. True when no variable was let go (the general walk is
// taken as letting some go): nothing but the save stack and the names
// changed.
inline bool RestoreToFrameMark() {
  SaveStack &stack = theSaveStack;
  if (stack.emptyFrames) {
    --stack.emptyFrames;
    return true;
  }
  bool keptAll = true;
  for (;;) {
    SaveEntry *top = stack.top;
    const int16_t name = top->name;
    if (name == kSaveLink) {
      RestoreToFrameMarkAcrossBlocks();
      return false;
    }
    if (name >= 0 && RestoreSavedName(*top)) keptAll = false;
    stack.top = top - 1;
    --stack.count;
    if (EndsFrame(*top, stack)) break;
  }
  if (stack.top->name == kSaveLink && stack.count) DropEmptyTopBlock();
  return keptAll;
}
// Saves kept beside the stack: a call may keep the saves of the names it
// binds in its own frame rather than push them here, and gives them back
// when the frame's declarations close (an entry whose name is negative was
// cancelled). The run time's frames answer for those entries while they
// exist, so that a search of the current frame and the walk of a public
// declaration meet them as they meet the stack's own.
struct FrameKeptSaves {
  // The entries kept by the frame whose declarations are current (`count`
  // of them, the first saved first).
  SaveEntry *(*current)(int &count);
  // The entries kept by the frame `depth` frames below the newest; null
  // past the oldest.
  SaveEntry *(*below)(int32_t depth, int &count);
};
// Null: no frame keeps any.
void SetFrameKeptSaves(const FrameKeptSaves *saves);
// Writes the save of a name kept in a frame, as WriteSavedName writes a
// stack entry (the frame's opening is not the stack's business); the name
// goes in last, once the rest makes the entry whole.
[[gnu::always_inline]] inline void WriteKeptSave(SaveEntry &entry, int16_t name, int16_t second, CVar *variable,
                                                 const NameEntry &named) {
  entry.second = second;
  entry.saved.cell = variable;
  entry.flags = named.flags[0];
  entry.secondFlags = second != -1 ? GetNameEntry(second).flags[0] : 0;
  entry.name = name;
}
// The cell saved for the name in the current frame, or null.
CVar *FindSavedCell(int16_t name);
bool IsSavedInFrame(int16_t name);
// Makes sure the name has a pool cell that outlives the current frames: 1
// when it made the cell. A name that a live frame hides raises 190.
int DeclarePublic(int16_t name);
