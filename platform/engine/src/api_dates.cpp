// Date, time and timestamp operations, the session's date and number
// formats, and the version record and text.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/engine/src/dates.h"
#include "platform/engine/src/drivers.h"
#include "platform/engine/src/engine_state.h"

namespace {

constexpr uint16_t kMajor = 1;
constexpr uint16_t kMinor = 0;
constexpr uint16_t kInterfaceLevel = 300;
constexpr uint32_t kMsPerMinute = 60000;

// The engine date of the day this file was compiled ("Mmm dd yyyy").
int32_t BuildDate() {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char *text = __DATE__;
  int month = int((std::strstr(kMonths, std::string(text, 3).c_str()) - kMonths) / 3 + 1);
  int32_t date = 0;
  EncodeDate(month, std::atoi(text + 4), std::atoi(text + 7), date);
  return date;
}

uint32_t BuildTime() {
  const char *text = __TIME__;  // "hh:mm:ss"
  return uint32_t((std::atoi(text) * 3600 + std::atoi(text + 3) * 60 + std::atoi(text + 6)) * 1000);
}

}  // namespace

ENGINE_API ENGResult EngineEncodeDate(uint16_t month, uint16_t day, int16_t year, int32_t *date) {
  return Guarded([&] {
    Require(date);
    if (!EncodeDate(month, day, year, *date)) Fail(kEngInvalidDate);
  });
}

ENGINE_API ENGResult EngineDecodeDate(int32_t date, uint16_t *month, uint16_t *day, int16_t *year) {
  return Guarded([&] {
    Require(month);
    Require(day);
    Require(year);
    int m = 0, d = 0, y = 0;
    if (!DecodeDate(date, m, d, y)) Fail(kEngInvalidDate);
    *month = uint16_t(m);
    *day = uint16_t(d);
    *year = int16_t(y);
  });
}

ENGINE_API ENGResult EngineEncodeTime(uint16_t hour, uint16_t minute, uint16_t msOfMinute, uint32_t *time) {
  return Guarded([&] {
    Require(time);
    if (hour > 23 || minute > 59 || msOfMinute >= kMsPerMinute) Fail(kEngInvalidTime);
    *time = (uint32_t(hour) * 60 + minute) * kMsPerMinute + msOfMinute;
  });
}

ENGINE_API ENGResult EngineDecodeTime(uint32_t time, uint16_t *hour, uint16_t *minute, uint16_t *msOfMinute) {
  return Guarded([&] {
    Require(hour);
    Require(minute);
    Require(msOfMinute);
    if (time >= kMsPerDay) Fail(kEngInvalidTime);
    *hour = uint16_t(time / 3600000);
    *minute = uint16_t(time / kMsPerMinute % 60);
    *msOfMinute = uint16_t(time % kMsPerMinute);
  });
}

ENGINE_API ENGResult EngineEncodeTimestamp(int32_t date, uint32_t time, double *timestamp) {
  return Guarded([&] {
    Require(timestamp);
    int m, d, y;
    if (!DecodeDate(date, m, d, y)) Fail(kEngInvalidDate);
    if (time >= kMsPerDay) Fail(kEngInvalidTime);
    *timestamp = double(date) * kMsPerDay + time;
  });
}

ENGINE_API ENGResult EngineDecodeTimestamp(double timestamp, int32_t *date, uint32_t *time) {
  return Guarded([&] {
    Require(date);
    Require(time);
    if (!std::isfinite(timestamp)) Fail(kEngInvalidDate);
    double days = std::floor(timestamp / kMsPerDay);
    int m, d, y;
    if (days < INT32_MIN || days > INT32_MAX || !DecodeDate(int32_t(days), m, d, y)) Fail(kEngInvalidDate);
    *date = int32_t(days);
    *time = uint32_t(timestamp - days * kMsPerDay);
  });
}

ENGINE_API ENGResult EngineGetDateFormat(EngineDateFormat *format) {
  return Guarded([&] {
    Require(format);
    *format = CurrentSession().dateFormat;
  });
}

ENGINE_API ENGResult EngineSetDateFormat(const EngineDateFormat *format) {
  return Guarded([&] {
    Require(format);
    if (format->order > 2 || !std::memchr(format->separator, 0, sizeof format->separator))
      Fail(kEngNotApplicable, "Invalid date format.");
    CurrentSession().dateFormat = *format;
  });
}

ENGINE_API ENGResult EngineGetNumberFormat(EngineNumberFormat *format) {
  return Guarded([&] {
    Require(format);
    *format = CurrentSession().numberFormat;
  });
}

ENGINE_API ENGResult EngineSetNumberFormat(const EngineNumberFormat *format) {
  return Guarded([&] {
    Require(format);
    if (!format->decimalSeparator || format->decimalSeparator == format->thousandsSeparator)
      Fail(kEngNotApplicable, "Invalid number format.");
    CurrentSession().numberFormat = *format;
  });
}

ENGINE_API ENGResult EngineGetEngineVersionRecord(EngineVersionRecord *version) {
  return Guarded([&] {
    Require(version);
    *version = EngineVersionRecord{kMajor, kMinor, kInterfaceLevel, BuildDate(), BuildTime()};
  });
}

ENGINE_API ENGResult EngineOrdinal126(char *text) {
  return Guarded([&] {
    Require(text);
    std::string out = "Velmora engine " + std::to_string(kMajor) + "." + std::to_string(kMinor);
    int count = 0;
    const DriverEntry *drivers = Drivers(count);
    for (int i = 0; i < count; ++i)
      if (drivers[i].available) out += std::string(" ") + drivers[i].name;
    CopyText(text, out, 81);
  });
}
