// The BLOB conversion callbacks. xMemo2Memo is a resumable state machine:
// the request carries the step to run next, each call runs steps until one
// names an action for the engine (read, write, copy, size, translation
// table, code word) and answers 1; the engine does it and calls again. The
// step numbers 0 to 43 are the system's own; a few steps that only follow
// another's action have numbers of their own above them.
#include "data/engine/blob_conversion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/engine/binary_header.h"

namespace {

constexpr uint32_t kCallbackBlobTransform = 19;
constexpr uint32_t kAnswerDone = 1, kAnswerContinue = 1, kAnswerNoConversion = 2, kAnswerConvert = 4;
constexpr uint32_t kAnswerFinished = 2;

// Phases the engine names, and the actions the conversion asks for.
enum : uint32_t {
  kNegotiate = 1,
  kBegin = 2,
  kEnd = 3,
  kRead = 5,
  kWrite = 6,
  kCopy = 7,
  kSourceSize = 8,
  kUnacceptedControl = 10,
  kTranslationTable = 11,
  kTranslationClass = 12,
  kTranslationWanted = 13,
};
constexpr uint16_t kTranslatedCopy = 22;

// BLOB subtypes.
constexpr uint16_t kParadoxMemo = 262, kParadoxFormatted = 264, kParadoxOle = 265, kParadoxGraphic = 266;
constexpr uint16_t kKoralMemo = 515, kKoralOle = 520, kKoralBinary = 521, kFirstSqlType = 768;

constexpr uint32_t kBlobConversionPiece = 4096;
constexpr uint16_t kEndStep = 43;
// Steps beyond the system's numbers: the second halves of steps whose action
// has to happen before they can go on.
constexpr uint16_t kTranslateAndWrite = 44, kRestWrite = 45, kOleClassName = 46, kOleData = 47, kOleWrite = 48,
                   kOleTrailer = 49, kParadoxData = 50, kParadoxWrite = 51, kRunEntries = 52, kTextRead = 53,
                   kBinaryCopy = 54, kBinaryHead = 55, kBinaryData = 56;

// Stop classes of the scan.
constexpr uint16_t kStopControl = 1, kStopCrLf = 2, kStopCr = 4, kStopLf = 8, kStopSoftReturn = 16,
                   kStopPieceEnd = 32, kStopTerminator = 64, kStopFormFeed = 128;

constexpr uint16_t kKoralOleSignature = 7189;
constexpr uint16_t kOleRunKind = 512;
constexpr uint32_t kOleTrailerMark = 0xfe05ad00;
constexpr uint16_t kParadoxOleHeader = 250;
constexpr uint16_t kParadoxRunPadding = 242;  // a run's bytes before the object: a word and 240 zeros
// An OLE class name longer than this is a damaged header, never copied.
constexpr uint32_t kMaximumClassName = 255;

BlobConversionState registeredState;
EngineBlobTransform registeredRequest;

uint16_t BlobConversionU16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t BlobConversionU32(const uint8_t *p) { return BlobConversionU16(p) | (static_cast<uint32_t>(BlobConversionU16(p + 2)) << 16); }
void BlobConversionPut16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t *p, uint32_t v) {
  BlobConversionPut16(p, static_cast<uint16_t>(v));
  BlobConversionPut16(p + 2, static_cast<uint16_t>(v >> 16));
}

bool IsSql(uint16_t type) { return type >= kFirstSqlType; }

struct PairChoice {
  uint16_t first, then, stopSet, afterText;
};

// The conversion of a pair of subtypes; false for a pair left to the engine.
bool ChoosePair(uint16_t from, uint16_t to, PairChoice &choice) {
  if (from == kParadoxMemo && to == kParadoxFormatted) choice = {10, 0, 40, 7};
  else if (from == kParadoxMemo && to == kKoralMemo) choice = {10, 3, 40, kEndStep};
  else if (from == kParadoxMemo && IsSql(to)) choice = {10, 13, 256, kEndStep};
  else if (from == kParadoxFormatted && to == kParadoxMemo) choice = {10, 1, 98, kEndStep};
  else if (from == kParadoxFormatted && to == kParadoxFormatted) choice = {10, 16, 256, kEndStep};
  else if (from == kParadoxFormatted && (to == kKoralMemo || IsSql(to))) choice = {10, 1, 96, kEndStep};
  else if (from == kParadoxOle && to == kKoralOle) choice = {24, 25, 256, kEndStep};
  else if ((from == kParadoxGraphic || from == kKoralBinary) && (to == kKoralMemo || IsSql(to)))
    choice = {kBinaryCopy, 0, 256, kEndStep};
  else if (from == kKoralMemo && to == kParadoxMemo) choice = {10, 3, 51, kEndStep};
  else if (from == kKoralMemo && to == kParadoxFormatted) choice = {10, 0, 49, 7};
  else if (from == kKoralMemo && IsSql(to)) choice = {9, 13, 256, kEndStep};
  else if (from == kKoralOle && to == kParadoxOle) choice = {24, 36, 256, kEndStep};
  else if (from == kKoralOle && to == kKoralMemo) choice = {42, 0, 256, kEndStep};
  else if (IsSql(from) && (to == kParadoxMemo || to == kKoralMemo)) choice = {10, 13, 256, kEndStep};
  else if (IsSql(from) && to == kParadoxFormatted) choice = {10, 0, 49, 7};
  else return false;
  return true;
}

// The conversion of one request with its state.
class Conversion {
 public:
  Conversion(BlobConversionState &state, EngineBlobTransform &request) : s(state), r(request) {}

  uint32_t Run() {
    for (;;) {
      const uint16_t step = static_cast<uint16_t>(r.step);
      if (step == kEndStep) return kAnswerFinished;
      if (Step(step)) return kAnswerContinue;
    }
  }

 private:
  // Asks the engine for an action; the step that follows it.
  bool Ask(uint32_t action, uint8_t *data, uint32_t count, uint16_t next) {
    r.phase = action;
    r.buffer = data;
    r.count = static_cast<uint16_t>(count);
    r.step = next;
    return true;
  }
  bool Read(uint32_t count, uint16_t next) { return Ask(kRead, s.buffer, count, next); }
  bool Write(uint8_t *data, uint32_t count, uint16_t next) {
    s.written += static_cast<int32_t>(count);
    return Ask(kWrite, data, count, next);
  }
  // Goes on with another step in the same call.
  bool Then(uint16_t next) {
    r.step = next;
    return false;
  }
  bool Refuse() { return Then(kEndStep); }

  void Translate(uint8_t *data, uint32_t count) {
    if (!s.table) return;
    for (uint32_t k = 0; k < count; ++k) data[k] = s.table[data[k]];
  }
  uint32_t Remaining() const { return static_cast<uint32_t>(std::max<int32_t>(s.remaining, 0)); }

  bool Step(uint16_t step) {
    switch (step) {
      case 0:  // room for the formatted-memo header that step 7 writes over
        std::memset(s.buffer, 0, 8);
        return Ask(kWrite, s.buffer, 8, 3);
      case 1: return Read(8, 2);
      case 2: {
        const uint16_t runs = BlobConversionU16(s.buffer);
        if (runs == 0 || BlobConversionU16(s.buffer + 2) != 0) return Refuse();
        s.remaining = static_cast<int32_t>(BlobConversionU32(s.buffer + 4));
        r.sourcePosition = 2u + 6u * runs;
        return Then(3);
      }
      case 3: return Read(std::min(kBlobConversionPiece, Remaining()), 4);
      case 4:
        s.pieceLength = r.count;
        s.remaining -= r.count;
        s.scanStart = s.scanPosition = 0;
        return Then(5);
      case 5: return Scan();
      case 6:
        s.buffer[s.scanPosition] = s.savedByte;
        return Then(5);
      case 7:
        BlobConversionPut16(s.buffer, 1);
        BlobConversionPut16(s.buffer + 2, 0);
        Put32(s.buffer + 4, static_cast<uint32_t>(s.written));
        r.destinationPosition = 0;
        return Ask(kWrite, s.buffer, 8, kEndStep);
      case 8: return Ask(kTranslationClass, s.buffer, 2, 9);
      case 9: return Ask(kTranslationWanted, s.buffer, 2, 12);
      case 12: return Then(BlobConversionU16(s.buffer) == kTranslatedCopy ? 10 : 15);
      case 10: return Ask(kTranslationTable, s.buffer, 0, 11);
      case 11:
        if (r.count == 256) {
          if (!s.table) s.table = static_cast<uint8_t *>(std::malloc(256));
          if (s.table) std::memcpy(s.table, s.buffer, 256);
        }
        return Then(s.afterTable);
      case 13:
      case 14: return Read(kBlobConversionPiece, kTranslateAndWrite);
      case kTranslateAndWrite: {
        const uint32_t count = r.count;
        Translate(s.buffer, count);
        return Write(s.buffer, count, count < kBlobConversionPiece ? kEndStep : 13);
      }
      case 15:
        r.sourcePosition = r.destinationPosition = 0;
        return Ask(kCopy, nullptr, 0, kEndStep);
      // A formatted memo to a formatted memo: header, runs, text, the rest.
      case 16: return Ask(kSourceSize, nullptr, 0, 17);
      case 17:
        s.remaining = static_cast<int32_t>(r.sourcePosition);
        r.sourcePosition = 0;
        return Read(2, 18);
      case 18:
        s.stopLength = BlobConversionU16(s.buffer);
        s.remaining -= 2 + 6 * s.stopLength;
        // The runs must fit the piece buffer before they are read.
        if (s.stopLength < 1 || s.stopLength > 20) return Refuse();
        return Write(s.buffer, 2, 19);
      case 19: return Read(6u * s.stopLength, kRunEntries);
      case kRunEntries:
        if (BlobConversionU16(s.buffer) != 0) return Refuse();
        s.pieceLength = 0;
        s.savedByte = 0;
        // The text is the first run; what follows it is copied untranslated.
        s.checksum = BlobConversionU32(s.buffer + 2);
        return Write(s.buffer, 6u * s.stopLength, kTextRead);
      case kTextRead: {
        const uint32_t text = std::min<uint32_t>(s.checksum, kBlobConversionPiece);
        if (text == 0) return Then(23);
        return Read(text, 22);
      }
      case 22:
        Translate(s.buffer, r.count);
        s.checksum -= std::min<uint32_t>(s.checksum, r.count);
        s.remaining -= r.count;
        return Write(s.buffer, r.count, r.count == 0 ? 23 : kTextRead);
      case 23:
        if (s.remaining <= 0) return Then(s.afterText);
        return Read(std::min(kBlobConversionPiece, Remaining()), kRestWrite);
      case kRestWrite:
        s.remaining -= r.count;
        if (r.count == 0) s.remaining = 0;
        return Write(s.buffer, r.count, 23);
      case 24: return Ask(kSourceSize, nullptr, 0, s.afterTable);
      case 25: return ParadoxOleHeader();
      case 26: return ParadoxOleRuns();
      case kOleClassName: return KoralOleHeader();
      case kOleData: return Read(std::min(kBlobConversionPiece, Remaining()), kOleWrite);
      case kOleWrite: {
        const uint32_t count = r.count;
        s.remaining -= static_cast<int32_t>(count);
        FoldChecksum(count);
        return Write(s.buffer, count, count == 0 || s.remaining <= 0 ? kOleTrailer : kOleData);
      }
      case kOleTrailer:
        Put32(s.buffer, kOleTrailerMark | (s.checksum & 0xff));
        return Write(s.buffer, 4, kEndStep);
      case 36:
        s.remaining = static_cast<int32_t>(r.sourcePosition);
        r.sourcePosition = 0;
        return Read(20, 38);
      case 38: return ParadoxOleFromKoral();
      case kParadoxData: return Read(std::min(kBlobConversionPiece, Remaining()), kParadoxWrite);
      case kParadoxWrite:
        s.remaining -= r.count;
        return Write(s.buffer, r.count, r.count == 0 || s.remaining <= 0 ? kEndStep : kParadoxData);
      case 42:
        r.sourcePosition = 8;
        return Ask(kCopy, nullptr, 0, kEndStep);
      // Binary and graphic data lose their typed header, data without one
      // is copied whole.
      case kBinaryCopy: return Ask(kSourceSize, nullptr, 0, kBinaryHead);
      case kBinaryHead:
        s.remaining = static_cast<int32_t>(r.sourcePosition);
        r.sourcePosition = 0;
        return Read(kBinaryHeaderSize, kBinaryData);
      case kBinaryData:
        r.sourcePosition = r.count == kBinaryHeaderSize && IsBinaryHeader(s.buffer, Remaining()) ? kBinaryHeaderSize : 0;
        return Ask(kCopy, nullptr, 0, kEndStep);
      default: return Refuse();
    }
  }

  // The stop class of the control byte at p of the piece; 0: no stop.
  uint16_t Classify(uint16_t p, uint16_t &length) const {
    const uint8_t b = s.buffer[p];
    const bool last = p + 1u == s.pieceLength;
    const bool full = s.pieceLength == kBlobConversionPiece;
    length = 1;
    if (b == '\r') {
      if (!last && s.buffer[p + 1] == '\n') {
        length = 2;
        return kStopCrLf;
      }
      // A CR that may be the first half of a pair in the next piece.
      if (last && (s.stopSet & kStopCrLf) && full && s.remaining > 0) return kStopPieceEnd;
      return kStopCr;
    }
    if (b == 0x8D) {
      if (!(s.stopSet & kStopSoftReturn)) return 0;
      if (!last && s.buffer[p + 1] == '\n') {
        length = 2;
        return kStopSoftReturn;
      }
      return last && full && s.remaining > 0 ? kStopPieceEnd : 0;
    }
    if (b == '\n') return kStopLf;
    if (b == 0 || b == 0x1A) return kStopTerminator;
    if (b == 0x0C) return kStopFormFeed;
    if (b == '\t' || b == 20 || b == 21 || b >= 0x20) return 0;
    return kStopControl;
  }

  // Scans the piece from the scan position: bytes up to a stop are written,
  // then the stop is handled by its class.
  bool Scan() {
    uint16_t p = s.scanPosition, length = 1, stop = 0;
    for (; p < s.pieceLength; p = static_cast<uint16_t>(p + length)) {
      stop = Classify(p, length);
      if (stop & s.stopSet) break;
      stop = 0;
    }
    if (stop == kStopControl) {
      r.destinationPosition = 0;
      return Ask(kUnacceptedControl, s.buffer, 0, kEndStep);
    }
    if (p > s.scanStart) {  // the bytes before the stop (or the piece's end) first
      Translate(s.buffer + s.scanStart, p - s.scanStart);
      const uint16_t from = s.scanStart;
      s.scanStart = s.scanPosition = p;
      return Write(s.buffer + from, p - from, 5);
    }
    if (p >= s.pieceLength) {
      const bool more = s.pieceLength == kBlobConversionPiece && s.remaining > 0;
      return Then(more ? 3 : s.afterText);
    }
    const uint16_t after = static_cast<uint16_t>(p + length);
    switch (stop) {
      case kStopCrLf:  // the LF of the pair alone
        s.scanStart = s.scanPosition = after;
        return Write(s.buffer + p + 1, 1, 5);
      case kStopLf:
        if (p + 1u == kBlobConversionPiece) {  // no room for the CR: the next piece starts with the LF
          r.sourcePosition -= 1;
          s.remaining += 1;
          return Then(3);
        }
        s.savedByte = s.buffer[p + 1];
        s.buffer[p] = '\r';
        s.buffer[p + 1] = '\n';
        s.scanStart = s.scanPosition = static_cast<uint16_t>(p + 1);
        return Write(s.buffer + p, 2, 6);
      case kStopPieceEnd:
        r.sourcePosition -= 1;
        s.remaining += 1;
        return Then(3);
      case kStopTerminator: return Then(s.afterText);
      default:  // soft returns, lone CRs and form feeds are dropped
        s.scanStart = s.scanPosition = after;
        return Then(5);
    }
  }

  // Each piece's 16-bit words XORed (an odd piece's first byte alone as a
  // low byte), folded to a byte, XORed over the pieces.
  void FoldChecksum(uint32_t count) {
    uint16_t x = 0;
    uint32_t k = 0;
    if (count % 2) x = s.buffer[k++];
    for (; k + 1 < count; k += 2) x ^= BlobConversionU16(s.buffer + k);
    s.checksum ^= static_cast<uint8_t>((x & 0xff) ^ (x >> 8));
  }

  // 25: the Paradox object's run table.
  bool ParadoxOleHeader() {
    s.remaining = static_cast<int32_t>(r.sourcePosition);
    r.sourcePosition = 0;
    return Read(14, 26);
  }
  // 26: checks the runs, then reads the OLE stream's head from the object.
  bool ParadoxOleRuns() {
    const uint16_t runs = BlobConversionU16(s.buffer);
    if (r.count < 2u + 6u * runs || (runs != 1 && runs != 2)) return Refuse();
    uint32_t total = 2u + 6u * runs;
    for (uint16_t k = 0; k < runs; ++k) total += BlobConversionU32(s.buffer + 2 + 6 * k + 2);
    if (total != static_cast<uint32_t>(s.remaining) || BlobConversionU16(s.buffer + 2) != kOleRunKind) return Refuse();
    s.headerLength = static_cast<uint16_t>(2 + 6 * runs + kParadoxRunPadding);
    if (s.remaining < s.headerLength + 12) return Refuse();
    r.sourcePosition = s.headerLength;
    return Read(12, kOleClassName);
  }
  // The Koral OLE header from the stream's kind and class name, and the
  // object copied after it.
  bool KoralOleHeader() {
    const uint32_t objectSize = static_cast<uint32_t>(s.remaining) - s.headerLength;
    if (s.classLength == 0) {  // the stream's head: kind and name length
      const uint32_t classLength = r.count < 12 ? 0 : BlobConversionU32(s.buffer + 8);
      // The length comes from the file: bounded before anything is read by it.
      if (classLength == 0 || classLength > kMaximumClassName || 12 + classLength + 8 > objectSize) return Refuse();
      s.oleKind = BlobConversionU32(s.buffer + 4);
      s.classLength = static_cast<uint16_t>(classLength);
      r.sourcePosition = s.headerLength + 12u;
      return Read(classLength + 8, kOleClassName);
    }
    if (r.count < s.classLength + 8u) return Refuse();
    uint8_t name[kMaximumClassName + 1] = {};
    std::memcpy(name, s.buffer, s.classLength);
    uint16_t extent1 = 0, extent2 = 0;
    const char *text = reinterpret_cast<const char *>(name);
    if (std::strcmp(text, "METAFILEPICT") == 0 || std::strcmp(text, "BITMAP") == 0 || std::strcmp(text, "DIB") == 0) {
      extent1 = BlobConversionU16(s.buffer + s.classLength);
      extent2 = BlobConversionU16(s.buffer + s.classLength + 4);
    }
    uint8_t *h = s.buffer;
    std::memset(h, 0, 29 + s.classLength);
    BlobConversionPut16(h, kKoralOleSignature);
    BlobConversionPut16(h + 2, static_cast<uint16_t>(s.classLength + 29));
    Put32(h + 4, s.oleKind);
    BlobConversionPut16(h + 8, 9);
    BlobConversionPut16(h + 10, s.classLength);
    BlobConversionPut16(h + 12, 20);
    BlobConversionPut16(h + 14, 29);
    BlobConversionPut16(h + 16, extent1);
    BlobConversionPut16(h + 18, extent2);
    std::memcpy(h + 20, "KoralObj", 9);
    std::memcpy(h + 29, name, s.classLength);
    // The object itself follows, from the stream's start.
    r.sourcePosition = s.headerLength;
    s.remaining = static_cast<int32_t>(objectSize);
    s.checksum = 0;
    return Write(h, 29u + s.classLength, kOleData);
  }
  // 38: a Koral OLE header becomes the Paradox object header.
  bool ParadoxOleFromKoral() {
    if (r.count < 20 || BlobConversionU16(s.buffer) != kKoralOleSignature) return Refuse();
    const uint16_t header = BlobConversionU16(s.buffer + 2);
    s.tagLength = BlobConversionU16(s.buffer + 8);
    s.classLength = BlobConversionU16(s.buffer + 10);
    if (header != s.tagLength + s.classLength + 20 || static_cast<int32_t>(header) + 4 > s.remaining) return Refuse();
    const uint32_t objectSize = static_cast<uint32_t>(s.remaining) - header - 4;
    std::memset(s.buffer, 0, kParadoxOleHeader);
    BlobConversionPut16(s.buffer, 1);
    BlobConversionPut16(s.buffer + 2, kOleRunKind);
    Put32(s.buffer + 4, objectSize + kParadoxRunPadding);
    BlobConversionPut16(s.buffer + 8, 1);
    r.sourcePosition = header;
    s.remaining = static_cast<int32_t>(objectSize);
    return Write(s.buffer, kParadoxOleHeader, kParadoxData);
  }

  BlobConversionState &s;
  EngineBlobTransform &r;
};

}  // namespace

extern "C" uint32_t BlobXFormHandler(uint32_t, uintptr_t state, void *request) {
  auto &s = *reinterpret_cast<BlobConversionState *>(state);
  auto &r = *static_cast<EngineBlobTransform *>(request);
  switch (r.phase) {
    case kBegin:
      s.buffer = static_cast<uint8_t *>(std::calloc(kBlobConversionPiece, 1));
      r.buffer = s.buffer;
      r.bufferSize = static_cast<uint16_t>(s.buffer ? kBlobConversionPiece : 0);
      r.sourcePosition = r.destinationPosition = 0;
      s.remaining = 0x7fffffff;
      s.written = 0;
      s.table = nullptr;
      s.classLength = 0;
      return kAnswerDone;
    case kEnd:
      std::free(s.buffer);
      std::free(s.table);
      s.buffer = s.table = nullptr;
      r.bufferSize = 0;
      return kAnswerDone;
    case kNegotiate: {
      PairChoice choice{};
      if (!ChoosePair(r.sourceSubtype, r.destinationSubtype, choice)) {
        s.stopSet = 0;
        return kAnswerNoConversion;
      }
      r.step = choice.first;
      s.afterTable = choice.then;
      s.stopSet = choice.stopSet;
      s.afterText = choice.afterText;
      r.convert = &xMemo2Memo;
      return kAnswerConvert;
    }
    default: return kAnswerNoConversion;
  }
}

extern "C" uint32_t xMemo2Memo(uint32_t, uintptr_t state, void *request) {
  auto &s = *reinterpret_cast<BlobConversionState *>(state);
  auto &r = *static_cast<EngineBlobTransform *>(request);
  if (!s.buffer) return kAnswerFinished;
  return Conversion(s, r).Run();
}

void RegisterBlobConversion() {
  registeredState = BlobConversionState{};
  registeredRequest = EngineBlobTransform{};
  EngineRegisterCallback(0, kCallbackBlobTransform, reinterpret_cast<uintptr_t>(&registeredState),
                         sizeof registeredRequest, &registeredRequest, &BlobXFormHandler);
}
