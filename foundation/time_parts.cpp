/*
 * Turns a typed time into milliseconds since midnight and reports the first part that is wrong. A
 * pointer moves through the text from left to right: small helpers read a number, a separator or a
 * word and advance it only past what they accept. Each part is range-checked before the next is
 * read, so the order of the checks decides which part code the caller gets.
 */
#include "foundation/time_parts.h"

#include <cstring>

#include "foundation/runtime_settings.h"

namespace {

void TimePartsSkipBlanks(const char *&p) {
  while (*p == ' ') ++p;
}

// Up to `most` digits; -1 when there is none.
int TimePartsNumber(const char *&p, int most) {
  TimePartsSkipBlanks(p);
  int value = -1;
  // At most two digits are taken by the callers here, so in 123:00 the 3 stays behind and fails as
  // a missing separator.
  for (int i = 0; i < most && *p >= '0' && *p <= '9'; ++i, ++p) value = (value < 0 ? 0 : value * 10) + (*p - '0');
  TimePartsSkipBlanks(p);
  return value;
}

bool TimePartsSeparator(const char *&p) {
  if (*p == ':' || *p == GetRuntimeSettings().timeSeparator) {
    ++p;
    return true;
  }
  return false;
}

bool TimePartsMatches(const char *&p, const char *word) {
  size_t length = std::strlen(word);
  // An empty AM text would match anywhere and keep the PM text from being tried.
  if (length == 0 || std::strncmp(p, word, length) != 0) return false;
  p += length;
  return true;
}

}  // namespace

int32_t ParseTimeParts(const char *text, int *errorCode) {
  const RuntimeSettings &settings = GetRuntimeSettings();
  const char *p = text ? text : "";
  auto fail = [errorCode](int part) {
    if (errorCode) *errorCode = part;
    return -1;
  };
  int hours = TimePartsNumber(p, 2);
  if (hours < 0 || hours > 23) return fail(kTimePartHours);
  if (!TimePartsSeparator(p)) return fail(kTimePartMinutes);
  int minutes = TimePartsNumber(p, 2);
  if (minutes < 0 || minutes > 59) return fail(kTimePartMinutes);
  int seconds = 0, hundredths = 0;
  if (TimePartsSeparator(p)) {
    seconds = TimePartsNumber(p, 2);
    if (seconds < 0 || seconds > 59) return fail(kTimePartSeconds);
    if (*p == '.') {
      ++p;
      hundredths = TimePartsNumber(p, 2);
      if (hundredths < 0) return fail(kTimePartSeconds);
    }
  }
  TimePartsSkipBlanks(p);
  if (TimePartsMatches(p, settings.amText)) {
    if (hours < 1 || hours > 12) return fail(kTimePartHours);
    if (hours == 12) hours = 0;
  } else if (TimePartsMatches(p, settings.pmText)) {
    if (hours < 1 || hours > 12) return fail(kTimePartHours);
    if (hours != 12) hours += 12;
  }
  TimePartsSkipBlanks(p);
  if (*p) return fail(kTimePartRest);
  // On success the code is -1, which is none of the part numbers.
  if (errorCode) *errorCode = -1;
  // For 1:02:03.04 PM the hours are 13 by now, giving 46923 seconds and so 46923040.
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + hundredths * 10;
}
