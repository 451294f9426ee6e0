// SEEK and the key range of a work area: search values become engine keys
// for the controlling index, or for any order a caller names (a relation
// searches its child's order through its own cursor layer). Koral tables read in their own layout take the
// key's bytes directly (expression keys); tables the engine reads through
// its own record layout get the values put into the key fields of a
// scratch record. Also the key-existence test, which searches without
// moving the driver.
#include "data/engine/key_range.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/engine/engine_index_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/key_bcd_text.h"
#include "data/engine/relation_layer.h"
#include "data/engine/table_driver.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/value_text.h"
#include "script/vm/conversions.h"

namespace {

// Turns search values into engine keys and uses them to seek, to test whether a key exists and to
// limit a cursor to a range. MakeSearchKey picks the key form: for Koral tables BuildKoralKey
// writes the bytes of one value, for others BuildKeyRecord fills the key fields of a scratch
// record. Both report a partial length when a text should match as a prefix, and WholeKeyFields
// turns that into the engine's field count. A wrong value type travels as kEngKeyTypeMismatch or
// m_keyMismatch until a caller raises it. CDbSetKey holds the values and texts of a range.
constexpr int kErrorNoOrder = 35;
constexpr int kErrorKeyMismatch = 163;
constexpr int kKeySearchErrorIndexNotFound = 164;
constexpr int kErrorRangeOfRelation = 331;
constexpr uint16_t kSearchBefore = 2;
bool IsTextValue(const CVar &value) {
  return value.tag == TAG_STRING || value.tag == TAG_SQL_CHAR;
}

// The field count an engine search takes for `values` key values: the
// values compared whole, the last one left out when it is partial (its
// length travels beside the count).
uint16_t WholeKeyFields(uint16_t values, uint16_t partialLength) {
  // Two values with a partial last one give 1; a single partial value gives 0. The test of values
  // keeps 0 - 1 from wrapping to 65535.
  return static_cast<uint16_t>(partialLength && values ? values - 1 : values);
}

}  // namespace

CDbSetKey::CDbSetKey(uint32_t flags, int32_t lowCount, int32_t highCount)
    : m_low(static_cast<size_t>(std::max(lowCount, 0))), m_high(static_cast<size_t>(std::max(highCount, 0))),
      m_flags(flags) {
  // The cells are raw until Init; after it they hold a logical false until SetValue fills them, so
  // the destructor can release them whether or not they were set.
  for (CVar &cell : m_low) CVar::Init(cell), CVar::SetLogical(cell, 0);
  for (CVar &cell : m_high) CVar::Init(cell), CVar::SetLogical(cell, 0);
}

CDbSetKey::~CDbSetKey() {
  for (CVar &cell : m_low) CVar::Release(cell);
  for (CVar &cell : m_high) CVar::Release(cell);
}

void CDbSetKey::SetValue(bool high, int32_t component, const CVar &value) {
  // A component outside the counts given to the constructor throws here, before a cell is touched.
  CVar &cell = (high ? m_high : m_low).at(static_cast<size_t>(component));
  CVar::Release(cell);
  CVar::Init(cell);
  CVar::Assign(value, cell);
}

void CDbSetKey::SetKeyText(bool high, const std::string &text) {
  std::string compact;
  if (text.find(',') == std::string::npos) {
    compact = text;
  } else {
    // The character that ends the current quoted part, or 0 outside one. Inside, blanks and other
    // quote characters are copied as they are; a part that never closes runs to the end of the
    // text.
    char closing = 0;
    for (const char c : text) {
      if (closing) {
        if (c == closing) closing = 0;
      } else if (c == '"' || c == '\'' || c == ':') {
        closing = c;
      } else if (c == '[') {
        // The bracket is the one quote whose end differs from its start.
        closing = ']';
      } else if (c == ' ' && !compact.empty() && compact.back() == ' ') {
        // A blank is dropped when the last kept character is a blank, so a run shrinks to one and
        // doesn't vanish: "a ,  b" becomes "a , b".
        continue;
      }
      compact += c;
    }
  }
  (high ? m_highText : m_lowText) = compact;
}

// Returns the number of key bytes: 0 for a null value, keyLength + 1 for a text too long to match,
// -1 with m_keyMismatch set for a type the index can't hold. The buffer needs keyLength + 1 bytes,
// since a text of full length still gets a terminator behind it. With partial set, a text is also
// read as a number for a numeric or packed index; without it that is a mismatch.
int32_t CMerlaDriver::BuildKoralKey(const EngineIndexDescription &order, bool partial, const CVar &value,
                                    uint8_t *key) {
  const uint16_t type = order.keyType;
  const uint16_t k = order.keyLength;
  const bool character = type == kKeyTypeCharacter;
  const bool packed = type == kKeyTypePacked;
  // Dates key as day numbers stored as doubles, like numbers.
  const bool numeric = type == kKeyTypeDouble || type == kKeyTypeDate;
  auto number = [&](long double x) -> int32_t {
    if (packed) {
      LongDoubleToKeyBcd(x, key);
      return kKeyBcdSize;
    }
    const double d = static_cast<double>(x);
    std::memcpy(key, &d, sizeof d);
    return sizeof d;
  };
  m_keyMismatch = false;
  switch (value.tag) {
    case TAG_NULL: return 0;
    case TAG_INT:
    case TAG_FLOAT:
      if (numeric || packed) return number(ValueToFloat(value));
      break;
    case TAG_BLANK_INT:
    case TAG_BLANK_FLOAT:
      if (numeric || packed) return number(0);
      break;
    case TAG_DATE:
      // A packed index takes no dates, so there a date ends as a mismatch.
      if (numeric) return number(static_cast<long double>(CVar::DatePairOf(value)->day));
      break;
    case TAG_BLANK_DATE:
      if (numeric) return number(kBlankDateKeyValue);
      break;
    default:
      if (!IsTextValue(value)) break;
      {
        std::string text = StoreTextOf(value, 0x7FFF);
        if (character) {
          // With exact on, "Sm" and "Sm  " build the same key: trailing blanks go and the key is
          // padded to its full length. With it off they stay and count in the prefix to be
          // matched.
          if (GetRuntimeSettings().exact)
            while (!text.empty() && text.back() == ' ') text.pop_back();
          if (text.size() > k) return k + 1;  // a longer value never matches
          ToTableChars(text.data(), reinterpret_cast<char *>(key), static_cast<int32_t>(text.size()));
          if (!GetRuntimeSettings().exact) {
            key[text.size()] = 0;
            return static_cast<int32_t>(text.size());
          }
          std::memset(key + text.size(), ' ', k - text.size());
          return k;
        }
        if (partial && (numeric || packed)) {
          // A number's text: leading blanks skipped, an empty text is 0.
          const size_t start = text.find_first_not_of(' ');
          if (packed) {
            ParseKeyBcd(text, key);
            return kKeyBcdSize;
          }
          return number(start == std::string::npos ? 0 : std::strtold(text.c_str() + start, nullptr));
        }
      }
      break;
  }
  m_keyMismatch = true;
  return -1;
}

// Puts the values into the key fields of the record in key order and returns 0 or an engine code.
// The caller must have initialised the record, because a null value is skipped and leaves its
// field as it was.
uint16_t CMerlaDriver::BuildKeyRecord(const EngineIndexDescription &order, const CVar *values, uint16_t count,
                                      uint8_t *record, uint16_t &partial) {
  partial = 0;
  const uint16_t fields = std::min<uint16_t>(count, uint16_t{order.keyFieldCount});
  for (uint16_t i = 0; i < fields; ++i) {
    const uint16_t number = order.keyFields[i];
    // Field numbers count from 1, the references from 0.
    if (number == 0 || number > m_fieldRefs.size()) return kEngKeyTypeMismatch;
    const CVar &reference = m_fieldRefs[number - 1];
    const CVar &value = values[i];
    if (value.tag == TAG_NULL) continue;
    const uint32_t field = CVar::Flags(reference), given = CVar::Flags(value);
    if ((field & TF_CHARACTER) && !(field & TF_MEMO)) {
      if (!(given & TF_CHARACTER) || (given & TF_BLANK)) return kEngKeyTypeMismatch;
      std::string text = StoreTextOf(value, 0x7FFF);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      const int32_t width = ReadFieldRef(reference).width;
      // Compared after trimming, so trailing blanks alone never make a value too long.
      if (static_cast<int32_t>(text.size()) > width - 1) return kEngNoEqualKey;  // no match possible
      CVar cell;
      CVar::Init(cell);
      CVar::SetString(cell, text.data(), static_cast<int32_t>(text.size()));
      const uint16_t code = StoreFieldValue(record, reference, cell, true);
      // Released before the code is looked at, so that the error return doesn't leak the text.
      CVar::Release(cell);
      if (code) return code;
      // Just the last value may be a prefix; those before it are compared whole. An empty text
      // leaves partial at 0.
      if (static_cast<int32_t>(text.size()) < width && i + 1 == count && !GetRuntimeSettings().exact)
        partial = static_cast<uint16_t>(text.size());
      continue;
    }
    const bool sameKind = ((field & TF_NUMERIC) && (given & TF_NUMERIC)) || ((field & TF_DATE) && (given & TF_DATE));
    if (!sameKind) return kEngKeyTypeMismatch;
    if (const uint16_t code = StoreFieldValue(record, reference, value, true)) return code;
  }
  return 0;
}

void CMerlaDriver::RaiseKeyMismatch() { RaiseErrorText(kErrorKeyMismatch, GetKeyTypeName(0).c_str()); }

uint16_t CMerlaDriver::MakeSearchKey(const EngineIndexDescription &order, const CVar *values, uint16_t count,
                                     SearchKey &key) {
  key = SearchKey{};
  // BuildKoralKey resets this too, but it isn't called when count is 0, and an old mismatch would
  // then be taken for this search's.
  m_keyMismatch = false;
  if (m_koral) {
    key.bytes.assign(order.keyLength + 1u, 0);
    const int32_t built = count ? BuildKoralKey(order, false, values[0], key.bytes.data()) : 0;
    if (m_keyMismatch) return kEngKeyTypeMismatch;
    if (built == 0) return kEngNoEqualKey;  // nothing to search for
    key.overlong = built > order.keyLength;
    // "Sm" for a ten-byte key builds 2 bytes: partial length 2 and no whole field. A key of full
    // length gives partial length 0 and one field.
    key.partialLength = static_cast<uint16_t>(built >= order.keyLength ? 0 : built);
    key.fields = WholeKeyFields(1, key.partialLength);
    return 0;
  }
  key.keyIsRecord = 1;
  key.bytes.assign(m_recordBufferSize, 0);
  EngineInitialiseRecordBuffer(m_cursor, key.bytes.data());
  const uint16_t result = BuildKeyRecord(order, values, count, key.bytes.data(), key.partialLength);
  m_keyMismatch = result == kEngKeyTypeMismatch;
  key.fields = WholeKeyFields(count, key.partialLength);
  return result;
}

bool CMerlaDriver::KeyEqualsCurrent(ENGHandle cursor, const SearchKey &key) {
  std::vector<uint8_t> extracted;
  const void *compared = key.bytes.data();
  if (key.keyIsRecord) {
    extracted.assign(m_properties.recordSize, 0);
    EngineExtractKeyFromRecord(cursor, key.bytes.data(), extracted.data());
    compared = extracted.data();
  }
  // Starts unequal, so a match needs both a successful call and a comparison of 0.
  int16_t comparison = 1;
  return EngineOrdinal253(cursor, compared, 0, key.fields, key.partialLength, &comparison) == 0 && comparison == 0;
}

bool CMerlaDriver::SeekKey(const CVar *values, uint16_t count) {
  if (!HasOrder()) RaiseError(kErrorNoOrder);
  // A refused move leaves the position and the result of the last seek in place.
  if (!BeforeMove()) return m_found;
  m_bof = m_eof = false;
  SearchKey key;
  uint16_t result = MakeSearchKey(m_index, values, count, key);
  if (result == kEngKeyTypeMismatch) RaiseKeyMismatch();
  // kEngNoEqualKey is no failure here: it skips the search and goes on to the end state as a plain
  // miss.
  if (result && result != kEngNoEqualKey) ReportEngineError(result, true);
  bool found = false, reached = false;
  if (result == 0) {
    if (!GetRuntimeSettings().nearSearch) {
      result = key.overlong ? static_cast<uint16_t>(kEngNoEqualKey)
                            : EngineOrdinal254(m_cursor, key.keyIsRecord, key.fields, key.partialLength,
                                               key.bytes.data(), nullptr);
      found = reached = result == 0;
    } else {
      result = EnginePositionCursorOnKey(m_cursor, kSearchBefore, key.keyIsRecord, key.fields, key.partialLength,
                                         key.bytes.data());
      // The cursor stands before the searched place, so the next record is the match or the first
      // one after it. With keys 10 and 20, seeking 15 reaches 20 with found false; seeking 20
      // reaches it with found true.
      if (result == 0) result = EngineFetchNextRecord(m_cursor, 0, nullptr, nullptr);
      reached = result == 0;
      found = reached && !key.overlong && KeyEqualsCurrent(m_cursor, key);
      if (!reached && result != kEngEndOfCursor) result = kEngNoEqualKey;
    }
  }
  if (reached) {
    FetchCurrent();
    m_cursorState = 0;
  } else {
    EnterEndState();
    // A miss takes the record number one past the last: 101 in a table of 100 records.
    m_recordNumber = GetRecordCount() + 1;
  }
  m_found = found;
  // A near search that stops on a later record has result 0, so it records no failure although
  // found is false.
  RecordEngineFailure(found ? 0 : result);
  AfterMove();
  return m_found;
}

bool CMerlaDriver::KeyExists(const CVar &value, uint16_t indexNumber, const char *indexName) {
  EngineIndexDescription chosen{};
  // A name takes precedence over a number; the controlling order serves when neither is given.
  if (indexNumber == 0 && (!indexName || !*indexName)) {
    if (!HasOrder()) RaiseError(kErrorNoOrder);
    chosen = m_index;
  } else if (indexName && *indexName ? !FindIndex("", indexName, chosen) && !FindIndex(indexName, "", chosen)
                                      : !IndexByNumber(indexNumber, "", chosen)) {
    RaiseErrorText(kKeySearchErrorIndexNotFound, indexName && *indexName ? indexName : std::to_string(indexNumber).c_str());
  }
  // The search runs on a clone of the cursor, in the chosen order, so the
  // driver's own position never moves.
  ENGHandle lookup = 0;
  if (const uint16_t result = EngineCloneCursor(m_cursor, 1, 0, &lookup)) ReportEngineError(result, true);
  const EngineIndexDescription saved = m_index;
  // The chosen order stands in as the driver's own until the type name for a mismatch has been
  // read.
  m_index = chosen;
  uint16_t result = SwitchIndexWithCharset(lookup, IndexFileOf(chosen), IndexTagOf(chosen), 0);
  bool found = false;
  if (result == 0) {
    SearchKey key;
    if (MakeSearchKey(chosen, &value, 1, key) == 0 && !key.overlong)
      found = EngineOrdinal254(lookup, key.keyIsRecord, key.fields, key.partialLength, key.bytes.data(), nullptr) == 0;
  }
  // A mismatch names the type of the index searched.
  const std::string typeName = m_keyMismatch ? GetKeyTypeName(0) : std::string();
  // The order is restored and the clone closed before the error is raised, or the raise would
  // leave both behind.
  m_index = saved;
  EngineCloseHandle(&lookup);
  if (!typeName.empty()) RaiseErrorText(kErrorKeyMismatch, typeName.c_str());
  return found;
}

uint16_t CMerlaDriver::SetKeyRange(std::unique_ptr<CDbSetKey> range) {
  // A constrained relation owns this table's range.
  if (IsConstrained(*this)) RaiseErrorText(kErrorRangeOfRelation, GetAliasText().c_str());
  // The old range goes before the new keys are built, so a value of the wrong type leaves the area
  // without a range.
  m_keyRange.reset();
  EngineResetKeyRange(m_cursor);
  const CDbSetKey &r = *range;
  const uint16_t k = m_index.keyLength;
  std::vector<uint8_t> low, high;
  uint16_t lowFields = 0, highFields = 0, lowLength = 0, highLength = 0;
  bool hasLow = r.LowCount() > 0, hasHigh = r.HighCount() > 0;
  auto build = [&](const CVar *values, int32_t count, std::vector<uint8_t> &key, uint16_t &fields, uint16_t &length) {
    if (m_koral) {
      key.assign(k + 1u, 0);
      const int32_t built = BuildKoralKey(m_index, false, values[0], key.data());
      if (m_keyMismatch) RaiseKeyMismatch();
      length = built >= k ? 0 : static_cast<uint16_t>(built);
      fields = WholeKeyFields(1, length);
      return;
    }
    key.assign(m_recordBufferSize, 0);
    EngineInitialiseRecordBuffer(m_cursor, key.data());
    const uint16_t code = BuildKeyRecord(m_index, values, static_cast<uint16_t>(count), key.data(), length);
    if (code == kEngKeyTypeMismatch) RaiseKeyMismatch();
    if (code) ReportEngineError(code, true);
    fields = WholeKeyFields(static_cast<uint16_t>(count), length);
  };
  if (hasLow) build(r.LowValues(), r.LowCount(), low, lowFields, lowLength);
  if (hasHigh) {
    build(r.HighValues(), r.HighCount(), high, highFields, highLength);
  } else if (hasLow && (r.Flags() & kKeyRangeLowIsHigh)) {
    // The same key on both ends, partial length included, is how a single value "Sm" spans the
    // keys that start with it.
    high = low, highFields = lowFields, highLength = lowLength, hasHigh = true;
  }
  // A descending index meets the larger value first: for 10 to 20 the engine's low end is 20. An
  // open end changes sides as well.
  if (m_index.descending) {
    std::swap(low, high), std::swap(lowFields, highFields), std::swap(lowLength, highLength);
    std::swap(hasLow, hasHigh);
  }
  const uint16_t included = (r.Flags() & kKeyRangeExcludeBounds) ? 0 : 1;
  uint16_t result = EngineSetKeyRange(m_cursor, m_koral ? 0 : 1, lowFields, lowLength, hasLow ? low.data() : nullptr,
                                      included, highFields, highLength, hasHigh ? high.data() : nullptr, included);
  // Kept just when the engine took the range, since ClearKeyRange goes by this pointer to decide
  // whether there is one to lift.
  if (result == 0) m_keyRange = std::move(range);
  // The engine leaves the cursor before the range: the driver moves onto
  // its first record (the engine-layout tables' SkipNext; Koral tables too,
  // so that the driver never holds a record outside the range).
  if (result == 0) result = m_koral ? GoTop(false) : SkipNext(false);
  // A range without records is valid and leaves the driver at the end.
  if (result == kEngEndOfCursor) result = 0;
  RecordEngineFailure(result);
  if (result) ReportEngineError(result, true);
  return result;
}

void CMerlaDriver::ClearKeyRange() {
  if (!m_keyRange) return;
  m_keyRange.reset();
  if (const uint16_t result = EngineResetKeyRange(m_cursor)) ReportEngineError(result, true);
}
