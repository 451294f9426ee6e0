// Filter trees in the engine's record format: conditions the engine judges
// on each record itself. A condition built from values (a rowset's form)
// becomes a chain of terms joined by AND, each comparing one field with a
// constant that travels as bytes, so no value is ever read as script text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CVar;

// One term: field `field` (1-based) compared for equality with a constant,
// or tested for being blank when the constant is empty.
struct FilterTerm {
  int16_t field = 0;
  std::string fieldName;
  uint16_t constantType = 0;  // engine type: 1 text, 2 date, 4 logical, 7 number
  std::vector<uint8_t> constant;
  bool blank = false;
  // Text comparisons: a partial match compares the constant's length only.
  bool partial = false;
  bool caseSensitive = true;
};

// The term for a script value; false when the value's kind has no constant
// (objects, code blocks, ...).
bool FilterTermOfValue(const CVar &value, FilterTerm &term);

// The tree of the terms joined by AND; an empty chain gives no tree.
std::vector<uint8_t> BuildFilterTree(const std::vector<FilterTerm> &terms);
