// The buffer's edits: characters typed, overtyped and deleted, lines split,
// joined and removed, each keeping every registered position on its
// character.
#include <algorithm>
#include <cstring>

#include "controls/ed_buffer.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"

namespace {

constexpr UINT kIdReadOnlyText = 33260;

}  // namespace

void CEdBuffer::RefuseReadOnly() const { ShowMessageBox(LoadResString(kIdReadOnlyText)); }

// The count stays as it is: an unterminated line is not counted, so the new line takes the number
// the sentinel had. pos->line is set by hand for a caller whose pos is not registered.
int CEdBuffer::LinkNewLastLine(EdPos *pos, int32_t capacity) {
  EdLine *line = NewEdLine(capacity);
  if (!line) return 0;
  line->flags = kEdLineUnterminated;
  line->prev = m_sentinel->prev;
  line->next = m_sentinel;
  m_sentinel->prev->next = line;
  m_sentinel->prev = line;
  MovePositions(m_sentinel, line);
  pos->line = line;
  return 1;
}

// The caller makes sure that column + count is within the line. The extra byte moved is the NUL:
// taking 2 characters at column 1 of "abcdef" moves the 4 bytes of "def" and its NUL, leaving
// "adef".
void CEdBuffer::DeleteCharsRaw(EdPos *pos, int32_t count) {
  EdLine *line = pos->line;
  int32_t column = pos->column;
  std::memmove(line->text + column, line->text + column + count, static_cast<size_t>(line->length - column - count) + 1);
  line->length -= count;
  ShiftForDelete(line, column, count);
}

// Inserts count characters of text (or count copies of ch when text is
// null) at pos on pos's line, which has room for them: the record is grown
// (or made, on the sentinel) when it is too small.
class EdBufferInserter {
 public:
  static int Run(CEdBuffer &b, EdPos *pos, char ch, const char *text, int32_t count) {
    EdLine *line = pos->line;
    if (line == b.m_sentinel) {
      if (!b.LinkNewLastLine(pos, (count | 31) + 1)) return 0;
      line = pos->line;
    } else if (line->capacity < line->length + count) {
      // (n | 31) + 1 rounds up to a multiple of 32 above n, so typing one character at a time does
      // not allocate at each key: 5 gives 32, and 32 gives 64.
      EdLine *grown = NewEdLine(((line->length + count) | 31) + 1);
      if (!grown) return 0;
      std::memcpy(grown->text, line->text, static_cast<size_t>(line->length) + 1);
      grown->length = line->length;
      grown->flags = line->flags;
      grown->prev = line->prev;
      grown->next = line->next;
      line->prev->next = grown;
      line->next->prev = grown;
      // Positions must leave the old record before it is freed. pos->line is not set here, so it
      // follows only because InsertChars and InsertText hold pos registered.
      b.MovePositions(line, grown);
      FreeEdLine(line);
      line = grown;
    }
    int32_t column = std::min(pos->column, line->length);
    std::memmove(line->text + column + count, line->text + column, static_cast<size_t>(line->length - column) + 1);
    if (text)
      std::memcpy(line->text + column, text, static_cast<size_t>(count));
    else
      std::memset(line->text + column, ch, static_cast<size_t>(count));
    line->length += count;
    b.ShiftForInsert(line, column, count);
    // ShiftForInsert leaves a position standing exactly at the insertion point where it is, so the
    // typing position is put behind the new characters separately.
    pos->column = column + count;
    return 1;
  }
};

static int EdBufferInsertRun(CEdBuffer &buffer, EdPos *pos, char ch, const char *text, int32_t count) {
  return EdBufferInserter::Run(buffer, pos, ch, text, count);
}

// Characters that would make the line longer than the cap go on to a line
// of their own after a soft break.
static int EdBufferInsertCapped(CEdBuffer &buffer, EdPos *pos, char ch, const char *text, int32_t count) {
  // Each pass inserts what fits or makes room by a soft split. With 2000 characters at column 100
  // of a 32000 character line, the first split leaves 100 before pos and 31900 after it, the
  // second puts an empty line before those 31900, and the 2000 go there.
  while (count > 0) {
    EdLine *line = pos->line;
    if (pos->column > line->length) pos->column = line->length;
    int32_t room = line == buffer.Sentinel() ? kEdMaxLineLength : kEdMaxLineLength - line->length;
    if (count <= room) return EdBufferInsertRun(buffer, pos, ch, text, count);
    if (pos->column > 0) {
      if (!buffer.SplitLine(pos, true)) return 0;
      continue;
    }
    if (line->length > 0 && line != buffer.Sentinel()) {
      // At the start of a full line: type on an empty line before it.
      if (!buffer.SplitLine(pos, true)) return 0;
      pos->line = pos->line->prev;
      --pos->lineNumber;
      continue;
    }
    // The line is empty here and count is above the cap, so this fills it to exactly 32767
    // characters. The next pass then finds pos at its end and splits there.
    if (!EdBufferInsertRun(buffer, pos, ch, text, room)) return 0;
    if (text) text += room;
    count -= room;
  }
  return 1;
}

int CEdBuffer::InsertChars(EdPos *pos, char ch, int32_t count) {
  if (IsReadOnly()) {
    RefuseReadOnly();
    return 0;
  }
  // Inserting nothing succeeds; a negative count fails.
  if (count <= 0) return count == 0;
  if (ch == '\r') {
    for (int32_t i = 0; i < count; ++i)
      if (!SplitLine(pos, false)) return 0;
    return 1;
  }
  EdBufferTempPosition hold(*this, pos);
  // Marked before the insertion, so one that fails part way, after a split or a first piece, still
  // leaves the buffer marked as changed.
  MarkChanged(pos, kEdPosLineChanged);
  return EdBufferInsertCapped(*this, pos, ch, nullptr, count);
}

// The bytes are stored as they are, without looking for line ends; PutText is the way in for text
// that has them. The blank passed on is not used as long as text is not null.
int CEdBuffer::InsertText(EdPos *pos, const char *text, int32_t len) {
  if (IsReadOnly()) {
    RefuseReadOnly();
    return 0;
  }
  if (len <= 0) return len == 0;
  EdBufferTempPosition hold(*this, pos);
  MarkChanged(pos, kEdPosLineChanged);
  return EdBufferInsertCapped(*this, pos, ' ', text, len);
}

// The characters before pos and the new text form a new hard line in front, while the old record
// keeps the rest. "ab" at column 1 of "XY" gives "Xab" and "Y". It works on the sentinel too,
// where the column is clamped to 0 and the line is appended.
int CEdBuffer::InsertLine(EdPos *pos, const char *text, int32_t len) {
  EdBufferTempPosition hold(*this, pos);
  EdLine *line = pos->line;
  int32_t column = std::clamp(pos->column, 0, line->length);
  pos->column = column;
  EdLine *first = NewEdLine(column + len);
  if (!first) return 0;
  std::memcpy(first->text, line->text, static_cast<size_t>(column));
  if (len > 0) std::memcpy(first->text + column, text, static_cast<size_t>(len));
  first->length = column + len;
  first->text[first->length] = '\0';
  first->prev = line->prev;
  first->next = line;
  line->prev->next = first;
  line->prev = first;
  std::memmove(line->text, line->text + column, static_cast<size_t>(line->length - column) + 1);
  line->length -= column;
  ShiftForSplit(first, line, pos->lineNumber, column);
  ++m_nLineCount;
  MarkChanged(pos, kEdPosOthersChanged);
  return 1;
}

// A soft split is allowed on a read-only buffer because a soft break adds nothing to the text that
// is written. In the general case the old record keeps the tail and its flags, so an unterminated
// or soft-broken end stays with the text it follows.
int CEdBuffer::SplitLine(EdPos *pos, bool soft) {
  if (!soft && IsReadOnly()) {
    RefuseReadOnly();
    return 0;
  }
  EdBufferTempPosition hold(*this, pos);
  EdLine *line = pos->line;
  int32_t column = std::clamp(pos->column, 0, line->length);
  pos->column = column;
  uint32_t softFlag = soft ? kEdLineSoftBreak : 0;
  if (line != m_sentinel && column == line->length) {
    if (line->next == m_sentinel && (line->flags & kEdLineUnterminated)) {
      line->flags = softFlag;
      ++m_nLineCount;
      MarkChanged(pos, kEdPosOthersChanged);
      // As at any other split, what stood at the split goes to the new line.
      for (EdPos *p = m_pPositions; p; p = p->next) {
        if (p->line != line || p->column < column) continue;
        p->line = m_sentinel;
        ++p->lineNumber;
        p->column = 0;
      }
      return 1;
    }
    // A break is already here. A hard split turns it into a hard line end, a soft one changes
    // nothing, and in both cases pos steps to the next line with the count unchanged.
    if (line->flags & kEdLineSoftBreak) {
      if (!soft) {
        line->flags &= ~kEdLineSoftBreak;
        MarkChanged(pos, kEdPosOthersChanged);
      }
      pos->line = line->next;
      ++pos->lineNumber;
      pos->column = 0;
      return 1;
    }
    // The end of a hard line (the last one too): a new empty line follows.
  }
  EdLine *first = NewEdLine(column);
  // Nothing has been changed or marked yet, so running out of memory here leaves the lines as they
  // were.
  if (!first) return 0;
  MarkChanged(pos, kEdPosOthersChanged);
  std::memcpy(first->text, line->text, static_cast<size_t>(column));
  first->text[column] = '\0';
  first->length = column;
  first->flags = softFlag;
  first->prev = line->prev;
  first->next = line;
  line->prev->next = first;
  line->prev = first;
  std::memmove(line->text, line->text + column, static_cast<size_t>(line->length - column) + 1);
  line->length -= column;
  ShiftForSplit(first, line, pos->lineNumber, column);
  ++m_nLineCount;
  return 1;
}

// Joins pos's line with the one after it, whatever pos's column is. Removing a soft break leaves
// the written text the same, so a read-only buffer allows that and refuses only a hard join.
int CEdBuffer::JoinLines(EdPos *pos) {
  EdLine *first = pos->line;
  if (first == m_sentinel) return 0;
  if (!(first->flags & kEdLineSoftBreak) && IsReadOnly()) {
    RefuseReadOnly();
    return 0;
  }
  EdBufferTempPosition hold(*this, pos);
  int32_t number = pos->lineNumber;
  EdLine *second = first->next;
  // Too long for one line, so just enough is cut off the second to fill the first: with 30000 and
  // 5000 characters the cut is at 2767, and 2233 stay on a line of their own. A first line that is
  // already full can take nothing and fails.
  if (first->length + second->length > kEdMaxLineLength) {
    if (first->length > kEdMaxLineLength - 1) return 0;
    EdPos cut;
    cut.line = second;
    cut.lineNumber = number + 1;
    cut.column = kEdMaxLineLength - first->length;
    if (!SplitLine(&cut, true)) return 0;
    // The split put a new record holding the cut piece right after first, so second has to be read
    // again.
    second = first->next;
  }
  if (second == m_sentinel) {
    if (first->flags & kEdLineUnterminated) return 0;
    MarkChanged(pos, kEdPosOthersChanged);
    // Without its line end an empty last line has nothing left to hold, so it is removed and its
    // positions go to the sentinel.
    if (first->length == 0) return UnlinkLine(first, number);
    first->flags = kEdLineUnterminated;
    for (EdPos *p = m_pPositions; p; p = p->next) {
      if (p->line != m_sentinel) continue;
      p->line = first;
      p->lineNumber = number;
      if (p->column >= 0) p->column = first->length;
    }
    --m_nLineCount;
    return 1;
  }
  int32_t firstLength = first->length;
  int32_t total = firstLength + second->length;
  EdLine *joined;
  if (first->capacity >= total) {
    joined = first;
    std::memcpy(first->text + firstLength, second->text, static_cast<size_t>(second->length) + 1);
  } else if (second->capacity >= total) {
    joined = second;
    // The second text is moved right before the first is copied in front of it. The ranges can
    // overlap, hence memmove.
    std::memmove(second->text + firstLength, second->text, static_cast<size_t>(second->length) + 1);
    std::memcpy(second->text, first->text, static_cast<size_t>(firstLength));
  } else {
    joined = NewEdLine(total);
    if (!joined) return 0;
    std::memcpy(joined->text, first->text, static_cast<size_t>(firstLength));
    std::memcpy(joined->text + firstLength, second->text, static_cast<size_t>(second->length) + 1);
  }
  joined->length = total;
  // The first line's end is what disappears, so the joined line ends the way the second did.
  joined->flags = second->flags;
  for (EdPos *p = m_pPositions; p; p = p->next) {
    if (p->line == second) {
      p->line = joined;
      p->lineNumber = number;
      if (p->column >= 0) p->column += firstLength;
    } else if (p->line == first) {
      p->line = joined;
    } else if (p->lineNumber > number + 1) {
      --p->lineNumber;
    }
  }
  // Both neighbours are read before either record is freed, as the links are in the records.
  EdLine *before = first->prev;
  EdLine *after = second->next;
  if (joined != first) FreeEdLine(first);
  if (joined != second) FreeEdLine(second);
  joined->prev = before;
  joined->next = after;
  before->next = joined;
  after->prev = joined;
  --m_nLineCount;
  MarkChanged(pos, kEdPosOthersChanged);
  return 1;
}

// number must be the line's own number. Positions on the line go to the start of the next one,
// which takes over that number, so only higher numbers drop by one.
int CEdBuffer::UnlinkLine(EdLine *line, int32_t number) {
  if (!line || line == m_sentinel) return 0;
  EdLine *next = line->next;
  for (EdPos *p = m_pPositions; p; p = p->next) {
    if (p->line == line) {
      p->line = next;
      if (p->column > 0) p->column = 0;
    } else if (p->lineNumber > number) {
      --p->lineNumber;
    }
  }
  line->prev->next = next;
  next->prev = line->prev;
  if (!(line->flags & kEdLineUnterminated)) --m_nLineCount;
  FreeEdLine(line);
  return 1;
}

// A hard line end counts as one character and a soft break as none. When the text ends before n is
// used up the result is 0, but what was deleted so far stays deleted.
int CEdBuffer::DeleteChars(EdPos *pos, int32_t n) {
  if (IsReadOnly()) {
    RefuseReadOnly();
    return 0;
  }
  EdBufferTempPosition hold(*this, pos);
  while (n > 0) {
    EdLine *line = pos->line;
    if (line == m_sentinel) return 0;
    if (pos->column > line->length) pos->column = line->length;
    if (pos->column < 0) pos->column = 0;
    int32_t here = std::min(n, line->length - pos->column);
    if (here > 0) {
      MarkChanged(pos, kEdPosLineChanged);
      DeleteCharsRaw(pos, here);
      n -= here;
      continue;
    }
    MarkChanged(pos, kEdPosOthersChanged);
    if (!(line->flags & kEdLineSoftBreak)) {
      if (!JoinLines(pos)) return 0;
      --n;
    } else if (line->length > 0) {
      // A soft break has no character to delete, so pos goes on to the next line and n stays. An
      // empty soft-broken line is joined away instead, also without counting.
      pos->line = line->next;
      ++pos->lineNumber;
      pos->column = 0;
    } else if (!JoinLines(pos)) {
      return 0;
    }
  }
  return 1;
}

int CEdBuffer::OvertypeChar(EdPos *pos, char ch) {
  if (ch == '\r') return SplitLine(pos, false);
  // Tested before pos can be moved over a soft break, so a refusal leaves pos alone.
  if (IsReadOnly()) {
    RefuseReadOnly();
    return 0;
  }
  EdLine *line = pos->line;
  // At a hard line end nothing is deleted and the character lengthens the line. At a soft break
  // the character that is replaced is the first of the next line, if it has one.
  if (pos->column < line->length) {
    if (!DeleteChars(pos, 1)) return 0;
  } else if (line != m_sentinel && (line->flags & kEdLineSoftBreak)) {
    pos->line = line->next;
    ++pos->lineNumber;
    pos->column = 0;
    if (pos->line != m_sentinel && pos->line->length > 0 && !DeleteChars(pos, 1)) return 0;
  }
  return InsertChars(pos, ch, 1);
}

// Stops at the first character that fails; those before it stay in the text.
int CEdBuffer::OvertypeText(EdPos *pos, const char *text, int32_t len) {
  for (int32_t i = 0; i < len; ++i)
    if (!OvertypeChar(pos, text[i])) return 0;
  return 1;
}
