// Files in memory. CMemFile reads and writes a buffer that grows in steps
// as writes pass its end (a buffer attached with no growth step stays as it
// is, and a write beyond it throws CMemoryException); CSharedFile keeps its
// bytes in a global memory block that can be handed on (Detach) or taken in
// (SetHandle), as clipboard and drag data travel. Locking, Open and file
// status have no meaning here and throw CNotSupportedException.
#pragma once

#include "platform/mfc/file.h"
#include "platform/win32/kernel/global_memory.h"

class CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)
 public:
  explicit CMemFile(UINT nGrowBytes = 1024);
  CMemFile(BYTE *lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
  ~CMemFile() override;

  // Reads and writes the caller's buffer, which stays the caller's unless
  // it grows (then the grown copy is the file's until Detach).
  void Attach(BYTE *lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
  // Hands the buffer to the caller and leaves the file empty.
  BYTE *Detach();

  BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException *pError = nullptr) override;
  DWORD GetPosition() const override;
  LONG Seek(LONG lOff, UINT nFrom) override;
  DWORD GetLength() const override;
  void SetLength(DWORD dwNewLen) override;
  UINT Read(void *lpBuf, UINT nCount) override;
  void Write(const void *lpBuf, UINT nCount) override;
  void LockRange(DWORD dwPos, DWORD dwCount) override;
  void UnlockRange(DWORD dwPos, DWORD dwCount) override;
  void Flush() override;
  void Close() override;
  void Abort() override;

 protected:
  // Where the bytes live; a derived file keeps them elsewhere.
  virtual BYTE *Alloc(SIZE_T nBytes);
  virtual BYTE *Realloc(BYTE *lpMem, SIZE_T nBytes);
  virtual void Free(BYTE *lpMem);
  void GrowFile(SIZE_T dwNewLen);

  UINT m_nGrowBytes;
  SIZE_T m_nPosition = 0;
  SIZE_T m_nBufferSize = 0;
  SIZE_T m_nFileSize = 0;
  BYTE *m_lpBuffer = nullptr;
  BOOL m_bAutoDelete = TRUE;
};

class CSharedFile : public CMemFile {
  DECLARE_DYNAMIC(CSharedFile)
 public:
  explicit CSharedFile(UINT nAllocFlags = GMEM_DDESHARE | GMEM_MOVEABLE, UINT nGrowBytes = 4096);
  ~CSharedFile() override;

  // Hands the block to the caller (its size may exceed the length written)
  // and leaves the file empty.
  HGLOBAL Detach();
  // Takes the block as the file's bytes, freed with the file; without
  // bAllowGrow, writes cannot pass its size.
  void SetHandle(HGLOBAL hGlobalMemory, BOOL bAllowGrow = TRUE);

 protected:
  BYTE *Alloc(SIZE_T nBytes) override;
  BYTE *Realloc(BYTE *lpMem, SIZE_T nBytes) override;
  void Free(BYTE *lpMem) override;

  UINT m_nAllocFlags;
  HGLOBAL m_hGlobalMemory = nullptr;
  BOOL m_bAllowGrow = TRUE;
};
