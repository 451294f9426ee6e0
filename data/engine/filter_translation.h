// The translation of a table filter's compiled condition into the engine's
// filter tree, so that the engine judges the records itself. Comparisons of
// the table's fields with constants, joined by AND, OR and NOT, translate;
// anything else (memory variables, functions, arithmetic, fields of other
// tables) leaves the whole condition to the evaluation callback.
#pragma once

#include <cstdint>
#include <vector>

class CMerlaDriver;

// The tree of the condition of code block `codeBlock` when all of it
// translates, else an empty record.
std::vector<uint8_t> TranslateFilterCondition(const CMerlaDriver &driver, uint32_t codeBlock);
