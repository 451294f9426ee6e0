// The framing of a served page's texts, read back chunk by chunk, and what
// a failing pipe leaves of an answer.
#include "server/html_page_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes bytes until its capacity runs out; then takes what fits (a short
// write) and nothing after.
class CapturedPageOutput : public PageOutput {
 public:
  // The default capacity never runs out, so a test that passes none sees each write taken whole.
  explicit CapturedPageOutput(size_t capacity = SIZE_MAX) : capacity_(capacity) {}
  size_t Write(const void *bytes, size_t count) override {
    ++writes;
    // The room left is capacity less what is already held; the inner min keeps that subtraction
    // from wrapping. With capacity 2, a 4-byte length word has 2 bytes taken, and a later write
    // gets 0.
    const size_t taken = std::min(count, capacity_ - std::min(capacity_, bytes_.size()));
    bytes_.append(static_cast<const char *>(bytes), taken);
    return taken;
  }
  const std::string &bytes() const { return bytes_; }
  // Counts calls, including those that take nothing, so a write that was tried and refused can be
  // told from one never tried.
  int writes = 0;

 private:
  size_t capacity_;
  std::string bytes_;
};

// One chunk as the reader meets it; length counts the closing NUL when there is one, so a 5-byte
// text gives {6, true}.
struct PageChunk {
  uint32_t length;
  bool endsWithNul;
  bool operator==(const PageChunk &other) const {
    return length == other.length && endsWithNul == other.endsWithNul;
  }
};

std::ostream &operator<<(std::ostream &out, const PageChunk &chunk) {
  return out << "[" << chunk.length << (chunk.endsWithNul ? " NUL]" : "]");
}

// The word is little-endian, so it is built from the highest byte down: 00 40 00 00 gives 0x4000,
// 16384. The cast keeps bytes from 0x80 up from sign-extending. The caller must make sure that
// four bytes remain at the position.
uint32_t ReadLengthWord(const std::string &bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The chunks of a stream; the end marker, when it comes, as length
// 0xFFFFFFFF.
std::vector<PageChunk> SplitPageChunks(const std::string &bytes) {
  std::vector<PageChunk> chunks;
  size_t at = 0;
  while (at + 4 <= bytes.size()) {
    const uint32_t length = ReadLengthWord(bytes, at);
    at += 4;
    // The end marker has no body, so the position moves past its word alone and reading goes on
    // from there.
    if (length == 0xFFFFFFFF) {
      chunks.push_back({length, false});
      continue;
    }
    EXPECT_LE(at + length, bytes.size()) << "a chunk runs past the stream";
    // The expectation above records a failure but does not stop, so this break is what keeps the
    // index below inside the string.
    if (at + length > bytes.size()) break;
    // Without the length test, an empty chunk would look at the last byte of its own length word.
    chunks.push_back({length, length > 0 && bytes[at + length - 1] == '\0'});
    at += length;
  }
  EXPECT_EQ(at, bytes.size()) << "bytes left after the last chunk";
  return chunks;
}

struct FramingCase {
  const char *name;
  bool buffering;
  std::vector<size_t> texts;  // lengths of the texts put, in order
  std::vector<PageChunk> chunks;
};

TEST(HtmlPageStreamFraming, TextsBecomeTheChunksTheirLengthsCallFor) {
  // An unbuffered text of L bytes has L + 1 to send, cut every 16384: 20001 is 16384 + 3617. The
  // gathering limit also counts the length word, so the fill starts at 4: after 10000 bytes it is
  // 10004, and 10004 + 6378 + 2 is 16384 and stays, while 6379 makes 16385 and flushes first.
  const FramingCase cases[] = {
      {"empty text, unbuffered", false, {0}, {{1, true}}},
      {"small text, unbuffered", false, {5}, {{6, true}}},
      {"largest buffered text, unbuffered", false, {16379}, {{16380, true}}},
      {"smallest streamed text", false, {16380}, {{16381, true}}},
      {"20,000-byte script", false, {20000}, {{16384, false}, {3617, true}}},
      {"text and NUL fill two chunks exactly", false, {32767}, {{16384, false}, {16384, true}}},
      {"NUL alone in the last chunk", false, {32768}, {{16384, false}, {16384, false}, {1, true}}},
      {"texts gathered into one chunk", true, {3, 4}, {{8, true}}},
      {"fill + L + 2 exactly at the limit stays", true, {10000, 6378}, {{16379, true}}},
      {"fill + L + 2 one past the limit flushes first", true, {10000, 6379}, {{10001, true}, {6380, true}}},
      {"a streamed text flushes the buffer first", true, {10, 20000}, {{11, true}, {16384, false}, {3617, true}}},
      {"empty buffered texts send nothing unforced", true, {0, 0}, {}},
  };
  for (const FramingCase &c : cases) {
    SCOPED_TRACE(c.name);
    CapturedPageOutput output;
    HtmlPageStream stream(&output);
    stream.SetBuffering(c.buffering);
    std::string expectedText;
    for (size_t length : c.texts) {
      // The letter follows from the bytes put so far, so neighbouring texts differ and a swap
      // would show: after 10000 bytes the second text is made of 'q'.
      const std::string text(length, static_cast<char>('a' + expectedText.size() % 26));
      stream.PutText(text);
      expectedText += text;
    }
    stream.FlushPageBuffer(false);
    EXPECT_EQ(SplitPageChunks(output.bytes()), c.chunks);
    std::string carried;
    size_t at = 0;
    for (const PageChunk &chunk : SplitPageChunks(output.bytes())) {
      // Skips the length word and leaves out the closing NUL, so what is gathered is the texts'
      // own bytes.
      carried.append(output.bytes(), at + 4, chunk.length - (chunk.endsWithNul ? 1 : 0));
      at += 4 + chunk.length;
    }
    EXPECT_EQ(carried, expectedText) << "the chunks carry the texts' bytes in order";
    EXPECT_FALSE(stream.AnswerBroken());
  }
}

TEST(HtmlPageStreamFraming, ForcedFlushOfAnEmptyBufferSendsOneNul) {
  CapturedPageOutput output;
  HtmlPageStream stream(&output);
  stream.SetBuffering(true);
  stream.FlushPageBuffer(true);
  // The explicit length is needed because the expected bytes hold NULs, at which a plain literal
  // would end.
  EXPECT_EQ(output.bytes(), std::string("\x01\x00\x00\x00\x00", 5));
}

// A pipe that stops taking bytes part-way: whatever was cut, nothing more
// goes out in that answer (no retry of the rest, no new length word that
// the reader would take for text), and the next answer goes out whole.
TEST(HtmlPageStreamFailure, AShortOrFailedWriteEndsTheAnswer) {
  // The whole text would take 4 + 16384 + 4 + 3617 = 20009 bytes, so each capacity cuts it: before
  // anything, inside the first length word, just after it, in the body, exactly after the first
  // chunk, and two bytes into the second length word.
  const size_t capacities[] = {0, 2, 4, 100, 16388, 16390};
  for (size_t capacity : capacities) {
    SCOPED_TRACE(capacity);
    CapturedPageOutput output(capacity);
    HtmlPageStream stream(&output);
    stream.PutText(std::string(20000, 's'));
    stream.SetBuffering(true);
    stream.PutText("body");
    stream.FlushPageBuffer(false);
    stream.WriteU32(0xFFFFFFFF);
    EXPECT_TRUE(stream.AnswerBroken());
    EXPECT_EQ(output.bytes().size(), capacity);
    // The output is full by now, so its bytes could not reveal another attempt; only the number of
    // calls can.
    const int writesAtFailure = output.writes;
    stream.PutText("more");
    stream.WriteU32(0xFFFFFFFF);
    EXPECT_EQ(output.writes, writesAtFailure) << "nothing is tried after the failure";

    CapturedPageOutput next;
    stream.PushOutput(&next);
    stream.SetBuffering(false);
    stream.PutText("next");
    EXPECT_EQ(next.bytes(), std::string("\x05\x00\x00\x00next\x00", 9));
    stream.PopOutput();
    // Going back to the first output also begins a fresh answer, so its earlier failure is no
    // longer reported.
    EXPECT_FALSE(stream.AnswerBroken());
  }
}

TEST(HtmlPageStreamOutput, PushedOutputTakesThePageUntilPopped) {
  CapturedPageOutput pipe;
  CapturedPageOutput file;
  HtmlPageStream stream(&pipe);
  stream.PushOutput(&file);
  stream.PutText("report");
  stream.PopOutput();
  stream.PutText("page");
  EXPECT_EQ(file.bytes(), std::string("\x07\x00\x00\x00report\x00", 11));
  EXPECT_EQ(pipe.bytes(), std::string("\x05\x00\x00\x00page\x00", 9));
}

TEST(HtmlPageStreamOutput, PushesNestAndTheKeptOutputKeepsItsGatheredText) {
  CapturedPageOutput request;
  CapturedPageOutput file;
  CapturedPageOutput inner;
  HtmlPageStream stream(&request);
  stream.SetBuffering(true);
  stream.PutText("<p>before");  // gathered, not yet sent
  stream.PushOutput(&file);
  stream.SetBuffering(false);
  stream.PutText("report");
  stream.PushOutput(&inner);
  stream.PutText("inner");
  stream.PopOutput();
  stream.PutText("more");
  stream.PopOutput();
  stream.PutText("after</p>");
  stream.FlushPageBuffer(false);
  EXPECT_EQ(inner.bytes(), std::string("\x06\x00\x00\x00inner\x00", 10));
  EXPECT_EQ(file.bytes(), std::string("\x07\x00\x00\x00report\x00\x05\x00\x00\x00more\x00", 20));
  // Popping brings back buffering along with the gathered text, so both halves share one chunk: 9
  // + 9 bytes and a NUL make 19, or 0x13, and the length word brings the total to 23.
  EXPECT_EQ(request.bytes(), std::string("\x13\x00\x00\x00<p>beforeafter</p>\x00", 23));
}

}  // namespace
