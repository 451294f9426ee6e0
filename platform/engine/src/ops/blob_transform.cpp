// The engine's side of the BLOB transform: the source value is in memory,
// the destination grows as the host writes; positions live in the request,
// where the host may set them (a formatted memo's header is written over
// position 0 at the end). A host that keeps asking after the value is long
// done is stopped.
#include "platform/engine/src/ops/blob_transform.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/include/corda/records.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/language_driver.h"
#include "platform/engine/src/ops/host_calls.h"

namespace {

// The engine announces kNegotiate, kBegin and kEnd through CallHost. The values from kRead on go
// the other way: the conversion function leaves one in phase and Carry performs it.
enum Action : uint32_t {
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
// kAnswerConvert accepts the pair at negotiation. kAnswerContinue says phase names another action;
// another answer ends the conversion.
constexpr uint32_t kAnswerConvert = 4, kAnswerContinue = 1, kTranslatedCopy = 22;

// Calls the conversion function with the request in the host's registered buffer.
uint32_t CallConversion(EngineBlobTransform &r) {
  const CallbackRegistration *reg = HostRegistration(kHostBlobTransform);
  // The registered record serves only if it holds the whole request. Unlike CallHost, which cuts
  // the record, a shorter one is passed over and the local request is handed out.
  void *buffer = reg && reg->record && reg->recordSize >= sizeof r ? reg->record : &r;
  if (buffer != &r) std::memcpy(buffer, &r, sizeof r);
  uint32_t answer = 0;
  try {
    answer = r.convert(kHostBlobTransform, reg ? reg->clientData : 0, buffer);
  } catch (...) {
    Fail(kEngCallbackFailed, "The host's BLOB conversion failed.");
  }
  // The action, buffer and positions the host chose come back through this copy; Carry reads them
  // from r.
  if (buffer != &r) std::memcpy(&r, buffer, sizeof r);
  return answer;
}

// Overwrites in place and grows only as needed. With 10 bytes in out, 3 bytes at 4 leave the
// length at 10, while 2 bytes at 12 make it 14 with zeros at 10 and 11.
void Put(std::string &out, uint32_t at, const uint8_t *bytes, size_t n) {
  if (out.size() < at + n) out.resize(at + n);
  std::memcpy(out.data() + at, bytes, n);
}

void Carry(EngineBlobTransform &r, const std::string &source, std::string &out, const uint8_t *table) {
  // A host may set the position past the end of the source; rest is then 0 instead of wrapping
  // round.
  size_t rest = r.sourcePosition < source.size() ? source.size() - r.sourcePosition : 0;
  switch (r.phase) {
    case kRead: {
      size_t n = std::min<size_t>(r.count, rest);
      if (n && !r.buffer) Fail(kEngNotApplicable, "The BLOB conversion named no buffer.");
      if (n) std::memcpy(r.buffer, source.data() + r.sourcePosition, n);
      // The count tells the host what it really got: 100 asked with 30 left gives 30, and 0 means
      // the source is used up.
      r.count = uint16_t(n);
      r.sourcePosition += uint32_t(n);
      return;
    }
    case kWrite:
      if (r.count && !r.buffer) Fail(kEngNotApplicable, "The BLOB conversion named no buffer.");
      Put(out, r.destinationPosition, r.buffer, r.count);
      r.destinationPosition += r.count;
      return;
    case kCopy: {
      // A count of 0 asks for everything that is left, not for nothing.
      size_t n = r.count ? std::min<size_t>(r.count, rest) : rest;
      Put(out, r.destinationPosition, reinterpret_cast<const uint8_t *>(source.data()) + r.sourcePosition, n);
      r.sourcePosition += uint32_t(n);
      r.destinationPosition += uint32_t(n);
      return;
    }
    case kSourceSize: r.sourcePosition = uint32_t(source.size()); return;
    case kTranslationTable:
      // A count of 0 tells the host that there is no table, or that its buffer is under 256 bytes.
      r.count = 0;
      if (table && r.buffer && r.bufferSize >= 256) {
        std::memcpy(r.buffer, table, 256);
        r.count = 256;
      }
      return;
    case kTranslationClass:
    case kTranslationWanted: {
      uint16_t word = r.phase == kTranslationWanted && table ? kTranslatedCopy : 0;
      if (r.buffer && r.bufferSize >= 2) std::memcpy(r.buffer, &word, 2);
      return;
    }
    case kUnacceptedControl: Fail(kEngValueOutOfRange, "The BLOB holds a control character its destination does not accept.");
  }
  Fail(kEngNotApplicable, "The BLOB conversion asked for action " + std::to_string(r.phase) + ".");
}

}  // namespace

std::string TransformBlob(const std::string &source, uint16_t fromType, uint16_t toType, const LanguageDriver &from,
                          const LanguageDriver &to, bool translate) {
  if (!HostRegistration(kHostBlobTransform)) return source;
  EngineBlobTransform r{};
  r.phase = kNegotiate;
  r.sourceSubtype = fromType;
  r.destinationSubtype = toType;
  if (CallHost(kHostBlobTransform, &r, sizeof r) != kAnswerConvert || !r.convert) return source;
  // Kept aside because every exchange copies the host's record back over r, its convert field
  // included; the loop sets it again before each call.
  EngineBlobConvertFunction *convert = r.convert;
  uint8_t table[256];
  bool translating = translate && &from != &to;
  // Each byte goes through ANSI: first by the source driver's table, then by the destination
  // driver's.
  for (int b = 0; b < 256; ++b) table[b] = to.FromAnsi().to[from.ToAnsi().to[b]];
  r.phase = kBegin;
  CallHost(kHostBlobTransform, &r, sizeof r);
  std::string out;
  try {
    // Every action moves at least a byte or ends; a host asking far more often is stuck.
    uint64_t calls = 0, allowed = 64 + 8 * uint64_t(source.size());
    for (;;) {
      r.convert = convert;
      if (CallConversion(r) != kAnswerContinue) break;
      // A value of 100 bytes allows 64 + 800 = 864 actions; the 865th fails.
      if (++calls > allowed) Fail(kEngNotApplicable, "The BLOB conversion does not end.");
      Carry(r, source, out, translating ? table : nullptr);
    }
  } catch (...) {
    // The host is told of the end on failure too, so that each kBegin is followed by a kEnd.
    r.phase = kEnd;
    CallHost(kHostBlobTransform, &r, sizeof r);
    throw;
  }
  r.phase = kEnd;
  CallHost(kHostBlobTransform, &r, sizeof r);
  return out;
}
