// LineList: pages, lookup, room-making, line edits, range copies, loading and
// original line numbers.
#include "ide/editor/kernel/line_list.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

namespace edit_kernel {

// A line of blanks only answers its length, so every column in it counts as lying before the text.
// "  ab" gives 2, three spaces give 3.
int FirstNonBlankOffset(const std::string &text) {
  size_t at = text.find_first_not_of(" \t");
  return at == std::string::npos ? static_cast<int>(text.size()) : static_cast<int>(at);
}

LineList::LineList(Storage &storage, int16_t maxLineLength) : Markers(storage), maxLineLength_(maxLineLength) {}

LineList::~LineList() { Clear(); }

// Leaves no page at all, not even an empty line; EnsureFirstPage must run before code that needs a
// line. Each page goes through RemovePage so that its storage count is given back.
void LineList::Clear() {
  TextChanged(1);
  while (!pages_.empty()) RemovePage(pages_.size() - 1);
  ResetCursor();
  totalLines_ = -1;
  needsMerge_ = false;
  tracking_ = false;
  ClearMarkers();
}

// ---- pages ---------------------------------------------------------------

size_t LineList::NewPageAfter(size_t page) {
  // Checked before anything changes, so a refusal leaves the pages as they were.
  if (pages_.size() >= kMaxPages) RaiseKernelError(kErrOutOfMemory);
  // With no pages yet the argument is ignored and the new page becomes page 0.
  size_t at = pages_.empty() ? 0 : page + 1;
  pages_.insert(pages_.begin() + static_cast<ptrdiff_t>(at), LinePage{});
  // Every page counts as pageSize_ + 1 whatever it holds; RemovePage must give back the same
  // amount.
  storage_.Count(static_cast<uint32_t>(pageSize_) + 1);
  needsMerge_ = true;
  // The insertion shifts the page indexes, so the remembered current page can no longer be relied
  // on. References to pages must be taken again for the same reason.
  ResetCursor();
  return at;
}

// Drops the page with whatever lines it still holds and leaves totalLines_ alone. Callers
// therefore pass a page that is empty or whose lines have moved, or reset the total themselves as
// Clear does.
void LineList::RemovePage(size_t page) {
  pages_.erase(pages_.begin() + static_cast<ptrdiff_t>(page));
  storage_.Uncount(static_cast<uint32_t>(pageSize_) + 1);
  ResetCursor();
}

// While origBase is set, line i of the page has the original number origBase + i and the records'
// own origLine is not used. Before lines are added, removed or renumbered singly, the numbers are
// written out: base 41 with three lines gives 41, 42 and 43.
void LineList::Materialise(LinePage &page) {
  if (page.origBase == 0) return;
  for (size_t i = 0; i < page.lines.size(); ++i) page.lines[i].origLine = page.origBase + static_cast<int32_t>(i);
  page.origBase = 0;
}

// Keeps the page's byte count and the lookup cursor in step with the lines. It does not test for
// room; the caller has made it or applies the filling rule.
void LineList::PutLine(size_t page, size_t index, LineRecord record) {
  LinePage &target = pages_[page];
  Materialise(target);
  target.bytes += RecordSize(record.text.size());
  target.lines.insert(target.lines.begin() + static_cast<ptrdiff_t>(index), std::move(record));
  // A line added in an earlier page pushes the current page's first line down by one; one added in
  // the current page does not.
  if (page < curPage_) ++curFirstLine_;
  totalLines_ = -1;
}

// The page may be left empty, and removing it is the caller's business.
LineRecord LineList::TakeLine(size_t page, size_t index) {
  LinePage &source = pages_[page];
  // Must come before the record is moved out, so that it carries its original number with it and
  // the lines behind it keep theirs.
  Materialise(source);
  LineRecord record = std::move(source.lines[index]);
  source.lines.erase(source.lines.begin() + static_cast<ptrdiff_t>(index));
  source.bytes -= RecordSize(record.text.size());
  if (page < curPage_) --curFirstLine_;
  totalLines_ = -1;
  return record;
}

// The record must belong to the page, whose byte count is adjusted by the difference. The old size
// is read before the text is replaced.
void LineList::Resize(LinePage &page, LineRecord &record, std::string text) {
  page.bytes += RecordSize(text.size()) - RecordSize(record.text.size());
  record.text = std::move(text);
  record.colourState = kColourUnknown;
}

// ---- lookup --------------------------------------------------------------

int32_t LineList::LineCount() {
  // A negative total means it is out of date; the pages are then counted again and the sum is kept
  // until the next change.
  if (totalLines_ < 0) {
    totalLines_ = 0;
    for (const LinePage &page : pages_) totalLines_ += static_cast<int32_t>(page.lines.size());
  }
  return totalLines_;
}

// Walks from the current page; a line beyond the last resolves to the last page.
LineList::Where LineList::Locate(int32_t line) {
  if (curPage_ >= pages_.size()) ResetCursor();
  // Stepping back subtracts the length of the page that is entered, so curFirstLine_ stays the
  // number of the first line in curPage_.
  while (line < curFirstLine_ && curPage_ > 0) {
    --curPage_;
    curFirstLine_ -= static_cast<int32_t>(pages_[curPage_].lines.size());
  }
  while (curPage_ + 1 < pages_.size() &&
         line >= curFirstLine_ + static_cast<int32_t>(pages_[curPage_].lines.size())) {
    curFirstLine_ += static_cast<int32_t>(pages_[curPage_].lines.size());
    ++curPage_;
  }
  // For a line beyond the last, the index lies past the page's records, so callers check the line
  // before they use it.
  return {curPage_, static_cast<size_t>(line - curFirstLine_)};
}

// Null for a line outside 1 to LineCount(). The pointer holds only until lines or pages move, as
// they may in MakeRoom. Its origLine can be out of date while the page has an origBase;
// CurrentToOriginal gives the number in both cases.
LineRecord *LineList::Line(int32_t line) {
  if (line < 1 || pages_.empty() || line > LineCount()) return nullptr;
  Where where = Locate(line);
  return &pages_[where.page].lines[where.index];
}

// For callers that write to the record: with the numbers written out first, a changed origLine is
// not hidden by the page's origBase.
LineRecord *LineList::MutableLine(int32_t line) {
  if (!Line(line)) return nullptr;
  Where where = Locate(line);
  Materialise(pages_[where.page]);
  return &pages_[where.page].lines[where.index];
}

void LineList::ClampLine(int32_t &line, int32_t extra) {
  int32_t last = std::max<int32_t>(LineCount(), 1) + extra;
  if (line > last) line = last;
}

void LineList::EnsureFirstPage() {
  if (!pages_.empty()) return;
  NewPageAfter(0);
  PutLine(0, 0, LineRecord{});
}

// ---- room ----------------------------------------------------------------

// One try of making room: moves lines to the neighbouring pages, or into a
// new page, until the line's page can grow by extra bytes.
bool LineList::MakeRoomOnce(int32_t line, int32_t extra) {
  // Each round changes the layout by one step and starts over, because a move can alter both the
  // page and the index of the line.
  for (int attempt = 0; attempt < 4; ++attempt) {
    Where where = Locate(line);
    LinePage &page = pages_[where.page];
    if (HasRoom(page, extra)) return true;
    if (page.lines.size() > 1) {
      // The page's first line goes to the end of the previous page. The index test keeps the line
      // that needs the room from being the one moved.
      if (where.page > 0 && where.index > 0) {
        LinePage &previous = pages_[where.page - 1];
        if (HasRoom(previous, RecordSize(page.lines.front().text.size()))) {
          LineRecord moved = TakeLine(where.page, 0);
          PutLine(where.page - 1, previous.lines.size(), std::move(moved));
          ResetCursor();
          continue;
        }
      }
      // Likewise the last line goes to the front of the next page, unless it is the line itself.
      if (where.page + 1 < pages_.size() && where.index + 1 < page.lines.size()) {
        LinePage &next = pages_[where.page + 1];
        if (HasRoom(next, RecordSize(page.lines.back().text.size()))) {
          LineRecord moved = TakeLine(where.page, page.lines.size() - 1);
          PutLine(where.page + 1, 0, std::move(moved));
          ResetCursor();
          continue;
        }
      }
    }
    // An empty first page is given up, which frees a page for the split below. The reference page
    // is stale after this, hence the new round.
    if (pages_.size() > 1 && pages_.front().lines.empty()) {
      RemovePage(0);
      continue;
    }
    // A line alone in its page gains nothing from a split.
    if (page.lines.size() < 2) return false;
    // The line's own page is split: its later half (or its last line) moves
    // into a new page.
    size_t fresh = NewPageAfter(where.page);
    // Fetched again, since inserting the new page may have moved the page objects.
    LinePage &full = pages_[where.page];
    // Of 10 lines, index 2 keeps max(3, 5) = 5 and index 8 keeps 9. Index 9 would keep all 10, so
    // it is cut to 9 and the line itself moves to the new page.
    size_t keep = std::max<size_t>(where.index + 1, full.lines.size() / 2);
    if (keep >= full.lines.size()) keep = full.lines.size() - 1;
    while (full.lines.size() > keep) PutLine(fresh, 0, TakeLine(where.page, full.lines.size() - 1));
    ResetCursor();
  }
  return HasRoom(pages_[Locate(line).page], extra);
}

// Raises when the page cannot grow by extra bytes even after Compact has drawn the lines together.
// Lines may have changed pages on return, so callers must locate them again.
void LineList::MakeRoom(int32_t line, int32_t extra) {
  if (extra <= 0 && HasRoom(pages_[Locate(line).page], extra)) return;
  bool made = MakeRoomOnce(line, extra);
  if (!made) {
    Compact();
    made = MakeRoomOnce(line, extra);
  }
  ResetCursor();
  if (!made) RaiseKernelError(kErrOutOfMemory);
}

// ---- editing -------------------------------------------------------------

void LineList::InsertBytes(TextPos at, const char *bytes, int32_t count) {
  // The line must exist and the column lie within it; an empty insertion changes nothing and
  // reports nothing.
  if (count <= 0) return;
  TextChanged(at.line);
  // Used only for its size: MakeRoom may move the record, so the line is located again below.
  LineRecord *record = Line(at.line);
  MakeRoom(at.line, RecordSize(record->text.size() + count) - RecordSize(record->text.size()));
  Where where = Locate(at.line);
  LinePage &page = pages_[where.page];
  LineRecord &target = page.lines[where.index];
  // Counted before the insertion, while the old length can still be read.
  page.bytes += RecordSize(target.text.size() + static_cast<size_t>(count)) - RecordSize(target.text.size());
  target.text.insert(static_cast<size_t>(at.column), bytes, static_cast<size_t>(count));  // in place
  target.colourState = kColourUnknown;
  CharsInserted(at, count);
}

// Replaces the text alone: line end, original number and user value stay. Unlike InsertBytes it
// reports no inserted characters, so that is left to the caller.
void LineList::SetLineText(int32_t line, std::string text) {
  TextChanged(line);
  LineRecord *record = Line(line);
  MakeRoom(line, RecordSize(text.size()) - RecordSize(record->text.size()));
  Where where = Locate(line);
  Resize(pages_[where.page], pages_[where.page].lines[where.index], std::move(text));
}

// The two halves may not fit the line's page (a page holds at least one
// line of maxLineLength, not always both halves of one): the tail then goes
// to a page of its own, with the lines that followed in its page.
void LineList::SplitLine(TextPos at) {
  TextChanged(at.line);
  LineRecord *record = Line(at.line);
  size_t tailLength = record->text.size() - static_cast<size_t>(at.column);
  // Two records take the place of one, so the growth is what the second record costs: a 30-byte
  // line cut at column 12 needs RecordSize(18) + RecordSize(12) - RecordSize(30).
  int32_t growth = RecordSize(tailLength) + RecordSize(at.column) - RecordSize(record->text.size());
  // MakeRoomOnce is used because a failure here is no error; the new page below is the way out.
  bool roomInPage = HasRoom(pages_[Locate(at.line).page], growth) || MakeRoomOnce(at.line, growth);
  ResetCursor();
  Where where = Locate(at.line);
  if (!roomInPage) {
    size_t fresh = NewPageAfter(where.page);
    // Taking from the end and putting at the front keeps the order of the following lines. The
    // tail is later put before them.
    while (pages_[where.page].lines.size() > where.index + 1)
      PutLine(fresh, 0, TakeLine(where.page, pages_[where.page].lines.size() - 1));
  }
  LinePage &page = pages_[where.page];
  LineRecord &head = page.lines[where.index];
  LineRecord tail;
  // Copied before the head is cut, and the head is finished before PutLine, which may move the
  // records.
  tail.text = head.text.substr(static_cast<size_t>(at.column));
  tail.endKind = head.endKind;
  // The tail inherits the line's end. If that was none, the head still needs one, since a line now
  // follows it.
  if (head.endKind == kEndNone) head.endKind = kEndDefault;
  Resize(page, head, head.text.substr(0, static_cast<size_t>(at.column)));
  if (roomInPage) PutLine(where.page, where.index + 1, std::move(tail));
  else PutLine(where.page + 1, 0, std::move(tail));
  LineSplit(at);
}

// Meant to run before SplitLine: near the page limit it raises while the text is still unsplit.
void LineList::ReserveSplit(TextPos at) {
  // Only the page limit can stop a split; near it, room is made first.
  if (pages_.size() + 1 < kMaxPages) return;
  const LineRecord *record = Line(at.line);
  size_t tailLength = record->text.size() - static_cast<size_t>(at.column);
  MakeRoom(at.line, RecordSize(tailLength) + RecordSize(at.column) - RecordSize(record->text.size()));
}

// Only at.line counts; the join position is worked out from the first line's length. Answers
// false, with nothing changed, when either line is missing or the joined text would exceed
// maxLineLength_.
bool LineList::JoinLines(TextPos at) {
  LineRecord *first = Line(at.line);
  LineRecord *second = Line(at.line + 1);
  if (!first || !second) return false;
  size_t joined = first->text.size() + second->text.size();
  if (joined > static_cast<size_t>(maxLineLength_)) return false;
  TextChanged(at.line);
  Where firstAt = Locate(at.line), secondAt = Locate(at.line + 1);
  // In one page the bytes are already there in the two records. Across pages the first line's page
  // has to take in the second text.
  if (firstAt.page != secondAt.page)
    MakeRoom(at.line, RecordSize(joined) - RecordSize(first->text.size()));
  // Both lines are located afresh, as MakeRoom may have moved them and TakeLine shifts what
  // follows.
  secondAt = Locate(at.line + 1);
  LineRecord absorbed = TakeLine(secondAt.page, secondAt.index);
  firstAt = Locate(at.line);
  LinePage &page = pages_[firstAt.page];
  LineRecord &target = page.lines[firstAt.index];
  Resize(page, target, target.text + absorbed.text);
  target.endKind = absorbed.endKind;
  // The length of the first line before the join: 12 and 5 characters give 17 - 5 = 12.
  TextPos joinAt{static_cast<int16_t>(joined - absorbed.text.size()), at.line};
  LinesJoined(joinAt);
  return true;
}

void LineList::EraseLines(int32_t first, int32_t count) {
  TextChanged(first);
  while (count > 0) {
    Where where = Locate(first);
    LinePage &page = pages_[where.page];
    // Done before the erase, so the lines that remain keep their original numbers.
    Materialise(page);
    size_t take = std::min<size_t>(static_cast<size_t>(count), page.lines.size() - where.index);
    for (size_t i = where.index; i < where.index + take; ++i) page.bytes -= RecordSize(page.lines[i].text.size());
    page.lines.erase(page.lines.begin() + static_cast<ptrdiff_t>(where.index),
                     page.lines.begin() + static_cast<ptrdiff_t>(where.index + take));
    count -= static_cast<int32_t>(take);
    totalLines_ = -1;
    // The last remaining page stays even when it is empty.
    if (page.lines.empty() && pages_.size() > 1) RemovePage(where.page);
    ResetCursor();
  }
}

void LineList::DeleteRange(TextPos start, TextPos end) {
  // An empty or reversed range is ignored.
  if (ComparePositions(start, end) >= 0) return;
  TextChanged(start.line);
  LineRecord *first = Line(start.line);
  if (start.line == end.line) {
    Where where = Locate(start.line);
    LinePage &page = pages_[where.page];
    std::string &text = first->text;
    // Columns beyond the text are cut back to its length.
    size_t from = std::min<size_t>(static_cast<size_t>(start.column), text.size());
    size_t oldSize = text.size();
    text.erase(from, std::min<size_t>(static_cast<size_t>(end.column), text.size()) - from);  // in place
    page.bytes += RecordSize(text.size()) - RecordSize(oldSize);
    first->colourState = kColourUnknown;
  } else {
    LineRecord *last = Line(end.line);
    // Built as a separate string, because the lines it comes from are changed or erased below.
    std::string text = first->text.substr(0, static_cast<size_t>(start.column)) +
                       last->text.substr(std::min(static_cast<size_t>(end.column), last->text.size()));
    // If the deletion starts at or before the first non-blank, no text of the first line is left.
    // The result then counts as the last line and takes over its original number and user value.
    bool takeIdentity = start.column <= FirstNonBlankOffset(first->text);
    int32_t origLine = last->origLine;
    uint16_t userValue = last->userValue;
    uint8_t endKind = last->endKind;
    // While the page has a base, the record's own number is not the valid one, so it is worked out
    // from the base.
    if (Where at = Locate(end.line); pages_[at.page].origBase)
      origLine = pages_[at.page].origBase + static_cast<int32_t>(at.index);
    // Room is made before lines are erased, so a refusal loses no text. From here on first and
    // last may be stale, which is why their values were copied.
    MakeRoom(start.line, RecordSize(text.size()) - RecordSize(first->text.size()));
    EraseLines(start.line + 1, end.line - start.line);
    Where at = Locate(start.line);
    Materialise(pages_[at.page]);
    LineRecord &target = pages_[at.page].lines[at.index];
    Resize(pages_[at.page], target, std::move(text));
    target.endKind = endKind;
    if (takeIdentity) {
      target.origLine = origLine;
      target.userValue = userValue;
    }
  }
  needsMerge_ = true;
  RangeDeleted(start, end);
}

std::vector<LineRecord> LineList::CollectRange(LineList &source, TextPos start, TextPos end, bool keepOrig) {
  std::vector<LineRecord> lines;
  for (int32_t line = start.line; line <= end.line; ++line) {
    const LineRecord *from = source.Line(line);
    if (!from) break;
    size_t begin = line == start.line ? std::min<size_t>(static_cast<size_t>(start.column), from->text.size()) : 0;
    size_t stop = line == end.line ? std::min<size_t>(static_cast<size_t>(end.column), from->text.size())
                                   : from->text.size();
    LineRecord copy;
    copy.text = from->text.substr(begin, stop > begin ? stop - begin : 0);
    copy.endKind = from->endKind;
    copy.origLine = keepOrig ? source.CurrentToOriginal(line) : 0;
    if (keepOrig && from->origLine == -1) copy.origLine = -1;
    lines.push_back(std::move(copy));
  }
  return lines;
}

// The pages the filling rule below opens for the records are counted before
// anything moves: an insertion the store cannot hold whole is refused
// whole.
void LineList::RefuseUnlessRoomFor(size_t page, size_t index, const std::vector<LineRecord> &records) const {
  const std::vector<LineRecord> &lines = pages_[page].lines;
  // Counts the page that PutLinesAfter opens for the lines behind the insertion point.
  size_t needed = index < lines.size() ? 1 : 0;
  int32_t bytes = 0;
  // Only lines before the insertion point count, as the others will have left the page.
  for (size_t i = 0; i < index && i < lines.size(); ++i) bytes += RecordSize(lines[i].text.size());
  bool empty = index == 0;
  for (const LineRecord &record : records) {
    int32_t size = RecordSize(record.text.size());
    // Must match the test in PutLinesAfter. If pageSize_ were 4096 with 1000 bytes used, a record
    // of 300 would stay (4000) and one of 310 would open a page (4100).
    if (!empty && bytes + 10 * size > pageSize_) {
      ++needed;
      bytes = 0;
    }
    bytes += size;
    empty = false;
  }
  if (pages_.size() + needed > static_cast<size_t>(kMaxPages)) RaiseKernelError(kErrOutOfMemory);
}

void LineList::PutLinesAfter(int32_t line, std::vector<LineRecord> &records) {
  if (records.empty()) return;
  TextChanged(line + 1);
  EnsureFirstPage();
  Where where = line == 0 ? Where{0, 0} : Locate(line);
  size_t page = where.page;
  size_t index = line == 0 ? 0 : where.index + 1;
  // The last step that can refuse for want of pages; after it lines begin to move.
  RefuseUnlessRoomFor(page, index, records);
  // Lines after the insertion point move to a page of their own, so the new
  // lines are appended at a page end and keep the filling rule's slack.
  if (index < pages_[page].lines.size()) {
    size_t fresh = NewPageAfter(page);
    while (pages_[page].lines.size() > index) PutLine(fresh, 0, TakeLine(page, pages_[page].lines.size() - 1));
  }
  for (LineRecord &record : records) {
    int32_t size = RecordSize(record.text.size());
    if (!pages_[page].lines.empty() && pages_[page].bytes + 10 * size > pageSize_) {
      page = NewPageAfter(page);
      index = 0;
    }
    PutLine(page, index++, std::move(record));
  }
}

void LineList::AppendRange(LineList &source, TextPos start, TextPos end, TextPos &outStart, TextPos &outEnd,
                           bool keepOrig) {
  EnsureFirstPage();
  // The copies are complete before any line is put in, so source may be this same list.
  std::vector<LineRecord> lines = CollectRange(source, start, end, keepOrig);
  int32_t after = LineCount();
  outStart = {0, after + 1};
  outEnd = outStart;
  // Read now, because PutLinesAfter moves the texts away.
  int16_t lastLength = lines.empty() ? 0 : static_cast<int16_t>(lines.back().text.size());
  try {
    PutLinesAfter(after, lines);
  } catch (const KernelError &) {
    // Reports the end of what the store holds after the refusal.
    outEnd = {0, LineCount()};
    throw;
  }
  outEnd = {lastLength, after + static_cast<int32_t>(lines.size())};
}

void LineList::AppendLine(const std::string &text, TextPos &outStart, TextPos &outEnd) {
  EnsureFirstPage();
  std::vector<LineRecord> lines(1);
  lines.front().text = text;
  int32_t after = LineCount();
  PutLinesAfter(after, lines);
  outStart = {0, after + 1};
  outEnd = {static_cast<int16_t>(text.size()), after + 1};
}

// Needs at least one line. Putting "X" and "Y" at column 3 of "abcdef" gives "abcX" and "Ydef"
// with joinTail, or "abcX", "Y" and "def" without it. Answers the end of the last inserted text.
TextPos LineList::InsertLinesAt(TextPos at, std::vector<LineRecord> lines, bool joinTail) {
  // A single piece that joins the rest of the line is a plain insertion of characters.
  if (lines.size() == 1 && joinTail) {
    const std::string &bytes = lines.front().text;
    InsertBytes(at, bytes.data(), static_cast<int32_t>(bytes.size()));
    return {static_cast<int16_t>(at.column + bytes.size()), at.line};
  }
  LineRecord *target = Line(at.line);
  // Everything needed from the target is copied here, since PutLinesAfter may move its record.
  std::string head = target->text.substr(0, static_cast<size_t>(at.column));
  std::string tail = target->text.substr(static_cast<size_t>(at.column));
  // When the insertion lies before the text, the old line's text moves down whole with the tail.
  // Its original number and user value go with it, and the head line becomes the first inserted
  // one.
  bool beforeText = at.column <= FirstNonBlankOffset(target->text);
  int32_t targetOrig = CurrentToOriginal(at.line);
  uint16_t targetValue = target->userValue;
  uint8_t targetEnd = target->endKind;

  LineRecord &first = lines.front();
  int32_t firstOrig = first.origLine;
  LineRecord &last = lines.back();
  TextPos end{static_cast<int16_t>(last.text.size()), at.line + static_cast<int32_t>(lines.size()) - 1};
  std::vector<LineRecord> after(std::make_move_iterator(lines.begin() + 1), std::make_move_iterator(lines.end()));
  if (joinTail) {
    LineRecord &joined = after.back();
    joined.text += tail;
    joined.endKind = targetEnd;
    if (beforeText || joined.origLine == -1) {
      joined.origLine = targetOrig;
      joined.userValue = targetValue;
    }
  } else {
    LineRecord rest;
    rest.text = tail;
    rest.endKind = targetEnd;
    rest.origLine = beforeText ? targetOrig : 0;
    rest.userValue = beforeText ? targetValue : 0;
    after.push_back(std::move(rest));
  }
  // The following lines go in while the target is unchanged. The head is rewritten last, so a
  // failure there is undone by erasing these lines.
  PutLinesAfter(at.line, after);
  try {
    SetLineText(at.line, head + first.text);
  } catch (const KernelError &) {
    // The head line had no room left: the lines put in go again, so the
    // insertion is refused whole.
    EraseLines(at.line + 1, static_cast<int32_t>(after.size()));
    throw;
  }
  Where where = Locate(at.line);
  Materialise(pages_[where.page]);
  LineRecord &headLine = pages_[where.page].lines[where.index];
  headLine.endKind = first.endKind;
  if (beforeText) {
    // A negative number is not handed on to the head line; it becomes 0.
    headLine.origLine = firstOrig < 0 ? 0 : firstOrig;
    headLine.userValue = 0;
  }
  RangeInserted(at, at, end);
  return end;
}

void LineList::InsertFrom(LineList &source, TextPos at, TextPos start, TextPos end, TextPos &outStart,
                          TextPos &outEnd, bool keepOrig) {
  outStart = at;
  if (start.line == end.line) {
    const LineRecord *from = source.Line(start.line);
    // A copy, so the insertion works even when source is this list.
    std::string bytes = from->text.substr(static_cast<size_t>(start.column),
                                          static_cast<size_t>(end.column - start.column));
    InsertBytes(at, bytes.data(), static_cast<int32_t>(bytes.size()));
    outEnd = {static_cast<int16_t>(at.column + bytes.size()), at.line};
    return;
  }
  outEnd = InsertLinesAt(at, CollectRange(source, start, end, keepOrig), true);
}

// Deletes the range and then joins what is left of its first line to the line before. A range that
// began on a line of its own thus leaves no empty line behind. A join refused for its length
// leaves both lines standing.
void LineList::RemoveRange(TextPos start, TextPos end) {
  DeleteRange(start, end);
  if (start.line > 1) {
    LineRecord *previous = Line(start.line - 1);
    JoinLines({static_cast<int16_t>(previous->text.size()), start.line - 1});
  }
}

// ---- loading -------------------------------------------------------------

namespace {

// Splits input chunks into line records, holding the last finished line back
// until the next byte shows whether its line end has a second byte.
class LineSplitter {
 public:
  LineSplitter(int16_t maxLineLength, bool &truncated, std::function<void(LineRecord &&)> sink)
      : maxLineLength_(maxLineLength), truncated_(truncated), sink_(std::move(sink)) {}

  // State carries over between chunks: a CR that ends one chunk and an LF that starts the next
  // still make one CRLF. In "\n\n" the second byte does not pair, so it ends an empty line.
  void Feed(const char *bytes, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      char c = bytes[i];
      if (held_) {
        bool pairs = (held_->endKind == kEndCR && c == '\n') || (held_->endKind == kEndLF && c == '\r');
        if (pairs) {  // still held: the input may end right after the pair
          held_->endKind = held_->endKind == kEndCR ? kEndCRLF : kEndLFCR;
          continue;
        }
        Release();
      }
      if (c == '\r' || c == '\n') {
        current_.endKind = c == '\r' ? kEndCR : kEndLF;
        held_ = std::move(current_);
        current_ = LineRecord{};
        continue;
      }
      // The rest of the line in this chunk goes in at once: one allocation
      // per line instead of one per doubling.
      int32_t end = i + 1;
      while (end < count && bytes[end] != '\r' && bytes[end] != '\n') ++end;
      size_t limit = maxLineLength_ > 0 ? static_cast<size_t>(maxLineLength_) : 0;
      // With a limit of 250 and 240 characters held, a run of 30 adds 10. The other 20 are dropped
      // and truncated_ is set; it is never reset here.
      size_t room = limit > current_.text.size() ? limit - current_.text.size() : 0;
      size_t run = static_cast<size_t>(end - i);
      if (run > room) truncated_ = true;
      current_.text.append(bytes + i, std::min(run, room));
      sawAny_ = true;
      // The loop's own step then lands on the line end, or past the chunk.
      i = end - 1;
    }
    if (count > 0) sawAny_ = true;
  }

  // Hands over the last line; answers whether a trailing Ctrl-Z was removed.
  bool Finish() {
    // No input at all yields no line.
    if (!sawAny_) return false;
    LineRecord last;
    // Input that ends with a line end gives the held line as the last one, with its end kept,
    // rather than a further empty line. Otherwise the last line has no end.
    if (held_ && current_.text.empty()) {
      last = std::move(*held_);
      held_.reset();
    } else {
      if (held_) Release();
      last = std::move(current_);
      last.endKind = kEndNone;
    }
    // Only a Ctrl-Z that is the last character of the last line is removed.
    bool ctrlZ = !last.text.empty() && static_cast<uint8_t>(last.text.back()) == kCtrlZ;
    if (ctrlZ) last.text.pop_back();
    sink_(std::move(last));
    return ctrlZ;
  }

 private:
  void Release() {
    sink_(std::move(*held_));
    held_.reset();
  }

  int16_t maxLineLength_;
  bool &truncated_;
  std::function<void(LineRecord &&)> sink_;
  LineRecord current_;
  // The finished line that waits for a possible second line-end byte.
  std::optional<LineRecord> held_;
  bool sawAny_ = false;
};

}  // namespace

// With collect the lines go to the vector and the store is not touched; without it they replace
// the store's contents. Answers whether a trailing Ctrl-Z was removed.
bool LineList::Load(ChunkSource &source, std::vector<LineRecord> *collect, bool &truncated) {
  bool emptied = false;
  LineSplitter splitter(maxLineLength_, truncated, [&](LineRecord &&line) {
    if (collect) {
      collect->push_back(std::move(line));
      return;
    }
    // The erase waits for the first line, so an empty input leaves the store as it was.
    if (!emptied) {  // the store was cleared: its first page holds one empty line
      EnsureFirstPage();
      EraseLines(1, LineCount());
      emptied = true;
    }
    // The store holds only what was loaded so far: each line goes at the end
    // of the last page, by the filling rule.
    if (pages_.empty()) NewPageAfter(0);
    size_t page = pages_.size() - 1;
    if (!pages_[page].lines.empty() && pages_[page].bytes + 10 * RecordSize(line.text.size()) > pageSize_)
      page = NewPageAfter(page);
    std::vector<LineRecord> &lines = pages_[page].lines;
    // Reserves for a page full of lines like this one, to save regrowth while it fills.
    if (lines.empty()) lines.reserve(static_cast<size_t>(pageSize_ / RecordSize(line.text.size())) + 1);
    PutLine(page, lines.size(), std::move(line));
  });
  std::vector<char> buffer(8192);
  for (;;) {
    int32_t count;
    try {
      count = source.Read(buffer.data(), static_cast<int32_t>(buffer.size()));
    } catch (const KernelError &) {
      splitter.Finish();  // the store keeps what was read before the reader failed
      throw;
    }
    if (count <= 0) break;
    splitter.Feed(buffer.data(), count);
  }
  return splitter.Finish();
}

bool LineList::InsertFile(bool replaceAll, TextPos at, ChunkSource &source, TextPos &outStart, TextPos &outEnd,
                          bool &truncated) {
  // Gives the error paths and the line lookups below a line to work on.
  EnsureFirstPage();
  outStart = outEnd = at;
  if (replaceAll) {
    outStart = {0, 1};
    bool ctrlZ = false;
    try {
      ctrlZ = Load(source, nullptr, truncated);
    } catch (const KernelError &) {
      if (pages_.empty()) EnsureFirstPage();
      LineRecord *last = Line(LineCount());
      outEnd = {static_cast<int16_t>(last->text.size()), LineCount()};
      throw;
    }
    LineRecord *last = Line(LineCount());
    outEnd = {static_cast<int16_t>(last->text.size()), LineCount()};
    return ctrlZ;
  }
  std::vector<LineRecord> lines;
  bool ctrlZ = false;
  int error = 0;
  try {
    ctrlZ = Load(source, &lines, truncated);
  } catch (const KernelError &failure) {
    // In this branch nothing has reached the store yet, so the error is kept and raised once the
    // collected lines are in.
    error = failure.code;  // what was read goes in before the failure is passed on
  }
  if (!lines.empty()) {
    // One piece without a line end goes in as plain characters.
    if (lines.size() == 1 && lines.front().endKind == kEndNone) {
      InsertBytes(at, lines.front().text.data(), static_cast<int32_t>(lines.front().text.size()));
      outEnd = {static_cast<int16_t>(at.column + lines.front().text.size()), at.line};
    } else {
      bool joinTail = lines.back().endKind == kEndNone;
      outEnd = InsertLinesAt(at, std::move(lines), joinTail);
      if (!joinTail) outEnd = {0, outEnd.line + 1};
    }
  }
  if (error) RaiseKernelError(error);
  return ctrlZ;
}

// ---- housekeeping --------------------------------------------------------

bool LineList::TakeChangedLines(int32_t &first, int32_t &last) {
  // A first line of 0 means no change is recorded. Reading the range also clears it, so each
  // change is reported once.
  if (changedFirst_ == 0) return false;
  first = changedFirst_;
  last = std::max(changedLast_, changedFirst_);
  changedFirst_ = changedLast_ = 0;
  return true;
}

// Draws lines forward page by page until the next one no longer fits, without the slack the
// filling rule leaves. Answers whether any line moved.
bool LineList::Compact() {
  bool moved = false;
  for (size_t page = 1; page < pages_.size();) {
    LinePage &previous = pages_[page - 1];
    while (!pages_[page].lines.empty() &&
           previous.bytes + RecordSize(pages_[page].lines.front().text.size()) <= pageSize_ - 1) {
      // The two arguments read different pages, so the order in which they are evaluated does not
      // matter.
      PutLine(page - 1, previous.lines.size(), TakeLine(page, 0));
      moved = true;
    }
    // After a removal the next page has slid into this index, so the index is not advanced.
    if (pages_[page].lines.empty()) RemovePage(page);
    else ++page;
  }
  ResetCursor();
  return moved;
}

void LineList::MergePages() {
  if (!needsMerge_) return;
  needsMerge_ = false;
  for (size_t page = 1; page < pages_.size();) {
    // Merges whole pages only. The index stays after a merge, so several small pages in a row can
    // end up in one.
    if (pages_[page - 1].bytes + pages_[page].bytes < pageSize_) {
      // The joined page cannot be numbered from one base, so both pages write out their numbers
      // first.
      Materialise(pages_[page - 1]);
      Materialise(pages_[page]);
      for (LineRecord &record : pages_[page].lines) pages_[page - 1].lines.push_back(std::move(record));
      pages_[page - 1].bytes += pages_[page].bytes;
      RemovePage(page);
    } else {
      ++page;
    }
  }
  ResetCursor();
}

// ---- original line numbers ---------------------------------------------

void LineList::StartTracking() {
  tracking_ = true;
  int32_t line = 1;
  // One base per page is enough, with no record touched: pages of 40 and 25 lines get bases 1 and
  // 41.
  for (LinePage &page : pages_) {
    page.origBase = line;
    line += static_cast<int32_t>(page.lines.size());
  }
}

void LineList::StopTracking() {
  tracking_ = false;
  for (LinePage &page : pages_) {
    page.origBase = 0;
    for (LineRecord &record : page.lines) record.origLine = 0;
  }
}

// Answers 0 for a line that does not exist, as it does for one whose number is 0.
int32_t LineList::CurrentToOriginal(int32_t line) {
  if (!Line(line)) return 0;
  Where where = Locate(line);
  const LinePage &page = pages_[where.page];
  return page.origBase ? page.origBase + static_cast<int32_t>(where.index) : page.lines[where.index].origLine;
}

int32_t LineList::OriginalToCurrent(int32_t original) {
  if (original <= 0) return 0;
  int32_t first = 1;
  for (const LinePage &page : pages_) {
    int32_t count = static_cast<int32_t>(page.lines.size());
    if (page.origBase && original >= page.origBase && original < page.origBase + count)
      return first + original - page.origBase;
    first += count;
  }
  // Only then are the single records of the other pages searched; the first match wins.
  first = 1;
  for (const LinePage &page : pages_) {
    if (!page.origBase)
      for (size_t i = 0; i < page.lines.size(); ++i)
        if (page.lines[i].origLine == original) return first + static_cast<int32_t>(i);
    first += static_cast<int32_t>(page.lines.size());
  }
  return 0;
}

// values needs room for count numbers; lines past the end get 0.
void LineList::GetOriginalNumbers(int32_t first, int32_t count, uint32_t *values) {
  for (int32_t i = 0; i < count; ++i) values[i] = static_cast<uint32_t>(CurrentToOriginal(first + i));
}

// Stops at the first missing line and answers the last number stored, or 0 if there was none.
uint32_t LineList::SetOriginalNumbers(int32_t first, int32_t count, const uint32_t *values) {
  uint32_t last = 0;
  for (int32_t i = 0; i < count && Line(first + i); ++i) {
    Where where = Locate(first + i);
    Materialise(pages_[where.page]);
    pages_[where.page].lines[where.index].origLine = static_cast<int32_t>(values[i]);
    last = values[i];
  }
  return last;
}

}  // namespace edit_kernel
