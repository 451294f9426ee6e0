// Positional message formatting. The arguments arrive in position order; the
// format is scanned for its conversions and their argument kinds, the
// arguments are read in position order, and each conversion is then
// formatted with its own argument in the order the format writes them.
#include "foundation/message_format.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/res_string.h"
#include "platform/mfc/printf_format.h"

namespace {

constexpr size_t kMaxConversions = 32;
constexpr int kMaxArgumentBytes = 256;
constexpr int kResourceTextLength = 255;
// A string resource holds at most this many characters.
constexpr int kLongestResourceString = 4096;

enum class Kind { Int, Int64, Double, LongDouble, Pointer };

// The bytes an argument of the kind takes in the system's argument block.
int BytesOf(Kind kind) {
  switch (kind) {
    case Kind::Int64:
    case Kind::Double:
      return 8;
    case Kind::LongDouble:
      return 10;
    default:
      return 4;
  }
}

struct Value {
  Kind kind = Kind::Int;
  int i = 0;
  long long ll = 0;
  double d = 0;
  long double ld = 0;
  const void *p = nullptr;
};

struct Conversion {
  size_t start = 0, end = 0;  // the conversion's text in the format, "%" to its letter
  std::string conversionText;  // the same without the position and its "$"
  bool positional = false;
  int position = 0;
  Kind kind = Kind::Int;
  std::vector<int> starPositions;  // the "*" arguments, width before precision
};

bool IsFlag(char c) { return std::strchr(" !#'()+,-.:", c) || std::isdigit(static_cast<unsigned char>(c)); }

// Scans a conversion that starts at format[at] == '%'.
Conversion ScanConversion(const char *format, size_t at, int ordinal) {
  Conversion c;
  c.start = at;
  const char *p = format + at + 1;
  const char *digits = p;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  if (*p == '$' && p > digits) {
    c.positional = true;
    c.position = std::atoi(digits);
    ++p;
  } else {
    p = digits;
    c.position = ordinal;
  }
  c.conversionText.assign(1, '%');
  int stars = 0;
  for (; IsFlag(*p) || *p == '*'; ++p) {
    if (*p == '*') ++stars;
    c.conversionText += *p;
  }
  c.starPositions.assign(stars, 0);
  bool longDouble = false, wide = false;
  for (;;) {
    if (*p == 'I' && p[1] == '6' && p[2] == '4') {
      wide = true;
      c.conversionText.append(p, 3);
      p += 3;
    } else if (*p == 'l' && p[1] == 'l') {
      wide = true;
      c.conversionText.append(p, 2);
      p += 2;
    } else if (*p == 'F' || *p == 'N' || *p == 'h' || *p == 'l' || *p == 'L') {
      if (*p == 'L') longDouble = true;
      if (*p != 'F' && *p != 'N') c.conversionText += *p;  // far and near mean nothing here
      ++p;
    } else {
      break;
    }
  }
  char type = *p;
  if (type) {
    c.conversionText += type;
    ++p;
  }
  switch (type) {
    case 'e': case 'E': case 'f': case 'g': case 'G':
      c.kind = longDouble ? Kind::LongDouble : Kind::Double;
      break;
    case 's': case 'p': case 'S':
      c.kind = Kind::Pointer;
      break;
    default:
      c.kind = wide ? Kind::Int64 : Kind::Int;
      break;
  }
  c.end = static_cast<size_t>(p - format);
  return c;
}

std::vector<Conversion> ScanFormat(const char *format) {
  std::vector<Conversion> conversions;
  for (size_t i = 0; format[i];) {
    if (format[i] != '%') {
      ++i;
    } else if (format[i + 1] == '%') {
      i += 2;
    } else {
      conversions.push_back(ScanConversion(format, i, static_cast<int>(conversions.size()) + 1));
      i = conversions.back().end;
    }
  }
  return conversions;
}

CString FormatOne(const char *conversionText, ...) {
  va_list args;
  va_start(args, conversionText);
  CString text = FormatPrintf(conversionText, args);
  va_end(args);
  return text;
}

template <typename... Stars>
CString FormatValue(const std::string &conversionText, const Value &v, Stars... stars) {
  switch (v.kind) {
    case Kind::Int: return FormatOne(conversionText.c_str(), stars..., v.i);
    case Kind::Int64: return FormatOne(conversionText.c_str(), stars..., v.ll);
    case Kind::Double: return FormatOne(conversionText.c_str(), stars..., v.d);
    case Kind::LongDouble: return FormatOne(conversionText.c_str(), stars..., v.ld);
    default: return FormatOne(conversionText.c_str(), stars..., v.p);
  }
}

// Text between conversions, where a doubled percent sign stands for one.
void AppendLiteral(std::string &out, const char *text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    out += text[i];
    if (text[i] == '%' && i + 1 < length && text[i + 1] == '%') ++i;
  }
}

// The format with every position and its "$" taken out.
std::string WithoutPositions(const char *format, const std::vector<Conversion> &conversions) {
  std::string out;
  size_t from = 0;
  for (const Conversion &c : conversions) {
    out.append(format + from, c.start - from);
    out += c.conversionText;
    from = c.end;
  }
  out += format + from;
  return out;
}

}  // namespace

std::string FormatMessageTextV(const char *format, va_list args) {
  std::vector<Conversion> conversions = ScanFormat(format);
  if (conversions.empty() || !conversions.front().positional) {
    CString text = FormatPrintf(format, args);
    return std::string(text, text.GetLength());
  }

  // A "*" argument takes the position its conversion had and moves that
  // conversion, and every argument at or after the position, one on.
  struct Argument {
    int position;
    Kind kind;
  };
  std::vector<Argument *> all;
  std::vector<std::unique_ptr<Argument>> owned;
  std::vector<Argument *> ofConversion;
  for (Conversion &c : conversions) {
    owned.push_back(std::make_unique<Argument>(Argument{c.position, c.kind}));
    ofConversion.push_back(owned.back().get());
    all.push_back(owned.back().get());
  }
  std::vector<std::vector<Argument *>> ofStars(conversions.size());
  for (size_t i = 0; i < conversions.size(); ++i) {
    for (size_t s = 0; s < conversions[i].starPositions.size(); ++s) {
      int at = ofConversion[i]->position;
      for (Argument *a : all)
        if (a->position >= at) ++a->position;
      owned.push_back(std::make_unique<Argument>(Argument{at, Kind::Int}));
      ofStars[i].push_back(owned.back().get());
      all.push_back(owned.back().get());
    }
  }

  // The arguments in position order; a gap or an oversized block keeps the
  // conversions' own order.
  std::vector<Argument *> byPosition = all;
  std::stable_sort(byPosition.begin(), byPosition.end(),
                   [](const Argument *a, const Argument *b) { return a->position < b->position; });
  std::vector<Kind> kinds;
  int bytes = 0;
  bool rearrange = conversions.size() <= kMaxConversions;
  for (const Argument *a : byPosition) {
    if (a->position == static_cast<int>(kinds.size())) {  // the same position again
      if (a->kind != kinds.back()) rearrange = false;
      continue;
    }
    if (a->position != static_cast<int>(kinds.size()) + 1) rearrange = false;
    kinds.push_back(a->kind);
    bytes += BytesOf(a->kind);
  }
  if (bytes > kMaxArgumentBytes) rearrange = false;
  if (!rearrange) {
    CString text = FormatPrintf(WithoutPositions(format, conversions).c_str(), args);
    return std::string(text, text.GetLength());
  }

  std::vector<Value> values(kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) {
    Value &v = values[i];
    v.kind = kinds[i];
    switch (v.kind) {
      case Kind::Int: v.i = va_arg(args, int); break;
      case Kind::Int64: v.ll = va_arg(args, long long); break;
      case Kind::Double: v.d = va_arg(args, double); break;
      case Kind::LongDouble: v.ld = va_arg(args, long double); break;
      case Kind::Pointer: v.p = va_arg(args, const void *); break;
    }
  }

  std::string out;
  size_t from = 0;
  for (size_t i = 0; i < conversions.size(); ++i) {
    const Conversion &c = conversions[i];
    AppendLiteral(out, format + from, c.start - from);
    from = c.end;
    const Value &value = values[ofConversion[i]->position - 1];
    CString text;
    const std::vector<Argument *> &stars = ofStars[i];
    if (stars.empty())
      text = FormatValue(c.conversionText, value);
    else if (stars.size() == 1)
      text = FormatValue(c.conversionText, value, values[stars[0]->position - 1].i);
    else
      text = FormatValue(c.conversionText, value, values[stars[0]->position - 1].i, values[stars[1]->position - 1].i);
    out.append(text, text.GetLength());
  }
  AppendLiteral(out, format + from, std::strlen(format + from));
  return out;
}

std::string FormatMessageText(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatMessageTextV(format, args);
  va_end(args);
  return text;
}

std::string FormatResourceText(UINT id, ...) {
  std::string format = LoadResourceText(id, kResourceTextLength);
  va_list args;
  va_start(args, id);
  std::string text = FormatMessageTextV(format.c_str(), args);
  va_end(args);
  return text;
}

void LoadResourceCString(CString &string, UINT id) {
  string = LoadResourceText(id, kLongestResourceString).c_str();
}
