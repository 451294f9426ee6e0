// DOS-wildcard matching of file names.
#include "platform/win32/kernel/wildcard.h"

#include <string>
#include <vector>

#include "platform/win32/kernel/ansi_text.h"

namespace {

// Internal pattern characters. The last three cannot occur in Windows file names, so they do not
// clash with literal text, but a caller's pattern that contains them passes through Translate
// unchanged and acts as a wildcard.
enum : char {
  kStar = '*',
  kDosStar = '<',  // up to the last dot of the name
  kDosQm = '>',    // one character, or none at a dot or the end
  kDosDot = '"',   // a dot, or nothing at the end of the name
};

// Rewrites each character by looking at the one after it: "*.TXT" becomes "<.TXT", and "A?.*"
// becomes A>"* in the internal form. "*.*" is replaced as a whole so that it also matches names
// without a dot.
std::string Translate(std::string_view pattern) {
  if (pattern == "*.*") return "*";
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (c == '?') {
      out += kDosQm;
    } else if (c == '*' && next == '.') {
      out += kDosStar;
    } else if (c == '.' && (next == '?' || next == '*' || next == '\0')) {
      out += kDosDot;
    } else {
      out += c;
    }
  }
  return out;
}

// Backtracking matcher that remembers the result for each pair of pattern and name positions, so
// several stars do not make the work grow exponentially. It holds a reference and a view, so both
// texts must outlive it.
class Matcher {
 public:
  Matcher(const std::string &pattern, std::string_view name)
      : pattern_(pattern), name_(name), lastDot_(name.rfind('.')),
        memo_((pattern.size() + 1) * (name.size() + 1), -1) {}

  bool Match(size_t p, size_t n) {
    // -1 means not worked out yet. The reference stays valid through the recursion because the
    // vector is never resized.
    signed char &known = memo_[p * (name_.size() + 1) + n];
    if (known >= 0) return known;
    known = Step(p, n) ? 1 : 0;
    return known;
  }

 private:
  bool Step(size_t p, size_t n) {
    if (p == pattern_.size()) return n == name_.size();
    char c = pattern_[p];
    bool atEnd = n == name_.size();
    switch (c) {
      case kStar:
        for (size_t k = n; k <= name_.size(); ++k)
          if (Match(p + 1, k)) return true;
        return false;
      case kDosStar: {
        // May not consume the name's last dot.
        size_t limit = (lastDot_ != std::string_view::npos && lastDot_ >= n) ? lastDot_ : name_.size();
        for (size_t k = n; k <= limit; ++k)
          if (Match(p + 1, k)) return true;
        return false;
      }
      case kDosQm:
        if (atEnd || name_[n] == '.') return Match(p + 1, n);
        return Match(p + 1, n + 1);
      case kDosDot:
        // Matching nothing at the end lets "A.*" match a plain "A".
        if (atEnd) return Match(p + 1, n);
        return name_[n] == '.' && Match(p + 1, n + 1);
      default:
        return !atEnd && AnsiToUpper(c) == AnsiToUpper(name_[n]) && Match(p + 1, n + 1);
    }
  }

  const std::string &pattern_;
  std::string_view name_;
  size_t lastDot_;
  std::vector<signed char> memo_;
};

}  // namespace

bool HasWildcards(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

bool MatchesFindPattern(std::string_view pattern, std::string_view name) {
  // Needs a named variable, since the matcher keeps a reference to the string.
  std::string translated = Translate(pattern);
  return Matcher(translated, name).Match(0, 0);
}
