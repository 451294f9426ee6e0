// SET KEY: limits a work area to the records whose key of the controlling
// order lies in a range: `set key to "Sm"` (the keys starting with the
// value), `set key to range "B", "M"` (between two values, either left out
// for an open end), one value per key field for a key over several fields
// (`set key to "CA", 10`, `range {"CA", 10}, {"CA", 30}`), EXCLUDE to leave
// the bounds out. `set key to` lifts the limit.
#include "data/engine/key_range_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "data/engine/key_range.h"
#include "data/engine/table_commands.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_windows.h"
#include "data/engine/work_areas.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/array_info.h"
#include "objects/method_arguments.h"
#include "objects/xbase_handlers.h"
#include "platform/mfc/supports.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kKeyRangeCommandsErrorNotAllowed = 16;
constexpr int kKeyRangeCommandsErrorNoOrder = 35;
constexpr int kKeyRangeCommandsErrorAliasNotFound = 178;
constexpr uint16_t kExclude = 1;

IArrayInfo *ArrayOf(const CVar &value) {
  return value.tag == TAG_OBJECT ? GetInterfaceAs<IArrayInfo>(CVar::GetObject(value), IID_IArrayInfo) : nullptr;
}

// One bound of the range: its values (one per key field) and source text.
struct KeyBound {
  std::vector<const CVar *> values;
  std::string text;
};

// A value written as an array holds one value per key field.
KeyBound BoundOf(const CVar &text, const CVar &value) {
  KeyBound bound;
  if (value.tag == TAG_NULL) return bound;
  bound.text = CVar::GetText(text);
  if (IArrayInfo *array = ArrayOf(value)) {
    for (int32_t k = 1; k <= array->GetCount(); ++k) bound.values.push_back(array->ElementAt(k));
  } else {
    bound.values.push_back(&value);
  }
  return bound;
}

// The argument's entries: pairs of source text and value.
int32_t EntryCount(IArrayInfo *entries) { return entries ? entries->GetCount() / 2 : 0; }
const CVar &EntryText(IArrayInfo *entries, int32_t n) { return *entries->ElementAt(2 * n + 1); }
const CVar &EntryValue(IArrayInfo *entries, int32_t n) { return *entries->ElementAt(2 * n + 2); }

void SetKey(CVar &, const CMethodArguments &arguments) {
  IArrayInfo *key = ArrayOf(arguments[0]);
  IArrayInfo *range = ArrayOf(arguments[1]);
  const uint16_t flags = static_cast<uint16_t>(ValueToInt32(arguments[3]));
  // The key's values, or RANGE's low and high bounds: never both, and a
  // range has two bounds at most.
  if ((key && range) || EntryCount(range) > 2) RaiseError(kKeyRangeCommandsErrorNotAllowed);
  const uint16_t area = ResolveWorkArea(arguments[2]);
  if (area == kNoWorkArea) RaiseErrorText(kKeyRangeCommandsErrorAliasNotFound, CommandArgumentText(arguments[2]).c_str());
  CMerlaDriver &driver = GetAreaTableDriver(area);
  if (!SendTableWindowsMessage(area, kTableWindowsBeforeChange, 0)) return;
  driver.ClearKeyRange();
  KeyBound low, high;
  uint32_t rangeFlags = (flags & kExclude) ? kKeyRangeExcludeBounds : 0;
  if (key) {
    for (int32_t n = 0; n < EntryCount(key); ++n) {
      if (EntryValue(key, n).tag == TAG_NULL) continue;
      low.values.push_back(&EntryValue(key, n));
      low.text += (low.text.empty() ? "" : ", ") + std::string(CVar::GetText(EntryText(key, n)));
    }
    rangeFlags |= kKeyRangeLowIsHigh;
  } else if (range) {
    low = BoundOf(EntryText(range, 0), EntryValue(range, 0));
    if (EntryCount(range) > 1) high = BoundOf(EntryText(range, 1), EntryValue(range, 1));
  }
  if (low.values.empty() && high.values.empty()) return;
  if (!driver.HasOrder()) RaiseError(kKeyRangeCommandsErrorNoOrder);
  auto keyRange = std::make_unique<CDbSetKey>(rangeFlags, static_cast<int32_t>(low.values.size()),
                                              static_cast<int32_t>(high.values.size()));
  keyRange->SetKeyText(false, low.text);
  keyRange->SetKeyText(true, high.text);
  for (size_t k = 0; k < low.values.size(); ++k) keyRange->SetValue(false, static_cast<int32_t>(k), *low.values[k]);
  for (size_t k = 0; k < high.values.size(); ++k) keyRange->SetValue(true, static_cast<int32_t>(k), *high.values[k]);
  driver.SetKeyRange(std::move(keyRange));
}

}  // namespace

void InstallKeyRangeCommands() { InstallXbaseCommand(XbaseCommand::kSetKey, &SetKey); }
