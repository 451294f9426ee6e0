// Filter trees in the engine's record format: conditions the engine judges
// on each record itself. A condition built from values (a rowset's form)
// becomes a chain of terms joined by AND, each comparing one field with a
// constant that travels as bytes, so no value is ever read as script text;
// a table filter's condition is translated from its compiled code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CVar;

// Node classes and operators of the record format.
enum FilterNodeClass : uint32_t { kFilterUnary = 1, kFilterBinary = 2, kFilterCompare = 3, kFilterField = 4,
                                  kFilterConstant = 5 };
enum FilterOperator : uint32_t { kFilterIsBlank = 1, kFilterIsNotBlank = 2, kFilterEqual = 3, kFilterNotEqual = 4,
                                 kFilterGreater = 5, kFilterLess = 6, kFilterGreaterEqual = 7, kFilterLessEqual = 8,
                                 kFilterNot = 9, kFilterAnd = 10, kFilterOr = 11, kFilterFieldOp = 13,
                                 kFilterConstantOp = 14 };
// Engine types of constants.
enum FilterConstantType : uint16_t { kFilterText = 1, kFilterDate = 2, kFilterLogical = 4, kFilterNumber = 7 };

struct FilterNode {
  uint32_t nodeClass = 0;
  uint32_t op = 0;
  int16_t field = 0;  // 1-based
  std::string fieldName;
  uint16_t constantType = 0;
  std::vector<uint8_t> constant;
  uint16_t caseInsensitive = 0;
  uint16_t partialLength = 0;
  std::vector<FilterNode> operands;

  static FilterNode Field(int16_t number, const std::string &name);
  // False when the value's kind has no constant (objects, code blocks,
  // blanks, ...).
  static bool Constant(const CVar &value, FilterNode &node);
  static FilterNode Of(uint32_t nodeClass, uint32_t op, std::vector<FilterNode> operands);
  size_t Count() const;
};

// One term of a form: field `field` (1-based) equal to a value, or blank.
struct FilterTerm {
  int16_t field = 0;
  std::string fieldName;
  FilterNode constant;
  bool blank = false;
  // Text comparisons: a partial match compares the constant's length only.
  bool partial = false;
  bool caseSensitive = true;
};

// The term for a script value; false when the value's kind has no constant.
bool FilterTermOfValue(const CVar &value, FilterTerm &term);

// The tree of the terms joined by AND; an empty chain gives no tree.
std::vector<uint8_t> BuildFilterTree(const std::vector<FilterTerm> &terms);
// The record of a tree.
std::vector<uint8_t> SerialiseFilterTree(const FilterNode &root);
