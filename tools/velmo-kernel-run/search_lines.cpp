// Search lines of velmo-kernel-run scripts, turned into the kernel's search
// records.
#include "tools/velmo-kernel-run/search_lines.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "ide/editor/kernel/kernel_opcodes.h"
#include "ide/editor/kernel/search.h"

using namespace edit_kernel;

namespace velmo_kernel_run {

namespace {

// Turns one script line into the kernel's byte-coded commands and reports the outcome as text.
// IsSearchLine recognises a line by its first word, ParseSearchLine splits it into a SearchLine,
// and ScriptSearch::Run carries it out. The commands hold the addresses of search_ and found_,
// through which the kernel hands back the open search and whether there is a match. "again" and
// "replace" need a search left open by "search", while "count" and "replace-all" open and release
// their own.
const char *const kSearchVerbs[] = {"search", "again", "replace", "replace-all", "count", "release"};

// Leaves at just past the word. A quote also ends a word, so search"x" gives "search" with at on
// the quote. A blank line gives an empty word and at becomes npos, which later find calls accept
// as the end of the line.
std::string FirstWord(const std::string &line, size_t &at) {
  at = line.find_first_not_of(" \t\r");
  if (at == std::string::npos) return {};
  size_t end = line.find_first_of(" \t\r\"", at);
  if (end == std::string::npos) end = line.size();
  std::string word = line.substr(at, end - at);
  at = end;
  return word;
}

// Reads from at, skipping blanks, and leaves at just past the closing quote, so that a second call
// picks up the next string, as replace-all needs.
std::string QuotedString(const std::string &line, size_t &at) {
  at = line.find_first_not_of(" \t\r", at);
  if (at == std::string::npos || line[at] != '"') throw SearchLineError("a quoted string is missing");
  std::string text;
  for (++at; at < line.size() && line[at] != '"'; ++at) {
    // Steps from the backslash onto the quote, so the quote is added as text and the loop
    // condition never sees it as the end.
    if (line[at] == '\\' && at + 1 < line.size() && line[at + 1] == '"') ++at;
    text += line[at];
  }
  if (at >= line.size()) throw SearchLineError("unterminated string");
  ++at;
  return text;
}

// Whole text and forward are on from the start, so b and m clear a bit where the other letters set
// one. An empty word gives those defaults, and a dash is ignored: "-cb" means whole text,
// case-sensitive, backward.
uint16_t Flags(const std::string &word) {
  uint16_t options = kSearchOptWholeText | kSearchOptForward;
  for (char c : word) {
    switch (c) {
      case 'c': options |= kSearchOptCaseSensitive; break;
      case 'r': options |= kSearchOptRegExp; break;
      case 'w': options |= kSearchOptWholeWords; break;
      case 'b': options &= ~kSearchOptForward; break;
      case 'k': options |= kSearchOptFromCursor; break;
      case 'm': options &= ~kSearchOptWholeText; break;
      case '-': break;
      default: throw SearchLineError(std::string("unknown search flag ") + c + " (flags are c r w b k m)");
    }
  }
  return options;
}

// Appends the value's raw bytes in the machine's own order and size. For a pointer that is the
// address and not what it points to, so the target must stay alive and in place while the command
// runs.
template <typename T>
void PutOperand(std::vector<uint8_t> &bytes, T value) {
  auto *p = reinterpret_cast<const uint8_t *>(&value);
  bytes.insert(bytes.end(), p, p + sizeof value);
}

const char *SearchErrorText(uint8_t code) {
  switch (code) {
    case kSearchCursorOutsideBlock: return "the cursor is not inside the block";
    case kSearchNoBlock: return "no block is marked";
    case kSearchNothingToReplace: return "no match to replace";
    case kRegExpEmpty: return "an empty pattern";
    case kSearchPatternTooLong: return "the pattern is too long";
    case kRegExpTooManyGroups: return "more than 10 { } groups";
    case kRegExpUnmatchedParen: return "( and ) do not pair";
    case kRegExpUnmatchedBrace: return "{ and } do not pair";
    case kRegExpEmptyOperand: return "*, + or ? after something that can match nothing";
    case kRegExpNestedClosure: return "*, + or ? after another";
    case kRegExpBadRange: return "a [ ] range ends before it starts";
    case kRegExpUnmatchedBracket: return "[ without ]";
    case kRegExpNothingToRepeat: return "*, + or ? with nothing before it";
    case kRegExpTrailingBackslash: return "a \\ at the end of the pattern";
    case kStatusProtected: return "the line is protected";
    default: return "the pattern cannot be matched";
  }
}

const uint8_t kToolBracketPairs[] = {1, 0, 0, '(', 0, 0, ')', 1, 0, 0, '[', 0, 0, ']', 1, 0, 0, '{', 0, 0, '}'};

}  // namespace

// Compares the whole first word, so "searching" is not a search line. The arguments are not looked
// at here; ParseSearchLine throws when they are wrong.
bool IsSearchLine(const std::string &line) {
  size_t at = 0;
  std::string word = FirstWord(line, at);
  for (const char *verb : kSearchVerbs)
    if (word == verb) return true;
  return false;
}

// Does not check the verb itself. Call IsSearchLine first, because Run handles a verb it does not
// name as a count.
SearchLine ParseSearchLine(const std::string &line) {
  size_t at = 0;
  SearchLine parsed;
  parsed.verb = FirstWord(line, at);
  if (parsed.verb == "replace") {
    parsed.replacement = QuotedString(line, at);
  } else if (parsed.verb == "search" || parsed.verb == "replace-all" || parsed.verb == "count") {
    // Looks ahead without moving at, so when no flag word is there, QuotedString still starts
    // right after the verb.
    size_t next = line.find_first_not_of(" \t\r", at);
    std::string flags;
    if (next != std::string::npos && line[next] != '"') {
      size_t end = line.find_first_of(" \t\r\"", next);
      if (end == std::string::npos) end = line.size();
      flags = line.substr(next, end - next);
      at = end;
    }
    parsed.options = Flags(flags);
    parsed.pattern = QuotedString(line, at);
    if (parsed.verb == "replace-all") parsed.replacement = QuotedString(line, at);
  }
  if (line.find_first_not_of(" \t\r", at) != std::string::npos)
    throw SearchLineError("more after the " + parsed.verb + " line than it takes");
  return parsed;
}

// Closes the command bytes and runs them. The kernel writes a status into the buffer, and bytes[1]
// is the slot of the first command, so callers must begin with an opcode followed by a 0.
uint16_t ScriptSearch::Send(std::vector<uint8_t> &bytes, uint8_t &status) {
  bytes.push_back(kOpReturn);
  bytes.push_back(0);
  uint16_t result = api_->ExecuteKernelCommands(bytes.data(), view_);
  status = bytes[1];
  return result;
}

// Releases the earlier search first, since search_ can hold just one. The pattern is copied into
// pattern_ because the command carries its address, which has to outlast the caller's line. Both
// this and Again only ever set failed; Run clears it.
uint8_t ScriptSearch::Start(const SearchLine &line, uint16_t extra, bool &failed) {
  Release();
  pattern_ = line.pattern;
  std::vector<uint8_t> bytes{kOpSearchFirst, 0};
  PutOperand(bytes, static_cast<uint16_t>(line.options | extra));
  PutOperand(bytes, pattern_.c_str());
  PutOperand(bytes, &search_);
  PutOperand(bytes, &found_);
  uint8_t status = 0;
  if (Send(bytes, status) & (kResultOutOfMemory | kResultOtherError)) failed = true;
  if (status != 0) failed = true;
  return status;
}

uint8_t ScriptSearch::Again(bool &failed) {
  std::vector<uint8_t> bytes{kOpSearchAgain, 0};
  PutOperand(bytes, &search_);
  PutOperand(bytes, &found_);
  uint8_t status = 0;
  if (Send(bytes, status) & (kResultOutOfMemory | kResultOtherError)) failed = true;
  if (status != 0) failed = true;
  return status;
}

// Does nothing without an open search, so Start and the destructor can call it unconditionally.
// The command gets the address of search_, as this method does not reset the pointer itself.
void ScriptSearch::Release() {
  if (!search_) return;
  std::vector<uint8_t> bytes{kOpReleaseSearch, 0};
  PutOperand(bytes, &search_);
  bytes.push_back(kOpEndCommand);
  bytes.push_back(0);
  api_->ExecuteKernelCommands(bytes.data(), view_);
  found_ = 0;
}

std::string ScriptSearch::Shown() const {
  const EditKernel &kernel = KernelOf(*view_);
  return "found " + std::to_string(kernel.match.start.line) + ":" + std::to_string(kernel.match.start.column) + "-" +
         std::to_string(kernel.match.end.column);
}

std::string ScriptSearch::Run(const SearchLine &line, bool &failed) {
  failed = false;
  auto error = [](uint8_t code) { return "error " + std::to_string(code) + ": " + SearchErrorText(code); };
  if (line.verb == "release") {
    Release();
    return "search released";
  }
  if (line.verb == "search" || line.verb == "again") {
    if (line.verb == "again" && !search_) {
      failed = true;
      return "error: again without a search";
    }
    // A search that finds nothing is not a failure: "not found" comes back with status 0.
    uint8_t status = line.verb == "search" ? Start(line, 0, failed) : Again(failed);
    if (status != 0) return error(status);
    return found_ ? Shown() : "not found";
  }
  if (line.verb == "replace") {
    if (!search_) {
      failed = true;
      return "error: replace without a search";
    }
    std::vector<uint8_t> bytes{kOpReplace, 0};
    PutOperand(bytes, &search_);
    PutOperand(bytes, line.replacement.c_str());
    uint8_t status = 0;
    if (Send(bytes, status) & (kResultOutOfMemory | kResultOtherError)) failed = true;
    if (status != 0) {
      failed = true;
      return error(status);
    }
    return "replaced";
  }
  // count and replace-all: one batch search over every match.
  bool replacing = line.verb == "replace-all";
  // Start finds the first match, then each round counts the current one and asks for the next.
  // With three matches the third round clears found_, and the loop ends with count at 3.
  uint8_t status = Start(line, kSearchOptBatch, failed);
  long count = 0;
  std::vector<uint8_t> step;
  while (status == 0 && found_ && !failed) {
    ++count;
    step.clear();
    if (replacing) {
      step = {kOpReplace, 0};
      PutOperand(step, &search_);
      PutOperand(step, line.replacement.c_str());
    }
    step.push_back(kOpSearchAgain);
    step.push_back(0);
    PutOperand(step, &search_);
    PutOperand(step, &found_);
    uint16_t result = Send(step, status);
    if (result & (kResultOutOfMemory | kResultOtherError)) failed = true;
    // Send read the status of the first command only, which is the replacement when replacing. The
    // high byte of the result word takes its place here.
    status = static_cast<uint8_t>(result >> 8);
    if (status == kStatusProtected) status = 0;  // that match stays; the others are replaced
  }
  // Comes before the status test so that a failed batch is released too. If only an error flag
  // stopped the loop, the count so far is returned with failed set.
  Release();
  if (status != 0) {
    failed = true;
    return error(status);
  }
  return (replacing ? "replaced " : "matches ") + std::to_string(count);
}

// Stores a pointer to the static table, not a copy. The count has to change together with the
// table.
void InstallBracketPairs(EditKernel &kernel) {
  kernel.pairTable = kToolBracketPairs;
  kernel.pairCount = 3;
}

}  // namespace velmo_kernel_run
