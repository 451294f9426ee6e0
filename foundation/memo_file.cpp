// CMemoFile: the byte ranges of a memo or binary field behind the platform
// file class, through the table layer's field services.
#include "foundation/memo_file.h"

#include <algorithm>
#include <cstring>

#include "foundation/field_reference.h"
#include "foundation/var.h"

namespace {
// The engine moves a field's data in ranges of at most 65535 bytes; the file
// asks for at most this much at a time.
constexpr UINT kChunk = 32768;
}  // namespace

CMemoFile::CMemoFile(const CVar &fieldRef, UINT nOpenFlags) {
  // The record is local and thrown by value, so handlers catch CFileException itself, not a
  // pointer to it.
  CFileException e;
  if (!OpenField(fieldRef, nOpenFlags, &e)) throw e;
}

CMemoFile::~CMemoFile() {
  if (m_bOpen) Close();
}

int CMemoFile::EngineErrorToCause(uint16_t code) {
  if (code == 0) return CFileException::none;
  // 0x2207 is left out of the range because it has its own cause below; 0x2209 matches no test and
  // ends as generic.
  if ((code >= 0x2201 && code <= 0x2206) || code == 0x2208 || code == 0x270E) return CFileException::badSeek;
  if (code == 0x2207) return CFileException::endOfFile;
  if (code == 0x220A) return CFileException::fileNotFound;
  if (code == 0x2503) return CFileException::diskFull;
  if (code == 0x2736) return CFileException::badPath;
  if (code >= 0x2801 && code <= 0x2811) return CFileException::lockViolation;
  return CFileException::generic;
}

BOOL CMemoFile::OpenField(const CVar &fieldRef, UINT nOpenFlags, CFileException *pError) {
  // Only the address is kept, so the reference must outlive the file's use of it, up to Close.
  m_pFieldRef = &fieldRef;
  m_nPosition = 0;
  if (nOpenFlags & (modeWrite | modeReadWrite | modeCreate)) {
    m_nLength = OpenBlobField(fieldRef, 0);
    if (nOpenFlags & modeCreate) {
      // The change is logged before the field is emptied, while the old data are still there.
      LogFieldRefChange(fieldRef);
      if (uint16_t code = SetBlobFieldSize(fieldRef, 0)) {
        if (pError) {
          pError->m_cause = EngineErrorToCause(code);
          pError->m_lOsError = -1;
        }
        // m_bOpen is set only at the end, so a new file whose creation fails stays closed, and
        // FieldRef gives null.
        m_pFieldRef = nullptr;
        return FALSE;
      }
      m_nLength = 0;
    }
  } else {
    m_nLength = OpenBlobField(fieldRef, 1);
  }
  m_bOpen = TRUE;
  return TRUE;
}

const CVar &CMemoFile::Field() const {
  if (!m_bOpen) AfxThrowFileException(CFileException::invalidFile);
  return *m_pFieldRef;
}

UINT CMemoFile::ReadData(void *lpBuf, UINT nCount) {
  // Fetched first, so that a closed file throws even when 0 bytes are asked for.
  const CVar &field = Field();
  if (nCount == 0 || IsAreaEofOrBof(GetSlotWorkArea(CVar::FieldSlot(field)))) return 0;
  auto *out = static_cast<char *>(lpBuf);
  UINT total = 0;
  while (total < nCount) {
    UINT chunk = std::min(nCount - total, kChunk);
    // The second min caps the reported count at what was asked for, so total can't pass nCount and
    // the next chunk stays inside the caller's buffer.
    UINT got = std::min(ReadBlobField(field, (uint32_t)m_nPosition, chunk, out + total), chunk);
    m_nPosition += (LONG)got;
    // If the field has grown since it was opened, the length follows what was actually read.
    m_nLength = std::max(m_nLength, (DWORD)m_nPosition);
    total += got;
    // A field of 40000 bytes asked for 70000 gives 32768, then 7232, and the loop ends without a
    // third call.
    if (got < chunk) break;
  }
  return total;
}

void CMemoFile::WriteData(const void *lpBuf, UINT nCount) {
  const CVar &field = Field();
  auto *in = static_cast<const char *>(lpBuf);
  UINT done = 0;
  while (done < nCount) {
    UINT chunk = std::min(nCount - done, kChunk);
    if (uint16_t result = WriteBlobField(field, (uint32_t)m_nPosition, chunk, in + done)) {
      RaiseEngineError(result);
      return;  // the report came back: the rest is not written
    }
    // Position and length move only after a chunk has been written, so after a failure they still
    // cover the chunks before it.
    m_nPosition += (LONG)chunk;
    m_nLength = std::max(m_nLength, (DWORD)m_nPosition);
    done += chunk;
  }
}

LONG CMemoFile::Seek(LONG lOff, UINT nFrom) {
  // The sum is formed in long long so that it can't overflow LONG before the range check.
  long long position;
  switch (nFrom) {
    case begin: position = lOff; break;
    case current: position = (long long)m_nPosition + lOff; break;
    case end: position = (long long)m_nLength + lOff; break;
    default: return -1;
  }
  // The length itself is allowed, as the place to append: with 10 bytes 10 is accepted and 11
  // throws.
  if (position < 0 || position > (long long)m_nLength) AfxThrowFileException(CFileException::badSeek);
  m_nPosition = (LONG)position;
  return m_nPosition;
}

// A failing engine result is raised: the field keeps its old size then.
void CMemoFile::SetLength(DWORD dwNewLen) {
  // On failure the length and the position stay as they were, in step with the unchanged field.
  if (uint16_t result = SetBlobFieldSize(Field(), dwNewLen)) {
    RaiseEngineError(result);
    return;
  }
  m_nLength = dwNewLen;
  if ((DWORD)m_nPosition > dwNewLen) m_nPosition = (LONG)dwNewLen;
}

BOOL CMemoFile::GetStatus(CFileStatus &rStatus) const {
  // Clearing the whole record is what gives the times, the attribute and the name their empty
  // values; only the size is filled in afterwards.
  std::memset(static_cast<void *>(&rStatus), 0, sizeof rStatus);
  rStatus.m_size = (LONG)m_nLength;
  return TRUE;
}

void CMemoFile::LockRange(DWORD, DWORD) { AfxThrowNotSupportedException(); }

void CMemoFile::UnlockRange(DWORD, DWORD) { AfxThrowNotSupportedException(); }

void CMemoFile::Close() {
  m_nPosition = 0;
  m_pFieldRef = nullptr;
  m_bOpen = FALSE;
}
