// The code check: each block is first taken apart on its own, then the
// value stack is followed from the program's entries through all of its
// blocks, since a statement's values may lie on the stack while the code
// goes on in the next block. Each cell of the stack is tracked by what put
// it there, because some instructions take their counts and names from
// cells the code pushed before them: a count must be a small number the
// code pushed itself, a name a name operand. Where paths meet, only what
// holds on all of them is assumed, and a word is walked again when a new
// path brings less than was assumed there; as each walk assumes strictly
// less, every word is walked a bounded number of times.
#include "script/compiler/code_verifier.h"

#include "foundation/stored_cell.h"
#include "foundation/var.h"
#include "script/compiler/little_endian.h"
#include "script/compiler/opcodes.h"

#include <algorithm>

namespace {

// What put a cell on the stack.
enum CellKind : uint8_t {
  kAnyValue,
  kNumber,    // OP_PUSH_INT16 or OP_PUSH_MINUS_ONE: its value is known
  kName,      // OP_PUSH_NAME_INDEX: a name id of the name table
  kCodeAddr,  // OP_PUSH_CODE_ADDR: a code block's entry
  kText,      // a string constant
};

struct Cell {
  CellKind kind = kAnyValue;
  int32_t value = 0;
  bool operator==(const Cell &) const = default;
};

using Stack = std::vector<Cell>;

// How an instruction changes the stack when nothing about it depends on its
// operands or on the cells: it needs `pops` cells and leaves `pushes` new
// ones (of any value) in their place.
struct StackEffect {
  uint8_t pops;
  uint8_t pushes;
};

// The stack-effect column of the opcode table. Instructions whose effect
// depends on an operand or a count on the stack are worked out in Step().
constexpr StackEffect kStackEffects[kOpcodeCount] = {
    {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 0}, {0, 0},  // 0-7
    {1, 1}, {1, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1},  // 8-15
    {2, 1}, {2, 1}, {2, 1}, {2, 1}, {1, 1}, {2, 1}, {2, 1}, {2, 1},  // 16-23
    {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 0}, {2, 0}, {2, 0},  // 24-31
    {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0},  // 32-39
    {2, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {0, 0},  // 40-47
    {1, 0}, {1, 0}, {1, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},  // 48-55
    {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 0}, {1, 0}, {0, 1},  // 56-63
    {0, 1}, {1, 1}, {0, 0}, {1, 1}, {2, 1}, {1, 0}, {0, 0}, {1, 0},  // 64-71
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0},  // 72-79
    {2, 1}, {2, 1}, {0, 1}, {0, 0}, {0, 0}, {0, 1}, {1, 1}, {0, 0},  // 80-87
    {0, 0}, {2, 1}, {0, 1}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0},  // 88-95
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {2, 0}, {0, 0}, {0, 1},  // 96-103
    {0, 1}, {1, 0}, {1, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}, {1, 1},  // 104-111
    {1, 0}, {1, 1}, {0, 0}, {0, 0}, {2, 1}, {1, 1}, {2, 1}, {0, 0},  // 112-119
    {0, 1}, {0, 0}, {2, 1}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0},  // 120-127
};

// How control leaves an instruction.
enum Flow : uint8_t { kNext, kJump, kBranch, kStop };

Flow FlowOf(unsigned op) {
  switch (op) {
    case OP_JUMP:
    case OP_JUMP_STMT:
    case OP_LEAVE_TRY_JUMP: return kJump;
    case OP_JUMP_IF_FALSE:
    case OP_JUMP_IF_TRUE_KEEP:
    case OP_JUMP_IF_FALSE_KEEP:
    case OP_LOOP_IF_FALSE:
    case OP_LOOP_IF_TRUE:
    case OP_FORIN_NEXT:
    case OP_CASE_JUMP: return kBranch;
    case OP_JUMP_FAR:
    case OP_ENTER_BLOCK:
    case OP_RETURN_TO_HOST:
    case OP_END:
    case OP_RETURN:
    case OP_RETURN_AT_END:
    case OP_RETURN_VALUE:
    case OP_THROW:
    case OP_LEAVE_TRY_JUMP_FAR:
    case OP_LEAVE_TRY_RETURN:
    case OP_LEAVE_TRY_RETURN_VALUE: return kStop;
    default: return kNext;
  }
}

// Transfers that run no break check: were one to lead back, a loop of them
// alone could not be interrupted, so each must lead forward.
bool LeadsOnlyForward(unsigned op) {
  return op == OP_JUMP || op == OP_JUMP_IF_FALSE || op == OP_JUMP_IF_TRUE_KEEP || op == OP_JUMP_IF_FALSE_KEEP ||
         op == OP_FORIN_NEXT;
}

// How an instruction changes the try records of its frame: OP_TRY opens
// one; the clauses, the handlers' instructions and the ends act on the
// innermost one, which must be open; a leave jump closes one before it
// arrives.
bool NeedsOpenTry(unsigned op) {
  return op == OP_CATCH_CLAUSE || op == OP_CATCH_STORE || op == OP_TRY_END || op == OP_FINALLY_BEGIN ||
         op == OP_FINALLY_END || op == OP_LEAVE_TRY_JUMP || op == OP_LEAVE_TRY_JUMP_FAR;
}

// Deeper nesting than any source could write is damage.
constexpr int kMaxOpenTries = 1000;

// Instructions that only code built in memory holds: their operands index
// tables of the running process, which a file cannot know.
bool IsMemoryOnly(unsigned op) { return op == OP_PUSH_CELL_AT || op == OP_CALL_STUB || op == OP_DO_FILE; }

// What is assumed about the stack where paths meet: cells [at, at + size)
// of the program check's store, the top last.
struct Kept {
  uint32_t at = 0;
  uint32_t size = 0;
  bool visited = false;  // whether the stack was followed to there yet
  int16_t tries = 0;     // the try records open there: the same on every path
};

class CBlockCheck {
 public:
  CBlockCheck(const CodeBlockImage &block, int number)
      : m_block(block), m_number(number), m_words(block.codeBytes / 2), m_start(m_words, 0), m_entry(m_words, 0) {}

  // The checks that need no other block's code: instructions whole and
  // known, constants in the pool, jumps of the block to instruction starts,
  // code block bodies that end and nest; far operands name blocks of the
  // program that are long enough.
  bool CheckOperands(const std::vector<uint32_t> &blockCodeBytes) {
    m_blockCodeBytes = &blockCodeBytes;
    return m_block.codeBytes % 2 == 0 && Decode() && MapCodeBlocks();
  }

  size_t Words() const { return m_words; }
  bool StartsAt(size_t word) const { return word < m_words && m_start[word]; }
  bool IsEntry(size_t word) const { return m_entry[word]; }
  uint16_t Word(size_t word) const { return GetU16(m_block.code + 2 * word); }

  // A block number operand: -1 and this block's own number mean this block.
  int BlockOperand(uint16_t word) const {
    const int number = static_cast<int16_t>(word);
    return number == m_number ? -1 : number;
  }

  // Where a transfer of the instruction at `at` leads: a word of this block
  // (block -1) or a word of another block; false for none. The interpreter
  // goes on at the operand's byte offset, so an odd one leads to no word
  // (kNoWord).
  static constexpr size_t kNoWord = static_cast<size_t>(-1);
  bool TransferOf(size_t at, int &block, size_t &word) const {
    const uint16_t op = Word(at);
    const OpcodeInfoEntry &info = OpcodeInfo[op];
    uint16_t offset = 0;
    if (op == OP_CATCH_CLAUSE) {
      block = BlockOperand(Word(at + 2));
      offset = Word(at + 3);
    } else if (op == OP_ENTER_BLOCK) {
      block = BlockOperand(Word(at + 1));
    } else if (info.kind == OPK_FAR) {
      block = BlockOperand(Word(at + 2));
      offset = Word(at + 1);
    } else if (info.kind == OPK_CODE && op != OP_PUSH_CODE_ADDR) {
      block = -1;
      offset = Word(at + 1);
    } else {
      return false;
    }
    word = offset % 2 == 0 ? offset / 2u : kNoWord;
    return true;
  }

  // Whether a jump from word `from` to word `to` of this block stays
  // inside every code block body that holds `from`; the body's code is
  // copied out and run alone.
  bool StaysInBody(size_t from, size_t to) const {
    const int body = InBody(from) ? m_region[from] : -1;
    if (body < 0) return true;
    const auto &[first, last] = m_bodies[static_cast<size_t>(body)];
    return to >= first && to <= last;
  }
  bool InBody(size_t word) const { return !m_region.empty() && m_region[word] >= 0; }

  // A count on top (or `below` cells under it): a number the code pushed,
  // from 0 to `limit`.
  static bool CountAt(const Stack &stack, size_t below, int32_t limit, int32_t &count) {
    if (stack.size() <= below) return false;
    const Cell &cell = stack[stack.size() - 1 - below];
    if (cell.kind != kNumber || cell.value < 0 || cell.value > limit) return false;
    count = cell.value;
    return true;
  }

  static bool Names(const Stack &stack, size_t from, size_t count) {
    if (stack.size() < from + count) return false;
    for (size_t i = 0; i < count; ++i)
      if (stack[stack.size() - 1 - from - i].kind != kName) return false;
    return true;
  }

  static bool Pop(Stack &stack, size_t n) {
    if (stack.size() < n) return false;
    stack.resize(stack.size() - n);
    return true;
  }

  // The effect of the instruction at `at` on `stack`, as the path going on
  // finds it (see CProgramCheck::Drain for what a taken branch finds).
  bool Step(size_t at, Stack &stack) const {
    const uint16_t op = Word(at);
    const size_t limit = kVerifiedStackCells;
    int32_t n = 0;
    switch (op) {
      case OP_PUSH_INT16: stack.push_back({kNumber, static_cast<int16_t>(Word(at + 1))}); break;
      case OP_PUSH_MINUS_ONE: stack.push_back({kNumber, -1}); break;
      case OP_PUSH_NAME_INDEX: stack.push_back({kName, 0}); break;
      case OP_PUSH_CODE_ADDR: stack.push_back({kCodeAddr, Word(at + 1)}); break;
      case OP_PUSH_CONST:
      case OP_PUSH_CONST_STRING:
        stack.push_back({IsTextConstant(Word(at + 1)) ? kText : kAnyValue, 0});
        break;
      case OP_JUMP_IF_TRUE_KEEP:
      case OP_JUMP_IF_FALSE_KEEP:
        // The condition stays only when the jump is taken.
        return Pop(stack, 1);
      case OP_CASE_JUMP:
      case OP_CASE_JUMP_FAR:
        // The label is popped; the switch value goes only when a label
        // matches, so going on finds it in the place of both.
        if (!Pop(stack, 2)) return false;
        stack.push_back(Cell{});
        return true;
      case OP_FORIN_NEXT:
        // The reference to the loop variable is popped; the enumerator stays.
        if (stack.size() < 2) return false;
        stack.pop_back();
        break;
      case OP_ADD_ASSIGN: case OP_SUB_ASSIGN: case OP_MUL_ASSIGN: case OP_DIV_ASSIGN:
      case OP_MOD_ASSIGN: case OP_SHL_ASSIGN: case OP_SHR_ASSIGN: case OP_USHR_ASSIGN:
      case OP_AND_ASSIGN: case OP_OR_ASSIGN: case OP_XOR_ASSIGN: case OP_ASSIGN:
        // Inside an expression (operand 1 set) the value stays.
        if (!Pop(stack, 2)) return false;
        if (Word(at + 1)) stack.push_back(Cell{});
        break;
      case OP_DROP_IF_ANY:
      case OP_WITH_END:
        if (!stack.empty()) stack.pop_back();
        break;
      case OP_PUSH_ELEMENT_REF:
      case OP_PUSH_ELEMENT_VALUE:
        // The index count on top, the indexes, the object under them.
        if (!CountAt(stack, 0, static_cast<int32_t>(limit), n) || !Pop(stack, static_cast<size_t>(n) + 2)) return false;
        stack.push_back(Cell{});
        break;
      case OP_FILL_LITERAL:
        // The array on top, the count under it, the values under that.
        if (!CountAt(stack, 1, static_cast<int32_t>(limit), n) || !Pop(stack, static_cast<size_t>(n) + 2)) return false;
        stack.push_back(Cell{});
        break;
      case OP_CALL:
        // The argument count on top, the arguments, the callee: its cell
        // takes the result.
        if (!CountAt(stack, 0, static_cast<int32_t>(limit), n) || !Pop(stack, static_cast<size_t>(n) + 2)) return false;
        stack.push_back(Cell{});
        break;
      case OP_PRINT_LIST:
        if (!CountAt(stack, 0, static_cast<int32_t>(limit), n) || !Pop(stack, static_cast<size_t>(n) + 1)) return false;
        break;
      case OP_BIND_PARAMETERS:
        if (Word(at + 1) & 1) break;  // bound already: the cells stay
        [[fallthrough]];
      case OP_DECLARE_VAR:
      case OP_DECLARE_PUBLIC:
        if (!CountAt(stack, 0, static_cast<int32_t>(limit), n) || !Names(stack, 1, static_cast<size_t>(n)) ||
            !Pop(stack, static_cast<size_t>(n) + 1))
          return false;
        break;
      case OP_DECLARE_EXTERN:
        // Convention, export, library, variable-arguments flag, the count
        // of argument types, the types, the script name, the result type.
        if (!CountAt(stack, 4, static_cast<int32_t>(limit), n) || !Names(stack, 5 + static_cast<size_t>(n), 1) ||
            !Pop(stack, static_cast<size_t>(n) + 7))
          return false;
        break;
      case OP_ALIAS_PREFIX:
      case OP_PUSH_VAR_BY_INDEX:
        // A name id on top.
        if (!Names(stack, 0, 1)) return false;
        stack.pop_back();
        if (op == OP_ALIAS_PREFIX && !Pop(stack, 1)) return false;
        stack.push_back(Cell{});
        break;
      case OP_MAKE_CODEBLOCK:
        // The entry on top, the block's source text under it.
        if (stack.size() < 2 || stack.back().kind != kCodeAddr || stack[stack.size() - 2].kind != kText) return false;
        stack.resize(stack.size() - 2);
        stack.push_back(Cell{});
        break;
      case OP_TEST_UNDEFINED:
        // Pushes a flag when the name has no variable, else replaces the
        // top by it: what lies below is no longer known.
        if (stack.empty()) return false;
        std::fill(stack.begin(), stack.end(), Cell{});
        break;
      default: {
        const StackEffect effect = kStackEffects[op];
        if (!Pop(stack, effect.pops)) return false;
        stack.insert(stack.end(), effect.pushes, Cell{});
      }
    }
    return stack.size() <= limit;
  }

  // Where the stack is kept: words that a transfer or an entry reaches and
  // words after an instruction that does not go on; between them the walk
  // goes straight on.
  std::vector<uint8_t> leader;
  std::vector<Kept> kept;  // what is assumed about the stack at each leader

 private:
  // Whether word `word` of block `number` (-1: this block) may be gone on
  // at: an instruction start here, or inside another block.
  bool Reaches(size_t word, int number) const {
    if (word == kNoWord) return false;
    if (number == -1) return StartsAt(word);
    if (number < 0 || static_cast<size_t>(number) >= m_blockCodeBytes->size()) return false;
    return word < (*m_blockCodeBytes)[static_cast<size_t>(number)] / 2u;
  }

  // A constant of the pool, with its text when it has one.
  bool HoldsConstant(uint16_t offset) const {
    if (offset < kStoredCellSize || offset > m_block.poolBytes) return false;
    const uint8_t *stored = m_block.pool + m_block.poolBytes - offset;
    const uint8_t tag = stored[kStoredCellSize - 4];
    if (!IsStorableTag(tag)) return false;
    if (tag != TAG_STRING) return true;
    const int64_t length = StoredTextLength(stored);
    return length >= 0 && offset + length + 1 <= static_cast<int64_t>(m_block.poolBytes) && stored[-1] == '\0';
  }

  bool IsTextConstant(uint16_t offset) const {
    return m_block.pool[m_block.poolBytes - offset + kStoredCellSize - 4] == TAG_STRING;
  }

  // Instructions whole and known, constants in the pool, then targets,
  // which need the instruction starts.
  bool Decode() {
    for (size_t at = 0; at < m_words;) {
      const uint16_t op = Word(at);
      if (op >= kOpcodeCount || IsMemoryOnly(op)) return false;
      const OpcodeInfoEntry &info = OpcodeInfo[op];
      if (at + info.length > m_words) return false;
      m_start[at] = 1;
      if (info.kind == OPK_CONSTANT && info.length >= 2 && !HoldsConstant(Word(at + 1))) return false;
      if (op == OP_SET_NAME_CONST && !HoldsConstant(Word(at + 2))) return false;
      at += info.length;
    }
    for (size_t at = 0; at < m_words; at += OpcodeInfo[Word(at)].length) {
      int block = 0;
      size_t word = 0;
      const uint16_t op = Word(at);
      if (op == OP_PUSH_CODE_ADDR && (Word(at + 1) % 2 != 0 || !Reaches(Word(at + 1) / 2u, -1))) return false;
      if (!TransferOf(at, block, word)) continue;
      if (!Reaches(word, block)) return false;
      if (LeadsOnlyForward(op) && (block != -1 || word <= at)) return false;
    }
    return true;
  }

  // Code blocks: OP_PUSH_CODE_ADDR names an entry preceded by OP_END with
  // the block's marker and OP_PUSH_INT16 with its flags; its code is copied
  // from there to the next OP_END with that marker. Each body must end, and
  // bodies must nest, so that a jump can be checked against the innermost
  // body around it: the copy runs alone.
  bool MapCodeBlocks() {
    std::vector<std::pair<uint16_t, size_t>> ends;  // (marker, word) of each OP_END, in order
    std::vector<std::pair<size_t, size_t>> &bodies = m_bodies;
    for (size_t at = 0; at < m_words; at += OpcodeInfo[Word(at)].length) {
      if (Word(at) == OP_END) ends.emplace_back(Word(at + 1), at);
      if (Word(at) == OP_PUSH_CODE_ADDR) bodies.emplace_back(Word(at + 1) / 2u, 0);
    }
    if (bodies.empty()) return true;
    std::sort(ends.begin(), ends.end());
    for (auto &[entry, last] : bodies) {
      if (entry < 4 || !m_start[entry - 4] || !m_start[entry - 2] || Word(entry - 4) != OP_END ||
          Word(entry - 2) != OP_PUSH_INT16)
        return false;
      // The first OP_END with the entry's marker after it.
      const uint16_t marker = Word(entry - 3);
      const auto end = std::upper_bound(ends.begin(), ends.end(), std::make_pair(marker, entry));
      if (end == ends.end() || end->first != marker) return false;
      m_entry[entry] = 1;
      last = end->second;
    }
    std::sort(bodies.begin(), bodies.end());
    bodies.erase(std::unique(bodies.begin(), bodies.end()), bodies.end());
    // One sweep gives each word its innermost body.
    m_region.assign(m_words, -1);
    std::vector<int> open;
    size_t next = 0;
    for (size_t at = 0; at < m_words; ++at) {
      while (!open.empty() && m_bodies[static_cast<size_t>(open.back())].second < at) open.pop_back();
      while (next < m_bodies.size() && m_bodies[next].first == at) {
        if (!open.empty() && m_bodies[next].second > m_bodies[static_cast<size_t>(open.back())].second) return false;
        open.push_back(static_cast<int>(next++));
      }
      m_region[at] = open.empty() ? -1 : open.back();
    }
    return true;
  }

  const CodeBlockImage &m_block;
  int m_number;
  size_t m_words;
  const std::vector<uint32_t> *m_blockCodeBytes = nullptr;
  std::vector<uint8_t> m_start;  // 1 where an instruction starts
  std::vector<uint8_t> m_entry;  // 1 where a code block's body starts
  std::vector<int> m_region;     // the innermost code block body around each word; empty without bodies
  std::vector<std::pair<size_t, size_t>> m_bodies;
};

// The stack followed through a program's blocks.
class CProgramCheck {
 public:
  explicit CProgramCheck(std::vector<CBlockCheck> &blocks) : m_blocks(blocks) {
    for (CBlockCheck &block : m_blocks) {
      block.leader.assign(block.Words(), 0);
      block.kept.assign(block.Words(), Kept{});
    }
    for (size_t b = 0; b < m_blocks.size(); ++b) {
      const CBlockCheck &block = m_blocks[b];
      for (size_t at = 0; at < block.Words(); at += OpcodeInfo[block.Word(at)].length) {
        int target = 0;
        size_t to = 0;
        if (block.TransferOf(at, target, to)) {
          const size_t into = target == -1 ? b : static_cast<size_t>(target);
          if (into < m_blocks.size() && to < m_blocks[into].Words()) m_blocks[into].leader[to] = 1;
        }
        const Flow flow = FlowOf(block.Word(at));
        const size_t next = at + OpcodeInfo[block.Word(at)].length;
        if ((flow == kJump || flow == kStop) && next < block.Words()) m_blocks[b].leader[next] = 1;
      }
    }
  }

  // Entries begin with an empty frame and no open try: the program's
  // start, its functions (each just after its header) and the body of each
  // code block.
  bool Run(const std::vector<CodeEntry> &entries) {
    for (const CodeEntry &entry : entries) {
      if (entry.block < 0 || static_cast<size_t>(entry.block) >= m_blocks.size() || entry.offset % 2 != 0) return false;
      const CBlockCheck &block = m_blocks[static_cast<size_t>(entry.block)];
      const size_t word = entry.offset / 2u;
      if (!block.StartsAt(word)) return false;
      if (entry.function && (word < 3 || !block.StartsAt(word - 3) || block.Word(word - 3) != OP_FUNCTION_HEADER))
        return false;
      if (!Enter(static_cast<size_t>(entry.block), word, {}, 0)) return false;
    }
    for (size_t b = 0; b < m_blocks.size(); ++b)
      for (size_t at = 0; at < m_blocks[b].Words(); ++at)
        if (m_blocks[b].IsEntry(at) && !Enter(b, at, {}, 0)) return false;
    return Drain();
  }

 private:
  // False when paths meet with different try records open.
  bool Enter(size_t block, size_t at, const Stack &stack, int tries) {
    CBlockCheck &b = m_blocks[block];
    b.leader[at] = 1;
    Kept &kept = b.kept[at];
    if (!kept.visited) {
      kept = {static_cast<uint32_t>(m_store.size()), static_cast<uint32_t>(stack.size()), true,
              static_cast<int16_t>(tries)};
      m_store.insert(m_store.end(), stack.begin(), stack.end());
    } else if (kept.tries != tries) {
      return false;
    } else if (Covers(kept, stack)) {
      return true;
    } else {
      Merge(kept, stack);
    }
    m_work.emplace_back(block, at);
    return true;
  }

  // Whether code checked with `kept` assumed is safe for a path that
  // arrives with `arriving`: every assumed cell is there and is what was
  // assumed.
  bool Covers(const Kept &kept, const Stack &arriving) const {
    if (arriving.size() < kept.size) return false;
    const Cell *assumed = m_store.data() + kept.at;
    const size_t skip = arriving.size() - kept.size;
    for (size_t i = 0; i < kept.size; ++i)
      if (assumed[i].kind != kAnyValue && !(assumed[i] == arriving[skip + i])) return false;
    return true;
  }

  // Keeps at `kept` only what holds for both: the cells below a known top
  // (a path may find more cells than were assumed, never fewer), each
  // forgotten where the two differ. It never grows, so it stays in place.
  void Merge(Kept &kept, const Stack &other) {
    Cell *cells = m_store.data() + kept.at;
    const size_t depth = std::min<size_t>(kept.size, other.size());
    const size_t skip = kept.size - depth;
    for (size_t i = 0; i < depth; ++i) {
      const Cell cell = cells[skip + i];
      cells[i] = cell == other[other.size() - depth + i] ? cell : Cell{};
    }
    kept.size = static_cast<uint32_t>(depth);
  }

  // A transfer from word `from` of block `block` reaches word `to` of
  // block `target` (-1: the same).
  bool Arrive(size_t block, size_t from, int target, size_t to, const Stack &stack, int tries) {
    const CBlockCheck &b = m_blocks[block];
    if (target == -1) {
      if (!b.StaysInBody(from, to) || b.IsEntry(to)) return false;
      return Enter(block, to, stack, tries);
    }
    // Another block: never from a code block's body, and only to an
    // instruction start that is not a body's entry.
    const CBlockCheck &other = m_blocks[static_cast<size_t>(target)];
    if (b.InBody(from) || !other.StartsAt(to) || other.IsEntry(to)) return false;
    return Enter(static_cast<size_t>(target), to, stack, tries);
  }

  // A taken branch finds the stack as the instruction leaves it, except
  // that a jump that keeps its condition keeps it only when it jumps, and
  // a case label's switch value goes only when the label matches.
  bool Drain() {
    Stack stack;
    while (!m_work.empty()) {
      const auto [block, start] = m_work.back();
      m_work.pop_back();
      const CBlockCheck &b = m_blocks[block];
      const Kept &kept = b.kept[start];
      stack.assign(m_store.begin() + kept.at, m_store.begin() + kept.at + kept.size);
      int tries = kept.tries;
      for (size_t at = start;;) {
        const uint16_t op = b.Word(at);
        int target = 0;
        size_t to = 0;
        if (NeedsOpenTry(op) && tries == 0) return false;
        if (op == OP_TRY && ++tries > kMaxOpenTries) return false;
        const bool transfers = b.TransferOf(at, target, to);
        const bool keeps = op == OP_JUMP_IF_TRUE_KEEP || op == OP_JUMP_IF_FALSE_KEEP;
        if (transfers && keeps && (stack.empty() || !Arrive(block, at, target, to, stack, tries))) return false;
        if (!b.Step(at, stack)) return false;
        if (op == OP_TRY_END || op == OP_LEAVE_TRY_JUMP || op == OP_LEAVE_TRY_JUMP_FAR) --tries;
        if (transfers && !keeps) {
          const bool matchDrops = op == OP_CASE_JUMP || op == OP_CASE_JUMP_FAR;
          if (matchDrops) stack.pop_back();
          if (!Arrive(block, at, target, to, stack, tries)) return false;
          if (matchDrops) stack.push_back(Cell{});
        }
        const Flow flow = FlowOf(op);
        if (flow == kJump || flow == kStop) break;
        at += OpcodeInfo[op].length;
        // Falling off the end of the block would run whatever lies after it.
        if (at >= b.Words()) return false;
        if (b.leader[at]) {
          if (!Enter(block, at, stack, tries)) return false;
          break;
        }
      }
    }
    return true;
  }

  std::vector<CBlockCheck> &m_blocks;
  std::vector<std::pair<size_t, size_t>> m_work;  // (block, word) to walk from
  std::vector<Cell> m_store;  // the kept stacks of every leader
};

}  // namespace

bool VerifyBlockOperands(const CodeBlockImage &block, int number, const std::vector<uint32_t> &blockCodeBytes) {
  return CBlockCheck(block, number).CheckOperands(blockCodeBytes);
}

bool VerifyProgramCode(const std::vector<CodeBlockImage> &blocks, const std::vector<CodeEntry> &entries) {
  std::vector<uint32_t> sizes;
  for (const CodeBlockImage &block : blocks) sizes.push_back(static_cast<uint32_t>(block.codeBytes));
  std::vector<CBlockCheck> checks;
  checks.reserve(blocks.size());
  for (size_t n = 0; n < blocks.size(); ++n) {
    checks.emplace_back(blocks[n], static_cast<int>(n));
    if (!checks.back().CheckOperands(sizes)) return false;
  }
  return CProgramCheck(checks).Run(entries);
}

uint32_t CodeDigest(const CodeBlockImage &block) {
  // FNV-1a over the code and then the constants.
  uint32_t digest = 2166136261u;
  auto add = [&](const uint8_t *bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) digest = (digest ^ bytes[i]) * 16777619u;
  };
  add(block.code, block.codeBytes);
  add(block.pool, block.poolBytes);
  return digest;
}
