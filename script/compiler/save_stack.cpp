// The save stack's blocks, its walks and the undoing of a frame's
// declarations. Walks go down from the top entry; a link continues the walk at
// the entry it points to.
#include "script/compiler/save_stack.h"

#include "foundation/memory_services.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_mode.h"
#include "script/compiler/variable_area.h"
#include "foundation/runtime_host.h"

#include <vector>

namespace {
struct SaveStack {
  SaveEntry *first = nullptr;  // the first block
  SaveEntry *top = nullptr;    // null while the stack is empty
  int32_t capacity = 0;
  int32_t count = 0;
  // The last block given up, kept for the next one needed: a loop of calls
  // whose frames cross a block boundary would otherwise get and free a block
  // on every call. Not counted in the capacity.
  SaveEntry *spare = nullptr;
};
SaveStack stack;

SaveEntry *NewBlock() {
  return static_cast<SaveEntry *>(GlobalAllocLocked(kSaveStackBlockEntries * sizeof(SaveEntry)));
}

// Whether `entry` is the first entry of its block: the only entry of a block
// after the first that is a link.
bool IsLink(const SaveEntry *entry) { return entry->name == kSaveLink; }

// The entry below `entry`, following a link; null below the bottom.
SaveEntry *Below(SaveEntry *entry) {
  if (IsLink(entry)) return entry->saved.previous;
  return entry == stack.first ? nullptr : entry - 1;
}

// Room for one more entry: a full top block gets a successor that begins
// with a link to the current top.
void MakeRoom() {
  if (stack.count < stack.capacity) return;
  SaveEntry *block = stack.spare ? stack.spare : NewBlock();
  if (!block) RaiseError(111);
  stack.spare = nullptr;
  block[0] = SaveEntry{kSaveLink, -1, {}, 0, 0};
  block[0].saved.previous = stack.top;
  stack.top = block;
  stack.capacity += kSaveStackBlockEntries;
  ++stack.count;
}

SaveEntry &Push() {
  MakeRoom();
  stack.top = stack.top ? stack.top + 1 : stack.first;
  ++stack.count;
  return *stack.top;
}

// The topmost entry for the name above the nearest frame mark.
SaveEntry *FindInFrame(int16_t name) {
  SaveEntry *entry = stack.count ? stack.top : nullptr;
  for (; entry && entry->name != kSaveFrameMark; entry = Below(entry))
    if (entry->name == name) return entry;
  return nullptr;
}

void Restore(const SaveEntry &entry) {
  NameEntry &named = GetNameEntry(entry.name);
  if (named.variable && (named.flags[0] & kNameOwnsCell)) FreeVarCell(named.variable);
  named.variable = entry.saved.cell;
  named.flags[0] = entry.flags;
  if (entry.second != -1) GetNameEntry(entry.second).flags[0] = entry.secondFlags;
}

// Drops the top entry, a link with its block.
void Pop() {
  SaveEntry *top = stack.top;
  --stack.count;
  if (IsLink(top)) {
    stack.top = top->saved.previous;
    stack.capacity -= kSaveStackBlockEntries;
    if (stack.spare)
      GlobalFreeLocked(top);
    else
      stack.spare = top;
  } else {
    stack.top = top == stack.first ? nullptr : top - 1;
  }
}
}  // namespace

void InitSaveStack() {
  FreeSaveStack();
  stack.first = NewBlock();
  if (!stack.first) RaiseError(107);
  stack.capacity = kSaveStackBlockEntries;
}

void FreeSaveStack() {
  while (stack.count) Pop();
  GlobalFreeLocked(stack.spare);
  GlobalFreeLocked(stack.first);
  stack = SaveStack{};
}

int32_t SaveStackCount() { return stack.count; }

int32_t SaveStackCapacity() { return stack.capacity; }

void PushFrameMark() {
  SaveEntry &mark = Push();
  mark.name = kSaveFrameMark;
  mark.second = -1;
}

int SaveName(int16_t name, int16_t second) {
  const bool commandLevel = CurrentRuntimeMode().flags[0] & kModeCommandLevel;
  return SaveNameInCall(name, second, !commandLevel && RuntimeHost().IsCallActive());
}

int SaveNameInCall(int16_t name, int16_t second, bool insideCall) {
  if (FindInFrame(name)) return 0;
  return SaveNewNameInCall(name, second, insideCall);
}

int SaveNewNameInCall(int16_t name, int16_t second, bool insideCall) {
  const RuntimeModeRecord &mode = CurrentRuntimeMode();
  insideCall = insideCall && !(mode.flags[0] & kModeCommandLevel);
  if (!insideCall && !(mode.flags[0] & kModeSaveAtCommandLevel)) return 0;
  // Written field by field in place: a whole entry built aside and copied
  // in stalls on every call.
  const NameEntry &named = GetNameEntry(name);
  SaveEntry &saved = Push();
  saved.name = name;
  saved.second = second;
  saved.saved.cell = named.variable;
  saved.flags = named.flags[0];
  saved.secondFlags = second != -1 ? GetNameEntry(second).flags[0] : 0;
  return 1;
}

void SaveNewNamesInCall(const int16_t *names, int n) {
  // Names that fit in the top block are written there at once: one room
  // check and one count for the lot.
  if (!stack.top || stack.count + n > stack.capacity) {
    for (int i = 0; i < n; ++i) SaveNewNameInCall(names[i], -1, true);
    return;
  }
  SaveEntry *entry = stack.top;
  for (int i = 0; i < n; ++i) {
    const NameEntry &named = GetNameEntry(names[i]);
    ++entry;
    entry->name = names[i];
    entry->second = -1;
    entry->saved.cell = named.variable;
    entry->flags = named.flags[0];
    entry->secondFlags = 0;
  }
  stack.top = entry;
  stack.count += n;
}

void RestoreToFrameMark() {
  while (stack.count) {
    SaveEntry &top = *stack.top;
    bool mark = top.name == kSaveFrameMark;
    if (top.name >= 0) Restore(top);
    Pop();
    if (mark) break;
  }
  // A block left holding only its link goes as well.
  if (stack.count && IsLink(stack.top)) Pop();
}

CVar *FindSavedCell(int16_t name) {
  SaveEntry *entry = FindInFrame(name);
  return entry ? entry->saved.cell : nullptr;
}

bool IsSavedInFrame(int16_t name) { return FindInFrame(name) != nullptr; }

int DeclarePublic(int16_t name) {
  NameEntry &named = GetNameEntry(name);
  bool isNew = named.variable == nullptr;
  if (!(CurrentRuntimeMode().flags[0] & kModeCommandLevel) && stack.count > 1) {
    std::vector<SaveEntry *> hidden;
    for (SaveEntry *entry = stack.top; entry; entry = Below(entry)) {
      if (entry->name != name) continue;
      if (entry->saved.cell) RaiseErrorText(190, named.text);
      hidden.push_back(entry);
    }
    if (!hidden.empty()) {
      if (named.variable) RaiseErrorText(190, named.text);
      for (SaveEntry *entry : hidden) entry->name = kSaveCancelled;
    }
  }
  if (isNew) {
    named.variable = AllocVarCell();
    named.flags[0] = kNameOwnsCell;
  }
  return isNew;
}
