// Serialising filter terms into the engine's tree record: a 10-byte header,
// one 16-byte slot per node in pre-order (operands point forward at their
// children's slots), then the literal pool of field names and constants.
#include "data/engine/filter_tree.h"

#include <cstring>

#include "data/engine/field_values.h"
#include "foundation/var.h"

namespace {

constexpr uint16_t kTreeVersion = 1;
constexpr uint16_t kHeaderSize = 10;
constexpr uint16_t kSlotSize = 16;
constexpr uint32_t kClassUnary = 1, kClassBinary = 2, kClassCompare = 3, kClassField = 4, kClassConstant = 5;
constexpr uint32_t kOpIsBlank = 1, kOpEqual = 3, kOpAnd = 10, kOpField = 13, kOpConstant = 14;
constexpr uint16_t kTypeText = 1, kTypeDate = 2, kTypeLogical = 4, kTypeNumber = 7;

template <class T>
void Put(std::vector<uint8_t> &out, size_t at, T value) {
  std::memcpy(out.data() + at, &value, sizeof value);
}

class TreeWriter {
 public:
  explicit TreeWriter(size_t nodes) : m_nodes(nodes) {}

  // Writes a node into the next slot and answers the slot's offset.
  uint16_t Node(uint32_t nodeClass, uint32_t op, std::initializer_list<uint16_t> words) {
    const size_t at = m_slots.size();
    m_slots.resize(at + kSlotSize, 0);
    Put(m_slots, at, nodeClass);
    Put(m_slots, at + 4, op);
    size_t word = at + 8;
    for (uint16_t value : words) {
      Put(m_slots, word, value);
      word += 2;
    }
    return static_cast<uint16_t>(at);
  }
  uint16_t NextSlot() const { return static_cast<uint16_t>(m_slots.size()); }
  uint16_t Literal(const void *bytes, size_t size) {
    const size_t at = m_pool.size();
    m_pool.insert(m_pool.end(), static_cast<const uint8_t *>(bytes), static_cast<const uint8_t *>(bytes) + size);
    return static_cast<uint16_t>(at);
  }
  std::vector<uint8_t> Finish() const {
    std::vector<uint8_t> out(kHeaderSize);
    const auto poolStart = static_cast<uint16_t>(kHeaderSize + kSlotSize * m_nodes);
    Put(out, 0, kTreeVersion);
    Put(out, 2, static_cast<uint16_t>(poolStart + m_pool.size()));
    Put(out, 4, static_cast<uint16_t>(m_nodes));
    Put(out, 6, kHeaderSize);
    Put(out, 8, poolStart);
    out.insert(out.end(), m_slots.begin(), m_slots.end());
    out.insert(out.end(), m_pool.begin(), m_pool.end());
    return out;
  }

 private:
  size_t m_nodes;
  std::vector<uint8_t> m_slots;
  std::vector<uint8_t> m_pool;
};

size_t NodesOf(const FilterTerm &term) { return term.blank ? 2 : 3; }

// The term's nodes from the next slot on: the test, the field, the constant.
void WriteTerm(TreeWriter &tree, const FilterTerm &term) {
  const uint16_t self = tree.NextSlot();
  const uint16_t field = static_cast<uint16_t>(self + kSlotSize);
  const uint16_t constant = static_cast<uint16_t>(field + kSlotSize);
  if (term.blank) {
    tree.Node(kClassUnary, kOpIsBlank, {field});
  } else if (term.constantType == kTypeText && (term.partial || !term.caseSensitive)) {
    const auto partial = static_cast<uint16_t>(term.partial ? term.constant.size() - 1 : 0);
    tree.Node(kClassCompare, kOpEqual, {static_cast<uint16_t>(!term.caseSensitive), partial, field, constant});
  } else {
    tree.Node(kClassBinary, kOpEqual, {field, constant});
  }
  const uint16_t name = tree.Literal(term.fieldName.c_str(), term.fieldName.size() + 1);
  tree.Node(kClassField, kOpField, {static_cast<uint16_t>(term.field), name});
  if (term.blank) return;
  const uint16_t value = tree.Literal(term.constant.data(), term.constant.size());
  tree.Node(kClassConstant, kOpConstant, {term.constantType, static_cast<uint16_t>(term.constant.size()), value});
}

}  // namespace

bool FilterTermOfValue(const CVar &value, FilterTerm &term) {
  const uint32_t flags = CVar::Flags(value);
  term.constant.clear();
  term.blank = (flags & TF_BLANK) != 0;
  if (term.blank) return true;
  if (flags & TF_CHARACTER) {
    const char *text = CVar::GetText(value);
    const TextRecord *record = CVar::TextRecordOf(value);
    const size_t length = record ? static_cast<size_t>(record->length) : std::strlen(text ? text : "");
    term.constantType = kTypeText;
    term.constant.assign(text, text + length);
    term.constant.push_back(0);
    return true;
  }
  if (flags & TF_NUMERIC) {
    const double number = value.tag == TAG_INT ? value.w0.n : static_cast<double>(CVar::GetFloat(value));
    term.constantType = kTypeNumber;
    term.constant.resize(sizeof number);
    std::memcpy(term.constant.data(), &number, sizeof number);
    return true;
  }
  if (flags & TF_LOGICAL) {
    const uint16_t truth = value.w0.n != 0;
    term.constantType = kTypeLogical;
    term.constant.resize(sizeof truth);
    std::memcpy(term.constant.data(), &truth, sizeof truth);
    return true;
  }
  if (flags & TF_DATE) {
    int32_t date = 0;
    if (!EngineDateOfDay(DatePairOfValue(value).day, date)) {
      term.blank = true;
      return true;
    }
    term.constantType = kTypeDate;
    term.constant.resize(sizeof date);
    std::memcpy(term.constant.data(), &date, sizeof date);
    return true;
  }
  return false;
}

std::vector<uint8_t> BuildFilterTree(const std::vector<FilterTerm> &terms) {
  if (terms.empty()) return {};
  size_t nodes = terms.size() - 1;  // the AND nodes
  for (const FilterTerm &term : terms) nodes += NodesOf(term);
  TreeWriter tree(nodes);
  // AND(t1, AND(t2, ... tn)): each AND's left operand follows it at once;
  // its right operand follows the left term's nodes.
  for (size_t n = 0; n < terms.size(); ++n) {
    if (n + 1 < terms.size()) {
      const uint16_t self = tree.NextSlot();
      const auto left = static_cast<uint16_t>(self + kSlotSize);
      const auto right = static_cast<uint16_t>(left + kSlotSize * NodesOf(terms[n]));
      tree.Node(kClassBinary, kOpAnd, {left, right});
    }
    WriteTerm(tree, terms[n]);
  }
  return tree.Finish();
}
