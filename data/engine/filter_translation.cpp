// Walks a condition's p-code as the interpreter would, but builds nodes
// instead of values. Translation gives up (an empty answer) at the first
// instruction whose meaning the tree cannot carry exactly, so the engine
// never judges a record differently from the script.
#include "data/engine/filter_translation.h"

#include <strings.h>

#include <cstring>
#include <optional>

#include "data/engine/field_values.h"
#include "data/engine/filter_tree.h"
#include "foundation/memory_block.h"
#include "foundation/name_table.h"
#include "foundation/runtime_settings.h"
#include "foundation/stored_cell.h"
#include "foundation/var.h"
#include "script/compiler/opcodes.h"
#include "script/vm/command_strings.h"

namespace {

// Turns a compiled filter condition into the engine's filter record by replaying its p-code over a
// stack of fields, constants and finished conditions. TranslateFilterCondition locates the code
// and the constant pool inside the code block and hands them to a Translator, whose Run decodes
// instructions through Step. A comparison folds a field and a constant into one condition, while
// short-circuit jumps queue joins that Run carries out on reaching their targets. A failing step
// ends the walk with an empty result; otherwise the one remaining condition is serialised.
constexpr size_t kMostNodes = 17;

enum class FieldKind { kText, kNumber, kLogical, kDate, kOther };

// Both tag ranges are mapped, the engine's (1-20) and the Koral layout's (21-31). A tag that ends
// as kOther makes PushField refuse the field, and with it the whole condition.
FieldKind KindOfTag(uint8_t tag) {
  switch (tag) {
    case 1: case 25: return FieldKind::kText;
    case 5: case 6: case 7: case 8: case 12: case 13: case 14: case 21: case 22: return FieldKind::kNumber;
    case 4: case 23: return FieldKind::kLogical;
    case 2: case 24: return FieldKind::kDate;
    default: return FieldKind::kOther;
  }
}

// One entry of the translation stack: a field, a constant or a condition.
struct Item {
  enum { kField, kConstant, kCondition } kind;
  FilterNode node;
  FieldKind field = FieldKind::kOther;
  CVar value{};  // a constant's value (holding no reference)
};

// Used when the operands trade places: 5 < F says the same as F > 5. Equality and inequality read
// alike from both sides and pass through unchanged.
uint32_t Mirrored(uint32_t op) {
  switch (op) {
    case kFilterGreater: return kFilterLess;
    case kFilterLess: return kFilterGreater;
    case kFilterGreaterEqual: return kFilterLessEqual;
    case kFilterLessEqual: return kFilterGreaterEqual;
    default: return op;
  }
}

FilterNode TrueConstant() {
  CVar truth;
  CVar::Init(truth);
  CVar::SetLogical(truth, 1);
  FilterNode node;
  FilterNode::Constant(truth, node);
  return node;
}

// m_stack holds operands as the script's stack would, and m_joins the ANDs and ORs whose right
// side is still being read. Run resets neither, so an instance serves for one condition.
class Translator {
 public:
  Translator(IFilterInfo &fields, uint16_t fieldCount) : m_fields(fields), m_fieldCount(fieldCount) {}

  std::optional<FilterNode> Run(const uint16_t *code, size_t words, const uint8_t *poolEnd) {
    for (size_t at = 0; at < words;) {
      // Several joins may end at one place, and the innermost, queued last, must go first. For A
      // OR (B AND C) the stack is A, B, C and the queue OR, AND: AND folds B and C, then OR folds
      // A with the result.
      while (!m_joins.empty() && m_joins.back().target == at) {
        const uint32_t op = m_joins.back().op;
        m_joins.pop_back();
        if (!Join(op)) return std::nullopt;
      }
      const uint16_t op = code[at];
      // The end is tested after the joins, because the last AND or OR of a condition can have this
      // very instruction as its target.
      if (op == OP_END) break;
      // The limit applies to entries waiting on the stack after a step, not to the nodes of the
      // finished tree.
      if (!Step(op, code + at, at, poolEnd) || m_stack.size() > kMostNodes) return std::nullopt;
      at += OpcodeLength(op);
    }
    // A leftover operand, or a join whose target was never met at an instruction boundary, means
    // the code was not understood. AsCondition also lets a filter that is just a logical field
    // through.
    if (m_stack.size() != 1 || !m_joins.empty() || !AsCondition(m_stack.back())) return std::nullopt;
    return m_stack.back().node;
  }

 private:
  // The target is an index in 16-bit words, comparable with `at` in Run.
  struct PendingJoin {
    size_t target;
    uint32_t op;
  };

  bool Step(uint16_t op, const uint16_t *words, size_t at, const uint8_t *poolEnd) {
    switch (op) {
      // Copy or reference makes no difference here, since only the name is used and no value is
      // read.
      case OP_PUSH_VAR_COPY:
      case OP_PUSH_VAR_REF: return PushField(NameText(static_cast<int16_t>(words[1])));
      case OP_PUSH_INT16: {
        CVar value;
        CVar::Init(value);
        CVar::SetInt(value, static_cast<int16_t>(words[1]));
        return PushConstant(value);
      }
      case OP_PUSH_CONST: {
        // Constants are addressed backwards from the end of the pool. A constant's text lies just
        // below its stored cell with one byte between them, hence the length plus one.
        const uint8_t *stored = poolEnd - words[1];
        const char *text = reinterpret_cast<const char *>(stored) - StoredTextLength(stored) - 1;
        CVar value;
        CVar::Init(value);
        return LoadCell(stored, text, value) && PushConstant(value);
      }
      case OP_NEG: {
        // Folds the sign into a constant, so that F > -5 still compares a field with a plain
        // constant; a negated field is refused.
        if (m_stack.empty() || m_stack.back().kind != Item::kConstant) return false;
        CVar &value = m_stack.back().value;
        // INT32_MIN is left out because its negation does not fit in 32 bits; it falls through to
        // the refusal.
        if (value.tag == TAG_INT && value.w0.n != INT32_MIN)
          value.w0.n = -value.w0.n;
        else if (value.tag == TAG_FLOAT)
          CVar::SetFloat(value, -CVar::GetFloat(value));
        else
          return false;
        return true;
      }
      case OP_GT: return Compare(kFilterGreater);
      case OP_LT: return Compare(kFilterLess);
      case OP_GE: return Compare(kFilterGreaterEqual);
      case OP_LE: return Compare(kFilterLessEqual);
      case OP_NE: return Compare(kFilterNotEqual);
      case OP_EQ:
      case OP_ASSIGN: return Compare(kFilterEqual);
      // Translates only while the exact setting is on at the time the tree is built; otherwise the
      // condition is given up.
      case OP_EQ_EXACT: return GetRuntimeSettings().exact && Compare(kFilterEqual);
      case OP_NOT: {
        if (m_stack.empty() || !AsCondition(m_stack.back())) return false;
        FilterNode operand = std::move(m_stack.back().node);
        m_stack.back().node = FilterNode::Of(kFilterUnary, kFilterNot, {std::move(operand)});
        return true;
      }
      // Adds no node; it only turns a bare logical field into a condition and refuses operands
      // that cannot be one.
      case OP_CHECK_LOGICAL: return !m_stack.empty() && AsCondition(m_stack.back());
      case OP_JUMP_IF_FALSE_KEEP:
      case OP_JUMP_IF_TRUE_KEEP: {
        // The left side stays on the stack as a condition until Join finds the right side above
        // it.
        if (m_stack.empty() || !AsCondition(m_stack.back())) return false;
        // The jump operand counts bytes from the start of the code, while the walk counts words:
        // operand 24 means word 12. A target at or before the jump is refused, since Run only
        // moves forward and would never reach it.
        const size_t target = words[1] / 2u;
        if (target <= at) return false;
        m_joins.push_back({target, op == OP_JUMP_IF_FALSE_KEEP ? kFilterAnd : kFilterOr});
        return true;
      }
      default: return false;
    }
  }

  // A name translates only as a field of the filter's own table; a memory
  // variable would need watching to keep the tree true.
  bool PushField(const char *name) {
    if (!name) return false;
    for (uint16_t n = 0; n < m_fieldCount; ++n) {
      const std::string field = m_fields.GetFilterFieldName(n);
      if (strcasecmp(field.c_str(), name) != 0) continue;
      // The first field of that name decides; if its type is unsupported the search does not go
      // on. The engine numbers fields from 1, hence n + 1 below.
      const FieldKind kind = KindOfTag(m_fields.GetFilterFieldType(n));
      if (kind == FieldKind::kOther) return false;
      m_stack.push_back(Item{Item::kField, FilterNode::Field(static_cast<int16_t>(n + 1), field), kind});
      return true;
    }
    return false;
  }

  // Accepts a constant of whatever kind; Compare later decides whether it suits the field. The
  // answer is always true so that Step can return it directly.
  bool PushConstant(const CVar &value) {
    Item item{Item::kConstant, {}, FieldKind::kOther};
    item.value = value;
    m_stack.push_back(std::move(item));
    return true;
  }

  bool Compare(uint32_t op) {
    if (m_stack.size() < 2) return false;
    Item right = std::move(m_stack.back());
    m_stack.pop_back();
    Item left = std::move(m_stack.back());
    m_stack.pop_back();
    // The tree wants the field on the left, so a constant on the left changes sides and the
    // operator is mirrored.
    if (left.kind == Item::kConstant && right.kind == Item::kField) {
      std::swap(left, right);
      op = Mirrored(op);
    }
    // Two fields, two constants or a finished condition as an operand are all refused.
    if (left.kind != Item::kField || right.kind != Item::kConstant) return false;
    const uint32_t flags = CVar::Flags(right.value);
    const bool equality = op == kFilterEqual || op == kFilterNotEqual;
    bool fits = false;
    // Only numbers may be ordered; logicals, dates and texts translate for equality and inequality
    // alone, and a date constant must carry no time.
    switch (left.field) {
      case FieldKind::kNumber: fits = (flags & TF_NUMERIC) != 0; break;
      case FieldKind::kLogical: fits = (flags & TF_LOGICAL) && equality; break;
      case FieldKind::kDate: fits = (flags & TF_DATE) && !(flags & TF_TIME) && equality; break;
      case FieldKind::kText: fits = (flags & TF_CHARACTER) && equality; break;
      default: break;
    }
    FilterNode constant;
    if (!fits || !FilterNode::Constant(right.value, constant)) return false;
    if (left.field == FieldKind::kText) {
      // The script compares a field's text without its trailing blanks,
      // the engine pads both sides: they agree on a constant that is not
      // empty and does not end in a blank.
      const std::vector<uint8_t> &text = constant.constant;
      // The constant includes its terminator, so "AB" has size 3 and its last character is at size
      // - 2. The test comes before the conversion, while the text is still in the program's
      // character set.
      if (text.size() < 2 || text[text.size() - 2] == ' ') return false;
      ConvertTextConstant(m_fields, constant);
    }
    FilterNode test = FilterNode::Of(kFilterBinary, op, {std::move(left.node), std::move(constant)});
    m_stack.push_back(Item{Item::kCondition, std::move(test), FieldKind::kOther});
    return true;
  }

  // A logical field stands for field = .T.; constants alone give no tree.
  static bool AsCondition(Item &item) {
    // A finished condition passes unchanged, so asking twice, as a logical check followed by a
    // jump does, adds nothing.
    if (item.kind == Item::kCondition) return true;
    if (item.kind != Item::kField || item.field != FieldKind::kLogical) return false;
    item.node = FilterNode::Of(kFilterBinary, kFilterEqual, {std::move(item.node), TrueConstant()});
    item.kind = Item::kCondition;
    return true;
  }

  // The top entry is the right side and the one below it the left, so the operands keep their
  // order in the script.
  bool Join(uint32_t op) {
    if (m_stack.size() < 2 || !AsCondition(m_stack.back())) return false;
    FilterNode right = std::move(m_stack.back().node);
    m_stack.pop_back();
    if (!AsCondition(m_stack.back())) return false;
    FilterNode left = std::move(m_stack.back().node);
    m_stack.back().node = FilterNode::Of(kFilterBinary, op, {std::move(left), std::move(right)});
    return true;
  }

  IFilterInfo &m_fields;
  const uint16_t m_fieldCount;
  std::vector<Item> m_stack;
  std::vector<PendingJoin> m_joins;
};

// Copies the bytes instead of casting the pointer, so the address needs no particular alignment.
uint32_t Read32At(const uint8_t *at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

void ConvertTextConstant(IFilterInfo &owner, FilterNode &constant) {
  // A text constant travels with its terminator, which stays as it is.
  std::vector<uint8_t> &text = constant.constant;
  // Size 1 is the terminator alone, which leaves nothing to convert. The conversion runs in place,
  // with the same buffer as source and destination.
  if (constant.constantType != kFilterText || text.size() < 2) return;
  char *chars = reinterpret_cast<char *>(text.data());
  owner.ConvertFilterText(chars, chars, static_cast<int32_t>(text.size() - 1));
}

std::vector<uint8_t> TranslateFilterCondition(IFilterInfo &fields, uint16_t fieldCount, uint32_t codeBlock) {
  const auto *data = static_cast<const uint8_t *>(GetMemoryBlockRegistry()->DataOf(codeBlock));
  if (!data) return {};
  // The size at offset 4 covers what follows the header and so gives the end of the pool; the one
  // at offset 12 is the code's length in bytes, halved below into words.
  const uint32_t total = Read32At(data + 4);
  const uint32_t codeSize = Read32At(data + 12);
  const auto *code = reinterpret_cast<const uint16_t *>(data + kCodeBlockHeader);
  std::optional<FilterNode> root = Translator(fields, fieldCount).Run(code, codeSize / 2, data + kCodeBlockHeader + total);
  return root ? SerialiseFilterTree(*root) : std::vector<uint8_t>{};
}
