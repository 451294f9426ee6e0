/*
 * Keeps a file's bytes in memory: reads and writes copy between the caller and m_lpBuffer at
 * m_nPosition, and GrowFile enlarges the buffer before a write or SetLength passes its end. The
 * memory comes from the virtual Alloc, Realloc and Free, which use the C heap in the base and a
 * locked global block in the derived class. The length stays within the buffer size, while the
 * position may lie past the length. m_bAutoDelete tells whether the buffer is the file's to free.
 */
#include "platform/mfc/mem_file.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/mfc/exception.h"

IMPLEMENT_DYNAMIC(CMemFile, CFile)
IMPLEMENT_DYNAMIC(CSharedFile, CMemFile)

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {}

CMemFile::CMemFile(BYTE *lpBuffer, UINT nBufferSize, UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {
  Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() {
  if (m_lpBuffer && m_bAutoDelete) Free(m_lpBuffer);
  m_lpBuffer = nullptr;
}

void CMemFile::Attach(BYTE *lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
  if (m_lpBuffer && m_bAutoDelete) Free(m_lpBuffer);
  m_lpBuffer = lpBuffer;
  m_nBufferSize = nBufferSize;
  // A growing buffer starts empty; a fixed one is the data to read.
  m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
  m_nGrowBytes = nGrowBytes;
  m_nPosition = 0;
  m_bAutoDelete = FALSE;
}

BYTE *CMemFile::Detach() {
  BYTE *buffer = m_lpBuffer;
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  return buffer;
}

BOOL CMemFile::Open(LPCTSTR, UINT, CFileException *) { AfxThrowNotSupportedException(); }
void CMemFile::LockRange(DWORD, DWORD) { AfxThrowNotSupportedException(); }
void CMemFile::UnlockRange(DWORD, DWORD) { AfxThrowNotSupportedException(); }

DWORD CMemFile::GetPosition() const { return DWORD(m_nPosition); }
DWORD CMemFile::GetLength() const { return DWORD(m_nFileSize); }

LONG CMemFile::Seek(LONG lOff, UINT nFrom) {
  long long base;
  switch (nFrom) {
    case begin: base = 0; break;
    case current: base = (long long)m_nPosition; break;
    case end: base = (long long)m_nFileSize; break;
    default: AfxThrowFileException(CFileException::badSeek);
  }
  const long long target = base + lOff;
  // Positions past the end are allowed up to LONG_MAX: Read returns 0 there, and Write fills the
  // gap.
  if (target < 0 || target > LONG_MAX) AfxThrowFileException(CFileException::badSeek);
  m_nPosition = SIZE_T(target);
  return LONG(target);
}

void CMemFile::GrowFile(SIZE_T dwNewLen) {
  if (dwNewLen <= m_nBufferSize) return;
  // Callers grow the buffer first, so a refusal here leaves length and position as they were.
  if (m_nGrowBytes == 0 || dwNewLen > SIZE_T(LONG_MAX)) AfxThrowMemoryException();
  // Grows by whole steps: with a step of 4, a 5-byte write to an empty file makes a buffer of 8,
  // and a later length of 15 makes it 16.
  SIZE_T size = m_nBufferSize;
  while (size < dwNewLen) size += m_nGrowBytes;
  BYTE *grown = m_lpBuffer ? Realloc(m_lpBuffer, size) : Alloc(size);
  if (!grown) AfxThrowMemoryException();
  m_lpBuffer = grown;
  m_nBufferSize = size;
  m_bAutoDelete = TRUE;
}

void CMemFile::SetLength(DWORD dwNewLen) {
  GrowFile(dwNewLen);
  // Without this, bytes left from an earlier, longer length would show up again in the added part.
  if (dwNewLen > m_nFileSize) memset(m_lpBuffer + m_nFileSize, 0, dwNewLen - m_nFileSize);
  m_nFileSize = dwNewLen;
  if (m_nPosition > m_nFileSize) m_nPosition = m_nFileSize;
}

UINT CMemFile::Read(void *lpBuf, UINT nCount) {
  if (nCount == 0 || m_nPosition >= m_nFileSize) return 0;
  const SIZE_T n = std::min<SIZE_T>(nCount, m_nFileSize - m_nPosition);
  memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return UINT(n);
}

void CMemFile::Write(const void *lpBuf, UINT nCount) {
  if (nCount == 0) return;
  const SIZE_T end = m_nPosition + nCount;
  GrowFile(end);
  // A write that starts past the end leaves zeros in the gap.
  if (m_nPosition > m_nFileSize) memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
  m_nPosition = end;
  if (end > m_nFileSize) m_nFileSize = end;
}

void CMemFile::Flush() {}

void CMemFile::Close() {
  if (m_lpBuffer && m_bAutoDelete) Free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
}

void CMemFile::Abort() { Close(); }

BYTE *CMemFile::Alloc(SIZE_T nBytes) { return static_cast<BYTE *>(malloc(nBytes)); }
BYTE *CMemFile::Realloc(BYTE *lpMem, SIZE_T nBytes) {
  if (m_bAutoDelete) return static_cast<BYTE *>(realloc(lpMem, nBytes));
  // The caller's buffer is copied, never resized under it.
  BYTE *copy = Alloc(nBytes);
  if (copy) memcpy(copy, lpMem, m_nFileSize);
  return copy;
}
void CMemFile::Free(BYTE *lpMem) { free(lpMem); }

CSharedFile::CSharedFile(UINT nAllocFlags, UINT nGrowBytes) : CMemFile(nGrowBytes), m_nAllocFlags(nAllocFlags) {}

// Close has to run here: in the base destructor the virtual Free would be CMemFile's, which calls
// free and cannot release a global block. Close leaves m_lpBuffer null, so the base then finds
// nothing to free.
CSharedFile::~CSharedFile() { Close(); }

HGLOBAL CSharedFile::Detach() {
  HGLOBAL block = m_hGlobalMemory;
  // Ends the lock taken by Alloc or SetHandle. Clearing the handle and the base's buffer then
  // keeps a later Close from freeing the block the caller now owns.
  if (block) GlobalUnlock(block);
  m_hGlobalMemory = nullptr;
  CMemFile::Detach();
  return block;
}

void CSharedFile::SetHandle(HGLOBAL hGlobalMemory, BOOL bAllowGrow) {
  Close();
  m_hGlobalMemory = hGlobalMemory;
  m_lpBuffer = static_cast<BYTE *>(GlobalLock(hGlobalMemory));
  // GlobalSize may exceed the size once asked for, so the length can include padding bytes. A
  // failed lock gives an empty file.
  m_nBufferSize = m_nFileSize = m_lpBuffer ? GlobalSize(hGlobalMemory) : 0;
  m_nPosition = 0;
  m_bAllowGrow = bAllowGrow;
  m_bAutoDelete = TRUE;
  // With no growth step, GrowFile throws before it reaches Realloc.
  if (!bAllowGrow) m_nGrowBytes = 0;
}

BYTE *CSharedFile::Alloc(SIZE_T nBytes) {
  HGLOBAL block = GlobalAlloc(m_nAllocFlags, nBytes);
  if (!block) return nullptr;
  m_hGlobalMemory = block;
  return static_cast<BYTE *>(GlobalLock(block));
}

BYTE *CSharedFile::Realloc(BYTE *lpMem, SIZE_T nBytes) {
  if (!m_bAllowGrow) return nullptr;
  // Alloc overwrites m_hGlobalMemory, so the old handle is kept here, to be put back on failure or
  // released once its bytes are copied.
  HGLOBAL old = m_hGlobalMemory;
  BYTE *grown = Alloc(nBytes);
  if (!grown) {
    m_hGlobalMemory = old;
    return nullptr;
  }
  memcpy(grown, lpMem, m_nFileSize);
  if (old) {
    GlobalUnlock(old);
    GlobalFree(old);
  }
  return grown;
}

void CSharedFile::Free(BYTE *) {
  if (!m_hGlobalMemory) return;
  GlobalUnlock(m_hGlobalMemory);
  GlobalFree(m_hGlobalMemory);
  m_hGlobalMemory = nullptr;
}
