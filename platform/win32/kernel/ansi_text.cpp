// Code page 1252: its characters, UTF-8 <-> 1252 and the case mapping.
#include "platform/win32/kernel/ansi_text.h"

#include <cstdint>

namespace {

// Unicode of the bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
const char16_t kHighControls[32] = {
  0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

// The size of the character picks one to four bytes: the lead byte marks the length and carries
// the top bits, each later byte carries six more. U+20AC takes three: 0xE2, 0x82, 0xAC.
void AppendUtf8(std::string &out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

char16_t AnsiToUnicode(char c) {
  // Where char is signed, a byte from 0x80 up is negative and would miss the range test, so it is
  // made unsigned first.
  unsigned char b = static_cast<unsigned char>(c);
  return b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char16_t(b);
}

// Failure is -1 because 0 is a valid result. U+0080 to U+009F go through the table too: U+0081 is
// found there and gives 0x81, U+0080 is not and gives -1.
int UnicodeToAnsi(char32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == u) return 0x80 + i;
  return -1;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  // Only a lower bound, since bytes from 0x80 up grow to two or three.
  out.reserve(ansi.size());
  // Pages are mostly ASCII, which is the same in both: runs of it go across
  // whole.
  size_t i = 0;
  while (i < ansi.size()) {
    size_t run = i;
    while (run < ansi.size() && static_cast<unsigned char>(ansi[run]) < 0x80) ++run;
    out.append(ansi.data() + i, run - i);
    // Consuming the byte that ended the run moves the loop forward even when the run was empty.
    if (run < ansi.size()) AppendUtf8(out, AnsiToUnicode(ansi[run++]));
    i = run;
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte's top bits give the sequence length; 0 marks a byte that cannot start one,
    // such as a stray continuation byte.
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    char32_t u = 0;
    // Checking the length here keeps the loop below inside the view when the text ends in
    // mid-sequence.
    bool valid = length > 0 && i + length <= utf8.size();
    if (valid) {
      // Strips the length marker from the lead byte: the mask is 0x1F for two bytes, 0x0F for
      // three, 0x07 for four.
      u = length == 1 ? c : c & (0x7F >> length);
      for (int k = 1; k < length; ++k) {
        unsigned char next = static_cast<unsigned char>(utf8[i + k]);
        if ((next & 0xC0) != 0x80) { valid = false; break; }
        u = (u << 6) | (next & 0x3F);
      }
    }
    // Only one byte is skipped, so decoding picks up again at the very next one. A text ending in
    // 0xE2 0x82 gives two question marks.
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    int a = UnicodeToAnsi(u);
    // A well-formed character the code page lacks gives a single question mark, however many bytes
    // it took.
    out += a < 0 ? '?' : static_cast<char>(a);
    i += length;
  }
  return out;
}

char AnsiToUpper(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  // 0xF7 is the division sign, which has no case although it sits among the letters.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
  switch (u) {
    case 0x9A: return static_cast<char>(0x8A);  // s caron
    case 0x9C: return static_cast<char>(0x8C);  // oe
    case 0x9E: return static_cast<char>(0x8E);  // z caron
    case 0xFF: return static_cast<char>(0x9F);  // y diaeresis
    default: return c;
  }
}

char AnsiToLower(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  // 0xD7 is the multiplication sign; 0xDF, the sharp s, lies past the range and stays as it is.
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 32);
  switch (u) {
    case 0x8A: return static_cast<char>(0x9A);  // S caron
    case 0x8C: return static_cast<char>(0x9C);  // OE
    case 0x8E: return static_cast<char>(0x9E);  // Z caron
    case 0x9F: return static_cast<char>(0xFF);  // Y diaeresis
    default: return c;
  }
}

std::string AnsiUpper(std::string_view text) {
  std::string out(text);
  for (char &c : out) c = AnsiToUpper(c);
  return out;
}

bool AnsiEqualNoCase(std::string_view a, std::string_view b) {
  // Case mapping replaces byte for byte, so texts of different length can never match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AnsiToUpper(a[i]) != AnsiToUpper(b[i])) return false;
  return true;
}

int AnsiCompareNoCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned bytes, so that accented letters sort after ASCII ones.
    unsigned char x = static_cast<unsigned char>(AnsiToUpper(a[i]));
    unsigned char y = static_cast<unsigned char>(AnsiToUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is the start of the other, the shorter comes first.
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}
