// Line buffers of the token stream, their pins and chains, and the reading of
// source lines into them.
#include "script/compiler/token_stream.h"

#include "script/compiler/compile_error.h"
#include "script/compiler/compile_status.h"

namespace {
// Only the starting size: TakeFreeBuffer adds a buffer whenever none is free.
constexpr int kFirstBuffers = 3;

void MakeRecord(TokenRecord &r, int32_t token, const char *text) {
  r = TokenRecord{};
  r.token = token;
  r.text = text;
  r.length = 0;
}
}  // namespace

// The two start records form a tiny line, a semicolon and its end. Stepping off the semicolon
// meets the end, which is what makes NextToken read the first real line.
CTokenStream::CTokenStream() : m_current(&m_start[0]) {
  MakeRecord(m_start[0], TK_SEMICOLON, ";");
  m_start[0].length = 1;
  MakeRecord(m_start[1], TK_EOL, "");
}

void CTokenStream::StartTokenStream(ITextFileStream *source) {
  FreeTokenStream();
  m_buffers.resize(kFirstBuffers);
  m_source = source;
  m_inputOver = false;
  m_current = &m_start[0];
  m_buffer = -1;
  NextToken(0);
}

// The caller's records are walked in place, not copied, so they must outlive their use and end
// with TK_EOL, where NextToken stops for want of a source.
void CTokenStream::StartInMemory(TokenRecord *records, int32_t line) {
  FreeTokenStream();
  m_source = nullptr;
  m_inputOver = true;
  m_current = records;
  m_buffer = -1;
  m_line = line;
}

void CTokenStream::FreeTokenStream() {
  m_buffers.clear();
  m_buffer = -1;
  // Parks the stream on its own end record, so Peek and NextToken touch no freed buffer.
  m_current = &m_start[1];
  m_source = nullptr;
  m_inputOver = true;
}

// Never reads a line: on a line's last token it returns the TK_EOL or TK_LINK record that follows.
const TokenRecord &CTokenStream::Peek() const {
  return m_current->token == TK_EOL ? *m_current : m_current[1];
}

// A pinned buffer is never reused. With `keep` the current one is passed over as well, pinned or
// not, because the new line is about to be chained to it.
int CTokenStream::TakeFreeBuffer(bool keep) {
  for (size_t i = 0; i < m_buffers.size(); ++i) {
    if (m_buffers[i].pins == 0 && !(keep && static_cast<int>(i) == m_buffer)) {
      m_buffers[i].next = -1;
      return static_cast<int>(i);
    }
  }
  m_buffers.emplace_back();
  return static_cast<int>(m_buffers.size() - 1);
}

void CTokenStream::NextToken(int keep) {
  if (m_current->token == TK_EOL && (m_inputOver || !m_source)) return;  // the end stays current
  ++m_current;
  if (m_current->token == TK_EOL && m_source && !m_inputOver) {
    const bool chain = keep && m_buffer >= 0;
    int b = TakeFreeBuffer(chain);
    // Taken only after TakeFreeBuffer, which may have grown m_buffers.
    LineBuffer &buffer = m_buffers[b];
    if (!buffer.text) {
      buffer.text = std::make_unique<char[]>(kLineLength);
      buffer.records = std::make_unique<TokenRecord[]>(kRecordCapacity);
    }
    // Turns the current line's end record into a link, so a later pass from a saved position
    // replays both lines without the source. The new buffer inherits the pins: if the first has 1,
    // so does the second, and AddPins(first, -1) brings both to 0.
    if (chain) {
      LineBuffer &current = m_buffers[m_buffer];
      current.next = b;
      buffer.pins = current.pins;
      m_current->token = TK_LINK;
      m_current->link = buffer.records.get();
      m_current->length = b;
    }
    for (;;) {
      buffer.text[0] = 0;
      m_source->ReadLine(buffer.text.get(), kLineLength);
      // Both conditions are needed: a last line without a line end may arrive together with the
      // end of file and still has to be tokenized.
      if (m_source->IsEof() && buffer.text[0] == 0) {
        MakeRecord(buffer.records[0], TK_EOL, buffer.text.get());
        buffer.line = static_cast<int16_t>(m_line);  // the end counts as the last line
        m_inputOver = true;
        break;
      }
      buffer.line = static_cast<int16_t>(m_source->GetLineNumber());
      ReportCompileStatus(kStatusLine, buffer.line);
      const char *cursor = buffer.text.get();
      TokenRecord *out = buffer.records.get();
      Tokenize(cursor, out, kRecordCapacity, 1);
      if (buffer.records[0].token != TK_EOL) {  // an empty line is skipped
        ReportCompileStatus(kStatusStatement);
        SetCompileLineText(buffer.text.get());
        break;
      }
    }
    m_buffer = b;
    m_current = buffer.records.get();
    if (!m_inputOver) m_line = buffer.line;  // the end keeps the last line's number
    return;
  }
  // A line already read is entered again through its link, so the line number and the error text
  // have to be switched to it here.
  if (m_current->token == TK_LINK) {
    m_buffer = m_current->length;
    m_current = m_current->link;
    m_line = m_buffers[m_buffer].line;
    SetCompileLineText(m_buffers[m_buffer].text.get());
  }
}

// The position is good only while its buffer still holds the same line, which pins ensure. A
// negative buffer means records outside the pool, and the line number is left alone.
void CTokenStream::Seek(const TokenPosition &position) {
  m_buffer = position.buffer;
  m_current = position.record;
  if (m_buffer >= 0) {
    m_line = m_buffers[m_buffer].line;
    SetCompileLineText(m_buffers[m_buffer].text.get());
  }
}

// Follows the chain, so lines linked on after the first pin are released along with it.
void CTokenStream::AddPins(int buffer, int delta) {
  for (int b = buffer; b >= 0; b = m_buffers[b].next) m_buffers[b].pins += delta;
}

// Leaves the buffers and m_inputOver as they are. Until a source is attached, NextToken gets no
// further than the lines already read.
ITextFileStream *CTokenStream::DetachSource() {
  ITextFileStream *source = m_source;
  m_source = nullptr;
  return source;
}

void CTokenStream::AttachSource(ITextFileStream *source) { m_source = source; }
