// The picture formatters of character texts, logicals, dates and memos, and
// the function-code pass they share with numbers.
#include "foundation/picture_format.h"

#include <algorithm>
#include <cstring>

#include "foundation/compiler_messages.h"
#include "foundation/dates.h"
#include "foundation/field_reference.h"
#include "foundation/locale.h"
#include "foundation/picture_template.h"
#include "foundation/res_string.h"
#include "foundation/runtime_settings.h"
#include "foundation/scoped_cell.h"
#include "foundation/times.h"
#include "foundation/var.h"

namespace {

// The marks "C" and "X" append to a number.
constexpr UINT kCreditTextId = 20600;
constexpr UINT kDebitTextId = 20601;

bool IsDisplayMode(int mode) { return (mode & 3) == kPictureDisplay; }

bool IsTemplateDigitOrComma(char c) { return c == '9' || c == '#' || c == '*' || c == '$' || c == ','; }

// "$": the currency symbol before the number's first character, written
// leftwards into the template's digit and comma positions, or after the
// number when the symbol stands on the right.
void PutCurrencySymbol(std::string &text, const char *pictureTemplate) {
  const RuntimeSettings &settings = GetRuntimeSettings();
  const std::string symbol = settings.currencySymbol;
  if (!settings.currencyLeft) {
    text += symbol;
    return;
  }
  const std::string positions = pictureTemplate && *pictureTemplate ? pictureTemplate : std::string(19, '9');
  auto qualifies = [&](size_t i) { return i < positions.size() && IsTemplateDigitOrComma(positions[i]); };
  size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || !qualifies(first))) ++first;
  if (first == text.size()) return;
  size_t room = 0;
  for (size_t i = 0; i < first; ++i) room += qualifies(i);
  const bool fits = room >= symbol.size();
  size_t written = 0;
  for (size_t i = first; i-- > 0 && (!fits || written < symbol.size());) {
    if (!qualifies(i)) continue;
    text[i] = fits ? symbol[symbol.size() - 1 - written] : ' ';
    ++written;
  }
}

void Trim(std::string &text, bool keepOneLeadingBlank) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  const size_t last = text.find_last_not_of(' ');
  const size_t from = keepOneLeadingBlank && first > 0 ? first - 1 : first;
  text = text.substr(from, last + 1 - from);
}

// Blanks moved from one end of the text to the other, the width kept.
void LeftJustify(std::string &text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return;
  text = text.substr(first) + std::string(first, ' ');
}

void RightJustify(std::string &text) {
  const size_t last = text.find_last_not_of(' ');
  if (last == std::string::npos) return;
  text = std::string(text.size() - 1 - last, ' ') + text.substr(0, last + 1);
}

// The value's text as a character value: a field's text in its width, a
// string's own text; "" for anything else.
std::string CharacterText(const CVar &value) {
  if (CVar::IsStringTag(value.tag)) {
    const TextRecord *record = CVar::TextRecordOf(value);
    return std::string(record->text, record->length);
  }
  if (!(CVar::Flags(value) & TF_FIELD)) return "";
  ScopedCell text;
  CVar::Assign(value, *text);  // the field's current value
  return CharacterText(*text);
}

// "R" on a date: the template's "9" positions take the text's characters
// one by one and its other characters are copied.
std::string ApplyDateRTemplate(const std::string &text, const char *pictureTemplate) {
  std::string merged;
  size_t next = 0;
  for (const char *t = pictureTemplate; *t; ++t)
    merged += *t == '9' ? (next < text.size() ? text[next++] : ' ') : *t;
  return merged;
}

std::string DateValueToText(const CVar &value) {
  const uint32_t flags = CVar::Flags(value);
  if (flags & TF_FIELD) {
    if (flags & TF_TIME) return FormatFieldRefValue(value);
    ScopedCell copy;
    CVar::Assign(value, *copy);  // the field's current value
    return DateValueToText(*copy);
  }
  if (!CVar::IsDateTag(value.tag)) return "";
  const DatePair pair = *CVar::DatePairOf(value);
  switch (value.tag) {
    case TAG_TIME: case TAG_BLANK_TIME: return FormatTime(pair.ms, true);
    case TAG_DATETIME: case TAG_BLANK_DATETIME: return FormatDateTime24(pair);
    default: return FormatDate(pair.day);
  }
}

}  // namespace

void ApplyFunctionCodes(std::string &text, const char *pictureTemplate, const char *codes, int mode,
                        const PictureValueFacts &facts) {
  if (!codes) return;
  const bool number = facts.kind == PictureValueClass::kNumber;
  const bool character = facts.kind == PictureValueClass::kCharacter;
  for (const char *c = codes; *c && *c != 'M'; ++c) {
    switch (*c) {
      case '!':
        BufferToUpper(text.data(), static_cast<int>(text.size()));
        break;
      case '$':
        if (number) PutCurrencySymbol(text, pictureTemplate);
        break;
      case 'B':
        if (number && !(mode & kPictureKeepJustification)) LeftJustify(text);
        break;
      case 'J':
        if (number || character) RightJustify(text);
        break;
      case 'T':
        Trim(text, c[1] == '$');
        break;
      default:  // "E" leaves a number alone; dates get it from the display formatter
        break;
    }
  }
  if (!IsDisplayMode(mode)) return;
  if (number) {
    if (FindFunctionCode('C', codes) && !facts.negative && !facts.zero) text += LoadResString(kCreditTextId);
    if (FindFunctionCode('X', codes)) {
      if (facts.negative) text += LoadResString(kDebitTextId);
    } else if (FindFunctionCode('(', codes)) {
      text = facts.negative ? "(" + text + ")" : " " + text + " ";
    }
  } else if (character) {
    const int width = FunctionWidth(codes);
    if (width > 0) text.resize(std::min({text.size(), static_cast<size_t>(width), facts.valueLength}));
  }
}

std::string FormatCharacterPicture(const char *pictureTemplate, const char *codes, int mode, const CVar &value) {
  std::string text = CharacterText(value);
  PictureValueFacts facts;
  facts.kind = PictureValueClass::kCharacter;
  facts.valueLength = text.size();
  ApplyTemplateToText(text, pictureTemplate, codes);
  ApplyFunctionCodes(text, pictureTemplate, codes, mode, facts);
  return text;
}

std::string FormatLogicalPicture(const char *pictureTemplate, const char *, int, const CVar &value) {
  ScopedCell logical;
  CVar::Assign(value, *logical);  // a field's current value
  if (logical->tag != TAG_LOGICAL) return " ";
  const bool truth = logical->w0.n != 0;
  std::string text = truth ? "true" : "false";
  if (!pictureTemplate || !*pictureTemplate) return text;
  std::string merged;
  for (const char *t = pictureTemplate; *t; ++t) {
    const char upper = CharToUpper(*t);
    if (upper == 'Y') text[0] = truth ? YesLetter() : NoLetter();
    merged += upper == 'Y' || upper == 'L' ? text[0] : *t;
  }
  return merged;
}

std::string FormatDatePicture(const char *pictureTemplate, const char *codes, int mode, const CVar &value) {
  std::string text = DateValueToText(value);
  if (pictureTemplate && FindFunctionCode('R', codes)) text = ApplyDateRTemplate(text, pictureTemplate);
  PictureValueFacts facts;
  facts.kind = PictureValueClass::kDate;
  ApplyFunctionCodes(text, pictureTemplate, codes, mode, facts);
  return text;
}

std::string FormatMemoText(const CVar &value) { return GetBlobPlaceholderText(value); }
