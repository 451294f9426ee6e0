// The escaping of texts built into script source.
#include "foundation/source_string.h"

#include <cctype>

// Works in one pass over the input, so backslashes it adds are not escaped again: a"b (3
// characters) becomes a\"b (4).
std::string EscapeSourceString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      default: out += c; break;
    }
  }
  return out;
}

namespace {

constexpr size_t kLongestPickedFileName = 259;

bool IsValidFileNameForQuoting(std::string_view name) {
  if (name.empty() || name.size() > kLongestPickedFileName) return false;
  // The unsigned type matters: as a signed char, a letter beyond ASCII would be negative and count
  // as below 0x20.
  for (unsigned char c : name)
    if (c < 0x20 || std::string_view("<>|\"*?").find(static_cast<char>(c)) != std::string_view::npos) return false;
  return true;
}

}  // namespace

// Returns one of the two pointers it was given, so a caller can tell the choice by comparing
// addresses. A null name counts as empty and gets the plain format.
const char *PickFileNameFormat(const char *name, const char *plainFormat, const char *quotingFormat) {
  const std::string_view text = name ? name : "";
  const bool quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
  if (quoted || (!text.empty() && text.front() == ':') || !IsValidFileNameForQuoting(text)) return plainFormat;
  return quotingFormat;
}

namespace {

bool IsBareViewName(const std::string &text) {
  for (const unsigned char c : text)
    if (!std::isalnum(c) && c != '_' && c != '.' && c != ':' && c != '-' && c != '/' && c != '\\') return false;
  return true;
}

}  // namespace

std::string SetViewCommand(const std::string &text) {
  if (text.empty()) return "";
  const char *plain = "%s %s";
  const bool quoting = PickFileNameFormat(text.c_str(), plain, "%s \"%s\"") != plain;
  // Both tests must hold: :DATA:CUSTOMER goes in bare, while customer.dbf, a valid file name,
  // takes the quoting path below.
  if (!quoting && IsBareViewName(text)) return "Set View To " + text;
  std::string name = text;
  // Outer quotes come off before escaping; otherwise they would end up inside the literal as \".
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return "Set View To \"" + EscapeSourceString(name) + "\"";
}
