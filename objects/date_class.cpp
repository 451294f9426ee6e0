// The Date class's members, its class descriptor and its constructor, with
// the time-zone rules they share and the text parser behind `parse`.
#include "objects/date_class.h"

#include "foundation/dates.h"
#include "foundation/locale.h"
#include "foundation/runtime_settings.h"
#include "foundation/times.h"
#include "foundation/value_text.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/date_object.h"
#include "objects/extern_function.h"
#include "foundation/interface_ids.h"
#include "objects/method_arguments.h"
#include "objects/property_ids.h"
#include "objects/property_rows.h"
#include "objects/string_class.h"
#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/nls/locale_info.h"
#include "platform/win32/ole/var_date.h"
#include "foundation/runtime_error.h"
#include "script/vm/conversions.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

namespace {
constexpr int32_t kDayOf1970 = 2440588;  // 1 January 1970
constexpr int32_t kMsPerHour = 3600000;
constexpr int32_t kMsPerMinute = 60000;

bool IsBlank(const DatePair &pair) { return pair.day == kBlankDay; }
int32_t TimeOf(const DatePair &pair) { return pair.ms == kBlankTime ? 0 : pair.ms; }

// 0 Sunday to 6 Saturday.
int Weekday(int32_t day) { return static_cast<int>(((static_cast<int64_t>(day) + 1) % 7 + 7) % 7); }

struct Civil {
  int32_t year;
  int month;  // 1 to 12
  int day;
  int dayOfYear;
};

// The day number of a year, a 0-based month and a day, with the rolling rules;
// whole years leave the month first so that any 32-bit month is taken.
int32_t DayOfParts(int32_t year, int32_t month, int32_t day) {
  const int64_t years = month >= 0 ? month / 12 : -((-static_cast<int64_t>(month) + 11) / 12);
  const int64_t rolled = year + years;
  if (rolled > INT32_MAX || rolled < INT32_MIN) return kBlankDay;
  return DayNumberFromParts(static_cast<int32_t>(rolled), static_cast<int>(month - years * 12) + 1, day, false);
}

Civil Split(int32_t dayNumber) {
  const int32_t dayOfYear = SplitJulianDay(dayNumber);
  SplitDayOfYear(dayOfYear);
  const DateParts &parts = SplitDateParts();
  return Civil{parts.year, parts.month, parts.day, dayOfYear};
}

// ---- The system's time-zone rules ----

struct ZoneRules {
  bool known = false;        // the system gave time-zone information
  int32_t bias = 0;          // minutes UTC is ahead of local standard time
  int32_t daylightBias = 0;  // minutes added to the bias in daylight time
  bool hasChanges = false;   // the yearly changes to and from daylight time
  SYSTEMTIME toStandard{};
  SYSTEMTIME toDaylight{};
  std::string standardName;
  std::string daylightName;
};

std::string NarrowName(const WCHAR *name) {
  std::string out;
  for (; *name; ++name) {
    const int c = UnicodeToAnsi(*name);
    out.push_back(c < 0 ? '?' : static_cast<char>(c));
  }
  return out;
}

// The zone's rules, asked again when the zone setting or the year changes
// (the system gives the current year's changes).
const ZoneRules &Zone() {
  static ZoneRules rules;
  static std::string key;
  static bool made = false;
  SYSTEMTIME now;
  GetSystemTime(&now);
  const char *tz = std::getenv("TZ");
  std::string current = std::to_string(now.wYear) + (tz ? std::string("=") + tz : std::string());
  if (made && current == key) return rules;
  TIME_ZONE_INFORMATION info;
  rules = ZoneRules{};
  if (GetTimeZoneInformation(&info) != TIME_ZONE_ID_INVALID) {
    rules.known = true;
    rules.bias = info.Bias + info.StandardBias;
    rules.daylightBias = info.DaylightBias - info.StandardBias;
    rules.hasChanges = info.StandardDate.wMonth != 0 && info.DaylightDate.wMonth != 0;
    rules.toStandard = info.StandardDate;
    rules.toDaylight = info.DaylightDate;
    rules.standardName = NarrowName(info.StandardName);
    rules.daylightName = NarrowName(info.DaylightName);
  }
  key = current;
  made = true;
  return rules;
}

// The day of the month a change falls on in `year`: the n-th weekday of its
// month, week 5 meaning the last.
int ChangeDay(const SYSTEMTIME &change, int32_t year) {
  if (change.wYear != 0) return change.wDay;
  const int32_t first = DayNumberFromParts(year, change.wMonth, 1, false);
  int day = 1 + (change.wDayOfWeek - Weekday(first) + 7) % 7 + (change.wDay - 1) * 7;
  while (day > DaysInMonth(year, change.wMonth)) day -= 7;
  return day;
}

// Whether daylight time is in effect at the local date and hour of the pair.
bool DaylightInEffect(const DatePair &pair) {
  const ZoneRules &zone = Zone();
  if (!zone.hasChanges || IsBlank(pair)) return false;
  const Civil date = Split(pair.day);
  const int hour = TimeOf(pair) / kMsPerHour;
  const int toDaylight = zone.toDaylight.wMonth;
  const int toStandard = zone.toStandard.wMonth;
  if (date.month == toStandard) {
    const int day = ChangeDay(zone.toStandard, date.year);
    return date.day < day || (date.day == day && hour < zone.toStandard.wHour);
  }
  if (date.month == toDaylight) {
    const int day = ChangeDay(zone.toDaylight, date.year);
    return date.day > day || (date.day == day && hour >= zone.toDaylight.wHour);
  }
  // Strictly between the two months; south of the equator the daylight
  // months run over the turn of the year.
  if (toDaylight < toStandard) return date.month > toDaylight && date.month < toStandard;
  return date.month > toDaylight || date.month < toStandard;
}

// Local time minus UTC on the pair's date, in minutes (-300 for a zone five
// hours west of Greenwich in winter, -240 in its summer).
int32_t OffsetMinutes(const DatePair &pair) {
  const ZoneRules &zone = Zone();
  if (!zone.known) return 0;
  return -zone.bias - (DaylightInEffect(pair) ? zone.daylightBias : 0);
}

// A time in the hour that the change to daylight time skips reads as the
// hour after it.
void CorrectSkippedHour(DatePair &pair) {
  const ZoneRules &zone = Zone();
  if (!DaylightInEffect(pair)) return;
  const Civil date = Split(pair.day);
  if (date.month == zone.toDaylight.wMonth && date.day == ChangeDay(zone.toDaylight, date.year) &&
      TimeOf(pair) / kMsPerHour == zone.toDaylight.wHour)
    AddToDateTime(&pair, -static_cast<long double>(zone.daylightBias) * kMsPerMinute);
}

// ---- Milliseconds since 1970 ----

long double MillisecondsOf(DatePair pair) {
  if (IsBlank(pair)) return 0;
  pair.ms = TimeOf(pair);
  AddToDateTime(&pair, -static_cast<long double>(OffsetMinutes(pair)) * kMsPerMinute);
  return DateTimeDifference(pair, DatePair{kDayOf1970, 0});
}

DatePair LocalPairOf(long double ms) {
  const ZoneRules &zone = Zone();
  DatePair pair{kDayOf1970, 0};
  AddToDateTime(&pair, ms);
  const int32_t standard = zone.known ? -zone.bias : 0;
  AddToDateTime(&pair, static_cast<long double>(standard) * kMsPerMinute);
  const int32_t offset = OffsetMinutes(pair);
  if (offset != standard) AddToDateTime(&pair, static_cast<long double>(offset - standard) * kMsPerMinute);
  return pair;
}

// year, month (0-based) and day, then hours, minutes, seconds and
// milliseconds added with carry into the day.
DatePair PairOfComponents(const CMethodArguments &arguments) {
  int32_t year = ValueToInt32(arguments[0]);
  if (year < 100) year += 1900;
  const int32_t month = arguments.Has(1) ? ValueToInt32(arguments[1]) : 0;
  const int32_t day = arguments.Has(2) ? ValueToInt32(arguments[2]) : 0;
  DatePair pair{DayOfParts(year, month, day), 0};
  if (arguments.Has(3)) {
    static const int64_t units[] = {kMsPerHour, kMsPerMinute, 1000, 1};
    int64_t ms = 0;
    for (int32_t i = 3; i < arguments.Count(); ++i) ms += ValueToInt32(arguments[i]) * units[i - 3];
    AddToDateTime(&pair, static_cast<long double>(ms));
  }
  return pair;
}

// ---- Texts ----

std::string LocaleName(LCID locale, LCTYPE type) {
  char name[80] = {};
  GetLocaleInfoA(locale, type, name, sizeof name);
  return name;
}

std::string AbbreviatedDay(int weekday) { return LocaleName(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1 + (weekday + 6) % 7); }
std::string AbbreviatedMonth(int month) { return LocaleName(LOCALE_USER_DEFAULT, LOCALE_SABBREVMONTHNAME1 + month - 1); }

// The pair through the C library's strftime, with the time separator of the
// settings in place of ":".
std::string FormatPair(const DatePair &pair, std::string format) {
  std::tm parts{};
  if (!IsBlank(pair)) {
    Civil date = Split(pair.day);
    if (date.year < 0) {
      date.year = -date.year;
      const size_t year = format.find("%Y");
      if (year != std::string::npos) format.insert(year + 2, " BC");
    }
    parts.tm_year = date.year - 1900;
    parts.tm_mon = date.month - 1;
    parts.tm_mday = date.day;
    parts.tm_wday = Weekday(pair.day);
    parts.tm_yday = date.dayOfYear - 1;
    if (pair.ms != kBlankTime) {
      parts.tm_hour = pair.ms / kMsPerHour;
      parts.tm_min = pair.ms % kMsPerHour / kMsPerMinute;
      parts.tm_sec = pair.ms % kMsPerMinute / 1000;
    }
  }
  char text[128];
  const size_t length = std::strftime(text, sizeof text, format.c_str(), &parts);
  std::string out(text, length);
  const char separator = GetRuntimeSettings().timeSeparator;
  if (separator != ':')
    for (char &c : out)
      if (c == ':') c = separator;
  return out;
}

// The names of a date for a format: its weekday's and its month's.
struct DateNames {
  std::string day;
  std::string month;
};
DateNames NamesOf(const DatePair &pair) {
  if (IsBlank(pair)) return {AbbreviatedDay(0), AbbreviatedMonth(1)};
  return {AbbreviatedDay(Weekday(pair.day)), AbbreviatedMonth(Split(pair.day).month)};
}

std::string TextOf(const DatePair &pair) {
  const ZoneRules &zone = Zone();
  if (!zone.known) return FormatPair(pair, "%a %d %b %X %Y");
  const DateNames names = NamesOf(pair);
  const std::string &zoneName = DaylightInEffect(pair) ? zone.daylightName : zone.standardName;
  return FormatPair(pair, names.day + " " + names.month + " %d %X " + zoneName + " %Y");
}

std::string GmtTextOf(DatePair pair) {
  if (!IsBlank(pair)) {
    pair.ms = TimeOf(pair);
    AddToDateTime(&pair, -static_cast<long double>(OffsetMinutes(pair)) * kMsPerMinute);
  }
  DateNames names = NamesOf(pair);
  LocaleAnsiToNative(names.day.data());
  LocaleAnsiToNative(names.month.data());
  return FormatPair(pair, names.day + ", %d " + names.month + " %Y %X GMT");
}

// ---- Parsing ----

// The text read as a date in the US forms, then in the user's.
bool ReadDateText(const std::string &text, DatePair &pair) {
  std::u16string wide;
  for (char c : text) wide.push_back(static_cast<char16_t>(AnsiToUnicode(c)));
  for (LCID locale : {static_cast<LCID>(LANG_ENGLISH_US), static_cast<LCID>(LOCALE_USER_DEFAULT)}) {
    DATE date;
    SYSTEMTIME st;
    if (SUCCEEDED(VarDateFromStr(reinterpret_cast<LPCOLESTR>(wide.c_str()), locale, 0, &date)) &&
        VariantTimeToSystemTime(date, &st)) {
      pair = DatePair{DayNumberFromParts(st.wYear, st.wMonth, st.wDay, false),
                      st.wHour * kMsPerHour + st.wMinute * kMsPerMinute + st.wSecond * 1000};
      return true;
    }
  }
  return false;
}

// The zone names a date text may end with, and their hours west of
// Greenwich; odd rows are daylight names.
struct ZoneName {
  const char *name;
  int hours;
};
constexpr ZoneName kZoneNames[] = {{"PST", 8}, {"PDT", 8}, {"MST", 7}, {"MDT", 7}, {"CST", 6},
                                   {"CDT", 6}, {"EST", 5}, {"EDT", 5}, {"GMT", 0}};

int ZoneRow(const std::string &name) {
  for (int row = 0; row < static_cast<int>(std::size(kZoneNames)); ++row)
    if (CompareStringsNoCase(name.c_str(), kZoneNames[row].name) == 0) return row;
  return -1;
}

bool IsWeekdayName(std::string word) {
  if (!word.empty() && word.back() == ',') word.pop_back();
  for (LCID locale : {static_cast<LCID>(LOCALE_USER_DEFAULT), static_cast<LCID>(LANG_ENGLISH_US)})
    for (int i = 0; i < 7; ++i)
      if (CompareStringsNoCase(word.c_str(), LocaleName(locale, LOCALE_SABBREVDAYNAME1 + i).c_str()) == 0)
        return true;
  return false;
}

// The local pair a text names; the blank pair when it names none.
DatePair ParsePair(const char *text) {
  DatePair pair;
  if (ReadDateText(text, pair)) return pair;
  std::vector<std::string> words;
  for (const char *c = text; *c;) {
    while (*c == ' ') ++c;
    const char *start = c;
    while (*c && *c != ' ') ++c;
    if (c > start) words.emplace_back(start, c);
  }
  for (const std::string &word : words)
    if (word.size() > 255) words.clear();
  if (!words.empty() && IsWeekdayName(words.front())) words.erase(words.begin());
  if (!words.empty() && words.back().size() == 4 && words.back()[0] >= '0' && words.back()[0] <= '9') {
    words.insert(words.begin(), words.back());  // a trailing year goes first
    words.pop_back();
  }
  int row = -1;
  std::string offsetDigits;
  int offsetSign = 1;
  if (Zone().known && !words.empty()) {
    const std::string &last = words.back();
    const size_t sign = last.find_first_of("+-");
    const std::string name = last.substr(0, sign);
    if (sign != std::string::npos) {
      offsetSign = last[sign] == '-' ? -1 : 1;
      for (char c : last.substr(sign + 1))
        if (c >= '0' && c <= '9') offsetDigits += c;
    }
    row = ZoneRow(name);
    if (row >= 0) {
      words.pop_back();
    } else if (words.size() > 3) {
      // A long zone name, such as Eastern Standard Time, by its initials.
      const std::string initials{words[words.size() - 3][0], words[words.size() - 2][0], words.back()[0]};
      row = ZoneRow(initials);
      if (row >= 0) words.resize(words.size() - 3);
    }
  }
  std::string joined;
  for (const std::string &word : words) joined += (joined.empty() ? "" : " ") + word;
  if (!ReadDateText(joined, pair)) return DatePair{kBlankDay, kBlankTime};
  if (row >= 0) {
    // Minutes to move the zone's clock time onto the local clock: the
    // local bias against the named zone's, with daylight time on either
    // side. A daylight name is its zone's standard time plus one hour.
    const ZoneRules &zone = Zone();
    int32_t behind = zone.bias - kZoneNames[row].hours * 60;
    if (DaylightInEffect(pair)) behind += zone.daylightBias;
    if (row % 2) behind += 60;
    const std::string hours = offsetDigits.size() > 2 ? offsetDigits.substr(0, offsetDigits.size() - 2) : "";
    const std::string minutes = offsetDigits.size() > 2 ? offsetDigits.substr(offsetDigits.size() - 2) : offsetDigits;
    const int64_t offset = offsetSign * (std::atoll(hours.c_str()) * 60 + std::atoll(minutes.c_str()));
    AddToDateTime(&pair, static_cast<long double>(offset - behind) * kMsPerMinute);
  }
  return pair;
}

long double ParseToMilliseconds(const char *text) {
  DatePair pair = ParsePair(text);
  if (IsBlank(pair)) return 0;
  CorrectSkippedHour(pair);
  return MillisecondsOf(pair);
}

// ---- Components written ----

enum class DatePart { Year, Month, Date };
enum class TimePart { Hours, Minutes, Seconds };

void SetDatePart(DatePair &pair, DatePart part, int32_t value) {
  Civil date{0, 0, 0, 0};
  if (IsBlank(pair))
    pair.ms = 0;
  else
    date = Split(pair.day);
  int32_t month = date.month - 1;
  switch (part) {
    case DatePart::Year: date.year = value < 100 ? value + 1900 : value; break;
    case DatePart::Month: month = value; break;
    case DatePart::Date: date.day = value; break;
  }
  pair.day = DayOfParts(date.year, month, date.day);
}

// The time is rebuilt from its parts, and whole days that a part carries
// (setHours(25), setMinutes(-1)) move the date.
void SetTimePart(DatePair &pair, TimePart part, int32_t value) {
  int64_t hours = 0, minutes = 0, rest = 0;
  if (pair.ms == kBlankTime) {
    pair.day = 0;
  } else {
    hours = pair.ms / kMsPerHour;
    minutes = pair.ms % kMsPerHour / kMsPerMinute;
    rest = pair.ms % kMsPerMinute;
  }
  switch (part) {
    case TimePart::Hours: hours = value; break;
    case TimePart::Minutes: minutes = value; break;
    case TimePart::Seconds: rest = static_cast<int64_t>(value) * 1000; break;
  }
  const int64_t time = hours * kMsPerHour + minutes * kMsPerMinute + rest;
  if (IsBlank(pair)) {
    pair.ms = static_cast<int32_t>((time % 86400000 + 86400000) % 86400000);
    return;
  }
  pair.ms = 0;
  AddToDateTime(&pair, static_cast<long double>(time));
}
}  // namespace

// ---- CDateObject: components ----

int32_t CDateObject::GetYear() {
  if (IsBlank(m_pair)) return 0;
  const int32_t year = Split(m_pair.day).year;
  return year >= 1900 && year <= 1999 ? year - 1900 : year;
}

int32_t CDateObject::GetMonth() { return IsBlank(m_pair) ? 0 : Split(m_pair.day).month - 1; }
int32_t CDateObject::GetDate() { return IsBlank(m_pair) ? 0 : Split(m_pair.day).day; }
int32_t CDateObject::GetDay() { return IsBlank(m_pair) ? 0 : Weekday(m_pair.day); }
int32_t CDateObject::GetHours() { return TimeOf(m_pair) / kMsPerHour; }
int32_t CDateObject::GetMinutes() { return TimeOf(m_pair) % kMsPerHour / kMsPerMinute; }
int32_t CDateObject::GetSeconds() { return TimeOf(m_pair) % kMsPerMinute / 1000; }
long double CDateObject::GetTime() { return MillisecondsOf(m_pair); }
int32_t CDateObject::GetTimezoneOffset() { return OffsetMinutes(m_pair); }

int32_t CDateObject::Year(int32_t value, int set) {
  if (set) SetDatePart(m_pair, DatePart::Year, value);
  return GetYear();
}

int32_t CDateObject::Month(int32_t value, int set) {
  if (set) SetDatePart(m_pair, DatePart::Month, value);
  return GetMonth();
}

int32_t CDateObject::Date(int32_t value, int set) {
  if (set) SetDatePart(m_pair, DatePart::Date, value);
  return GetDate();
}

int32_t CDateObject::Day() { return GetDay(); }

int32_t CDateObject::Hour(int32_t value, int set) {
  if (set) SetTimePart(m_pair, TimePart::Hours, value);
  return GetHours();
}

int32_t CDateObject::Minute(int32_t value, int set) {
  if (set) SetTimePart(m_pair, TimePart::Minutes, value);
  return GetMinutes();
}

int32_t CDateObject::Second(int32_t value, int set) {
  if (set) SetTimePart(m_pair, TimePart::Seconds, value);
  return GetSeconds();
}

// ---- CDateObject: setters ----

void CDateObject::SetYear(CVar *result, int32_t value) {
  SetDatePart(m_pair, DatePart::Year, value);
  ToString(result);
}

void CDateObject::SetMonth(CVar *result, int32_t value) {
  SetDatePart(m_pair, DatePart::Month, value);
  ToString(result);
}

void CDateObject::SetDate(CVar *result, int32_t value) {
  SetDatePart(m_pair, DatePart::Date, value);
  ToString(result);
}

void CDateObject::SetHours(CVar *result, int32_t value) {
  SetTimePart(m_pair, TimePart::Hours, value);
  ToString(result);
}

void CDateObject::SetMinutes(CVar *result, int32_t value) {
  SetTimePart(m_pair, TimePart::Minutes, value);
  ToString(result);
}

void CDateObject::SetSeconds(CVar *result, int32_t value) {
  SetTimePart(m_pair, TimePart::Seconds, value);
  ToString(result);
}

void CDateObject::SetTime(CVar *result, long double ms) {
  m_pair = LocalPairOf(ms);
  if (result) ToString(result);
}

// ---- CDateObject: texts, parse and UTC ----

void CDateObject::ToString(CVar *result) { CVar::SetCString(*result, TextOf(m_pair).c_str()); }
void CDateObject::ToGMTString(CVar *result) { CVar::SetCString(*result, GmtTextOf(m_pair).c_str()); }
void CDateObject::ToLocaleString(CVar *result) { CVar::SetCString(*result, FormatDateTime(m_pair).c_str()); }

long double CDateObject::Parse(CVar *text) { return ParseToMilliseconds(std::string(ArgumentText(*text)).c_str()); }

void CDateObject::UTC(CVar &result, const CMethodArguments &arguments) {
  if (!arguments.CheckCount(1, 7)) return;
  CVar::SetFloat(result, DateTimeDifference(PairOfComponents(arguments), DatePair{kDayOf1970, 0}));
}

// ---- The class descriptor ----

namespace {
template <auto Op>
constexpr PropertyDescriptor ComponentRow(uint32_t id, const char *name, uint32_t flags = 0) {
  return PlainPropertyRow(id, name, kPropTypeInteger, flags, IID_IDateObject, Accessor<Op>);
}

PropertyDescriptor yearRow = ComponentRow<&IDateObject::Year>(kPropIdDateYear, "year");
PropertyDescriptor monthRow = ComponentRow<&IDateObject::Month>(kPropIdDateMonth, "month");
PropertyDescriptor dateRow = ComponentRow<&IDateObject::Date>(kPropIdDateDate, "date");
PropertyDescriptor dayRow = ComponentRow<&IDateObject::Day>(kPropIdDateDay, "day", kPropReadOnly);
PropertyDescriptor hourRow = ComponentRow<&IDateObject::Hour>(kPropIdDateHour, "hour");
PropertyDescriptor minuteRow = ComponentRow<&IDateObject::Minute>(kPropIdDateMinute, "minute");
PropertyDescriptor secondRow = ComponentRow<&IDateObject::Second>(kPropIdDateSecond, "second");

PropertyDescriptor *const dateProperties[] = {&ClassNameRow, &yearRow,   &monthRow,  &dateRow, &dayRow,
                                              &hourRow,      &minuteRow, &secondRow, nullptr};

constexpr int32_t intTypes[] = {kTypeInt32};
constexpr int32_t floatTypes[] = {kTypeLongDouble};
constexpr int32_t setTypes[] = {kTypeValue, kTypeInt32};
constexpr int32_t setTimeTypes[] = {kTypeValue, kTypeLongDouble};
constexpr int32_t textTypes[] = {kTypeValue};
constexpr int32_t parseTypes[] = {kTypeLongDouble, kTypeValue};
constexpr NativeSignature integer = {1, intTypes};
constexpr NativeSignature number = {1, floatTypes};
constexpr NativeSignature setter = {2, setTypes};
constexpr NativeSignature setTime = {2, setTimeTypes};
constexpr NativeSignature text = {1, textTypes};
constexpr NativeSignature parse = {2, parseTypes};
constexpr NativeSignature valueVarArgs = {1 | kSignatureVarArgs, textTypes};

MethodDescriptor dateMethods[] = {
    {-1, "getDate", IID_IDateObject, MethodEntry<&IDateObject::GetDate>(), &integer},
    {-1, "getDay", IID_IDateObject, MethodEntry<&IDateObject::GetDay>(), &integer},
    {-1, "getHours", IID_IDateObject, MethodEntry<&IDateObject::GetHours>(), &integer},
    {-1, "getMinutes", IID_IDateObject, MethodEntry<&IDateObject::GetMinutes>(), &integer},
    {-1, "getMonth", IID_IDateObject, MethodEntry<&IDateObject::GetMonth>(), &integer},
    {-1, "getSeconds", IID_IDateObject, MethodEntry<&IDateObject::GetSeconds>(), &integer},
    {-1, "getTime", IID_IDateObject, MethodEntry<&IDateObject::GetTime>(), &number},
    {-1, "getYear", IID_IDateObject, MethodEntry<&IDateObject::GetYear>(), &integer},
    {-1, "getTimezoneOffset", IID_IDateObject, MethodEntry<&IDateObject::GetTimezoneOffset>(), &integer},
    {-1, "setDate", IID_IDateObject, MethodEntry<&IDateObject::SetDate>(), &setter},
    {-1, "setHours", IID_IDateObject, MethodEntry<&IDateObject::SetHours>(), &setter},
    {-1, "setMinutes", IID_IDateObject, MethodEntry<&IDateObject::SetMinutes>(), &setter},
    {-1, "setMonth", IID_IDateObject, MethodEntry<&IDateObject::SetMonth>(), &setter},
    {-1, "setSeconds", IID_IDateObject, MethodEntry<&IDateObject::SetSeconds>(), &setter},
    {-1, "setTime", IID_IDateObject, MethodEntry<&IDateObject::SetTime>(), &setTime},
    {-1, "setYear", IID_IDateObject, MethodEntry<&IDateObject::SetYear>(), &setter},
    {-1, "toGMTString", IID_IDateObject, MethodEntry<&IDateObject::ToGMTString>(), &text},
    {-1, "toLocaleString", IID_IDateObject, MethodEntry<&IDateObject::ToLocaleString>(), &text},
    {-1, "toString", IID_IDateObject, MethodEntry<&IDateObject::ToString>(), &text},
    {-1, "parse", IID_IDateObject, MethodEntry<&IDateObject::Parse>(), &parse},
    {-1, "UTC", IID_IDateObject, VarArgsValueOperation<&IDateObject::UTC>(), &valueVarArgs},
    {0, nullptr, 0, nullptr, nullptr},
};

constexpr int32_t dateClassNoEvents[] = {kEndOfEvents};
const ClassDescriptor dateClass = {"Date", dateProperties, dateMethods, dateClassNoEvents};

// ---- "Date::Date" ----

DatePair Now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return DatePair{DayNumberFromParts(now.wYear, now.wMonth, now.wDay, false),
                  now.wHour * kMsPerHour + now.wMinute * kMsPerMinute + now.wSecond * 1000 + now.wMilliseconds};
}

ISupports *NewDate(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  if (!arguments.CheckCount(0, 7)) return nullptr;
  DatePair pair = Now();
  if (arguments.Count() == 1) {
    const CVar &value = arguments[0];
    if (CVar::Flags(value) & TF_NUMERIC) {
      pair = LocalPairOf(ValueToFloat(value));
    } else if (value.tag == TAG_DATETIME || value.tag == TAG_DATE) {
      pair = *CVar::DatePairOf(value);  // another date: the same moment
    } else {
      const std::string text = CVar::Flags(value) & TF_CHARACTER ? std::string(ArgumentText(value))
                                                                  : FormatValueToText(value, false);
      pair = LocalPairOf(ParseToMilliseconds(text.c_str()));
    }
  } else if (arguments.Count() > 1) {
    pair = PairOfComponents(arguments);
    CorrectSkippedHour(pair);
  }
  auto *date = new CDateObject(pair);
  return HandOverToFace(*date, date->GetScriptObject());
}

constexpr int32_t dateClassConstructorTypes[] = {kTypeDateObject};
const BuiltinDescriptor dateClassConstructorRecord = {"Date::Date", NativeEntryOf(&NewDate), 1 | kBuiltinVarArgs,
                                             dateClassConstructorTypes};
[[maybe_unused]] const bool constructorRegistered = RegisterBuiltinDescriptor(dateClassConstructorRecord);
}  // namespace

const ClassDescriptor &DateClass() { return dateClass; }
