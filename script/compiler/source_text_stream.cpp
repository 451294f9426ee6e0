// Reading script source from memory line by line with the text conventions of
// source files.
#include "script/compiler/source_text_stream.h"

#include "foundation/runtime_error.h"

#include <utility>

CSourceTextStream::CSourceTextStream(std::string text) : CMemTextFileStream(text.c_str()), m_text(std::move(text)) {}

char *CSourceTextStream::ReadLine(char *buffer, unsigned max) {
  if (max == static_cast<unsigned>(-1)) max = kSourceLineMax + 1;
  unsigned n = 0;
  bool tooLong = false;
  int c;
  while ((c = Next()) != '\r' && c != '\n' && c != 0x1A) {
    if (n + 1 >= max) {
      tooLong = true;
      continue;
    }
    buffer[n++] = static_cast<char>(c == '\t' ? ' ' : c);
  }
  buffer[n] = 0;
  if (c == 0x1A) {
    if (n == 0) {
      m_eof = 1;
      return buffer;
    }
    // A Ctrl-Z inside the text stays there and ends the next read too.
    if (m_pos <= m_text.size() && m_pos > 0 && m_text[m_pos - 1] == 0x1A) --m_pos;
  } else {
    int pair = c == '\r' ? '\n' : '\r';
    size_t mark = m_pos;
    int d = Next();
    if (d == pair) mark = m_pos, d = Next();
    if (d == 0x01 && m_pos + 2 <= m_text.size()) {
      int low = Next(), high = Next();
      m_line = low | (high << 8);
      if (tooLong) RaiseError(55);
      return buffer + n;
    }
    m_pos = mark;
  }
  ++m_line;
  if (tooLong) RaiseError(55);
  return buffer + n;
}
