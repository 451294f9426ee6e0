// The dialogs' helpers over the interpreter and the database layer. An
// expression check turns the evaluation's pending error into the check's
// answer, so that a dialog's refusal never reaches the script that runs.
#include "foundation/dialog_value_helpers.h"

#include <vector>

#include "foundation/compiler_messages.h"
#include "foundation/database_layer_services.h"
#include "foundation/field_reference.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/text_helpers.h"
#include "foundation/var.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/window_procedure.h"

namespace {

constexpr int kTypeMismatchError = 163;
constexpr UINT kLastKindWord = 31609;  // "or ", with its own trailing blank

// The kinds in the order error 163 names them, with their compiler texts.
struct KindName {
  uint32_t kind;
  int message;
};
constexpr KindName kKindNames[] = {{kExpectNumeric, 130}, {kExpectCharacter, 131}, {kExpectLogical, 132},
                                   {kExpectMemo, 135},    {kExpectDate, 133}};

bool IsFieldReference(const CVar &value) {
  return (value.tag >= TAG_FIELD_FIRST && value.tag <= TAG_SQL_LAST) || value.tag == TAG_FIELD_BY_NAME;
}

// The refusal of the evaluated value, or "" when it is acceptable.
std::string RefusalOf(const char *text, const CVar &value, bool namesField, uint32_t allowedKinds, bool textMemoOnly,
                      bool allowFieldReferences) {
  if (namesField && !allowFieldReferences) return FormatErrorText(kTypeMismatchError, TrimBlanks(text).c_str());
  if (!allowedKinds) return "";
  const uint32_t kinds = CVar::Flags(value) & allowedKinds;
  bool accepted = kinds != 0;
  // A binary or OLE field shares the memo kind but holds no text.
  if (accepted && kinds == kExpectMemo && textMemoOnly && IsFieldReference(value))
    accepted = GetFieldRefTypeLetter(value) == 'M';
  return accepted ? "" : FormatErrorText(kTypeMismatchError, ExpectedKindNames(allowedKinds).c_str());
}

}  // namespace

std::string ExpectedKindNames(uint32_t kinds) {
  std::vector<std::string> names;
  for (const KindName &entry : kKindNames)
    if (kinds & entry.kind) names.emplace_back(CompilerMessage(entry.message));
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    if (i > 0 && i + 1 == names.size()) text += LoadResString(kLastKindWord);
    text += names[i];
  }
  return text;
}

bool ValidateExpressionType(const char *text, uint32_t allowedKinds, bool report, HWND owner, bool textMemoOnly,
                            bool allowFieldReferences) {
  CVar value{};
  CVar::Init(value);
  std::string refusal;
  bool namesField = false;
  if (!RuntimeHost().EvaluateExpression(text ? text : "", value, namesField)) {
    const std::string argument = GetErrorText();
    refusal = FormatErrorText(GetErrorWord(), argument.empty() ? nullptr : argument.c_str());
    SetErrorWord(0);
    SetErrorText(nullptr);
  } else {
    refusal = RefusalOf(text, value, namesField, allowedKinds, textMemoOnly, allowFieldReferences);
  }
  CVar::Clear(value);
  if (refusal.empty()) return true;
  if (report) ShowErrorBox(refusal, owner);
  return false;
}

bool ValidateExpressionType(const char *text, bool report, HWND owner) {
  return ValidateExpressionType(text, 0, report, owner, false, true);
}

bool ValidateLogicalExpression(const char *text, bool report, HWND owner) {
  return ValidateExpressionType(text, kExpectLogical, report, owner, false, true);
}

void FillTableList(HWND listBox) {
  for (const std::string &name : DatabaseLayerServices().CurrentDatabaseTableNames())
    SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

bool GetCurrentTableName(std::string &name) { return DatabaseLayerServices().CurrentTableName(name); }

std::string GetFieldReferenceText(const CVar &fieldRef, bool bracketed, CVar &value) {
  const std::string name = GetFieldRefName(fieldRef);
  value = fieldRef;
  FieldRefToValue(value);
  return bracketed ? " (" + name + ")" : name;
}
