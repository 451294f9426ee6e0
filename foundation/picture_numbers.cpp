// Numbers through a picture: the number's text in the template's width and
// decimals, merged into the template's digit positions with the fill
// character, the thousands separator and the currency symbol, or stars where
// the integer part does not fit; the scientific form for "^".
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/field_reference.h"
#include "foundation/number_text.h"
#include "foundation/picture_format.h"
#include "foundation/picture_template.h"
#include "foundation/runtime_settings.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"

namespace {

bool IsTemplateDigit(char c) { return c == '9' || c == '#' || c == '*' || c == '$'; }

struct DigitCounts {
  int width = 0;     // digit positions and points of the whole template
  int decimals = 0;  // those after its "."
  int integer = 0;   // digit positions before its "."
};

DigitCounts TemplateDigitCounts(const std::string &pictureTemplate) {
  DigitCounts counts;
  const size_t point = pictureTemplate.find('.');
  for (size_t i = 0; i < pictureTemplate.size(); ++i) {
    const char c = pictureTemplate[i];
    if (!IsTemplateDigit(c) && c != '.') continue;
    ++counts.width;
    if (point != std::string::npos && i > point) ++counts.decimals;
    if (i < point && c != '.') ++counts.integer;
  }
  return counts;
}

// The number a value holds; 0 for a blank.
long double NumericValue(const CVar &value) {
  ScopedCell number;
  CVar::Assign(value, *number);
  if (number->tag == TAG_INT) return number->w0.n;
  if (number->tag == TAG_FLOAT) return CVar::GetFloat(*number);
  return 0;
}

// The currency symbol's characters from its last leftwards, one per call,
// its first repeated once all were used; blanks when the symbol stands on
// the right or the fill positions are fewer than its characters.
class CurrencyFill {
 public:
  CurrencyFill(char fill, int positions) : m_fill(fill), m_positions(positions) {}
  char Next() {
    if (m_fill != '$') return m_fill;
    const RuntimeSettings &settings = GetRuntimeSettings();
    const int length = static_cast<int>(std::strlen(settings.currencySymbol));
    if (!settings.currencyLeft || m_positions < length || length == 0) return ' ';
    return m_used < length ? settings.currencySymbol[length - 1 - m_used++] : settings.currencySymbol[0];
  }

 private:
  char m_fill;
  int m_positions;
  int m_used = 0;
};

// The number's text, right-aligned in `width`: a field's own text, an
// integer in at least 10 places, a float with the decimals, a blank number
// as blanks (with the point in place when it has decimals).
std::string NumberToText(const CVar &value, long double x, int decimals, int width, bool marked) {
  const char point = GetRuntimeSettings().decimalPoint;
  std::string text;
  if (CVar::Flags(value) & TF_FIELD) {
    text = FormatFieldRefValue(value);
    if (marked) std::replace(text.begin(), text.end(), '-', ' ');
    const int fieldDecimals = CVar::FieldDecimals(value);
    if (text.find_first_not_of(' ') == std::string::npos && !text.empty()) {
      const int size = static_cast<int>(text.size());
      const int units = fieldDecimals > 0 ? size - fieldDecimals - 2 : size - 1;
      if (fieldDecimals > 0 && size - fieldDecimals - 1 >= 0) {
        text[size - fieldDecimals - 1] = '.';
        std::fill(text.end() - fieldDecimals, text.end(), '0');
      }
      if (units >= 0) text[units] = '0';
    }
    std::replace(text.begin(), text.end(), '.', point);
  } else if (value.tag == TAG_BLANK_INT || value.tag == TAG_BLANK_FLOAT) {
    if (decimals > 0 || value.tag == TAG_BLANK_FLOAT) {
      text.assign(decimals + 11, ' ');
      text[10] = point;
    } else {
      text.assign(std::max(width, 10), ' ');
    }
  } else if (value.tag == TAG_INT && decimals == 0) {
    text = FormatPaddedInt(static_cast<long>(x), std::max(width, 10), ' ');
  } else {
    text = FormatNumber(x, 0, decimals);
  }
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// Stars in every place of the integer part and the decimals when the
// integer part (a leading "0" not counted) needs more places than the
// template's integer digit positions.
void MarkTemplateOverflow(std::string &text, const DigitCounts &counts) {
  size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return;
  if (text[start] == '0') ++start;
  const char point = GetRuntimeSettings().decimalPoint;
  size_t end = text.find(point, start);
  if (end == std::string::npos) end = text.size();
  if (static_cast<int>(end - start) <= counts.integer) return;
  for (size_t i = start; i < text.size(); ++i)
    if (i != end) text[i] = '*';
}

// A number that the text gave in exponent form, laid out again in the
// template's integer and decimal places; stars when its integer digits do
// not fit or it is too small for the decimals. Leading decimal zeros stay.
void RefitExponentText(std::string &text, const DigitCounts &counts) {
  const char point = GetRuntimeSettings().decimalPoint;
  std::string plain = text;
  std::replace(plain.begin(), plain.end(), point, '.');
  const long double x = std::strtold(plain.c_str(), nullptr);
  char digits[kFloatDigits + 1];
  int decpt = 0;
  bool negative = false;
  FloatToDigitString(x, digits, &decpt, &negative);
  const int n = counts.integer, d = counts.decimals;
  const bool overflow = decpt > 0 ? decpt + (negative ? 1 : 0) > n : x != 0 && -decpt >= d;
  if (overflow) {
    text = std::string(n, '*');
    if (d > 0) text += point + std::string(d, '*');
    return;
  }
  text = FormatNumber(x, n + (d > 0 ? d + 1 : 0), d);
}

// "^": a sign, the point, the mantissa digits and the exponent, in the
// text's width.
std::string FormatScientific(long double x, size_t width) {
  char digits[kFloatDigits + 1];
  int exponent = 0;
  bool negative = false;
  FloatToDigitString(x, digits, &exponent, &negative);
  const std::string power = std::string(1, exponent < 0 ? '-' : '+') + std::to_string(std::abs(exponent));
  const int mantissa = std::max(static_cast<int>(width) - 3 - static_cast<int>(power.size()), 1);
  std::string text(1, negative ? '-' : ' ');
  text += GetRuntimeSettings().decimalPoint;
  for (int i = 0; i < mantissa; ++i) text += i < kFloatDigits ? digits[i] : '0';
  return text + "E" + power;
}

std::string MergeNumberIntoTemplate(const std::string &text, const std::string &pictureTemplate, int decimals,
                                    char fill, bool leadingZeros) {
  const RuntimeSettings &settings = GetRuntimeSettings();
  size_t textEnd = decimals > 0 ? text.find(settings.decimalPoint) : text.size();
  if (textEnd == std::string::npos) textEnd = text.size();
  size_t templateEnd = pictureTemplate.find('.');
  if (templateEnd == std::string::npos) templateEnd = pictureTemplate.size();
  // The text character a template position faces, walking both integer
  // parts from the right; 0 before the text's start.
  auto facing = [&](long at) { return at >= 0 ? text[at] : '\0'; };
  auto isFill = [&](char c) { return c == '\0' || c == ' ' || (c == '-' && leadingZeros); };
  auto pairs = [&](char t, char c) { return IsTemplateDigit(t) || (t == ',' && c == '-'); };

  int fillPositions = 0;
  long at = static_cast<long>(textEnd) - 1;
  for (size_t k = templateEnd; k-- > 0;) {
    const char t = pictureTemplate[k], c = facing(at);
    if (pairs(t, c)) {
      fillPositions += isFill(c);
      --at;
    } else if (t == ',') {
      fillPositions += c == '\0' || c == ' ';
    }
  }

  CurrencyFill currency(fill, fillPositions);
  std::string merged(templateEnd, ' ');
  bool minus = false;
  at = static_cast<long>(textEnd) - 1;
  for (size_t k = templateEnd; k-- > 0;) {
    const char t = pictureTemplate[k], c = facing(at);
    if (pairs(t, c)) {
      minus |= c == '-' && leadingZeros;
      merged[k] = isFill(c) ? currency.Next() : c;
      --at;
    } else if (t == ',') {
      merged[k] = std::isdigit(static_cast<unsigned char>(c)) ? settings.thousandsSeparator
                  : c == '\0' || c == ' '                      ? currency.Next()
                                                               : t;
    } else {
      merged[k] = t;
    }
  }
  if (minus) {
    const size_t first = pictureTemplate.find_first_of("9#*$");
    if (first < templateEnd) merged[first] = '-';
  }
  if (decimals > 0) {
    merged += settings.decimalPoint;
    size_t next = textEnd + 1;
    for (size_t k = templateEnd + 1; k < pictureTemplate.size(); ++k) {
      const char t = pictureTemplate[k];
      merged += IsTemplateDigit(t) ? (next < text.size() ? text[next++] : '0') : t;
    }
  }
  return merged;
}

}  // namespace

std::string FormatNumberPicture(const char *pictureTemplateText, const char *codes, int mode, const CVar &value) {
  const std::string pictureTemplate = pictureTemplateText ? pictureTemplateText : "";
  const bool hasTemplate = !pictureTemplate.empty();
  const bool scientific = FindFunctionCode('^', codes) != nullptr;
  const bool leadingZeros = FindFunctionCode('L', codes) != nullptr;
  const char fill = leadingZeros                                   ? '0'
                    : !hasTemplate                                 ? ' '
                    : pictureTemplate.find('*') != std::string::npos ? '*'
                    : pictureTemplate.find('$') != std::string::npos ? '$'
                                                                   : ' ';
  DigitCounts counts;
  if (hasTemplate)
    counts = TemplateDigitCounts(pictureTemplate);
  else if (CVar::Flags(value) & TF_FLOAT)
    counts.decimals = GetRuntimeSettings().decimals;

  long double x = NumericValue(value);
  PictureValueFacts facts;
  facts.kind = PictureValueClass::kNumber;
  facts.negative = x < 0;
  facts.zero = x == 0;
  const bool marked = (mode & 3) == kPictureDisplay && facts.negative &&
                      (FindFunctionCode('(', codes) || FindFunctionCode('X', codes));
  if (marked) x = -x;

  std::string text = NumberToText(value, x, counts.decimals, counts.width, marked);
  if (hasTemplate) {
    if (text.find('E') == std::string::npos)
      MarkTemplateOverflow(text, counts);
    else if (!scientific)
      RefitExponentText(text, counts);
  }
  if (scientific) {
    text = FormatScientific(x, text.size());
  } else if (hasTemplate) {
    text = MergeNumberIntoTemplate(text, pictureTemplate, counts.decimals, fill, leadingZeros);
  } else if (fill != ' ') {
    const size_t first = std::min(text.find_first_not_of(' '), text.size());
    std::fill(text.begin(), text.begin() + first, fill);
    if (leadingZeros && first < text.size() && text[first] == '-') {
      text[first] = fill;
      text[0] = '-';
    }
  }
  if (!scientific && codes) {
    if (FindFunctionCode('Z', codes) && facts.zero) text.assign(text.size(), ' ');
    ApplyFunctionCodes(text, pictureTemplate.c_str(), codes, mode, facts);
  }
  return text;
}
