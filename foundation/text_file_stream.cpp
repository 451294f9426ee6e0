// CTextFileStream: the character supply over its buffer, the line readers
// with the text conventions, buffered writing and the safe rewrite.
#include "foundation/text_file_stream.h"

#include <cstring>

#include "foundation/dates.h"
#include "foundation/locale.h"
#include "foundation/safe_write.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_times.h"
#include "foundation/error_mappings.h"
#include "foundation/runtime_error.h"

namespace {

constexpr int kCtrlZ = 0x1A;
constexpr int kSoftBreak = 0x8D;
constexpr int kMarker = 0x01;
// A line ended by LF whose last character is this goes on in the next line.
constexpr int kLineGoesOn = 0xFF;

constexpr UINT kSourceMaxLine = 4096;
constexpr UINT kDefaultBufferSize = 4096;
constexpr UINT kSourceBufferSize = 4080;
// Tabs of ReadSourceLine stop at multiples of this.
constexpr UINT kSourceTabStop = 8;

constexpr UINT kTextFileStreamReadDenyWrite = CFile::modeRead | CFile::shareDenyWrite;                             // 0x20
// The modes the file errors are mapped with: 2 for reads, writes and seeks,
// 0x1002 for the creation of the twin.
constexpr UINT kModeReadWrite = CFile::modeReadWrite;
constexpr UINT kModeCreate = CFile::modeCreate | CFile::modeReadWrite;

// The ';' at which a line goes on in the next one, in the join mode: the ';'
// before the first "&&" comment (blanks between them allowed), else the last
// character of the line when it is ';' (trailing blanks allowed).
bool FindContinuation(const char *line, UINT length, UINT &cut) {
  auto semicolonBefore = [&](UINT end) {
    while (end > 0 && line[end - 1] == ' ') --end;
    if (end > 0 && line[end - 1] == ';') {
      cut = end - 1;
      return true;
    }
    return false;
  };
  for (UINT i = 0; i + 1 < length; ++i) {
    if (line[i] == '&' && line[i + 1] == '&') {
      if (semicolonBefore(i)) return true;
      break;
    }
  }
  return semicolonBefore(length);
}

void RaiseFileError(const CFileException &e, UINT mode, const char *name) {
  RaiseErrorText(FileErrorToRuntimeError(e.m_cause, mode), name);
}

// The file's title as the platform gives it for the full name.
CString TitleOf(const CString &name) {
  CFile named;
  named.SetFilePath(name);
  return named.GetFileTitle();
}

}  // namespace

CTextFileStream::CTextFileStream()
    : m_file(std::make_unique<CFile>()),
      m_nMaxLine(kDefaultMaxLine),
      m_buffer(new char[kDefaultBufferSize + 1]),
      m_nBufSize(kDefaultBufferSize) {
  m_pCur = m_pEnd = m_buffer.get();
}

CTextFileStream::~CTextFileStream() { DiscardTwin(*m_file, m_strTempName); }

void CTextFileStream::SetSourceMode(BOOL join) {
  m_nTabWidth = 1;
  m_nMaxLine = kSourceMaxLine;
  m_nBufSize = kSourceBufferSize;
  m_bJoin = join;
}

// ---- The platform's calls ----

UINT CTextFileStream::FileRead(void *buffer, UINT count) {
  try {
    return m_file->Read(buffer, count);
  } catch (CFileException &e) {
    RaiseFileError(e, kModeReadWrite, m_strFileName);
    return 0;
  }
}

void CTextFileStream::FileWrite(const void *data, UINT count) {
  try {
    m_file->Write(data, count);
  } catch (CFileException &e) {
    RaiseFileError(e, kModeReadWrite, m_strFileName);
  }
}

LONG CTextFileStream::FileSeek(LONG offset, UINT origin) {
  try {
    return m_file->Seek(offset, origin);
  } catch (CFileException &e) {
    RaiseFileError(e, kModeReadWrite, m_strFileName);
    return -1;
  }
}

// ---- Opening and closing ----

void CTextFileStream::ResetBuffer() {
  m_bEnd = m_bRefill = m_bDataEnd = FALSE;
  m_pCur = m_pEnd = m_buffer.get();
  m_nOut = 0;
}

BOOL CTextFileStream::Open(LPCTSTR name, UINT flags, CFileException *error) {
  if (!m_file->Open(name, flags, error)) return FALSE;
  m_strFileName = m_file->GetFilePath();
  ResetBuffer();
  m_nLine = 0;
  return TRUE;
}

void CTextFileStream::Close() {
  if (m_file->m_hFile == CFile::hFileNull) return;
  if (m_bPending) WriteBuffered();
  m_bEnd = TRUE;
  try {
    m_file->Close();
  } catch (CFileException &e) {
    RaiseFileError(e, kModeReadWrite, m_strFileName);
  }
}

// ---- Reading characters ----

// The first read after Open, a Seek, or an emptied buffer fills the buffer
// from the file position. A short read is the end of the data: a Ctrl-Z
// follows what was read, and every character after it reads as Ctrl-Z.
void CTextFileStream::Refill() {
  m_bRefill = FALSE;
  UINT n = FileRead(m_buffer.get(), m_nBufSize);
  m_pCur = m_buffer.get();
  m_pEnd = m_pCur + n;
  m_bDataEnd = n < m_nBufSize;
  if (m_bDataEnd) *m_pEnd++ = (char)kCtrlZ;
}

int CTextFileStream::NextChar() {
  if (m_bRefill || (m_pCur >= m_pEnd && !m_bDataEnd)) Refill();
  if (m_pCur >= m_pEnd) {
    // Past the end of the data; a put-back then steps onto the Ctrl-Z that
    // ends the buffer, which reads the same.
    m_pCur = m_pEnd;
    return kCtrlZ;
  }
  return (unsigned char)*m_pCur++;
}

UINT CTextFileStream::Read(void *buffer, UINT count) {
  auto *out = static_cast<char *>(buffer);
  if (count == 0) {
    RaiseError(55);
    return 0;
  }
  UINT n = 0;
  for (int c = NextChar(); c != kCtrlZ; c = NextChar()) {
    if (n + 1 >= count) {
      PutBack();
      out[n] = 0;
      RaiseError(55);
      return n;
    }
    out[n++] = (char)c;
  }
  PutBack();  // the text stays ended for the next call
  out[n] = 0;
  if (n == 0) m_bEnd = TRUE;
  return n;
}

// After a line end CR or LF: its partner of a CR LF or LF CR pair, then a
// line-number marker, 0x01 and the line's number low byte first. The
// marker's bytes are taken as they stand, as the preprocessor writes them,
// so that every line number comes back (an earlier reading of 0xFF as 0x1A
// turned lines 255, 511, ... into 26, 282, ...).
void CTextFileStream::ReadLineEnd(int c, LONG &line, bool &marked) {
  int d = NextChar();
  // A 0x8D ends a source line only (a line read joins 0x8D LF before this);
  // its partner is CR, so the LF of a 0x8D LF ends a line of its own.
  if ((c == '\r' && d == '\n') || ((c == '\n' || c == kSoftBreak) && d == '\r')) d = NextChar();
  if (d == kMarker) {
    int low = NextChar();
    int high = NextChar();
    line = (LONG)(low | (high << 8));
    marked = true;
  } else {
    PutBack();
  }
}

char *CTextFileStream::ReadLine(char *buffer, UINT max) {
  if (max == (UINT)-1) max = m_nMaxLine;
  if (max == 0) {
    RaiseError(55);
    return buffer;
  }
  UINT length = 0;
  LONG joins = 0;
  LONG marker = 0;
  bool marked = false, tooLong = false, atCtrlZ = false;
  // Stores one character; a line of max characters is too long.
  auto store = [&](int c) {
    if (length + 1 >= max) return false;
    buffer[length++] = (char)c;
    return true;
  };
  for (;;) {
    int c = NextChar();
    if (c == '\t') {
      if (length + m_nTabWidth >= max) {
        PutBack();
        tooLong = true;
        break;
      }
      std::memset(buffer + length, ' ', m_nTabWidth);
      length += m_nTabWidth;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ReadLineEnd(c, marker, marked);
      if (length > 0) {
        if (c == '\n' && (unsigned char)buffer[length - 1] == kLineGoesOn) {
          --length;
          continue;
        }
        UINT cut;
        if (m_bJoin && FindContinuation(buffer, length, cut)) {
          length = cut;
          ++joins;
          continue;
        }
      }
      break;
    }
    if (c == kSoftBreak) {
      int d = NextChar();
      if (d == '\n') continue;  // a soft break: the next physical line goes on this one
      PutBack();
      // Otherwise the 0x8D is a character of the line (cut with it when the
      // line is too long, as only one character can be put back).
      if (!store(c)) {
        tooLong = true;
        break;
      }
      if (d == kCtrlZ) {
        atCtrlZ = true;
        break;
      }
      continue;
    }
    if (c == kCtrlZ) {
      PutBack();  // the text stays ended for the next call
      atCtrlZ = true;
      break;
    }
    if (!store(c)) {
      PutBack();
      tooLong = true;
      break;
    }
  }
  buffer[length] = 0;
  if (atCtrlZ && length == 0)
    m_bEnd = TRUE;
  else
    m_nLine += 1 + joins;
  if (marked) m_nLine = marker;
  if (tooLong) RaiseError(55);
  return buffer + length;
}

void CTextFileStream::ReadSourceLine(char *buffer, UINT size) {
  if (size == 0) {
    RaiseError(55);
    return;
  }
  UINT length = 0;
  bool tooLong = false;
  int c;
  for (;;) {
    c = NextChar();
    if (c == '\r' || c == '\n' || c == kCtrlZ || c == kSoftBreak) break;
    UINT n = c == '\t' ? kSourceTabStop - length % kSourceTabStop : 1;
    if (length + n >= size) {
      PutBack();
      tooLong = true;
      break;
    }
    std::memset(buffer + length, c == '\t' ? ' ' : c, n);
    length += n;
  }
  buffer[length] = 0;
  ++m_nLine;
  if (c == kCtrlZ) {
    PutBack();
    m_bEnd = TRUE;
  } else if (!tooLong) {
    bool marked = false;
    ReadLineEnd(c, m_nLine, marked);
  }
  if (tooLong) RaiseError(55);
}

// ---- Writing ----

void CTextFileStream::WriteBuffered() {
  UINT n = m_nOut;
  m_nOut = 0;
  FileWrite(m_buffer.get(), n);
}

UINT CTextFileStream::Write(const void *data, UINT count) {
  m_bPending = TRUE;
  if (m_nBufSize - m_nOut <= count) WriteBuffered();
  if (count >= m_nBufSize) {
    FileWrite(data, count);
  } else {
    std::memcpy(m_buffer.get() + m_nOut, data, count);
    m_nOut += count;
  }
  return count;
}

void CTextFileStream::Flush() {
  if (m_bPending) WriteBuffered();
}

void CTextFileStream::WriteString(const char *text) { Write(text, (UINT)std::strlen(text)); }

void CTextFileStream::WriteLine(const char *text) {
  WriteString(text);
  Write("\r\n", 2);
}

// ---- Positions ----

LONG CTextFileStream::Seek(LONG offset, UINT origin) {
  if (origin > CFile::end) return -1;
  Flush();
  LONG position = FileSeek(offset, origin);
  m_bRefill = TRUE;
  return position;
}

DWORD CTextFileStream::SeekToEnd() { return (DWORD)Seek(0, CFile::end); }

void CTextFileStream::SeekToBegin() { Seek(0, CFile::begin); }

// ---- Names and dates ----

LONG CTextFileStream::GetFileDate() {
  FILETIME written, local;
  WORD date = 0, time = 0;
  if (!GetFileTime(m_file->m_hFile, nullptr, nullptr, &written) || !FileTimeToLocalFileTime(&written, &local) ||
      !FileTimeToDosDateTime(&local, &date, &time) || date == 0)
    return 0;
  return DayNumberFromParts(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F, false);
}

const char *CTextFileStream::GetName() {
  static char name[MAX_PATH];
  CString title = TitleOf(m_strFileName);
  title.MakeUpper();
  std::strncpy(name, title, sizeof name - 1);
  return name;
}

// ---- The safe rewrite ----

void CTextFileStream::BeginSafeWrite() {
  CString twin;
  if (!CreateTwinFile(m_strFileName, twin)) {
    RaiseErrorText(1, twin);
    return;
  }
  CFileException e;
  std::unique_ptr<CFile> file = OpenTwinFile(twin, e);
  if (!file) {
    RaiseFileError(e, kModeCreate, twin);
    return;
  }
  try {
    Close();
  } catch (CUserException &) {
    DiscardTwin(*file, twin);
    throw;
  }
  m_file = std::move(file);
  m_strTempName = twin;
  ResetBuffer();
}

void CTextFileStream::CommitSafeWrite(BOOL keepBackup) {
  Close();
  ReplaceWithTwin(keepBackup, m_strFileName, m_strTempName);
  m_strTempName.Empty();
  ReopenTarget();
}

void CTextFileStream::AbortSafeWrite() {
  if (DiscardTwin(*m_file, m_strTempName)) ReopenTarget();
}

void CTextFileStream::ReopenTarget() {
  CString target = m_strFileName;
  m_file = std::make_unique<CFile>();
  CFileException e;
  if (!Open(target, kTextFileStreamReadDenyWrite, &e)) RaiseFileError(e, 0, target);
}

// ---- Factories ----

std::unique_ptr<ITextFileStream> NewSourceTextFileStream() {
  auto stream = std::make_unique<CTextFileStream>();
  stream->SetSourceMode(FALSE);
  return stream;
}

std::unique_ptr<ITextFileStream> NewTextFileStream(BOOL pending) {
  auto stream = std::make_unique<CTextFileStream>();
  if (pending) stream->SetOutputPending();
  return stream;
}
