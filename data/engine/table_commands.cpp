// The handlers of the work-area commands and functions. Each reads its
// arguments as the command grammar passes them (script/compiler/
// xbase_syntax.h): values, or null for what was left out, then the flags.
#include "data/engine/table_commands.h"

#include <cctype>
#include <string>

#include "data/engine/engine_object.h"
#include "data/engine/index_commands.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/method_arguments.h"
#include "objects/xbase_handlers.h"
#include "script/vm/conversions.h"
#include "script/vm/work_area_argument.h"

namespace {

constexpr int kTableCommandsUnknownAliasError = 178;
constexpr int kTableCommandsAreaRangeError = 157;
constexpr uint16_t kUseExclusive = 1;
constexpr uint16_t kUseShared = 2;
constexpr uint16_t kUseNoUpdate = 4;
constexpr uint16_t kCloseAll = 1;
constexpr uint16_t kCloseDatabases = 2;

bool TableCommandsIsNull(const CVar &cell) { return cell.tag == TAG_NULL; }

bool TableCommandsIsNumber(const CVar &cell) {
  return cell.tag == TAG_INT || cell.tag == TAG_FLOAT || cell.tag == TAG_BLANK_INT || cell.tag == TAG_BLANK_FLOAT;
}

// The area a USE IN or SELECT names; 0 picks the lowest free area, a number
// beyond the areas raises 157, an unknown alias 178.
uint16_t TargetArea(const CVar &argument) {
  if (TableCommandsIsNumber(argument)) {
    const int32_t number = ValueToInt32(argument);
    if (number == 0) return FindFreeWorkArea(true, kNoWorkArea);
    if (number < 0 || number > kWorkAreaCount) RaiseErrorText(kTableCommandsAreaRangeError, "DbSelect");
    return static_cast<uint16_t>(number - 1);
  }
  const uint16_t area = ResolveWorkArea(argument);
  if (area == kNoWorkArea) RaiseErrorText(kTableCommandsUnknownAliasError, CommandArgumentText(argument).c_str());
  return area;
}

void Use(CVar &, const CMethodArguments &arguments) {
  const CVar &table = arguments[0];
  const uint16_t flags = static_cast<uint16_t>(ValueToInt32(arguments[6]));
  const uint16_t area = TableCommandsIsNull(arguments[1]) ? CurrentWorkArea() : TargetArea(arguments[1]);
  CloseWorkArea(area);
  if (TableCommandsIsNull(table)) return;
  RequireEngine();
  TableRequest request;
  if (!ParseTableOpenName(CommandArgumentText(table), request, DefaultTableFileType(), 0, kChooseTableTitle)) return;
  uint16_t openFlags = 0;
  if (flags & kUseExclusive) openFlags |= kOpenExclusive;
  if (flags & kUseShared) openFlags |= kOpenNeverExclusive;
  if (flags & kUseNoUpdate) openFlags |= kOpenReadOnly;
  int16_t alias = -1;
  if (!TableCommandsIsNull(arguments[2])) {
    std::string name = CommandArgumentText(arguments[2]);
    for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    alias = InternCString(name);
  }
  OpenTableInArea(request, area, openFlags, alias, true);
  // The indexes named open with the table; an order by number after them.
  const CVar &order = arguments[4];
  const bool orderByNumber = !TableCommandsIsNull(order) && TableCommandsIsNumber(order);
  const std::vector<std::string> indexes = CommandNameList(arguments[3]);
  CMerlaDriver *driver = GetAreaDriver(area);
  if (!driver || !driver->IsOpen()) return;
  // A table whose indexes cannot be opened is not left open without them.
  struct CloseUnlessKept {
    uint16_t area;
    bool keep = false;
    ~CloseUnlessKept() {
      if (!keep) CloseWorkArea(area);
    }
  } opened{area};
  if (!indexes.empty() || (!TableCommandsIsNull(order) && !orderByNumber))
    driver->OpenIndexes(indexes, orderByNumber || TableCommandsIsNull(order) ? "" : CommandArgumentText(order),
                        TableCommandsIsNull(arguments[5]) ? "" : CommandArgumentText(arguments[5]), nullptr);
  if (orderByNumber) driver->SetOrder("", "", static_cast<uint16_t>(ValueToInt32(order)), false, false);
  opened.keep = true;
}

void Select(CVar &, const CMethodArguments &arguments) { SelectWorkArea(TargetArea(arguments[0])); }

void Close(CVar &, const CMethodArguments &arguments) {
  const uint16_t flags = static_cast<uint16_t>(ValueToInt32(arguments[0]));
  if (flags & (kCloseAll | kCloseDatabases)) CloseAllAreasAndDatabases();
}

// The area a function's optional argument names.
uint16_t FunctionArea(const CMethodArguments &arguments) {
  return arguments.Count() == 0 ? CurrentWorkArea() : ResolveWorkArea(arguments[0]);
}

void Alias(CVar &result, const CMethodArguments &arguments) {
  CMerlaDriver *driver = GetAreaDriver(FunctionArea(arguments));
  CVar::SetCString(result, driver ? driver->GetAliasText().c_str() : "");
}

// SET VIEW TO name: the table opens in the selected area as USE opens it
// (a file that is no table fails as that open fails); without a name the
// area's table closes.
void SetView(CVar &, const CMethodArguments &arguments) {
  const uint16_t area = CurrentWorkArea();
  CloseWorkArea(area);
  if (TableCommandsIsNull(arguments[0])) return;
  RequireEngine();
  TableRequest request;
  if (!ParseTableOpenName(CommandArgumentText(arguments[0]), request, DefaultTableFileType(), 0, kChooseTableTitle))
    return;
  OpenTableInArea(request, area, 0, -1, true);
}

void Used(CVar &result, const CMethodArguments &arguments) {
  CVar::SetLogical(result, IsAreaInUse(FunctionArea(arguments)));
}

// The 1-based number of the area named, of the selected area without an
// argument; 0 for a name no area answers to.
void SelectFunction(CVar &result, const CMethodArguments &arguments) {
  const uint16_t area = FunctionArea(arguments);
  CVar::SetInt(result, area == kNoWorkArea ? 0 : area + 1);
}

void Dbf(CVar &result, const CMethodArguments &arguments) {
  CMerlaDriver *driver = GetAreaDriver(FunctionArea(arguments));
  CVar::SetCString(result, driver ? driver->GetTableNameBuffer() : "");
}

}  // namespace

uint16_t AreaOfName(const std::string &name) {
  if (name.size() == 1) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter >= 'A' && letter <= 'J') return static_cast<uint16_t>(letter - 'A');
  }
  if (name.size() > 1 && name[0] == '_' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    const long number = std::strtol(name.c_str() + 1, nullptr, 10);
    if (number >= 1 && number <= kWorkAreaCount) return static_cast<uint16_t>(number - 1);
  }
  return FindAreaByAlias(name);
}

std::string CommandArgumentText(const CVar &argument) {
  std::string text = ValueToText(argument);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

uint16_t ResolveWorkArea(const CVar &argument) {
  const int32_t area = WorkAreaOfArgument(argument, kAreaNumber | kAreaNoRaise | kAreaBlankIsCurrent);
  return area < 0 ? kNoWorkArea : static_cast<uint16_t>(area);
}

uint16_t TakeFieldArea(std::string &name) {
  const size_t arrow = name.find("->");
  if (arrow == std::string::npos) return CurrentWorkArea();
  const std::string alias = name.substr(0, arrow);
  const uint16_t area = AreaOfName(alias);
  if (area == kNoWorkArea) RaiseErrorText(kTableCommandsUnknownAliasError, alias.c_str());
  name.erase(0, arrow + 2);
  return area;
}

void InstallTableCommands() {
  InstallXbaseCommand(XbaseCommand::kUse, &Use);
  InstallXbaseCommand(XbaseCommand::kSetView, &SetView);
  InstallXbaseCommand(XbaseCommand::kSelect, &Select);
  InstallXbaseCommand(XbaseCommand::kClose, &Close);
  InstallXbaseFunction(XbaseFunction::kAlias, &Alias);
  InstallXbaseFunction(XbaseFunction::kUsed, &Used);
  InstallXbaseFunction(XbaseFunction::kSelect, &SelectFunction);
  InstallXbaseFunction(XbaseFunction::kDbf, &Dbf);
}
