// The binary form file writer: lazy creation with the header, records, and
// the reference texts that the form source keeps.
#include "foundation/form_binary_output_stream.h"

#include <cstring>

#include "foundation/pipe_layer.h"
#include "platform/mfc/file_exception.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/last_error.h"

namespace {

constexpr char kMagic[] = "Koral Form Binary File";  // 22 characters
constexpr UINT kChunkSize = 16384;

[[noreturn]] void ThrowFileError(DWORD error, LPCTSTR lpszFileName) {
  // A failure that left no error number still fails, as a generic one.
  if (error == NO_ERROR) AfxThrowFileException(CFileException::generic, -1, lpszFileName);
  AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(error)), static_cast<LONG>(error),
                        lpszFileName);
}

void PutU32(BYTE *at, DWORD value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

}  // namespace

CFormBinaryOutputStream::~CFormBinaryOutputStream() {
  if (m_bOpen) PipeLayerCloseHandle(m_hFile);
}

void CFormBinaryOutputStream::SetFileName(LPCTSTR lpszFileName) {
  if (m_bOpen) Close();
  m_strFileName = lpszFileName;
}

void CFormBinaryOutputStream::Close() {
  if (!m_bOpen) return;
  HANDLE file = m_hFile;
  m_hFile = INVALID_HANDLE_VALUE;
  m_bOpen = FALSE;
  if (!PipeLayerCloseHandle(file)) ThrowFileError(GetLastError(), m_strFileName);
}

void CFormBinaryOutputStream::CreateOnFirstWrite() {
  if (m_bOpen) return;
  BYTE header[kFormBinaryHeaderSize] = {};
  memcpy(header, kMagic, sizeof kMagic - 1);
  header[22] = 0x1A;
  header[23] = 0x00;
  PutU32(header + 30, 0xDEADF00D);
  header[34] = 1;  // u16 1
  // Create, share exclusive, write: an existing file of the name is replaced.
  SECURITY_ATTRIBUTES inherit = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file = PipeLayerCreateFileA(m_strFileName, GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                     nullptr);
  // The file that cannot be made fails the write that wanted it, with the
  // reason it could not be made.
  if (file == INVALID_HANDLE_VALUE) ThrowFileError(GetLastError(), m_strFileName);
  m_hFile = file;
  m_bOpen = TRUE;
  WriteBytes(header, sizeof header);
}

void CFormBinaryOutputStream::WriteBytes(const void *lpData, UINT nCount) {
  CreateOnFirstWrite();
  DWORD written = 0;
  if (!PipeLayerWriteFile(m_hFile, lpData, nCount, &written, nullptr)) ThrowFileError(GetLastError(), m_strFileName);
  if (written != nCount) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

void CFormBinaryOutputStream::WriteU32(DWORD dwValue) {
  BYTE bytes[4];
  PutU32(bytes, dwValue);
  WriteBytes(bytes, sizeof bytes);
}

LPCTSTR CFormBinaryOutputStream::GetPositionText() {
  CreateOnFirstWrite();
  SetLastError(NO_ERROR);
  DWORD position = SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
  if (position == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
    ThrowFileError(GetLastError(), m_strFileName);
  m_strPositionText.Format("%s %lu", m_strFileName, static_cast<unsigned long>(position));
  return m_strPositionText;
}

IFormBinaryOutputStream &GetFormBinaryOutputStream() {
  static CFormBinaryOutputStream writer;
  return writer;
}

CString WriteFormBinaryRecord(IFormBinaryOutputStream &stream, const void *lpData, DWORD nCount) {
  CString reference = stream.GetPositionText();
  if (nCount == 0) return CString();
  stream.WriteU32(kFormBinaryRecordMark);
  stream.WriteU32(nCount);
  const auto *data = static_cast<const BYTE *>(lpData);
  for (DWORD done = 0; done < nCount;) {
    UINT chunk = nCount - done < kChunkSize ? nCount - done : kChunkSize;
    stream.WriteBytes(data + done, chunk);
    done += chunk;
  }
  return reference;
}
