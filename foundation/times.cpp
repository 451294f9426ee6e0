// Times of day and the arithmetic of date-time pairs.
#include "foundation/times.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "foundation/runtime_settings.h"
#include "platform/win32/kernel/file_times.h"
#include "foundation/compiler_messages.h"

namespace {

constexpr int32_t kMsPerHour = 3600000;
constexpr int32_t kMsPerMinute = 60000;
// The compiler's message texts for morning and afternoon, accepted besides
// the settings' AM and PM texts.
constexpr int kTimesMessageAm = 68;
constexpr int kTimesMessagePm = 69;

// Writes the last two decimal digits of the value over existing characters; the text must already
// reach at + 1.
void Put2(std::string &text, size_t at, int value) {
  text[at] = static_cast<char>('0' + value / 10 % 10);
  text[at + 1] = static_cast<char>('0' + value % 10);
}

// Reads a number that starts with a digit after optional blanks; -1 when
// there is none.
int ReadField(const char *&p) {
  while (*p == ' ') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return -1;
  int value = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    // Stops growing at six digits but still consumes the rest, so a long run of digits cannot
    // overflow and fails the later range checks.
    if (value < 100000) value = value * 10 + (*p - '0');
    ++p;
  }
  return value;
}

bool ReadTimeSeparator(const char *&p) {
  while (*p == ' ') ++p;
  if (*p != ':' && *p != GetRuntimeSettings().timeSeparator) return false;
  ++p;
  return true;
}

// Whether the text starts with a non-empty word; moves past it.
bool StartsWith(const char *&p, const char *word) {
  size_t length = std::strlen(word);
  // A setting left empty must not count as found, or the first such test would accept whatever
  // follows the time.
  if (length == 0 || std::strncmp(p, word, length) != 0) return false;
  p += length;
  return true;
}

}  // namespace

int32_t MakeTime(int hours, int minutes, int msInMinute) {
  return hours * kMsPerHour + minutes * kMsPerMinute + msInMinute;
}

// A negative time gives 0 in all four part functions, so no negative remainder reaches a caller.
int HoursOf(int32_t ms) { return ms < 0 ? 0 : ms / kMsPerHour; }
int MinutesOf(int32_t ms) { return ms < 0 ? 0 : ms % kMsPerHour / kMsPerMinute; }
int SecondsOf(int32_t ms) { return ms < 0 ? 0 : ms % kMsPerMinute / 1000; }
int MillisecondsInMinute(int32_t ms) { return ms < 0 ? 0 : ms % kMsPerMinute; }

void SplitTime(int32_t ms, int *hours, int *minutes, int *msInMinute) {
  *hours = HoursOf(ms);
  *minutes = MinutesOf(ms);
  *msInMinute = MillisecondsInMinute(ms);
}

std::string FormatTime(int32_t ms, bool hours24) {
  const RuntimeSettings &settings = GetRuntimeSettings();
  // The separators go in before the blank check, so a blank time keeps the same width and shape as
  // a real one.
  std::string text(hours24 ? 8 : 11, ' ');
  text[2] = text[5] = settings.timeSeparator;
  if (ms == kBlankTime) return text;
  int hours = HoursOf(ms);
  const char *suffix = nullptr;
  if (!hours24) {
    suffix = hours >= 12 ? settings.pmText : settings.amText;
    // Hour 13 shows as 1 and hour 0 as 12. The suffix is chosen first because it needs the 24-hour
    // value.
    if (hours > 12) hours -= 12;
    if (hours == 0) hours = 12;
  }
  Put2(text, 0, hours);
  Put2(text, 3, MinutesOf(ms));
  Put2(text, 6, SecondsOf(ms));
  // Padding and then cutting the suffix to two characters keeps the text at 11 whatever the length
  // of the setting.
  if (suffix) text.replace(9, 2, std::string(suffix).append(2, ' ').substr(0, 2));
  return text;
}

// Unlike ParseTimeParts, this needs the seconds and gives no reason for a failure. For 1:05:09 PM
// it gives 47109000.
int32_t ParseTimeText(const char *text) {
  const char *p = text;
  int hours = ReadField(p);
  if (hours < 0 || !ReadTimeSeparator(p)) return kBlankTime;
  int minutes = ReadField(p);
  if (minutes < 0 || !ReadTimeSeparator(p)) return kBlankTime;
  int seconds = ReadField(p);
  if (seconds < 0) return kBlankTime;
  int hundredths = 0;
  if (*p == '.') {
    ++p;
    hundredths = ReadField(p);
    if (hundredths < 0 || hundredths > 99) return kBlankTime;
  }
  while (*p == ' ') ++p;
  if (*p) {
    const RuntimeSettings &settings = GetRuntimeSettings();
    if (StartsWith(p, settings.amText) || StartsWith(p, CompilerMessage(kTimesMessageAm))) {
      // Hour 0 passes with the AM text but is refused with the PM text below.
      if (hours > 12) return kBlankTime;
      if (hours == 12) hours = 0;
    } else if (StartsWith(p, settings.pmText) || StartsWith(p, CompilerMessage(kTimesMessagePm))) {
      if (hours == 0 || hours > 12) return kBlankTime;
      if (hours < 12) hours += 12;
    } else {
      return kBlankTime;
    }
    while (*p == ' ') ++p;
    if (*p) return kBlankTime;
  }
  // Checked after the 12-hour change, and before the multiplication, which six-digit hours would
  // overflow.
  if (hours > 23 || minutes > 59 || seconds > 59) return kBlankTime;
  return hours * kMsPerHour + minutes * kMsPerMinute + seconds * 1000 + hundredths * 10;
}

std::string FormatDateTime(DatePair pair) {
  return FormatDate(pair.day) + " " + FormatTime(pair.ms, GetRuntimeSettings().hours24);
}

std::string FormatDateTime24(DatePair pair) { return FormatDate(pair.day) + " " + FormatTime(pair.ms, true); }

DatePair ParseDateTimeText(const char *text) {
  const char *rest = nullptr;
  // The time starts at 0, which stays when the date reader leaves no rest to read.
  DatePair pair{ParseDateText(text, &rest), 0};
  if (pair.day == kBlankDay) {
    pair.ms = kBlankTime;
  } else if (rest) {
    int32_t ms = ParseTimeText(rest);
    // An unreadable time does not spoil the date: the pair falls back to midnight.
    pair.ms = ms == kBlankTime ? 0 : ms;
  }
  return pair;
}

int AddMilliseconds(int32_t *ms, int32_t delta) {
  // Summed in 64 bits so that the range is checked on the true sum. One correction follows, which
  // is enough only while the delta is under a day: 86399000 + 2000 becomes 1000 with carry 1.
  int64_t sum = static_cast<int64_t>(*ms) + delta;
  int carry = 0;
  if (sum < 0) {
    sum += kMsPerDay;
    carry = -1;
  } else if (sum >= kMsPerDay) {
    sum -= kMsPerDay;
    carry = 1;
  }
  *ms = static_cast<int32_t>(sum);
  return carry;
}

void AddDays(DatePair *pair, int64_t days) {
  if (pair->day == kBlankDay) return;
  int64_t day = pair->day + days;
  // The blank day number is also the upper limit, since a sum landing on it would read as no date.
  if (day >= kBlankDay || day < INT32_MIN) {
    *pair = {kBlankDay, kBlankTime};
    return;
  }
  pair->day = static_cast<int32_t>(day);
}

void AddToDateTime(DatePair *pair, long double ms) {
  if (pair->day == kBlankDay) return;
  // Truncating toward zero leaves a rest under one day with the sign of ms. Taking 90000000 ms (25
  // hours) from 00:30 gives -1 day and a rest of -3600000; the time wraps to 23:30 with carry -1,
  // so the day drops by two.
  long double days = std::trunc(ms / kMsPerDay);
  // Must come before the casts, as converting a value out of range, or NaN, to an integer is
  // undefined. The finite test catches NaN, which compares false.
  if (std::fabs(days) > 2.0L * INT32_MAX || !std::isfinite(days)) {
    *pair = {kBlankDay, kBlankTime};
    return;
  }
  auto rest = static_cast<int32_t>(ms - days * kMsPerDay);
  int carry = AddMilliseconds(&pair->ms, rest);
  AddDays(pair, static_cast<int64_t>(days) + carry);
}

long double DateTimeDifference(DatePair a, DatePair b) {
  if (a.day == kBlankDay || b.day == kBlankDay) return 0;
  // Widened before subtracting, so that days far apart cannot overflow 32 bits.
  return (static_cast<long double>(a.day) - b.day) * kMsPerDay + (static_cast<long double>(a.ms) - b.ms);
}

// The result is in days or in milliseconds, so only its sign is meaningful. A 0 may also mean a
// blank date, not equal pairs.
int64_t CompareDateTimes(DatePair a, DatePair b) {
  if (a.day == kBlankDay || b.day == kBlankDay) return 0;
  if (a.day != b.day) return static_cast<int64_t>(a.day) - b.day;
  return static_cast<int64_t>(a.ms) - b.ms;
}

int32_t HundredthsSinceMidnight() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // At 14:05:09.870 this gives 5070987.
  return now.wHour * 360000 + now.wMinute * 6000 + now.wSecond * 100 + now.wMilliseconds / 10;
}
