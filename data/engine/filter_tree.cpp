// Serialising filter trees into the engine's record: a 10-byte header, one
// 16-byte slot per node in pre-order (operands point forward at their
// children's slots), then the literal pool of field names and constants.
#include "data/engine/filter_tree.h"

#include <cstring>

#include "data/engine/field_values.h"
#include "foundation/var.h"

namespace {

// Builds filter trees from values or terms and flattens them into one byte record. FilterNode's
// factories make the nodes, and BuildFilterTree chains form terms with AND. SerialiseFilterTree
// counts the nodes, then lets a TreeWriter fill the slots and the literal pool side by side and
// put the header in front. Offsets inside the slots are relative to the slot area or to the pool,
// not to the start of the record.
constexpr uint16_t kTreeVersion = 1;
constexpr uint16_t kHeaderSize = 10;
constexpr uint16_t kSlotSize = 16;

// The type of `value` sets how many bytes are written, which is why callers cast to uint16_t. The
// buffer must already be large enough.
template <class T>
void Put(std::vector<uint8_t> &out, size_t at, T value) {
  std::memcpy(out.data() + at, &value, sizeof value);
}

// The argument's type fixes the constant's length: 8 bytes for a number, 4 for a date, 2 for a
// logical.
template <class T>
void SetBytes(FilterNode &node, uint16_t type, T value) {
  node.constantType = type;
  node.constant.resize(sizeof value);
  std::memcpy(node.constant.data(), &value, sizeof value);
}

class TreeWriter {
 public:
  explicit TreeWriter(size_t nodes) : m_nodes(nodes) {}

  // Writes the node and its operands from the next slot on; answers the
  // node's slot offset.
  uint16_t Write(const FilterNode &node) {
    const size_t at = m_slots.size();
    // The slot is reserved before the operands are written, so a parent precedes its children. The
    // recursion can reallocate m_slots, so the slot is kept as an offset and not as a pointer.
    m_slots.resize(at + kSlotSize, 0);
    Put(m_slots, at, node.nodeClass);
    Put(m_slots, at + 4, node.op);
    std::vector<uint16_t> words;
    switch (node.nodeClass) {
      case kFilterField:
        words = {static_cast<uint16_t>(node.field), Literal(node.fieldName.c_str(), node.fieldName.size() + 1)};
        break;
      case kFilterConstant:
        words = {node.constantType, static_cast<uint16_t>(node.constant.size()),
                 Literal(node.constant.data(), node.constant.size())};
        break;
      case kFilterCompare:
        // With its two operands this class uses four words, exactly the 8 bytes left after class
        // and operator. A fifth word would run into the next slot.
        words = {node.caseInsensitive, node.partialLength};
        break;
      default:
        break;
    }
    for (const FilterNode &operand : node.operands) words.push_back(Write(operand));
    size_t word = at + 8;
    for (uint16_t value : words) {
      Put(m_slots, word, value);
      word += 2;
    }
    return static_cast<uint16_t>(at);
  }

  std::vector<uint8_t> Finish() const {
    std::vector<uint8_t> out(kHeaderSize);
    // The pool's start comes from the promised node count, so it must equal the number of slots
    // written. For QTY = 5 there are 3 nodes: the pool starts at 10 + 48 = 58, holds 4 bytes of
    // name and 8 of number, and the record is 70 bytes long.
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
  // Answers the literal's offset within the pool. Equal literals are not shared, so a field tested
  // twice stores its name twice.
  uint16_t Literal(const void *bytes, size_t size) {
    const size_t at = m_pool.size();
    if (size) m_pool.insert(m_pool.end(), static_cast<const uint8_t *>(bytes), static_cast<const uint8_t *>(bytes) + size);
    return static_cast<uint16_t>(at);
  }

  size_t m_nodes;
  std::vector<uint8_t> m_slots;
  std::vector<uint8_t> m_pool;
};

}  // namespace

FilterNode FilterNode::Field(int16_t number, const std::string &name) {
  FilterNode node;
  node.nodeClass = kFilterField;
  node.op = kFilterFieldOp;
  node.field = number;
  node.fieldName = name;
  return node;
}

FilterNode FilterNode::Of(uint32_t nodeClass, uint32_t op, std::vector<FilterNode> operands) {
  FilterNode node;
  node.nodeClass = nodeClass;
  node.op = op;
  node.operands = std::move(operands);
  return node;
}

bool FilterNode::Constant(const CVar &value, FilterNode &node) {
  // The node is reset first, so its former content is gone even when the answer is false.
  node = FilterNode{};
  node.nodeClass = kFilterConstant;
  node.op = kFilterConstantOp;
  const uint32_t flags = CVar::Flags(value);
  // Tested before the types, so that a blank is refused whatever type flag it carries as well.
  if (flags & (TF_BLANK | TF_FIELD | TF_OBJECT | TF_CODE)) return false;
  if (flags & TF_CHARACTER) {
    const char *text = CVar::GetText(value);
    const TextRecord *record = CVar::TextRecordOf(value);
    // The length comes from the text record, not from a search for the terminator; without a
    // record the text counts as empty and only the terminator is stored.
    const size_t length = record ? static_cast<size_t>(record->length) : 0;
    node.constantType = kFilterText;
    if (text && length) node.constant.assign(text, text + length);
    node.constant.push_back(0);
    return true;
  }
  if (flags & TF_NUMERIC) {
    // Integers and floats both travel as a double, so the engine sees one numeric type.
    const double number = value.tag == TAG_INT ? value.w0.n : static_cast<double>(CVar::GetFloat(value));
    SetBytes(node, kFilterNumber, number);
    return true;
  }
  if (flags & TF_LOGICAL) {
    SetBytes(node, kFilterLogical, static_cast<uint16_t>(value.w0.n != 0));
    return true;
  }
  if ((flags & TF_DATE) && !(flags & TF_TIME)) {
    int32_t date = 0;
    // The blank day has no engine date, so it gives no constant.
    if (!EngineDateOfDay(DatePairOfValue(value).day, date)) return false;
    SetBytes(node, kFilterDate, date);
    return true;
  }
  return false;
}

// Counts the node itself too, matching the one slot per node that TreeWriter writes: a field
// compared with a constant counts 3.
size_t FilterNode::Count() const {
  size_t count = 1;
  for (const FilterNode &operand : operands) count += operand.Count();
  return count;
}

// Fills only `blank` and `constant`; the field, its name and the matching options remain the
// caller's. A date without a day pair counts as blank, and a blank term succeeds without a
// constant.
bool FilterTermOfValue(const CVar &value, FilterTerm &term) {
  term.blank = (CVar::Flags(value) & TF_BLANK) != 0;
  if (term.blank) return true;
  if ((CVar::Flags(value) & TF_DATE) && !CVar::DatePairOf(value)) {
    term.blank = true;
    return true;
  }
  return FilterNode::Constant(value, term.constant);
}

std::vector<uint8_t> BuildFilterTree(const std::vector<FilterTerm> &terms) {
  if (terms.empty()) return {};
  std::vector<FilterNode> tests;
  for (const FilterTerm &term : terms) {
    FilterNode field = FilterNode::Field(term.field, term.fieldName);
    if (term.blank) {
      tests.push_back(FilterNode::Of(kFilterUnary, kFilterIsBlank, {field}));
    } else if (term.constant.constantType == kFilterText && (term.partial || !term.caseSensitive)) {
      FilterNode test = FilterNode::Of(kFilterCompare, kFilterEqual, {field, term.constant});
      test.caseInsensitive = !term.caseSensitive;
      // The terminator is not part of the match: a partial "AB" gives 2, and 0 stands for a
      // comparison of the whole text.
      test.partialLength = static_cast<uint16_t>(term.partial ? term.constant.constant.size() - 1 : 0);
      tests.push_back(std::move(test));
    } else {
      tests.push_back(FilterNode::Of(kFilterBinary, kFilterEqual, {field, term.constant}));
    }
  }
  // t1 AND (t2 AND (... tn))
  FilterNode root = std::move(tests.back());
  // Starts from the last term and wraps the earlier ones around it. With three terms n runs 1, 0,
  // and a single term skips the loop and stays without an AND.
  for (size_t n = tests.size() - 1; n-- > 0;)
    root = FilterNode::Of(kFilterBinary, kFilterAnd, {std::move(tests[n]), std::move(root)});
  return SerialiseFilterTree(root);
}

std::vector<uint8_t> SerialiseFilterTree(const FilterNode &root) {
  TreeWriter tree(root.Count());
  tree.Write(root);
  return tree.Finish();
}
