// The marker scan: a marker's name is a chain of parts (identifiers, or
// names between colons) joined by "[...]", ".identifier" and one "->"; a
// marker that breaks the chain's rules stays in the text as it is.
#include "data/access/parameter_markers.h"

#include <cctype>

namespace {

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '~'; }

void SkipBlanks(const std::string &text, size_t &at) {
  while (at < text.size() && text[at] == ' ') ++at;
}

// One part at `at`: a name between colons, or a run of letters, digits and
// "_" (and "~"). False when there is none.
bool ReadPart(const std::string &text, size_t &at) {
  if (at < text.size() && text[at] == ':') {
    const size_t close = text.find(':', at + 1);
    if (close == std::string::npos || close == at + 1) return false;
    at = close + 1;
    return true;
  }
  const size_t start = at;
  while (at < text.size() && IsWordChar(text[at])) ++at;
  return at > start;
}

// The marker whose colon is at `colon`: true with the end of its text when
// it is valid; `end` is where the scan goes on either way.
bool ReadMarker(const std::string &text, size_t colon, size_t &end) {
  size_t at = colon + 1;
  SkipBlanks(text, at);
  end = at;
  if (at >= text.size()) return false;
  const char first = text[at];
  if (!IsLetter(first) && first != ':' && first != '_' && first != '~') return false;
  bool afterArrow = false;
  for (;;) {
    if (!ReadPart(text, at)) return end = at, false;
    for (;;) {
      SkipBlanks(text, at);
      end = at;
      if (at >= text.size()) return true;
      // The colon belongs to the invalid marker (":db:table" names a table).
      if (text[at] == ':') return end = at + 1, false;
      if (afterArrow) return true;
      if (text.compare(at, 2, "->") == 0) {
        afterArrow = true;
        at += 2;
        SkipBlanks(text, at);
        if (at >= text.size() || !(IsLetter(text[at]) || text[at] == ':')) return end = at, false;
        break;  // the part after the arrow
      }
      if (text[at] == '[') {
        const size_t close = text.find(']', at + 1);
        if (close == std::string::npos) return end = at, false;
        at = close + 1;
        continue;
      }
      if (text[at] == '.') {
        if (at + 1 >= text.size() || !IsLetter(text[at + 1])) return end = at, false;
        ++at;
        while (at < text.size() && IsWordChar(text[at])) ++at;
        continue;
      }
      return true;
    }
  }
}

std::string ParameterMarkersTrimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string ScanParameterMarkers(const std::string &sql, std::vector<std::string> &names) {
  names.clear();
  std::string working = sql;
  size_t at = 0;
  while (at < sql.size()) {
    const char c = sql[at];
    if (c == '\'' || c == '"' || c == '[') {
      const size_t close = sql.find(c == '[' ? ']' : c, at + 1);
      at = close == std::string::npos ? sql.size() : close + 1;
      continue;
    }
    if (c != ':') {
      ++at;
      continue;
    }
    size_t end = at + 1;
    if (ReadMarker(sql, at, end)) {
      names.push_back(ParameterMarkersTrimmed(sql.substr(at + 1, end - at - 1)));
      working[at] = '?';
      for (size_t k = at + 1; k < end; ++k) working[k] = ' ';
    }
    at = end > at ? end : at + 1;
  }
  return names.empty() ? sql : working;
}
