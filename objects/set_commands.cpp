// The handlers of the SET commands that change the run-time settings record.
// Each reads its arguments as the grammar passes them (xbase_syntax.h) and
// raises the conversion's error 163 for a value of the wrong kind.
#include "objects/set_commands.h"

#include "foundation/command_settings.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "objects/array_info.h"
#include "platform/mfc/supports.h"
#include "objects/method_arguments.h"
#include "objects/xbase_handlers.h"
#include "script/vm/conversions.h"
#include "script/vm/output_devices.h"
#include "script/vm/vm_errors.h"

#include <string>
#include <string_view>

namespace {

constexpr int kErrorInvalidValue = 189;
// Number display keeps at most this many decimals.
constexpr int32_t kMaxDecimals = 18;

// A text argument (a name or an expression's value); "" for null.
std::string TextOf(const CVar &cell) {
  return cell.tag == TAG_NULL ? "" : ValueToText(cell);
}

template <bool RuntimeSettings::*Switch>
void SetSwitch(CVar &, const CMethodArguments &arguments) {
  GetRuntimeSettings().*Switch = ValueToLogical(arguments[0]) != 0;
}

TableSettingApplier tableSettingApplier = nullptr;

template <bool RuntimeSettings::*Switch, TableSetting Setting>
void SetTableSwitch(CVar &result, const CMethodArguments &arguments) {
  SetSwitch<Switch>(result, arguments);
  if (tableSettingApplier) tableSettingApplier(Setting, GetRuntimeSettings().*Switch);
}

void SetPrinter(CVar &, const CMethodArguments &arguments) { SetPrinterOutput(ValueToLogical(arguments[0]) != 0); }

void SetDecimals(CVar &, const CMethodArguments &arguments) {
  const int32_t decimals = ValueToInt32(arguments[0]);
  if (decimals < 0 || decimals > kMaxDecimals) RaiseStatementError(kErrorInvalidValue);
  GetRuntimeSettings().decimals = decimals;
}

void SetMemoWidth(CVar &, const CMethodArguments &arguments) {
  const int32_t width = ValueToInt32(arguments[0]);
  if (width < 1) RaiseStatementError(kErrorInvalidValue);
  GetRuntimeSettings().memoWidth = width;
}

void SetReprocess(CVar &, const CMethodArguments &arguments) {
  GetRuntimeSettings().lockRetry = ValueToInt32(arguments[0]);
}

// The date formats by their codes, with the separator each brings.
struct DateFormatName {
  const char *name;
  char separator;
};
constexpr DateFormatName kDateFormats[] = {
    {"AMERICAN", '/'}, {"ANSI", '.'}, {"BRITISH", '/'}, {"FRENCH", '/'}, {"ITALIAN", '-'}, {"GERMAN", '.'},
    {"JAPAN", '/'},    {"USA", '-'},  {"YMD", '/'},     {"MDY", '/'},    {"DMY", '/'},
};

void SetDate(CVar &, const CMethodArguments &arguments) {
  const std::string text = TextOf(arguments[0]);
  for (size_t code = 0; code < std::size(kDateFormats); ++code) {
    if (!MatchesXbaseWord(text, kDateFormats[code].name)) continue;
    RuntimeSettings &settings = GetRuntimeSettings();
    settings.dateFormat = static_cast<uint8_t>(code);
    settings.dateSeparator = kDateFormats[code].separator;
    return;
  }
  RaiseStatementError(kErrorInvalidValue, text.c_str());
}

// SET ALTERNATE [ON | OFF] [TO <file>] [ADDITIVE]: TO with a file makes it
// the script output, TO alone closes it; ON and OFF switch the output to it.
void SetAlternate(CVar &, const CMethodArguments &arguments) {
  const CVar &file = arguments[1];
  const bool additive = ValueToInt32(arguments[2]) & 1;
  if (file.tag != TAG_NULL)
    OpenScriptOutput(TextOf(file).c_str(), additive);
  else if (arguments[0].tag == TAG_NULL) {
    CloseScriptOutput();
  }
  if (arguments[0].tag != TAG_NULL) GetRuntimeSettings().alternateOn = ValueToLogical(arguments[0]) != 0;
}

// SET PATH TO the directories, in the search path's own form (entries
// separated by ";"); TO alone empties it.
void SetPath(CVar &, const CMethodArguments &arguments) {
  std::string path;
  if (arguments[0].tag == TAG_OBJECT) {
    auto *list = GetInterfaceAs<IArrayInfo>(CVar::GetObject(arguments[0]), IID_IArrayInfo);
    for (int32_t k = 1; list && k <= list->GetCount(); ++k) path += (k > 1 ? ";" : "") + TextOf(*list->ElementAt(k));
  }
  SetFileSearchPath(path.c_str());
}

void SetEditor(CVar &, const CMethodArguments &arguments) { SetEditorCommand(TextOf(arguments[0]).c_str()); }

}  // namespace

void InstallSetCommands() {
  InstallXbaseCommand(XbaseCommand::kSetTalk, &SetSwitch<&RuntimeSettings::talk>);
  InstallXbaseCommand(XbaseCommand::kSetExact, &SetTableSwitch<&RuntimeSettings::exact, TableSetting::kExactKeys>);
  InstallXbaseCommand(XbaseCommand::kSetNear, &SetSwitch<&RuntimeSettings::nearSearch>);
  InstallXbaseCommand(XbaseCommand::kSetDeleted,
                      &SetTableSwitch<&RuntimeSettings::hideDeleted, TableSetting::kHideDeleted>);
  InstallXbaseCommand(XbaseCommand::kSetSafety, &SetSwitch<&RuntimeSettings::safety>);
  InstallXbaseCommand(XbaseCommand::kSetCarry, &SetSwitch<&RuntimeSettings::carry>);
  InstallXbaseCommand(XbaseCommand::kSetLock, &SetSwitch<&RuntimeSettings::autoLock>);
  InstallXbaseCommand(XbaseCommand::kSetCentury, &SetSwitch<&RuntimeSettings::century>);
  InstallXbaseCommand(XbaseCommand::kSetConsole, &SetSwitch<&RuntimeSettings::consoleOn>);
  InstallXbaseCommand(XbaseCommand::kSetPrinter, &SetPrinter);
  InstallXbaseCommand(XbaseCommand::kSetFullPath, &SetSwitch<&RuntimeSettings::fullPath>);
  InstallXbaseCommand(XbaseCommand::kSetAutoSave, &SetSwitch<&RuntimeSettings::flushAfterAppend>);
  InstallXbaseCommand(XbaseCommand::kSetEscape, &SetSwitch<&RuntimeSettings::escape>);
  InstallXbaseCommand(XbaseCommand::kSetDecimals, &SetDecimals);
  InstallXbaseCommand(XbaseCommand::kSetReprocess, &SetReprocess);
  InstallXbaseCommand(XbaseCommand::kSetMemoWidth, &SetMemoWidth);
  InstallXbaseCommand(XbaseCommand::kSetDate, &SetDate);
  InstallXbaseCommand(XbaseCommand::kSetAlternate, &SetAlternate);
  InstallXbaseCommand(XbaseCommand::kSetPath, &SetPath);
  InstallXbaseCommand(XbaseCommand::kSetEditor, &SetEditor);
}

void SetTableSettingApplier(TableSettingApplier applier) { tableSettingApplier = applier; }
