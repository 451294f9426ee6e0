// The values a browser posts for a served form: each entry that names a
// control changes its value when the text means another value of the
// value's type; a search or filter form's empty entries change nothing.
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/access/field_object.h"
#include "data/access/object_array.h"
#include "data/access/rowset.h"
#include "forms/panel_object.h"
#include "foundation/dates.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_settings.h"
#include "foundation/scoped_cell.h"
#include "foundation/times.h"
#include "foundation/value_text.h"
#include "script/vm/conversions.h"

namespace {

// Integers posted with more characters than this are read as numbers with
// decimals, as they may not fit.
constexpr size_t kLongestPostedInteger = 8;

std::string PostedWithoutTrailingBlanks(std::string text) {
  const size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

bool HasDecimalDigit(const char *text) {
  for (const char *at = text; *at; ++at)
    if (*at >= '0' && *at <= '9') return true;
  return false;
}

// A number's text in the program's own notation: the locale's decimal
// separator becomes a point.
std::string PostedNumberText(std::string text) {
  const char separator = GetRuntimeSettings().decimalPoint;
  if (separator != '.')
    for (char &c : text)
      if (c == separator) c = '.';
  return text;
}

int32_t PostedRowsetState(IFieldProps *field) {
  auto *array = GetInterfaceAs<IObjectArray>(field ? field->Parent(nullptr, 0) : nullptr, IID_IObjectArray);
  auto *rowset = array ? GetInterfaceAs<IRowSetProps>(array->Parent(nullptr, 0), IID_IRowSetProps) : nullptr;
  return rowset ? rowset->State() : -1;
}

// The posted number against the current one: false when they are equal.
// A text with decimals on either side, or a current value that keeps
// decimals, is compared and taken as a number with decimals, so that 1.5
// posted for 2 stores 1.5 and not 1.
bool PostedNumberDiffers(const std::string &posted, const std::string &current, const CVar &currentValue,
                         CVar &changed) {
  const bool withDecimals = posted.size() > kLongestPostedInteger || posted.find('.') != std::string::npos ||
                            current.find('.') != std::string::npos || currentValue.tag == TAG_FLOAT;
  if (withDecimals) {
    const long double value = std::strtold(posted.c_str(), nullptr);
    if (value == std::strtold(current.c_str(), nullptr)) return false;
    CVar::SetFloat(changed, value);
    return true;
  }
  const long value = std::strtol(posted.c_str(), nullptr, 10);
  if (value == std::strtol(current.c_str(), nullptr, 10)) return false;
  CVar::SetInt(changed, static_cast<int32_t>(value));
  return true;
}

}  // namespace

void COrvikPanelObject::ResetForPostedData() {
  if (m_kind != kControlCheckBox) return;
  ScopedCell unchecked;
  CVar::SetLogical(*unchecked, 0);
  Value(*unchecked, 1);
}

void COrvikPanelObject::ApplyPostedValue(const char *text) {
  const std::string posted = text ? text : "";
  ScopedCell current;
  Value(*current, 0);
  const uint32_t flags = CVar::Flags(*current);
  const std::string currentText = PostedWithoutTrailingBlanks(FormatValueToText(*current, false));
  const bool searching = (flags & (TF_NUMERIC | TF_DATE | TF_TIME)) && m_boundField && !HasDecimalDigit(posted.c_str()) &&
                         (PostedRowsetState(m_boundField) == kRowsetFilterState ||
                          PostedRowsetState(m_boundField) == kRowsetLocateState);
  ScopedCell changed;
  bool differs = false;
  if (m_kind == kControlRadio) {
    differs = !(flags & TF_LOGICAL) || !ValueToLogical(*current);
    CVar::SetLogical(*changed, 1);
  } else if (flags & TF_NUMERIC) {
    differs = PostedNumberDiffers(PostedNumberText(posted), PostedNumberText(currentText), *current, *changed);
  } else if (flags & TF_CHARACTER) {
    differs = posted != currentText;
    CVar::SetCString(*changed, posted.c_str());
  } else if ((flags & TF_DATE) && (flags & TF_TIME)) {
    const DatePair given = ParseDateTimeText(posted.c_str());
    const DatePair held = ParseDateTimeText(currentText.c_str());
    differs = given.day != held.day || given.ms != held.ms;
    CVar::SetDateTime(*changed, given.day, given.ms);
  } else if (flags & TF_DATE) {
    const int32_t day = ParseDateText(posted.c_str());
    differs = day != ParseDateText(currentText.c_str());
    CVar::SetDate(*changed, day);
  } else if (flags & TF_TIME) {
    differs = posted != currentText;
    CVar::SetTime(*changed, ParseTimeText(posted.c_str()));
  } else if (flags & TF_LOGICAL) {
    differs = !ValueToLogical(*current);
    CVar::SetLogical(*changed, 1);
  }
  if (!differs || searching) return;
  SetFlag(kControlValueChanged, true);
  Value(*changed, 1);
}
