// The checks of a date or time text before the edit's value is stored, and
// the template mode that the bound value and the template decide.
#include <algorithm>
#include <string>

#include "controls/template_edit.h"
#include "foundation/picture_dates.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/runtime_settings.h"
#include "foundation/time_parts.h"

namespace {

// Decides whether a date or time text is accepted when checked, and sets the two mode flags that
// the column work reads. A failed check shows the message for the failing part, moves the caret
// home and returns false; a passed date check can also rewrite the text with its parts
// right-aligned. The combined check goes on to the time only once the date has passed. What counts
// as valid follows the shared runtime settings for format, century and separators.
constexpr UINT kIdBadYear = 20571;
constexpr UINT kIdBadMonth = 20572;
constexpr UINT kIdBadDay = 20573;
constexpr UINT kIdBadTimeFirst = 20676;
constexpr uint8_t kDayMonthYearFormat = 3;

// Where the year starts in a date text of each date format, without and
// with the century.
constexpr int kDateYearOffset[11][2] = {{6, 6}, {0, 0}, {6, 6}, {6, 6}, {6, 6}, {6, 6},
                                        {0, 0}, {6, 6}, {0, 0}, {6, 6}, {6, 6}};

bool TemplateEditIsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be known to be 1 to 12, because it indexes the table; ValidateDate tests
// it first.
int TemplateEditDaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && TemplateEditIsLeapYear(year) ? 29 : kDays[month - 1];
}

// The date format for the length of one check.
class TemplateEditDateFormatHold {
 public:
  // The settings are global, so the destructor puts the old format back on whichever return ends
  // the check.
  explicit TemplateEditDateFormatHold(bool dayFirst) : m_was(GetRuntimeSettings().dateFormat) {
    if (dayFirst) GetRuntimeSettings().dateFormat = kDayMonthYearFormat;
  }
  ~TemplateEditDateFormatHold() { GetRuntimeSettings().dateFormat = m_was; }
  TemplateEditDateFormatHold(const TemplateEditDateFormatHold &) = delete;
  TemplateEditDateFormatHold &operator=(const TemplateEditDateFormatHold &) = delete;

 private:
  uint8_t m_was;
};

// Works inside one fixed-width part, so the text keeps its length: "2 " becomes " 2". A blank part
// stays as it is.
void TemplateEditRightAlign(std::string &text, size_t at, size_t width) {
  if (at >= text.size()) return;
  width = std::min(width, text.size() - at);
  std::string part = text.substr(at, width);
  size_t last = part.find_last_not_of(' ');
  size_t first = part.find_first_not_of(' ');
  if (last == std::string::npos) return;
  std::string kept = part.substr(first, last - first + 1);
  text.replace(at, width, std::string(width - kept.size(), ' ') + kept);
}

}  // namespace

bool CStringEdit::ValidateDate(std::string &text, const CVar *reference) {
  const RuntimeSettings &settings = GetRuntimeSettings();
  TemplateEditDateFormatHold format(HasFunction('E'));
  std::string digits;
  if (DateTextToDigits(text.c_str(), digits, reference)) return true;
  // settings refers to the live object, so this sees the format held above; the cap keeps the row
  // inside the table.
  const int code = std::min<int>(settings.dateFormat, 10);
  const size_t yearAt = static_cast<size_t>(kDateYearOffset[code][settings.century ? 1 : 0]);
  const size_t yearWidth = settings.century ? 4 : 2;
  bool yearBlank = true;
  for (size_t i = yearAt; i < yearAt + yearWidth; ++i)
    if (i < text.size() && text[i] != ' ') yearBlank = false;
  // A blank year counts as 0, which fails below. The leap rule accepts 0, so 02/29 without a year
  // is reported as a bad year and not as a bad day.
  const int year = yearBlank ? 0 : std::stoi(digits.substr(0, 4));
  const int month = std::stoi(digits.substr(4, 2));
  const int day = std::stoi(digits.substr(6, 2));
  UINT message = 0;
  // The month and day tests can overwrite this message, so they are named ahead of the year.
  if (year <= 0) message = kIdBadYear;
  if (month < 1 || month > 12)
    message = kIdBadMonth;
  else if (day <= 0 || day > TemplateEditDaysInMonth(year, month))
    message = kIdBadDay;
  if (message) {
    ShowErrorBox(LoadResString(message), m_hWnd);
    CaretHome(false);
    return false;
  }
  const bool yearFirst = yearAt == 0;
  const size_t firstWidth = yearFirst && settings.century ? 4 : 2;
  TemplateEditRightAlign(text, 0, firstWidth);
  TemplateEditRightAlign(text, firstWidth + 1, 2);
  if (firstWidth + 4 < text.size()) TemplateEditRightAlign(text, firstWidth + 4, text.size() - (firstWidth + 4));
  return true;
}

bool CStringEdit::ValidateTime(const std::string &text) {
  int errorCode = kTimePartRest;
  if (ParseTimeParts(text.c_str(), &errorCode) >= 0) return true;
  const char separator = GetRuntimeSettings().timeSeparator;
  // Nothing but blanks and separators is an unfilled time, which passes although it did not parse.
  if (std::all_of(text.begin(), text.end(),
                  [separator](char ch) { return ch == ' ' || ch == ':' || ch == separator || ch == '.'; }))
    return true;
  ShowErrorBox(LoadResString(kIdBadTimeFirst + static_cast<UINT>(errorCode)), m_hWnd);
  CaretHome(false);
  return false;
}

bool CStringEdit::ValidateDateTime(std::string &text, const CVar *reference) {
  const size_t dateWidth = BuildDateTemplateFromFormat().size();
  std::string date = text.substr(0, std::min(dateWidth, text.size()));
  if (!ValidateDate(date, reference)) return false;
  // The aligned date goes back before the time is checked, so it stays even when the time fails.
  text.replace(0, date.size(), date);
  return ValidateTime(text.size() > dateWidth + 1 ? text.substr(dateWidth + 1) : std::string());
}

// Both flags are worked out at this moment, so this has to run after the template and the bound
// value are set.
void CStringEdit::UpdateTemplateMode() {
  m_bNumericEntry = IsNumericEntryTemplate() ? 1 : 0;
  m_bDateValue = EntryValueIsDate(BoundValue()) ? 1 : 0;
}
