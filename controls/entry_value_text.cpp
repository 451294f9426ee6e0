// The edit text made into the text of a value, and the template a value
// gets when none is given.
#include <algorithm>
#include <cstring>

#include "controls/entry_context.h"
#include "controls/entry_owner.h"
#include "foundation/picture_dates.h"
#include "foundation/runtime_settings.h"
#include "foundation/var.h"

namespace {

// Turns what stands in the edit into text a typed value can be read from, and makes up a template
// for a value that came without one. ExtractValueText strips currency marks, separators and
// literals according to the value's type and the current template, and tracks where the caret
// position lands in the shortened text. BuildDefaultTemplate works from the value's kind, the
// owner's field size and the text now shown, and refreshes the literal flag that the editing code
// reads.
constexpr int32_t kEntryLongestTemplate = 32765;

// The currency symbol without the blank that may stand between it and the
// amount.
std::string EntryCurrencyMark() {
  std::string mark = GetRuntimeSettings().currencySymbol;
  while (!mark.empty() && mark.back() == ' ') mark.pop_back();
  while (!mark.empty() && mark.front() == ' ') mark.erase(mark.begin());
  return mark;
}

}  // namespace

int32_t CEntryContext::ExtractValueText(const CVar &value, std::string &text, int32_t position, int32_t length) const {
  const RuntimeSettings &settings = GetRuntimeSettings();
  // Short text is padded to the length asked for; longer text is not cut here.
  if (static_cast<int32_t>(text.size()) < length) text.resize(static_cast<size_t>(length), ' ');
  const bool dateOrTime = EntryValueIsDate(&value) || EntryValueIsTime(&value) || EntryValueIsDateTime(&value);
  const bool numeric = EntryValueIsNumeric(&value);
  // A string without the R function keeps its literals, so it skips the stripping below.
  const bool plainString = EntryValueIsString(&value) && !HasFunction('R');
  int32_t mapped = position;
  if (!dateOrTime && !plainString) {
    if (m_bNumericEntry || IsNumericTemplate()) {
      std::string mark = EntryCurrencyMark();
      if (!mark.empty()) {
        size_t at = text.find(mark);
        // Blanks of the same length replace the first mark found, so a leading mark turns into
        // leading blanks that the loop skips.
        if (at != std::string::npos) text.replace(at, mark.size(), mark.size(), ' ');
      }
      std::string kept;
      for (char ch : text) {
        if (ch == ' ') {
          // Leading blanks are skipped, and the first blank after a kept character ends the
          // number: "12 34" gives "12". Where the blank is the thousands separator it gives
          // "1234".
          if (!kept.empty() && settings.thousandsSeparator != ' ') break;
          continue;
        }
        if (ch == settings.thousandsSeparator) continue;
        kept += ch;
      }
      text = kept;
      // The position becomes that of the last kept character, or -1 when nothing was kept:
      // "$1,234.50" becomes "1234.50" and 6.
      mapped = static_cast<int32_t>(text.size()) - 1;
    } else {
      std::string kept;
      int32_t newPosition = 0;
      for (int32_t i = 0; i < static_cast<int32_t>(text.size()); ++i) {
        char ch = text[static_cast<size_t>(i)];
        // A number keeps its decimal point even where the template has it as a literal.
        bool keep = !IsLiteral(i) || (numeric && ch == settings.decimalPoint);
        // The new position is the count of characters kept before the old one: with template
        // "99-99", text "12-34" and position 3 give "1234" and 2.
        if (i == position) newPosition = static_cast<int32_t>(kept.size());
        if (keep) kept += ch;
      }
      if (position >= static_cast<int32_t>(text.size())) newPosition = static_cast<int32_t>(kept.size());
      text = kept;
      mapped = newPosition;
    }
  }
  // Takes padding beyond the template off dates and times.
  if (dateOrTime && !m_template.empty() && text.size() > m_template.size()) text.resize(m_template.size());
  if (numeric) {
    // Done after the stripping, which still compares with the run-time decimal point.
    std::replace(text.begin(), text.end(), settings.decimalPoint, '.');
    // A number ends at the mapped position. The numeric-template path already points at the last
    // character, so there nothing is cut.
    if (mapped + 1 >= 0 && mapped + 1 < static_cast<int32_t>(text.size())) text.resize(static_cast<size_t>(mapped + 1));
  }
  return mapped;
}

void CEntryContext::BuildDefaultTemplate(const std::string &currentText, const CVar &value) {
  const uint32_t kind = CVar::Flags(value);
  // Objects and code keep the template and literal flag they had; so do memo and field values
  // further down.
  if (kind & (TF_OBJECT | TF_CODE)) return;
  if (EntryValueIsDateTime(&value)) {
    m_template = BuildDateTimeTemplate();
  } else if (EntryValueIsDate(&value)) {
    m_template = BuildDateTemplate();
  } else if (EntryValueIsTime(&value)) {
    m_template = BuildTimeTemplate();
  } else if (kind & TF_LOGICAL) {
    m_template = "L";
  } else if (kind & (TF_MEMO | TF_FIELD)) {
    return;
  } else {
    const bool numeric = (kind & TF_NUMERIC) != 0;
    int32_t fieldWidth = 0, fieldDecimals = 0;
    const bool fieldLinked = m_pOwner && IsDataLinked() && m_pOwner->LinkedFieldSize(&fieldWidth, &fieldDecimals);
    const int32_t textLength = static_cast<int32_t>(currentText.size());
    int32_t width;
    if (fieldLinked) {
      width = fieldWidth;
    } else if (IsDataLinked() && EntryValueIsString(&value)) {
      // No null test is needed, since IsDataLinked is true only with an owner.
      width = m_pOwner->LinkedDisplayWidth();
    } else if (numeric) {
      width = textLength;
    } else if (!IsDataLinked()) {
      width = m_nMaxLength;
    } else {
      const char *valueText = CVar::GetText(value);
      width = std::min(textLength, static_cast<int32_t>(valueText ? std::strlen(valueText) : 0));
    }
    // A negative width would turn into a huge size in the cast below.
    width = std::clamp(width, 0, kEntryLongestTemplate);
    m_template.assign(static_cast<size_t>(width), numeric ? '9' : (HasFunction('#') ? '#' : 'X'));
    if (numeric && width > 0) {
      const RuntimeSettings &settings = GetRuntimeSettings();
      size_t textPoint = currentText.find(settings.decimalPoint);
      int32_t point = -1;
      if (fieldLinked && fieldDecimals > 0)
        point = width - fieldDecimals - 1;
      else if (textPoint != std::string::npos)
        point = static_cast<int32_t>(textPoint);
      else if ((kind & TF_FLOAT) && !currentText.empty() && currentText.front() == ' ' && currentText.back() == ' ' &&
               settings.decimals < width)
        point = width - settings.decimals - 1;
      // Decimals that leave no room give a negative index, and the template then stays without a
      // point.
      if (point >= 0 && point < width) m_template[static_cast<size_t>(point)] = '.';
    }
  }
  m_bHasLiterals = HasLiterals() ? 1 : 0;
}
