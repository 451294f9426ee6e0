// Work-area designators read from values. The table layer answers which area
// an alias names and which driver slot holds an area's table; the forms of
// the designators are the language's and are read here.
#include "script/vm/work_area_argument.h"

#include "foundation/runtime_error.h"
#include "foundation/text_helpers.h"
#include "script/compiler/identifiers.h"
#include "script/vm/conversions.h"
#include "script/vm/value_stack.h"
#include "script/vm/work_area_names.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

constexpr int kAreaOutOfRange = 157;
constexpr int kNoSuchAlias = 178;
constexpr int kAreaNotInUse = 34;
constexpr size_t kLongestDesignator = 32;
constexpr int32_t kNoArea = -1;

// Raised unless the caller asked for -1 instead.
int32_t Fail(uint32_t flags, int error, const std::string &text) {
  // A raise may return instead of throwing, so the caller must still be ready for -1.
  if (!(flags & kAreaNoRaise)) RaiseErrorText(error, text.c_str());
  return kNoArea;
}

int32_t LetterArea(const std::string &text) {
  if (text.size() != 1) return kNoArea;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return letter >= 'A' && letter <= 'J' ? letter - 'A' : kNoArea;
}

// The area a number counted from 1 names; digits beyond any area stay
// beyond them.
int32_t AreaOfNumber(const char *digits) {
  const long n = std::strtol(digits, nullptr, 10);
  // Clamping to INT_MAX - 1 keeps the value past any area and lets Resolve add 1 for its message
  // without overflow. "0" gives -1.
  return n > INT_MAX ? INT_MAX - 1 : static_cast<int32_t>(n) - 1;
}

// The number after `prefix` when the rest is all digits, less one.
bool NumberedArea(const std::string &text, const char *prefix, int32_t &area) {
  // "_12" with prefix "_" gives area 11. The comparison is case-sensitive, so callers pass
  // upper-case text; `area` stays untouched on false.
  const std::string lead(prefix);
  if (text.compare(0, lead.size(), lead) != 0 || text.size() == lead.size() ||
      !IsAllDigits(text.c_str() + lead.size()))
    return false;
  area = AreaOfNumber(text.c_str() + lead.size());
  return true;
}

// The area a text names; `error` gets 178 when none does.
int32_t AreaOfText(const std::string &raw, int &error, std::string &shown) {
  // A bare letter wins over an alias of the same spelling. With spaces around it, as in " b ", the
  // alias lookup below comes first and the letter is only the fallback.
  if (const int32_t letter = LetterArea(raw); letter != kNoArea) return letter;
  size_t from = raw.find_first_not_of(' ');
  std::string text = from == std::string::npos ? std::string() : raw.substr(from, kLongestDesignator);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Kept before the upper-casing, so error 178 shows the name as it was written.
  shown = text;
  // "0" returns -1 with `error` still 0, which makes Resolve report 157 rather than 178.
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) return AreaOfNumber(text.c_str());
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Aliases are matched before the "_n" and "SQL_n" forms, so a table whose alias is "_3" is found
  // by that name.
  const uint16_t alias = WorkAreaNames().FindAreaByAlias(text);
  if (alias != kNoAliasArea) return alias;
  if (const int32_t letter = LetterArea(text); letter != kNoArea) return letter;
  int32_t area = kNoArea;
  if (NumberedArea(text, "_", area) || NumberedArea(text, "SQL_", area)) return area;
  error = kNoSuchAlias;
  return kNoArea;
}

int32_t Resolve(const CVar &cell, uint32_t flags) {
  const uint32_t kinds = CVar::Flags(cell);
  if (kinds & TF_BLANK) {
    NullSeen = 1;
    if (flags & kAreaBlankIsCurrent) return WorkAreaNames().CurrentWorkArea();
    return Fail(flags, cell.tag == TAG_BLANK_STRING ? kNoSuchAlias : kAreaOutOfRange, "");
  }
  int32_t area;
  // A cell flagged both numeric and character is read as text.
  if ((kinds & TF_NUMERIC) && !(kinds & TF_CHARACTER)) {
    area = ValueToInt32(cell) - 1;
  } else {
    int error = 0;
    std::string shown;
    area = AreaOfText(ValueToText(cell), error, shown);
    if (error) return Fail(flags, error, shown);
  }
  // 227 becomes area 226, the last one; 228 fails. Adding 1 puts the number back as the argument
  // gave it.
  if (area < 0 || area >= kWorkAreasPerSession) return Fail(flags, kAreaOutOfRange, std::to_string(area + 1));
  // Returning before the slot lookup lets an area without a table be a valid answer.
  if (flags & (kAreaNumber | kAreaNoSlot)) return area;
  const int16_t slot = WorkAreaNames().GetAreaSlot(static_cast<uint16_t>(area));
  if (slot < 0) return Fail(flags, kAreaNotInUse, std::to_string(area + 1));
  return slot;
}

}  // namespace

int32_t WorkAreaOfArgument(const CVar &cell, uint32_t flags) {
  const int32_t before = NullSeen;
  NullSeen = 0;
  // The destructor merges the earlier flag back in even when Resolve leaves by an exception.
  struct KeepNullSeen {
    int32_t before;
    ~KeepNullSeen() { NullSeen |= before; }
  } keep{before};
  return Resolve(cell, flags);
}

int IsNotWorkAreaAlias(const char *name, bool strict) {
  std::string text(name);
  if (LetterArea(text) != kNoArea) return 0;
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int32_t area = kNoArea;
  // "_1" to "_228" are reserved, while "_0" gives -1 and falls through to the last test.
  if ((NumberedArea(text, "_", area) || NumberedArea(text, "SQL_", area)) && area >= 0 && area <= kWorkAreasPerSession)
    return 0;
  return strict ? 1 : IsIdentifier(name);
}

int32_t ResolveWorkArea(uint32_t flags) {
  // The cell must be resolved before the drop, which releases what it holds. DropTop checks no
  // frame limit, so the argument must already be on the stack.
  const int32_t result = WorkAreaOfArgument(Top(), flags);
  DropTop();
  return result;
}
