// A small printf engine: it parses each conversion of a Windows-style format,
// takes the argument from the list with the type the conversion names, and
// lets the C library format that one value.
#include "platform/mfc/printf_format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/mfc/exception.h"

namespace {

// The length prefix as read, before it is known whether it suits the conversion letter. Each
// formatter accepts the sizes it can handle and throws on the rest; Wide is accepted by none of
// them.
enum class Size { None, Char, Short, Long, LongLong, Int64, Int32, Pointer, SizeT, PtrDiff, IntMax, LongDouble, Wide };

// One parsed conversion. Width and precision use -1 for absent because 0 is a real value: a
// precision of 0 prints no decimals, while a missing one gives the default.
struct Conversion {
  std::string flags;
  int width = -1;      // -1: none
  int precision = -1;  // -1: none
  Size size = Size::None;
  char type = 0;
};

// The conversion's flags, width and precision as printf text, followed by
// the given length modifier and conversion letter.
std::string CFormat(const Conversion &conv, const char *length, char type) {
  // Flags "-", width 8, precision 2, length "ll" and letter d give "%-8.2lld". The length comes
  // from the caller, not from conv.size, because the C library does not know the Windows prefixes.
  std::string f = "%";
  f += conv.flags;
  if (conv.width >= 0) f += std::to_string(conv.width);
  if (conv.precision >= 0) {
    f += '.';
    f += std::to_string(conv.precision);
  }
  f += length;
  f += type;
  return f;
}

// Formats one value already taken from the argument list. T must be exactly the type the format
// text names, because snprintf receives it as a variadic argument and cannot check it.
template <typename T>
void Append(std::string &out, const std::string &format, T value) {
  char small[128];
  int n = std::snprintf(small, sizeof small, format.c_str(), value);
  if (n < 0) AfxThrowInvalidArgException();
  // snprintf returns the length without the terminator, so 127 characters still fit in the small
  // buffer and 128 do not.
  if ((size_t)n < sizeof small) {
    out.append(small, (size_t)n);
    return;
  }
  // The second pass has room for the terminator, which is then left out of the append. Formatting
  // twice is possible because value is a copy; reading it from the list again would take the next
  // argument.
  std::string big((size_t)n + 1, '\0');
  std::snprintf(big.data(), big.size(), format.c_str(), value);
  out.append(big.data(), (size_t)n);
}

// Leaves p on the first character that is not a digit. No digits at all gives 0, which is how
// "%.f" gets precision 0. The limit is tested after each digit, so n cannot overflow however long
// the number is.
int ReadNumber(const char *&p) {
  long long n = 0;
  while (*p >= '0' && *p <= '9') {
    n = n * 10 + (*p++ - '0');
    if (n > 1000000) AfxThrowInvalidArgException();  // no field is that wide
  }
  return (int)n;
}

// Moves p past the prefix, or leaves it alone and returns None when there is none. Doubled letters
// are tested before single ones, otherwise the second letter would be taken for the conversion.
Size ReadSize(const char *&p) {
  switch (*p) {
    case 'h':
      ++p;
      if (*p == 'h') return ++p, Size::Char;
      return Size::Short;
    case 'l':
      ++p;
      if (*p == 'l') return ++p, Size::LongLong;
      return Size::Long;
    case 'L': return ++p, Size::LongDouble;
    case 'w': return ++p, Size::Wide;
    case 'z': return ++p, Size::SizeT;
    case 't': return ++p, Size::PtrDiff;
    case 'j': return ++p, Size::IntMax;
    case 'I':
      // The longer forms come before plain "I". The tests stop at the first mismatch, so a format
      // that ends early is not read beyond its terminator.
      if (p[1] == '6' && p[2] == '4') return p += 3, Size::Int64;
      if (p[1] == '3' && p[2] == '2') return p += 3, Size::Int32;
      return ++p, Size::Pointer;
    default: return Size::None;
  }
}

// The list is passed by reference so that the argument taken here is also consumed for the caller,
// and the next conversion starts at the right one.
void FormatSigned(std::string &out, const Conversion &conv, va_list &args) {
  switch (conv.size) {
    case Size::LongLong:
    case Size::Int64: Append(out, CFormat(conv, "ll", conv.type), va_arg(args, long long)); return;
    case Size::Pointer:
    // Widening to long long lets the single "ll" text serve whatever width the pointer-sized type
    // has.
    case Size::PtrDiff: Append(out, CFormat(conv, "ll", conv.type), (long long)va_arg(args, intptr_t)); return;
    case Size::SizeT: Append(out, CFormat(conv, "ll", conv.type), (long long)va_arg(args, ptrdiff_t)); return;
    case Size::IntMax: Append(out, CFormat(conv, "ll", conv.type), (long long)va_arg(args, intmax_t)); return;
    // Variadic calls promote short and char to int, so int is what must be read. The "h" then
    // narrows it: 65537 under %hd prints 1.
    case Size::Short: Append(out, CFormat(conv, "h", conv.type), va_arg(args, int)); return;
    case Size::Char: Append(out, CFormat(conv, "hh", conv.type), va_arg(args, int)); return;
    case Size::None:
    case Size::Long:  // a Windows long is 32 bits
    case Size::Int32: Append(out, CFormat(conv, "", conv.type), va_arg(args, int)); return;
    default: AfxThrowInvalidArgException();
  }
}

// The unsigned counterpart of FormatSigned, with the same rule that the type read matches the
// prefix. Under %hu the value 70000 prints 4464, its low 16 bits.
void FormatUnsigned(std::string &out, const Conversion &conv, va_list &args) {
  switch (conv.size) {
    case Size::LongLong:
    case Size::Int64: Append(out, CFormat(conv, "ll", conv.type), va_arg(args, unsigned long long)); return;
    case Size::Pointer:
    case Size::SizeT: Append(out, CFormat(conv, "ll", conv.type), (unsigned long long)va_arg(args, size_t)); return;
    case Size::PtrDiff: Append(out, CFormat(conv, "ll", conv.type), (unsigned long long)va_arg(args, size_t)); return;
    case Size::IntMax: Append(out, CFormat(conv, "ll", conv.type), (unsigned long long)va_arg(args, uintmax_t)); return;
    case Size::Short: Append(out, CFormat(conv, "h", conv.type), va_arg(args, unsigned int)); return;
    case Size::Char: Append(out, CFormat(conv, "hh", conv.type), va_arg(args, unsigned int)); return;
    case Size::None:
    case Size::Long:
    case Size::Int32: Append(out, CFormat(conv, "", conv.type), va_arg(args, unsigned int)); return;
    default: AfxThrowInvalidArgException();
  }
}

void FormatOne(std::string &out, const Conversion &conv, va_list &args) {
  switch (conv.type) {
    case 'd':
    case 'i': FormatSigned(out, conv, args); return;
    case 'o':
    case 'u':
    case 'x':
    case 'X': FormatUnsigned(out, conv, args); return;
    case 'c':
      // Only no prefix or "h" passes, and "h" is dropped from the C format, as the 8-bit form is
      // the plain one there.
      if (conv.size != Size::None && conv.size != Size::Short) AfxThrowInvalidArgException();
      Append(out, CFormat(conv, "", 'c'), va_arg(args, int));
      return;
    case 's': {
      if (conv.size != Size::None && conv.size != Size::Short) AfxThrowInvalidArgException();
      const char *s = va_arg(args, const char *);
      // A null pointer prints as "(null)", and width and precision still apply to that text:
      // "%.3s" gives "(nu".
      Append(out, CFormat(conv, "", 's'), s == nullptr ? "(null)" : s);
      return;
    }
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      // A float argument arrives promoted to double, so "%f" and "%lf" both read a double; only
      // "L" reads a long double.
      if (conv.size == Size::LongDouble)
        Append(out, CFormat(conv, "L", conv.type), va_arg(args, long double));
      else if (conv.size == Size::None || conv.size == Size::Long)
        Append(out, CFormat(conv, "", conv.type), va_arg(args, double));
      else
        AfxThrowInvalidArgException();
      return;
    case 'p': {
      char digits[2 * sizeof(void *) + 1];
      std::snprintf(digits, sizeof digits, "%0*llX", (int)(2 * sizeof(void *)),
                    (unsigned long long)(uintptr_t)va_arg(args, void *));
      // The digits are printed as a string, so width and flags still pad them, but a precision
      // would cut digits off and is cleared in the copy.
      Conversion text = conv;
      text.precision = -1;
      Append(out, CFormat(text, "", 's'), (const char *)digits);
      return;
    }
    default: AfxThrowInvalidArgException();  // %n, %S, %C and unknown letters
  }
}

}  // namespace

// Works on a copy of the list, so the caller's own is not advanced. The null check comes before
// the copy, when there is nothing yet to end.
CString FormatPrintf(LPCSTR lpszFormat, va_list argList) {
  if (lpszFormat == nullptr) AfxThrowInvalidArgException();
  va_list args;
  va_copy(args, argList);
  std::string out;
  // Any formatter may throw halfway through the text; the handler ends the copied list before
  // passing the exception on.
  try {
    for (const char *p = lpszFormat; *p != '\0';) {
      if (*p != '%') {
        const char *q = std::strchr(p, '%');
        size_t n = q == nullptr ? std::strlen(p) : (size_t)(q - p);
        out.append(p, n);
        p += n;
        continue;
      }
      ++p;
      // Only an adjacent pair means a literal percent sign. With something between, as in "%5%",
      // the second sign is taken as a conversion letter and throws.
      if (*p == '%') {
        out += '%';
        ++p;
        continue;
      }
      Conversion conv;
      while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) conv.flags += *p++;
      if (*p == '*') {
        ++p;
        // Arguments are taken in the order width, precision, value, matching the order of the
        // stars in the format.
        int w = va_arg(args, int);
        if (w < 0) {
          // A negative width means left-justified: -8 becomes the flag "-" and width 8. INT32_MIN
          // has no positive counterpart, so it becomes INT32_MAX.
          conv.flags += '-';
          w = w == INT32_MIN ? INT32_MAX : -w;
        }
        conv.width = w;
      } else if (*p >= '0' && *p <= '9') {
        conv.width = ReadNumber(p);
      }
      if (*p == '.') {
        ++p;
        if (*p == '*') {
          ++p;
          int prec = va_arg(args, int);
          // A negative precision from the list counts as none given, unlike 0.
          conv.precision = prec < 0 ? -1 : prec;
        } else {
          conv.precision = ReadNumber(p);
        }
      }
      conv.size = ReadSize(p);
      // Without this test the next line would step over the terminator and the loop would read on
      // past the format.
      if (*p == '\0') AfxThrowInvalidArgException();
      conv.type = *p++;
      FormatOne(out, conv, args);
    }
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  // The length is passed explicitly because %c may have put a zero character in the text.
  return CString(out.data(), (int)out.size());
}
