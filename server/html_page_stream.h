// The byte side of a served page: texts framed as length-prefixed chunks,
// small ones gathered in one 16 KB buffer, large ones streamed straight
// through, onto the agent's pipe or a report's HTML file. A write that fails
// or comes up short ends the answer: nothing more goes out until the next
// page starts, so the reader sees a cut answer rather than re-framed bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"

// Where the stream's bytes go; Write returns how many it took.
class PageOutput {
 public:
  virtual ~PageOutput() = default;
  virtual size_t Write(const void *bytes, size_t count) = 0;
};

// A pipe instance or file handle as a page output.
class HandlePageOutput : public PageOutput {
 public:
  explicit HandlePageOutput(HANDLE handle) : m_handle(handle) {}
  size_t Write(const void *bytes, size_t count) override;
  HANDLE Handle() const { return m_handle; }

 private:
  HANDLE m_handle;
};

constexpr size_t kPageChunkLimit = 16384;

class HtmlPageStream {
 public:
  explicit HtmlPageStream(PageOutput *output) : m_output(output) {}

  // Appends a text (up to its first NUL): it ends with a NUL in the chunk
  // run that carries it.
  void PutText(std::string_view text);
  // Sends the buffered text and its NUL as one chunk; an empty buffer goes
  // out (as [1][NUL]) only when forced.
  void FlushPageBuffer(bool force);
  // Unframed bytes and length words.
  void WriteBytes(const void *bytes, size_t count);
  void WriteU32(uint32_t value);

  // When off, every text goes out at once as its own chunk run.
  void SetBuffering(bool on) { m_buffering = on; }
  bool Buffering() const { return m_buffering; }

  // A new answer begins: a write that failed in the last one no longer
  // holds this one back.
  void BeginAnswer() { m_broken = false; }
  // True once a write of the current answer failed or came up short.
  bool AnswerBroken() const { return m_broken; }

  // Another output (a report's HTML file, a request's buffer) until Pop,
  // which restores the one before with the text it had gathered; pushes
  // nest. Each output starts a fresh answer.
  void PushOutput(PageOutput *output);
  void PopOutput();

 private:
  bool Send(const void *bytes, size_t count);

  // An output that another was pushed over, with its gathered text.
  struct KeptOutput {
    PageOutput *output;
    bool buffering;
    std::vector<unsigned char> gathered;
  };

  PageOutput *m_output;
  std::vector<KeptOutput> m_kept;
  bool m_buffering = false;
  bool m_broken = false;
  // 4-byte length word, then the text; fill counts from the buffer's start.
  unsigned char m_buffer[4 + kPageChunkLimit] = {};
  size_t m_fill = 4;
};
