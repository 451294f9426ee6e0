// The buffer's lifetime, the program's list of buffers, the registered
// positions and the moves over lines and words.
#include "controls/ed_buffer.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "foundation/error_presenter.h"
#include "foundation/res_string.h"
#include "foundation/stream_koral.h"
#include "platform/mfc/file.h"

namespace {

// Keeps text as a ring of line records closed by a sentinel, so an empty buffer is a sentinel
// linked to itself. Users hold the buffer through AddRef and Release and can register an EdPos,
// which the buffer links into its own list. The Shift, Move and Reset methods adjust those
// registered positions when the text changes; the movement methods change just the position they
// are given. Live buffers are also chained from a file-wide head that FindByName searches. A
// buffer closes and deletes its stream when it is destroyed or given another one.
constexpr UINT kIdUntitledBufferName = 20514;

CEdBuffer *edbufListHead = nullptr;
int32_t edbufUntitledCounter = 0;

// The generated name: the resource pattern with the counter for its "%d".
CString EdBufferGeneratedName() {
  std::string pattern = LoadResString(kIdUntitledBufferName);
  std::string number = std::to_string(++edbufUntitledCounter);
  std::size_t at = pattern.find("%d");
  if (at == std::string::npos)
    pattern += number;
  else
    pattern.replace(at, 2, number);
  return CString(pattern.c_str());
}

// The cast matters: isspace is undefined for the negative values a plain char can have.
bool EdBufferIsWhite(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

}  // namespace

// Header and text share one allocation; a capacity of 80 reserves 81 text bytes, the last for the
// terminator. Gives null when memory runs out, and the record must go back through FreeEdLine.
EdLine *NewEdLine(int32_t capacity) {
  void *memory = ::operator new(offsetof(EdLine, text) + static_cast<std::size_t>(capacity) + 1, std::nothrow);
  if (!memory) return nullptr;
  EdLine *line = static_cast<EdLine *>(memory);
  line->next = line->prev = nullptr;
  line->capacity = capacity;
  line->length = 0;
  line->flags = 0;
  line->text[0] = '\0';
  return line;
}

void FreeEdLine(EdLine *line) { ::operator delete(line); }

CEdBuffer::CEdBuffer(const char *name) {
  m_strName = (name && *name) ? CString(name) : EdBufferGeneratedName();
  m_sentinel = NewEdLine(0);
  if (!m_sentinel) throw std::bad_alloc();
  m_sentinel->next = m_sentinel->prev = m_sentinel;
  // The buffer joins the list after the last step that can throw here, so a failed construction
  // leaves no dangling entry.
  m_pNext = edbufListHead;
  edbufListHead = this;
}

CEdBuffer::~CEdBuffer() {
  // Walking the links rather than the buffers lets the head be unlinked like any other entry.
  for (CEdBuffer **link = &edbufListHead; *link; link = &(*link)->m_pNext) {
    if (*link == this) {
      *link = m_pNext;
      break;
    }
  }
  FreeLines();
  FreeEdLine(m_sentinel);
  DisposeStream();
}

void CEdBuffer::DisposeStream() {
  if (!m_pStream) return;
  if (m_dwFlags & (kEdBufTextFile | kEdBufMemoField)) {
    try {
      // A failed close is reported and not passed on, so the file removal and the delete below
      // still happen.
      m_pStream->Close();
    } catch (CFileException &failure) {
      char message[512];
      if (failure.GetErrorMessage(message, sizeof message))
        OrvikMessageBox(nullptr, message, "", MB_OK | MB_ICONEXCLAMATION, "", 0);
    }
    // The file is removed after the close, since an open file may refuse deletion.
    if (m_dwFlags & kEdBufCreatedFile) {
      try {
        CFile::Remove(m_strName);
      } catch (CFileException &) {
        // The created file was never saved; when it cannot go it stays empty.
      }
    }
  } else {
    m_pStream->Close();
  }
  delete m_pStream;
  m_pStream = nullptr;
}

void CEdBuffer::SetStream(IFileStream *stream) {
  // Setting the stream already held must not dispose of it. The flags are put back afterwards, so
  // the created mark then applies to the new stream.
  if (m_pStream && m_pStream != stream) {
    uint32_t keep = m_dwFlags;
    m_dwFlags &= ~kEdBufCreatedFile;  // a replaced stream's file is no longer this buffer's
    DisposeStream();
    m_dwFlags = keep;
  }
  m_pStream = stream;
}

CEdBuffer *CEdBuffer::FindByName(const char *name) {
  if (!name) return nullptr;
  for (CEdBuffer *buffer = edbufListHead; buffer; buffer = buffer->m_pNext)
    if (std::strcmp(buffer->m_strName, name) == 0) return buffer;
  return nullptr;
}

void CEdBuffer::AddRef(EdPos *pos) {
  ++m_nRefs;
  if (pos) AddPosition(pos);
}

void CEdBuffer::Release(EdPos *pos) {
  if (pos) RemovePosition(pos);
  // The last release destroys the buffer, so the caller must not touch it afterwards. The position
  // was unlinked above while the list still existed.
  if (--m_nRefs == 0) delete this;
}

bool CEdBuffer::IsRegistered(const EdPos *pos) const {
  for (const EdPos *p = m_pPositions; p; p = p->next)
    if (p == pos) return true;
  return false;
}

void CEdBuffer::AddPosition(EdPos *pos) {
  // Linking a position twice could make it its own successor, and each walk over the list would
  // then never end.
  if (IsRegistered(pos)) return;
  pos->next = m_pPositions;
  m_pPositions = pos;
}

void CEdBuffer::RemovePosition(EdPos *pos) {
  for (EdPos **link = &m_pPositions; *link; link = &(*link)->next) {
    if (*link == pos) {
      *link = pos->next;
      break;
    }
  }
  pos->next = nullptr;
}

void CEdBuffer::MarkChanged(EdPos *pos, uint32_t kind) {
  m_nModified = 1;
  if (pos) pos->flags |= kind;
  // With one user and a known position there is nobody else to tell. Without a position, all
  // registered ones are marked.
  if (m_nRefs > 1 || !pos)
    for (EdPos *p = m_pPositions; p; p = p->next)
      if (p != pos) p->flags |= kEdPosOthersChanged;
}

void CEdBuffer::MarkAllChanged() {
  for (EdPos *p = m_pPositions; p; p = p->next) p->flags |= kEdPosLineChanged | kEdPosOthersChanged;
}

// Redirects the line pointer and leaves column and number alone, so the new record must stand for
// the same line.
void CEdBuffer::MovePositions(EdLine *from, EdLine *to) {
  for (EdPos *p = m_pPositions; p; p = p->next)
    if (p->line == from) p->line = to;
}

// A position exactly at the insertion column stays in front of the new text. Inserting 3
// characters at column 5 leaves 5 as it is and moves 6 to 9.
void CEdBuffer::ShiftForInsert(EdLine *line, int32_t column, int32_t count) {
  for (EdPos *p = m_pPositions; p; p = p->next)
    if (p->line == line && p->column > column) p->column += count;
}

void CEdBuffer::ShiftForDelete(EdLine *line, int32_t column, int32_t count) {
  for (EdPos *p = m_pPositions; p; p = p->next) {
    if (p->line != line || p->column < column) continue;
    // Positions inside the deleted range collapse to its start. Deleting 3 characters at column 4
    // sends 5 to 4, and 9 to 6.
    p->column = p->column < column + count ? column : p->column - count;
  }
}

// `first` now holds the characters before `column` of line `number`, and
// `second` (the old record) the rest.
void CEdBuffer::ShiftForSplit(EdLine *first, EdLine *second, int32_t number, int32_t column) {
  for (EdPos *p = m_pPositions; p; p = p->next) {
    if (p->line == second) {
      if (p->column < column) {
        p->line = first;
      } else {
        p->column -= column;
        ++p->lineNumber;
      }
    } else if (p->lineNumber > number) {
      // Positions on later lines keep their record and column; just their number grows.
      ++p->lineNumber;
    }
  }
}

void CEdBuffer::ResetPositions() {
  for (EdPos *p = m_pPositions; p; p = p->next) {
    p->line = m_sentinel->next;
    p->lineNumber = 1;
    // A negative column is left as it is.
    if (p->column > 0) p->column = 0;
  }
}

EdLine *CEdBuffer::FindLine(int32_t n, EdLine *hintLine, int32_t hintNumber) const {
  // The number one past the line count is valid: it means the unterminated last line, or the
  // sentinel when there is none.
  if (n < 1 || n > m_nLineCount + 1) return nullptr;
  EdLine *last = m_sentinel->prev;
  EdLine *endLine = (last != m_sentinel && (last->flags & kEdLineUnterminated)) ? last : m_sentinel;
  // Without a hint the distance is the largest value, so the hint branch cannot win.
  int32_t fromHint = hintLine ? (hintNumber > n ? hintNumber - n : n - hintNumber) : INT32_MAX;
  int32_t fromEnd = m_nLineCount + 1 - n;
  EdLine *line;
  int32_t number;
  if (fromHint <= fromEnd && fromHint <= n) {
    line = hintLine;
    number = hintNumber;
  } else if (fromEnd <= n) {
    line = endLine;
    number = m_nLineCount + 1;
  } else {
    line = m_sentinel;
    number = 0;
  }
  while (number < n) {
    line = line->next;
    ++number;
  }
  while (number > n) {
    line = line->prev;
    --number;
  }
  return line;
}

void CEdBuffer::GetStartPos(EdPos *pos) const {
  pos->line = m_sentinel->next;
  pos->lineNumber = 1;
  pos->column = 0;
}

void CEdBuffer::GetEndPos(EdPos *pos) const {
  EdLine *last = m_sentinel->prev;
  pos->line = (last != m_sentinel && (last->flags & kEdLineUnterminated)) ? last : m_sentinel;
  pos->lineNumber = m_nLineCount + 1;
  // The sentinel is created with length 0, so a buffer ending in a terminated line ends at column
  // 0.
  pos->column = pos->line->length;
}

namespace {

// The column that stands for a soft break: a wrapped line's trailing blank
// or hyphen is the break itself.
int32_t EdBufferLineLimit(const EdLine *line) {
  // A soft-broken line "well-" has length 5 but limit 4, so Left and Right do not stop both after
  // the hyphen and at the start of the next line.
  if ((line->flags & kEdLineSoftBreak) && line->length > 0) {
    char last = line->text[line->length - 1];
    if (last == ' ' || last == '-') return line->length - 1;
  }
  return line->length;
}

}  // namespace

int CEdBuffer::Left(EdPos *pos) const {
  if (pos->column > 0) {
    --pos->column;
    return 1;
  }
  // From the sentinel, prev is the last line, so moving back from the end needs no special case.
  EdLine *previous = pos->line->prev;
  if (previous == m_sentinel) return 0;
  pos->line = previous;
  --pos->lineNumber;
  pos->column = EdBufferLineLimit(previous);
  return 1;
}

int CEdBuffer::Right(EdPos *pos) const {
  EdLine *line = pos->line;
  if (pos->column < EdBufferLineLimit(line)) {
    ++pos->column;
    return 1;
  }
  // The end is the sentinel or an unterminated line. From a terminated last line the step goes
  // onto the sentinel.
  if (line == m_sentinel || (line->flags & kEdLineUnterminated)) return 0;
  pos->line = line->next;
  ++pos->lineNumber;
  pos->column = 0;
  return 1;
}

int CEdBuffer::WordLeft(EdPos *pos) const {
  for (;;) {
    if (!Left(pos)) return 0;
    // A line end reads as blank, so the search carries on into the line above. In "one two" from
    // column 7, it stops on the last letter at 6, and the loop below goes back to 4.
    char ch = pos->column < pos->line->length ? pos->line->text[pos->column] : '\0';
    if (ch != '\0' && !EdBufferIsWhite(ch)) break;
  }
  while (pos->column > 0 && !EdBufferIsWhite(pos->line->text[pos->column - 1])) --pos->column;
  return 1;
}

int CEdBuffer::WordRight(EdPos *pos) const {
  // Skips the rest of the word and then the blanks, within one line: in "one two", column 1 goes
  // to 4. From a line's end it first steps to the next line and skips its indentation.
  EdLine *line = pos->line;
  if (pos->column < line->length) {
    while (pos->column < line->length && !EdBufferIsWhite(line->text[pos->column])) ++pos->column;
  } else if (!Right(pos)) {
    return 0;
  }
  line = pos->line;
  while (pos->column < line->length && EdBufferIsWhite(line->text[pos->column])) ++pos->column;
  return 1;
}

int CEdBuffer::LineStart(EdPos *pos) const {
  pos->column = 0;
  return 1;
}

int CEdBuffer::LineEnd(EdPos *pos) const {
  // This is the full length, including a soft break's trailing blank that Left and Right stop
  // before.
  pos->column = pos->line->length;
  return 1;
}

int CEdBuffer::LinesUp(EdPos *pos, int32_t n) const {
  for (int32_t i = 0; i < n; ++i) {
    if (pos->lineNumber <= 1) {
      pos->column = 0;
      return 0;
    }
    pos->line = pos->line->prev;
    --pos->lineNumber;
  }
  return 1;
}

int CEdBuffer::LinesDown(EdPos *pos, int32_t n) const {
  for (int32_t i = 0; i < n; ++i) {
    EdLine *line = pos->line;
    if (line == m_sentinel || (line->flags & kEdLineUnterminated)) {
      // Too few lines below leave the position at the end of the text, mirroring LinesUp.
      pos->column = line->length;
      return 0;
    }
    pos->line = line->next;
    ++pos->lineNumber;
  }
  return 1;
}

void CEdBuffer::FreeLines() {
  EdLine *line = m_sentinel->next;
  while (line != m_sentinel) {
    // The link is read before the record holding it is freed.
    EdLine *next = line->next;
    FreeEdLine(line);
    line = next;
  }
  m_sentinel->next = m_sentinel->prev = m_sentinel;
}

void CEdBuffer::Clear() {
  // The lines go first, so that ResetPositions finds the emptied ring and moves each registered
  // position from a freed record to the sentinel.
  FreeLines();
  m_nLineCount = 0;
  ResetPositions();
}
