// Text streams: loading and inserting through a host reader, writing the text
// or the block through a host writer, character streams over a locked text,
// the temporary-position character walk, and the word and blank scans behind
// the word movements.
#include <algorithm>
#include <cstring>

#include "ide/editor/kernel/edit_kernel.h"

namespace edit_kernel {

namespace {

constexpr int32_t kStreamBuffer = 8192;

class HostReaderSource final : public ChunkSource {
 public:
  HostReaderSource(TextReader reader, void *user) : reader_(reader), user_(user) {}
  int32_t Read(char *buffer, int32_t max) override {
    // The reader takes an int16_t count, so a larger request is cut to 0x7FFF. A negative answer
    // becomes a kernel error, which LoadText and InsertStream turn into result 1.
    int16_t count = reader_(static_cast<int16_t>(std::min<int32_t>(max, 0x7FFF)), buffer, user_);
    if (count < 0) RaiseKernelError(kErrHostCallback);
    return count;
  }

 private:
  TextReader reader_;
  void *user_;
};

// The bytes of a line end in a stream.
std::string_view LineEndBytes(uint8_t endKind, bool keepLineEnds) {
  if (endKind == kEndNone) return {};
  // Without keepLineEnds the kinds are unified to CR LF, but a line with no end still gets none.
  if (!keepLineEnds) return "\r\n";
  switch (endKind) {
    case kEndCR: return "\r";
    case kEndLF: return "\n";
    case kEndLFCR: return "\n\r";
    default: return "\r\n";
  }
}

}  // namespace

bool EditKernel::InsertFromReader(bool replaceAll, TextReader reader, void *user, TextPos &start, TextPos &end,
                                  bool &truncated) {
  HostReaderSource source(reader, user);
  TextPos at = replaceAll ? TextPos{0, 1} : CursorOffset();
  bool ctrlZ = false;
  // Runs on success and on failure alike, because a reader that fails midway may already have
  // changed the document and the view has to follow.
  auto after = [&] {
    if (replaceAll) {
      View().MarkAll();
      return;
    }
    RepaintSpan({0, start, end});
    if (end.line > start.line) View().ShiftRows(start.line + 1, end.line - start.line);
    // end.column is a byte offset here, while the cursor holds a display column, so tabs before it
    // must be expanded.
    Cursor() = {static_cast<int16_t>(ColumnOfOffset(end.line, end.column)), end.line};
  };
  // The line limit is the instance's, which its host may have raised since
  // the last load.
  doc.SetMaxLineLength(maxLineLength);
  try {
    ctrlZ = doc.InsertFile(replaceAll, at, source, start, end, truncated);
  } catch (const KernelError &) {
    after();
    throw;
  }
  after();
  return ctrlZ;
}

uint8_t EditKernel::LoadText(TextReader reader, void *user) {
  ClearText();
  int failure = 0;
  bool truncated = false;
  try {
    TextPos start, end;
    endedWithCtrlZ = InsertFromReader(true, reader, user, start, end, truncated);
  } catch (const KernelError &error) {
    // Only these two failures are held back until the undo and modified state has been put in
    // order; others leave at once.
    if (error.code != kErrOutOfMemory && error.code != kErrHostCallback) throw;
    failure = error.code;
  }
  undo.Reset();
  // Both low bits are cleared for the fresh text. Truncation sets bit 0 again below, since the
  // text then differs from its source.
  modified &= ~3;
  options |= kOptBlockHidden;
  if (truncated) {
    Notify(kNotifyLineTooLong);
    modified |= 1;
  }
  if (failure) {
    MarkModified();
    changed = 1;
    if (failure == kErrOutOfMemory) RaiseKernelError(kErrOutOfMemory);
    return 1;
  }
  Cursor() = {1, 1};
  // Reached only by a complete load; either failure leaves before the cursor is set and tracking
  // starts.
  doc.StartTracking();
  return 0;
}

// A column block takes the input as a rectangle: each line read goes in at
// the cursor column of the next line down (lines added at the end where the
// text runs out), and the rectangle becomes the block.
void EditKernel::InsertColumns(TextReader reader, void *user, bool &truncated) {
  // The input is split into lines in a list of its own first, so that its rows can then be placed
  // one by one in the document.
  LineList input(storage, maxLineLength);
  HostReaderSource source(reader, user);
  TextPos start, end;
  int failure = 0;
  try {
    input.InsertFile(true, {0, 1}, source, start, end, truncated);
  } catch (const KernelError &error) {
    failure = error.code;  // what was read still goes in
  }
  TextPos corner = Cursor();
  int widest = 0;
  for (int32_t i = 0; i < input.LineCount(); ++i) {
    const std::string &text = input.Line(i + 1)->text;
    int32_t line = corner.line + i;
    if (line > doc.LineCount()) {
      int32_t missing = line - doc.LineCount();
      AppendEmptyLines(missing);
      if (undo.Recording()) undo.PushRecord(AddLinesUndoRecord{undo.StartRecord(kUndoAddLines), missing});
    }
    int remainder = 0;
    int offset = Columns(line).ColumnToOffset(corner.column, &remainder);
    // Spaces fill the gap when the corner lies inside a tab cell or past the line's end. For "ab"
    // and corner column 6 the offset is 2 and the remainder 3, so the text goes in at offset 5.
    if (remainder > 0) {
      InsertBytes({static_cast<int16_t>(offset), line}, ' ', remainder);
      offset += remainder;
    }
    // Counted before the length check, so a row that is refused as too long still widens the
    // block.
    widest = std::max(widest, static_cast<int>(text.size()));
    if (text.empty()) continue;
    if (TooLong(line, static_cast<int>(text.size()), static_cast<int>(text.size()))) {
      Notify(kNotifyLineTooLong);
      continue;
    }
    TextPos at{static_cast<int16_t>(offset), line};
    doc.InsertBytes(at, text.data(), static_cast<int32_t>(text.size()));
    View().MarkPosition(*this, {corner.column, line});
    if (undo.Recording())
      PushSavedSpan(at, {static_cast<int16_t>(offset + text.size()), line}, false, true);
  }
  int32_t rows = std::max<int32_t>(input.LineCount(), 1);
  // The end column is inclusive: a widest row of 5 at column 10 ends at 14. Empty input still
  // gives a block of one column and one row.
  SetBlockSpan({1, corner, {static_cast<int16_t>(corner.column + std::max(widest, 1) - 1), corner.line + rows - 1}});
  if (failure) RaiseKernelError(failure);
}

uint8_t EditKernel::InsertStream(TextReader reader, void *user) {
  if (!CursorLineEditable()) return kStatusProtected;
  changed = 1;
  MarkModified();
  RecordCursor();
  ApplyTypingBlockRule(false);
  PadToCursor();
  View().KeepCursorInWindow(*this);
  int remainder = 0;
  TextPos at = CursorOffset(&remainder);
  // Column blocks are left out here because InsertColumns pads each of its lines itself.
  if (remainder > 0 && LineExists(at.line) && blockType != kBlockColumn) InsertBytes(at, ' ', remainder);
  SetBlockHidden(true);
  RecordBlock();
  int16_t keepColumn = Cursor().column;
  // A line block goes in at the start of the cursor's line, whatever the cursor column, which is
  // restored after the insertion.
  if (blockType == kBlockLine) Cursor().column = 1;
  // Both start out equal, so a failure before any position is assigned leaves an empty range.
  TextPos start = CursorOffset(), end = start;
  bool truncated = false;
  int failure = 0;
  try {
    if (blockType == kBlockColumn) InsertColumns(reader, user, truncated);
    else InsertFromReader(false, reader, user, start, end, truncated);
  } catch (const KernelError &error) {
    if (error.code != kErrOutOfMemory && error.code != kErrHostCallback) throw;
    failure = error.code;
  }
  if (blockType == kBlockLine) Cursor().column = keepColumn;
  if (truncated) Notify(kNotifyLineTooLong);
  if (blockType != kBlockColumn) {
    if (failure == kErrOutOfMemory) {
      doc.DeleteRange(start, end);  // the part already inserted goes again
      RaiseKernelError(kErrOutOfMemory);
    }
    SetBlockSpan({0, start, end});
    // The comparison keeps an insertion that added nothing from leaving an undo record.
    if (undo.Recording() && ComparePositions(start, end) < 0) PushSavedSpan(start, end, false, true);
  } else if (failure == kErrOutOfMemory) {
    RaiseKernelError(kErrOutOfMemory);
  }
  View().Fix(*this);
  SetBlockHidden(false);
  if (!(options & kOptPersistentBlocks)) DropBlock();
  return failure ? 1 : 0;
}

// Collects output in one buffer and passes it to the writer in pieces of at most 8192 bytes, which
// fits its int16_t count. A writer failure sets a flag instead of returning, so control still
// reaches the Free at the end. The answer is 1 on failure, 0 otherwise.
uint8_t EditKernel::WriteRange(TextWriter writer, void *user, const BlockSpan &span, bool columnMode,
                               bool keepLineEnds, bool blockOnly) {
  auto *buffer = static_cast<char *>(storage.Allocate(kStreamBuffer));
  if (!buffer) RaiseKernelError(kErrOutOfMemory);
  int32_t used = 0;
  bool failed = false;
  auto flush = [&] {
    if (used > 0 && writer(static_cast<int16_t>(used), buffer, user) < 0) failed = true;
    used = 0;
  };
  if (columnMode) {
    for (int32_t line = span.start.line; line <= span.end.line && !failed && LineExists(line); ++line) {
      LineColumns columns = Columns(line);
      int from = columns.ColumnToOffset(span.start.column);
      // The end column belongs to the block, hence the + 1: columns 3 to 5 of "abcdef" give
      // offsets 2 and 5, so "cde". A line too short to reach the block contributes only its CR LF.
      int to = columns.ColumnToOffset(span.end.column + 1);
      std::string_view bytes = columns.text.substr(static_cast<size_t>(from), static_cast<size_t>(std::max(to - from, 0)));
      // Makes room for the whole row and its line end where possible; a row longer than the buffer
      // is broken up by the loop below.
      if (used + static_cast<int32_t>(bytes.size()) + 2 > kStreamBuffer) flush();
      for (size_t i = 0; i < bytes.size() && !failed; ++i) {
        if (used == kStreamBuffer) flush();
        buffer[used++] = bytes[i];
      }
      if (used + 2 > kStreamBuffer) flush();
      buffer[used++] = '\r';
      buffer[used++] = '\n';
    }
    if (!failed) flush();
  } else {
    CharStream stream{0, span.start.column, span.start.line, 0};
    while (!failed) {
      // The stream remembers where the last piece stopped, and 0 bytes means the range is
      // exhausted.
      used = ReadStream(stream, buffer, kStreamBuffer, span.end, keepLineEnds);
      if (used == 0) break;
      flush();
    }
    // A Ctrl-Z that ended the loaded input goes back out with the whole text, never with a block.
    // used is 0 here, since the loop above ended on an empty read.
    if (!failed && !blockOnly && endedWithCtrlZ) {
      buffer[used++] = static_cast<char>(kCtrlZ);
      flush();
    }
  }
  storage.Free(buffer, kStreamBuffer);
  return failed ? 1 : 0;
}

uint8_t EditKernel::WriteText(TextWriter writer, void *user, bool keepLineEnds) {
  // The end lies past the text, so the last line keeps its own line end.
  BlockSpan whole{0, {0, 1}, {0, doc.LineCount() + 1}};
  return WriteRange(writer, user, whole, false, keepLineEnds, false);
}

uint8_t EditKernel::WriteBlock(TextWriter writer, void *user, bool keepLineEnds) {
  if (!BlockMarked()) return 2;
  BlockSpan span = NormaliseEnd(GetBlockSpan());
  return WriteRange(writer, user, span, span.isColumn, keepLineEnds, true);
}

// Fills the buffer from the stream's position and leaves the stream ready for the next call. end
// is an exclusive byte offset; when its line lies outside the text, reading runs through the last
// line and its line end.
int32_t EditKernel::ReadStream(CharStream &stream, char *buffer, int32_t max, TextPos end, bool keepLineEnds) {
  int32_t count = 0;
  int32_t lines = doc.LineCount();
  bool endInText = end.line >= 1 && end.line <= lines;
  while (count < max && stream.line >= 1 && stream.line <= lines) {
    if (endInText && stream.line > end.line) break;
    const LineRecord *line = doc.Line(stream.line);
    int length = static_cast<int>(line->text.size());
    bool lastOfRange = endInText && stream.line == end.line;
    int stop = lastOfRange ? std::min<int>(end.column, length) : length;
    if (stream.offset < stop) {
      int take = std::min(stop - stream.offset, max - count);
      std::memcpy(buffer + count, line->text.data() + stream.offset, static_cast<size_t>(take));
      count += take;
      stream.offset = static_cast<int16_t>(stream.offset + take);
      // The buffer filled up inside the line, so the line end has to wait for the next call.
      if (stream.offset < stop) break;
    }
    // The range stops inside this line, so its line end is not part of it.
    if (lastOfRange) break;
    std::string_view lineEnd = LineEndBytes(line->endKind, keepLineEnds);
    // split says that the first byte of a two-byte line end has already been delivered, so only
    // the second is still due.
    size_t skip = stream.split ? 1 : 0;
    size_t rest = lineEnd.size() - std::min(skip, lineEnd.size());
    // With one byte of room left before a CR LF, the CR goes out now and split makes the next call
    // start with the LF.
    if (static_cast<int32_t>(rest) > max - count) {
      if (count == max) break;
      buffer[count++] = lineEnd[skip];
      stream.split = 1;
      break;
    }
    if (rest > 0) std::memcpy(buffer + count, lineEnd.data() + skip, rest);
    count += static_cast<int32_t>(rest);
    stream.split = 0;
    stream.offset = 0;
    ++stream.line;
  }
  stream.position += count;
  return count;
}

// Origin 0 counts from the start of the text and 1 from the current position; any other value goes
// to the end and ignores distance. Targets outside the text are held to its start or end.
void EditKernel::SeekStream(CharStream &stream, int32_t distance, int16_t origin) {
  int32_t lines = doc.LineCount();
  int64_t target = origin == 0 ? distance : origin == 1 ? int64_t{stream.position} + distance : INT64_MAX;
  if (target < 0) target = 0;
  if (target < stream.position || stream.line < 1 || stream.line > lines + 1) stream = {0, 0, 1, 0};
  // Walk from the start of the stream's line.
  int64_t at = int64_t{stream.position} - stream.offset - stream.split;
  int32_t line = stream.line;
  for (; line <= lines; ++line) {
    const LineRecord *record = doc.Line(line);
    int64_t length = static_cast<int64_t>(record->text.size());
    // Positions count each line's own end bytes, as ReadStream delivers them with keepLineEnds
    // set.
    int64_t total = length + static_cast<int64_t>(LineEndBytes(record->endKind, true).size());
    if (target < at + total) {
      int64_t inLine = target - at;
      stream.line = line;
      stream.offset = static_cast<int16_t>(std::min(inLine, length));
      // A target between the two bytes of a line end is expressed through split. For "abc" with CR
      // LF, 3 bytes in gives offset 3 and split 0, while 4 gives offset 3 and split 1.
      stream.split = inLine > length ? 1 : 0;
      stream.position = static_cast<int32_t>(target);
      return;
    }
    at += total;
  }
  stream = {static_cast<int32_t>(at), 0, lines + 1, 0};
}

// Walks the text one character per call, with the temporary start slot as its memory. Offsets just
// past the text stand for the line end, so "ab" yields a, b, CR, LF, whatever end the line really
// has. It answers 0 when the slot's line does not exist.
uint8_t EditKernel::NextTempChar() {
  TextPos at = doc.Get(kSlotTempStart);
  const LineRecord *line = doc.Line(at.line);
  if (!line) return 0;
  int length = static_cast<int>(line->text.size());
  if (at.column < length) {
    doc.Set(kSlotTempStart, {static_cast<int16_t>(at.column + 1), at.line});
    return static_cast<uint8_t>(line->text[static_cast<size_t>(at.column)]);
  }
  if (at.column == length) {
    doc.Set(kSlotTempStart, {static_cast<int16_t>(length + 1), at.line});
    return '\r';
  }
  if (at.column == length + 1) {
    bool last = doc.IsLastLine(at.line);
    // After the last line the slot rests at length + 2, an offset no case above matches, so
    // further calls keep answering 0.
    doc.Set(kSlotTempStart, last ? TextPos{static_cast<int16_t>(length + 2), at.line} : TextPos{0, at.line + 1});
    return '\n';
  }
  return 0;
}

void EditKernel::SkipMove(uint8_t mode) {
  // The low two bits choose 0 to 3 and bit 0x10 adds 4, so mode 0x12 gives kind 6. Bit 0x20 is
  // passed on separately as a flag.
  int kind = ((mode & 0x10) ? 4 : 0) + (mode & 0x3);
  View().MoveInLine(*this, kind, (mode & 0x20) != 0);
  View().Fix(*this);
}

}  // namespace edit_kernel
