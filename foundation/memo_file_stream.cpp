// CMemoFileStream: the stream interface over CMemoFile.
#include "foundation/memo_file_stream.h"

#include "foundation/field_reference.h"
#include "foundation/var.h"

UINT CMemoFileStream::Write(const void *data, UINT count) {
  m_file.Write(data, count);
  return count;
}

BOOL CMemoFileStream::Open(LPCTSTR, UINT, CFileException *error) {
  if (error) error->m_cause = CFileException::accessDenied;
  return FALSE;
}

BOOL CMemoFileStream::IsEof() { return m_file.GetPosition() >= m_file.GetLength(); }

void CMemoFileStream::BeginSafeWrite() {
  // The log entry has to come before SetLength, which discards the old data. With no field
  // attached nothing is logged, and SetLength throws invalidFile.
  if (const CVar *field = m_file.FieldRef()) LogAreaChange(GetSlotWorkArea(CVar::FieldSlot(*field)));
  m_file.SeekToBegin();
  m_file.SetLength(0);
}
