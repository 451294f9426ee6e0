// The `+` of texts: the text each operand gives a concatenation (a number
// its display text less the padding, a field its contents), the joined
// value with its blank rule, and the join stored straight into a variable
// whose text can take it in place.
#pragma once

#include <cstddef>
#include <string>

struct CVar;

// Joins the two operands into the left one and drops the right one (the
// stack's top): a blank on either side gives a blank of the joined length,
// null when either is null; joins longer than 2,147,483,646 raise 181.
void Concatenate(CVar &left, CVar &right);

// The text an operand gives a concatenation; sets *blank when it is blank.
std::string ConcatText(const CVar &cell, bool *blank);

// A text or whole number a concatenation reads as it lies: the text's bytes,
// or the number's digits written here. False for any other operand (blanks,
// fields, other kinds of value), which take ConcatText's way.
struct ConcatPiece {
  const char *text = nullptr;
  size_t length = 0;
  char digits[12];  // a sign and ten digits, at the end
};
bool ConcatPieceOf(const CVar &cell, ConcatPiece &piece);

// ADD then ASSIGN (not kept) of the stack's top three cells (the variable's
// reference, the left and the right operand) where the operands are a text
// and a text or whole number, the join is short and the variable holds a
// String object that can take it in place (IValueObjects::
// TextReplaceableInPlace, counting the operands that hold the same one): the
// joined text is written into that object and the three cells are dropped,
// as the two instructions would leave them. False, having changed nothing,
// otherwise.
bool ConcatenateIntoVariable();
