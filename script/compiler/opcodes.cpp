// The opcode information table and the opcode names.
#include "script/compiler/opcodes.h"

// Holds two constant tables of kOpcodeCount entries, both indexed by opcode number: the shape of
// each instruction and its printable name. A row's position is its only link to the Opcode enum,
// as the numbers and names in the trailing comments are not checked by the compiler, so the enum
// and both tables have to change together. Names are read through OpcodeName, which checks the
// range first; a direct index into OpcodeInfo has to be kept below 128 by its user. Nothing here
// changes at run time, so no set-up call is needed.
const OpcodeInfoEntry OpcodeInfo[kOpcodeCount] = {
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

namespace {
// Entry n has to be the name of the opcode with value n. A name left out in the middle moves each
// later one down by one, so the disassembler would show wrong names from there on, and the last
// entry would become a null pointer, because the fixed array size accepts too few initialisers
// without an error. Unused-looking numbers such as 99, 119 and 123 therefore keep their entries,
// which hold the places of those after them.
const char *const kOpcodeNames[kOpcodeCount] = {
    "OP_PUSH_NAME_INDEX",
    "OP_PUSH_VAR_COPY",
    "OP_PUSH_VAR_REF",
    "OP_PUSH_INT16",
    "OP_PUSH_CONST",
    "OP_PUSH_CONST_STRING",
    "OP_JUMP_IF_FALSE",
    "OP_JUMP",
    "OP_JUMP_IF_TRUE_KEEP",
    "OP_JUMP_IF_FALSE_KEEP",
    "OP_BIT_OR",
    "OP_BIT_XOR",
    "OP_BIT_AND",
    "OP_GT",
    "OP_LT",
    "OP_GE",
    "OP_LE",
    "OP_EQ_EXACT",
    "OP_NE",
    "OP_EQ",
    "OP_CHECK_LOGICAL",
    "OP_SHL",
    "OP_SHR",
    "OP_USHR",
    "OP_ADD",
    "OP_SUB",
    "OP_DIV",
    "OP_MUL",
    "OP_MOD",
    "OP_ADD_ASSIGN",
    "OP_SUB_ASSIGN",
    "OP_MUL_ASSIGN",
    "OP_DIV_ASSIGN",
    "OP_MOD_ASSIGN",
    "OP_SHL_ASSIGN",
    "OP_SHR_ASSIGN",
    "OP_USHR_ASSIGN",
    "OP_AND_ASSIGN",
    "OP_OR_ASSIGN",
    "OP_XOR_ASSIGN",
    "OP_ASSIGN",
    "OP_NOT",
    "OP_NEG",
    "OP_BIT_NOT",
    "OP_PRE_INCDEC",
    "OP_POST_INCDEC",
    "OP_JUMP_STMT",
    "OP_JUMP_FAR",
    "OP_LOOP_IF_FALSE",
    "OP_LOOP_IF_FALSE_FAR",
    "OP_LOOP_IF_TRUE",
    "OP_LOOP_IF_TRUE_FAR",
    "OP_ENTER_BLOCK",
    "OP_RETURN_TO_HOST",
    "OP_END",
    "OP_RETURN",
    "OP_RETURN_VALUE",
    "OP_PUSH_MEMBER_REF",
    "OP_PUSH_MEMBER_VALUE",
    "OP_PUSH_WITH_NAME_REF",
    "OP_PUSH_WITH_NAME_VALUE",
    "OP_DROP_IF_ANY",
    "OP_EXPR_STMT",
    "OP_PUSH_VAR_REF_DEFINED",
    "OP_PUSH_WITH_OBJECT",
    "OP_WITH_BEGIN",
    "OP_WITH_END",
    "OP_FORIN_BEGIN",
    "OP_FORIN_NEXT",
    "OP_THROW",
    "OP_TRY",
    "OP_CATCH_STORE",
    "OP_CATCH_CLAUSE",
    "OP_TRY_END",
    "OP_FINALLY_BEGIN",
    "OP_FINALLY_END",
    "OP_LEAVE_TRY_JUMP",
    "OP_LEAVE_TRY_JUMP_FAR",
    "OP_LEAVE_TRY_RETURN",
    "OP_LEAVE_TRY_RETURN_VALUE",
    "OP_CASE_JUMP",
    "OP_CASE_JUMP_FAR",
    "OP_PUSH_CELL_AT",
    "OP_DO_FILE",
    "OP_RETURN_AT_END",
    "OP_PUSH_NAME_REF",
    "OP_DEREF",
    "OP_PUSH_ELEMENT_REF",
    "OP_PUSH_ELEMENT_VALUE",
    "OP_MAKE_CODEBLOCK",
    "OP_PUSH_FUNC_REF",
    "OP_FILL_LITERAL",
    "OP_PUSH_CODE_ADDR",
    "OP_CALL",
    "OP_CALL_STUB",
    "OP_SET_NAME_CONST",
    "OP_COVERAGE",
    "OP_DECLARE_ARRAYS",
    "OP_BIND_PARAMETERS",
    "OP_RESERVED_99",
    "OP_DECLARE_PUBLIC",
    "OP_STORE_STMT",
    "OP_DECLARE_VAR",
    "OP_PUSH_MINUS_ONE",
    "OP_PUSH_EMPTY_STRING",
    "OP_SET_CLASS_FILE",
    "OP_ACTIVATE_CONTEXT",
    "OP_SCOPE_MEMBER",
    "OP_BIND_FORM",
    "OP_FINISH_OBJECT",
    "OP_CLASS_PROLOGUE",
    "OP_NOTIFY_CONSTRUCTED",
    "OP_SET_PROCEDURE",
    "OP_TEST_UNDEFINED",
    "OP_DECLARE_EXTERN",
    "OP_FUNCTION_HEADER",
    "OP_ALIAS_PREFIX",
    "OP_PUSH_VAR_BY_INDEX",
    "OP_POWER",
    "OP_NOP_119",
    "OP_PUSH_VAR_VALUE",
    "OP_PLACEHOLDER",
    "OP_CONTAINS",
    "OP_NOP_123",
    "OP_PRINT_LIST",
    "OP_QUIT",
    "OP_CLEAR",
    "OP_VLMDEBUG",
};
}  // namespace

// The parameter is unsigned, so one comparison covers both ends: a negative int passed in turns
// into a huge value and gives "OP_?" as well. 127 gives "OP_VLMDEBUG", while 128 is already
// outside. In-memory forms start at 128, so for loaded code the word goes through OriginalOpcode
// first: 128, OP_VAR_CONST_ADD, becomes 1 and is shown as "OP_PUSH_VAR_COPY". The result points to
// a string literal, which lasts for the whole run and must not be freed or written to.
const char *OpcodeName(unsigned opcode) { return opcode < kOpcodeCount ? kOpcodeNames[opcode] : "OP_?"; }
