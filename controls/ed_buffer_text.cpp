// Text into and out of the buffer: the parser of raw chunks with every kind
// of line end, the CR LF writer, the stream transfers, the safe save and the
// copies of whole texts.
#include <cstring>
#include <memory>
#include <new>

#include "controls/ed_buffer.h"
#include "foundation/prompts.h"
#include "foundation/stream_koral.h"

namespace {

constexpr int32_t kEdBufferChunkSize = 4096;
// Streams move many chunks at a time: each transfer of a file costs a lock
// check beside the system call. A line end split between two chunks reads
// as the load states say, so the parser still gets 4096-byte chunks.
constexpr int32_t kEdBufferTransferSize = 16 * kEdBufferChunkSize;
constexpr unsigned char kEdBufferSoftBreakByte = 0x8D;

void EdBufferReportFileError(const CException &failure) {
  char message[512];
  if (failure.GetErrorMessage(message, sizeof message)) ShowErrorBox(message, nullptr);
}

// Input may edit a read-only buffer: it is what the buffer is loaded with.
class EdBufferReadOnlyLift {
 public:
  explicit EdBufferReadOnlyLift(CEdBuffer &buffer)
      : m_buffer(buffer), m_readOnly(buffer.GetFlags() & kEdBufReadOnly) {
    buffer.ClearFlags(kEdBufReadOnly);
  }
  ~EdBufferReadOnlyLift() { m_buffer.SetFlags(m_readOnly); }
  EdBufferReadOnlyLift(const EdBufferReadOnlyLift &) = delete;
  EdBufferReadOnlyLift &operator=(const EdBufferReadOnlyLift &) = delete;

 private:
  CEdBuffer &m_buffer;
  uint32_t m_readOnly;
};

// Whether a 0x8D byte is the last byte of a UTF-8 character (不, č, э end in
// it), given up to three bytes before it, the nearest first: a lead byte
// whose sequence reaches the 0x8D, with only continuation bytes between.
bool EdBufferContinuesUtf8(const unsigned char *nearestFirst, int count) {
  for (int back = 0; back < count; ++back) {
    const unsigned char c = nearestFirst[back];
    if ((c & 0xC0) == 0x80) continue;
    const int length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    return length > back + 1;
  }
  return false;
}

void EdBufferStepToNextLine(EdPos *pos) {
  pos->line = pos->line->next;
  ++pos->lineNumber;
  pos->column = 0;
}

}  // namespace

int CEdBuffer::InsertLinePieces(EdPos *pos, const char *text, int32_t len, bool soft) {
  for (;;) {
    int32_t room = kEdMaxLineLength - pos->column;
    if (len <= room) {
      if (!InsertLine(pos, text, len)) return 0;
      if (soft) pos->line->prev->flags |= kEdLineSoftBreak;
      return 1;
    }
    if (!InsertLine(pos, text, room)) return 0;
    pos->line->prev->flags |= kEdLineSoftBreak;
    text += room;
    len -= room;
  }
}

// A line whose end was met: it completes the pending partial line, or goes
// in as a line of its own before pos's line.
int CEdBuffer::PutOneLine(EdPos *pos, const char *text, int32_t len, bool soft) {
  if (m_nLoadState == 3) {
    if (!InsertText(pos, text, len)) return 0;
    if (soft) pos->line->flags |= kEdLineSoftBreak;
    EdBufferStepToNextLine(pos);
    m_nLoadState = 0;
    return 1;
  }
  return InsertLinePieces(pos, text, len, soft);
}

// The bytes of a line whose end is still to come: pos then stands at the
// end of that partial line.
int CEdBuffer::PutPending(EdPos *pos, const char *text, int32_t len) {
  if (m_nLoadState == 3) return InsertText(pos, text, len);
  if (!InsertLinePieces(pos, text, len, false)) return 0;
  Left(pos);
  return 1;
}

// The bytes before a 0x8D at bytes[at]: those of this chunk's line from
// start, then the pending partial line's before pos.
bool CEdBuffer::SoftBreakByteContinuesUtf8(const EdPos *pos, const char *bytes, int32_t start, int32_t at) const {
  unsigned char before[3];
  int count = 0;
  for (int32_t k = at - 1; k >= start && count < 3; --k) before[count++] = static_cast<unsigned char>(bytes[k]);
  if (m_nLoadState == 3)
    for (int32_t k = pos->column - 1; k >= 0 && count < 3; --k)
      before[count++] = static_cast<unsigned char>(pos->line->text[k]);
  return EdBufferContinuesUtf8(before, count);
}

int32_t CEdBuffer::PutText(EdPos *pos, const char *bytes, int32_t n) {
  if (n <= 0) return 0;
  EdBufferReadOnlyLift lift(*this);
  EdBufferTempPosition hold(*this, pos);
  MarkChanged(pos, kEdPosOthersChanged);
  // A text file is kept whole, NUL and end-of-file marks and all; other
  // texts (a field's value) end at a NUL.
  const bool endsAtNul = !(m_dwFlags & kEdBufTextFile);
  int32_t i = 0;
  if (m_nLoadState == 1) {
    if (bytes[0] == '\n') i = 1;
    m_nLoadState = 0;
  } else if (m_nLoadState == 2) {
    // The last chunk ended in 0x8D, which stands at the end of the pending
    // line: with a LF now it is a soft break, unless it ends a character.
    EdLine *line = pos->line;
    m_nLoadState = 0;  // the pending line's bytes are all in `line`
    const bool soft = bytes[0] == '\n' && pos->column > 0 && pos->column <= line->length &&
                      static_cast<unsigned char>(line->text[pos->column - 1]) == kEdBufferSoftBreakByte &&
                      !SoftBreakByteContinuesUtf8(pos, line->text, 0, pos->column - 1);
    m_nLoadState = 3;
    if (soft) {
      --pos->column;
      DeleteCharsRaw(pos, 1);
      if (m_dwFlags & kEdBufWordWrap) {
        pos->line->flags |= kEdLineSoftBreak;
        EdBufferStepToNextLine(pos);
        m_nLoadState = 0;
      }
      i = 1;
    }
  }
  int32_t start = i;
  for (; i < n; ++i) {
    char byte = bytes[i];
    if (byte == '\0' && endsAtNul) break;
    int32_t skip = 0;
    bool soft = false;
    if (byte == '\r') {
      if (i + 1 < n && bytes[i + 1] == '\n') skip = 1;
    } else if (static_cast<unsigned char>(byte) == kEdBufferSoftBreakByte && i + 1 < n && bytes[i + 1] == '\n' &&
               !SoftBreakByteContinuesUtf8(pos, bytes, start, i)) {
      soft = true;
      skip = 1;
    } else if (byte != '\n') {
      continue;
    }
    if (!PutOneLine(pos, bytes + start, i - start, soft)) {
      m_bLoadFailed = true;
      return start;
    }
    i += skip;
    start = i + 1;
  }
  if (i > start) {
    if (!PutPending(pos, bytes + start, i - start)) {
      m_bLoadFailed = true;
      return start;
    }
    m_nLoadState = static_cast<unsigned char>(bytes[i - 1]) == kEdBufferSoftBreakByte ? 2 : 3;
  } else if (i == n && bytes[n - 1] == '\r') {
    m_nLoadState = 1;
  }
  return i;
}

void CEdBuffer::EndPutText(EdPos *pos) {
  if (m_nLoadState == 2 || m_nLoadState == 3) {
    EdBufferReadOnlyLift lift(*this);
    JoinLines(pos);
  }
  m_nLoadState = 0;
}

int32_t CEdBuffer::GetText(EdPos *pos, char *out, int32_t n) const {
  int32_t written = 0;
  while (pos->line != m_sentinel) {
    EdLine *line = pos->line;
    if (pos->column < 0) pos->column = 0;
    int32_t rest = line->length - pos->column;
    int32_t here = rest < n - written ? rest : n - written;
    if (here > 0) {
      std::memcpy(out + written, line->text + pos->column, static_cast<size_t>(here));
      written += here;
      pos->column += here;
    }
    if (pos->column < line->length) break;
    if (line->flags & kEdLineUnterminated) break;
    if (!(line->flags & kEdLineSoftBreak)) {
      if (n - written < 2) break;
      out[written++] = '\r';
      out[written++] = '\n';
    }
    EdBufferStepToNextLine(pos);
  }
  return written;
}

int64_t CEdBuffer::GetTextLength() const {
  int64_t total = 0;
  for (EdLine *line = m_sentinel->next; line != m_sentinel; line = line->next) {
    total += line->length;
    if (!(line->flags & (kEdLineSoftBreak | kEdLineUnterminated))) total += 2;
  }
  return total;
}

int CEdBuffer::ReadStream(EdPos *pos, IFileStream *stream) {
  std::unique_ptr<char[]> transfer(new (std::nothrow) char[kEdBufferTransferSize]);
  if (!transfer) return 0;
  m_bLoadFailed = false;
  m_nLoadState = 0;
  try {
    for (bool more = true; more;) {
      UINT got = stream->Read(transfer.get(), kEdBufferTransferSize);
      if (got == 0) break;
      for (UINT at = 0; at < got && more; at += kEdBufferChunkSize) {
        int32_t piece = static_cast<int32_t>(got - at < UINT(kEdBufferChunkSize) ? got - at : kEdBufferChunkSize);
        more = PutText(pos, transfer.get() + at, piece) == piece;
      }
    }
  } catch (CFileException &failure) {
    EndPutText(pos);
    EdBufferReportFileError(failure);
    return 0;
  }
  EndPutText(pos);
  return m_bLoadFailed ? 0 : 1;
}

void CEdBuffer::WriteTextTo(EdPos *pos, IFileStream *stream, char *chunk) const {
  for (;;) {
    int32_t filled = GetText(pos, chunk, kEdBufferTransferSize);
    if (filled == 0) return;
    if (stream->Write(chunk, static_cast<UINT>(filled)) != static_cast<UINT>(filled))
      AfxThrowFileException(CFileException::diskFull, -1, m_strName);
  }
}

int CEdBuffer::WriteStream(EdPos *pos, IFileStream *stream) const {
  std::unique_ptr<char[]> chunk(new (std::nothrow) char[kEdBufferTransferSize]);
  if (!chunk) return 0;
  try {
    WriteTextTo(pos, stream, chunk.get());
  } catch (CFileException &failure) {
    EdBufferReportFileError(failure);
    return 0;
  }
  return 1;
}

// A script string's text comes padded to its width: the padding is no text.
void CEdBuffer::TrimTrailingBlanks() {
  EdLine *last = m_sentinel->prev;
  if (last == m_sentinel || !(last->flags & kEdLineUnterminated)) return;
  while (last->length > 0 && last->text[last->length - 1] == ' ') --last->length;
  last->text[last->length] = '\0';
  for (EdPos *p = m_pPositions; p; p = p->next)
    if (p->line == last && p->column > last->length) p->column = last->length;
}

int CEdBuffer::Reload(EdPos *pos) {
  Clear();
  GetStartPos(pos);
  int result = 1;
  if (m_pStream) {
    try {
      m_pStream->SeekToBegin();
    } catch (CFileException &failure) {
      EdBufferReportFileError(failure);
      result = 0;
    }
    if (result) result = ReadStream(pos, m_pStream);
  }
  if ((m_dwFlags & kEdBufScriptValue) && !IsReadOnly()) TrimTrailingBlanks();
  m_nModified = 0;
  ResetPositions();
  GetStartPos(pos);
  return result;
}

int CEdBuffer::Commit(EdPos *pos) {
  if (!m_pStream || !m_nModified) return 1;
  EdLine *keepLine = pos->line;
  int32_t keepNumber = pos->lineNumber;
  int32_t keepColumn = pos->column;
  auto restore = [&] {
    pos->line = keepLine;
    pos->lineNumber = keepNumber;
    pos->column = keepColumn;
  };
  std::unique_ptr<char[]> chunk(new (std::nothrow) char[kEdBufferTransferSize]);
  if (!chunk) return 0;
  GetStartPos(pos);
  try {
    m_pStream->BeginSafeWrite();
    try {
      WriteTextTo(pos, m_pStream, chunk.get());
      m_pStream->CommitSafeWrite((m_dwFlags & kEdBufFileExisted) ? TRUE : FALSE);
    } catch (CFileException &) {
      try {
        m_pStream->AbortSafeWrite();
      } catch (CFileException &) {
        // The rewrite's twin could not go: the stored file is untouched all the same.
      }
      throw;
    }
  } catch (CFileException &failure) {
    EdBufferReportFileError(failure);
    restore();
    return 0;
  }
  m_dwFlags = (m_dwFlags & ~kEdBufFileExisted) | kEdBufSaved;
  m_nModified = 0;
  restore();
  return 1;
}

int CEdBuffer::CopyFrom(const CEdBuffer &other) {
  Clear();
  int result = 1;
  for (EdLine *source = other.m_sentinel->next; source != other.m_sentinel; source = source->next) {
    EdLine *copy = NewEdLine(source->length);
    if (!copy) {
      result = 0;
      break;
    }
    std::memcpy(copy->text, source->text, static_cast<size_t>(source->length) + 1);
    copy->length = source->length;
    copy->flags = source->flags;
    copy->prev = m_sentinel->prev;
    copy->next = m_sentinel;
    m_sentinel->prev->next = copy;
    m_sentinel->prev = copy;
    if (!(copy->flags & kEdLineUnterminated)) ++m_nLineCount;
  }
  ResetPositions();
  MarkAllChanged();
  return result;
}

void CEdBuffer::TakeLines(CEdBuffer &other) {
  Clear();
  EdLine *empty = m_sentinel;
  m_sentinel = other.m_sentinel;
  other.m_sentinel = empty;
  m_nLineCount = other.m_nLineCount;
  other.m_nLineCount = 0;
  other.ResetPositions();
  ResetPositions();
  MarkAllChanged();
}
