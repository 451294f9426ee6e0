// Property values as script source. Every text written here is read back by
// the compiler when the class runs, so each form is chosen for what the
// tokeniser and the preprocessor make of it: literals never hold "&&" (the
// xBase comment), a text holding both quote kinds is joined from pieces,
// and escapes are applied in one pass so that a backslash written for one
// character is never doubled again.
#include "ide/formdesigner/source_values.h"

#include <cstddef>

#include "foundation/name_table.h"
#include "foundation/runtime_settings.h"
#include "foundation/value_text.h"
#include "foundation/var.h"
#include "objects/child_objects.h"
#include "objects/object_path.h"

namespace {

constexpr int32_t kSourceDecimals = 4;

// The characters of a literal: line ends, tabs and backslashes escaped.
void AppendEscaped(std::string &out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default: out += c; break;
    }
  }
}

}  // namespace

std::string EscapeSourceText(std::string_view text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

namespace {

// A literal's raw characters at most (escaped, at most twice as many), so
// that its line stays well inside the compiler's 4096 characters: a longer
// text goes on in further literals, each on a line of its own after "+".
constexpr size_t kLongestLiteral = 1000;
constexpr size_t kLongestSourceLine = 3000;

void AppendPiece(std::string &out, std::string_view piece, char quote) {
  do {
    const std::string_view part = piece.substr(0, kLongestLiteral);
    if (!out.empty()) {
      const size_t lineEnd = out.rfind('\n');
      const size_t lineLength = out.size() - (lineEnd == std::string::npos ? 0 : lineEnd + 1);
      out += lineLength + 2 * part.size() + 2 > kLongestSourceLine ? " +\r\n" : " + ";
    }
    out += quote;
    AppendEscaped(out, part);
    out += quote;
    piece.remove_prefix(part.size());
  } while (!piece.empty());
}

// A stretch without runs of ampersands: double-quoted, single-quoted when it
// holds a double quote but no single quote, else its stretches between
// double quotes and its runs of double quotes between single quotes.
void AppendStretch(std::string &out, std::string_view stretch) {
  const bool doubleQuote = stretch.find('"') != std::string_view::npos;
  if (!doubleQuote) return AppendPiece(out, stretch, '"');
  if (stretch.find('\'') == std::string_view::npos) return AppendPiece(out, stretch, '\'');
  size_t at = 0;
  while (at < stretch.size()) {
    const size_t quotes = stretch.find('"', at);
    if (quotes == std::string_view::npos) return AppendPiece(out, stretch.substr(at), '"');
    if (quotes > at) AppendPiece(out, stretch.substr(at, quotes - at), '"');
    size_t end = quotes;
    while (end < stretch.size() && stretch[end] == '"') ++end;
    AppendPiece(out, stretch.substr(quotes, end - quotes), '\'');
    at = end;
  }
}

bool StartsAmpersandRun(std::string_view text, size_t at) {
  return at + 1 < text.size() && text[at] == '&' && text[at + 1] == '&';
}

}  // namespace

std::string StringExpression(std::string_view text) {
  std::string out;
  size_t stretchStart = 0;
  size_t at = 0;
  bool endsInRun = false;
  while (at < text.size()) {
    if (!StartsAmpersandRun(text, at)) {
      ++at;
      continue;
    }
    if (at > stretchStart) AppendStretch(out, text.substr(stretchStart, at - stretchStart));
    for (; at < text.size() && text[at] == '&'; ++at) AppendPiece(out, "&", '\'');
    stretchStart = at;
    endsInRun = at == text.size();
  }
  if (stretchStart < text.size() || out.empty() || endsInRun)
    AppendStretch(out, text.substr(stretchStart));
  return out;
}

bool IsTextValue(const CVar &value) {
  switch (value.tag) {
    case TAG_STRING: case TAG_BLANK_STRING: case TAG_FIELD_CHAR: case TAG_FIELD_MEMO: case TAG_SQL_CHAR: return true;
    default: return false;
  }
}

bool IsDateValue(const CVar &value) {
  switch (value.tag) {
    case TAG_DATE: case TAG_DATETIME: case TAG_BLANK_DATE: case TAG_BLANK_DATETIME: case TAG_FIELD_DATE:
    case TAG_FIELD_TIMESTAMP: return true;
    default: return false;
  }
}

bool IsNumberValue(const CVar &value) {
  return value.tag == TAG_INT || value.tag == TAG_FLOAT || value.tag == TAG_BLANK_INT || value.tag == TAG_BLANK_FLOAT;
}

std::string NumberSource(const CVar &value) {
  // The display settings a script chose stay as they were.
  struct SourceNumberSettings {
    RuntimeSettings &settings = GetRuntimeSettings();
    int32_t decimals = settings.decimals;
    char point = settings.decimalPoint;
    SourceNumberSettings() {
      settings.decimals = kSourceDecimals;
      settings.decimalPoint = '.';
    }
    ~SourceNumberSettings() {
      settings.decimals = decimals;
      settings.decimalPoint = point;
    }
  };
  std::string text;
  {
    SourceNumberSettings scope;
    text = FormatValueToText(value, false);
  }
  text.erase(0, text.find_first_not_of(' '));
  const size_t dot = text.rfind('.');
  if (dot != std::string::npos && text.find_first_not_of("0123456789", dot + 1) == std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text.empty() ? "0" : text;
}

std::string RelativeObjectPath(const std::string &path, ISupports *value, ISupports *current) {
  const size_t dot = path.find('.');
  if (!current || !value || dot == std::string::npos) return path;
  std::string prefix;
  ISupports *top = current;
  for (ISupports *up = GetParentObject(top); up; up = GetParentObject(top)) {
    prefix += "parent.";
    top = up;
  }
  for (ISupports *up = value; up; up = GetParentObject(up))
    if (up == top) return prefix + path.substr(dot + 1);
  return path;
}

std::string ValueSource(const CVar &value, ISupports *current, bool asPath) {
  if (value.tag == TAG_FUNCTION) {
    const std::string name = NameText(CVar::GetFunctionIndex(value));
    const size_t qualified = name.find("::");
    return qualified == std::string::npos ? name : "class::" + name.substr(qualified + 2);
  }
  if (IsTextValue(value)) return StringExpression(FormatValueToText(value, false));
  if (IsDateValue(value)) return "new Date(\"" + FormatValueToText(value, false) + "\")";
  if (IsNumberValue(value)) return NumberSource(value);
  ISupports *object = value.tag == TAG_OBJECT ? CVar::GetObject(value) : nullptr;
  // A value of no type (an empty object property) reads back as null.
  if (value.tag == TAG_NULL || value.tag == TAG_BLANK || (value.tag == TAG_OBJECT && !object)) return "null";
  if (object) {
    const std::string text = asPath ? BuildObjectPath(object) : FormatValueToText(value, true);
    return RelativeObjectPath(text, object, current);
  }
  return FormatValueToText(value, true);
}
