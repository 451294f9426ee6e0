// The binary form file writer: lazy creation with the header, records, and
// the reference texts that the form source keeps.
#include "foundation/form_binary_output_stream.h"

#include <cstring>

#include "platform/mfc/file_exception.h"

namespace {

constexpr char kMagic[] = "Koral Form Binary File";  // 22 characters
constexpr UINT kChunkSize = 16384;

void PutU32(BYTE *at, DWORD value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

}  // namespace

void CFormBinaryOutputStream::SetFileName(LPCTSTR lpszFileName) {
  if (m_bOpen) Close();
  m_strFileName = lpszFileName;
}

void CFormBinaryOutputStream::Close() {
  if (!m_bOpen) return;
  m_bOpen = FALSE;
  m_file.Close();
}

void CFormBinaryOutputStream::CreateOnFirstWrite() {
  if (m_bOpen) return;
  BYTE header[kFormBinaryHeaderSize] = {};
  memcpy(header, kMagic, sizeof kMagic - 1);
  header[22] = 0x1A;
  header[23] = 0x00;
  PutU32(header + 30, 0xDEADF00D);
  header[34] = 1;  // u16 1
  // Create, share exclusive, write (0x1011): an existing file of the name is
  // replaced. A file that cannot be made fails the write that wanted it,
  // with the reason it could not be made.
  CFileException error;
  if (!m_file.Open(m_strFileName, CFile::modeCreate | CFile::shareExclusive | CFile::modeWrite, &error)) throw error;
  m_bOpen = TRUE;
  WriteBytes(header, sizeof header);
}

void CFormBinaryOutputStream::WriteBytes(const void *lpData, UINT nCount) {
  CreateOnFirstWrite();
  m_file.Write(lpData, nCount);
}

void CFormBinaryOutputStream::WriteU32(DWORD dwValue) {
  BYTE bytes[4];
  PutU32(bytes, dwValue);
  WriteBytes(bytes, sizeof bytes);
}

LPCTSTR CFormBinaryOutputStream::GetPositionText() {
  CreateOnFirstWrite();
  m_strPositionText.Format("%s %lu", m_strFileName, static_cast<unsigned long>(m_file.GetPosition()));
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
