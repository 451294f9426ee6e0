// Compiling a pattern into the node program and running it. The parser runs
// twice: once counting bytes only, so the program is allocated once at its
// exact size, and once writing the nodes.
#include "ide/editor/kernel/reg_exp.h"

#include <cstring>

namespace edit_kernel {

namespace {

enum RegExpNode : uint8_t {
  kNodeEnd = 0,
  kNodeBol = 1,
  kNodeEol = 2,
  kNodeAny = 3,
  kNodeAnyOf = 4,
  kNodeAnyBut = 5,
  kNodeBranch = 6,
  kNodeBack = 7,
  kNodeExactly = 8,
  kNodeNothing = 9,
  kNodeStar = 10,
  kNodePlus = 11,
  kNodeWordStart = 12,
  kNodeWordEnd = 13,
  kNodeCursor = 14,
  kNodeGroupOpen = 15,
  kNodeGroupClose = 16,
  // The two ranges meet without overlapping: group 10 opens with 20 + 10 = 30 and group 1 closes
  // with 30 + 1 = 31. The base values 20 and 30 + 0 are not issued for group 0, so Run tests
  // strictly above each base.
  kNodeOpen = 20,   // + group number 1-10
  kNodeClose = 30,  // + group number 1-10
};

// Parse flags of a term (an atom with its closure).
enum RegExpParseFlag : int { kReFlagWidth = 1, kReFlagSimple = 2, kReFlagStartsClosure = 4 };

// Recursion and backtracking are bounded so that no pattern can exhaust the
// stack or hold the editor for long: past these a match ends with code 15.
constexpr int kRegExpMaxDepth = 6000;
// Counted over a whole Execute, all start positions together: one step for each call of Run and
// one for each repetition count tried in RunClosure.
constexpr int64_t kRegExpMaxSteps = int64_t{1} << 21;

inline uint8_t ReOp(const uint8_t *node) { return node[0]; }
inline const uint8_t *ReOperand(const uint8_t *node) { return node + 3; }
// The offset is stored high byte first and is a distance from the node itself, so a block of nodes
// can be moved without rewriting the links inside it.
inline int ReOffset(const uint8_t *node) { return (node[1] << 8) | node[2]; }

// Only BACK points towards lower addresses; this is how loops are closed without a sign in the
// offset. Offset 0 means the chain ends here.
const uint8_t *ReNext(const uint8_t *node) {
  int offset = ReOffset(node);
  if (offset == 0) return nullptr;
  return ReOp(node) == kNodeBack ? node - offset : node + offset;
}

bool IsReClosureChar(char c) { return c == '*' || c == '+' || c == '?'; }

// The test for 0 comes first because strchr also finds the terminator of its string. Closure
// characters are missing from the list since LiteralRun has to treat them separately.
bool EndsReLiteralRun(char c) {
  return c == 0 || c == '\n' || std::strchr("$().[^{|}", c) != nullptr;
}

// Characters whose escape is an atom of its own and so ends a literal run.
bool IsReAtomEscape(char c) { return c == 0 || std::strchr("<>cdtx", c) != nullptr; }

int ReHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The recursive-descent parser. With code null it only counts the bytes the
// program needs; offsets into the program stand for nodes (0: none).
class RegExpParser {
 public:
  RegExpParser(const char *pattern, uint8_t *code, bool caseSensitive, const uint8_t *upper)
      : parse_(pattern), code_(code), caseSensitive_(caseSensitive), upper_(upper) {
    // The magic byte takes offset 0, which leaves 0 free to mean "no node"; the first real node is
    // at 1.
    Byte(kRegExpMagic);
  }

  // The whole pattern; answers the first node and its flags.
  uint32_t Top(int &flags) { return Expression(kTop, flags); }
  uint32_t Size() const { return size_; }

 private:
  enum Kind { kTop, kCapture, kGroup };

  bool Counting() const { return code_ == nullptr; }
  uint8_t *At(uint32_t node) { return code_ + node; }

  // Both passes advance size_ alike and return the same offsets; only the writing pass touches
  // code_. Any new way of emitting bytes must keep this, or the allocated size no longer fits the
  // program.
  uint32_t Node(uint8_t op) {
    uint32_t node = size_;
    if (!Counting()) {
      code_[size_] = op;
      code_[size_ + 1] = 0;
      code_[size_ + 2] = 0;
    }
    size_ += 3;
    return node;
  }
  void Byte(uint8_t value) {
    if (!Counting()) code_[size_] = value;
    ++size_;
  }
  // Puts a node in front of the operand that starts at node.
  void Insert(uint8_t op, uint32_t node) {
    if (!Counting()) {
      // The operand is the last thing written and nothing links to it yet, so shifting it by one
      // node leaves its relative offsets valid. The new node takes over the old offset, which the
      // caller goes on using.
      std::memmove(code_ + node + 3, code_ + node, size_ - node);
      code_[node] = op;
      code_[node + 1] = 0;
      code_[node + 2] = 0;
    }
    size_ += 3;
  }
  // Sets the next offset of the last node of the chain at node to target.
  void Tail(uint32_t node, uint32_t target) {
    if (Counting()) return;
    uint32_t scan = node;
    while (true) {
      const uint8_t *next = ReNext(At(scan));
      if (!next) break;
      scan = static_cast<uint32_t>(next - code_);
    }
    // The distance is kept positive in both directions, matching how ReNext subtracts for BACK.
    // The program limit checked before writing keeps it within 16 bits.
    uint32_t offset = ReOp(At(scan)) == kNodeBack ? scan - target : target - scan;
    code_[scan + 1] = static_cast<uint8_t>(offset >> 8);
    code_[scan + 2] = static_cast<uint8_t>(offset);
  }
  // Tail on the operand of a BRANCH node (nothing for other nodes).
  void OperandTail(uint32_t node, uint32_t target) {
    if (Counting() || node == 0 || ReOp(At(node)) != kNodeBranch) return;
    Tail(node + 3, target);
  }

  // Builds [OPEN] BRANCH BRANCH ... ender, where each BRANCH links to the next alternative and the
  // last one to the ender. The result has width only if every alternative has, since one empty
  // alternative lets the whole match nothing.
  uint32_t Expression(Kind kind, int &flags) {
    flags = kReFlagWidth;
    uint32_t first = 0;
    int group = 0;
    if (kind == kCapture) {
      if (groups_ >= 10) throw RegExpError{kRegExpTooManyGroups};
      group = ++groups_;
      first = Node(static_cast<uint8_t>(kNodeOpen + group));
    } else if (kind == kGroup) {
      first = Node(kNodeGroupOpen);
    }
    int branchFlags = 0;
    uint32_t branch = Branch(branchFlags);
    if (first) Tail(first, branch);
    else first = branch;
    if (!(branchFlags & kReFlagWidth)) flags &= ~kReFlagWidth;
    // Only the first alternative passes this flag on; Compile uses it only after checking that the
    // top level has a single alternative.
    flags |= branchFlags & kReFlagStartsClosure;
    while (*parse_ == '|' || *parse_ == '\n') {
      ++parse_;
      branch = Branch(branchFlags);
      Tail(first, branch);
      if (!(branchFlags & kReFlagWidth)) flags &= ~kReFlagWidth;
    }
    uint32_t ender = Node(kind == kCapture ? static_cast<uint8_t>(kNodeClose + group)
                          : kind == kGroup ? static_cast<uint8_t>(kNodeGroupClose)
                                           : static_cast<uint8_t>(kNodeEnd));
    Tail(first, ender);
    if (!Counting()) {
      // Each alternative's own chain of terms still ends loose, so it is tied to the ender here.
      // For "a|b" both literals then continue at the same ender, whichever was taken.
      for (const uint8_t *scan = At(first); scan; scan = ReNext(scan))
        OperandTail(static_cast<uint32_t>(scan - code_), ender);
    }
    // The terms stop at either closing character, so the kind decides which one is accepted: "(a}"
    // is reported as an unmatched parenthesis.
    if (kind == kCapture) {
      if (*parse_ != '}') throw RegExpError{kRegExpUnmatchedBrace};
      ++parse_;
    } else if (kind == kGroup) {
      if (*parse_ != ')') throw RegExpError{kRegExpUnmatchedParen};
      ++parse_;
    } else if (*parse_ != 0) {
      throw RegExpError{*parse_ == '}' ? kRegExpUnmatchedBrace
                        : *parse_ == ')' ? kRegExpUnmatchedParen
                                         : kRegExpOther};
    }
    return first;
  }

  // One alternative: a BRANCH whose operand is the chain of terms written right after it. The
  // BRANCH's own next offset is left 0 for Expression to set.
  uint32_t Branch(int &flags) {
    flags = 0;
    uint32_t branch = Node(kNodeBranch);
    uint32_t chain = 0;
    while (*parse_ != 0 && *parse_ != '\n' && *parse_ != ')' && *parse_ != '|' && *parse_ != '}') {
      int termFlags = 0;
      uint32_t latest = Term(termFlags);
      flags |= termFlags & kReFlagWidth;
      if (chain == 0) flags |= termFlags & kReFlagStartsClosure;
      else Tail(chain, latest);
      chain = latest;
    }
    // An empty alternative, as in "a|", still needs an operand node to run, and NOTHING matches
    // without consuming.
    if (chain == 0) Node(kNodeNothing);
    return branch;
  }

  // An atom and an optional closure. A simple atom gets a STAR or PLUS in front and is repeated in
  // a counting loop; others are rewritten with BRANCH and BACK. Nodes made inside the arguments of
  // Tail are also created when counting, which keeps the two passes equal in size.
  uint32_t Term(int &flags) {
    int atomFlags = 0;
    uint32_t atom = Atom(atomFlags);
    char op = *parse_;
    if (!IsReClosureChar(op)) {
      flags = atomFlags;
      return atom;
    }
    // Repeating something that may match nothing would loop without advancing, so "(a?)*" is
    // refused. "?" runs its operand at most once and needs no width.
    if (!(atomFlags & kReFlagWidth) && op != '?') throw RegExpError{kRegExpEmptyOperand};
    flags = op != '+' ? kReFlagStartsClosure : kReFlagWidth;
    if (op == '*' && (atomFlags & kReFlagSimple)) {
      Insert(kNodeStar, atom);
    } else if (op == '*') {
      // x* as (x back-to-the-branch | nothing)
      Insert(kNodeBranch, atom);
      // The operand is first linked to BACK, so that the next call finds BACK as the last node of
      // that chain and points it at the BRANCH in front. The second BRANCH has the NOTHING written
      // after it as its operand, which is the way out of the loop.
      OperandTail(atom, Node(kNodeBack));
      OperandTail(atom, atom);
      Tail(atom, Node(kNodeBranch));
      Tail(atom, Node(kNodeNothing));
    } else if (op == '+' && (atomFlags & kReFlagSimple)) {
      Insert(kNodePlus, atom);
    } else if (op == '+') {
      // x+ as x (back-to-x | nothing)
      uint32_t next = Node(kNodeBranch);
      Tail(atom, next);
      // BACK is written directly after the BRANCH at next and so is its operand: after one x, the
      // first choice is another x, the second is to leave.
      Tail(Node(kNodeBack), atom);
      Tail(next, Node(kNodeBranch));
      Tail(atom, Node(kNodeNothing));
    } else {
      // x? as (x | nothing)
      Insert(kNodeBranch, atom);
      Tail(atom, Node(kNodeBranch));
      uint32_t nothing = Node(kNodeNothing);
      Tail(atom, nothing);
      OperandTail(atom, nothing);
    }
    ++parse_;
    if (IsReClosureChar(*parse_)) throw RegExpError{kRegExpNestedClosure};
    return atom;
  }

  uint32_t Literal(uint8_t c) {
    uint32_t node = Node(kNodeExactly);
    Byte(c);
    Byte(0);
    return node;
  }

  // A character given by code: no stored string can hold code 0. Without
  // case sensitivity it is compared upper-cased, as every other literal.
  uint32_t CodeLiteral(int code) {
    if (code == 0) throw RegExpError{kRegExpOther};
    uint8_t c = static_cast<uint8_t>(code);
    return Literal(caseSensitive_ ? c : upper_[c]);
  }

  uint32_t Atom(int &flags) {
    flags = 0;
    char c = *parse_++;
    switch (c) {
      case '^': return Node(kNodeBol);
      case '$': return Node(kNodeEol);
      case '.':
        flags = kReFlagWidth | kReFlagSimple;
        return Node(kNodeAny);
      case '[': {
        flags = kReFlagWidth | kReFlagSimple;
        return Set();
      }
      case '(': case '{': {
        int inner = 0;
        uint32_t node = Expression(c == '{' ? kCapture : kGroup, inner);
        flags |= inner & (kReFlagWidth | kReFlagStartsClosure);
        return node;
      }
      case '*': case '+': case '?':
        throw RegExpError{kRegExpNothingToRepeat};
      case 0: case '|': case '\n': case ')': case '}':
        throw RegExpError{kRegExpOther};
      case '\\':
        return Escape(flags);
      default:
        --parse_;
        return LiteralRun(flags);
    }
  }

  uint32_t Escape(int &flags) {
    char c = *parse_;
    if (c == 0) throw RegExpError{kRegExpTrailingBackslash};
    ++parse_;
    switch (c) {
      case '<': return Node(kNodeWordStart);
      case '>': return Node(kNodeWordEnd);
      case 'c': return Node(kNodeCursor);
      default: break;
    }
    flags = kReFlagWidth | kReFlagSimple;
    if (c == 't') return Literal('\t');
    if (c == 'd' && *parse_ >= '0' && *parse_ <= '9') {
      int code = 0;
      while (*parse_ >= '0' && *parse_ <= '9') code = (code * 10 + (*parse_++ - '0')) % 256;
      return CodeLiteral(code);
    }
    if (c == 'x' && ReHexValue(*parse_) >= 0) {
      int code = ReHexValue(*parse_++);
      // At most two hex digits are taken: "\x41" gives 4 * 16 + 1 = 65, and a further digit is an
      // ordinary literal.
      if (ReHexValue(*parse_) >= 0) code = code * 16 + ReHexValue(*parse_++);
      return CodeLiteral(code);
    }
    return Literal(static_cast<uint8_t>(c));
  }

  // Characters up to the next one that starts another atom; before a
  // closure the last character becomes an atom of its own.
  uint32_t LiteralRun(int &flags) {
    // For "abc*" the scan reaches "*" with length 3 and steps back to the start of "c": this node
    // holds "ab", and the next atom is "c" alone, which the closure then applies to.
    uint32_t node = Node(kNodeExactly);
    const char *p = parse_, *stop = parse_, *lastStart = parse_;
    int length = 0;
    while (!EndsReLiteralRun(*p)) {
      if (IsReClosureChar(*p)) {
        if (length > 1) {
          stop = lastStart;
          --length;
        }
        break;
      }
      // A trailing backslash also stops the run here, so that Escape sees it and reports the
      // error.
      if (*p == '\\' && IsReAtomEscape(p[1])) break;
      // Remembers where the character starts, including its backslash, so stepping back never
      // splits an escape.
      lastStart = p;
      p += *p == '\\' ? 2 : 1;
      ++length;
      stop = p;
    }
    if (length == 0) throw RegExpError{kRegExpOther};
    for (const char *q = parse_; q < stop; ++q) {
      if (*q == '\\') ++q;
      Byte(static_cast<uint8_t>(*q));
    }
    Byte(0);
    parse_ = stop;
    // Repeat compares just one literal byte, so only a run of length 1 may count as simple.
    flags = kReFlagWidth | (length == 1 ? kReFlagSimple : 0);
    return node;
  }

  // Writes the set as a plain list of its bytes, with ranges expanded, for InSet to search. A
  // backslash is an ordinary member here.
  uint32_t Set() {
    uint32_t node = Node(kNodeAnyOf);
    if (*parse_ == '^') {
      if (!Counting()) code_[node] = kNodeAnyBut;
      ++parse_;
    }
    // As the first member these two are literal: "]" does not close the set and "-" has no lower
    // bound to form a range with.
    if (*parse_ == ']' || *parse_ == '-') Byte(static_cast<uint8_t>(*parse_++));
    while (*parse_ != 0 && *parse_ != ']') {
      if (*parse_ != '-') {
        Byte(static_cast<uint8_t>(*parse_++));
        continue;
      }
      ++parse_;
      if (*parse_ == ']' || *parse_ == 0) {
        Byte('-');
        continue;
      }
      // The lower bound, two characters back, is already in the list, so the range starts one
      // above it. "[0-9]" has stored "0" and adds "1" to "9". "[a-a]" gives from = to + 1 and adds
      // nothing; "[z-a]" gives 123 against 98 and is an error. Plain ints let a range end at 255
      // without wrapping.
      int from = static_cast<uint8_t>(parse_[-2]) + 1;
      int to = static_cast<uint8_t>(*parse_);
      if (from > to + 1) throw RegExpError{kRegExpBadRange};
      for (; from <= to; ++from) Byte(static_cast<uint8_t>(from));
      ++parse_;
    }
    Byte(0);
    if (*parse_ != ']') throw RegExpError{kRegExpUnmatchedBracket};
    ++parse_;
    return node;
  }

  const char *parse_;
  uint8_t *code_;
  bool caseSensitive_;
  const uint8_t *upper_;
  uint32_t size_ = 0;
  int groups_ = 0;
};

// Counts the frames of the running matcher.
struct RegExpDepth {
  explicit RegExpDepth(int &depth) : depth_(depth) {
    if (++depth_ > kRegExpMaxDepth) {
      // The destructor does not run when a constructor throws, so the count is taken back by hand.
      --depth_;
      throw RegExpError{kRegExpOther};
    }
  }
  ~RegExpDepth() { --depth_; }
  int &depth_;
};

}  // namespace

// The host's operations are called only here, once per byte value; matching reads the tables. A
// NUL byte is never a word character, whatever the host says.
RegExp::RegExp(HostCharMap toUpper, HostCharMap isWordChar) {
  for (int c = 0; c < 256; ++c) {
    upper_[c] = static_cast<uint8_t>(toUpper(c));
    word_[c] = c != 0 && (c == '_' || isWordChar(c) != 0);
  }
}

// Besides the block, the start hints are reset: required_ points into the program and would
// dangle. The release gets the same size that was allocated.
void RegExp::FreeProgram() {
  if (program_) memory_.release(memory_.state, program_, programSize_);
  program_ = nullptr;
  programSize_ = 0;
  firstChar_ = -1;
  anchored_ = false;
  required_ = nullptr;
  requiredLength_ = 0;
}

// The old program goes first, so a pattern that fails to compile leaves none behind. The counting
// pass makes the same decisions as the writing pass, so syntax errors surface before anything is
// allocated.
void RegExp::Compile(const char *pattern, bool caseSensitive, const RegExpMemory &memory) {
  FreeProgram();
  if (!pattern || !*pattern) throw RegExpError{kRegExpEmpty};
  // Execute tries later starts itself, so the prefix only decides where a match begins: ".*x" on
  // "abxcx" reports 2,3 and not a span from 0.
  if (pattern[0] == '.' && pattern[1] == '*') pattern += 2;
  caseSensitive_ = caseSensitive;

  int flags = 0;
  RegExpParser counter(pattern, nullptr, caseSensitive, upper_);
  counter.Top(flags);
  if (counter.Size() > static_cast<uint32_t>(kRegExpMaxProgram)) throw RegExpError{kRegExpTooBig};

  uint32_t size = counter.Size() + 1;
  auto *code = static_cast<uint8_t *>(memory.allocate(memory.state, size));
  if (!code) throw RegExpError{kRegExpNoMemory};
  memory_ = memory;
  program_ = code;
  programSize_ = size;
  RegExpParser writer(pattern, code, caseSensitive, upper_);
  writer.Top(flags);
  code[size - 1] = 0;

  // What every match must begin with or contain, when there is one
  // top-level alternative.
  const uint8_t *scan = program_ + 1;
  // The first BRANCH links straight to END only when there is one alternative. With several, no
  // single start or literal holds for all of them, and the hints stay unset.
  if (ReOp(ReNext(scan)) != kNodeEnd) return;
  scan = ReOperand(scan);
  if (ReOp(scan) == kNodeExactly) firstChar_ = ReOperand(scan)[0];
  else if (ReOp(scan) == kNodeBol) anchored_ = true;
  // A pattern starting with "*" or "?" closures has no fixed first byte, so a literal is looked
  // for instead. The walk follows next links and not operands, so it meets only nodes each match
  // must pass: "X*HELLO" yields "HELLO" and not "X".
  if (!(flags & kReFlagStartsClosure)) return;
  for (; scan; scan = ReNext(scan)) {
    if (ReOp(scan) != kNodeExactly) continue;
    auto *literal = reinterpret_cast<const char *>(ReOperand(scan));
    auto length = static_cast<int32_t>(std::strlen(literal));
    // On equal lengths the later literal wins.
    if (length >= requiredLength_) {
      required_ = literal;
      requiredLength_ = length;
    }
  }
}

bool RegExp::InSet(const uint8_t *set, char c) const {
  uint8_t folded = Fold(c);
  // strchr would find the list's terminator for 0. A NUL byte in the text is therefore in no set,
  // and a "[^...]" set accepts it.
  if (folded == 0) return false;
  return std::strchr(reinterpret_cast<const char *>(set), folded) != nullptr;
}

// c must already be folded, since only the text side is upper-cased here.
const char *RegExp::FindChar(const char *from, const char *end, uint8_t c) const {
  if (caseSensitive_) return static_cast<const char *>(std::memchr(from, c, static_cast<size_t>(end - from)));
  for (const char *p = from; p < end; ++p)
    if (upper_[static_cast<uint8_t>(*p)] == c) return p;
  return nullptr;
}

bool RegExp::CompareText(const char *pattern, const char *text, int32_t length) const {
  for (int32_t i = 0; i < length; ++i)
    if (!Same(text[i], pattern[i])) return false;
  return true;
}

bool RegExp::HasRequired(const char *from, const char *end) const {
  auto first = static_cast<uint8_t>(required_[0]);
  for (const char *p = from; end - p >= requiredLength_; ++p) {
    // The search ends where the literal would no longer fit, so CompareText stays inside the text.
    // With 9 characters and a literal of 5, starts 0 to 4 are considered.
    p = FindChar(p, end - requiredLength_ + 1, first);
    if (!p) return false;
    if (CompareText(required_, p, requiredLength_)) return true;
  }
  return false;
}

bool RegExp::Execute(const char *lineStart, const char *segmentStart, int32_t length) {
  if (!program_ || !segmentStart) throw RegExpError{kRegExpEmpty};
  if (program_[0] != kRegExpMagic) throw RegExpError{kRegExpOther};
  lineStart_ = lineStart;
  end_ = segmentStart + length;
  steps_ = 0;
  depth_ = 0;
  if (required_ && !HasRequired(segmentStart, end_)) return false;
  // "^" can hold at one place only, so one attempt is enough; it fails in Run when the segment
  // does not begin at the line start.
  if (anchored_) return TryAt(segmentStart);
  if (firstChar_ >= 0) {
    for (const char *p = segmentStart; p < end_; ++p) {
      p = FindChar(p, end_, static_cast<uint8_t>(firstChar_));
      if (!p) return false;
      if (TryAt(p)) return true;
    }
    return false;
  }
  // The end itself is also tried, since an empty match or "$" can succeed there.
  for (const char *p = segmentStart; p <= end_; ++p)
    if (TryAt(p)) return true;
  return false;
}

// One attempt at a fixed start. Run leaves input_ after the last matched character, which becomes
// the end of group 0.
bool RegExp::TryAt(const char *position) {
  for (int i = 0; i < kRegExpGroups; ++i) groupStart[i] = groupEnd[i] = nullptr;
  cursorMark = nullptr;
  input_ = position;
  if (!Run(program_ + 1)) return false;
  groupStart[0] = position;
  groupEnd[0] = input_;
  return true;
}

// Answers whether the rest of the program from node matches at input_, all the way to END. A
// choice is thus kept only if everything after it matches too. On failure input_ may have moved;
// whoever tries another way must restore it.
bool RegExp::Run(const uint8_t *node) {
  RegExpDepth depth(depth_);
  if (++steps_ > kRegExpMaxSteps) throw RegExpError{kRegExpOther};
  for (const uint8_t *scan = node; scan;) {
    const uint8_t *next = ReNext(scan);
    uint8_t op = ReOp(scan);
    switch (op) {
      case kNodeBol:
        if (input_ != lineStart_) return false;
        break;
      case kNodeEol:
        // The end of the segment, unlike "^", which looks at the line's start.
        if (input_ != end_) return false;
        break;
      case kNodeAny:
        if (input_ >= end_) return false;
        ++input_;
        break;
      case kNodeExactly: {
        auto *literal = reinterpret_cast<const char *>(ReOperand(scan));
        for (; *literal; ++literal, ++input_)
          if (input_ >= end_ || !Same(*input_, *literal)) return false;
        break;
      }
      case kNodeAnyOf: case kNodeAnyBut:
        if (input_ >= end_ || InSet(ReOperand(scan), *input_) != (op == kNodeAnyOf)) return false;
        ++input_;
        break;
      case kNodeNothing: case kNodeBack: case kNodeGroupOpen: case kNodeGroupClose:
        break;
      case kNodeWordStart:
        if (input_ >= end_ || !IsWord(*input_)) return false;
        // The look back is bounded by the line, not the segment, so a segment starting inside a
        // word does not begin a word.
        if (input_ > lineStart_ && IsWord(input_[-1])) return false;
        break;
      case kNodeWordEnd:
        if (input_ < end_ && IsWord(*input_)) return false;
        break;
      case kNodeCursor:
        cursorMark = input_;
        break;
      case kNodeBranch:
        if (!next || ReOp(next) != kNodeBranch) {
          next = ReOperand(scan);  // one alternative: no choice to remember
          break;
        }
        return RunBranches(scan);
      case kNodeStar: case kNodePlus:
        return RunClosure(scan, next);
      case kNodeEnd:
        return true;
      default: {
        if (op > kNodeOpen && op <= kNodeOpen + 10) {
          const char *at = input_;
          if (!Run(next)) return false;
          // Groups are set while the calls return, after the rest has matched, so failed paths
          // leave none behind. The innermost call returns first and later ones find the slot
          // taken: "{a}*b" on "aab" reports the last repetition, 1,2.
          if (!groupStart[op - kNodeOpen]) groupStart[op - kNodeOpen] = at;
          return true;
        }
        if (op > kNodeClose && op <= kNodeClose + 10) {
          const char *at = input_;
          if (!Run(next)) return false;
          if (!groupEnd[op - kNodeClose]) groupEnd[op - kNodeClose] = at;
          return true;
        }
        throw RegExpError{kRegExpOther};
      }
    }
    scan = next;
  }
  // A chain that ends without END: the program is damaged.
  throw RegExpError{kRegExpOther};
}

bool RegExp::RunBranches(const uint8_t *node) {
  const char *save = input_;
  // Alternatives are tried in pattern order and the first that lets the whole rest match wins,
  // even if a later one is longer.
  for (const uint8_t *scan = node; scan && ReOp(scan) == kNodeBranch; scan = ReNext(scan)) {
    if (Run(ReOperand(scan))) return true;
    input_ = save;
  }
  return false;
}

// Greedy: takes as many repetitions as possible, then gives them back one at a time until the rest
// matches.
bool RegExp::RunClosure(const uint8_t *node, const uint8_t *next) {
  int nextChar = next && ReOp(next) == kNodeExactly ? ReOperand(next)[0] : -1;
  int32_t minimum = ReOp(node) == kNodeStar ? 0 : 1;
  const char *save = input_;
  int32_t count = Repeat(ReOperand(node));
  for (; count >= minimum; --count) {
    if (++steps_ > kRegExpMaxSteps) throw RegExpError{kRegExpOther};
    input_ = save + count;
    // Skips counts after which the following literal cannot start. For "[0-9]+5 " on "125 ", count
    // 3 leaves a blank and is skipped; count 2 leaves "5 " and matches.
    if (nextChar >= 0 && (input_ >= end_ || Fold(*input_) != nextChar)) continue;
    if (Run(next)) return true;
  }
  input_ = save;
  return false;
}

// Counts how often the simple atom matches in a row from input_, without moving input_. The node
// kinds handled are those the parser marks as simple.
int32_t RegExp::Repeat(const uint8_t *node) {
  const char *scan = input_;
  const uint8_t *operand = ReOperand(node);
  switch (ReOp(node)) {
    case kNodeAny:
      scan = end_;
      break;
    case kNodeExactly:
      while (scan < end_ && Same(*scan, static_cast<char>(operand[0]))) ++scan;
      break;
    case kNodeAnyOf:
      while (scan < end_ && InSet(operand, *scan)) ++scan;
      break;
    case kNodeAnyBut:
      while (scan < end_ && !InSet(operand, *scan)) ++scan;
      break;
    default:
      throw RegExpError{kRegExpOther};
  }
  return static_cast<int32_t>(scan - input_);
}

}  // namespace edit_kernel
