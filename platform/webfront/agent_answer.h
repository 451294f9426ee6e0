// Reads an agent's answers off the pipe: the page stream (eight header-field
// texts, the body texts and the end marker, each text a run of chunks whose
// last one ends with a NUL) and the image answer (type name, size, bytes).
// Both are read whole, within a size limit, before anything reaches a client.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Where the answer's bytes come from; ReadExact fails when the bytes stop
// coming (the other end closed, an error, or a deadline passed).
class AnswerSource {
 public:
  virtual ~AnswerSource() = default;
  virtual bool ReadExact(void *buffer, size_t size) = 0;
};

enum class PageField {
  Title,
  HeadTag,
  BackgroundColor,
  BackgroundImage,
  LinkColor,
  VisitedLinkColor,
  BodyTag,
  ClientScript,
};
constexpr size_t kPageFieldCount = 8;

struct PageStream {
  std::array<std::string, kPageFieldCount> fields;
  std::string body;  // the body texts joined; their chunk boundaries carry no meaning

  const std::string &field(PageField which) const { return fields[static_cast<size_t>(which)]; }
};

// An empty type is the agent's failure answer: no such image.
struct ImageAnswer {
  std::string type;
  std::string bytes;
};

enum class AnswerRead {
  Complete,
  Nothing,   // the source gave no byte at all: the agent answered nothing
  Broken,    // the source stopped inside the answer, or the answer breaks its format
  TooLarge,  // the answer outgrew the limit
};

constexpr uint32_t kPageEndMarker = 0xFFFFFFFF;

// What a request is answered with; None: the agent closes the pipe instead.
enum class AnswerKind { Page, Image, None };

// The answer bytes received so far, as a source.
class BufferedAnswer : public AnswerSource {
 public:
  explicit BufferedAnswer(std::string_view bytes) : bytes_(bytes) {}
  bool ReadExact(void *buffer, size_t size) override;

 private:
  std::string_view bytes_;
};

// Follows an answer's framing as its bytes arrive, without reading the texts,
// to tell when enough has come for the readers above: the whole answer, or
// framing that declares more than the limit or is plainly broken.
class AnswerScan {
 public:
  AnswerScan(AnswerKind kind, size_t limit) : kind_(kind), limit_(limit) {}
  // bytes: everything received so far. Always false for AnswerKind::None,
  // whose answer ends when the agent closes the pipe.
  bool Complete(std::string_view bytes);

 private:
  AnswerKind kind_;
  size_t limit_;
  size_t next_ = 0;      // where the next chunk's length word of a page stream starts
  size_t declared_ = 0;  // text bytes the page stream's length words announced
};

AnswerRead ReadPageStream(AnswerSource &source, PageStream &page, size_t limit);
AnswerRead ReadImageAnswer(AnswerSource &source, ImageAnswer &image, size_t limit);
