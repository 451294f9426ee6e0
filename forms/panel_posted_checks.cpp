// The checks a browser's posted text passes before a served form stores it:
// the text must mean a value of the control's value type (a real date, a
// time, a number), fit the linked field (its width, its code page) and the
// control, the same texts the window's leave-field checks show. A refused
// text is kept to show again on the page with its message beside it.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "data/access/field_object.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "forms/html_filing.h"
#include "forms/panel_object.h"
#include "forms/text_area.h"
#include "foundation/dates.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/scoped_cell.h"
#include "foundation/text_helpers.h"
#include "foundation/time_parts.h"
#include "foundation/value_text.h"
#include "platform/win32/kernel/ansi_text.h"

namespace {

constexpr UINT kIdValueNotValid = 20570;
constexpr UINT kIdBadTimeFirst = 20676;
constexpr int kErrorStringTooLong = 181;
// What the web front puts for a character its code page has not got.
constexpr char kUnheldCharacter = '\x1A';
constexpr uint32_t kPostedMessageColor = 0x0000FF;  // red, as a COLORREF
constexpr int32_t kPostedMessageGap = 8;
constexpr int32_t kPostedMessageCharWidth = 8;

std::string Trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A number as a person types it: blanks around it, a sign, digits with at
// most one decimal separator (the settings' one), and the currency symbol
// the page may have shown before it. False for anything else, "3,5" where
// the separator is a point among them. `integerDigits` counts the places
// before the separator.
bool ReadPostedNumber(std::string text, size_t &integerDigits) {
  const RuntimeSettings &settings = GetRuntimeSettings();
  text = Trimmed(text);
  const std::string currency = settings.currencySymbol;
  if (!currency.empty() && text.compare(0, currency.size(), currency) == 0) text = Trimmed(text.substr(currency.size()));
  size_t at = 0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  integerDigits = 0;
  size_t fraction = 0;
  bool separator = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      (separator ? fraction : integerDigits)++;
    } else if (c == settings.decimalPoint && !separator) {
      separator = true;
    } else {
      return false;
    }
  }
  return integerDigits + fraction > 0;
}

// Three numbers split by one separator each, in the order of the date
// format, then nothing but " BC": the digits YYYYMMDD for the leave-field
// check, false when the text is no date at all.
bool ReadPostedDateDigits(const std::string &text, std::string &digits) {
  const char *at = text.c_str();
  std::vector<long> numbers;
  std::vector<size_t> widths;
  while (numbers.size() < 3) {
    if (!std::isdigit(static_cast<unsigned char>(*at))) return false;
    long value = 0;
    size_t width = 0;
    for (; std::isdigit(static_cast<unsigned char>(*at)); ++at, ++width)
      if (value < 100000) value = value * 10 + (*at - '0');
    numbers.push_back(value);
    widths.push_back(width);
    if (numbers.size() < 3) {
      if (!*at || std::isdigit(static_cast<unsigned char>(*at))) return false;
      ++at;
    }
  }
  const std::string rest = Trimmed(at);
  if (!rest.empty() && rest != "BC" && rest != "bc") return false;
  const DateTextLayout layout = CurrentDateTextLayout();
  const int places[3] = {layout.day, layout.month, layout.year};
  long day = 0, month = 0, year = 0;
  for (int part = 0; part < 3; ++part) {
    int rank = 0;
    for (int other = 0; other < 3; ++other) rank += places[other] < places[part];
    (part == 0 ? day : part == 1 ? month : year) = numbers[rank];
    // A year of one or two digits is in the 1900s, as the date reader takes it.
    if (part == 2 && widths[rank] <= 2) year += 1900;
  }
  if (year > 9999 || month > 99 || day > 99) year = month = day = 0;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04ld%02ld%02ld", year, month, day);
  digits = buffer;
  return true;
}

std::string DateMessage(const std::string &text) {
  if (Trimmed(text).empty()) return "";
  std::string digits, message;
  if (!ReadPostedDateDigits(Trimmed(text), digits)) return LoadResString(kIdValueNotValid);
  return ValidateDateText(digits.c_str(), &message) ? "" : message;
}

std::string TimeMessage(const std::string &text) {
  if (Trimmed(text).empty()) return "";
  int part = kTimePartRest;
  return ParseTimeParts(text.c_str(), &part) >= 0 ? "" : LoadResString(kIdBadTimeFirst + static_cast<UINT>(part));
}

// The date and its time after the first blank that follows the date.
std::string DateTimeMessage(const std::string &text) {
  const std::string trimmed = Trimmed(text);
  const size_t blank = trimmed.find(' ');
  const std::string date = trimmed.substr(0, blank);
  if (std::string message = DateMessage(date); !message.empty()) return message;
  return blank == std::string::npos ? "" : TimeMessage(trimmed.substr(blank + 1));
}

std::string TooLongMessage() { return FormatErrorText(kErrorStringTooLong, nullptr); }

}  // namespace

std::string COrvikPanelObject::CheckPostedValue(const char *text) {
  // These kinds take no typed text: a name, a mark or a click position.
  if (m_kind == kControlListBox || m_kind == kControlCheckBox || m_kind == kControlRadio || m_kind == kControlImage)
    return "";
  const std::string posted = text ? text : "";
  if (posted.find(kUnheldCharacter) != std::string::npos) return LoadResString(kIdValueNotValid);
  if (m_kind == kControlTextArea && static_cast<int64_t>(posted.size()) > kTextAreaLongestValue) return TooLongMessage();

  ScopedCell current;
  Value(*current, 0);
  uint32_t flags = CVar::Flags(*current);
  if (m_kind == kControlTextArea && !(flags & (TF_NUMERIC | TF_DATE | TF_TIME | TF_LOGICAL))) flags |= TF_CHARACTER;

  // The linked field's width and decimals where they bound its text (a
  // character or number field's), and its table's character set.
  int32_t width = 0, decimals = 0;
  CMerlaDriver *driver = nullptr;
  CVar *cell = IsLinked() && !m_boundField ? PeekValueCell() : nullptr;
  if (cell && (CVar::Flags(*cell) & TF_FIELD) && GetLinkWorkArea() >= 0) {
    driver = GetAreaDriver(static_cast<uint16_t>(GetLinkWorkArea()));
    if (driver && std::strchr("CNF", driver->GetFieldTypeLetter(*cell))) driver->GetFieldWidth(*cell, width, decimals);
  } else if (m_boundField) {
    const char *type = m_boundField->Type();
    for (const char *sized : {"CHARACTER", "NUMERIC", "FLOAT", "ALPHA"})
      if (type && AnsiEqualNoCase(type, sized)) {
        width = m_boundField->Length();
        decimals = m_boundField->Decimals();
      }
  }

  if (flags & TF_NUMERIC) {
    // The text the page showed comes back unchanged, whatever its picture made of it.
    if (Trimmed(posted).empty() || Trimmed(posted) == Trimmed(FormatValueToText(*current, false))) return "";
    size_t integerDigits = 0;
    if (!ReadPostedNumber(posted, integerDigits)) return LoadResString(kIdValueNotValid);
    const bool negative = Trimmed(posted)[0] == '-';
    const int32_t room = width - (decimals > 0 ? decimals + 1 : 0);
    if (width > 0 && static_cast<int32_t>(integerDigits + (negative ? 1 : 0)) > room)
      return LoadResString(kIdValueNotValid);
    return "";
  }
  if ((flags & TF_DATE) && (flags & TF_TIME)) return DateTimeMessage(posted);
  if (flags & TF_DATE) return DateMessage(posted);
  if (flags & TF_TIME) return TimeMessage(posted);
  if ((flags & TF_CHARACTER) && !(flags & TF_MEMO)) {
    if (width > 0 && static_cast<int32_t>(posted.size()) > width) return TooLongMessage();
    if (driver && !posted.empty()) {
      // A text the table's code page has no place for would come back as
      // another text.
      std::string stored(posted.size(), '\0'), back(posted.size(), '\0');
      const auto length = static_cast<int32_t>(posted.size());
      driver->ConvertToTableCharset(posted.data(), stored.data(), length, false);
      driver->ConvertFromTableCharset(stored.data(), back.data(), length, false);
      if (back != posted) return LoadResString(kIdValueNotValid);
    }
  }
  return "";
}

void COrvikPanelObject::KeepPostedText(const std::string &text, const std::string &message) {
  // A character the code page lacks shows as the code page shows one.
  m_postedText = text;
  for (char &c : *m_postedText)
    if (c == kUnheldCharacter) c = '?';
  m_postedMessage = message;
}

void COrvikPanelObject::ClearPostedText() {
  m_postedText.reset();
  m_postedMessage.clear();
}

void COrvikPanelObject::RenderPostedMessage(const RECT &rect) {
  if (!m_postedMessage.empty()) {
    const auto width = static_cast<int32_t>(m_postedMessage.size()) * kPostedMessageCharWidth;
    GetHtmlFiling().AddTextItem(rect.top, rect.right + kPostedMessageGap, width, rect.bottom - rect.top,
                                EscapeHtmlText(m_postedMessage), 0, kPostedMessageColor);
  }
  // Shown once: the page after it shows the value again.
  ClearPostedText();
}
