// The line-reading face of the system's text streams. Source files,
// preprocessed compiler input and generated source are read line by line
// through it. So far it holds the operations the compiler's token stream
// calls; the stream classes over disk files, editor buffers and texts in
// memory complete it.
#pragma once

#include <cstdint>

class ITextFileStream {
 public:
  // Reads the next line into the buffer (at most max - 1 characters and a
  // NUL; max -1 means the stream's maximum line length) and returns the
  // address of the NUL that ends it.
  virtual char *ReadLine(char *buffer, unsigned max) = 0;
  // The line number of the line last read.
  virtual int32_t GetLineNumber() = 0;
  // Set once a read has found the end of the text.
  virtual int IsEof() = 0;

 protected:
  ~ITextFileStream() = default;
};
