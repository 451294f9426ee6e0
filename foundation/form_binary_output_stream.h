// The binary form file: opaque binary property data of a form's controls (the
// state of VBX controls) that cannot be written as form source. The file lies
// beside the form source and holds a 56-byte header, then records of u32
// 0x8BADF00D, u32 length and the data; the source refers to a record by the
// file name, a blank and the record's offset. The program has one writer; the
// file is created at its first write, so a form without binary data has no
// binary file.
#pragma once

#include "platform/mfc/file.h"
#include "platform/mfc/string.h"
#include "platform/win32/types.h"

inline constexpr DWORD kFormBinaryRecordMark = 0x8BADF00D;
inline constexpr UINT kFormBinaryHeaderSize = 56;

class IFormBinaryOutputStream {
 public:
  // Closes a file that is open and names the next one; nothing is created.
  virtual void SetFileName(LPCTSTR lpszFileName) = 0;
  virtual void Close() = 0;
  // These three create the file (with its header) when it is not open yet;
  // failures throw CFileException.
  virtual void WriteBytes(const void *lpData, UINT nCount) = 0;
  virtual void WriteU32(DWORD dwValue) = 0;
  // The file name, a blank and the current position in decimal; valid until
  // the next call.
  virtual LPCTSTR GetPositionText() = 0;

 protected:
  ~IFormBinaryOutputStream() = default;
};

class CFormBinaryOutputStream : public IFormBinaryOutputStream {
 public:
  CFormBinaryOutputStream() = default;
  CFormBinaryOutputStream(const CFormBinaryOutputStream &) = delete;
  CFormBinaryOutputStream &operator=(const CFormBinaryOutputStream &) = delete;

  void SetFileName(LPCTSTR lpszFileName) override;
  void Close() override;
  void WriteBytes(const void *lpData, UINT nCount) override;
  void WriteU32(DWORD dwValue) override;
  LPCTSTR GetPositionText() override;

 private:
  void CreateOnFirstWrite();

  CFile m_file;  // closed without reporting errors when the writer ends
  CString m_strFileName;
  CString m_strPositionText;
  BOOL m_bOpen = FALSE;
};

// The program's one writer, made on first use; it lives until the program
// ends.
IFormBinaryOutputStream &GetFormBinaryOutputStream();

// Writes one record of a control's binary property data and returns its
// reference text for the form source; data of length 0 write no record (a
// new file still gets its header) and give an empty reference. The data go
// out in pieces of at most 16384 bytes.
CString WriteFormBinaryRecord(IFormBinaryOutputStream &stream, const void *lpData, DWORD nCount);
