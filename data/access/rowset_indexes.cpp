// A rowset's indexes: the list of Index objects describing its cursor's
// indexes, the index chosen by name (`indexName`), the index that best fits
// a master-detail link, the primary key, and the names the inspector offers
// for `indexName` and `masterFields`.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "data/access/index_definition.h"
#include "data/access/object_array.h"
#include "data/access/rowset.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_index_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "objects/member_helpers.h"
#include "platform/mfc/cmd_target.h"
#include "script/compiler/tokenizer.h"

namespace {

constexpr int kServiceMissingError = 16;
constexpr uint32_t kMemberFromTable = 2;

std::string Text(const char *bytes, size_t size) { return std::string(bytes, strnlen(bytes, size)); }

std::string Upper(std::string text) {
  for (char &c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

// The name an index goes by: the tag of a Koral index, else the index's.
std::string IndexNameOf(const EngineIndexDescription &d, bool koral) {
  return koral && d.tagName[0] ? Text(d.tagName, sizeof d.tagName) : Text(d.indexName, sizeof d.indexName);
}

// The distinct fields (numbers from 0) an index expression reads: every
// word of the expression that names a field and is not called as a
// function.
std::vector<int32_t> ExpressionFields(const std::string &expression, const CXenoRowSet &rowset) {
  std::vector<TokenRecord> records(expression.size() + 2);
  const char *cursor = expression.c_str();
  TokenRecord *out = records.data();
  Tokenize(cursor, out, static_cast<int>(records.size()), 0);
  std::vector<int32_t> fields;
  for (TokenRecord *r = records.data(); r < out && r->token != TK_EOL; ++r) {
    if (r->token == TK_LPAREN || !std::isalpha(static_cast<unsigned char>(*GetTokenText(*r)))) continue;
    if (r + 1 < out && r[1].token == TK_LPAREN) continue;
    const std::string word(GetTokenText(*r), GetTokenEnd(*r));
    const int32_t number = rowset.FieldNumberOf(word.c_str());
    if (number >= 0 && std::find(fields.begin(), fields.end(), number) == fields.end()) fields.push_back(number);
  }
  return fields;
}

}  // namespace

int32_t CXenoRowSet::CountCoveredKeyFields(const EngineIndexDescription &index, int32_t options, int32_t &last) const {
  std::vector<int32_t> typed;
  for (size_t n = 0; n < m_changed.size(); ++n)
    if (m_changed[n]) typed.push_back(static_cast<int32_t>(n));
  // An index that leaves records out, or compares case where the search
  // ignores it, would miss rows the search matches.
  if (typed.empty() || index.subset || ((options & kRowOptionIgnoreCase) && !index.caseInsensitive)) return -1;
  auto isTyped = [&](int32_t field) { return std::find(typed.begin(), typed.end(), field) != typed.end(); };
  if (index.expression) {
    // An expression key is one value: it serves when exactly the fields it
    // reads were typed, and a partial match only when it reads one field.
    const std::vector<int32_t> read = ExpressionFields(Text(index.keyExpression, sizeof index.keyExpression), *this);
    if (read.size() != typed.size() || !std::all_of(read.begin(), read.end(), isTyped)) return -1;
    if ((options & kRowOptionPartial) && read.size() != 1) return -1;
    last = read.back();
    return 1;
  }
  // Every typed value must be one of the leading key fields: a value the
  // key does not hold would not be searched for at all.
  int32_t covered = 0;
  while (covered < index.keyFieldCount && covered < 16 && isTyped(index.keyFields[covered] - 1)) ++covered;
  if (covered == 0 || static_cast<size_t>(covered) != typed.size()) return -1;
  last = index.keyFields[covered - 1] - 1;
  return covered;
}

int32_t CXenoRowSet::FieldNumberOf(const char *name) const {
  for (size_t n = 0; n < m_descriptors.size(); ++n)
    if (strcasecmp(m_descriptors[n].name, name) == 0) return static_cast<int32_t>(n);
  return -1;
}

std::vector<EngineIndexDescription> CXenoRowSet::IndexDescriptions() {
  std::vector<EngineIndexDescription> all(m_cursor ? m_properties.indexes : 0);
  if (!all.empty() && EngineOrdinal1067(m_cursor, all.data()) != 0) all.clear();
  for (EngineIndexDescription &d : all) {
    ConvertNameFromStandard(d.indexName);
    ConvertNameFromStandard(d.tagName);
  }
  return all;
}

void CXenoRowSet::IndexesChanged() {
  if (m_cursor) RowsetError(EngineGetCursorProperties(m_cursor, &m_properties));
  ForgetIndexList();
}

void CXenoRowSet::ForgetIndexList() {
  if (m_indexList) m_indexList->Release();
  m_indexList = nullptr;
}

void CXenoRowSet::BuildIndexList() {
  ForgetIndexList();
  m_primaryKey.clear();
  m_indexList = NewTypedObjectArray(Face(), InternCString("fields"), kIndexArray);
  auto *list = GetInterfaceAs<IInternalIndex>(m_indexList, IID_IInternalIndex);
  for (const EngineIndexDescription &d : IndexDescriptions()) {
    if (d.primary) {
      for (uint16_t k = 0; k < d.keyFieldCount && k < 16; ++k)
        if (d.keyFields[k] && d.keyFields[k] <= m_descriptors.size())
          m_primaryKey.emplace_back(m_descriptors[d.keyFields[k] - 1u].name);
      continue;
    }
    ISupports *face = NewIndexDefinition(m_indexList, m_koral ? IndexKind::kDbf : IndexKind::kFieldList);
    auto *index = GetInterfaceAs<IDbIndex>(face, IID_IDbIndex);
    if (!m_koral) {
      auto *fields = GetInterfaceAs<IInternalIndex>(index->FieldsList(), IID_IInternalIndex);
      for (uint16_t k = 0; k < d.keyFieldCount && k < 16; ++k) {
        if (!d.keyFields[k] || d.keyFields[k] > m_descriptors.size()) continue;
        char position[8];
        std::snprintf(position, sizeof position, "%3u", k + 1u);
        ISupports *field = NewIndexField(face, m_descriptors[d.keyFields[k] - 1u].name, d.fieldDescending[k]);
        // Filled from the table, not typed: the members say so.
        SetMemberFlags2ByName(field, "fieldName", kMemberFromTable, 1);
        SetMemberFlags2ByName(field, "descending", kMemberFromTable, 1);
        fields->AddNamed(position, field, 0);
      }
      index->CaseSensitive(!d.caseInsensitive, 1);
      // A server's UNIQUE index, a Paradox secondary index: the description says.
      index->Unique(d.unique, 1);
    } else {
      std::string expression = Text(d.keyExpression, sizeof d.keyExpression);
      if (!d.expression && d.keyFieldCount && d.keyFields[0] && d.keyFields[0] <= m_descriptors.size())
        expression = m_descriptors[d.keyFields[0] - 1u].name;
      index->Expression(expression.c_str(), 1);
      if (d.subset) index->ForExpression(Text(d.condition, sizeof d.condition).c_str(), 1);
      index->Unique(d.unique, 1);
      index->Descending(d.descending, 1);
    }
    const std::string name = IndexNameOf(d, m_koral);
    index->IndexName(name.c_str(), 1);
    list->AddNamed(name.c_str(), face, 0);  // the list keeps the reference
  }
  m_indexName = ActiveIndexName();
}

std::string CXenoRowSet::ActiveIndexName() {
  EngineIndexDescription active{};
  if (!m_properties.controllingIndex || EngineGetIndexDescription(m_cursor, 0, &active) != 0) return "";
  ConvertNameFromStandard(active.indexName);
  ConvertNameFromStandard(active.tagName);
  return IndexNameOf(active, m_koral);
}

ISupports *CXenoRowSet::IndexList() {
  if (!m_cursor) return nullptr;
  if (!m_indexList) BuildIndexList();
  return m_indexList;
}

void CXenoRowSet::PrimaryKeyFields(std::vector<std::string> &names) {
  if (m_cursor && !m_indexList) BuildIndexList();
  names = m_primaryKey;
}

const char *CXenoRowSet::IndexName(const char *text, int set) {
  if (!set) {
    if (m_cursor && !m_indexList) BuildIndexList();
    return m_indexName.c_str();
  }
  if (!m_cursor) return m_indexName.c_str();
  const std::string wanted = text ? text : "";
  std::string file, tag;
  bool found = wanted.empty() && (m_properties.indexes || m_properties.controllingIndex);
  if (!wanted.empty()) {
    for (const EngineIndexDescription &d : IndexDescriptions()) {
      if (d.primary) continue;
      const std::string name = IndexNameOf(d, m_koral);
      if (Upper(name) == Upper(wanted) || (m_koral && !d.tagName[0] && IndexFileMatches(wanted, name))) {
        file = Text(d.indexName, sizeof d.indexName);
        tag = Text(d.tagName, sizeof d.tagName);
        found = true;
        break;
      }
    }
  }
  if (!found || !CanCheck(kNavigate)) {
    RowsetError(kEngIndexNotFound);
    return m_indexName.c_str();
  }
  EngineIndexDescription previous{};
  const bool hadIndex = m_properties.controllingIndex && EngineGetIndexDescription(m_cursor, 0, &previous) == 0;
  uint16_t result = EngineSwitchCursorIndex(m_cursor, file.c_str(), tag.c_str(), 0, 0);
  if (result && hadIndex) EngineSwitchCursorIndex(m_cursor, previous.indexName, previous.tagName, 0, 0);
  if (result == 0) result = EngineGetCursorProperties(m_cursor, &m_properties);
  RowsetError(result);
  // The name as the table spells it; a located key belonged to the old order.
  m_indexName = ActiveIndexName();
  m_locateKey.clear();
  MoveFirst(0);
  return m_indexName.c_str();
}

int32_t CXenoRowSet::BestIndex(const std::vector<uint16_t> &fields) {
  int32_t best = -1, bestMatched = 0, number = 0;
  for (const EngineIndexDescription &d : IndexDescriptions()) {
    ++number;
    int32_t matched = 0;
    while (matched < d.keyFieldCount && matched < static_cast<int32_t>(fields.size()) &&
           d.keyFields[matched] == fields[static_cast<size_t>(matched)])
      ++matched;
    if (d.keyFieldCount == fields.size() && matched == d.keyFieldCount) return number;
    if (d.keyFieldCount > fields.size() && matched > bestMatched) {
      best = number;
      bestMatched = matched;
    }
  }
  return best;
}

// ---- Primary keys ----
void CXenoRowSet::KeyFields(std::vector<std::string> &names) { PrimaryKeyFields(names); }

bool CXenoRowSet::IsParadoxTable() { return strcasecmp(m_driverType.c_str(), "PARADOX") == 0; }

bool CXenoRowSet::CreateKey(const std::vector<std::string> &fields) {
  if (!m_cursor || fields.empty() || fields.size() > 16) return false;
  if (!IsParadoxTable()) {
    // Server keys are made by an SQL statement through the rowset's
    // database, which a rowset cannot reach yet.
    RaiseEngineError(kServiceMissingError, false);
    return false;
  }
  EngineIndexDescription d{};
  d.primary = 1;
  d.maintained = 1;
  d.keyFieldCount = static_cast<uint16_t>(fields.size());
  for (size_t k = 0; k < fields.size(); ++k)
    d.keyFields[k] = static_cast<uint16_t>(FieldNumberOf(fields[k].c_str()) + 1);
  uint16_t result = 0;
  {
    // Keying a table rewrites it in key order.
    CWaitCursor wait;
    result = EngineAddIndex(0, m_cursor, nullptr, nullptr, &d, nullptr, 1);
  }
  IndexesChanged();
  if (result) RaiseEngineError(result, false);
  return result == 0;
}

bool CXenoRowSet::DropKey() {
  if (!m_cursor || !IsParadoxTable()) return false;
  const uint16_t result = EngineDeleteIndex(0, m_cursor, nullptr, nullptr, nullptr, nullptr, 0, 1);
  IndexesChanged();
  if (result) RaiseEngineError(result, false);
  return result == 0;
}

void CXenoRowSet::KeyCandidates(std::vector<std::string> &names) {
  names.clear();
  for (size_t n = 0; n < m_descriptors.size(); ++n) {
    if (IsBlobFieldTag(m_fieldRefs[n].tag) || m_descriptors[n].type == 519) continue;
    names.emplace_back(m_descriptors[n].name);
  }
}

// ---- The inspector's value lists ----
void CXenoRowSet::Values(std::vector<std::string> &values, const char *property) {
  const std::string name = property ? property : "";
  if (strcasecmp(name.c_str(), "indexName") == 0) {
    std::vector<std::string> names;
    for (const EngineIndexDescription &d : IndexDescriptions())
      if (!d.primary) names.push_back(IndexNameOf(d, m_koral));
    std::sort(names.begin(), names.end());
    values.insert(values.end(), names.begin(), names.end());
  } else if (strcasecmp(name.c_str(), "masterFields") == 0 && m_master) {
    CXenoRowSet *master = RowsetOf(m_master);
    for (const EngineFieldDescriptor &descriptor : master->m_descriptors) values.emplace_back(descriptor.name);
  }
}

int32_t CXenoRowSet::ValueCount(const char *property) {
  std::vector<std::string> values;
  Values(values, property);
  return static_cast<int32_t>(values.size());
}
