// Master and detail rowsets. A detail's range is the key of its current
// order equal to the master's link fields, one master field for each key
// field in key order; it is set when the link is made and again at the
// detail's next row access after any on-event of the master.
#include <strings.h>

#include <algorithm>
#include <string>

#include "data/access/expression_key.h"
#include "data/access/rowset.h"
#include "data/engine/engine_index_calls.h"
#include "foundation/dates.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/text_helpers.h"
#include "foundation/var.h"

namespace {

// Limits the cursor to the records whose key equals the key record's (its
// first `fields` key fields, all for 0; with a length, only that many
// leading bytes of a one-field key); null limits it to no record.
uint16_t SetEqualKeyRange(ENGHandle cursor, uint16_t fields, uint16_t length, const void *keyRecord) {
  const uint16_t keyIsRecord = keyRecord ? 1 : 0;
  return EngineSetKeyRange(cursor, keyIsRecord, fields, length, keyRecord, 1, fields, length, keyRecord, 1);
}

constexpr int kRowsetLinkClosedError = 220;
constexpr int kNoIndexError = 35;
constexpr int kFieldNameError = 40;
constexpr int kNotRowsetError = 60;
constexpr int kRowsetLinkWrongTypeError = 163;
constexpr int kNoLinkIndexError = 176;
constexpr int kCircularLinkError = 208;

// Names separated by commas; blanks around a name are not part of it.
std::vector<std::string> SplitFieldNames(const std::string &text) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    std::string name = TrimBlanks(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start).c_str());
    if (!name.empty()) names.push_back(name);
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

// The fields an order keys on, in key order: the fields of an expression
// index's terms, else the description's key fields, or the one field its
// key expression names; none for any other expression.
std::vector<uint16_t> KeyFieldsOf(const EngineIndexDescription &order, CXenoRowSet &rowset) {
  std::vector<uint16_t> fields;
  ExpressionKeyMatch match;
  if (MatchExpressionKey(order, rowset, match)) {
    for (uint16_t field : match.fields) fields.push_back(static_cast<uint16_t>(field - 1));
    return fields;
  }
  for (uint16_t i = 0; i < order.keyFieldCount && i < 16; ++i)
    if (order.keyFields[i] >= 1 && order.keyFields[i] <= rowset.FieldCount())
      fields.push_back(static_cast<uint16_t>(order.keyFields[i] - 1));
  if (fields.empty())
    if (const int n = rowset.FieldNumberOf(order.keyExpression); n >= 0) fields.push_back(static_cast<uint16_t>(n));
  return fields;
}

bool InUse(const EngineIndexDescription &order) { return order.orderNumber != 0; }

}  // namespace

ISupports *CXenoRowSet::MasterRowset(ISupports *master, int set) {
  if (!set) return m_master;
  if (!master) {
    Unlink(false);
    return nullptr;
  }
  CXenoRowSet *rowset = RowsetOf(master);
  if (!rowset) RaiseError(kNotRowsetError);
  if (LeadsTo(this, rowset)) RaiseError(kCircularLinkError);
  if (m_master) RowsetOf(m_master)->RegisterDetail(this, false);
  master->AddRef();
  if (m_master) m_master->Release();
  m_master = master;
  if (!m_masterFields.empty()) EstablishLink();
  return m_master;
}

const char *CXenoRowSet::MasterFields(const char *text, int set) {
  if (set) {
    if (!text || !*text) {
      Unlink(false);
    } else {
      m_masterFields = text;
      if (m_master) EstablishLink();
    }
  }
  return m_masterFields.c_str();
}

int32_t CXenoRowSet::LinkOptions(int32_t value, int set) {
  if (set) m_linkOptions = value;
  return m_linkOptions;
}

int32_t CXenoRowSet::MarkLinkPending() {
  m_linkPending = true;
  m_rowRead = false;
  return 1;
}

int32_t CXenoRowSet::MasterChanged(int32_t code) {
  if (code <= kBeginFilter) return CanCheck(static_cast<Check>(code));
  FireOn(code);
  return 1;
}

void CXenoRowSet::RegisterDetail(IRowSetLink *link, bool add) {
  CXenoRowSet *detail = static_cast<CXenoRowSet *>(link);
  auto found = std::find(m_details.begin(), m_details.end(), detail);
  if (add && found == m_details.end()) m_details.push_back(detail);
  if (!add && found != m_details.end()) m_details.erase(found);
}

bool CXenoRowSet::LeadsTo(IRowSetLink *from, IRowSetLink *to) {
  if (from == to) return true;
  for (CXenoRowSet *detail : static_cast<CXenoRowSet *>(from)->m_details)
    if (LeadsTo(detail, to)) return true;
  return false;
}

bool CXenoRowSet::TellDetails(int32_t code) {
  // A copy: a detail may unlink itself from inside its event.
  const std::vector<CXenoRowSet *> details = m_details;
  for (CXenoRowSet *detail : details) {
    if (code > kBeginFilter) detail->MarkLinkPending();
    if (!detail->MasterChanged(code) && code <= kBeginFilter) return false;
  }
  return true;
}

void CXenoRowSet::EstablishLink() {
  if (!m_cursor) RaiseError(kRowsetLinkClosedError);
  RowsetError(EngineGetCursorProperties(m_cursor, &m_properties));
  if (m_properties.indexes == 0) RaiseError(kNoIndexError);
  CXenoRowSet &master = *RowsetOf(m_master);
  // The links made since the master was chosen may lead back here now.
  if (LeadsTo(this, &master)) RaiseError(kCircularLinkError);
  master.RegisterDetail(this, true);
  const std::vector<std::string> names = SplitFieldNames(m_masterFields);
  if (names.empty()) RaiseError(kRowsetLinkWrongTypeError);
  std::vector<uint16_t> masterFields, detailFields;
  for (const std::string &name : names) {
    const int n = master.FieldNumberOf(name.c_str());
    if (n < 0) RaiseErrorText(kFieldNameError, name.c_str());
    masterFields.push_back(static_cast<uint16_t>(n));
  }
  EngineIndexDescription order{};
  if (EngineGetIndexDescription(m_cursor, 0, &order) != 0 || !InUse(order)) {
    // No order in use: the index whose key fields are exactly this
    // rowset's fields of the same names becomes the order.
    for (const std::string &name : names) {
      const int n = FieldNumberOf(name.c_str());
      if (n < 0) RaiseErrorText(kFieldNameError, name.c_str());
      detailFields.push_back(static_cast<uint16_t>(n));
    }
    bool found = false;
    for (uint16_t i = 1; i <= m_properties.indexes && !found; ++i)
      found = EngineGetIndexDescription(m_cursor, i, &order) == 0 && !order.expression &&
              KeyFieldsOf(order, *this) == detailFields;
    // Else a Koral expression index of their terms (no link option ignores
    // case, so not one that upper-cases).
    std::vector<uint16_t> requested;
    for (uint16_t field : detailFields) requested.push_back(static_cast<uint16_t>(field + 1));
    for (uint16_t i = 1; i <= m_properties.indexes && !found; ++i)
      found = EngineGetIndexDescription(m_cursor, i, &order) == 0 &&
              ExpressionIndexSuitsLink(order, *this, requested, false);
    if (!found) RaiseError(kNoLinkIndexError);
    RowsetError(EngineSwitchCursorIndex(m_cursor, order.indexName, order.tagName, 0, 1));
    // The cursor's properties and its index list name the new order.
    IndexesChanged();
  }
  m_masterLinkFields = masterFields;
  m_detailLinkFields = detailFields;
  ApplyLinkRange();
}

bool CXenoRowSet::PutMasterValues(uint8_t *record, bool skipReadOnly) {
  CXenoRowSet &master = *RowsetOf(m_master);
  EngineIndexDescription order{};
  if (EngineGetIndexDescription(m_cursor, 0, &order) != 0) return false;
  const std::vector<uint16_t> keyFields = KeyFieldsOf(order, *this);
  const size_t count = std::min(keyFields.size(), m_masterLinkFields.size());
  if (count == 0) return false;
  for (size_t i = 0; i < count; ++i) {
    const CVar &detailField = m_fieldRefs[keyFields[i]];
    if (skipReadOnly && (ReadFieldRef(detailField).flags & kFieldReadOnly)) continue;
    // Each key field takes the value of its own master field.
    CVar value;
    CVar::Init(value);
    FieldValueOf(master, master.m_fieldRefs[m_masterLinkFields[i]], value);
    const uint16_t stored = StoreFieldValue(record, detailField, value, true);
    CVar::Release(value);
    if (stored != 0) return false;
  }
  return true;
}

bool CXenoRowSet::FillTermsPastLink(uint8_t *record, const std::vector<uint16_t> &termFields) {
  const size_t linkFields = m_masterLinkFields.size();
  const auto linkEnd = termFields.begin() + static_cast<std::ptrdiff_t>(std::min(linkFields, termFields.size()));
  for (auto term = linkEnd; term < termFields.end(); ++term) {
    if (std::find(termFields.begin(), linkEnd, *term) != linkEnd) continue;
    const CVar &field = m_fieldRefs[*term - 1];
    CVar value;
    CVar::Init(value);
    switch (ReadFieldRef(field).tag) {
      case 21:
      case 22: CVar::SetInt(value, 0); break;
      case 23: CVar::SetLogical(value, 0); break;
      case 24: CVar::SetDate(value, DayNumberFromDigits("20000101")); break;
      default: CVar::SetString(value, "0", 1); break;
    }
    const uint16_t stored = StoreFieldValue(record, field, value, true);
    CVar::Release(value);
    if (stored != 0) return false;
  }
  return true;
}

void CXenoRowSet::ApplyLinkRange() {
  m_linkPending = false;
  if (m_masterLinkFields.empty()) return;
  CXenoRowSet &master = *RowsetOf(m_master);
  EngineIndexDescription order{};
  EngineGetIndexDescription(m_cursor, 0, &order);
  const size_t linkFields = m_masterLinkFields.size();
  uint16_t fields = 0, length = 0;
  ExpressionKeyMatch match;
  const bool expression = MatchExpressionKey(order, *this, match);
  if (expression) {
    // An expression's key is one text: the link's terms are its first bytes.
    if (linkFields < match.fields.size()) length = KeyPrefixLength(match, linkFields);
  } else if (!m_koral && linkFields < KeyFieldsOf(order, *this).size()) {
    fields = static_cast<uint16_t>(linkFields);
  }
  std::vector<uint8_t> key(m_record.size());
  RowsetError(EngineInitialiseRecordBuffer(m_cursor, key.data()));
  // A master at its end, or a value that fits no key field, leaves the
  // detail without rows. The index makes the key from the record; a blank
  // term would blank all of it, so the terms past the link's (whose bytes
  // never compare) are given values.
  const bool keyed = !master.EndOfSet() && PutMasterValues(key.data(), false) &&
                     (!expression || FillTermsPastLink(key.data(), match.fields));
  EngineResetKeyRange(m_cursor);
  RowsetError(SetEqualKeyRange(m_cursor, fields, length, keyed ? key.data() : nullptr));
  RowsetError(EngineMoveCursorBeginning(m_cursor));
  MoveBy(1);
}

void CXenoRowSet::ApplyPendingLink() {
  if (m_linkPending && Linked()) ApplyLinkRange();
  m_linkPending = false;
}

void CXenoRowSet::Unlink(bool releaseDetails) {
  if (releaseDetails) {
    const std::vector<CXenoRowSet *> details = m_details;
    for (CXenoRowSet *detail : details) detail->MasterRowset(nullptr, 1);
    m_details.clear();
  }
  m_masterLinkFields.clear();
  m_detailLinkFields.clear();
  m_masterFields.clear();
  if (m_master) {
    if (CXenoRowSet *master = RowsetOf(m_master)) master->RegisterDetail(this, false);
    ISupports *master = m_master;
    m_master = nullptr;
    master->Release();
  }
  m_linkPending = false;
  if (m_cursor) EngineResetKeyRange(m_cursor);
}
