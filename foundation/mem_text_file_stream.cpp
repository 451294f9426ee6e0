// CMemTextFileStream: reading, writing and positions over a CString.
#include "foundation/mem_text_file_stream.h"

#include <algorithm>
#include <cstring>

#include "foundation/stream_seek.h"

BOOL CMemTextFileStream::Open(LPCTSTR, UINT, CFileException *) {
  m_nPosition = 0;
  return TRUE;
}

UINT CMemTextFileStream::Read(void *buffer, UINT count) {
  LONG length = m_strText.GetLength();
  if (m_nPosition >= length) return 0;
  // The comparison is made in long long, so a count beyond the range of LONG is not taken as
  // negative. At position 7 of 10 a count of 100 gives 3.
  UINT n = (UINT)std::min<long long>(count, length - m_nPosition);
  std::memcpy(buffer, (LPCTSTR)m_strText + m_nPosition, n);
  m_nPosition += (LONG)n;
  return n;
}

UINT CMemTextFileStream::Write(const void *data, UINT count) {
  if (count == 0) return 0;
  auto *text = static_cast<const char *>(data);
  // Five bytes "ab", NUL, "cd" append only "ab" but still return 5. The data go to the end of the
  // text whatever the read position is.
  auto *nul = static_cast<const char *>(std::memchr(text, 0, count));
  m_strText += CString(text, nul ? (int)(nul - text) : (int)count);
  return count;
}

LONG CMemTextFileStream::Seek(LONG offset, UINT origin) {
  return SeekWithinText(m_nPosition, offset, origin, m_strText.GetLength());
}

DWORD CMemTextFileStream::SeekToEnd() {
  m_nPosition = m_strText.GetLength();
  return (DWORD)m_nPosition;
}

char *CMemTextFileStream::ReadLine(char *buffer, UINT max) {
  if (max == (UINT)-1) max = kDefaultMaxLine;
  LONG length = m_strText.GetLength();
  const char *text = m_strText;
  UINT stored = 0;
  while (m_nPosition < length && text[m_nPosition] != '\n') {
    // One place is kept for the NUL: with max 4 the line "abcdef" is stored as "abc", and the
    // position still runs on to the LF.
    if (stored + 1 < max) buffer[stored++] = text[m_nPosition];
    ++m_nPosition;
  }
  if (m_nPosition < length) ++m_nPosition;  // past the LF
  if (max > 0) buffer[stored] = 0;
  if (m_nPosition >= length) m_bEnd = TRUE;
  // An empty line gives null as well, so null alone does not mean the end of the text.
  return stored ? buffer : nullptr;
}

void CMemTextFileStream::WriteLine(const char *text) {
  m_strText += text;
  m_strText += "\n";
}

void CMemTextFileStream::ReadSourceLine(char *buffer, UINT size) {
  if (size > 0) buffer[0] = 0;
}
