// Searching the document: preparing the pattern, the range a search covers,
// scanning it a line segment at a time in either direction, showing each
// match as the kernel's match highlight, and matching host strings.
#include "ide/editor/kernel/search.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/kernel_opcodes.h"

namespace edit_kernel {

namespace {

// The matcher's memory callbacks. The state is the kernel's storage, passed in by CompilePrepared,
// so a compiled program is allocated from the same storage as its Search.
void *SearchProgramAllocate(void *state, uint32_t bytes) { return static_cast<Storage *>(state)->Allocate(bytes); }
void SearchProgramFree(void *state, void *block, uint32_t bytes) { static_cast<Storage *>(state)->Free(block, bytes); }

// Plain text gets a backslash before each character the pattern syntax
// gives a meaning (a newline too: it would separate alternatives).
bool IsPatternSyntax(char c) { return c == '\n' || std::strchr("$()*+.?[\\]^{|}", c) != nullptr; }

// The pattern text sits directly behind the Search object in one block. NewSearch and FreeSearch
// must both take the size from here, as the storage wants the same byte count back.
uint32_t SearchBlockBytes(int32_t patternLimit) {
  return static_cast<uint32_t>(sizeof(Search)) + static_cast<uint32_t>(patternLimit);
}

}  // namespace

// Works only in a block from NewSearch, because pattern points just past the object. Writing the
// terminator needs a limit of at least 1, which NewSearch ensures.
Search::Search(EditKernel &owner, uint16_t searchOptions, int32_t limit)
    : RegExp(owner.instance->toUpper, owner.instance->isWordChar),
      kernel(owner),
      options(searchOptions),
      pattern(reinterpret_cast<char *>(this + 1)),
      patternLimit(limit) {
  pattern[0] = 0;
}

// Turns the host's text into matcher syntax in three steps: word anchors, backslashes for plain
// text, then upper case unless case matters. Whole words with "a.b" as plain text gives
// "\<A\.B\>". A null text counts as empty. The result is false when the pattern and its terminator
// don't fit the limit, and the stored pattern is then unchanged.
bool Search::Prepare(const char *text) {
  std::string prepared;
  bool words = (options & kSearchOptWholeWords) != 0;
  if (words) prepared = "\\<";
  for (const char *p = text ? text : ""; *p; ++p) {
    if (!(options & kSearchOptRegExp) && IsPatternSyntax(*p)) prepared += '\\';
    prepared += *p;
  }
  if (words) prepared += "\\>";
  // One byte is kept for the terminator: a limit of 10 takes at most 9 characters, with the added
  // backslashes and anchors counted.
  if (static_cast<int32_t>(prepared.size()) >= patternLimit) return false;
  if (!(options & kSearchOptCaseSensitive)) {
    // The letter of an escape that names a cursor, a tab or a character
    // code keeps its case; everything else is compared upper-cased.
    for (size_t i = 0; i < prepared.size(); ++i) {
      // A backslash and the character after it are taken as a pair. Plain "\d" has become "\\d" by
      // now: the two backslashes form the pair, and the d is an ordinary letter that is
      // upper-cased.
      if (prepared[i] == '\\' && i + 1 < prepared.size()) {
        char escaped = prepared[++i];
        if (std::strchr("cdtx", escaped) == nullptr)
          prepared[i] = static_cast<char>(kernel.instance->toUpper(static_cast<unsigned char>(escaped)));
        continue;
      }
      prepared[i] = static_cast<char>(kernel.instance->toUpper(static_cast<unsigned char>(prepared[i])));
    }
  }
  std::memcpy(pattern, prepared.c_str(), prepared.size() + 1);
  return true;
}

// Needs a successful Prepare first. A bad pattern or a lack of memory leaves here as a
// RegExpError, which the callers turn into a status or a kernel error.
void Search::CompilePrepared() {
  Compile(pattern, (options & kSearchOptCaseSensitive) != 0,
          RegExpMemory{&SearchProgramAllocate, &SearchProgramFree, &kernel.storage});
}

// The text may have lost lines since the range was taken (the host edits
// between searches): the range never reaches past the text's end.
int32_t Search::LastLine() { return whole ? kernel.doc.LineCount() : std::min(rangeEnd.line, kernel.doc.LineCount()); }

// The byte range of a line that lies inside the search's range.
void Search::Segment(int32_t at, int32_t &start, int32_t &end) {
  auto length = static_cast<int32_t>(kernel.doc.Line(at)->text.size());
  if (columnMode) {
    // The same columns can lie at different bytes on different lines, so they are converted line
    // by line. lastColumn belongs to the block, hence the + 1 for an end that is exclusive.
    LineColumns columns = kernel.Columns(at);
    start = columns.ColumnToOffset(firstColumn);
    end = columns.ColumnToOffset(lastColumn + 1);
  } else {
    start = !whole && at == rangeStart.line ? rangeStart.column : 0;
    end = !whole && at == rangeEnd.line ? rangeEnd.column : length;
  }
  // A line may be shorter than the range says, because the block's columns lie past its end or the
  // text was edited since. Both ends are kept inside the text.
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
}

// Keeps the match as byte offsets, with -1 for a group that took no part, because the matcher's
// pointers lose their meaning once the line's text changes. It also sets where the next Scan
// resumes: after bytes 4 to 7 match, a forward search goes on from 7 and a backward one ends at 4.
void Search::TakeMatch(int32_t at, const char *text) {
  found = true;
  matchLine = at;
  for (int i = 0; i < kRegExpGroups; ++i) {
    bool took = groupStart[i] && groupEnd[i];
    groupFrom[i] = took ? static_cast<int32_t>(groupStart[i] - text) : -1;
    groupTo[i] = took ? static_cast<int32_t>(groupEnd[i] - text) : -1;
  }
  cursorAt = cursorMark ? static_cast<int32_t>(cursorMark - text) : -1;
  line = at;
  if (Forward()) {
    from = groupTo[0];
    noEmptyAt = groupTo[0];
  } else {
    to = groupFrom[0];
    noEmptyAt = groupFrom[0];
  }
}

bool Search::Scan() {
  found = false;
  return Forward() ? ScanForward() : ScanBackward();
}

bool Search::ScanForward() {
  // The resume offset and the barred empty match belong to the line they were found on, so both
  // are cleared when the scan moves to the next line.
  for (; line >= 1 && line <= LastLine(); ++line, from = -1, noEmptyAt = -1) {
    int32_t start = 0, end = 0;
    Segment(line, start, end);
    if (from >= 0) start = std::max(start, from);
    const char *text = kernel.doc.Line(line)->text.data();
    // The matcher gets the line's start as well as the place to begin, so it can tell a start in
    // mid-line from the real line start.
    while (start <= end && Execute(text, text + start, end - start)) {
      auto matchFrom = static_cast<int32_t>(groupStart[0] - text);
      // An empty match where the last match ended would be found again on each call without moving
      // on. It is skipped by starting one byte later, while a non-empty match at that place still
      // counts.
      if (matchFrom == noEmptyAt && groupEnd[0] == groupStart[0]) {
        start = matchFrom + 1;
        continue;
      }
      TakeMatch(line, text);
      return true;
    }
  }
  return false;
}

// Backward the last match of a segment wins: after each match the matcher
// starts again one byte after that match's start.
bool Search::ScanBackward() {
  for (; line >= FirstLine() && line >= 1; --line, to = -1, noEmptyAt = -1) {
    // The text may have shrunk below the saved line, so the scan steps down until it reaches a
    // line that exists.
    if (line > LastLine()) continue;
    int32_t start = 0, end = 0;
    Segment(line, start, end);
    // A further match must end at or before the start of the previous one. Searching "aaaa"
    // backward for "aa" finds bytes 2 to 4, then limits the end to 2 and finds 0 to 2. With no
    // bytes left before the limit, the scan goes to the line above.
    if (to >= 0) {
      if (to <= start) continue;
      end = std::min(end, to);
    }
    if (end < start) continue;
    const char *text = kernel.doc.Line(line)->text.data();
    // Holds the group starts, then the group ends, then the cursor mark. The loop runs until the
    // matcher fails or the segment ends, and later attempts overwrite the matcher's own fields, so
    // the best match is saved here and copied back for TakeMatch.
    const char *best[kRegExpGroups * 2 + 1] = {};
    for (int32_t at = start; at <= end && Execute(text, text + at, end - at);) {
      auto matchFrom = static_cast<int32_t>(groupStart[0] - text);
      if (!(matchFrom == noEmptyAt && groupEnd[0] == groupStart[0])) {
        std::copy(groupStart, groupStart + kRegExpGroups, best);
        std::copy(groupEnd, groupEnd + kRegExpGroups, best + kRegExpGroups);
        best[kRegExpGroups * 2] = cursorMark;
      }
      at = matchFrom + 1;
    }
    if (best[0]) {
      std::copy(best, best + kRegExpGroups, groupStart);
      std::copy(best + kRegExpGroups, best + kRegExpGroups * 2, groupEnd);
      cursorMark = best[kRegExpGroups * 2];
      TakeMatch(line, text);
      return true;
    }
  }
  return false;
}

Search *EditKernel::NewSearch(uint16_t searchOptions) {
  // The pattern may be as long as a line. The limit is stored in the object, so a later change of
  // maxLineLength doesn't disturb the size that FreeSearch works out.
  int32_t limit = std::max<int32_t>(maxLineLength, 1);
  void *block = storage.Allocate(SearchBlockBytes(limit));
  if (!block) RaiseKernelError(kErrOutOfMemory);
  return new (block) Search(*this, searchOptions, limit);
}

void EditKernel::FreeSearch(Search *search) {
  // The size is worked out before the destructor runs, because patternLimit is part of the object
  // being destroyed.
  uint32_t bytes = SearchBlockBytes(search->patternLimit);
  search->~Search();
  storage.Free(search, bytes);
}

// Checks the block and the cursor before it allocates anything, so those refusals leave the host's
// pointer and the shown match as they were. Without kSearchOptWholeText a marked block is
// required. The first match is found through SearchAgain, so first and later searches share one
// path.
uint8_t EditKernel::StartSearch(const char *text, uint16_t searchOptions, Search *&search, uint8_t &found) {
  found = 0;
  bool whole = (searchOptions & kSearchOptWholeText) != 0;
  bool forward = (searchOptions & kSearchOptForward) != 0;
  BlockSpan block;
  if (!whole) {
    if (!BlockMarked()) return kSearchNoBlock;
    block = NormaliseEnd(GetBlockSpan());
    if (searchOptions & kSearchOptFromCursor) {
      TextPos cursor = Cursor();
      bool inside;
      if (!LineExists(cursor.line)) {
        inside = false;
      } else if (block.isColumn) {
        inside = cursor.line >= block.start.line && cursor.line <= block.end.line &&
                 cursor.column >= block.start.column && cursor.column <= block.end.column;
      } else {
        TextPos at = CursorOffset();
        int toEnd = ComparePositions(at, block.end);
        // A cursor exactly at the block's end counts as inside only for the non-inclusive block
        // type.
        inside = ComparePositions(at, block.start) >= 0 && (toEnd < 0 || (toEnd == 0 && blockType == kBlockNonInclusive));
      }
      if (!inside) return kSearchCursorOutsideBlock;
    }
  }

  Search *made = NewSearch(searchOptions);
  if (!made->Prepare(text)) {
    FreeSearch(made);
    return kSearchPatternTooLong;
  }
  // From here the host's pointer holds the search, even if compiling fails below, and
  // ReleaseSearch is what frees it. A search already held in the pointer must be released before
  // this call, since the pointer is overwritten.
  search = made;
  ClearMatch();

  if (!whole) {
    made->whole = false;
    made->columnMode = block.isColumn != 0;
    made->rangeStart = block.start;
    made->rangeEnd = block.end;
    if (block.isColumn) {
      // The corners of a column block can be in either order, so the smaller column becomes the
      // first. Segment uses these two fields in column mode, not the columns of the range's ends.
      made->firstColumn = std::min(block.start.column, block.end.column);
      made->lastColumn = std::max(block.start.column, block.end.column);
      made->rangeStart.column = 0;
      made->rangeEnd.column = 0;
    }
    // The block's span has been copied into the search by now, so dropping the marked block
    // doesn't change what is searched.
    if (!(options & kOptPersistentBlocks)) DropBlock();
  }
  if (searchOptions & kSearchOptFromCursor) {
    made->line = Cursor().line;
    int remainder = 0;
    TextPos at = CursorOffset(&remainder);
    if (forward) {
      // A remainder means that the cursor stands partway through a character that covers several
      // columns, so the search starts at the next byte. Past the line's end there is no byte to
      // step over.
      made->from = at.column + (remainder > 0 && LineExists(at.line) &&
                                static_cast<size_t>(at.column) < doc.Line(at.line)->text.size() ? 1 : 0);
    } else {
      // In a column block the cursor's own column still belongs to the searched part, so the end
      // is taken one column further on. Otherwise the search ends at the cursor's byte.
      made->to = made->columnMode && LineExists(at.line) ? Columns(at.line).ColumnToOffset(Cursor().column + 1)
                                                         : at.column;
    }
  } else {
    made->line = forward ? made->FirstLine() : made->LastLine();
  }

  try {
    made->CompilePrepared();
  } catch (const RegExpError &error) {
    if (error.code == kRegExpNoMemory) RaiseKernelError(kErrOutOfMemory);
    return static_cast<uint8_t>(error.code);
  }
  RecordBlock();
  return SearchAgain(made, found);
}

// The status and found answer different questions: running out of matches gives kSearchOk with
// found at 0. A match moves the cursor to its far end in the search direction, unless the pattern
// marks a cursor place of its own.
uint8_t EditKernel::SearchAgain(Search *search, uint8_t &found) {
  found = 0;
  if (!search) return kRegExpEmpty;
  try {
    if (!search->Scan()) return kSearchOk;
  } catch (const RegExpError &error) {
    if (error.code == kRegExpNoMemory) RaiseKernelError(kErrOutOfMemory);
    return static_cast<uint8_t>(error.code);
  }
  found = 1;
  int32_t line = search->matchLine;
  LineColumns columns = Columns(line);
  auto startColumn = static_cast<int16_t>(columns.OffsetToColumn(search->groupFrom[0]));
  auto endColumn = static_cast<int16_t>(columns.OffsetToColumn(search->groupTo[0]));
  int16_t cursorColumn = search->Forward() ? endColumn : startColumn;
  if (search->cursorAt >= 0) cursorColumn = static_cast<int16_t>(columns.OffsetToColumn(search->cursorAt));
  Cursor() = {cursorColumn, line};
  // Batch replacing leaves before the highlight and its undo record. ReleaseSearch marks the
  // touched lines for repainting in one go at the end.
  if (search->Batch()) return kSearchOk;

  BlockSpan shown{1, {startColumn, line}, {endColumn, line}};
  if (undo.Recording()) {
    MatchMarkUndoRecord record{};
    record.head = undo.StartRecord(kUndoMatchMark);
    record.shown = 0;
    record.span = PackSpan(shown);
    undo.PushRecord(record);
  }
  // The old highlight must be repainted before match is overwritten, or its position would be
  // lost. The check is needed because edits may have removed its lines.
  if (matchActive && IsSpanValid(match)) RepaintSpan(match);
  match = shown;
  matchActive = 1;
  RepaintSpan(match);
  View().Fix(*this);
  return kSearchOk;
}

// Ends a search and sets the host's pointer to null, so a second release does nothing. After a
// batch that replaced something, it marks the touched lines that still exist. If the number of
// lines changed, it also shifts the rows below and marks the rest of the window.
void EditKernel::ReleaseSearch(Search *&search) {
  if (!search) return;
  notifyMask = 0xFFFF;
  if (search->Batch() && search->replaced) {
    int32_t last = std::min(search->touchedLast, doc.LineCount());
    for (int32_t line = search->touchedFirst; line <= last; ++line) View().MarkPosition(*this, {1, line});
    if (search->lineChange != 0) {
      View().ShiftRows(search->touchedLast + 1, search->lineChange);
      for (int32_t line = last + 1; line < View().topLine + View().height; ++line)
        View().MarkPosition(*this, {1, line});
    }
  }
  FreeSearch(search);
  search = nullptr;
}

// Matches a host string with a temporary Search, without touching the document, the cursor or the
// highlight. "ca" in "abcabc" gives offset 2 and length 2. No match leaves both at 0, just as an
// empty match at the start does.
uint8_t EditKernel::MatchString(const char *text, const char *pattern, uint16_t searchOptions, int32_t &offset,
                                int32_t &length) {
  offset = 0;
  length = 0;
  Search *made = NewSearch(searchOptions);
  uint8_t result = kSearchOk;
  try {
    if (!made->Prepare(pattern)) {
      result = kSearchPatternTooLong;
    } else {
      made->CompilePrepared();
      auto size = text ? static_cast<int32_t>(std::strlen(text)) : 0;
      if (made->Execute(text, text, size)) {
        offset = static_cast<int32_t>(made->groupStart[0] - text);
        length = static_cast<int32_t>(made->groupEnd[0] - made->groupStart[0]);
      }
    }
  } catch (const RegExpError &error) {
    // Freed before the error is raised, as the last line that frees it isn't reached from here.
    FreeSearch(made);
    if (error.code == kRegExpNoMemory) RaiseKernelError(kErrOutOfMemory);
    return static_cast<uint8_t>(error.code);
  }
  FreeSearch(made);
  return result;
}

// The search opcodes. The host keeps its search in a pointer of its own and
// passes that pointer's address to every search record.
void EditKernel::SearchOperation(uint8_t *record) {
  uint8_t &status = record[1];
  const uint8_t *at = record + 2;
  // Operands are packed from byte 2 on without alignment, so they are copied out bytewise. The
  // order of the calls in each case is the record's layout and can't be changed on its own.
  auto next = [&at](auto &value) {
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
  };
  uint16_t searchOptions = 0;
  Search **state = nullptr;
  uint8_t *foundByte = nullptr;
  switch (record[0]) {
    case kOpSearchFirst: {
      const char *text = nullptr;
      next(searchOptions);
      next(text);
      next(state);
      next(foundByte);
      uint8_t found = 0;
      status = StartSearch(text, searchOptions, *state, found);
      *foundByte = found;
      return;
    }
    case kOpSearchAgain: {
      next(state);
      next(foundByte);
      uint8_t found = 0;
      status = SearchAgain(*state, found);
      *foundByte = found;
      return;
    }
    case kOpReplace: {
      const char *replacement = nullptr;
      next(state);
      next(replacement);
      // A host that holds no search gets a status of its own here, so ReplaceMatch isn't entered
      // with a null search.
      status = *state ? ReplaceMatch(replacement, *state) : static_cast<uint8_t>(kSearchNothingToReplace);
      return;
    }
    case kOpReleaseSearch:
      next(state);
      ReleaseSearch(*state);
      return;
    case kOpMatchPair:
      status = MatchPair(record[2] != 0, record[3] != 0, record[4] != 0);
      return;
    case kOpMatchString: {
      const char *text = nullptr;
      const char *pattern = nullptr;
      int32_t *offset = nullptr;
      int32_t *length = nullptr;
      next(searchOptions);
      next(text);
      next(pattern);
      next(offset);
      next(length);
      int32_t matchOffset = 0, matchLength = 0;
      status = MatchString(text, pattern, searchOptions, matchOffset, matchLength);
      // Copied as bytes, so the host's result addresses need no particular alignment.
      std::memcpy(offset, &matchOffset, sizeof matchOffset);
      std::memcpy(length, &matchLength, sizeof matchLength);
      return;
    }
    default:
      return;
  }
}

}  // namespace edit_kernel
