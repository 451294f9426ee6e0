// Search: a regular expression that also knows the stretch of the document it
// scans, the direction, where its last match was and how replacing it went.
// The host keeps a pointer to it from SearchFirst to ReleaseSearch. One
// allocation holds the object and, after it, the prepared pattern.
#pragma once

#include <cstdint>
#include <string>

#include "ide/editor/kernel/reg_exp.h"

namespace edit_kernel {

class EditKernel;

// The options word given with a search.
enum SearchOptionBits : uint16_t {
  kSearchOptWholeText = 0x01,      // else only the marked block
  kSearchOptFromCursor = 0x02,     // else from the start (or end) of the range
  kSearchOptForward = 0x04,
  kSearchOptCaseSensitive = 0x08,
  kSearchOptWholeWords = 0x10,
  kSearchOptRegExp = 0x20,         // else plain text
  kSearchOptBatch = 0x40,          // replace-all: no highlight or repaint per match
};

// Results of starting a search besides the pattern errors of RegExp.
enum SearchResult : uint8_t {
  kSearchOk = 0,
  kSearchCursorOutsideBlock = 1,
  kSearchNoBlock = 2,
  kSearchNothingToReplace = 3,
  kSearchPatternTooLong = 5,
};

class Search : public RegExp {
 public:
  Search(EditKernel &kernel, uint16_t options, int32_t patternLimit);

  // The pattern as the matcher takes it: whole words bracketed, plain text
  // escaped, upper-cased without case sensitivity. False when it does not
  // fit the pattern buffer.
  bool Prepare(const char *text);
  void CompilePrepared();  // throws RegExpError
  // Finds the next match from the scan position; false when none is left.
  bool Scan();

  bool Forward() const { return (options & kSearchOptForward) != 0; }
  bool Batch() const { return (options & kSearchOptBatch) != 0; }
  int32_t LastLine();
  int32_t FirstLine() const { return whole ? 1 : rangeStart.line; }

  EditKernel &kernel;
  uint16_t options;
  char *pattern;  // the buffer after the object
  int32_t patternLimit;

  // The range: the whole text (to its current end), a column block (lines
  // and display columns, both inclusive) or a stream block (byte positions,
  // the end exclusive).
  bool whole = true;
  bool columnMode = false;
  int16_t firstColumn = 1, lastColumn = 1;
  TextPos rangeStart, rangeEnd;

  // The scan position: forward the next scan starts at byte from of line
  // (-1: the segment's start), backward it ends at byte to (-1: the
  // segment's end). No empty match is taken at noEmptyAt, so a pattern that
  // matches nothing moves on instead of finding the same place again.
  int32_t line = 0;
  int32_t from = -1, to = -1;
  int32_t noEmptyAt = -1;

  // The last match, as byte offsets in its line (-1: a group that did not
  // match, or no cursor mark).
  bool found = false;
  int32_t matchLine = 0;
  int32_t groupFrom[kRegExpGroups] = {};
  int32_t groupTo[kRegExpGroups] = {};
  int32_t cursorAt = -1;

  // Replacing.
  bool firstReplacement = true;
  bool replaced = false;
  int32_t storedStart = 0, storedEnd = 0;  // TempLines markers of the stored replacement
  std::string storedText;
  int32_t sharedStart = 0, sharedEnd = 0;  // TempLines markers of the first deleted match
  int32_t touchedFirst = 0, touchedLast = 0;
  int32_t lineChange = 0;

 private:
  void Segment(int32_t at, int32_t &start, int32_t &end);
  void TakeMatch(int32_t at, const char *text);
  bool ScanForward();
  bool ScanBackward();
};

}  // namespace edit_kernel
