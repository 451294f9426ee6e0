// The handlers of the index commands and functions. Each reads its
// arguments as the command grammar passes them (script/compiler/
// xbase_syntax.h) and carries them out through the selected area's table
// driver.
#include "data/engine/index_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "data/engine/command_scope.h"
#include "data/engine/table_commands.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/var.h"
#include "objects/array_info.h"
#include "objects/method_arguments.h"
#include "objects/xbase_handlers.h"
#include "platform/mfc/supports.h"
#include "script/vm/conversions.h"

namespace {

// This bit and the next are read from the clause word in arguments[8], which IndexOn also hands to
// BuildScope, so one number carries both the index options and the scope clauses.
constexpr uint16_t kIndexOnUnique = 4;
constexpr uint16_t kIndexOnDescending = 8;
// Where INDEX ON's scope arguments begin.
constexpr int kIndexOnScope = 4;
// Tested in the second argument of SET INDEX; without it the indexes already open are closed
// first.
constexpr uint16_t kSetIndexAdditive = 1;
constexpr int kErrorSyntax = 63;

bool IsNull(const CVar &cell) { return cell.tag == TAG_NULL; }

bool IsNumber(const CVar &cell) { return CVar::Flags(cell) & TF_NUMERIC; }

// A null cell stands for a clause that was left out and reads as empty text, so the callee cannot
// tell an omitted clause from an empty one.
std::string OptionalText(const CVar &cell) { return IsNull(cell) ? std::string() : CommandArgumentText(cell); }

// Gives the text of the expression, not its compiled code, since index creation takes the key and
// the condition as text. A null block, or one without source, gives an empty string.
std::string BlockSource(const CVar &block) {
  const char *source = IsNull(block) ? nullptr : CVar::GetCodeBlockSource(block);
  return source ? source : "";
}

// Looked up afresh on each call, because the selected area can change between commands.
CMerlaDriver &CurrentDriver() { return GetAreaTableDriver(CurrentWorkArea()); }

// INDEX ON: the FOR condition stays with the index; WHILE, NEXT, RECORD and
// REST limit the records the index is made of, walked in the current order.
void IndexOn(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = CurrentDriver();
  // The scope takes arguments 4 to 7, with the FOR block at 6, and the clause word follows at 8.
  const uint16_t given = static_cast<uint16_t>(ValueToInt32(arguments[kIndexOnScope + 4]));
  const std::string tag = OptionalText(arguments[1]);
  uint16_t flags = 0;
  // A tag name alone makes the index a tag. The command's bits are then translated one by one into
  // creation flags: a clause word of 12 (4 + 8) gives both unique and descending.
  if (!tag.empty()) flags |= kIndexTag;
  if (given & kIndexOnUnique) flags |= kIndexUnique;
  if (given & kIndexOnDescending) flags |= kIndexDescending;
  std::unique_ptr<CScope> scope = BuildScope(arguments, kIndexOnScope, given, kScopeOfIndexBuild, kScopeFromTop);
  // The FOR condition is passed as text to CreateIndexOnCurrent below. Left in the scope, it would
  // also count as a limit on the build.
  scope->flags &= static_cast<uint16_t>(~kScopeFor);
  // When only the from-top flag remains, nothing limits the records and no build scope is set.
  // Otherwise the driver takes ownership of the scope, and it must have it before the index is
  // created in the next step.
  if (scope->flags != kScopeFromTop) driver.SetIndexBuildScope(std::move(scope));
  CreateIndexOnCurrent(BlockSource(arguments[0]), flags, BlockSource(arguments[kIndexOnScope + 2]),
                       OptionalText(arguments[2]), OptionalText(arguments[3]), tag, true);
}

// The outcome of the search is dropped here; a script that wants it as a value calls seek(),
// handled by SeekFunction.
void Seek(CVar &, const CMethodArguments &arguments) { CurrentDriver().SeekKey(&arguments[0], 1); }

void SetOrder(CVar &, const CMethodArguments &arguments) {
  const CVar &order = arguments[0];
  const bool talk = GetRuntimeSettings().talk;
  const uint16_t area = CurrentWorkArea();
  // An order is chosen by number or by name, and the other one is passed as empty or 0. Order 2
  // gives number 2 with an empty name, a name gives number 0, and a null order gives 0 with an
  // empty name.
  if (IsNull(order) || IsNumber(order))
    SetOrderOfArea(area, OptionalText(arguments[1]), "",
                   IsNull(order) ? 0 : static_cast<uint16_t>(ValueToInt32(order)), talk);
  else
    SetOrderOfArea(area, OptionalText(arguments[1]), CommandArgumentText(order), 0, talk);
}

void SetIndex(CVar &, const CMethodArguments &arguments) {
  CMerlaDriver &driver = CurrentDriver();
  const uint16_t flags = static_cast<uint16_t>(ValueToInt32(arguments[1]));
  // Closing comes before the names are read, so the command without names and without the additive
  // bit just closes the indexes. With the bit and no names it changes nothing.
  if (!(flags & kSetIndexAdditive)) driver.CloseIndexes();
  const std::vector<std::string> names = CommandNameList(arguments[0]);
  if (!names.empty()) driver.OpenIndexes(names, "", "", nullptr);
}

void DeleteTag(CVar &, const CMethodArguments &arguments) {
  const std::string file = OptionalText(arguments[1]);
  std::vector<std::pair<std::string, std::string>> pairs;
  // Each pair is file first, then tag, and the one file applies to the whole list: tags a and b of
  // file f give (f, a) and (f, b). Without a file the first half is empty.
  for (const std::string &tag : CommandNameList(arguments[0])) pairs.emplace_back(file, tag);
  DeleteTagsOfArea(CurrentWorkArea(), pairs);
}

// `copy indexes a, b [to file]`: a tag for each single-index file.
void CopyIndexes(CVar &, const CMethodArguments &arguments) {
  CurrentDriver().CopyIndexFilesToTags(CommandNameList(arguments[0]), OptionalText(arguments[1]));
}

// `copy tag name [of file] to target`: a single-index file of the tag.
void CopyTag(CVar &, const CMethodArguments &arguments) {
  // The target has no default, so a null one raises the syntax error before the driver is asked to
  // copy.
  if (IsNull(arguments[2])) RaiseError(kErrorSyntax);
  CurrentDriver().CopyTagToIndexFile(CommandArgumentText(arguments[0]), OptionalText(arguments[1]),
                                     OptionalText(arguments[2]));
}

// The driver of the area a function's argument at `at` names (the
// selected area when absent); null when no table is open there.
CMerlaDriver *FunctionDriver(const CMethodArguments &arguments, int at) {
  // A function may be called with fewer arguments than it knows, so the count is checked before
  // the cell at that place is read.
  const uint16_t area = arguments.Count() > at ? ResolveWorkArea(arguments[at]) : CurrentWorkArea();
  CMerlaDriver *driver = area == kNoWorkArea ? nullptr : GetAreaDriver(area);
  // A driver can exist while its table is closed; it is answered as null, so callers need one test
  // for both cases.
  return driver && driver->IsOpen() ? driver : nullptr;
}

void Order(CVar &result, const CMethodArguments &arguments) {
  CMerlaDriver *driver = FunctionDriver(arguments, 0);
  CVar::SetCString(result, driver ? driver->CurrentOrderName().c_str() : "");
}

// tag() and key(): ([file,] [n]); no number is the current index.
struct IndexArguments {
  std::string file;
  // 0 means the current index only while the file is empty; together with a file name it matches
  // no index (see CMerlaDriver::IndexByNumber).
  uint16_t number = 0;
};
// The file is optional and comes first, so the type of the first argument decides. Text is taken
// as the file and moves the number to the second place: ("x", 2) reads file x and number 2, while
// (2) reads an empty file and number 2.
IndexArguments ReadIndexArguments(const CMethodArguments &arguments) {
  IndexArguments read;
  int at = 0;
  if (arguments.Count() > 0 && !IsNumber(arguments[0]) && !IsNull(arguments[0])) read.file = CommandArgumentText(arguments[at++]);
  if (arguments.Count() > at) read.number = static_cast<uint16_t>(ValueToInt32(arguments[at]));
  return read;
}

void Tag(CVar &result, const CMethodArguments &arguments) {
  // The area is the fourth argument, so calls with three or fewer use the selected area.
  CMerlaDriver *driver = FunctionDriver(arguments, 3);
  const IndexArguments read = ReadIndexArguments(arguments);
  std::string name;
  // The driver fills the name only when it finds the index, so a missing table or index answers an
  // empty string and raises no error.
  if (driver) driver->GetIndexName(read.number, read.file, name);
  CVar::SetCString(result, name.c_str());
}

// Follows the same steps as Tag, but answers the key's text; an index that is not found again
// gives an empty string.
void Key(CVar &result, const CMethodArguments &arguments) {
  CMerlaDriver *driver = FunctionDriver(arguments, 3);
  const IndexArguments read = ReadIndexArguments(arguments);
  std::string text;
  if (driver) driver->GetIndexKey(read.number, read.file, text);
  CVar::SetCString(result, text.c_str());
}

void SeekFunction(CVar &result, const CMethodArguments &arguments) {
  // The value to look for is required, and this check comes before arguments[0] is read. The area
  // in the second argument is optional.
  if (arguments.Count() == 0) RaiseError(kStoreTypeMismatch);
  const uint16_t area = arguments.Count() > 1 ? ResolveWorkArea(arguments[1]) : CurrentWorkArea();
  CVar::SetLogical(result, GetAreaTableDriver(area).SeekKey(&arguments[0], 1));
}

}  // namespace

// Turns a command's Array into plain strings for the handlers that take several names. A null, a
// value that is not an object, or an object without the array interface gives an empty list, not
// an error.
std::vector<std::string> CommandNameList(const CVar &list) {
  std::vector<std::string> names;
  if (IsNull(list) || list.tag != TAG_OBJECT || !list.w0.object) return names;
  auto *items = static_cast<IArrayInfo *>(list.w0.object->GetInterface(IID_IArrayInfo));
  // Array elements are numbered from 1, so the loop includes the count itself: three names are
  // read at 1, 2 and 3.
  for (int32_t k = 1; items && k <= items->GetCount(); ++k) names.push_back(CommandArgumentText(*items->ElementAt(k)));
  return names;
}

// Binds the handlers to their command and function ids. Seek is bound twice, once as a command
// without a result and once as a function that returns one.
void InstallIndexCommands() {
  InstallXbaseCommand(XbaseCommand::kIndexOn, &IndexOn);
  InstallXbaseCommand(XbaseCommand::kSeek, &Seek);
  InstallXbaseCommand(XbaseCommand::kSetOrder, &SetOrder);
  InstallXbaseCommand(XbaseCommand::kSetIndex, &SetIndex);
  InstallXbaseCommand(XbaseCommand::kDeleteTag, &DeleteTag);
  InstallXbaseCommand(XbaseCommand::kCopyIndexes, &CopyIndexes);
  InstallXbaseCommand(XbaseCommand::kCopyTag, &CopyTag);
  InstallXbaseFunction(XbaseFunction::kOrder, &Order);
  InstallXbaseFunction(XbaseFunction::kTag, &Tag);
  InstallXbaseFunction(XbaseFunction::kKey, &Key);
  InstallXbaseFunction(XbaseFunction::kSeek, &SeekFunction);
}
