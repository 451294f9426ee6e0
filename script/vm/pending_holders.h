// The `arguments` holders of named calls that nothing has read yet. Nearly
// no call's holder is ever read, so a call whose arguments are a few numbers
// records them for the holder's name and leaves the name pending (its flag
// kNameHolderPending, no variable yet); the first read of the name's
// variable, which always goes through NameVariable, makes the holder from
// the record. The record outlives the call's frame: a caller reads the
// holder of an inner call after that call returned.
#pragma once

#include "foundation/name_table.h"
#include "foundation/var.h"
#include "script/vm/calls.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

constexpr int kPendingArguments = 4;

// The values of the last call entered under a pending name. Numbers and
// logicals only: they hold no reference, so a record no one reads is simply
// overwritten by the name's next call.
struct PendingHolder {
  int argc;
  CVar values[kPendingArguments];
};

// The records by name id, for the name table they were made under. The
// holder's member names are those of every call's plan under that table,
// kept once: a name's record may be first written by the dispatch loop's
// call, which has only the numbers to write.
struct PendingHolders {
  PendingHolder *records = nullptr;
  size_t count = 0;
  uint32_t table = 0;
  int16_t lengthName = -1;
  int16_t argumentsName = -1;
};
[[gnu::visibility("hidden")]] extern PendingHolders thePendingHolders;  // hidden: only the program links it

// Records the call's `argc` arguments (on the value stack from `arguments`)
// as the pending holder of `name` when they are at most a few numbers,
// making room for the name's record; false, having changed nothing,
// otherwise.
bool RecordPendingHolder(int16_t name, int16_t lengthName, int16_t argumentsName, int argc, const CVar *arguments);
// Makes room for the name's record under the current table, as its first
// record does: a call's plan has it made, so that the dispatch loop's calls
// of the plan write their records without asking.
void ReservePendingHolder(int16_t name, int16_t lengthName, int16_t argumentsName);

// The record of `argc` number arguments written into the name's record;
// with the count fixed (`kCount`; 0: `argc` as given) for the usual call of
// one, whose loops then fall away.
template <int kCount>
[[gnu::always_inline]] inline bool RecordNumbers(PendingHolder &pending, int argc, const CVar *arguments) {
  const int n = kCount ? kCount : argc;
  const CVar *sources[kPendingArguments];
  for (int i = 0; i < n; ++i) {
    sources[i] = ArgumentNumber(arguments[i]);
    if (!sources[i]) return false;
  }
  pending.argc = n;
  for (int i = 0; i < n; ++i) {
    CVar &value = pending.values[i];
    // Word by word: a whole-cell copy became a string move, which costs as
    // much as the rest of the record.
    CVar::CopyPlainNumber(*sources[i], value);
    value.marks = 0;
    value.readOnly = 0;
  }
  return true;
}

// The same for a name whose record has its room under the current table
// (reserved): the dispatch loop's calls, inlined there.
[[gnu::always_inline]] inline bool RecordReservedNumbers(int16_t name, int argc, const CVar *arguments) {
  PendingHolders &holders = thePendingHolders;
  assert(name >= 0 && static_cast<size_t>(name) < holders.count && holders.table == CFixedName::tablesMade);
  if (argc > kPendingArguments) return false;
  PendingHolder &pending = holders.records[name];
  return argc == 1 ? RecordNumbers<1>(pending, 1, arguments) : RecordNumbers<0>(pending, argc, arguments);
}
