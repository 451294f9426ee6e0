// Script source held in memory, read as the compiler reads a source file: one
// line at a time with its line number, lines ended by CR, LF, CR LF or LF CR,
// a Ctrl-Z ending the text, a tab read as one blank (the source-mode tab
// width) and a line end followed by 0x01 and a 16-bit number setting the line
// number of the line just ended. The disassembler and the compiler's tests
// feed the compiler through it. The rest of the text-stream interface is the
// memory text stream's, over the same text.
#pragma once

#include "foundation/mem_text_file_stream.h"

#include <string>

// The longest source line, without its NUL.
constexpr unsigned kSourceLineMax = 4096;

class CSourceTextStream : public CMemTextFileStream {
 public:
  explicit CSourceTextStream(std::string text);

  // A line longer than the maximum is cut and raises run-time error 55.
  char *ReadLine(char *buffer, unsigned max) override;
  int32_t GetLineNumber() override { return m_line; }
  int IsEof() override { return m_eof; }

 private:
  int Next() { return m_pos < m_text.size() ? static_cast<unsigned char>(m_text[m_pos++]) : 0x1A; }

  std::string m_text;
  size_t m_pos = 0;
  int32_t m_line = 0;
  int m_eof = 0;
};
