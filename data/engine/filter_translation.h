// The translation of a table filter's compiled condition into the engine's
// filter tree, so that the engine judges the records itself. Comparisons of
// the table's fields with constants, joined by AND, OR and NOT, translate;
// anything else (memory variables, functions, arithmetic, fields of other
// tables) leaves the whole condition to the evaluation callback.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the translation asks of the owner of the fields a condition's names
// may stand for (a table driver or a rowset); fields are numbered from 0.
class IFilterInfo {
 public:
  // The name in the field's descriptor.
  virtual std::string GetFilterFieldName(uint16_t field) = 0;
  // The field's type byte, in the numbering of field-reference tags.
  virtual uint8_t GetFilterFieldType(uint16_t field) = 0;
  // A text compared with a field, from the program's character set into the
  // table's: the engine compares it with the stored bytes.
  virtual void ConvertFilterText(const char *source, char *destination, int32_t length) = 0;

 protected:
  ~IFilterInfo() = default;
};

struct FilterNode;

// Puts a text constant into the owner's table set (other constants stay).
void ConvertTextConstant(IFilterInfo &owner, FilterNode &constant);

// The tree of the condition of code block `codeBlock` over the owner's
// first `fieldCount` fields when all of it translates, else an empty record.
std::vector<uint8_t> TranslateFilterCondition(IFilterInfo &fields, uint16_t fieldCount, uint32_t codeBlock);
