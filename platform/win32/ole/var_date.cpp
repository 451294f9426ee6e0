// The date-text reader and the DATE conversions. The text is read as tokens
// (numbers and words, with the separators that follow each number); a
// number followed by ":" starts the time, a word is a month name, a weekday
// name or an AM or PM mark, and the numbers left over are the date's.
#include "platform/win32/ole/var_date.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/nls/locale_info.h"

namespace {

// 30 December 1899, the day DATE counts from, in days since 1970.
constexpr LONGLONG kDateEpoch = -25569;
// DATE of 1 January 100 and of 31 December 9999.
constexpr double kFirstDate = -657434.0;
constexpr double kLastDate = 2958465.0;

struct LocaleWords {
  std::string months[12];
  std::string abbreviatedMonths[12];
  std::string days[7];
  std::string abbreviatedDays[7];
  char order = '0';  // LOCALE_IDATE: '0' month-day-year, '1' day-month-year, '2' year-month-day
};

bool LocaleText(LCID lcid, LCTYPE type, std::string &out) {
  char text[80];
  if (!GetLocaleInfoA(lcid, type, text, sizeof text)) return false;
  out = text;
  return true;
}

bool LoadWords(LCID lcid, LocaleWords &words) {
  std::string order;
  if (!LocaleText(lcid, LOCALE_IDATE, order)) return false;
  words.order = order.empty() ? '0' : order[0];
  for (int i = 0; i < 12; ++i)
    if (!LocaleText(lcid, LOCALE_SMONTHNAME1 + i, words.months[i]) ||
        !LocaleText(lcid, LOCALE_SABBREVMONTHNAME1 + i, words.abbreviatedMonths[i]))
      return false;
  for (int i = 0; i < 7; ++i)
    if (!LocaleText(lcid, LOCALE_SDAYNAME1 + i, words.days[i]) ||
        !LocaleText(lcid, LOCALE_SABBREVDAYNAME1 + i, words.abbreviatedDays[i]))
      return false;
  return true;
}

// Abbreviations may carry a trailing point in a locale's data ("d\xE9""c.");
// texts may carry it too.
bool SameWord(const std::string &word, std::string name) {
  if (!name.empty() && name.back() == '.') name.pop_back();
  return !name.empty() && AnsiEqualNoCase(word, name);
}

// The month 1 to 12 a word names, else 0.
int MonthOfWord(const std::string &word, const LocaleWords &words) {
  for (int i = 0; i < 12; ++i)
    if (SameWord(word, words.months[i]) || SameWord(word, words.abbreviatedMonths[i])) return i + 1;
  return 0;
}

bool IsWeekdayWord(const std::string &word, const LocaleWords &words) {
  for (int i = 0; i < 7; ++i)
    if (SameWord(word, words.days[i]) || SameWord(word, words.abbreviatedDays[i])) return true;
  return false;
}

// 1 for an AM mark, 2 for PM, else 0.
int MeridiemOfWord(const std::string &word) {
  if (AnsiEqualNoCase(word, "AM") || AnsiEqualNoCase(word, "A")) return 1;
  if (AnsiEqualNoCase(word, "PM") || AnsiEqualNoCase(word, "P")) return 2;
  return 0;
}

struct Token {
  bool number;
  int value;         // a number's value
  int digits;        // and how many digits it had
  char after;        // the separator right after a number (0 at the end)
  std::string word;
};

bool IsLetter(char c) { return AnsiToUpper(c) != AnsiToLower(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool Tokenize(const std::string &text, std::vector<Token> &tokens) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == ',' || c == '/' || c == '-' || c == '.' || c == ':') {
      ++i;
      continue;
    }
    Token token{};
    if (c >= '0' && c <= '9') {
      token.number = true;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (++token.digits > 4) return false;  // no part of a date or time is longer
        token.value = token.value * 10 + (text[i++] - '0');
      }
      token.after = i < text.size() ? text[i] : 0;
    } else if (IsLetter(c)) {
      while (i < text.size() && IsLetter(text[i])) token.word += text[i++];
    } else {
      return false;
    }
    tokens.push_back(token);
  }
  return true;
}

struct Parts {
  int year = 0, month = 0, day = 0;
  bool hasDate = false;
  int hour = 0, minute = 0, second = 0;
  bool hasTime = false;
};

// The time that starts at tokens[i] (a number followed by ":", or a number
// followed by an AM or PM mark); i moves past it.
bool ReadTime(const std::vector<Token> &tokens, size_t &i, Parts &parts) {
  int values[3] = {0, 0, 0};
  int count = 0;
  for (;;) {
    const Token &token = tokens[i];
    if (count > 0 && token.digits > 2) return false;
    values[count++] = token.value;
    ++i;
    if (token.after == '.' && count == 3 && i < tokens.size() && tokens[i].number) ++i;  // a fraction of a second
    if (token.after != ':' || count == 3) break;
    if (i >= tokens.size() || !tokens[i].number) return false;
  }
  int hour = values[0];
  if (i < tokens.size() && !tokens[i].number) {
    if (const int meridiem = MeridiemOfWord(tokens[i].word)) {
      if (hour > 12) return false;
      hour = hour % 12 + (meridiem == 2 ? 12 : 0);
      ++i;
    }
  }
  if (hour > 23 || values[1] > 59 || values[2] > 59) return false;
  parts.hour = hour;
  parts.minute = values[1];
  parts.second = values[2];
  parts.hasTime = true;
  return true;
}

bool IsYearLike(const Token &token) { return token.digits >= 3 || token.value > 31; }

int FullYear(const Token &token) {
  if (token.digits > 2) return token.value;
  return token.value + (token.value < 30 ? 2000 : 1900);
}

int CurrentYear() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now.wYear;
}

// Year, month and day from the date's numbers and its month word (0 for
// none).
bool ReadDate(const std::vector<Token> &numbers, int monthWord, char order, Parts &parts) {
  const size_t n = numbers.size();
  if (monthWord) {
    parts.month = monthWord;
    if (n == 1) {
      if (IsYearLike(numbers[0])) {
        parts.year = FullYear(numbers[0]);
        parts.day = 1;
      } else {
        parts.year = CurrentYear();
        parts.day = numbers[0].value;
      }
    } else if (n == 2) {
      const bool firstIsYear = IsYearLike(numbers[0]) && !IsYearLike(numbers[1]);
      parts.year = FullYear(numbers[firstIsYear ? 0 : 1]);
      parts.day = numbers[firstIsYear ? 1 : 0].value;
    } else {
      return false;
    }
  } else if (n == 2) {
    if (IsYearLike(numbers[1]) || IsYearLike(numbers[0])) {
      const bool yearFirst = IsYearLike(numbers[0]);
      parts.year = FullYear(numbers[yearFirst ? 0 : 1]);
      parts.month = numbers[yearFirst ? 1 : 0].value;
      parts.day = 1;
    } else {
      parts.year = CurrentYear();
      const bool dayFirst = order == '1';
      parts.month = numbers[dayFirst ? 1 : 0].value;
      parts.day = numbers[dayFirst ? 0 : 1].value;
    }
  } else if (n == 3) {
    const char layout = IsYearLike(numbers[0]) ? '2' : order;
    const int y = layout == '2' ? 0 : 2;
    const int m = layout == '1' ? 1 : layout == '2' ? 1 : 0;
    const int d = layout == '1' ? 0 : layout == '2' ? 2 : 1;
    parts.year = FullYear(numbers[y]);
    parts.month = numbers[m].value;
    parts.day = numbers[d].value;
  } else {
    return false;
  }
  parts.hasDate = true;
  return parts.year >= 100 && parts.year <= 9999 && parts.month >= 1 && parts.month <= 12 && parts.day >= 1 &&
         parts.day <= DaysInCivilMonth(parts.year, parts.month);
}

bool ReadParts(const std::string &text, const LocaleWords &words, Parts &parts) {
  std::vector<Token> tokens;
  if (!Tokenize(text, tokens)) return false;
  std::vector<Token> numbers;
  int monthWord = 0;
  for (size_t i = 0; i < tokens.size();) {
    const Token &token = tokens[i];
    if (token.number) {
      const bool startsTime =
          token.after == ':' || (i + 1 < tokens.size() && !tokens[i + 1].number && MeridiemOfWord(tokens[i + 1].word));
      if (startsTime) {
        if (parts.hasTime || !ReadTime(tokens, i, parts)) return false;
        continue;
      }
      numbers.push_back(token);
    } else if (const int month = MonthOfWord(token.word, words)) {
      if (monthWord) return false;
      monthWord = month;
    } else if (!IsWeekdayWord(token.word, words)) {
      return false;
    }
    ++i;
  }
  if (numbers.empty() && !monthWord) return parts.hasTime;
  return ReadDate(numbers, monthWord, words.order, parts);
}

}  // namespace

// ---- VarDateFromStr ----
HRESULT VarDateFromStr(LPCOLESTR strIn, LCID lcid, ULONG, DATE *pdateOut) {
  LocaleWords words;
  if (!strIn || !pdateOut || !LoadWords(lcid, words)) return E_INVALIDARG;
  std::string text;
  for (LPCOLESTR c = strIn; *c; ++c) {
    const int byte = UnicodeToAnsi(*c);
    if (byte < 0) return DISP_E_TYPEMISMATCH;
    text.push_back(static_cast<char>(byte));
  }
  Parts parts;
  if (!ReadParts(text, words, parts)) return DISP_E_TYPEMISMATCH;
  const LONGLONG day = parts.hasDate ? DaysFromCivil(parts.year, parts.month, parts.day) - kDateEpoch : 0;
  const double fraction = (parts.hour * 3600 + parts.minute * 60 + parts.second) / 86400.0;
  // Before the epoch the fraction counts away from zero, as the day does.
  *pdateOut = static_cast<double>(day) + (day < 0 ? -fraction : fraction);
  return S_OK;
}

// ---- VariantTimeToSystemTime ----
INT VariantTimeToSystemTime(DATE vtime, LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime || !(vtime >= kFirstDate && vtime < kLastDate + 1)) return FALSE;
  const double whole = std::trunc(vtime);
  LONGLONG day = static_cast<LONGLONG>(whole);
  LONGLONG seconds = std::llround(std::fabs(vtime - whole) * 86400);
  if (seconds >= 86400) {
    seconds -= 86400;
    ++day;
  }
  LONGLONG year;
  unsigned month, dayOfMonth;
  CivilFromDays(day + kDateEpoch, year, month, dayOfMonth);
  if (year > 9999) return FALSE;
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(dayOfMonth);
  st.wDayOfWeek = static_cast<WORD>(((day + kDateEpoch) % 7 + 11) % 7);  // 1970-01-01 was a Thursday
  st.wHour = static_cast<WORD>(seconds / 3600);
  st.wMinute = static_cast<WORD>(seconds / 60 % 60);
  st.wSecond = static_cast<WORD>(seconds % 60);
  *lpSystemTime = st;
  return TRUE;
}
