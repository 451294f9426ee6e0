// The compiler's token stream: source lines read one at a time, each
// tokenized into a line buffer. While a statement is parsed its buffers are
// pinned and chained (a line's eol record becomes a link to the next line's
// records), so that the statement, or a loop condition kept for later, can be
// parsed again from its first token after its code had to move.
#pragma once

#include "foundation/text_file_stream.h"
#include "script/compiler/tokenizer.h"

#include <cstdint>
#include <memory>
#include <vector>

// A place in the stream: a line buffer (-1 for records in memory) and one of
// its records.
struct TokenPosition {
  int buffer = -1;
  TokenRecord *record = nullptr;
};

class CTokenStream {
 public:
  // Records per line (the last is forced to eol) and line length with NUL.
  static constexpr int kRecordCapacity = 640;
  static constexpr unsigned kLineLength = 4097;

  CTokenStream();
  CTokenStream(const CTokenStream &) = delete;
  CTokenStream &operator=(const CTokenStream &) = delete;

  // Reads from the source stream; the first token is current afterwards.
  void StartTokenStream(ITextFileStream *source);
  // Parses records already in memory (a command string); their eol ends the
  // input. `line` is the line they are reported at.
  void StartInMemory(TokenRecord *records, int32_t line);
  // Steps to the next record. At an eol with a source attached the next
  // non-empty line is read into a free buffer; with keep 1 that buffer is
  // chained to the current one and the eol becomes a link to it.
  void NextToken(int keep);
  void FreeTokenStream();

  const TokenRecord &Current() const { return *m_current; }
  int32_t Token() const { return m_current->token; }
  // The record after the current one, on the same line.
  const TokenRecord &Peek() const;
  int32_t Line() const { return m_line; }
  bool CurrentPinned() const { return m_buffer >= 0 && m_buffers[m_buffer].pins > 0; }

  TokenPosition Position() const { return {m_buffer, m_current}; }
  // Makes a position current again (its buffers must still be pinned).
  void Seek(const TokenPosition &position);
  // Pins or unpins the position's buffer and every buffer chained from it.
  void Pin(const TokenPosition &position) { AddPins(position.buffer, 1); }
  void Unpin(const TokenPosition &position) { AddPins(position.buffer, -1); }
  // Code blocks and array literals are read from their own line: while the
  // source is detached, an eol ends the input.
  ITextFileStream *DetachSource();
  void AttachSource(ITextFileStream *source);

 private:
  struct LineBuffer {
    std::unique_ptr<char[]> text;
    std::unique_ptr<TokenRecord[]> records;
    int pins = 0;
    int next = -1;
    int16_t line = 0;
  };

  int TakeFreeBuffer(bool keep);
  void AddPins(int buffer, int delta);

  std::vector<LineBuffer> m_buffers;
  ITextFileStream *m_source = nullptr;
  bool m_inputOver = false;
  TokenRecord *m_current;
  int m_buffer = -1;
  int32_t m_line = 0;
  // The records current before the first line: a ";" and the end of line.
  TokenRecord m_start[2];
};

// Detaches the source for as long as it lives, or until `Restore`.
class CDetachedSource {
 public:
  explicit CDetachedSource(CTokenStream &stream) : m_stream(stream), m_source(stream.DetachSource()) {}
  ~CDetachedSource() { Restore(); }
  CDetachedSource(const CDetachedSource &) = delete;
  CDetachedSource &operator=(const CDetachedSource &) = delete;
  void Restore() {
    if (m_attached) return;
    m_stream.AttachSource(m_source);
    m_attached = true;
  }

 private:
  CTokenStream &m_stream;
  ITextFileStream *m_source;
  bool m_attached = false;
};

// Keeps a position pinned for as long as it lives.
class CTokenPin {
 public:
  CTokenPin(CTokenStream &stream, TokenPosition position) : m_stream(stream), m_position(position) {
    m_stream.Pin(m_position);
  }
  ~CTokenPin() { m_stream.Unpin(m_position); }
  CTokenPin(const CTokenPin &) = delete;
  CTokenPin &operator=(const CTokenPin &) = delete;
  const TokenPosition &Position() const { return m_position; }

 private:
  CTokenStream &m_stream;
  TokenPosition m_position;
};
