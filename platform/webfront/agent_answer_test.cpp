// Reading agents' answers: page streams whose texts are split over chunks or
// cut short, and image answers with and without an image.
#include "platform/webfront/agent_answer.h"

#include <gtest/gtest.h>

#include "platform/webfront/request_message.h"

namespace {

class StringSource : public AnswerSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  bool ReadExact(void *buffer, size_t size) override {
    if (bytes_.size() - at_ < size) return false;
    bytes_.copy(static_cast<char *>(buffer), size, at_);
    at_ += size;
    return true;
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

std::string Chunk(const std::string &bytes) {
  std::string out;
  AppendU32(out, static_cast<uint32_t>(bytes.size()));
  return out + bytes;
}

std::string Text(const std::string &text) { return Chunk(text + '\0'); }

std::string End() { return std::string("\xFF\xFF\xFF\xFF", 4); }

std::string Fields(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += Text("field" + std::to_string(i));
  return out;
}

TEST(PageStreamTest, CollectsFieldsAndBodyTextsAcrossChunks) {
  std::string script(20000, 's');
  std::string stream = Text("Title") + Fields(6) +
                       // A client script too long for one chunk: 16,384 bytes without the
                       // NUL, then the rest with it.
                       Chunk(script.substr(0, 16384)) + Text(script.substr(16384)) +
                       Text("<p>one</p>") + Chunk("") + Text("<p>two</p>") + End();
  StringSource source(stream);
  PageStream page;
  ASSERT_EQ(ReadPageStream(source, page, 1 << 20), AnswerRead::Complete);
  EXPECT_EQ(page.field(PageField::Title), "Title");
  EXPECT_EQ(page.field(PageField::BodyTag), "field5");
  EXPECT_EQ(page.field(PageField::ClientScript), script);
  EXPECT_EQ(page.body, "<p>one</p><p>two</p>");
}

TEST(PageStreamTest, TellsNoAnswerFromABrokenOrOversizedOne) {
  struct Case {
    const char *what;
    std::string stream;
    size_t limit;
    AnswerRead expected;
  } cases[] = {
      {"nothing at all", "", 1000, AnswerRead::Nothing},
      {"the end marker after five fields", Fields(5) + End(), 1000, AnswerRead::Broken},
      {"a text left open at the end marker", Fields(8) + Chunk("open") + End(), 1000, AnswerRead::Broken},
      {"cut inside a chunk", Fields(8) + Chunk("whole").substr(0, 6), 1000, AnswerRead::Broken},
      {"cut before the end marker", Fields(8) + Text("body"), 1000, AnswerRead::Broken},
      {"larger than the limit", Fields(8) + Text(std::string(100, 'b')) + End(), 90, AnswerRead::TooLarge},
      {"no body", Fields(8) + End(), 1000, AnswerRead::Complete},
  };
  for (Case &c : cases) {
    StringSource source(c.stream);
    PageStream page;
    EXPECT_EQ(ReadPageStream(source, page, c.limit), c.expected) << c.what;
  }
}

TEST(ImageAnswerTest, ReadsTheTypeAndTheAnnouncedBytes) {
  std::string gif = "GIF89a" + std::string(20000, 'g');
  std::string answer = Chunk(std::string("gif", 4));
  AppendU32(answer, static_cast<uint32_t>(gif.size()));
  answer += gif;

  struct Case {
    const char *what;
    std::string stream;
    AnswerRead expected;
    const char *type;
  } cases[] = {
      {"a gif", answer, AnswerRead::Complete, "gif"},
      {"the failure answer", Chunk(std::string(1, '\0')), AnswerRead::Complete, ""},
      {"shorter than announced", answer.substr(0, answer.size() - 1), AnswerRead::Broken, ""},
      {"a type name without its NUL", Chunk("gif"), AnswerRead::Broken, ""},
      {"nothing", "", AnswerRead::Nothing, ""},
  };
  for (Case &c : cases) {
    StringSource source(c.stream);
    ImageAnswer image;
    ASSERT_EQ(ReadImageAnswer(source, image, 1 << 20), c.expected) << c.what;
    if (c.expected != AnswerRead::Complete) continue;
    EXPECT_EQ(image.type, c.type) << c.what;
    EXPECT_EQ(image.bytes.size(), image.type.empty() ? 0 : gif.size()) << c.what;
  }
}

}  // namespace
