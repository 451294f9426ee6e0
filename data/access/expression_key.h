// Which index a master-detail link can key its detail through: a Koral
// expression index is read as terms joined by "+", each a field of the
// table or UPPER, STR or DTOS applied to one, so that a link over its
// fields can use it like an index on those fields.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/include/corda/records.h"

class CXenoRowSet;

struct ExpressionKeyMatch {
  std::vector<uint16_t> fields;  // the terms' fields, numbers from 1, in key order
  bool upper = false;            // some term is UPPER of its field
};

// False unless the index is an expression index of such terms, each
// naming a field of the rowset (names compared without regard to case).
bool MatchExpressionKey(const EngineIndexDescription &index, CXenoRowSet &rowset, ExpressionKeyMatch &match);

// Whether a Koral expression index suits a link over the requested fields
// (numbers from 1): its terms are those fields, in that order, and it
// upper-cases exactly when the link ignores case. The link's key is made
// whole from a record holding only the link fields, so an expression over
// more fields than the link gives is not taken.
bool ExpressionIndexSuitsLink(const EngineIndexDescription &index, CXenoRowSet &rowset,
                              const std::vector<uint16_t> &requested, bool ignoreCase);
