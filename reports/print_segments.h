// The "?" and "??" lists: each value becomes a print segment (its text, the
// column it starts in and the width it may use per line) printed one line at
// a time through the routing. Texts and formatted values print whole, line
// end by line end, each line starting in the value's column; memo fields
// print one line per output line wrapped at the memo width, so that several
// memos in one list come out side by side.
#pragma once

#include <cstdint>

#include "reports/print_driver.h"

struct CVar;
class IMemoLineReaders;

class CPrintSegment {
 public:
  CPrintSegment() = default;
  CPrintSegment(const CPrintSegment &) = delete;
  CPrintSegment &operator=(const CPrintSegment &) = delete;
  // Closes the memo reader of a memo segment, frees the owned text of any
  // other.
  ~CPrintSegment();

  // A heap copy that owns its text (or, for a memo, a buffer of the memo
  // text read but not printed yet) and takes over the memo reader.
  CPrintSegment *CopyToHeap();

  long double column = 0;
  long double width = -1;  // -1: up to each line end
  TextAttributes attributes;
  const char *text = nullptr;
  int32_t memoReader = -1;
  int32_t position = 0;
  int32_t length = 0;
  bool fixedColumn = false;
  bool isMemo = false;
  int32_t memoReadPosition = 0;
  char *buffer = nullptr;  // 513 bytes once a memo is read
  uint16_t bufferFill = 0;
  bool ownsText = false;
  IMemoLineReaders *memos = nullptr;
};

// Prints the values; with `newLineFirst` ("?") the current line ends first.
// An error while printing drops the pending segments and the memo readers
// and passes on.
void PrintList(bool newLineFirst, const CVar *values, int count);

// One line of a segment (all of a text's lines but the last line end's
// continuation); true when the segment is finished.
bool PrintSegmentLine(CPrintSegment &segment);
// The unprinted text of a segment: a memo reads on into its buffer, with
// soft returns taken out.
void FetchSegmentText(CPrintSegment &segment, const char *&text, int32_t &length);
// True when the segment is finished.
bool ConsumeSegmentText(CPrintSegment &segment, int32_t count);
