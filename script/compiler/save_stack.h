// The save stack: a private declaration hides a name's variable for the life
// of a call frame. The name's cell and flag byte are saved here and the name
// gets a fresh cell; when the frame ends, the fresh cell goes back to the pool
// and the saved one is put back. Entries live in blocks of 100; every block
// after the first begins with a link to the previous block's top entry.
#pragma once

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

// Opens a frame's declarations.
void PushFrameMark();
// Saves the name's variable and flags (and the second name's flags) for the
// current frame: 1 when it pushed an entry, 0 when it did not (not inside a
// call nor asked to save at command level, or already saved in this frame).
int SaveName(int16_t name, int16_t second);
// The same for a caller that knows whether a call is active (the interpreter
// reads it from its own registers on every call, without asking the host).
int SaveNameInCall(int16_t name, int16_t second, bool insideCall);
// The same for a name the caller knows no entry of the current frame holds
// (a parameter of a fresh call): the frame is not searched.
int SaveNewNameInCall(int16_t name, int16_t second, bool insideCall);
// The same for the distinct parameter names of a call just pushed (inside a
// call, not at the command level): each is saved, none searched for.
void SaveNewNamesInCall(const int16_t *names, int n);
// Undoes every entry down to and including the nearest frame mark.
void RestoreToFrameMark();
// The cell saved for the name in the current frame, or null.
CVar *FindSavedCell(int16_t name);
bool IsSavedInFrame(int16_t name);
// Makes sure the name has a pool cell that outlives the current frames: 1
// when it made the cell. A name that a live frame hides raises 190.
int DeclarePublic(int16_t name);
