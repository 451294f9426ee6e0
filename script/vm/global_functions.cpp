// escape, unescape, eval, parseInt and parseFloat.
#include "script/vm/global_functions.h"

#include "foundation/locale.h"
#include "foundation/runtime_settings.h"
#include "foundation/value_text.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/command_strings.h"
#include "script/vm/conversions.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
// Texts this long or longer are not evaluated.
constexpr size_t kMaxEvalText = 500;

// The null tag is tested apart from the type flags, so a null value is neither text here nor a
// number below, and callers fall through to their default result.
bool IsText(const CVar &value) { return (CVar::Flags(value) & (TF_CHARACTER | TF_MEMO)) && value.tag != TAG_NULL; }
bool IsNumber(const CVar &value) { return (CVar::Flags(value) & TF_NUMERIC) && value.tag != TAG_NULL; }

// A number's text as it is shown, without the blanks that align it.
std::string NumberText(const CVar &value) {
  const std::string text = FormatValueToText(value, false);
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

void SetText(CVar &result, const std::string &text) {
  CVar::SetString(result, text.data(), static_cast<int32_t>(text.size()));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The ranges leave letters, digits and * - . @ _ alone. "+" and "/" depend on bit 4: "/" stays in
// mode 4 but becomes "%2F" in mode 1. The byte must be unsigned, so that those from 0x80 up fall
// under the last test.
bool MustEscape(unsigned char c, int mode) {
  if (mode == 0) return true;
  if (c < 0x2A) return true;  // the blank of mode 2 is written as "+" before this test
  if (c == '+' || c == '/') return !(mode & 4);
  return c == ',' || (c >= 0x3A && c <= 0x3F) || (c >= 0x5B && c <= 0x5E) || c == 0x60 || c > 0x7A;
}

// strtol's reading in a radix, held to 32 bits as the system's long is.
int32_t ReadInteger(const char *text, int radix) {
  // Reading in 64 bits first lets the limits be applied here: "3000000000" in radix 10 gives
  // 2147483647. Reading stops at the first character that is no digit of the radix, so "12ab"
  // gives 12 in radix 10.
  const long long value = std::strtoll(text, nullptr, radix);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The decimal number at the start of the text (after blanks): a sign,
// digits with one point, an exponent; 0 when there is none.
long double ReadDecimal(const std::string &text) {
  // The scan bounds what strtold gets to see, so other forms it accepts do not get through: "0x1F"
  // is cut to "0", and "inf" has no digits and gives 0.
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  const size_t start = i;
  auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (text[i] == '+' || text[i] == '-') ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return 0;
  // The end moves past the exponent only when that has digits: "2e+" reads as 2, "1.5e3x" as 1500.
  size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() > 0) end = i;
  }
  return std::strtold(text.substr(start, end - start).c_str(), nullptr);
}
}  // namespace

void Escape(CVar &result, GlobalArguments arguments) {
  // Set first, so that a call without arguments, or with a value that is neither text nor number,
  // answers "".
  CVar::SetString(result, "", 0);
  if (arguments.empty()) return;
  int mode = 4;
  if (arguments.size() > 1) {
    mode = ValueToInt32(*arguments[1]);
    if (mode < 0 || mode > 7) {
      RaiseError(158);
      mode = 4;
    }
  }
  const CVar &value = *arguments[0];
  std::string text;
  if (IsText(value))
    text = ArgumentText(value);
  else if (IsNumber(value))
    text = NumberText(value);
  else
    return;
  // The "%" codes name ANSI bytes, so the text is converted, in place and at the same length,
  // before any byte is escaped; Unescape converts back after decoding.
  LocaleNativeToAnsi(text.data(), text.data(), static_cast<int>(text.size()));
  static const char digits[] = "0123456789ABCDEF";
  std::string escaped;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // This must come before MustEscape, which would turn the blank into "%20" as it does in the
    // other modes.
    if (mode == 2 && byte == ' ') {
      escaped += '+';
    } else if (MustEscape(byte, mode)) {
      escaped += '%';
      // The high half of the byte comes first: 0xE9 gives digits 14 and 9, written "%E9".
      escaped += digits[byte >> 4];
      escaped += digits[byte & 15];
    } else {
      escaped += c;
    }
  }
  SetText(result, escaped);
}

void Unescape(CVar &result, GlobalArguments arguments) {
  CVar::SetString(result, "", 0);
  if (arguments.empty()) return;
  const CVar &value = *arguments[0];
  if (IsNumber(value)) {
    SetText(result, NumberText(value));
    return;
  }
  if (!IsText(value)) return;
  const std::string_view text = ArgumentText(value);
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hexadecimal digits after it names no byte and stays.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // "%41" gives 4 * 16 + 1 = 65, the letter A. The index skips the two digits here and the
        // "%" in the loop's own step. In "%%41" the first "%" is kept and the second decodes,
        // giving "%A".
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    decoded += text[i];
  }
  LocaleAnsiToNative(decoded.data(), decoded.data(), static_cast<int>(decoded.size()));
  SetText(result, decoded);
}

void Eval(CVar &result, GlobalArguments arguments) {
  // The null stands as the answer when there is no argument, the text is too long or the
  // evaluation fails.
  CVar::SetBlank(result, TAG_NULL, 0);
  if (arguments.empty()) return;
  const CVar &value = *arguments[0];
  if (!IsText(value)) {
    CVar::Assign(value, result);
    return;
  }
  const std::string text(ArgumentText(value));
  if (text.size() >= kMaxEvalText) return;
  // The expression is evaluated into its own cell, and the result is filled only after success.
  CVar evaluated;
  CVar::Init(evaluated);
  if (!EvaluateExpressionText(text.c_str(), evaluated)) {
    // The error the evaluation left is raised again under its own number; an empty message is
    // passed on as null.
    const std::string message = GetErrorText();
    RaiseErrorText(GetErrorWord(), message.empty() ? nullptr : message.c_str());
    return;
  }
  CVar::Assign(evaluated, result);
  CVar::Release(evaluated);
}

void ParseInt(CVar &result, GlobalArguments arguments) {
  CVar::SetInt(result, 0);
  if (arguments.empty()) return;
  const int radix = arguments.size() > 1 ? ValueToInt32(*arguments[1]) : 10;
  const CVar &value = *arguments[0];
  if (IsText(value)) {
    CVar::SetInt(result, ReadInteger(std::string(ArgumentText(value)).c_str(), radix));
  } else if (IsNumber(value)) {
    const int32_t number = ValueToInt32(value);
    if (radix == 10) {
      CVar::SetInt(result, number);
      return;
    }
    // In another radix the number's decimal digits are read again as digits of that radix: 12 with
    // radix 16 gives 18. The longest text, "-2147483648", has 11 characters and fits; the blanks
    // that pad shorter ones are skipped by the reading.
    char text[16];
    std::snprintf(text, sizeof text, "%10d", number);
    CVar::SetInt(result, ReadInteger(text, radix));
  }
}

void ParseFloat(CVar &result, GlobalArguments arguments) {
  CVar::SetFloat(result, 0);
  if (arguments.empty()) return;
  const CVar &value = *arguments[0];
  if (IsText(value)) {
    std::string text(ArgumentText(value));
    const char point = GetRuntimeSettings().decimalPoint;
    const size_t at = text.find(point);
    // ReadDecimal knows only "." as the point, so the first decimal point of the settings is
    // replaced: with "," set, "3,5" gives 3.5, and "1,2,3" becomes "1.2,3" and gives 1.2.
    if (point != '.' && at != std::string::npos) text[at] = '.';
    CVar::SetFloat(result, ReadDecimal(text));
  } else if (IsNumber(value)) {
    CVar::SetFloat(result, ValueToFloat(value));
  }
}
