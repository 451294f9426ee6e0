// CVarFileStream: a value cell's text as a stream.
#include "foundation/var_file_stream.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/stream_seek.h"
#include "foundation/field_reference.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"

namespace {

// The text of a cell as a plain value: a string as it is; a field reference
// converted to its value, a memo to its whole text (not the 254 characters
// that CVar::GetText keeps of a field). Any other value is a type error, as
// in CVar::GetText.
class CellText {
 public:
  explicit CellText(const CVar &cell) {
    CVar::Init(m_copy);
    const CVar *source = &cell;
    if (CVar::Flags(cell) & TF_FIELD) {
      CVar::Assign(cell, m_copy);
      source = &m_copy;
    }
    if (!CVar::IsStringTag(source->tag)) {
      RaiseTypeError(131);
      return;  // the report came back: no text
    }
    const TextRecord *record = CVar::TextRecordOf(*source);
    m_text = record->text ? record->text : "";
    m_length = record->text ? std::max<int32_t>(record->length, 0) : 0;
  }
  ~CellText() { CVar::Clear(m_copy); }
  CellText(const CellText &) = delete;
  CellText &operator=(const CellText &) = delete;

  const char *text() const { return m_text; }
  LONG length() const { return m_length; }

 private:
  CVar m_copy{};
  const char *m_text = "";
  LONG m_length = 0;
};

// The cell a reference cell stands for.
CVar &TargetOf(CVar &cell) { return cell.tag == TAG_REFERENCE ? *cell.w0.cell : cell; }

}  // namespace

BOOL CVarFileStream::OpenOnValue(CVar &cell) {
  m_pTarget = &cell;
  m_nPosition = 0;
  return TRUE;
}

BOOL CVarFileStream::Open(LPCTSTR, UINT, CFileException *error) {
  if (error) error->m_cause = CFileException::accessDenied;
  return FALSE;
}

LONG CVarFileStream::TextLength() const { return CellText(TargetOf(*m_pTarget)).length(); }

UINT CVarFileStream::Read(void *buffer, UINT count) {
  if (!m_pTarget) return 0;
  CellText text(TargetOf(*m_pTarget));
  LONG position = std::min(m_nPosition, text.length());
  UINT n = (UINT)std::min<LONG>((LONG)std::min<UINT>(count, 0x7FFFFFFF), text.length() - position);
  if (n) std::memcpy(buffer, text.text() + position, n);
  m_nPosition = position + (LONG)n;
  return n;
}

// The new text is built whole and stored like an assignment, also when it
// only overwrites bytes inside the old one: the cell may share its text with
// other cells, be read-only or be watched, and an assignment honours all of
// that where a write into its buffer would not.
UINT CVarFileStream::Write(const void *data, UINT count) {
  if (!m_pTarget || count == 0) return 0;
  std::string text;
  {
    CellText old(TargetOf(*m_pTarget));
    text.assign(old.text(), (size_t)old.length());
  }
  size_t position = (size_t)std::min<LONG>(m_nPosition, (LONG)text.size());
  if (position + count > text.size()) text.resize(position + count);
  std::memcpy(text.data() + position, data, count);
  StoreText(text.data(), (LONG)text.size());
  m_nPosition = (LONG)(position + count);
  return count;
}

void CVarFileStream::StoreText(const char *text, LONG length) {
  CVar value{};
  CVar::SetStringRef(value, text, length);  // not owned: the store copies it
  CVar &target = TargetOf(*m_pTarget);
  if (CVar::Flags(target) & TF_FIELD)
    AssignFieldRefValue(target, value);
  else
    CVar::Assign(value, target);
}

LONG CVarFileStream::Seek(LONG offset, UINT origin) {
  if (!m_pTarget) return -1;
  return SeekWithinText(m_nPosition, offset, origin, TextLength());
}

DWORD CVarFileStream::SeekToEnd() {
  if (!m_pTarget) return 0;
  m_nPosition = TextLength();
  return (DWORD)m_nPosition;
}

void CVarFileStream::SeekToBegin() { m_nPosition = 0; }

BOOL CVarFileStream::IsEof() { return !m_pTarget || m_nPosition >= TextLength(); }

void CVarFileStream::BeginSafeWrite() {
  m_nPosition = 0;
  if (m_pTarget) StoreText("", 0);
}
