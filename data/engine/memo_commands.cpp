// The commands that fill a BLOB field of the current record from outside:
// REPLACE MEMO ... FROM ARRAY writes the string elements of a script array
// into a memo, each followed by a line end, replacing the memo or, with
// ADDITIVE, after what it holds; APPEND MEMO and REPLACE BINARY copy a file
// into a memo (after what it holds, unless OVERWRITE) or a binary field;
// REPLACE OLE checks its field and file and is then refused, as no OLE
// server exists here to make the field's object.
#include "data/engine/memo_commands.h"

#include <string>

#include "data/engine/blob_files.h"
#include "data/engine/field_values.h"
#include "data/engine/table_commands.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_windows.h"
#include "data/engine/work_areas.h"
#include "foundation/file_name_resolution.h"
#include "foundation/file_types.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/array_info.h"
#include "objects/method_arguments.h"
#include "objects/xbase_handlers.h"
#include "platform/mfc/supports.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kMemoCommandsErrorFieldNotFound = 25;
constexpr int kMemoCommandsErrorNotMemo = 50;
constexpr int kErrorNegativeBinaryType = 164;
constexpr uint16_t kAdditive = 1;
constexpr uint8_t kMemoTextKind = 1;
// The additive mark of a BLOB field reference: its byte 5.
constexpr size_t kAdditiveMarkByte = 5;

void ReplaceMemoFromArray(CVar &, const CMethodArguments &arguments) {
  const uint16_t area = CurrentWorkArea();
  CMerlaDriver &driver = GetAreaTableDriver(area);
  const std::string name = CommandArgumentText(arguments[0]);
  const CVar *found = driver.FindFieldReference(name.c_str());
  if (!found) RaiseErrorText(kMemoCommandsErrorFieldNotFound, name.c_str());
  CVar reference = *found;
  if (!IsBlobFieldTag(reference.tag) || BlobKindOf(ReadFieldRef(reference)) != kMemoTextKind)
    RaiseErrorText(kMemoCommandsErrorNotMemo, name.c_str());
  IArrayInfo *array = arguments[1].tag == TAG_OBJECT
                          ? GetInterfaceAs<IArrayInfo>(CVar::GetObject(arguments[1]), IID_IArrayInfo)
                          : nullptr;
  if (!array) RaiseErrorText(kMemoCommandsErrorNotMemo, name.c_str());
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

constexpr int kMemoCommandsTextFileType = 38;
constexpr int kImageFileType = 20;
constexpr UINT kImportPrompt = 20589;
constexpr uint16_t kOverwrite = 1;

// The file named by the command (asked for when it names none) copied into
// the field; the import checks the field's kind against the flags.
void ImportFileIntoField(const CMethodArguments &arguments, uint32_t flags, uint16_t type = 0) {
  const uint16_t area = CurrentWorkArea();
  CMerlaDriver &driver = GetAreaTableDriver(area);
  const std::string name = CommandArgumentText(arguments[0]);
  const CVar *reference = driver.FindFieldReference(name.c_str());
  if (!reference) RaiseErrorText(kMemoCommandsErrorFieldNotFound, name.c_str());
  const std::string file = arguments[1].tag == TAG_NULL ? std::string() : CommandArgumentText(arguments[1]);
  const int fileType = flags & kImportBinary ? kImageFileType : flags & kImportOle ? kNoFileType : kMemoCommandsTextFileType;
  const char *resolved = nullptr;
  if (!ResolveFileNameArgument(file.empty() ? nullptr : file.c_str(), fileType, &resolved,
                               kResolveSearch | kResolveNoReserved, kImportPrompt, false))
    return;
  const std::string path = resolved;
  if (!SendTableWindowsMessage(area, kTableWindowsBeforeChange, 0)) return;
  if (!IsBlobFieldTag(reference->tag)) RaiseErrorText(kMemoCommandsErrorNotMemo, name.c_str());
  ImportFileToBlobField(*WorkAreaBlobOwner(*reference), *reference, path, flags, type, true);
  NotifyTableWindows(area, kTableWindowsFieldChanged, 0);
}

void AppendMemoFromFile(CVar &, const CMethodArguments &arguments) {
  const bool overwrite = ValueToInt32(arguments[2]) & kOverwrite;
  ImportFileIntoField(arguments, kImportMemo | (overwrite ? 0 : kImportAppend));
}

// A binary type given with TYPE is checked before anything else and goes
// into the typed header of a Koral binary field.
void ReplaceBinaryFromFile(CVar &, const CMethodArguments &arguments) {
  const CVar &type = arguments[2];
  if (type.tag == TAG_NULL) return ImportFileIntoField(arguments, kImportBinary);
  if (!(CVar::Flags(type) & TF_NUMERIC)) RaiseError(kStoreTypeMismatch);
  const int32_t given = ValueToInt32(type);
  if (given < 0) RaiseError(kErrorNegativeBinaryType);
  ImportFileIntoField(arguments, kImportBinary | kImportTyped, static_cast<uint16_t>(given));
}

void ReplaceOleFromFile(CVar &, const CMethodArguments &arguments) { ImportFileIntoField(arguments, kImportOle); }

}  // namespace

void InstallMemoCommands() {
  InstallXbaseCommand(XbaseCommand::kReplaceMemo, &ReplaceMemoFromArray);
  InstallXbaseCommand(XbaseCommand::kAppendMemo, &AppendMemoFromFile);
  InstallXbaseCommand(XbaseCommand::kReplaceBinary, &ReplaceBinaryFromFile);
  InstallXbaseCommand(XbaseCommand::kReplaceOle, &ReplaceOleFromFile);
}
