// The operators of the script language on the value stack: arithmetic with
// its overflow, blank and null rules, concatenation, the bitwise and shift
// operators whose results stay integers within +-99,999,999, the comparison
// that every ordering of script values goes through, the substring test, and
// plain and compound assignment with increment and decrement. The left
// operand is the second cell from the top, the right operand the top; each
// two-operand operator consumes both and leaves its result.
#pragma once

#include <cstdint>

struct CVar;

// The results of CompareTopValues.
constexpr int kCompareLess = -1;
constexpr int kCompareEqual = 0;
constexpr int kCompareGreater = 1;
constexpr int kCompareUnordered = 5;  // a null against a value, two distinct objects

// The order of the two top cells, which it drops; `mode` 1 compares
// exactly (SQL character fields).
int CompareTopValues(int mode);
// The same answer for two cells that hold integers or floats, read where
// they lie.
int ComparePlainNumbers(const CVar &left, const CVar &right);
// The order of two numbers read as floats, on their first 15 significant
// digits, so that values that differ only beyond that count as equal (0.1 +
// 0.2 equals 0.3).
int CompareFloatsInFull(long double a, long double b);
// The same answer. Inline: a sort makes millions of these, and two values
// of one sign further apart than 1e-13 of the larger are ordered as they
// stand (rounding to 15 digits moves a value by less than 1e-14 of it and
// keeps the order); the rest are worked out in full.
inline int CompareFloats(long double a, long double b) {
  if (a < b && (a > 0 || b < 0) && b - a > (a > 0 ? b : -a) * 1e-13L) return -1;
  if (b < a && (b > 0 || a < 0) && a - b > (b > 0 ? a : -b) * 1e-13L) return 1;
  return CompareFloatsInFull(a, b);
}

// Integer results of bitwise and shift operators outside this range become
// floats.
constexpr int32_t kIntegerResultLimit = 99999999;

void AddTop();                                 // OP_ADD (numbers and concatenation)
void ArithmeticTop(uint16_t opcode);           // OP_SUB, OP_MUL, OP_MOD
void DivideTop();                              // OP_DIV
void PowerTop();                               // OP_POWER
void BitwiseTop(uint16_t opcode);              // OP_BIT_OR, _XOR, _AND, OP_SHL, OP_SHR, OP_USHR
void NegateTop();                              // OP_NEG
void NotTop();                                 // OP_NOT
void BitNotTop();                              // OP_BIT_NOT
void ContainsTop();                            // OP_CONTAINS
void CompareOp(uint16_t opcode);               // OP_GT .. OP_EQ
void AssignOp(uint16_t keep);                  // OP_ASSIGN
void CompoundAssign(uint16_t opcode, uint16_t keep);  // OP_ADD_ASSIGN .. OP_XOR_ASSIGN
void IncrementOp(int16_t delta, bool post);    // OP_PRE_INCDEC, OP_POST_INCDEC
