// RegExp: the editor's own regular expressions. A pattern is compiled into
// a compact node program (a magic byte, then nodes of an opcode and a 16-bit
// next offset, literals and sets as NUL-terminated strings) sized exactly by
// a first parse, and run with backtracking over one line segment at a time.
// { } capture, ( ) group without capturing, a newline separates alternatives
// like "|"; \< \> mark word bounds, \c the cursor, \t \d \x give characters.
// Errors are thrown as RegExpError with the search's result codes.
#pragma once

#include <cstdint>

#include "ide/editor/kernel/kernel_types.h"

namespace edit_kernel {

// Codes a pattern or a match can end with (1 is an allocation failure).
enum RegExpErrorCode : int {
  kRegExpNoMemory = 1,
  kRegExpEmpty = 4,
  kRegExpTooBig = 5,
  kRegExpTooManyGroups = 6,
  kRegExpUnmatchedParen = 7,
  kRegExpUnmatchedBrace = 8,
  kRegExpEmptyOperand = 9,
  kRegExpNestedClosure = 10,
  kRegExpBadRange = 11,
  kRegExpUnmatchedBracket = 12,
  kRegExpNothingToRepeat = 13,
  kRegExpTrailingBackslash = 14,
  kRegExpOther = 15,
};

struct RegExpError {
  int code;
};

constexpr int kRegExpGroups = 11;  // 0 the whole match, 1-10 the { } groups
constexpr uint8_t kRegExpMagic = 156;
constexpr int kRegExpMaxProgram = 32766;

// Where the compiled program's memory comes from and goes back to.
struct RegExpMemory {
  void *(*allocate)(void *state, uint32_t bytes);
  void (*release)(void *state, void *block, uint32_t bytes);
  void *state;
};

class RegExp {
 public:
  // Characters compare through the host's upper-case operation when not
  // case-sensitive; word characters are the host's and "_".
  RegExp(HostCharMap toUpper, HostCharMap isWordChar);
  ~RegExp() { FreeProgram(); }
  RegExp(const RegExp &) = delete;
  RegExp &operator=(const RegExp &) = delete;

  // Replaces any earlier program. A pattern without case sensitivity must
  // have been upper-cased by the caller (Search does so).
  void Compile(const char *pattern, bool caseSensitive, const RegExpMemory &memory);
  void FreeProgram();
  bool HasProgram() const { return program_ != nullptr; }

  // Whether the program matches somewhere in [segmentStart, segmentStart +
  // length); "^" means lineStart. On a match the group and cursor pointers
  // are set (group 0 is the whole match).
  bool Execute(const char *lineStart, const char *segmentStart, int32_t length);

  const char *groupStart[kRegExpGroups] = {};
  const char *groupEnd[kRegExpGroups] = {};
  const char *cursorMark = nullptr;

  // The program's bytes, from the magic byte (for tests of its layout).
  const uint8_t *Program() const { return program_; }
  uint32_t ProgramSize() const { return programSize_; }

 private:
  bool TryAt(const char *position);
  bool Run(const uint8_t *node);
  bool RunBranches(const uint8_t *node);
  bool RunClosure(const uint8_t *node, const uint8_t *next);
  int32_t Repeat(const uint8_t *node);
  bool InSet(const uint8_t *set, char c) const;
  bool Same(char text, char pattern) const { return Fold(text) == static_cast<uint8_t>(pattern); }
  uint8_t Fold(char c) const {
    return caseSensitive_ ? static_cast<uint8_t>(c) : upper_[static_cast<uint8_t>(c)];
  }
  bool IsWord(char c) const { return word_[static_cast<uint8_t>(c)]; }
  // The search helpers: the first place in [from, end) holding c, and
  // whether text holds the (folded) pattern's length bytes; both compare
  // upper-cased unless case-sensitive. Lines may hold NUL bytes, so neither
  // stops at one.
  const char *FindChar(const char *from, const char *end, uint8_t c) const;
  bool CompareText(const char *pattern, const char *text, int32_t length) const;
  bool HasRequired(const char *from, const char *end) const;

  uint8_t upper_[256];
  bool word_[256];
  RegExpMemory memory_{};
  uint8_t *program_ = nullptr;
  uint32_t programSize_ = 0;
  bool caseSensitive_ = true;

  // What the program's start tells about every match.
  int firstChar_ = -1;        // the byte every match begins with, or -1
  bool anchored_ = false;     // the pattern begins with "^"
  const char *required_ = nullptr;  // a literal every match contains
  int32_t requiredLength_ = 0;

  // State of one Execute.
  const char *lineStart_ = nullptr;
  const char *end_ = nullptr;
  const char *input_ = nullptr;
  int depth_ = 0;
  int64_t steps_ = 0;
};

}  // namespace edit_kernel
