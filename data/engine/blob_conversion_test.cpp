// The BLOB conversions driven the way the engine drives them: each action
// the conversion names is carried out on a source in memory and a growing
// destination, so the tests see what the engine would store.
#include "data/engine/blob_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

struct Outcome {
  uint32_t negotiated = 0;  // the handler's answer to the pair
  std::string out;
  bool refusedControl = false;  // the conversion asked action 10
};

void Put16(std::string &s, uint16_t v) { s += char(v & 0xff), s += char(v >> 8); }
void Put32(std::string &s, uint32_t v) { Put16(s, uint16_t(v)), Put16(s, uint16_t(v >> 16)); }

Outcome Convert(uint16_t from, uint16_t to, const std::string &source, const uint8_t *table = nullptr) {
  Outcome o;
  BlobConversionState state{};
  EngineBlobTransform r{};
  const uintptr_t client = reinterpret_cast<uintptr_t>(&state);
  r.phase = 1;
  r.sourceSubtype = from;
  r.destinationSubtype = to;
  o.negotiated = BlobXFormHandler(19, client, &r);
  if (o.negotiated != 4) return o;
  EngineBlobConvertFunction *convert = r.convert;
  r.phase = 2;
  BlobXFormHandler(19, client, &r);
  auto put = [&](uint32_t at, const char *bytes, size_t n) {
    if (o.out.size() < at + n) o.out.resize(at + n);
    std::memcpy(o.out.data() + at, bytes, n);
  };
  for (int calls = 0; calls < 100000 && convert(19, client, &r) == 1; ++calls) {
    const size_t rest = r.sourcePosition < source.size() ? source.size() - r.sourcePosition : 0;
    if (r.phase == 5) {
      const size_t n = std::min<size_t>(r.count, rest);
      std::memcpy(r.buffer, source.data() + r.sourcePosition, n);
      r.count = uint16_t(n);
      r.sourcePosition += uint32_t(n);
    } else if (r.phase == 6) {
      put(r.destinationPosition, reinterpret_cast<const char *>(r.buffer), r.count);
      r.destinationPosition += r.count;
    } else if (r.phase == 7) {
      const size_t n = r.count ? std::min<size_t>(r.count, rest) : rest;
      put(r.destinationPosition, source.data() + r.sourcePosition, n);
      r.sourcePosition += uint32_t(n);
      r.destinationPosition += uint32_t(n);
    } else if (r.phase == 8) {
      r.sourcePosition = uint32_t(source.size());
    } else if (r.phase == 10) {
      o.refusedControl = true;
      break;
    } else if (r.phase == 11) {
      r.count = 0;
      if (table) std::memcpy(r.buffer, table, 256), r.count = 256;
    } else if (r.phase == 12 || r.phase == 13) {
      const uint16_t word = r.phase == 13 && table ? 22 : 0;
      std::memcpy(r.buffer, &word, 2);
    } else {
      ADD_FAILURE() << "action " << r.phase;
      break;
    }
  }
  r.phase = 3;
  BlobXFormHandler(19, client, &r);
  return o;
}

std::string FormattedMemo(const std::string &text, uint16_t runs = 1, const std::string &after = "") {
  std::string m;
  Put16(m, runs);
  Put16(m, 0);
  Put32(m, uint32_t(text.size()));
  for (uint16_t k = 1; k < runs; ++k) Put16(m, 1), Put32(m, 0);
  return m + text + after;
}

// A Paradox OLE object: run table, padding, then the OLE stream (kind,
// class name, 8 bytes, data).
std::string ParadoxOle(const std::string &className, const std::string &data, uint32_t nameLength = 0) {
  std::string stream;
  Put32(stream, 0x501);
  Put32(stream, 2);
  Put32(stream, nameLength ? nameLength : uint32_t(className.size() + 1));
  stream += className + '\0';
  Put16(stream, 640), Put16(stream, 0), Put16(stream, 480), Put16(stream, 0);
  stream += data;
  std::string object;
  Put16(object, 1);
  Put16(object, 512);
  Put32(object, uint32_t(stream.size() + 242));
  Put16(object, 1);
  object += std::string(240, '\0');
  return object + stream;
}

TEST(BlobConversion, MemoLineEndsFollowTheTargetFormat) {
  struct Case {
    uint16_t from, to;
    std::string source, expected;
    bool refused;
  } cases[] = {
      // Paradox memo to Koral memo: lone LFs become CR LF, pairs stay.
      {262, 515, "a\nb\r\nc", "a\r\nb\r\nc", false},
      // An LF as the last byte of a full piece is read again with the next one.
      {262, 515, std::string(4095, 'x') + "\ny", std::string(4095, 'x') + "\r\ny", false},
      // Koral memo to Paradox memo: CR LF becomes LF, soft returns go, and a
      // control character nothing accepts ends it before what precedes it.
      {515, 262, "a\r\nb\x8D\nc\x01" "d", "a\nb", true},
      {515, 262, std::string("t\tu\x0Cv\0w", 7), std::string("t\tu\x0Cv\0w", 7), false},
      // Formatted memo to Paradox memo: header and runs go, NUL ends the text,
      // a CR at the end of a full piece joins its LF in the next.
      {264, 262, FormattedMemo("a\r\nb\0zzz"), "a\nb", false},
      {264, 262, FormattedMemo(std::string(4095, 'y') + "\r\nz"), std::string(4095, 'y') + "\nz", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected.substr(0, 12));
    const Outcome o = Convert(c.from, c.to, c.source);
    EXPECT_EQ(o.negotiated, 4u);
    EXPECT_EQ(o.out, c.expected);
    EXPECT_EQ(o.refusedControl, c.refused);
  }
}

TEST(BlobConversion, FormattedMemosKeepTheirHeaderAndRuns) {
  // A Paradox memo becomes a formatted memo: header with the text length.
  Outcome o = Convert(262, 264, "ab\ncd");
  EXPECT_EQ(o.out, FormattedMemo("ab\r\ncd"));
  // Formatted to formatted: runs copied, text translated, the rest as it is.
  uint8_t upper[256];
  for (int b = 0; b < 256; ++b) upper[b] = uint8_t(b >= 'a' && b <= 'z' ? b - 32 : b);
  const std::string two = FormattedMemo("hello", 2, "tail");
  o = Convert(264, 264, two, upper);
  EXPECT_EQ(o.out, FormattedMemo("HELLO", 2, "tail"));
  // More than 20 runs is refused before any run is read or written.
  o = Convert(264, 264, FormattedMemo("x", 21));
  EXPECT_EQ(o.out, "");
}

TEST(BlobConversion, OleObjectsMoveBetweenTheHeadersOfBothFormats) {
  const std::string data(5000, 'o');
  const std::string paradox = ParadoxOle("METAFILEPICT", data);
  Outcome o = Convert(265, 520, paradox);
  ASSERT_GE(o.out.size(), 29u + 13);
  EXPECT_EQ(uint8_t(o.out[0]) | uint8_t(o.out[1]) << 8, 7189);
  EXPECT_EQ(uint8_t(o.out[2]), 13 + 29);           // header length
  EXPECT_EQ(uint8_t(o.out[16]) | uint8_t(o.out[17]) << 8, 640);  // extents
  EXPECT_EQ(uint8_t(o.out[18]) | uint8_t(o.out[19]) << 8, 480);
  EXPECT_EQ(o.out.substr(20, 9), std::string("KoralObj\0", 9));
  EXPECT_EQ(o.out.substr(29, 12), "METAFILEPICT");
  const std::string stream = paradox.substr(250);
  EXPECT_EQ(o.out.substr(42, stream.size()), stream);
  // The trailer's low byte is the folded XOR of the object's words.
  EXPECT_EQ(o.out.substr(o.out.size() - 3), "\xAD\x05\xFE");
  // Back again: the Paradox object as it was.
  EXPECT_EQ(Convert(520, 265, o.out).out, paradox);

  EXPECT_EQ(Convert(265, 520, ParadoxOle("Paint", "pp")).out.substr(16, 4), std::string(4, '\0'));
}

// A class-name length from a damaged object is refused, never used to read.
TEST(BlobConversion, ADamagedOleHeaderIsRefused) {
  for (uint32_t length : {256u, 70000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(Convert(265, 520, ParadoxOle("Paint", "pp", length)).out, "");
  }
  std::string runs = ParadoxOle("Paint", "pp");
  runs[2] = 1;  // the run kind is no OLE object
  EXPECT_EQ(Convert(265, 520, runs).out, "");
}

TEST(BlobConversion, PairsChooseTheirConversion) {
  EXPECT_EQ(Convert(515, 515, "x").negotiated, 2u);
  EXPECT_EQ(Convert(262, 521, "x").negotiated, 2u);
  // Binary and graphic data lose their typed header; data without one (the
  // first word not 1, or a length that is not the rest's) is copied whole.
  std::string typed;
  Put16(typed, 1), Put16(typed, 0x100), Put32(typed, 4);
  std::string longer = typed;
  longer[4] = 5;
  const struct {
    uint16_t from;
    std::string source, out;
  } copies[] = {
      {521, typed + "data", "data"},
      {266, typed + "data", "data"},
      {521, "12345678data", "12345678data"},
      {521, longer + "data", longer + "data"},
      {521, "short", "short"},
      {521, "", ""},
  };
  for (const auto &c : copies) EXPECT_EQ(Convert(c.from, 515, c.source).out, c.out) << c.from << " " << c.source;
  // Into a server BLOB with the engine's translation table: translated copy.
  uint8_t rot[256];
  for (int b = 0; b < 256; ++b) rot[b] = uint8_t(b == 'a' ? 'b' : b);
  EXPECT_EQ(Convert(515, 800, "banana", rot).out, "bbnbnb");
  EXPECT_EQ(Convert(515, 800, "banana").out, "banana");
}

}  // namespace
