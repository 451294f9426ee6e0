// The translation of a table filter's compiled condition into the engine's
// filter tree, so that the engine judges the records itself. Comparisons of
// the table's fields with constants, joined by AND, OR and NOT, translate;
// anything else (memory variables, functions, arithmetic, fields of other
// tables) leaves the whole condition to the evaluation callback.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A field the condition's names may stand for: its name and the tag of its
// field reference; its number is its place in the list, from 1.
struct FilterField {
  std::string name;
  uint8_t tag;
};

struct CVar;
struct EngineFieldDescriptor;
FilterField FilterFieldOf(const EngineFieldDescriptor &descriptor, const CVar &reference);

// The tree of the condition of code block `codeBlock` when all of it
// translates, else an empty record.
std::vector<uint8_t> TranslateFilterCondition(const std::vector<FilterField> &fields, uint32_t codeBlock);
