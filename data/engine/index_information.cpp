// What scripts ask about a work area's indexes: the key of an index, its tag
// and file names, unique and descending flags, the FOR condition, order
// numbers and counts, and the key type SEEK checks its values against. The
// answers come from the engine's index descriptions; engine number 0 is the
// current index, 1 to n the open ones.
//
// The numbering the script functions use counts the single-index files
// first, in engine order, then the tags of multiple-index files in engine
// order; with a file name it counts only that file's indexes.
#include <cstring>
#include <string>
#include <vector>

#include "data/engine/engine_index_calls.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/runtime_error.h"
#include "foundation/value_text.h"
#include "script/vm/command_strings.h"

namespace {

// Raised by GetKeyType for a key part beyond the key's last field.
constexpr int kErrorNotAllowed = 188;

std::string BaseName(const std::string &name) {
  const size_t slash = name.find_last_of("\\/:");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  return base.substr(0, base.find('.'));
}

}  // namespace

uint16_t CMerlaDriver::GetIndexCount() {
  // The properties are read from the cursor again, so the count follows indexes opened or closed
  // since the last call; the stored copy in m_properties is refreshed as a side effect.
  EngineGetCursorProperties(m_cursor, &m_properties);
  return m_properties.indexes;
}

std::vector<EngineIndexDescription> CMerlaDriver::NumberedIndexes(const std::string &file) {
  std::vector<EngineIndexDescription> singles, tags;
  for (const EngineIndexDescription &d : IndexDescriptions()) {
    // The file name filters only Koral tables; for other tables it is ignored and each index is
    // numbered.
    if (m_koral && !file.empty() && !IndexFileMatches(file, IndexFileOf(d))) continue;
    (d.maintained ? tags : singles).push_back(d);
  }
  // Appending the tags after the single-index files gives the scripts' numbering. If the engine
  // lists tag A, file X, tag B, the result is X, A, B, numbered 1 to 3.
  singles.insert(singles.end(), tags.begin(), tags.end());
  return singles;
}

// Finds an index by its script number, not its engine number. 0 without a file is the current
// index, and 0 with a file finds nothing. On false, the caller's description is left untouched.
bool CMerlaDriver::IndexByNumber(uint16_t number, const std::string &file, EngineIndexDescription &out) {
  if (number == 0 && file.empty()) {
    if (!HasOrder()) return false;
    out = m_index;
    return true;
  }
  const std::vector<EngineIndexDescription> all = NumberedIndexes(file);
  if (number == 0 || number > all.size()) return false;
  // Script numbers start at 1 and the vector at 0, so number 3 is element 2; the check above has
  // ruled out 0 and numbers past the end.
  out = all[number - 1];
  return true;
}

// Answers the tag of the value a key part expects, or 0 when no order is set. The part, counted
// from 0, matters only for tables that are not Koral.
uint8_t CMerlaDriver::GetKeyType(uint16_t part) {
  if (!HasOrder()) return 0;
  if (!m_koral) {
    if (part >= m_index.keyFieldCount) RaiseError(kErrorNotAllowed);
    // Key fields are stored as field numbers from 1, while the field references are indexed from
    // 0.
    return m_fieldRefs.at(m_index.keyFields[part] - 1u).tag;
  }
  switch (m_index.keyType) {
    case kKeyTypeCharacter: return TAG_FIELD_CHAR;
    case kKeyTypeDate: return TAG_DATE;
    case kKeyTypePacked: return TAG_FLOAT;
    // A double key does not tell the script type, since date keys are also written as doubles (see
    // WriteKey in index_expression.cpp). The key's field or expression has to settle it below.
    case kKeyTypeDouble: break;
    default: return TAG_FIELD_CHAR;
  }
  if (!m_index.expression && m_index.keyFieldCount) return m_fieldRefs.at(m_index.keyFields[0] - 1u).tag;
  // An expression key: the type of the value it gives in this work area.
  const uint16_t selected = CurrentWorkArea();
  // The expression's field names must resolve to this table, so its area is selected for the
  // evaluation and the former one restored before returning.
  SelectWorkArea(m_workArea);
  CVar value;
  CVar::Init(value);
  const bool ran = EvaluateText(m_index.keyExpression, value);
  // The tag is copied before the value is released.
  const uint8_t tag = ran ? value.tag : 0;
  CVar::Release(value);
  SelectWorkArea(selected);
  // A failed evaluation only means the type is unknown: the error is cleared and the answer is 0.
  if (!ran) SetErrorWord(0);
  return tag;
}

std::string CMerlaDriver::GetKeyTypeName(uint16_t part) {
  CVar cell;
  CVar::Init(cell);
  // Only the tag is set, because the name is wanted for a type and there is no value to show.
  CVar::SetTag(cell, GetKeyType(part));
  return GetValueTypeName(cell, false);
}

// Only the first field of a field key counts, and an expression key does not match even if it is a
// lone field name. References number fields from 0 and keys from 1, so reference 2 matches key
// field 3.
bool CMerlaDriver::IsCurrentKeyField(const CVar &reference) {
  return HasOrder() && !m_index.expression && m_index.keyFieldCount &&
         m_index.keyFields[0] == ReadFieldRef(reference).number + 1u;
}

// Applies the test of IsCurrentKeyField to each open index, whether or not an order is set.
bool CMerlaDriver::IsFieldIndexed(const CVar &reference) {
  for (const EngineIndexDescription &d : IndexDescriptions())
    if (!d.expression && d.keyFieldCount && d.keyFields[0] == ReadFieldRef(reference).number + 1u) return true;
  return false;
}

bool CMerlaDriver::HasTag(const std::string &name) {
  // Single-index files are passed over, and both names go through IndexNameUpper so that they
  // compare in the same form.
  for (const EngineIndexDescription &d : IndexDescriptions())
    if (d.maintained && IndexNameUpper(IndexTagOf(d)) == IndexNameUpper(name)) return true;
  return false;
}

std::string CMerlaDriver::KeyText(const EngineIndexDescription &d) {
  // The text arrays may be filled to their last byte without a terminator, so the length is
  // bounded by the array's size.
  if (d.expression || !d.keyFieldCount) return std::string(d.keyExpression, strnlen(d.keyExpression, sizeof d.keyExpression));
  std::string key;
  for (uint16_t i = 0; i < d.keyFieldCount && i < 16; ++i) {
    if (i) key += ',';
    // The field number is checked before it is used as an index. Key fields 1 and 3 of a table
    // with NAME, CITY and ZIP give NAME,ZIP.
    if (d.keyFields[i] && d.keyFields[i] <= m_descriptors.size()) key += m_descriptors[d.keyFields[i] - 1u].name;
  }
  return key;
}

// Here n is the engine's number, not the scripts' one used by GetIndexName and GetIndexKey. An
// engine error is returned as it is, with the output untouched; 0 means success.
uint16_t CMerlaDriver::GetIndexInfo(uint16_t n, IndexInfo &out) {
  EngineIndexDescription d{};
  const uint16_t result = GetIndexDescriptionWithCharset(m_cursor, n, d);
  if (result) return result;
  const bool server = !m_koral && !m_standard;
  out.file = server ? std::string() : IndexFileOf(d);
  out.tag = IndexTagOf(d);
  if (server) {
    // A server's index name may come qualified, and the part after the last dot is kept:
    // sales.byname becomes byname. A primary index left without a name is shown as Primary.
    const size_t dot = out.tag.rfind('.');
    if (dot != std::string::npos) out.tag = out.tag.substr(dot + 1);
    if (out.tag.empty() && d.primary) out.tag = "Primary";
  }
  out.key = KeyText(d);
  out.condition = std::string(d.condition, strnlen(d.condition, sizeof d.condition));
  out.unique = d.unique != 0;
  out.descending = d.descending != 0;
  out.maintained = d.maintained != 0;
  out.primary = d.primary != 0;
  out.current = HasOrder() && m_orderNumber == n;
  return 0;
}

bool CMerlaDriver::GetMultipleIndexFileName(uint16_t n, std::string &name) {
  if (n == 0) {
    if (!HasOrder() || !m_index.maintained) return false;
    name = IndexFileOf(m_index);
    return true;
  }
  std::string previous;
  uint16_t count = 0;
  for (const EngineIndexDescription &d : IndexDescriptions()) {
    // Several tags share one file, so a file counts once for a run of its tags. Only the last
    // counted file is compared: tags in a.mdx, a.mdx, b.mdx make b.mdx number 2.
    if (!d.maintained || IndexFileOf(d) == previous) continue;
    previous = IndexFileOf(d);
    if (++count == n) {
      name = previous;
      return true;
    }
  }
  return false;
}

bool CMerlaDriver::GetSingleIndexFileName(uint16_t n, std::string &name) {
  // Single-index files are answered for Koral tables only. As above, 0 asks for the current order,
  // which must then not be a tag.
  if (!m_koral) return false;
  if (n == 0) {
    if (!HasOrder() || m_index.maintained) return false;
    name = IndexFileOf(m_index);
    return true;
  }
  uint16_t count = 0;
  for (const EngineIndexDescription &d : IndexDescriptions())
    if (!d.maintained && ++count == n) {
      name = IndexFileOf(d);
      return true;
    }
  return false;
}

bool CMerlaDriver::GetIndexName(uint16_t n, const std::string &file, std::string &name) {
  EngineIndexDescription d{};
  // A primary index has no name for scripts and is refused just like a number that is out of
  // range.
  if (!IndexByNumber(n, file, d) || d.primary) return false;
  name = IndexTagOf(d);
  // A single-index file is named by its file's base name.
  if (m_koral && !d.maintained) name.clear();
  if (name.empty()) {
    const std::string index = IndexFileOf(d);
    const size_t dot = index.rfind('.');
    // Without a tag name the file name serves: c:\data\names.ndx gives the base name names, passed
    // through IndexNameUpper. For a server table the part after the last dot is taken.
    name = m_standard || m_koral ? IndexNameUpper(BaseName(index)) : (dot == std::string::npos ? index : index.substr(dot + 1));
  }
  return true;
}

// False also covers an index that does not exist, so the answer alone does not prove that the
// number is valid.
bool CMerlaDriver::IsUniqueIndex(uint16_t n, const std::string &file) {
  EngineIndexDescription d{};
  return IndexByNumber(n, file, d) && d.unique;
}

bool CMerlaDriver::IsDescendingIndex(uint16_t n, const std::string &file) {
  EngineIndexDescription d{};
  return IndexByNumber(n, file, d) && d.descending;
}

bool CMerlaDriver::GetIndexCondition(uint16_t n, const std::string &file, std::string &text) {
  EngineIndexDescription d{};
  // The subset flag, not the text, decides whether there is a condition; without one the caller's
  // text stays as it was.
  if (!IndexByNumber(n, file, d) || !d.subset) return false;
  text.assign(d.condition, strnlen(d.condition, sizeof d.condition));
  return true;
}

bool CMerlaDriver::GetIndexKey(uint16_t n, const std::string &file, std::string &text) {
  EngineIndexDescription d{};
  if (!IndexByNumber(n, file, d)) return false;
  text = KeyText(d);
  return true;
}

uint16_t CMerlaDriver::GetOrderNumber(const std::string &name, const std::string &file) {
  if (!m_koral) {
    uint16_t number = 0;
    // The engine does the lookup for tables that are not Koral, and its failure becomes 0, the
    // answer for not found.
    return Ordinal238WithCharset(file, name, number) == 0 ? number : 0;
  }
  const std::vector<EngineIndexDescription> numbered = NumberedIndexes("");
  auto same = [](const EngineIndexDescription &a, const EngineIndexDescription &b) {
    // The current index is recognised by file, tag and kind, because m_orderNumber is the engine's
    // number and may differ from the scripts' numbering.
    return IndexFileOf(a) == IndexFileOf(b) && IndexTagOf(a) == IndexTagOf(b) && a.maintained == b.maintained;
  };
  if (name.empty()) {
    if (!HasOrder()) return 0;
    for (size_t i = 0; i < numbered.size(); ++i)
      if (same(numbered[i], m_index)) return static_cast<uint16_t>(i + 1);
    return 0;
  }
  if (!file.empty()) {
    // With a file the number counts within that file alone, so the same tag can have another
    // number here than without one. The tag must match exactly, without IndexNameUpper.
    const std::vector<EngineIndexDescription> ofFile = NumberedIndexes(file);
    for (size_t i = 0; i < ofFile.size(); ++i)
      if (IndexTagOf(ofFile[i]) == name) return static_cast<uint16_t>(i + 1);
    return 0;
  }
  const std::string wanted = IndexNameUpper(name);
  for (size_t i = 0; i < numbered.size(); ++i) {
    const EngineIndexDescription &d = numbered[i];
    // A tag is matched by its name and a single-index file by its file name. The first match wins,
    // and as single-index files are numbered first, they come before a tag of the same name.
    const bool matches = d.maintained ? IndexNameUpper(IndexTagOf(d)) == wanted : IndexFileMatches(wanted, IndexFileOf(d));
    if (matches) return static_cast<uint16_t>(i + 1);
  }
  return 0;
}

uint16_t CMerlaDriver::CountIndexes(const std::string &file) {
  if (file.empty()) return GetIndexCount();
  return static_cast<uint16_t>(NumberedIndexes(file).size());
}

std::string CMerlaDriver::CurrentOrderName() {
  if (!HasOrder()) return "";
  const std::string tag = IndexTagOf(m_index);
  // Koral's single-index files have no tag to show, so the base name of the file stands in, as in
  // GetIndexName.
  return m_index.maintained || !m_koral ? tag : IndexNameUpper(BaseName(IndexFileOf(m_index)));
}
