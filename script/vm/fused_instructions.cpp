// Finds the runs the dispatch loop has in-memory forms for and puts each
// form's opcode in place of its run's first opcode word. A run is chosen by
// its opcodes alone, and by its constants where the form's fast path needs
// an integer there; whether a run's values allow the fast path is the
// handler's question each time it runs.
#include "script/vm/fused_instructions.h"

#include "foundation/stored_cell.h"
#include "foundation/var.h"
#include "script/compiler/opcodes.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

// A call reads its function's opening parameter statement as the compiler
// writes it (calls.cpp, MakeCallPlan): no run starts with one of its
// opcodes, so it never meets a rewritten word. Its count (PUSH_INT16) is
// followed by the bind, never by the call that the one run starting with a
// PUSH_INT16 needs.
static_assert(std::none_of(std::begin(kFusedFirstOpcode), std::end(kFusedFirstOpcode), [](uint16_t opcode) {
  return opcode == OP_PUSH_NAME_INDEX || opcode == OP_BIND_PARAMETERS;
}));

class CRunFinder {
 public:
  CRunFinder(uint8_t *code, size_t codeBytes, const uint8_t *poolEnd)
      : m_code(code), m_words(codeBytes / 2), m_poolEnd(poolEnd) {}

  void Rewrite() {
    for (size_t at = 0; at < m_words; at += OpcodeLength(Opcode(at))) {
      const uint16_t form = FormAt(at);
      if (!form) continue;
      assert(OriginalOpcode(form) == Opcode(at));
      Put(at, form);
    }
  }

 private:
  uint16_t Word(size_t at) const {
    uint16_t word;
    std::memcpy(&word, m_code + 2 * at, sizeof word);
    return word;
  }
  void Put(size_t at, uint16_t word) { std::memcpy(m_code + 2 * at, &word, sizeof word); }
  unsigned Opcode(size_t at) const { return OriginalOpcode(Word(at)); }

  // The opcodes of the instructions from `at` on, when the code holds them
  // all: false past the end.
  bool Holds(size_t at, std::initializer_list<unsigned> opcodes) const {
    for (unsigned opcode : opcodes) {
      if (at >= m_words || Opcode(at) != opcode || at + OpcodeLength(opcode) > m_words) return false;
      at += OpcodeLength(opcode);
    }
    return true;
  }
  bool IsIntegerConstant(uint16_t offset) const {
    return m_poolEnd[-static_cast<ptrdiff_t>(offset) + static_cast<ptrdiff_t>(kStoredCellSize) - 4] == TAG_INT;
  }

  // The form of the run that starts at `at`, 0 when none starts there.
  uint16_t FormAt(size_t at) const {
    switch (Opcode(at)) {
      case OP_PUSH_VAR_COPY:
        if (IsMemberConstToMember(at)) return OP_MEMBER_CONST_TO_MEMBER;
        if (Holds(at, {OP_PUSH_VAR_COPY, OP_PUSH_MEMBER_VALUE})) {
          if (!Word(at + 4)) return OP_VAR_MEMBER_VALUE;
          return Holds(at + 5, {OP_PUSH_NAME_REF, OP_PUSH_INT16, OP_CALL}) && Word(at + 8) == 1 ? OP_VAR_METHOD_CALL
                                                                                            : OP_VAR_METHOD;
        }
        if (Holds(at, {OP_PUSH_VAR_COPY, OP_PUSH_MEMBER_REF})) return OP_VAR_MEMBER_REF;
        if (Holds(at, {OP_PUSH_VAR_COPY, OP_PUSH_VAR_COPY, OP_PUSH_INT16, OP_PUSH_ELEMENT_VALUE}) && Word(at + 5) == 1)
          return OP_VAR_ELEMENT_BY_VAR;
        return VariableAndConstantForm(at);
      case OP_PUSH_VAR_REF_DEFINED: {
        if (!Holds(at, {OP_PUSH_VAR_REF_DEFINED, OP_POST_INCDEC, OP_EXPR_STMT}) &&
            !Holds(at, {OP_PUSH_VAR_REF_DEFINED, OP_PRE_INCDEC, OP_EXPR_STMT}))
          return 0;
        // A loop test of the same variable after the statement.
        const uint16_t test = Holds(at + 6, {OP_PUSH_VAR_COPY}) && Word(at + 7) == Word(at + 1)
                                  ? VariableAndConstantForm(at + 6)
                                  : 0;
        if (test >= OP_VAR_CONST_JUMP_LT && test <= OP_VAR_CONST_JUMP_NE)
          return static_cast<uint16_t>(OP_STEP_THEN_JUMP_LT + (test - OP_VAR_CONST_JUMP_LT));
        return OP_INCDEC_STATEMENT;
      }
      case OP_PUSH_CONST:
        if (!Holds(at, {OP_PUSH_CONST}) || !IsIntegerConstant(Word(at + 1))) return 0;
        if (Holds(at, {OP_PUSH_CONST, OP_ADD, OP_ASSIGN}) && Word(at + 4) == 0) return OP_CONST_ADD_THEN_ASSIGN;
        if (Holds(at, {OP_PUSH_CONST, OP_SUB, OP_ASSIGN}) && Word(at + 4) == 0) return OP_CONST_SUB_THEN_ASSIGN;
        if (Holds(at, {OP_PUSH_CONST, OP_ADD})) return OP_CONST_ADD;
        if (Holds(at, {OP_PUSH_CONST, OP_SUB})) return OP_CONST_SUB;
        return 0;
      case OP_PUSH_VAR_REF:
        if (Holds(at, {OP_PUSH_VAR_REF, OP_PUSH_VAR_COPY, OP_PUSH_VAR_COPY, OP_PUSH_VAR_COPY, OP_PUSH_INT16,
                       OP_PUSH_ELEMENT_VALUE, OP_ADD, OP_ASSIGN}) &&
            Word(at + 3) == Word(at + 1) && Word(at + 9) == 1 && Word(at + 13) == 0)
          return OP_ADD_ELEMENT_TO_VAR;
        if (IsVarConstResultToVar(at)) return OP_VAR_CONST_RESULT_TO_VAR;
        return Holds(at, {OP_PUSH_VAR_REF, OP_PUSH_VAR_COPY}) ? OP_VAR_REF_VAR_COPY : 0;
      case OP_PUSH_INT16: return Holds(at, {OP_PUSH_INT16, OP_CALL}) ? OP_COUNT_THEN_CALL : 0;
      case OP_ADD: return Holds(at, {OP_ADD, OP_ASSIGN}) && Word(at + 2) == 0 ? OP_ADD_THEN_ASSIGN : 0;
      case OP_SUB: return Holds(at, {OP_SUB, OP_ASSIGN}) && Word(at + 2) == 0 ? OP_SUB_THEN_ASSIGN : 0;
      default: return 0;
    }
  }

  // PUSH_VAR_REF s; PUSH_VAR_COPY s; PUSH_VAR_COPY v; PUSH_CONST k with an
  // integer k; ADD|SUB|MUL|MOD; ADD|SUB; ASSIGN 0 line.
  bool IsVarConstResultToVar(size_t at) const {
    if (!Holds(at, {OP_PUSH_VAR_REF, OP_PUSH_VAR_COPY, OP_PUSH_VAR_COPY, OP_PUSH_CONST}) ||
        Word(at + 3) != Word(at + 1) || !IsIntegerConstant(Word(at + 7)))
      return false;
    const unsigned operation = at + 8 < m_words ? Opcode(at + 8) : 0;
    if (operation != OP_ADD && operation != OP_SUB && operation != OP_MUL && operation != OP_MOD) return false;
    return (Holds(at + 9, {OP_ADD, OP_ASSIGN}) || Holds(at + 9, {OP_SUB, OP_ASSIGN})) && Word(at + 11) == 0;
  }

  // PUSH_VAR_COPY o; PUSH_MEMBER_REF x; PUSH_VAR_COPY o; PUSH_MEMBER_VALUE x
  // 0; PUSH_CONST k with an integer k; ADD|SUB; ASSIGN 0 line: the same
  // variable and member twice, the member read as a value.
  bool IsMemberConstToMember(size_t at) const {
    if (!Holds(at, {OP_PUSH_VAR_COPY, OP_PUSH_MEMBER_REF, OP_PUSH_VAR_COPY, OP_PUSH_MEMBER_VALUE, OP_PUSH_CONST}) ||
        Word(at + 6) != Word(at + 1) || Word(at + 8) != Word(at + 3) || Word(at + 9) != 0 ||
        !IsIntegerConstant(Word(at + 11)))
      return false;
    return (Holds(at + 12, {OP_ADD, OP_ASSIGN}) || Holds(at + 12, {OP_SUB, OP_ASSIGN})) && Word(at + 14) == 0;
  }

  // PUSH_VAR_COPY v; PUSH_CONST k with an integer k, then an operator, or a
  // comparison and a loop test.
  uint16_t VariableAndConstantForm(size_t at) const {
    if (!Holds(at, {OP_PUSH_VAR_COPY, OP_PUSH_CONST}) || !IsIntegerConstant(Word(at + 3)) || at + 4 >= m_words)
      return 0;
    const unsigned operation = Opcode(at + 4);
    switch (operation) {
      case OP_ADD: return OP_VAR_CONST_ADD;
      case OP_SUB: return OP_VAR_CONST_SUB;
      case OP_MUL: return OP_VAR_CONST_MUL;
      case OP_MOD: return OP_VAR_CONST_MOD;
      default: break;
    }
    const bool jumpWhenTrue = Holds(at + 5, {OP_LOOP_IF_TRUE});
    if (!jumpWhenTrue && !Holds(at + 5, {OP_LOOP_IF_FALSE})) return 0;
    // A loop test that jumps when the comparison fails jumps when its
    // opposite holds.
    switch (operation) {
      case OP_LT: return jumpWhenTrue ? OP_VAR_CONST_JUMP_LT : OP_VAR_CONST_JUMP_GE;
      case OP_GT: return jumpWhenTrue ? OP_VAR_CONST_JUMP_GT : OP_VAR_CONST_JUMP_LE;
      case OP_LE: return jumpWhenTrue ? OP_VAR_CONST_JUMP_LE : OP_VAR_CONST_JUMP_GT;
      case OP_GE: return jumpWhenTrue ? OP_VAR_CONST_JUMP_GE : OP_VAR_CONST_JUMP_LT;
      case OP_EQ: return jumpWhenTrue ? OP_VAR_CONST_JUMP_EQ : OP_VAR_CONST_JUMP_NE;
      case OP_NE: return jumpWhenTrue ? OP_VAR_CONST_JUMP_NE : OP_VAR_CONST_JUMP_EQ;
      default: return 0;
    }
  }

  uint8_t *m_code;
  size_t m_words;
  const uint8_t *m_poolEnd;
};

}  // namespace

void FuseInstructions(uint8_t *code, size_t codeBytes, const uint8_t *poolEnd) {
  CRunFinder(code, codeBytes, poolEnd).Rewrite();
}
