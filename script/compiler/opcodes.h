// The opcode information table: for each of the 128 opcodes of the p-code,
// how far the interpreter advances after its handler, how many words the
// instruction has, what kind its operands are and whether it ends a
// statement. The compiler, the object-file reader, the code copier, the
// disassembler and the interpreter all walk code with it.
#pragma once

#include <cstdint>

enum Opcode : uint16_t {
  OP_PUSH_NAME_INDEX = 0,
  OP_PUSH_VAR_COPY = 1,
  OP_PUSH_VAR_REF = 2,
  OP_PUSH_INT16 = 3,
  OP_PUSH_CONST = 4,
  OP_PUSH_CONST_STRING = 5,
  OP_JUMP_IF_FALSE = 6,
  OP_JUMP = 7,
  OP_JUMP_IF_TRUE_KEEP = 8,
  OP_JUMP_IF_FALSE_KEEP = 9,
  OP_BIT_OR = 10,
  OP_BIT_XOR = 11,
  OP_BIT_AND = 12,
  OP_GT = 13,
  OP_LT = 14,
  OP_GE = 15,
  OP_LE = 16,
  OP_EQ_EXACT = 17,
  OP_NE = 18,
  OP_EQ = 19,
  OP_CHECK_LOGICAL = 20,
  OP_SHL = 21,
  OP_SHR = 22,
  OP_USHR = 23,
  OP_ADD = 24,
  OP_SUB = 25,
  OP_DIV = 26,
  OP_MUL = 27,
  OP_MOD = 28,
  OP_ADD_ASSIGN = 29,
  OP_SUB_ASSIGN = 30,
  OP_MUL_ASSIGN = 31,
  OP_DIV_ASSIGN = 32,
  OP_MOD_ASSIGN = 33,
  OP_SHL_ASSIGN = 34,
  OP_SHR_ASSIGN = 35,
  OP_USHR_ASSIGN = 36,
  OP_AND_ASSIGN = 37,
  OP_OR_ASSIGN = 38,
  OP_XOR_ASSIGN = 39,
  OP_ASSIGN = 40,
  OP_NOT = 41,
  OP_NEG = 42,
  OP_BIT_NOT = 43,
  OP_PRE_INCDEC = 44,
  OP_POST_INCDEC = 45,
  OP_JUMP_STMT = 46,
  OP_JUMP_FAR = 47,
  OP_LOOP_IF_FALSE = 48,
  OP_LOOP_IF_FALSE_FAR = 49,
  OP_LOOP_IF_TRUE = 50,
  OP_LOOP_IF_TRUE_FAR = 51,
  OP_ENTER_BLOCK = 52,
  OP_RETURN_TO_HOST = 53,
  OP_END = 54,
  OP_RETURN = 55,
  OP_RETURN_VALUE = 56,
  OP_PUSH_MEMBER_REF = 57,
  OP_PUSH_MEMBER_VALUE = 58,
  OP_PUSH_WITH_NAME_REF = 59,
  OP_PUSH_WITH_NAME_VALUE = 60,
  OP_DROP_IF_ANY = 61,
  OP_EXPR_STMT = 62,
  OP_PUSH_VAR_REF_DEFINED = 63,
  OP_PUSH_WITH_OBJECT = 64,
  OP_WITH_BEGIN = 65,
  OP_WITH_END = 66,
  OP_FORIN_BEGIN = 67,
  OP_FORIN_NEXT = 68,
  OP_THROW = 69,
  OP_TRY = 70,
  OP_CATCH_STORE = 71,
  OP_CATCH_CLAUSE = 72,
  OP_TRY_END = 73,
  OP_FINALLY_BEGIN = 74,
  OP_FINALLY_END = 75,
  OP_LEAVE_TRY_JUMP = 76,
  OP_LEAVE_TRY_JUMP_FAR = 77,
  OP_LEAVE_TRY_RETURN = 78,
  OP_LEAVE_TRY_RETURN_VALUE = 79,
  OP_CASE_JUMP = 80,
  OP_CASE_JUMP_FAR = 81,
  OP_PUSH_CELL_AT = 82,
  OP_DO_FILE = 83,
  OP_RETURN_AT_END = 84,
  OP_PUSH_NAME_REF = 85,
  OP_DEREF = 86,
  OP_PUSH_ELEMENT_REF = 87,
  OP_PUSH_ELEMENT_VALUE = 88,
  OP_MAKE_CODEBLOCK = 89,
  OP_PUSH_FUNC_REF = 90,
  OP_FILL_LITERAL = 91,
  OP_PUSH_CODE_ADDR = 92,
  OP_CALL = 93,
  OP_CALL_STUB = 94,
  OP_SET_NAME_CONST = 95,
  OP_COVERAGE = 96,
  OP_DECLARE_ARRAYS = 97,
  OP_BIND_PARAMETERS = 98,
  OP_RESERVED_99 = 99,
  OP_DECLARE_PUBLIC = 100,
  OP_STORE_STMT = 101,
  OP_DECLARE_VAR = 102,
  OP_PUSH_MINUS_ONE = 103,
  OP_PUSH_EMPTY_STRING = 104,
  OP_SET_CLASS_FILE = 105,
  OP_ACTIVATE_CONTEXT = 106,
  OP_SCOPE_MEMBER = 107,
  OP_BIND_FORM = 108,
  OP_FINISH_OBJECT = 109,
  OP_CLASS_PROLOGUE = 110,
  OP_NOTIFY_CONSTRUCTED = 111,
  OP_SET_PROCEDURE = 112,
  OP_TEST_UNDEFINED = 113,
  OP_DECLARE_EXTERN = 114,
  OP_FUNCTION_HEADER = 115,
  OP_ALIAS_PREFIX = 116,
  OP_PUSH_VAR_BY_INDEX = 117,
  OP_POWER = 118,
  OP_NOP_119 = 119,
  OP_PUSH_VAR_VALUE = 120,
  OP_PLACEHOLDER = 121,
  OP_CONTAINS = 122,
  OP_NOP_123 = 123,
  OP_PRINT_LIST = 124,
  OP_QUIT = 125,
  OP_CLEAR = 126,
  OP_VLMDEBUG = 127,
};

constexpr int kOpcodeCount = 128;

// Operand kinds.
enum OperandKind : uint8_t {
  OPK_CONSTANT = 0,   // offset of a constant from the end of the block's buffer
  OPK_NAME = 1,       // name id (fixed up when the block is loaded)
  OPK_CODE = 2,       // byte offset into the current block
  OPK_IMMEDIATE = 3,  // plain numbers
  OPK_FAR = 4,        // an offset and a block number
};

struct OpcodeInfoEntry {
  uint8_t advance;    // words added to IP after the handler; 0 when it sets IP
  uint8_t length;     // words, the opcode word included
  uint8_t kind;       // `OperandKind`
  uint8_t statement;  // 1: ends a statement; the last word holds the line
};

// In the header so that a handler's own advance is a constant of the
// dispatch loop rather than a load from the table.
[[gnu::visibility("hidden")]] inline constexpr OpcodeInfoEntry OpcodeInfo[kOpcodeCount] = {
    {2, 2, 1, 0},  // 0 OP_PUSH_NAME_INDEX
    {2, 2, 1, 0},  // 1 OP_PUSH_VAR_COPY
    {2, 2, 1, 0},  // 2 OP_PUSH_VAR_REF
    {2, 2, 3, 0},  // 3 OP_PUSH_INT16
    {2, 2, 0, 0},  // 4 OP_PUSH_CONST
    {2, 2, 0, 0},  // 5 OP_PUSH_CONST_STRING
    {0, 2, 2, 0},  // 6 OP_JUMP_IF_FALSE
    {0, 2, 2, 0},  // 7 OP_JUMP
    {0, 2, 2, 0},  // 8 OP_JUMP_IF_TRUE_KEEP
    {0, 2, 2, 0},  // 9 OP_JUMP_IF_FALSE_KEEP
    {1, 1, 3, 0},  // 10 OP_BIT_OR
    {1, 1, 3, 0},  // 11 OP_BIT_XOR
    {1, 1, 3, 0},  // 12 OP_BIT_AND
    {1, 1, 3, 0},  // 13 OP_GT
    {1, 1, 3, 0},  // 14 OP_LT
    {1, 1, 3, 0},  // 15 OP_GE
    {1, 1, 3, 0},  // 16 OP_LE
    {1, 1, 3, 0},  // 17 OP_EQ_EXACT
    {1, 1, 3, 0},  // 18 OP_NE
    {1, 1, 3, 0},  // 19 OP_EQ
    {1, 1, 3, 0},  // 20 OP_CHECK_LOGICAL
    {1, 1, 3, 0},  // 21 OP_SHL
    {1, 1, 3, 0},  // 22 OP_SHR
    {1, 1, 3, 0},  // 23 OP_USHR
    {1, 1, 3, 0},  // 24 OP_ADD
    {1, 1, 3, 0},  // 25 OP_SUB
    {1, 1, 3, 0},  // 26 OP_DIV
    {1, 1, 3, 0},  // 27 OP_MUL
    {1, 1, 3, 0},  // 28 OP_MOD
    {3, 3, 3, 1},  // 29 OP_ADD_ASSIGN
    {3, 3, 3, 1},  // 30 OP_SUB_ASSIGN
    {3, 3, 3, 1},  // 31 OP_MUL_ASSIGN
    {3, 3, 3, 1},  // 32 OP_DIV_ASSIGN
    {3, 3, 3, 1},  // 33 OP_MOD_ASSIGN
    {3, 3, 3, 1},  // 34 OP_SHL_ASSIGN
    {3, 3, 3, 1},  // 35 OP_SHR_ASSIGN
    {3, 3, 3, 1},  // 36 OP_USHR_ASSIGN
    {3, 3, 3, 1},  // 37 OP_AND_ASSIGN
    {3, 3, 3, 1},  // 38 OP_OR_ASSIGN
    {3, 3, 3, 1},  // 39 OP_XOR_ASSIGN
    {3, 3, 3, 1},  // 40 OP_ASSIGN
    {1, 1, 3, 0},  // 41 OP_NOT
    {1, 1, 3, 0},  // 42 OP_NEG
    {1, 1, 3, 0},  // 43 OP_BIT_NOT
    {2, 2, 3, 0},  // 44 OP_PRE_INCDEC
    {2, 2, 3, 0},  // 45 OP_POST_INCDEC
    {0, 4, 2, 1},  // 46 OP_JUMP_STMT
    {0, 4, 4, 1},  // 47 OP_JUMP_FAR
    {0, 4, 2, 1},  // 48 OP_LOOP_IF_FALSE
    {0, 4, 4, 1},  // 49 OP_LOOP_IF_FALSE_FAR
    {0, 4, 2, 1},  // 50 OP_LOOP_IF_TRUE
    {0, 4, 4, 1},  // 51 OP_LOOP_IF_TRUE_FAR
    {0, 3, 4, 1},  // 52 OP_ENTER_BLOCK
    {0, 1, 3, 0},  // 53 OP_RETURN_TO_HOST
    {2, 2, 3, 0},  // 54 OP_END
    {0, 2, 3, 1},  // 55 OP_RETURN
    {0, 3, 3, 1},  // 56 OP_RETURN_VALUE
    {3, 3, 1, 0},  // 57 OP_PUSH_MEMBER_REF
    {3, 3, 1, 0},  // 58 OP_PUSH_MEMBER_VALUE
    {3, 3, 1, 0},  // 59 OP_PUSH_WITH_NAME_REF
    {3, 3, 1, 0},  // 60 OP_PUSH_WITH_NAME_VALUE
    {1, 1, 3, 0},  // 61 OP_DROP_IF_ANY
    {2, 2, 3, 1},  // 62 OP_EXPR_STMT
    {2, 2, 1, 0},  // 63 OP_PUSH_VAR_REF_DEFINED
    {1, 1, 3, 0},  // 64 OP_PUSH_WITH_OBJECT
    {2, 2, 3, 1},  // 65 OP_WITH_BEGIN
    {2, 2, 3, 1},  // 66 OP_WITH_END
    {1, 1, 3, 0},  // 67 OP_FORIN_BEGIN
    {0, 2, 2, 0},  // 68 OP_FORIN_NEXT
    {0, 2, 3, 1},  // 69 OP_THROW
    {2, 2, 3, 1},  // 70 OP_TRY
    {2, 2, 3, 1},  // 71 OP_CATCH_STORE
    {4, 4, 1, 0},  // 72 OP_CATCH_CLAUSE
    {2, 2, 3, 1},  // 73 OP_TRY_END
    {2, 2, 3, 1},  // 74 OP_FINALLY_BEGIN
    {0, 1, 3, 0},  // 75 OP_FINALLY_END
    {0, 4, 2, 1},  // 76 OP_LEAVE_TRY_JUMP
    {0, 4, 4, 1},  // 77 OP_LEAVE_TRY_JUMP_FAR
    {0, 2, 3, 1},  // 78 OP_LEAVE_TRY_RETURN
    {0, 3, 3, 1},  // 79 OP_LEAVE_TRY_RETURN_VALUE
    {0, 4, 2, 1},  // 80 OP_CASE_JUMP
    {0, 4, 4, 1},  // 81 OP_CASE_JUMP_FAR
    {3, 3, 3, 0},  // 82 OP_PUSH_CELL_AT
    {0, 2, 3, 1},  // 83 OP_DO_FILE
    {0, 2, 3, 1},  // 84 OP_RETURN_AT_END
    {2, 2, 1, 0},  // 85 OP_PUSH_NAME_REF
    {1, 1, 3, 0},  // 86 OP_DEREF
    {1, 1, 3, 0},  // 87 OP_PUSH_ELEMENT_REF
    {1, 1, 3, 0},  // 88 OP_PUSH_ELEMENT_VALUE
    {2, 2, 3, 0},  // 89 OP_MAKE_CODEBLOCK
    {2, 2, 1, 0},  // 90 OP_PUSH_FUNC_REF
    {1, 1, 3, 0},  // 91 OP_FILL_LITERAL
    {2, 2, 2, 0},  // 92 OP_PUSH_CODE_ADDR
    {0, 1, 3, 0},  // 93 OP_CALL
    {0, 3, 3, 0},  // 94 OP_CALL_STUB
    {5, 5, 1, 1},  // 95 OP_SET_NAME_CONST
    {3, 3, 3, 0},  // 96 OP_COVERAGE
    {2, 2, 3, 1},  // 97 OP_DECLARE_ARRAYS
    {3, 3, 3, 1},  // 98 OP_BIND_PARAMETERS
    {3, 3, 1, 1},  // 99 OP_RESERVED_99
    {2, 2, 3, 1},  // 100 OP_DECLARE_PUBLIC
    {2, 2, 3, 1},  // 101 OP_STORE_STMT
    {2, 2, 3, 1},  // 102 OP_DECLARE_VAR
    {1, 1, 3, 0},  // 103 OP_PUSH_MINUS_ONE
    {1, 1, 3, 0},  // 104 OP_PUSH_EMPTY_STRING
    {1, 1, 3, 0},  // 105 OP_SET_CLASS_FILE
    {1, 1, 3, 0},  // 106 OP_ACTIVATE_CONTEXT
    {3, 3, 1, 0},  // 107 OP_SCOPE_MEMBER
    {1, 1, 3, 0},  // 108 OP_BIND_FORM
    {1, 1, 3, 0},  // 109 OP_FINISH_OBJECT
    {3, 3, 1, 0},  // 110 OP_CLASS_PROLOGUE
    {1, 1, 3, 0},  // 111 OP_NOTIFY_CONSTRUCTED
    {3, 3, 3, 1},  // 112 OP_SET_PROCEDURE
    {2, 2, 1, 0},  // 113 OP_TEST_UNDEFINED
    {2, 2, 3, 1},  // 114 OP_DECLARE_EXTERN
    {3, 3, 1, 1},  // 115 OP_FUNCTION_HEADER
    {1, 1, 3, 0},  // 116 OP_ALIAS_PREFIX
    {1, 1, 3, 0},  // 117 OP_PUSH_VAR_BY_INDEX
    {1, 1, 3, 0},  // 118 OP_POWER
    {2, 2, 3, 0},  // 119 OP_NOP_119
    {2, 2, 1, 0},  // 120 OP_PUSH_VAR_VALUE
    {1, 1, 3, 0},  // 121 OP_PLACEHOLDER
    {1, 1, 3, 0},  // 122 OP_CONTAINS
    {1, 1, 3, 0},  // 123 OP_NOP_123
    {3, 3, 3, 1},  // 124 OP_PRINT_LIST
    {2, 2, 3, 1},  // 125 OP_QUIT
    {2, 2, 3, 1},  // 126 OP_CLEAR
    {1, 1, 3, 0},  // 127 OP_VLMDEBUG
};

// ---- In-memory forms of loaded code ----
// After a program's block is loaded, the interpreter puts one of these in
// place of the opcode word of the first instruction of a common run
// (script/vm/fused_instructions); its handler runs the whole run when the
// values allow and otherwise does exactly what the first instruction does.
// The run's instructions and operands stay where they were. No file ever
// holds one (the verifier refuses every word past the table), and every
// reader of loaded code other than the dispatch loop reads opcodes through
// OriginalOpcode.
enum FusedOpcode : uint16_t {
  // PUSH_VAR_COPY v; PUSH_CONST k; ADD|SUB|MUL|MOD -> v op k
  OP_VAR_CONST_ADD = kOpcodeCount,
  OP_VAR_CONST_SUB,
  OP_VAR_CONST_MUL,
  OP_VAR_CONST_MOD,
  // PUSH_VAR_COPY v; PUSH_CONST k; a comparison; LOOP_IF_TRUE|LOOP_IF_FALSE:
  // the jump taken when v relation k (a LOOP_IF_FALSE takes the opposite
  // relation)
  OP_VAR_CONST_JUMP_LT,
  OP_VAR_CONST_JUMP_GT,
  OP_VAR_CONST_JUMP_LE,
  OP_VAR_CONST_JUMP_GE,
  OP_VAR_CONST_JUMP_EQ,
  OP_VAR_CONST_JUMP_NE,
  // PUSH_VAR_REF_DEFINED v; PRE_INCDEC|POST_INCDEC n; EXPR_STMT: v += n
  OP_INCDEC_STATEMENT,
  // ADD|SUB; ASSIGN 0 line: the result assigned
  OP_ADD_THEN_ASSIGN,
  OP_SUB_THEN_ASSIGN,
  // PUSH_VAR_REF a; PUSH_VAR_COPY b: both pushed
  OP_VAR_REF_VAR_COPY,
  // PUSH_VAR_COPY o; PUSH_MEMBER_VALUE x: o's member x
  OP_VAR_MEMBER_VALUE,
  // PUSH_VAR_COPY o; PUSH_MEMBER_REF x: a reference to o's member x
  OP_VAR_MEMBER_REF,
  // PUSH_VAR_COPY a; PUSH_VAR_COPY i; PUSH_INT16 1; PUSH_ELEMENT_VALUE: a[i]
  OP_VAR_ELEMENT_BY_VAR,
  // PUSH_CONST k; ADD|SUB: k added to or taken from the top
  OP_CONST_ADD,
  OP_CONST_SUB,
  // PUSH_CONST k; ADD|SUB; ASSIGN 0 line: the same, then assigned
  OP_CONST_ADD_THEN_ASSIGN,
  OP_CONST_SUB_THEN_ASSIGN,
  // An increment statement of v, then a loop test of the same v against an
  // integer constant (a counting loop's step and test): v += n, then the
  // jump taken when v relation k
  OP_STEP_THEN_JUMP_LT,
  OP_STEP_THEN_JUMP_GT,
  OP_STEP_THEN_JUMP_LE,
  OP_STEP_THEN_JUMP_GE,
  OP_STEP_THEN_JUMP_EQ,
  OP_STEP_THEN_JUMP_NE,
  // PUSH_VAR_COPY o; PUSH_MEMBER_VALUE x 1: o's member x fetched for a call
  OP_VAR_METHOD,
  // PUSH_VAR_REF s; PUSH_VAR_COPY s; PUSH_VAR_COPY a; PUSH_VAR_COPY i;
  // PUSH_INT16 1; PUSH_ELEMENT_VALUE; ADD; ASSIGN 0 line: s = s + a[i]
  OP_ADD_ELEMENT_TO_VAR,
  // PUSH_INT16 n; CALL: a call of n arguments
  OP_COUNT_THEN_CALL,
  // PUSH_VAR_REF s; PUSH_VAR_COPY s; PUSH_VAR_COPY v; PUSH_CONST k;
  // ADD|SUB|MUL|MOD; ADD|SUB; ASSIGN 0 line: s = s + v op k (or s - ...)
  OP_VAR_CONST_RESULT_TO_VAR,
  // PUSH_VAR_COPY o; PUSH_MEMBER_REF x; PUSH_VAR_COPY o; PUSH_MEMBER_VALUE x 0;
  // PUSH_CONST k; ADD|SUB; ASSIGN 0 line: o.x = o.x + k (or - k)
  OP_MEMBER_CONST_TO_MEMBER,
  // PUSH_VAR_COPY o; PUSH_MEMBER_VALUE x 1; PUSH_NAME_REF a; PUSH_INT16 1;
  // CALL: o.x(a)
  OP_VAR_METHOD_CALL,
  OP_FUSED_END
};
constexpr int kFusedOpcodeCount = OP_FUSED_END - kOpcodeCount;

// The opcode of the first instruction of each in-memory form's run.
[[gnu::visibility("hidden")]] inline constexpr uint16_t kFusedFirstOpcode[kFusedOpcodeCount] = {
    OP_PUSH_VAR_COPY, OP_PUSH_VAR_COPY, OP_PUSH_VAR_COPY, OP_PUSH_VAR_COPY,            // var-const arithmetic
    OP_PUSH_VAR_COPY, OP_PUSH_VAR_COPY, OP_PUSH_VAR_COPY,                              // var-const jumps
    OP_PUSH_VAR_COPY, OP_PUSH_VAR_COPY, OP_PUSH_VAR_COPY,
    OP_PUSH_VAR_REF_DEFINED,                                                           // increment statement
    OP_ADD, OP_SUB,                                                                    // operator then assignment
    OP_PUSH_VAR_REF,                                                                   // reference and copy
    OP_PUSH_VAR_COPY, OP_PUSH_VAR_COPY, OP_PUSH_VAR_COPY,                              // members and elements
    OP_PUSH_CONST, OP_PUSH_CONST, OP_PUSH_CONST, OP_PUSH_CONST,                        // constant operand
    OP_PUSH_VAR_REF_DEFINED, OP_PUSH_VAR_REF_DEFINED, OP_PUSH_VAR_REF_DEFINED,         // step and test
    OP_PUSH_VAR_REF_DEFINED, OP_PUSH_VAR_REF_DEFINED, OP_PUSH_VAR_REF_DEFINED,
    OP_PUSH_VAR_COPY,                                                                  // a method for a call
    OP_PUSH_VAR_REF,                                                                   // an element summed
    OP_PUSH_INT16,                                                                     // a call's count
    OP_PUSH_VAR_REF,                                                                   // a result summed
    OP_PUSH_VAR_COPY,                                                                  // a member's step
    OP_PUSH_VAR_COPY,                                                                  // a method's call
};

// The opcode an opcode word of loaded code stands for: the word itself, or
// for an in-memory form the opcode of its run's first instruction.
inline unsigned OriginalOpcode(unsigned word) {
  return word >= kOpcodeCount && word < OP_FUSED_END ? kFusedFirstOpcode[word - kOpcodeCount] : word;
}

// The opcode's name as the disassembler shows it ("OP_?" outside the table).
const char *OpcodeName(unsigned opcode);
// Words of the instruction, 1 for an opcode outside the table so that a
// walk over damaged code still ends.
inline unsigned OpcodeLength(unsigned opcode) { return opcode < kOpcodeCount ? OpcodeInfo[opcode].length : 1; }
// The assignment opcodes 29 to 40 end a statement only when their last word
// (the line) is not 0; inside an expression it is 0.
inline bool IsAssignOpcode(unsigned opcode) { return opcode >= OP_ADD_ASSIGN && opcode <= OP_ASSIGN; }
