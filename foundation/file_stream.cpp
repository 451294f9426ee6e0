// CFileStream: the stream interface over CFile, and the safe rewrite through
// a temporary twin.
#include "foundation/file_stream.h"

#include <string>

#include "foundation/locale.h"
#include "foundation/safe_write.h"
#include "platform/win32/kernel/file_management.h"

namespace {
constexpr UINT kReadDenyWrite = CFile::modeRead | CFile::shareDenyWrite;  // 0x20
}  // namespace

CFileStream::CFileStream() : m_file(std::make_unique<CFile>()) {}

CFileStream::~CFileStream() { DiscardTwin(*m_file, m_strTempName); }

UINT CFileStream::Read(void *buffer, UINT count) { return m_file->Read(buffer, count); }

UINT CFileStream::Write(const void *data, UINT count) {
  m_file->Write(data, count);
  return count;
}

LONG CFileStream::Seek(LONG offset, UINT origin) {
  if (origin > CFile::end) return -1;
  return m_file->Seek(offset, origin);
}

DWORD CFileStream::SeekToEnd() { return (DWORD)Seek(0, CFile::end); }

void CFileStream::SeekToBegin() { Seek(0, CFile::begin); }

void CFileStream::Flush() { m_file->Flush(); }

BOOL CFileStream::Open(LPCTSTR name, UINT flags, CFileException *error) {
  std::string ansi(name ? name : "");
  LocaleNativeToAnsi(ansi.data(), ansi.data(), (int)ansi.size());
  if (!m_file->Open(ansi.c_str(), flags, error)) return FALSE;
  m_dwLengthAtOpen = m_file->GetLength();
  // The full name, so that the rewrite finds the file whatever the current
  // directory is by then.
  m_strFileName = m_file->GetFilePath();
  return TRUE;
}

void CFileStream::Close() { m_file->Close(); }

BOOL CFileStream::IsEof() { return m_file->GetPosition() == m_dwLengthAtOpen; }

void CFileStream::BeginSafeWrite() {
  DWORD attributes = GetFileAttributesA(m_strFileName);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    AfxThrowFileException(CFileException::sharingViolation);

  CString twin;
  if (!CreateTwinFile(m_strFileName, twin)) AfxThrowFileException(CFileException::directoryFull);
  CFileException e;
  std::unique_ptr<CFile> file = OpenTwinFile(twin, e);
  if (!file) throw e;
  try {
    m_file->Close();
  } catch (CFileException &) {
    DiscardTwin(*file, twin);
    throw;
  }
  m_file = std::move(file);
  m_strTempName = twin;
}

void CFileStream::CommitSafeWrite(BOOL keepBackup) {
  m_file->Close();
  ReplaceWithTwin(keepBackup, m_strFileName, m_strTempName);
  ReopenTarget();
  m_strTempName.Empty();
}

void CFileStream::AbortSafeWrite() {
  if (DiscardTwin(*m_file, m_strTempName)) ReopenTarget();
}

// The stream goes on over the file, read-only; a file that cannot be opened
// leaves the stream closed, which its next read reports.
void CFileStream::ReopenTarget() {
  m_file = std::make_unique<CFile>();
  m_file->Open(m_strFileName, kReadDenyWrite, nullptr);
}
