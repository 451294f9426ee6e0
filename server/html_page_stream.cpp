// Frames the texts of a served page into chunks: a u32 little-endian length
// and that many bytes, the last chunk of each text ending with its NUL.
#include "server/html_page_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/kernel/file_io.h"

size_t HandlePageOutput::Write(const void *bytes, size_t count) {
  DWORD written = 0;
  if (!WriteFile(m_handle, bytes, static_cast<DWORD>(count), &written, nullptr)) return 0;
  return written;
}

namespace {

void StorePageLengthWord(unsigned char *into, uint32_t value) {
  into[0] = static_cast<unsigned char>(value);
  into[1] = static_cast<unsigned char>(value >> 8);
  into[2] = static_cast<unsigned char>(value >> 16);
  into[3] = static_cast<unsigned char>(value >> 24);
}

}  // namespace

bool HtmlPageStream::Send(const void *bytes, size_t count) {
  if (m_broken) return false;
  if (count == 0) return true;
  // A short write leaves the reader inside a chunk; resuming or re-framing
  // would hand it bytes it takes for another length, so the answer ends.
  if (m_output == nullptr || m_output->Write(bytes, count) != count) {
    m_broken = true;
    m_fill = 4;  // what was gathered belongs to the cut answer
    return false;
  }
  return true;
}

void HtmlPageStream::WriteBytes(const void *bytes, size_t count) { Send(bytes, count); }

void HtmlPageStream::WriteU32(uint32_t value) {
  unsigned char word[4];
  StorePageLengthWord(word, value);
  Send(word, sizeof word);
}

void HtmlPageStream::FlushPageBuffer(bool force) {
  if (m_broken) return;
  if (m_fill == 4 && !force) return;
  m_buffer[m_fill++] = 0;
  StorePageLengthWord(m_buffer, static_cast<uint32_t>(m_fill - 4));
  // The length word sits before the text in the buffer: one write carries
  // the whole chunk.
  Send(m_buffer, m_fill);
  m_fill = 4;
}

void HtmlPageStream::PutText(std::string_view text) {
  if (m_broken) return;
  // A NUL inside a text would end it early for the reader and shift every
  // text after it; texts end at their first NUL, as C strings do.
  text = text.substr(0, text.find('\0'));
  const size_t length = text.size();
  if (length + 5 > kPageChunkLimit) {
    FlushPageBuffer(false);
    // The text and its NUL, streamed without copying into the buffer.
    size_t remaining = length + 1;
    size_t at = 0;
    while (remaining > 0 && !m_broken) {
      const size_t piece = std::min(remaining, kPageChunkLimit);
      WriteU32(static_cast<uint32_t>(piece));
      const size_t fromText = std::min(piece, length - std::min(at, length));
      if (fromText > 0) Send(text.data() + at, fromText);
      if (fromText < piece) {
        const char nul = 0;
        Send(&nul, 1);
      }
      at += piece;
      remaining -= piece;
    }
    return;
  }
  if (m_fill + length + 2 > kPageChunkLimit) FlushPageBuffer(false);
  if (length > 0) std::memcpy(m_buffer + m_fill, text.data(), length);
  m_fill += length;
  if (!m_buffering) FlushPageBuffer(true);
}

void HtmlPageStream::PushOutput(PageOutput *output) {
  // Text gathered for the kept output stays its own: a report written into
  // a file while a request is answered leaves the request's page whole.
  m_kept.push_back({m_output, m_buffering, std::vector<unsigned char>(m_buffer + 4, m_buffer + m_fill)});
  m_fill = 4;
  m_output = output;
  m_broken = false;
}

void HtmlPageStream::PopOutput() {
  if (m_kept.empty()) return;
  KeptOutput &kept = m_kept.back();
  m_output = kept.output;
  m_buffering = kept.buffering;
  std::copy(kept.gathered.begin(), kept.gathered.end(), m_buffer + 4);
  m_fill = 4 + kept.gathered.size();
  m_kept.pop_back();
  m_broken = false;
}
