// Search keys a relation makes from script values for its child's order.
#include "data/engine/relation_keys.h"

#include <cstring>
#include <string>

#include "data/engine/table_driver.h"

namespace {

// Turns a script value into a search key in one of two forms and hands it to the cursor layer
// below a frame. Text for a character order of a Koral table becomes the key bytes themselves;
// other values are stored in a scratch record. keyIsRecord tells the forms apart, so a key must be
// made successfully before it is used for positioning.
constexpr int kErrorTypeMismatch = 163;

// The key field of an order on one field: the description's first key
// field, or the field the key expression names.
const CVar *KeyFieldOf(CMerlaDriver &driver, const EngineIndexDescription &order) {
  // Key field numbers count from 1 and field references from 0: key field 3 is reference 2.
  if (order.keyFieldCount > 0 && order.keyFields[0] >= 1 && order.keyFields[0] <= driver.GetFieldCount())
    return &driver.GetFieldReference(static_cast<uint16_t>(order.keyFields[0] - 1));
  return driver.FindFieldReference(order.keyExpression);
}

bool IsCharacterKey(const EngineIndexDescription &order) { return order.keyType == 0x201; }

}  // namespace

int MakeSearchKey(CMerlaDriver &driver, const EngineIndexDescription &order, const CVar &value, bool exact,
                  SearchKey &key) {
  const bool text = (TagFlags[value.tag & 63] & TF_CHARACTER) != 0;
  if (text && driver.IsKoralTable() && IsCharacterKey(order)) {
    std::string source = StoreTextOf(value, order.keyLength);
    const size_t length = order.keyLength;
    if (source.size() > length) source.resize(length);
    // Blanks fill the key to its full length: 3 characters for a keyLength of 10 leave 7 blanks.
    // With exact off partialLength is 3, so the blanks do not count; with exact on it is 0.
    key.bytes.assign(length, ' ');
    driver.ToTableChars(source.data(), reinterpret_cast<char *>(key.bytes.data()),
                        static_cast<int32_t>(source.size()));
    key.keyIsRecord = 0;
    key.fields = 0;
    key.partialLength = exact ? 0 : static_cast<uint16_t>(source.size());
    return 0;
  }
  const CVar *field = KeyFieldOf(driver, order);
  if (!field) return kErrorTypeMismatch;
  key.bytes.assign(driver.GetRecordSize() + 1u, 0);
  EngineInitialiseRecordBuffer(driver.GetCursor(), key.bytes.data());
  if (driver.StoreFieldValue(key.bytes.data(), *field, value, true) != 0) return kErrorTypeMismatch;
  key.keyIsRecord = 1;
  key.fields = 1;
  key.partialLength = 0;
  // Koral text that gets here belongs to a non-character order, so it keeps 0.
  if (text && !exact && !driver.IsKoralTable()) key.partialLength = static_cast<uint16_t>(StoreTextOf(value, 255).size());
  return 0;
}

uint16_t PositionOnSearchKey(const LayerFrame *frame, const SearchKey &key) {
  return CallLower<PositionOnKeySlot>(frame, kSlotPositionOnKey, static_cast<uint16_t>(0), key.keyIsRecord,
                                      key.fields, key.partialLength, static_cast<const void *>(key.bytes.data()));
}
