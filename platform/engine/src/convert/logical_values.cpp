// The converter table. Each row turns a value of one logical type into
// another; a blank value stays blank whatever the pair. Texts follow the
// engine's own spellings (dates "YYYY-MM-DD", times "HH:MM:SS.mmm",
// logicals "T"/"F"), so a value survives a trip through a text field.
#include "platform/engine/src/convert/logical_values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/engine/src/dates.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/sql/row_cursor.h"

namespace {

using Converter = LogicalValue (*)(const LogicalValue &, const LogicalShape &);

// The refusal for values, as opposed to types: the pair converts, but this value has no place in
// the destination. It does not return, so the converters carry on after a check without an else.
[[noreturn]] void DoesNotFit(const std::string &why) { Fail(kEngValueOutOfRange, why); }

// Starts a result that counts as a value. The converters run only for values that are not blank,
// so each builds its result from here.
LogicalValue Of(uint16_t type) {
  LogicalValue v;
  v.type = type;
  v.blank = false;
  return v;
}

// The whole text has to be a number apart from spaces around it: " 12 " gives 12, "12abc" fails
// because strtod stops at the a, and a text of spaces alone fails at once. The isfinite test also
// turns away overflow, as in "1e999", which strtod reports as infinity.
bool ParseDouble(const std::string &text, double &value) {
  size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
  if (b == std::string::npos) return false;
  std::string t = text.substr(b, e - b + 1);
  char *end = nullptr;
  value = std::strtod(t.c_str(), &end);
  return end && *end == '\0' && std::isfinite(value);
}

// The common path for numbers: text and BCD are parsed, floats and timestamps are taken from
// number, and the remaining types from whole. Text that is no number fails here, so callers need
// no check of their own.
double AsDouble(const LogicalValue &v) {
  switch (v.type) {
    case kTypeFloat: case kTypeTimestamp: return v.number;
    case kTypeString: case kTypeBcd: {
      double d;
      if (!ParseDouble(v.text, d)) DoesNotFit("\"" + v.text + "\" is not a number.");
      return d;
    }
  }
  return double(v.whole);
}

std::string NumberText(const LogicalValue &v) {
  switch (v.type) {
    case kTypeBcd: return v.text;
    case kTypeFloat: {
      char text[64];
      // Fifteen significant digits are what a double holds reliably, so 0.1 is written as "0.1"
      // and not with the noise of its binary form. Large values take an exponent: 1e15 becomes
      // "1e+15".
      std::snprintf(text, sizeof text, "%.15g", v.number);
      return text;
    }
  }
  return std::to_string(v.whole);
}

bool ParseDateText(const std::string &text, int32_t &date) {
  int y, m, d;
  char tail;
  // The trailing %c detects leftovers: a result of 3 means the text ended after the day, while
  // "2024-03-05x" gives 4 and is refused. The second form accepts eight digits without separators,
  // such as "20240305", and the size test keeps shorter digit runs out. Note that EncodeDate takes
  // month, day, year.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3) return EncodeDate(m, d, y, date);
  if (text.size() == 8 && std::sscanf(text.c_str(), "%4d%2d%2d%c", &y, &m, &d, &tail) == 3) return EncodeDate(m, d, y, date);
  return false;
}

bool ParseTimeText(const std::string &text, uint32_t &ms) {
  unsigned h = 0, m = 0, s = 0, f = 0;
  int n = std::sscanf(text.c_str(), "%u:%u:%u.%u", &h, &m, &s, &f);
  // Hours and minutes are required, seconds and milliseconds stay zero when absent. "12:30" gives
  // 45000000, and "1:02:03.004" gives 3723004.
  if (n < 2 || h > 23 || m > 59 || s > 59 || f > 999) return false;
  ms = ((h * 60 + m) * 60 + s) * 1000 + f;
  return true;
}

LogicalValue ToString(const LogicalValue &v, const LogicalShape &to) {
  LogicalValue r = Of(kTypeString);
  switch (v.type) {
    case kTypeString: r.text = v.text; break;
    case kTypeBytes: case kTypeVarBytes:
      // A zero byte would end the text early once it is stored as a C string, so such bytes are
      // refused instead of being cut short.
      if (v.text.find('\0') != std::string::npos) DoesNotFit("Bytes holding a zero are no text.");
      r.text = v.text;
      break;
    case kTypeBool: r.text = v.whole ? "T" : "F"; break;
    case kTypeDate: r.text = DateText(int32_t(v.whole)); break;
    case kTypeTime: r.text = TimeText(uint32_t(v.whole)); break;
    case kTypeTimestamp: {
      // Floor, not truncation, keeps the time of day positive for timestamps before day zero: one
      // millisecond before it gives day -1 and a time of 23:59:59.999.
      int32_t days = int32_t(std::floor(v.number / kMsPerDay));
      r.text = DateText(days) + " " + TimeText(uint32_t(v.number - double(days) * kMsPerDay));
      break;
    }
    default: r.text = NumberText(v);
  }
  // The width holds for every source type, and a text that is too long is refused, not cut: a
  // date's 10 characters do not go into a width of 8. A width of zero or less means no limit.
  if (to.units1 > 0 && r.text.size() > size_t(to.units1))
    DoesNotFit("\"" + r.text + "\" is longer than " + std::to_string(to.units1) + " characters.");
  return r;
}

// The table admits only dates, timestamps and texts here, so the last branch may assume a text. A
// timestamp loses its time of day, rounded down to its day as in ToString.
LogicalValue ToDate(const LogicalValue &v, const LogicalShape &) {
  LogicalValue r = Of(kTypeDate);
  int32_t date = 0;
  if (v.type == kTypeDate) date = int32_t(v.whole);
  else if (v.type == kTypeTimestamp) date = int32_t(std::floor(v.number / kMsPerDay));
  else if (!ParseDateText(v.text, date)) DoesNotFit("\"" + v.text + "\" is not a date.");
  r.whole = date;
  return r;
}

LogicalValue ToBool(const LogicalValue &v, const LogicalShape &) {
  LogicalValue r = Of(kTypeBool);
  if (v.type != kTypeString) {
    r.whole = v.type == kTypeBool ? v.whole != 0 : AsDouble(v) != 0;
    return r;
  }
  // Trailing spaces are dropped, as fixed-width text fields may be padded. For an empty or
  // all-space text find_last_not_of gives npos, and adding 1 wraps it to 0, so the result is empty
  // and is refused below.
  std::string t = v.text.substr(0, v.text.find_last_not_of(' ') + 1);
  if (t == "T" || t == "t" || t == "Y" || t == "y") r.whole = 1;
  else if (t == "F" || t == "f" || t == "N" || t == "n") r.whole = 0;
  else DoesNotFit("\"" + v.text + "\" is not a logical value.");
  return r;
}

template <uint16_t Type, int64_t Low, int64_t High>
LogicalValue ToInteger(const LogicalValue &v, const LogicalShape &) {
  double d = AsDouble(v);
  // The range is tested before llround, whose result is unspecified for values it cannot
  // represent. Written as a negated condition, the test also refuses NaN. The margin of 0.5 lets
  // values through that round into range; for a short, 32767.5 still passes here but rounds to
  // 32768 and is caught by the second test. Halves round away from zero: 2.5 gives 3, -2.5 gives
  // -3.
  if (!(d >= double(Low) - 0.5 && d <= double(High) + 0.5)) DoesNotFit(NumberText(v) + " does not fit an integer field.");
  LogicalValue r = Of(Type);
  r.whole = std::llround(d);
  if (r.whole < Low || r.whole > High) DoesNotFit(NumberText(v) + " does not fit an integer field.");
  return r;
}

LogicalValue ToFloat(const LogicalValue &v, const LogicalShape &) {
  LogicalValue r = Of(kTypeFloat);
  r.number = AsDouble(v);
  return r;
}

LogicalValue ToBcd(const LogicalValue &v, const LogicalShape &to) {
  LogicalValue r = Of(kTypeBcd);
  // Room for the largest double written without an exponent: 309 digits, a sign, a point and 32
  // places come to 343 characters.
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", std::clamp<int>(to.units2, 0, 32), AsDouble(v));
  // A BCD source keeps its own text, since a trip through a double would lose digits beyond its
  // precision. Other sources are rounded to the destination's places: 3.14159 with 2 places gives
  // "3.14".
  r.text = v.type == kTypeBcd ? v.text : text;
  return r;
}

LogicalValue ToBytes(const LogicalValue &v, const LogicalShape &to) {
  // Bytes and variable bytes share this converter, so the type of the result comes from the
  // destination's shape.
  LogicalValue r = Of(to.type);
  r.text = v.text;
  if (to.units1 > 0 && r.text.size() > size_t(to.units1))
    DoesNotFit(std::to_string(r.text.size()) + " bytes do not fit " + std::to_string(to.units1) + ".");
  return r;
}

LogicalValue ToTime(const LogicalValue &v, const LogicalShape &) {
  LogicalValue r = Of(kTypeTime);
  uint32_t ms = 0;
  if (v.type == kTypeTime) ms = uint32_t(v.whole);
  else if (v.type == kTypeTimestamp) ms = uint32_t(std::fmod(std::fmod(v.number, kMsPerDay) + kMsPerDay, kMsPerDay));
  else if (!ParseTimeText(v.text, ms)) DoesNotFit("\"" + v.text + "\" is not a time.");
  r.whole = ms;
  return r;
}

LogicalValue ToTimestamp(const LogicalValue &v, const LogicalShape &) {
  LogicalValue r = Of(kTypeTimestamp);
  if (v.type == kTypeTimestamp) {
    r.number = v.number;
  } else if (v.type == kTypeDate) {
    // A date becomes midnight of its day.
    r.number = double(v.whole) * kMsPerDay;
  } else {
    int32_t date = 0;
    uint32_t ms = 0;
    size_t space = v.text.find(' ');
    // The text is split at its first space. Without one, substr takes everything as the date and
    // the time stays at midnight; with one, the rest must be a valid time.
    if (!ParseDateText(v.text.substr(0, space), date) ||
        (space != std::string::npos && !ParseTimeText(v.text.substr(space + 1), ms)))
      DoesNotFit("\"" + v.text + "\" is not a timestamp.");
    r.number = double(date) * kMsPerDay + ms;
  }
  return r;
}

// Passes the value through. In the table it serves the lock information type, whose only partner
// is itself.
LogicalValue Same(const LogicalValue &v, const LogicalShape &) { return v; }

// One source type with the destinations it converts to. A pair that appears in no row keeps a null
// entry in the table, which is how it is refused.
struct Row {
  uint16_t from;
  std::initializer_list<uint16_t> to;
};

// Which pairs convert; the destination decides the converter.
const Row kRows[] = {
    {kTypeString, {kTypeString, kTypeDate, kTypeBool, kTypeShort, kTypeLong, kTypeFloat, kTypeBcd, kTypeBytes,
                   kTypeVarBytes, kTypeTime, kTypeTimestamp}},
    {kTypeDate, {kTypeString, kTypeDate, kTypeTimestamp}},
    {kTypeBool, {kTypeString, kTypeBool, kTypeShort, kTypeLong, kTypeFloat, kTypeBcd}},
    {kTypeShort, {kTypeString, kTypeBool, kTypeShort, kTypeLong, kTypeFloat, kTypeBcd}},
    {kTypeLong, {kTypeString, kTypeBool, kTypeShort, kTypeLong, kTypeFloat, kTypeBcd}},
    {kTypeFloat, {kTypeString, kTypeBool, kTypeShort, kTypeLong, kTypeFloat, kTypeBcd}},
    {kTypeBcd, {kTypeString, kTypeBool, kTypeShort, kTypeLong, kTypeFloat, kTypeBcd}},
    {kTypeBytes, {kTypeString, kTypeBytes, kTypeVarBytes}},
    {kTypeVarBytes, {kTypeString, kTypeBytes, kTypeVarBytes}},
    {kTypeTime, {kTypeString, kTypeTime}},
    {kTypeTimestamp, {kTypeString, kTypeDate, kTypeTime, kTypeTimestamp}},
    {kTypeLockInfo, {kTypeLockInfo}},
};

// Chosen by destination alone, so each converter has to handle every source type whose row lists
// it. Adding a destination to a row means checking that the converter knows that source.
Converter ConverterTo(uint16_t to) {
  switch (to) {
    case kTypeString: return ToString;
    case kTypeDate: return ToDate;
    case kTypeBool: return ToBool;
    // The bounds are symmetric: the lowest value of each integer width, -32768 or -2147483648, is
    // refused.
    case kTypeShort: return ToInteger<kTypeShort, -32767, 32767>;
    case kTypeLong: return ToInteger<kTypeLong, -2147483647, 2147483647>;
    case kTypeFloat: return ToFloat;
    case kTypeBcd: return ToBcd;
    case kTypeBytes: case kTypeVarBytes: return ToBytes;
    case kTypeTime: return ToTime;
    case kTypeTimestamp: return ToTimestamp;
  }
  return Same;
}

using Matrix = std::array<std::array<Converter, kLogicalTypeCount + 1>, kLogicalTypeCount + 1>;

// Built on the first call and constant afterwards. Types serve directly as indexes, so row and
// column 0 stay null, and callers must pass InRange first.
const Matrix &Table() {
  static const Matrix table = [] {
    Matrix m{};
    for (const Row &row : kRows)
      for (uint16_t to : row.to) m[row.from][to] = ConverterTo(to);
    return m;
  }();
  return table;
}

bool InRange(uint16_t type) { return type >= 1 && type <= kLogicalTypeCount; }

// The packed decimal record: precision, sign and places, digits two to a byte.
constexpr size_t kPackedSize = 34;

std::string PackedText(const uint8_t *in) {
  // Both counts are capped so that a damaged record cannot lead beyond its 34 bytes: 64 digits
  // fill bytes 2 to 33, and places never exceed the precision.
  unsigned precision = std::min<unsigned>(in[0], 64), places = std::min<unsigned>(in[1] & 0x3F, precision);
  std::string digits;
  // Even positions are the high half of a byte, odd ones the low half. With precision 4, places 2
  // and bytes 0x01 0x50 the digits are "0150", which the lines below turn into "1.50".
  for (unsigned i = 0; i < precision; ++i) digits += char('0' + ((i % 2 ? in[2 + i / 2] & 0x0F : in[2 + i / 2] >> 4) % 10));
  std::string whole = digits.substr(0, precision - places);
  // For a whole part of zeros only, the search gives npos and min turns that into the full length,
  // so everything is erased and "0" is put in its place.
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  std::string text = (in[1] & 0x80 ? "-" : "") + (whole.empty() ? "0" : whole);
  if (places) text += "." + digits.substr(precision - places);
  return text;
}

// Writes with a fixed precision of 32, so the whole part has 32 minus places digits. "-12.5" with
// 2 places gives 28 zeros, "12" and "50": out[1] is 0x82 and the last digit bytes, out[16] and
// out[17], are 0x12 and 0x50.
void WritePacked(const std::string &text, int places, uint8_t *out) {
  places = std::clamp(places, 0, 32);
  bool negative = !text.empty() && text[0] == '-';
  std::string t = text.substr(negative || (!text.empty() && text[0] == '+') ? 1 : 0);
  size_t point = t.find('.');
  std::string whole = t.substr(0, point), fraction = point == std::string::npos ? "" : t.substr(point + 1);
  // Only plain decimals pass: an exponent, a space or a second point is refused. This also
  // guarantees that the subtraction of '0' below yields real digits.
  if (whole.find_first_not_of("0123456789") != std::string::npos ||
      fraction.find_first_not_of("0123456789") != std::string::npos)
    DoesNotFit("\"" + text + "\" is not a decimal number.");
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  if (whole.size() > size_t(32 - places)) DoesNotFit(text + " has too many digits.");
  // Pads a short fraction with zeros and cuts a long one without rounding: "1.999" with 2 places
  // is stored as 1.99.
  fraction.resize(size_t(places), '0');
  std::string digits = std::string(size_t(32 - places) - whole.size(), '0') + whole + fraction;
  std::memset(out, 0, kPackedSize);
  out[0] = 32;
  out[1] = uint8_t((negative ? 0x80 : 0) | places);
  for (int i = 0; i < 16; ++i) out[2 + i] = uint8_t((digits[2 * i] - '0') << 4 | (digits[2 * i + 1] - '0'));
}

// Copies through memcpy because the form is a plain byte buffer without a promised alignment for
// T.
template <class T>
T Load(const uint8_t *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void Store(uint8_t *p, T v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace

// The range tests have to come first, since the types index the table directly.
bool HasValueConverter(uint16_t from, uint16_t to) { return InRange(from) && InRange(to) && Table()[from][to]; }

// Wider than HasValueConverter: BLOB to BLOB and BLOB to or from text count as convertible, though
// ConvertValue has no converter for them.
bool Converts(uint16_t from, uint16_t to) {
  bool blobPair = (from == kTypeBlob && (to == kTypeBlob || to == kTypeString)) || (from == kTypeString && to == kTypeBlob);
  return blobPair || HasValueConverter(from, to);
}

LogicalValue ConvertValue(const LogicalValue &value, const LogicalShape &to) {
  // The pair is checked before blank is, so even a blank value fails for types that do not
  // convert. It also keeps the call through the table below from meeting a null entry.
  if (!HasValueConverter(value.type, to.type))
    Fail(kEngNotApplicable, "No conversion from type " + std::to_string(value.type) + " to type " + std::to_string(to.type) + ".");
  if (value.blank) {
    LogicalValue blank;
    blank.type = to.type;
    return blank;
  }
  return Table()[value.type][to.type](value, to);
}

// Bytes a value takes in logical form. Text adds a closing zero, so width 20 takes 21; a BLOB adds
// 10 to its leader. Text and byte types count at least one unit, so a missing width still gives a
// usable buffer. Callers allocate by this size, and the two functions below rely on it.
size_t FormSize(const LogicalShape &s) {
  switch (s.type) {
    case kTypeString: return size_t(std::max<int>(s.units1, 1)) + 1;
    case kTypeBool: case kTypeShort: return 2;
    case kTypeDate: case kTypeLong: case kTypeTime: return 4;
    case kTypeFloat: case kTypeTimestamp: return 8;
    case kTypeBcd: return kPackedSize;
    case kTypeBlob: return size_t(std::max<int>(s.units1, 0)) + 10;
  }
  return size_t(std::max<int>(s.units1, 1));
}

LogicalValue ReadValueForm(const LogicalShape &s, const uint8_t *form, bool blank) {
  LogicalValue v;
  v.type = s.type;
  v.blank = blank;
  if (blank) return v;
  switch (s.type) {
    // The search for the closing zero stops at the width, so a text without one is still read
    // within the form.
    case kTypeString: v.text.assign(reinterpret_cast<const char *>(form), strnlen(reinterpret_cast<const char *>(form), FormSize(s) - 1)); break;
    case kTypeBool: v.whole = Load<uint16_t>(form) != 0; break;
    case kTypeShort: v.whole = Load<int16_t>(form); break;
    case kTypeDate: case kTypeLong: v.whole = Load<int32_t>(form); break;
    case kTypeTime: v.whole = Load<uint32_t>(form); break;
    case kTypeFloat: case kTypeTimestamp: v.number = Load<double>(form); break;
    case kTypeBcd: v.text = PackedText(form); break;
    // Byte types keep the whole form, zeros included, as their content has no end mark.
    default: v.text.assign(reinterpret_cast<const char *>(form), FormSize(s));
  }
  return v;
}

// The form must hold at least FormSize bytes. Clearing it first gives short texts their closing
// zero and short byte values their padding. The value's blank mark is not looked at here, so
// FieldBytes::Write handles blanks before calling.
void WriteValueForm(const LogicalValue &v, const LogicalShape &s, uint8_t *form) {
  std::memset(form, 0, FormSize(s));
  switch (s.type) {
    // Leaves the last byte untouched, so the text stays closed even when it fills the whole width.
    case kTypeString: std::memcpy(form, v.text.data(), std::min(v.text.size(), FormSize(s) - 1)); break;
    case kTypeBool: Store<uint16_t>(form, v.whole != 0); break;
    case kTypeShort: Store<int16_t>(form, int16_t(v.whole)); break;
    case kTypeDate: case kTypeLong: Store<int32_t>(form, int32_t(v.whole)); break;
    case kTypeTime: Store<uint32_t>(form, uint32_t(v.whole)); break;
    case kTypeFloat: case kTypeTimestamp: Store<double>(form, v.number); break;
    case kTypeBcd: WritePacked(v.text, s.units2, form); break;
    default: std::memcpy(form, v.text.data(), std::min(v.text.size(), FormSize(s)));
  }
}
