// A relative move inside a record scope. One record forward or back is a
// plain fetch; a longer move on an order keyed by numbers, dates or (when the
// caller allows it) characters is a fast approximate one: it lands on the key
// midway between the current record's and the far end's, so that repeated
// moves home in on a place in a large table in few steps. Other moves go by
// the count.
#include <algorithm>
#include <cstring>
#include <vector>

#include "data/engine/engine_calls.h"
#include "data/engine/engine_index_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/key_bcd_text.h"
#include "data/engine/table_driver.h"

namespace {

constexpr uint16_t kScopeSkipSearchBefore = 2;
// A blank date's key sorts after every real date; midway to it counts from
// this day instead, so that the midpoint stays among real dates.
constexpr double kBlankDateStandIn = 2455562.0;
// Character midpoints are taken between the letters "A" and "z".
constexpr uint8_t kLowestLetter = 65;
constexpr uint8_t kHighestLetter = 122;

bool IsNumberKey(uint16_t type) { return type == kKeyTypeDouble || type == kKeyTypeDate || type == kKeyTypePacked; }

long double KeyNumber(uint16_t type, const uint8_t *key) {
  if (type == kKeyTypePacked) return KeyBcdToLongDouble(key);
  double value = 0;
  std::memcpy(&value, key, sizeof value);
  return value == kBlankDateKeyValue ? kBlankDateStandIn : value;
}

uint8_t ClampedLetter(uint8_t c) { return c < kLowestLetter ? kLowestLetter : c > kHighestLetter ? kHighestLetter : c; }

// The key midway between two keys of the order; its significant length
// (a character midpoint is one character: a partial key).
uint16_t MidpointKey(uint16_t type, const uint8_t *a, const uint8_t *b, std::vector<uint8_t> &mid) {
  if (type == kKeyTypeCharacter) {
    mid[0] = static_cast<uint8_t>((ClampedLetter(a[0]) + ClampedLetter(b[0])) / 2);
    return 1;
  }
  const long double middle = (KeyNumber(type, a) + KeyNumber(type, b)) / 2;
  if (type == kKeyTypePacked) {
    LongDoubleToKeyBcd(middle, mid.data());
  } else {
    const double d = static_cast<double>(middle);
    std::memcpy(mid.data(), &d, sizeof d);
  }
  return 0;
}

}  // namespace

uint16_t CMerlaDriver::SkipInScope(int32_t count, bool characterKeys) {
  if (count == 1) return SkipNext(false);
  if (count == -1) return SkipPrior();
  const uint16_t type = m_index.keyType;
  const bool byKey = count != 0 && m_koral && HasOrder() &&
                     (IsNumberKey(type) || (characterKeys && type == kKeyTypeCharacter));
  EnsureFetched();
  // Off the ends there is no current key to start from.
  if (!byKey || m_eof || m_bof) return SkipRecords(count, false);
  return SkipToKeyMidpoint(count > 0);
}

uint16_t CMerlaDriver::SkipToKeyMidpoint(bool forward) {
  const size_t length = std::max<size_t>(m_index.keyLength, kKeyBcdSize);
  std::vector<uint8_t> current(length), far(length), mid(length), record(m_recordBufferSize);
  uint16_t result = EngineExtractKeyFromRecord(m_cursor, m_recordBuffer, current.data());
  ResetMoveState();
  // The far end in the direction of the move, in the order's own sequence
  // (a descending order's last record holds its lowest key).
  if (result == 0) result = forward ? EngineMoveCursorEnd(m_cursor) : EngineMoveCursorBeginning(m_cursor);
  if (result == 0)
    result = forward ? EngineFetchPriorRecord(m_cursor, 0, record.data(), nullptr)
                     : EngineFetchNextRecord(m_cursor, 0, record.data(), nullptr);
  if (result == 0) result = EngineExtractKeyFromRecord(m_cursor, record.data(), far.data());
  if (result == 0) {
    const uint16_t partial = MidpointKey(m_index.keyType, current.data(), far.data(), mid);
    result = EnginePositionCursorOnKey(m_cursor, kScopeSkipSearchBefore, 0, partial ? 0 : 1, partial, mid.data());
  }
  if (result == 0) result = EngineFetchNextRecord(m_cursor, 0, nullptr, nullptr);
  // No key at or after the midpoint: the move ends on the far end's record.
  if (result == kEngEndOfCursor) {
    result = forward ? EngineMoveCursorEnd(m_cursor) : EngineMoveCursorBeginning(m_cursor);
    if (result == 0)
      result = forward ? EngineFetchPriorRecord(m_cursor, 0, nullptr, nullptr)
                       : EngineFetchNextRecord(m_cursor, 0, nullptr, nullptr);
  }
  // The record the cursor reached is read, and the end flags follow it.
  const uint16_t reached = FetchCurrent();
  if (result == 0) result = reached;
  RecordEngineFailure(result);
  return result;
}
