// Answer reading for the web front. A page stream's texts may be split over
// several chunks (an agent streams a long text in pieces of 16 KB and only the
// last piece carries the NUL), so texts are collected until a chunk ends with
// a NUL; the end marker may only follow the eight header fields.
#include "platform/webfront/agent_answer.h"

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

}  // namespace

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
