// Reads an agent's answers off the pipe: the page stream (eight header-field
// texts, the body texts and the end marker, each text a run of chunks whose
// last one ends with a NUL) and the image answer (type name, size, bytes).
// Both are read whole, within a size limit, before anything reaches a client.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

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

AnswerRead ReadPageStream(AnswerSource &source, PageStream &page, size_t limit);
AnswerRead ReadImageAnswer(AnswerSource &source, ImageAnswer &image, size_t limit);
