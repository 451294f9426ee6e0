// CMemoString: the window over a memo field's text, through the field
// services and the template merge of character texts.
#include "foundation/memo_string.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/field_reference.h"
#include "foundation/locale.h"
#include "foundation/picture_template.h"

CMemoString::CMemoString(const CVar &fieldRef, const char *pictureTemplate, const char *functionText)
    : m_window(new char[m_capacity]),
      m_template(pictureTemplate ? pictureTemplate : ""),
      m_function(functionText ? functionText : "") {
  m_field = fieldRef;
  CVar::AddRefOwned(m_field);
  m_length = OpenBlobField(m_field, 0);
  try {
    LoadWindow(0);
  } catch (...) {
    FreeBlobField(m_field);  // no destructor runs for a constructor that fails
    throw;
  }
}

CMemoString::~CMemoString() {
  FreeBlobField(m_field);
  CVar::Clear(m_field);
}

void CMemoString::LoadWindow(uint32_t offset) {
  char *window = m_window.get();
  std::memset(window, 0, m_capacity);
  m_start = offset;
  // Nothing lies past the field's end (and at the end of the table there is
  // no data to ask for).
  if (offset < m_length) ReadBlobField(m_field, offset, static_cast<uint32_t>(m_capacity - 1), window);
  if (!m_template.IsEmpty()) {
    std::string text(window);
    ApplyTemplateToText(text, m_template, m_function);
    // A template longer than the window (inserting literals) is cut at it.
    const size_t kept = std::min(text.size(), m_capacity - 1);
    std::memcpy(window, text.data(), kept);
    std::memset(window + kept, 0, m_capacity - kept);
  }
  if (std::strchr(m_function, '!')) StringToUpper(window);
}

const char *CMemoString::GetRange(uint32_t offset, uint32_t n) {
  if (n > m_capacity - 1) {
    m_window.reset(new char[size_t{n} + 1]);
    m_capacity = size_t{n} + 1;
    LoadWindow(offset);
  } else if (offset < m_start || offset >= m_start + (m_capacity - 1) ||
             size_t{offset} + n - m_start >= m_capacity) {
    LoadWindow(offset);
  }
  return m_window.get() + (offset - m_start);
}
