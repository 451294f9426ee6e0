// Derivation of 8.3 alternate names for the entries of one directory.
#include "platform/win32/kernel/short_name.h"

#include <algorithm>
#include <numeric>
#include <set>

#include "platform/win32/kernel/ansi_text.h"

namespace {

bool IsShortNameCharacter(char c) {
  // Bytes from 0x80 up pass; without the unsigned cast a signed char would make them negative and
  // so below 0x20.
  unsigned char u = static_cast<unsigned char>(c);
  if (u < 0x20) return false;
  return std::string_view(" .\"*+,/:;<=>?[\\]|").find(c) == std::string_view::npos;
}

// A long name's characters as they may appear in a short name: upper case,
// blanks dropped, + , ; = [ ] as "_".
std::string ShortNameText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '.') continue;
    if (std::string_view("+,;=[]").find(c) != std::string_view::npos) {
      out += '_';
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) continue;
    out += AnsiToUpper(c);
  }
  return out;
}

}  // namespace

bool IsShortName(std::string_view name) {
  if (name == "." || name == "..") return true;
  // Splitting at the first dot leaves a second one in the extension, where the character test
  // refuses it: "a.b.c" gives "b.c".
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  return std::all_of(base.begin(), base.end(), IsShortNameCharacter) &&
         std::all_of(ext.begin(), ext.end(), IsShortNameCharacter);
}

std::vector<std::string> AlternateNames(const std::vector<std::string> &names) {
  std::vector<std::string> result(names.size());
  std::set<std::string> taken;
  // Reserving the existing names first, in upper case, keeps a derived name from matching another
  // entry.
  for (const std::string &name : names) taken.insert(AnsiUpper(name));

  std::vector<size_t> order(names.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    int c = AnsiCompareNoCase(names[a], names[b]);
    // Names that differ only in case are ordered by their bytes, so the numbering does not depend
    // on the order of the input.
    return c != 0 ? c < 0 : names[a] < names[b];
  });

  for (size_t index : order) {
    const std::string &name = names[index];
    if (IsShortName(name)) continue;
    std::string_view trimmed(name);
    while (!trimmed.empty() && trimmed.front() == '.') trimmed.remove_prefix(1);
    // The last dot starts the extension. ".txt" has lost its dot by now, so it becomes "TXT~1"
    // with no extension.
    size_t dot = trimmed.rfind('.');
    std::string base = ShortNameText(trimmed.substr(0, dot));
    std::string ext = dot == std::string_view::npos ? std::string() : ShortNameText(trimmed.substr(dot + 1));
    if (ext.size() > 3) ext.resize(3);
    if (base.empty()) base = "_";
    for (unsigned n = 1;; ++n) {
      // The tail eats into the base to keep both within 8 characters: "Program Files.html" yields
      // "PROGRA~1.HTM", and from n = 10 at most five characters of the base remain.
      std::string tail = "~" + std::to_string(n);
      std::string candidate = base.substr(0, 8 - tail.size()) + tail;
      if (!ext.empty()) candidate += "." + ext;
      // The insert tests and reserves in one step; a candidate already taken moves on to the next
      // n.
      if (taken.insert(candidate).second) {
        result[index] = candidate;
        break;
      }
    }
  }
  return result;
}
