// Answer reading for the web front. A page stream's texts may be split over
// several chunks (an agent streams a long text in pieces of 16 KB and only the
// last piece carries the NUL), so texts are collected until a chunk ends with
// a NUL; the end marker may only follow the eight header fields.
#include "platform/webfront/agent_answer.h"

#include <cstring>

namespace {

bool ReadU32(AnswerSource &source, uint32_t &value) {
  unsigned char bytes[4];
  if (!source.ReadExact(bytes, sizeof bytes)) return false;
  value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}

// Appends n bytes of the source to text, keeping the total within the limit.
AnswerRead AppendBytes(AnswerSource &source, std::string &text, uint32_t n, size_t &total, size_t limit) {
  if (n > limit - total) return AnswerRead::TooLarge;
  total += n;
  size_t start = text.size();
  text.resize(start + n);
  return source.ReadExact(text.data() + start, n) ? AnswerRead::Complete : AnswerRead::Broken;
}

uint32_t U32At(std::string_view bytes, size_t at) {
  const auto *b = reinterpret_cast<const unsigned char *>(bytes.data() + at);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

}  // namespace

bool BufferedAnswer::ReadExact(void *buffer, size_t size) {
  if (size > bytes_.size()) return false;
  memcpy(buffer, bytes_.data(), size);
  bytes_.remove_prefix(size);
  return true;
}

bool AnswerScan::Complete(std::string_view bytes) {
  if (kind_ == AnswerKind::Page) {
    while (next_ + 4 <= bytes.size()) {
      uint32_t n = U32At(bytes, next_);
      if (n == kPageEndMarker) return true;
      declared_ += n;
      if (declared_ > limit_) return true;
      next_ += 4 + static_cast<size_t>(n);
    }
    return false;
  }
  if (kind_ == AnswerKind::Image) {
    if (bytes.size() < 4) return false;
    uint32_t typeLength = U32At(bytes, 0);
    if (typeLength == 0 || typeLength > 64) return true;  // broken
    size_t sizeAt = 4 + typeLength;
    if (typeLength == 1) return bytes.size() >= sizeAt;  // the failure answer has nothing after its type
    if (bytes.size() < sizeAt + 4) return false;
    uint32_t size = U32At(bytes, sizeAt);
    return size > limit_ || bytes.size() - sizeAt - 4 >= size;
  }
  return false;
}

AnswerRead ReadPageStream(AnswerSource &source, PageStream &page, size_t limit) {
  size_t fieldIndex = 0;
  size_t total = 0;
  std::string text;
  bool first = true;
  for (;;) {
    uint32_t n = 0;
    if (!ReadU32(source, n)) return first ? AnswerRead::Nothing : AnswerRead::Broken;
    first = false;
    if (n == kPageEndMarker) {
      // A text left open before the marker is a stream cut short.
      if (fieldIndex < kPageFieldCount || !text.empty()) return AnswerRead::Broken;
      return AnswerRead::Complete;
    }
    if (AnswerRead read = AppendBytes(source, text, n, total, limit); read != AnswerRead::Complete) return read;
    if (text.empty() || text.back() != '\0') continue;
    text.pop_back();
    if (fieldIndex < kPageFieldCount) page.fields[fieldIndex++] = std::move(text);
    else page.body += text;
    text.clear();
  }
}

AnswerRead ReadImageAnswer(AnswerSource &source, ImageAnswer &image, size_t limit) {
  uint32_t typeLength = 0;
  if (!ReadU32(source, typeLength)) return AnswerRead::Nothing;
  if (typeLength == 0 || typeLength > 64) return AnswerRead::Broken;
  size_t total = 0;
  std::string type;
  if (AnswerRead read = AppendBytes(source, type, typeLength, total, limit); read != AnswerRead::Complete) return read;
  if (type.back() != '\0') return AnswerRead::Broken;
  type.pop_back();
  if (type.empty()) {  // the failure answer has nothing after it
    image = {};
    return AnswerRead::Complete;
  }
  uint32_t size = 0;
  if (!ReadU32(source, size)) return AnswerRead::Broken;
  std::string bytes;
  if (AnswerRead read = AppendBytes(source, bytes, size, total, limit); read != AnswerRead::Complete) return read;
  image.type = std::move(type);
  image.bytes = std::move(bytes);
  return AnswerRead::Complete;
}
