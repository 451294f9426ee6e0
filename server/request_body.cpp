// The bounded reads of a request message's fields.
#include "server/request_body.h"

// Takes words and texts from a message by moving m_at through it; U32 and Text advance it only on
// success.
bool RequestBodyReader::U32(uint32_t &value) {
  if (m_bytes.size() - m_at < 4) return false;
  value = 0;
  // Low byte first: the bytes 8, 0, 0, 0 give 8.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(m_bytes[m_at + i]);
  m_at += 4;
  return true;
}

bool RequestBodyReader::Text(std::string &text) {
  const size_t end = m_bytes.find('\0', m_at);
  if (end == std::string_view::npos) return false;
  text.assign(m_bytes.substr(m_at, end - m_at));
  m_at = end + 1;
  return true;
}

bool RequestBodyReader::Entries(std::vector<std::string> &entries) {
  entries.clear();
  for (std::string entry; Text(entry);) {
    if (entry.empty()) return true;
    entries.push_back(std::move(entry));
  }
  // Entries read before the failure stay in the list.
  return false;
}
