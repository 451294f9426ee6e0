// Decoding, compiling and evaluating filter trees. The block: a 10-byte
// header (version 1, total size, node count, node area at 10, literal pool
// after the nodes), 16-byte node slots in pre-order (root first; operands
// are byte offsets of later slots), then the literal pool.
#include "platform/engine/src/cursor/filter_tree.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/koral/host_expression.h"
#include "platform/engine/src/koral/key_codec.h"
#include "platform/engine/src/language_driver.h"
#include "platform/engine/src/paradox/px_values.h"

namespace {

constexpr size_t kHeaderSize = 10;
constexpr size_t kSlotSize = 16;
// Bounds the recursion of compiling and thereby that of evaluating, which descends through the
// same nodes. The root counts as depth 0.
constexpr int kMaxDepth = 64;

enum NodeClass : uint32_t { kUnary = 1, kBinary = 2, kCompare = 3, kField = 4, kConstant = 5, kText = 8 };
// The comparison operators 3 to 8 must stay contiguous, since Comparison checks them as a range.
enum Operator : uint32_t {
  kIsBlank = 1, kIsNotBlank = 2, kEqual = 3, kNotEqual = 4, kGreater = 5, kLess = 6, kGreaterEqual = 7,
  kLessEqual = 8, kNot = 9, kAnd = 10, kOr = 11, kFieldOperator = 13, kConstantOperator = 14, kTextOperator = 28,
};
// Engine types of constants.
enum ConstantType : uint16_t {
  kFilterTreeString = 1, kFilterTreeDate = 2, kLogical = 4, kShort = 5, kLong = 6, kFilterTreeDouble = 7, kFilterTreeTime = 10, kFilterTreeTimestamp = 11,
};

[[noreturn]] void FilterTreeBad(const std::string &why) { Fail(kEngBadFilterTree, "Invalid filter: " + why + "."); }

// Put together byte by byte, low byte first, so the block needs no alignment: 0x20, 0x01 reads as
// 0x0120 = 288.
uint16_t Word(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Long(const uint8_t *p) { return uint32_t(Word(p)) | uint32_t(Word(p + 2)) << 16; }

}  // namespace

// What a node's value is compared as. The several number types of fields and constants all fall
// under Number; Undecided marks a text that only the callback can judge.
enum class ValueType { Character, Number, Date, Logical, Time, Timestamp, Undecided };

// One operand during evaluation. It does not own its text, which points into the record, a
// constant's bytes or a node's key buffer, so it must not outlive the judging of that record.
struct Value {
  ValueType type = ValueType::Undecided;
  bool blank = false;
  double number = 0;           // numbers, dates (engine days), logicals (0/1), times
  const uint8_t *text = nullptr;  // characters, in the table's set
  size_t length = 0;
};

// A compiled node. left and right are indexes into the tree's node list rather than pointers,
// because the list still grows while the tree is compiled; -1 means no operand.
struct FilterTree::Node {
  enum Kind { Not, IsBlank, IsNotBlank, And, Or, Compare, Field, Constant, Text, IsTrue } kind = Not;
  uint32_t op = 0;
  bool caseInsensitive = false;
  uint16_t partial = 0;
  int left = -1, right = -1;
  ValueType type = ValueType::Undecided;
  DbfField field;
  bool paradox = false;  // a Paradox field: pxField
  PxField pxField;
  Value constant;
  std::vector<uint8_t> bytes;  // a constant's characters
  // Mutable because evaluating is const yet needs somewhere to put the key. The buffer is
  // allocated once at compile time and overwritten for each record.
  mutable std::vector<uint8_t> key;  // an expression's value for the record being judged
  std::shared_ptr<HostExpression> expression;  // null: the text is left to the callback
};

namespace {

using Node = FilterTree::Node;

// Turns slots into nodes by recursive descent. Operands are appended before the node that uses
// them, so the list is in post-order and the root comes last. The node list and the undecided flag
// belong to the tree being built and are written through references.
class Decoder {
 public:
  Decoder(const uint8_t *block, size_t total, const FilterSource &source, std::vector<Node> &nodes, bool &undecided)
      : block_(block), total_(total), source_(source), nodes_(nodes), undecided_(undecided) {
    count_ = Word(block + 4);
    pool_ = Word(block + 8);
    // The root's own slot is not marked, but no operand can name it, because an operand has to lie
    // behind its parent.
    reached_.assign(count_, false);
  }

  // Compiles the node in slot `slot` for use as a condition or a value;
  // returns its index in nodes_.
  int Compile(size_t slot, bool condition, int depth) {
    if (depth > kMaxDepth) FilterTreeBad("nested more than " + std::to_string(kMaxDepth) + " levels");
    // Within the block: Compile of the tree has checked that all slots fit before the pool, and
    // Child checks the slot number.
    const uint8_t *p = block_ + kHeaderSize + slot * kSlotSize;
    uint32_t cls = Long(p), op = Long(p + 4);
    Node n;
    switch (cls) {
      case kUnary:
        if (op == kNot) {
          n.kind = Node::Not;
          // Not needs a truth value below it, whereas the blank tests need the value itself, hence
          // true here and false for them.
          n.left = Child(slot, Word(p + 8), true, depth);
        } else if (op == kIsBlank || op == kIsNotBlank) {
          n.kind = op == kIsBlank ? Node::IsBlank : Node::IsNotBlank;
          n.left = Child(slot, Word(p + 8), false, depth);
        } else {
          FilterTreeBad("unary operator " + std::to_string(op));
        }
        return Condition(condition, std::move(n));
      case kBinary:
        if (op == kAnd || op == kOr) {
          n.kind = op == kAnd ? Node::And : Node::Or;
          n.left = Child(slot, Word(p + 8), true, depth);
          n.right = Child(slot, Word(p + 10), true, depth);
          return Condition(condition, std::move(n));
        }
        // A comparison in this short form has no flags: it is case-sensitive and covers the full
        // length. The longer form carries both settings in front of its operand offsets.
        return Comparison(slot, condition, op, 0, 0, Word(p + 8), Word(p + 10), depth);
      case kCompare:
        return Comparison(slot, condition, op, Word(p + 8), Word(p + 10), Word(p + 12), Word(p + 14), depth);
      case kField:
        if (op != kFieldOperator) FilterTreeBad("field node with operator " + std::to_string(op));
        FieldNode(n, Word(p + 8), Word(p + 10));
        return Value(condition, std::move(n));
      case kConstant:
        if (op != kConstantOperator) FilterTreeBad("constant node with operator " + std::to_string(op));
        ConstantNode(n, Word(p + 8), Word(p + 10), Word(p + 12));
        return Value(condition, std::move(n));
      case kText:
        if (op != kTextOperator || Word(p + 8) != 0 || Word(p + 10) != 0 || Word(p + 12) != 2)
          FilterTreeBad("malformed expression-text node");
        TextNode(n, Text(Word(p + 14)));
        return Value(condition, std::move(n));
      default: FilterTreeBad("node class " + std::to_string(cls));
    }
  }

 private:
  int Add(Node n) {
    nodes_.push_back(std::move(n));
    return int(nodes_.size() - 1);
  }

  // Guards the places where a value is required, so that a comparison cannot be the operand of
  // another comparison, for instance.
  int Condition(bool condition, Node n) {
    if (!condition) FilterTreeBad("a condition where a value belongs");
    return Add(std::move(n));
  }

  // A value used as a condition must be a logical one.
  int Value(bool condition, Node n) {
    if (!condition) return Add(std::move(n));
    // An undecided text is let through, since its type is not known; the IsTrue node then answers
    // Undecided for it.
    if (n.type != ValueType::Logical && n.type != ValueType::Undecided) FilterTreeBad("a value that is not logical as a condition");
    int value = Add(std::move(n));
    // Wraps the value in a test for "not 0". A tree that consists of a single logical field thus
    // becomes two nodes, the field and the IsTrue above it, which is the root.
    Node test;
    test.kind = Node::IsTrue;
    test.left = value;
    return Add(std::move(test));
  }

  int Child(size_t parent, uint16_t offset, bool condition, int depth) {
    // Offsets count from the start of the node area: 32 is slot 2, while 40 is refused for not
    // being at the start of a slot.
    if (offset % kSlotSize != 0 || offset / kSlotSize >= count_) FilterTreeBad("operand offset " + std::to_string(offset));
    size_t slot = offset / kSlotSize;
    // Pre-order: an operand always follows its node, so no tree loops; and
    // each node has one parent, so shared operands cannot multiply the work.
    if (slot <= parent) FilterTreeBad("operand offset " + std::to_string(offset) + " does not follow its node");
    if (reached_[slot]) FilterTreeBad("operand offset " + std::to_string(offset) + " is used twice");
    // Marked before descending, so the operand's own subtree cannot claim the slot again.
    reached_[slot] = true;
    return Compile(slot, condition, depth + 1);
  }

  int Comparison(size_t slot, bool condition, uint32_t op, uint16_t caseInsensitive, uint16_t partial, uint16_t left,
                 uint16_t right, int depth) {
    // Also catches binary nodes with an operator that is neither And, Or nor a comparison.
    if (op < kEqual || op > kLessEqual) FilterTreeBad("comparison operator " + std::to_string(op));
    Node n;
    n.kind = Node::Compare;
    n.op = op;
    n.caseInsensitive = caseInsensitive != 0;
    n.partial = partial;
    n.left = Child(slot, left, false, depth);
    n.right = Child(slot, right, false, depth);
    // The operands have been compiled by now, so their types are known. An undecided side fits any
    // type; otherwise a date against a number, say, is refused, and evaluation can rely on equal
    // types.
    ValueType a = nodes_[size_t(n.left)].type, b = nodes_[size_t(n.right)].type;
    if (a != b && a != ValueType::Undecided && b != ValueType::Undecided) FilterTreeBad("a comparison of different types");
    return Condition(condition, std::move(n));
  }

  // A NUL-terminated text of the pool.
  std::string Text(uint16_t offset) {
    // Added up in size_t, so pool start and offset cannot wrap round at 16 bits.
    size_t at = size_t(pool_) + offset;
    if (at >= total_) FilterTreeBad("literal offset " + std::to_string(offset) + " beyond the block");
    // The search stops at the end of the block, so the string built afterwards cannot run past it.
    const void *end = std::memchr(block_ + at, 0, total_ - at);
    if (!end) FilterTreeBad("a literal text without its terminator");
    return std::string(reinterpret_cast<const char *>(block_ + at));
  }

  void FieldNode(Node &n, uint16_t number, uint16_t nameOffset) {
    if (!source_.paradoxFields.empty()) return ParadoxFieldNode(n, number, nameOffset);
    // Field numbers start at 1; the check also keeps the index number - 1 below from going under
    // 0.
    if (number < 1 || number > source_.fields.size())
      FailWith(kEngBadFilterTree, kContextField, std::to_string(number), "Invalid filter: no field " +
                                                                            std::to_string(number) + ".");
    const DbfField &f = source_.fields[number - 1];
    // The name is a cross-check on the number: an empty one is skipped, a different one means that
    // the tree was built for another field layout. Case does not matter.
    std::string name = Text(nameOffset);
    if (!name.empty() && !std::equal(name.begin(), name.end(), f.name.begin(), f.name.end(), [](char a, char b) {
          return std::toupper(uint8_t(a)) == std::toupper(uint8_t(b));
        }))
      FailWith(kEngBadFilterTree, kContextField, name, "Invalid filter: field " + std::to_string(number) +
                                                           " is " + f.name + ", not " + name + ".");
    n.kind = Node::Field;
    // The node keeps its own copy of the field, so the source's field list need not outlive the
    // compilation.
    n.field = f;
    switch (f.letter) {
      case 'C': n.type = ValueType::Character; break;
      case 'N': case 'F': n.type = ValueType::Number; break;
      case 'D': n.type = ValueType::Date; break;
      case 'L': n.type = ValueType::Logical; break;
      default:
        FailWith(kEngBadFilterTree, kContextField, f.name, "Invalid filter: field " + f.name +
                                                                " cannot be compared.");
    }
  }

  // The same steps for Paradox fields, with their own type codes. It also yields Time and
  // Timestamp, which the other table kind does not have.
  void ParadoxFieldNode(Node &n, uint16_t number, uint16_t nameOffset) {
    if (number < 1 || number > source_.paradoxFields.size())
      FailWith(kEngBadFilterTree, kContextField, std::to_string(number), "Invalid filter: no field " +
                                                                            std::to_string(number) + ".");
    const PxField &f = source_.paradoxFields[number - 1];
    std::string name = Text(nameOffset);
    if (!name.empty() && strcasecmp(name.c_str(), f.name.c_str()) != 0)
      FailWith(kEngBadFilterTree, kContextField, name, "Invalid filter: field " + std::to_string(number) +
                                                           " is " + f.name + ", not " + name + ".");
    n.kind = Node::Field;
    n.paradox = true;
    // ParadoxValue later reads the record through this copy, using its type, offset and length.
    n.pxField = f;
    switch (f.type) {
      case kPxAlpha: n.type = ValueType::Character; break;
      case kPxNumber: case kPxCurrency: case kPxShort: case kPxLong: case kPxAutoIncrement: case kPxBcd:
        n.type = ValueType::Number;
        break;
      case kPxDate: n.type = ValueType::Date; break;
      case kPxLogical: n.type = ValueType::Logical; break;
      case kPxTime: n.type = ValueType::Time; break;
      case kPxTimestamp: n.type = ValueType::Timestamp; break;
      default:
        FailWith(kEngBadFilterTree, kContextField, f.name, "Invalid filter: field " + f.name +
                                                                " cannot be compared.");
    }
  }

  void ConstantNode(Node &n, uint16_t type, uint16_t size, uint16_t offset) {
    size_t at = size_t(pool_) + offset;
    // The sum is computed in size_t, so a large offset with a large size is caught instead of
    // wrapping.
    if (at + size > total_) FilterTreeBad("a constant beyond the block");
    const uint8_t *p = block_ + at;
    // Numeric constants must have exactly the size of their type, since the memcpy calls below
    // read that many bytes.
    auto need = [&](size_t bytes) {
      if (size != bytes) FilterTreeBad("a constant of type " + std::to_string(type) + " and size " + std::to_string(size));
    };
    n.kind = Node::Constant;
    ::Value &v = n.constant;
    switch (type) {
      case kFilterTreeString: {
        if (size < 1) FilterTreeBad("an empty string constant");
        const void *end = std::memchr(p, 0, size);
        // The text ends at its first zero byte or, without one, at the given size: size 5 holding
        // A, B, 0, x, x gives length 2.
        size_t length = end ? size_t(static_cast<const uint8_t *>(end) - p) : size;
        n.bytes.assign(p, p + length);
        v.type = ValueType::Character;
        // A text of length 0 counts as blank as well, because all_of is true for an empty range.
        v.blank = std::all_of(n.bytes.begin(), n.bytes.end(), [](uint8_t c) { return c == ' '; });
        break;
      }
      case kFilterTreeDate: {
        need(4);
        int32_t date;
        std::memcpy(&date, p, 4);
        // Day 0 stands for no date.
        v.type = ValueType::Date, v.number = date, v.blank = date == 0;
        break;
      }
      // Any nonzero word becomes 1, so that it compares equal to a true field.
      case kLogical: need(2), v.type = ValueType::Logical, v.number = Word(p) != 0; break;
      case kShort: {
        need(2);
        int16_t x;
        std::memcpy(&x, p, 2);
        v.type = ValueType::Number, v.number = x;
        break;
      }
      case kLong: {
        need(4);
        int32_t x;
        std::memcpy(&x, p, 4);
        v.type = ValueType::Number, v.number = x;
        break;
      }
      case kFilterTreeDouble: case kFilterTreeTimestamp: {
        need(8);
        double x;
        std::memcpy(&x, p, 8);
        // A NaN is neither less nor greater than anything, so the comparison would take it as
        // equal to every number.
        if (x != x) FilterTreeBad("a constant that is not a number");
        v.type = type == kFilterTreeDouble ? ValueType::Number : ValueType::Timestamp, v.number = x;
        break;
      }
      // Read as unsigned 32 bits, unlike dates, which are signed.
      case kFilterTreeTime: v.type = ValueType::Time, need(4), v.number = Long(p); break;
      default: FilterTreeBad("constant type " + std::to_string(type));
    }
    n.type = v.type;
  }

  void TextNode(Node &n, const std::string &text) {
    n.kind = Node::Text;
    // Only texts of a simple form go to the host, and only when the source has a header, which
    // SourceOf does not set for Paradox tables. Everything else stays undecided.
    if (source_.header && ExpressionTextWellFormed(text, source_.fields)) {
      try {
        n.expression = HostExpression::Open(text, *source_.header, *source_.driver);
      } catch (const EngineError &) {
        n.expression.reset();  // the host cannot compile it: the callback decides
      }
    }
    if (!n.expression) {
      // Tells EngineAddRecordFilter that the tree cannot decide alone, so that it insists on a
      // callback. The node's type stays Undecided.
      undecided_ = true;
      return;
    }
    // Sized to the expression's key length, because KeyOf writes its result straight into this
    // buffer.
    n.key.resize(n.expression->Order().length);
    switch (n.expression->KeyType()) {
      case kKeyTypeCharacter: n.type = ValueType::Character; break;
      case kKeyTypeDate: n.type = ValueType::Date; break;
      case kKeyTypeLogical: n.type = ValueType::Logical; break;
      default: n.type = ValueType::Number; break;
    }
  }

  const uint8_t *block_;
  size_t total_;
  const FilterSource &source_;
  std::vector<Node> &nodes_;
  bool &undecided_;
  uint16_t count_ = 0, pool_ = 0;
  std::vector<bool> reached_;  // slots already taken as an operand
};

bool AllBlank(const uint8_t *p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != ' ') return false;
  return true;
}

}  // namespace

// Constructor and destructor are defined here, where Node is a complete type, because destroying
// the node list needs its full definition.
FilterTree::FilterTree() = default;
FilterTree::~FilterTree() = default;
// Counts compiled nodes, including the added IsTrue tests; slots that no operand reaches are left
// out. EngineAddRecordFilter uses it as the filter's cost.
size_t FilterTree::NodeCount() const { return nodes_.size(); }

std::unique_ptr<FilterTree> FilterTree::Compile(const uint8_t *block, size_t limit, const FilterSource &source) {
  if (!block || limit < kHeaderSize) FilterTreeBad("shorter than its header");
  uint16_t version = Word(block), total = Word(block + 2), count = Word(block + 4), nodes = Word(block + 6),
           pool = Word(block + 8);
  if (version != 1) FilterTreeBad("version " + std::to_string(version));
  // The size must cover the header and must not exceed what the caller vouches for; later checks
  // measure against total.
  if (total > limit || total < kHeaderSize) FilterTreeBad("its size " + std::to_string(total) + " does not fit");
  if (count == 0) FilterTreeBad("no nodes");
  // The layout is fixed: nodes start at 10 and the pool follows directly. Three nodes put the pool
  // at 10 + 16 * 3 = 58, and it may equal the total size if there are no literals.
  if (nodes != kHeaderSize || size_t(pool) != kHeaderSize + kSlotSize * count || pool > total)
    FilterTreeBad("its node area or literal pool is out of place");
  std::unique_ptr<FilterTree> tree(new FilterTree);
  // Only the pointer is kept, so the language driver must outlive the tree.
  tree->driver_ = source.driver;
  Decoder decoder(block, total, source, tree->nodes_, tree->undecided_);
  // Slot 0 is compiled as a condition, so a root that is a plain number or text field is refused.
  int root = decoder.Compile(0, true, 0);
  // Evaluation starts at the root, which is compiled last.
  if (size_t(root) != tree->nodes_.size() - 1) FilterTreeBad("internal order");
  return tree;
}

namespace {

// Judges one record. It is made anew for every evaluation and holds only references to the tree's
// nodes and driver and to the caller's record.
struct Evaluator {
  const std::vector<Node> &nodes;
  const LanguageDriver *driver;
  const uint8_t *record;
  uint32_t recordNumber;

  // A number, date or logical field as a number; a date that does not
  // read counts as blank rather than ending the scan.
  double LogicalNumber(const DbfField &f, Value &v) const {
    try {
      if (v.type == ValueType::Number) {
        double x = 0;
        GetLogical(f, record, *driver, &x);
        return x;
      }
      if (v.type == ValueType::Date) {
        int32_t date = 0;
        GetLogical(f, record, *driver, &date);
        return date;
      }
      uint16_t flag = 0;
      GetLogical(f, record, *driver, &flag);
      return flag;
    } catch (const EngineError &) {
      // The caller passes its value by reference, so the blank mark set here reaches it together
      // with the returned 0.
      v.blank = true;
      return 0;
    }
  }

  // A Paradox field's value: alpha text up to its first zero byte (the
  // comparison pads it with blanks), the rest read from their encodings.
  Value ParadoxValue(const PxField &f, Value v) const {
    v.blank = PxIsBlank(f, record);
    if (v.type == ValueType::Character) {
      // Set even for a blank field, since the text comparison needs a valid pointer and length.
      // The field's length bounds the search for the zero byte, as a full field has none.
      v.text = record + f.offset;
      v.length = strnlen(reinterpret_cast<const char *>(v.text), f.length);
      return v;
    }
    // A blank field keeps the number 0, and its encoding is not decoded.
    if (v.blank) return v;
    switch (f.type) {
      case kPxNumber: case kPxCurrency: case kPxTimestamp: v.number = PxGetDouble(f, record); break;
      // The decimal text is turned into a double, so BCD values compare with double precision.
      case kPxBcd: v.number = std::strtod(PxGetBcd(f, record).c_str(), nullptr); break;
      case kPxLogical: v.number = PxGetLogical(f, record); break;
      // Dates, times and the integer types are all read as integers; 32-bit values fit a double
      // exactly.
      default: v.number = double(PxGetInteger(f, record)); break;
    }
    return v;
  }

  Value ValueOf(const Node &n) const {
    Value v;
    v.type = n.type;
    switch (n.kind) {
      case Node::Constant:
        v = n.constant;
        // The compiled constant has no text pointer yet; it is set here to the node's own bytes.
        v.text = n.bytes.data(), v.length = n.bytes.size();
        return v;
      case Node::Field: {
        if (n.paradox) return ParadoxValue(n.pxField, v);
        const uint8_t *p = record + n.field.offset;
        v.blank = FieldBlank(n.field, record);
        if (v.type == ValueType::Character) {
          // The whole field width, trailing blanks included; the comparison pads the shorter side,
          // so they make no difference.
          v.text = p, v.length = n.field.length;
        } else if (!v.blank) {
          v.number = LogicalNumber(n.field, v);
        }
        return v;
      }
      case Node::Text: {
        // Returned with the type Undecided, which each test above checks before it uses the value.
        if (!n.expression) return v;  // undecided
        std::vector<uint8_t> &key = n.key;
        n.expression->KeyOf(record, recordNumber, key.data());
        if (v.type == ValueType::Character) {
          v.text = key.data(), v.length = key.size();
          v.blank = AllBlank(v.text, v.length);
        } else if (v.type == ValueType::Logical) {
          v.number = key[0] == 'T' || key[0] == 't' || key[0] == 'Y' || key[0] == 'y';
        } else {
          double x = 0;
          // Copies at most 8 bytes. If the key is shorter, the remaining bytes of x stay zero and
          // nothing is read beyond the buffer.
          std::memcpy(&x, key.data(), std::min(sizeof x, key.size()));
          if (v.type == ValueType::Date) {
            // A key this large marks an empty date in the index, so it becomes blank with number
            // 0.
            v.blank = x >= 1e99;
            // Index keys count days from another origin than engine dates. Subtracting the key of
            // engine day 0 aligns them: if that key is K, a key of K + 5 is engine day 5.
            v.number = v.blank ? 0 : x - DateKeyOfEngineDate(0);
          } else {
            v.number = x;
          }
        }
        return v;
      }
      default: return v;
    }
  }

  // Characters padded with blanks to a common length (the partial length
  // when one is given), folded to upper case when asked, in the driver's order.
  int CompareText(const Value &a, const Value &b, const Node &n) const {
    // With partial 3, SMITH and SMI compare equal because only three characters count. Without it,
    // AB against "AB  " is compared over four characters, the shorter one padded.
    size_t length = n.partial ? n.partial : std::max(a.length, b.length);
    std::vector<uint8_t> x(length, ' '), y(length, ' ');
    std::copy_n(a.text, std::min(length, a.length), x.begin());  // an empty text has no bytes at all
    std::copy_n(b.text, std::min(length, b.length), y.begin());
    // Folding works on the padded copies, so neither the record nor the constant is changed.
    if (n.caseInsensitive)
      for (size_t i = 0; i < length; ++i) x[i] = driver->Upper(x[i]), y[i] = driver->Upper(y[i]);
    return driver->Compare(x.data(), y.data(), length);
  }

  Truth Compare(const Node &n) const {
    Value a = ValueOf(nodes[size_t(n.left)]), b = ValueOf(nodes[size_t(n.right)]);
    // One undecided side leaves the comparison open. Past this point both sides have the same
    // type, as the decoder checked, so testing a alone is enough.
    if (a.type == ValueType::Undecided || b.type == ValueType::Undecided) return Truth::Undecided;
    int c;
    if (a.type == ValueType::Character)
      c = CompareText(a, b, n);
    else
      c = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    bool holds = false;
    switch (n.op) {
      case kEqual: holds = c == 0; break;
      case kNotEqual: holds = c != 0; break;
      case kGreater: holds = c > 0; break;
      case kLess: holds = c < 0; break;
      case kGreaterEqual: holds = c >= 0; break;
      case kLessEqual: holds = c <= 0; break;
    }
    return holds ? Truth::True : Truth::False;
  }

  // Works in three-valued logic: Undecided means that the callback has to settle the matter. It
  // recurses from the given node down to its operands.
  Truth Judge(int index) const {
    const Node &n = nodes[size_t(index)];
    switch (n.kind) {
      case Node::Not: {
        Truth t = Judge(n.left);
        // The negation of an open question stays open.
        return t == Truth::Undecided ? t : t == Truth::True ? Truth::False : Truth::True;
      }
      case Node::And: {
        Truth a = Judge(n.left);
        // False settles an And whatever the other side is, so the right side is skipped. True with
        // Undecided stays Undecided, while Undecided with False is False.
        if (a == Truth::False) return a;
        Truth b = Judge(n.right);
        if (b == Truth::False) return b;
        return a == Truth::True && b == Truth::True ? Truth::True : Truth::Undecided;
      }
      case Node::Or: {
        Truth a = Judge(n.left);
        // The mirror image of And: True settles it at once, and only two False sides give False.
        if (a == Truth::True) return a;
        Truth b = Judge(n.right);
        if (b == Truth::True) return b;
        return a == Truth::False && b == Truth::False ? Truth::False : Truth::Undecided;
      }
      case Node::IsBlank:
      case Node::IsNotBlank: {
        Value v = ValueOf(nodes[size_t(n.left)]);
        if (v.type == ValueType::Undecided) return Truth::Undecided;
        // One comparison serves both tests: for a blank value, IsBlank gives true == true and
        // IsNotBlank gives true == false.
        return v.blank == (n.kind == Node::IsBlank) ? Truth::True : Truth::False;
      }
      case Node::IsTrue: {
        Value v = ValueOf(nodes[size_t(n.left)]);
        if (v.type == ValueType::Undecided) return Truth::Undecided;
        return v.number != 0 ? Truth::True : Truth::False;
      }
      case Node::Compare: return Compare(n);
      default: return Truth::Undecided;
    }
  }
};

}  // namespace

Truth FilterTree::Evaluate(const uint8_t *record, uint32_t recordNumber) const {
  Evaluator e{nodes_, driver_, record, recordNumber};
  // The last node is the root, as the post-order of compiling guarantees.
  return e.Judge(int(nodes_.size() - 1));
}

namespace {

// Reads one operand at text[i...]; false when there is none.
bool Operand(const std::string &t, size_t &i, const std::vector<DbfField> &fields) {
  // Quotes close with themselves, brackets and braces with their counterparts.
  auto closing = [&](char open) { return open == '[' ? ']' : open == '{' ? '}' : open; };
  // The caller must have checked that i lies inside the text. On success i ends just behind the
  // operand.
  char c = t[i];
  if (c == '"' || c == '\'' || c == '[' || c == '{') {
    size_t end = t.find(closing(c), i + 1);
    if (end == std::string::npos) return false;
    // Between braces only digits, separators and blanks may stand. When all are allowed, the
    // search stops at the closing brace itself, which is not less than end.
    if (c == '{' && t.find_first_not_of("0123456789/-. ", i + 1) < end) return false;
    i = end + 1;
    return true;
  }
  // A logical literal such as .T. takes three characters. It is tried before the number branch,
  // which also accepts a leading dot.
  if (c == '.' && i + 2 < t.size() && t[i + 2] == '.' && std::strchr("TtFfYyNn", t[i + 1])) {
    i += 3;
    return true;
  }
  if (std::isdigit(uint8_t(c)) || c == '.' || ((c == '-' || c == '+') && i + 1 < t.size())) {
    size_t start = i;
    if (c == '-' || c == '+') ++i;
    size_t digits = 0, dots = 0;
    // Only the first dot belongs to the number: 1.2.3 stops behind 1.2, and the caller then finds
    // no operator at the rest.
    while (i < t.size() && (std::isdigit(uint8_t(t[i])) || (t[i] == '.' && dots == 0))) {
      if (t[i] == '.') ++dots; else ++digits;
      ++i;
    }
    // At least one digit is needed, so -.5 passes while a lone sign with a dot does not.
    return digits > 0 && i > start;
  }
  if (std::isalpha(uint8_t(c)) || c == '_') {
    size_t start = i;
    while (i < t.size() && (std::isalnum(uint8_t(t[i])) || t[i] == '_')) ++i;
    std::string name = t.substr(start, i - start);
    // A name counts only if it is a field of the table and not a BLOB. Function names therefore
    // fail, and their texts are left to the callback.
    for (const DbfField &f : fields)
      if (f.name.size() == name.size() && !f.IsBlob() &&
          std::equal(name.begin(), name.end(), f.name.begin(),
                     [](char a, char b) { return std::toupper(uint8_t(a)) == std::toupper(uint8_t(b)); }))
        return true;
    return false;
  }
  return false;
}

void Spaces(const std::string &t, size_t &i) {
  while (i < t.size() && t[i] == ' ') ++i;
}

}  // namespace

// Accepts exactly one operand, one operator and one operand, with blanks between them. A + B
// passes, while A + B + C or a single field does not and so stays undecided in the tree.
bool ExpressionTextWellFormed(const std::string &text, const std::vector<DbfField> &fields) {
  size_t i = 0;
  Spaces(text, i);
  if (i >= text.size() || !Operand(text, i, fields)) return false;
  Spaces(text, i);
  if (i >= text.size()) return false;
  // Checked before the single characters, or the second asterisk would be taken for the start of
  // an operand. In the test below, strchr also finds the terminating zero, hence the extra check
  // against it.
  if (text.compare(i, 2, "**") == 0)
    i += 2;
  else if (std::strchr("+-*/$", text[i]) && text[i] != '\0')
    ++i;
  else
    return false;
  Spaces(text, i);
  if (i >= text.size() || !Operand(text, i, fields)) return false;
  Spaces(text, i);
  // Anything left over after the second operand makes the text unacceptable.
  return i == text.size();
}
