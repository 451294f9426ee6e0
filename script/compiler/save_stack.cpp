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
// The link a walk meets below every entry before the first block is made.
SaveEntry noEntries{kSaveLink, -1, 0, {nullptr}, 0, 0};
}  // namespace

SaveStack theSaveStack{nullptr, &noEntries};

namespace {
SaveStack &stack = theSaveStack;
const FrameKeptSaves *keptSaves = nullptr;

SaveEntry *NewBlock(int32_t entries) {
  return static_cast<SaveEntry *>(GlobalAllocLocked(entries * sizeof(SaveEntry)));
}

// Whether `entry` begins a block after the first or lies below the first:
// the only entries that are links.
bool IsLink(const SaveEntry *entry) { return entry->name == kSaveLink; }

// The entry below `entry`, following a link; null below the bottom.
SaveEntry *Below(SaveEntry *entry) { return IsLink(entry) ? entry->saved.previous : entry - 1; }

// Room for one more entry: a full top block gets a successor that begins
// with a link to the current top.
void MakeRoom() {
  if (stack.count < stack.capacity) return;
  SaveEntry *block = stack.spare ? stack.spare : NewBlock(kSaveStackBlockEntries);
  if (!block) RaiseError(111);
  stack.spare = nullptr;
  block[0] = SaveEntry{kSaveLink, -1, 0, {}, 0, 0};
  block[0].saved.previous = stack.top;
  stack.top = block;
  stack.capacity += kSaveStackBlockEntries;
  ++stack.count;
}

// The topmost entry for the name among the current frame's: above its mark
// or down to its first entry.
SaveEntry *FindInFrame(int16_t name) {
  // The frame holds no entry on the stack while it is empty.
  for (SaveEntry *entry = stack.emptyFrames ? nullptr : stack.top; entry; entry = Below(entry)) {
    if (entry->name == name) return entry;
    if (entry->opens) break;  // the frame's first (a mark is one)
  }
  int count = 0;
  SaveEntry *kept = keptSaves ? keptSaves->current(count) : nullptr;
  for (int i = 0; i < count; ++i)
    if (kept[i].name == name) return &kept[i];
  return nullptr;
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
    stack.top = top - 1;
  }
}
}  // namespace

SaveEntry &PushSaveEntryMakingRoom() {
  MakeRoom();
  ++stack.count;
  return *++stack.top;
}

void InitSaveStack() {
  FreeSaveStack();
  SaveEntry *block = NewBlock(kSaveStackBlockEntries + 1);
  if (!block) RaiseError(107);
  block[0] = SaveEntry{kSaveLink, -1, 0, {nullptr}, 0, 0};
  stack.first = block + 1;
  stack.top = block;
  stack.capacity = kSaveStackBlockEntries;
}

void FreeSaveStack() {
  while (stack.count) Pop();
  GlobalFreeLocked(stack.spare);
  if (stack.first) GlobalFreeLocked(stack.first - 1);
  stack = SaveStack{nullptr, &noEntries};
}

void SetFrameKeptSaves(const FrameKeptSaves *saves) { keptSaves = saves; }

int32_t SaveStackCount() { return stack.count; }

int32_t SaveStackCapacity() { return stack.capacity; }

int SaveName(int16_t name, int16_t second) {
  const bool commandLevel = CurrentRuntimeMode().flags[0] & kModeCommandLevel;
  return SaveNameInCall(name, second, !commandLevel && RuntimeHost().IsCallActive());
}

int SaveNameInCall(int16_t name, int16_t second, bool insideCall) {
  if (FindInFrame(name)) return 0;
  return SaveNewNameInCall(name, second, insideCall);
}

void SaveNewNamesMakingRoom(const int16_t *names, const int16_t *seconds, int n) {
  for (int i = 0; i < n; ++i) SaveNewNameInCall(names[i], seconds ? seconds[i] : -1, true);
}

void RestoreToFrameMarkAcrossBlocks() {
  while (stack.count) {
    SaveEntry *top = stack.top;
    const int16_t name = top->name;
    if (name >= 0) RestoreSavedName(*top);
    const SaveEntry undone = *top;
    Pop();
    if (EndsFrame(undone, stack)) break;
  }
  DropEmptyTopBlock();
}

void DropEmptyTopBlock() {
  if (stack.count && IsLink(stack.top)) Pop();
}

CVar *FindSavedCell(int16_t name) {
  SaveEntry *entry = FindInFrame(name);
  return entry ? entry->saved.cell : nullptr;
}

bool IsSavedInFrame(int16_t name) { return FindInFrame(name) != nullptr; }

int DeclarePublic(int16_t name) {
  NameEntry &named = GetNameEntry(name);
  bool isNew = NameVariable(named) == nullptr;
  // Counted as if every frame had its mark: more than one entry, or one
  // entry beside a frame opened without a mark.
  const bool entriesBeyondAnOpening =
      stack.count > 1 || (stack.count == 1 && (stack.emptyFrames || stack.top->opens));
  if (!(CurrentRuntimeMode().flags[0] & kModeCommandLevel)) {
    std::vector<SaveEntry *> hidden;
    auto meet = [&](SaveEntry *entry) {
      if (entry->name != name) return;
      if (entry->saved.cell) RaiseErrorText(190, named.text);
      hidden.push_back(entry);
    };
    if (entriesBeyondAnOpening)
      for (SaveEntry *entry = stack.top; entry; entry = Below(entry)) meet(entry);
    int count = 0;
    if (keptSaves)
      for (int32_t depth = 0; SaveEntry *kept = keptSaves->below(depth, count); ++depth)
        for (int i = 0; i < count; ++i) meet(&kept[i]);
    if (!hidden.empty()) {
      if (NameVariable(named)) RaiseErrorText(190, named.text);
      for (SaveEntry *entry : hidden) entry->name = kSaveCancelled;
    }
  }
  if (isNew) {
    named.variable = AllocVarCell();
    named.flags[0] = kNameOwnsCell;
  }
  return isNew;
}
