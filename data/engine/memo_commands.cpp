// REPLACE MEMO ... FROM ARRAY: the string elements of a script array written
// into a memo field of the current record, each followed by a line end,
// replacing the memo or, with ADDITIVE, after what it holds.
#include "data/engine/memo_commands.h"

#include <string>

#include "data/engine/field_values.h"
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

constexpr int kErrorFieldNotFound = 25;
constexpr int kErrorNotMemo = 50;
constexpr uint16_t kAdditive = 1;
constexpr uint8_t kMemoTextKind = 1;
// The additive mark of a BLOB field reference: its byte 5.
constexpr size_t kAdditiveMarkByte = 5;

void ReplaceMemoFromArray(CVar &, const CMethodArguments &arguments) {
  const uint16_t area = CurrentWorkArea();
  CMerlaDriver &driver = GetAreaTableDriver(area);
  const std::string name = CommandArgumentText(arguments[0]);
  const CVar *found = driver.FindFieldReference(name.c_str());
  if (!found) RaiseErrorText(kErrorFieldNotFound, name.c_str());
  CVar reference = *found;
  if (!IsBlobFieldTag(reference.tag) || BlobKindOf(ReadFieldRef(reference)) != kMemoTextKind)
    RaiseErrorText(kErrorNotMemo, name.c_str());
  IArrayInfo *array = arguments[1].tag == TAG_OBJECT
                          ? GetInterfaceAs<IArrayInfo>(CVar::GetObject(arguments[1]), IID_IArrayInfo)
                          : nullptr;
  if (!array) RaiseErrorText(kErrorNotMemo, name.c_str());
  if (!SendTableWindowsMessage(area, kTableWindowsBeforeChange, 0)) return;
  std::string text;
  for (int32_t k = 1; k <= array->GetCount(); ++k) {
    const CVar &element = *array->ElementAt(k);
    if (CVar::IsStringTag(element.tag)) text += std::string(CVar::GetText(element)) + "\r\n";
  }
  if (ValueToInt32(arguments[2]) & kAdditive) reinterpret_cast<uint8_t *>(&reference)[kAdditiveMarkByte] = 1;
  CVar value;
  CVar::Init(value);
  CVar::SetString(value, text.data(), static_cast<int32_t>(text.size()));
  struct Release {
    CVar &cell;
    ~Release() { CVar::Release(cell); }
  } release{value};
  driver.AssignField(reference, value);
  driver.CommitRecord();
  NotifyTableWindows(area, kTableWindowsFieldChanged, 0);
}

}  // namespace

void InstallMemoCommands() { InstallXbaseCommand(XbaseCommand::kReplaceMemo, &ReplaceMemoFromArray); }
