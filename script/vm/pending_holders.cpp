// The records of pending `arguments` holders and the making of a holder
// when its name is first read.
#include "script/vm/pending_holders.h"

#include "script/compiler/variable_area.h"
#include "script/vm/calls.h"
#include "script/vm/object_model_access.h"

#include <vector>

PendingHolders thePendingHolders;

namespace {

std::vector<PendingHolder> records;  // thePendingHolders' storage

// The class name a holder's bag takes. Interned with the first record of a
// table, so that making a holder later interns no name: a new name can move
// the table's entries, which the readers that make holders hold.
CFixedName holderClassName("Object");

// NameVariable's maker: the name's variable, a cell of its own as a call's
// fresh variable has, comes to hold the holder of the recorded call.
CVar *MakePendingHolder(NameEntry &entry) {
  const auto name = static_cast<int16_t>(&entry - GetNameTable().Entries());
  const PendingHolder pending = thePendingHolders.records[name];
  CVar *cell = AllocVarCell();
  try {
    ObjectModelAccess().BuildArgumentsObject(*cell, pending.argc, pending.values, thePendingHolders.lengthName,
                                             thePendingHolders.argumentsName);
  } catch (...) {
    FreeVarCell(cell);
    throw;
  }
  NameEntry &made = GetNameEntry(name);
  made.variable = cell;
  made.flags[0] &= static_cast<uint8_t>(~kNameHolderPending);
  return cell;
}

}  // namespace

void ReservePendingHolder(int16_t name, int16_t lengthName, int16_t argumentsName) {
  PendingHolders &holders = thePendingHolders;
  if (holders.table != CFixedName::tablesMade) {
    records.clear();
    holders.table = CFixedName::tablesMade;
    holderClassName.Id();
  }
  const auto index = static_cast<size_t>(name);
  if (index >= records.size()) records.resize(index + 1);
  holders.records = records.data();
  holders.count = records.size();
  holders.lengthName = lengthName;
  holders.argumentsName = argumentsName;
  theHolderMaker = MakePendingHolder;
}

bool RecordPendingHolder(int16_t name, int16_t lengthName, int16_t argumentsName, int argc, const CVar *arguments) {
  if (argc > kPendingArguments) return false;
  for (int i = 0; i < argc; ++i)
    if (!ArgumentNumber(arguments[i])) return false;
  ReservePendingHolder(name, lengthName, argumentsName);
  return RecordReservedNumbers(name, argc, arguments);
}
