// Reading agents' answers: page streams whose texts are split over chunks or
// cut short, image answers with and without an image, and telling from the
// bytes received so far whether an answer is all there.
#include "platform/webfront/agent_answer.h"

#include <algorithm>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/webfront/request_message.h"

namespace {

// Frames bytes as the readers expect a chunk, a four-byte length and then the bytes. No NUL is
// added, so a text made this way stays open until a later chunk ends with one; Chunk("") is a zero
// length word that adds nothing.
std::string Chunk(const std::string &bytes) {
  std::string out;
  AppendU32(out, static_cast<uint32_t>(bytes.size()));
  return out + bytes;
}

// The NUL that closes the text is counted in the chunk's length: Text("Title") announces 6 bytes.
std::string Text(const std::string &text) { return Chunk(text + '\0'); }

// The marker stands where a length word would and nothing follows it, so it is not built with
// Chunk.
std::string End() { return std::string("\xFF\xFF\xFF\xFF", 4); }

// Each text takes 7 bytes with its NUL, so Fields(8) uses 56 bytes of a limit; the length words
// are not counted.
std::string Fields(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += Text("field" + std::to_string(i));
  return out;
}

std::string GifAnswer(const std::string &gif) {
  // The explicit size 4 takes in the literal's own NUL, without which the reader calls the type
  // name broken.
  std::string answer = Chunk(std::string("gif", 4));
  AppendU32(answer, static_cast<uint32_t>(gif.size()));
  return answer + gif;
}

TEST(PageStreamTest, CollectsFieldsAndBodyTextsAcrossChunks) {
  std::string script(20000, 's');
  // Title and the six numbered texts fill the first seven fields, so "field5" lands in BodyTag and
  // the split script becomes the eighth. The empty chunk between the body texts must neither close
  // a text nor end the stream.
  std::string stream = Text("Title") + Fields(6) +
                       // A client script too long for one chunk: 16,384 bytes without the
                       // NUL, then the rest with it.
                       Chunk(script.substr(0, 16384)) + Text(script.substr(16384)) +
                       Text("<p>one</p>") + Chunk("") + Text("<p>two</p>") + End();
  BufferedAnswer source(stream);
  PageStream page;
  ASSERT_EQ(ReadPageStream(source, page, 1 << 20), AnswerRead::Complete);
  EXPECT_EQ(page.field(PageField::Title), "Title");
  EXPECT_EQ(page.field(PageField::BodyTag), "field5");
  EXPECT_EQ(page.field(PageField::ClientScript), script);
  EXPECT_EQ(page.body, "<p>one</p><p>two</p>");
}

TEST(PageStreamTest, TellsNoAnswerFromABrokenOrOversizedOne) {
  // The cut chunk keeps its length word and two of five bytes, so it fails inside a text. In the
  // oversized case the fields use 56 of the 90 bytes and the body text announces 101, more than
  // the 34 left, so it is refused before it is read.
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
    BufferedAnswer source(c.stream);
    PageStream page;
    EXPECT_EQ(ReadPageStream(source, page, c.limit), c.expected) << c.what;
  }
}

TEST(ImageAnswerTest, ReadsTheTypeAndTheAnnouncedBytes) {
  std::string gif = "GIF89a" + std::string(20000, 'g');
  std::string answer = GifAnswer(gif);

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
    BufferedAnswer source(c.stream);
    ImageAnswer image;
    ASSERT_EQ(ReadImageAnswer(source, image, 1 << 20), c.expected) << c.what;
    // The reader fills the image only once an answer is whole, so there is nothing to compare
    // after the other results.
    if (c.expected != AnswerRead::Complete) continue;
    EXPECT_EQ(image.type, c.type) << c.what;
    // The failure answer is a complete read too, told apart by its empty type, and must come
    // without bytes.
    EXPECT_EQ(image.bytes.size(), image.type.empty() ? 0 : gif.size()) << c.what;
  }
}

// Answers arrive in pieces of any size: the scan must call an answer complete
// at its last byte and not one byte sooner, whichever pieces came before.
TEST(AnswerScanTest, AnAnswerIsCompleteAtItsLastByteAndNotBefore) {
  // The script makes one text span two chunks. In the second case the marker's bytes sit inside a
  // text: its length word at offset 88 says 5, so the scan jumps to 97, where the real marker
  // starts, and never looks at the bytes between.
  std::string script(20000, 's');
  struct Case {
    const char *what;
    AnswerKind kind;
    std::string answer;
  } cases[] = {
      {"a page with a text split over chunks", AnswerKind::Page,
       Fields(7) + Chunk(script.substr(0, 16384)) + Text(script.substr(16384)) + Text("<p>body</p>") + End()},
      {"a page whose text holds the end marker's bytes", AnswerKind::Page, Fields(8) + Text("\xFF\xFF\xFF\xFF") + End()},
      {"a gif", AnswerKind::Image, GifAnswer("GIF89a" + std::string(300, 'g'))},
      {"the image failure answer", AnswerKind::Image, Chunk(std::string(1, '\0'))},
  };
  for (const Case &c : cases) {
    // Single bytes try every possible cut, pieces of 3 fall out of step with the four-byte length
    // words, and 4096 brings several chunks in one call.
    for (size_t piece : {size_t{1}, size_t{3}, size_t{4096}}) {
      // One scan serves all pieces of an answer, because it remembers where the next length word
      // starts; each call must therefore pass everything received so far, not just the new piece.
      AnswerScan scan(c.kind, 1 << 20);
      size_t received = 0;
      while (received < c.answer.size()) {
        received = std::min(c.answer.size(), received + piece);
        bool complete = scan.Complete(std::string_view(c.answer).substr(0, received));
        // Comparing with equality catches both a scan that finishes early and one that misses the
        // last byte.
        ASSERT_EQ(complete, received == c.answer.size()) << c.what << ", pieces of " << piece << ", at " << received;
      }
    }
  }
}

TEST(AnswerScanTest, StopsAtFramingThatAnnouncesTooMuchOrIsBroken) {
  // The two fields announce 14 bytes, so the next length word brings the sum to 5014, over the
  // limit of 1000. The scan has to stop here, or its caller would go on collecting bytes that the
  // reader is bound to refuse.
  std::string tooLong = Fields(2);
  AppendU32(tooLong, 5000);  // a chunk beyond the limit, of which nothing has come yet
  std::string bigImage = Chunk(std::string("gif", 4));
  AppendU32(bigImage, 5000);
  std::string badType;
  // A type length above 64 is broken framing whatever the limit, hence Broken here and not
  // TooLarge.
  AppendU32(badType, 1000);

  struct Case {
    const char *what;
    AnswerKind kind;
    std::string received;
    AnswerRead read;  // what the reader then makes of it
  } cases[] = {
      {"a page over the limit", AnswerKind::Page, tooLong, AnswerRead::TooLarge},
      {"an image over the limit", AnswerKind::Image, bigImage, AnswerRead::TooLarge},
      {"an image type name longer than any", AnswerKind::Image, badType, AnswerRead::Broken},
  };
  for (const Case &c : cases) {
    AnswerScan scan(c.kind, 1000);
    ASSERT_TRUE(scan.Complete(c.received)) << c.what;
    // The reader gets the same bytes and the same limit as the scan. It must name the fault from
    // the length word alone, since a reader that first tried to fetch the announced bytes would
    // report Broken for the oversized answers.
    BufferedAnswer source(c.received);
    PageStream page;
    ImageAnswer image;
    AnswerRead read = c.kind == AnswerKind::Page ? ReadPageStream(source, page, 1000) : ReadImageAnswer(source, image, 1000);
    EXPECT_EQ(read, c.read) << c.what;
  }
  // The answer to an end-of-session request is the closed pipe, never bytes.
  EXPECT_FALSE(AnswerScan(AnswerKind::None, 1000).Complete(Fields(8) + End()));
}

}  // namespace
