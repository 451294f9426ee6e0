/*
 * Prints the values of one list command as segments. Each value goes out once straight away from a
 * segment on the stack. A text runs to its end in that first call, so only memos with lines left
 * are copied to the heap and queued. The queue is then walked in passes, one output line per pass
 * and one line per memo, until it is empty. Within a line, fetching and consuming work as a pair:
 * the output routine reports how many bytes it took, and that many are dropped before the next
 * fetch.
 */
#include "reports/print_segments.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <string>

#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/value_text.h"
#include "foundation/var.h"
#include "reports/output_text.h"
#include "reports/print_state.h"
#include "script/vm/memo_line_readers.h"

namespace {

constexpr int32_t kSegmentBufferRead = 512;
constexpr size_t kSegmentBufferSize = kSegmentBufferRead + 1;
constexpr char kSoftReturnLead = static_cast<char>(0x8D);

using SegmentList = std::list<std::unique_ptr<CPrintSegment>>;

// The memo readers are the command's own: none stays open after it, also
// when printing fails.
class CSegmentMemoScope {
 public:
  CSegmentMemoScope() : m_readers(InstalledMemoLineReaders()) { Forget(); }
  ~CSegmentMemoScope() { Forget(); }
  IMemoLineReaders *Readers() const { return m_readers; }

 private:
  void Forget() {
    if (m_readers) m_readers->ForgetReaders();
  }
  IMemoLineReaders *m_readers;
};

// A value's segment: a text of its own, a memo reader, or its display text.
// Returns false when the value has no text to print.
bool AddPrintItem(SegmentList &pending, const CVar &value, IMemoLineReaders *memos) {
  CPrintSegment segment;
  std::string display;
  const uint32_t flags = CVar::Flags(value);
  // A value that is not a memo field, a run without installed readers and a negative result from
  // OpenReader all lead to the display text below.
  const int reader = memos && (flags & TF_FIELD) && (flags & TF_MEMO) ? memos->OpenReader(value) : -1;
  if (reader >= 0) {
    segment.memoReader = reader;
    segment.memos = memos;
    segment.isMemo = segment.fixedColumn = true;
    segment.length = memos->Length(reader);
    segment.width = GetRuntimeSettings().memoWidth;
  } else {
    display = FormatValueToText(value, false);
    segment.text = display.data();
    segment.length = static_cast<int32_t>(display.size());
  }
  if (segment.length == 0) return false;  // an empty memo's reader goes with the command's
  segment.column = ThePrintState().column;
  // An unfinished memo hands its reader to the heap copy, so the destructor of the local segment
  // does not close it at the return while lines are still to be printed.
  if (!PrintSegmentLine(segment)) pending.emplace_back(segment.CopyToHeap());
  return true;
}

void FinishSegments(SegmentList &pending) {
  while (!pending.empty()) {
    OutputLineBreaks(0);
    // Erasing a finished segment closes its reader through the destructor; the others keep their
    // order and get their next line in the next pass.
    for (auto at = pending.begin(); at != pending.end();) at = PrintSegmentLine(**at) ? pending.erase(at) : ++at;
  }
}

}  // namespace

CPrintSegment::~CPrintSegment() {
  if (isMemo && memos && memoReader >= 0) memos->CloseReader(memoReader);
  if (ownsText) delete[] text;
  delete[] buffer;
}

CPrintSegment *CPrintSegment::CopyToHeap() {
  auto copy = std::make_unique<CPrintSegment>();
  copy->column = column;
  copy->width = width;
  copy->attributes = attributes;
  copy->length = length;
  copy->position = position;
  copy->fixedColumn = fixedColumn;
  copy->isMemo = isMemo;
  copy->memoReadPosition = memoReadPosition;
  if (isMemo) {
    copy->memos = memos;
    copy->memoReader = memoReader;
    memoReader = -1;  // the copy closes it
    // The buffer has its full size even when nothing is left over, since later reads append behind
    // bufferFill.
    copy->buffer = new char[kSegmentBufferSize];
    if (bufferFill) std::memcpy(copy->buffer, buffer, bufferFill);
    copy->bufferFill = bufferFill;
  } else {
    char *owned = new char[static_cast<size_t>(length)];
    std::memcpy(owned, text, static_cast<size_t>(length));
    copy->text = owned;
    copy->ownsText = true;
  }
  return copy.release();
}

void FetchSegmentText(CPrintSegment &segment, const char *&text, int32_t &length) {
  if (!segment.isMemo) {
    text = segment.text + segment.position;
    length = segment.length - segment.position;
    return;
  }
  if (!segment.buffer) segment.buffer = new char[kSegmentBufferSize];
  const int32_t left = segment.length - segment.memoReadPosition;
  const int32_t want = std::min(kSegmentBufferRead - segment.bufferFill, left);
  char *at = segment.buffer + segment.bufferFill;
  int32_t read = want > 0 ? static_cast<int32_t>(segment.memos->ReadBytes(
                                segment.memoReader, static_cast<uint32_t>(segment.memoReadPosition), at,
                                static_cast<uint32_t>(want)))
                          : 0;
  // Shortening the length also lets the finish test in ConsumeSegmentText come true.
  if (read < want) segment.length = segment.memoReadPosition + read;  // the memo ended early
  // With "ab" and 0x8D read from a longer memo, taken is 2: the read position moves on by 2, and
  // the next fetch reads the 0x8D again together with what follows it.
  int32_t taken = read;
  // A soft return's lead byte at the end waits for its line feed.
  if (read > 0 && at[read - 1] == kSoftReturnLead && segment.memoReadPosition + read < segment.length) --taken;
  // Kept bytes move down over the removed pairs in place: "a", 0x8D, line feed and "b" leave kept
  // at 2 while taken is 4.
  int32_t kept = 0;
  for (int32_t i = 0; i < taken; ++i) {
    if (at[i] == kSoftReturnLead && i + 1 < taken && at[i + 1] == '\n') {
      ++i;
      continue;
    }
    at[kept++] = at[i];
  }
  segment.memoReadPosition += taken;
  segment.bufferFill = static_cast<uint16_t>(segment.bufferFill + kept);
  text = segment.buffer;
  length = segment.bufferFill;
}

bool ConsumeSegmentText(CPrintSegment &segment, int32_t count) {
  if (!segment.isMemo) {
    segment.position += count;
    return segment.position >= segment.length;
  }
  count = std::min<int32_t>(count, segment.bufferFill);
  std::memmove(segment.buffer, segment.buffer + count, segment.bufferFill - count);
  segment.bufferFill = static_cast<uint16_t>(segment.bufferFill - count);
  segment.position += count;
  return segment.memoReadPosition >= segment.length && segment.bufferFill == 0;
}

bool PrintSegmentLine(CPrintSegment &segment) {
  for (;;) {
    const char *text = nullptr;
    int32_t length = 0;
    FetchSegmentText(segment, text, length);
    OutputGoToColumn(segment.column, 0);
    bool lineEnded = false;
    int32_t consumed = 0;
    if (segment.width < 0) {
      consumed = static_cast<int32_t>(
          OutputTextToLineEnd(text, kOutputExpandTabs, static_cast<size_t>(length), &segment.attributes, lineEnded));
    } else {
      // A fixed-column segment has its whole width on each line. Otherwise the right edge stands
      // at column plus width, and what is already written counts against it: column 10, width 20
      // and the output at 14 leave 16.
      long double available =
          segment.fixedColumn ? segment.width : segment.column + segment.width - ThePrintState().column;
      if (available < 0) available = 0;
      SegmentRequest request;
      request.width = available;
      request.flags = kOutputExpandTabs;
      request.attributes = segment.attributes;
      request.text = text;
      // The request's length has 16 bits; a longer text goes out over several turns of the loop.
      request.length = static_cast<uint16_t>(std::min<int32_t>(length, UINT16_MAX));
      request.breakWords = 1;
      consumed = OutputSegment(request);
      // Padding to the full width leaves the output column at the block's right edge, where
      // AddPrintItem starts the next item.
      if (segment.fixedColumn) OutputGoToColumn(segment.column + available, 0);
    }
    const bool finished = ConsumeSegmentText(segment, consumed);
    // A fixed-column segment stops after one line so that its neighbours can print beside it; any
    // other goes on until its text is used up.
    if (segment.fixedColumn || finished) {
      if (lineEnded) OutputLineBreaks(0);
      return finished;
    }
    OutputLineBreaks(0);
  }
}

void PrintList(bool newLineFirst, const CVar *values, int count) {
  if (newLineFirst) OutputLineBreaks(0);
  CSegmentMemoScope memos;
  SegmentList pending;  // goes first, closing its readers while the scope holds them
  for (int i = 0; i < count; ++i)
    if (AddPrintItem(pending, values[i], memos.Readers()) && i < count - 1 && GetRuntimeSettings().spaceBetweenItems)
      OutputText(" ", 0);
  FinishSegments(pending);
}
