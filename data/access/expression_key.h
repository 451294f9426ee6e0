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
  std::vector<uint16_t> widths;  // each term's length in a text key; 0 when not text
  bool upper = false;            // some term is UPPER of its field
};

// False unless the index is an expression index of such terms, each
// naming a field of the rowset (names compared without regard to case).
bool MatchExpressionKey(const EngineIndexDescription &index, CXenoRowSet &rowset, ExpressionKeyMatch &match);

// Whether a Koral expression index suits a link over the requested fields
// (numbers from 1): its terms begin with those fields, in that order, and it
// upper-cases exactly when the link ignores case. Terms beyond the link's
// must follow text terms whose lengths are known, so that the link's part
// of the key is a leading run of its bytes.
bool ExpressionIndexSuitsLink(const EngineIndexDescription &index, CXenoRowSet &rowset,
                              const std::vector<uint16_t> &requested, bool ignoreCase);

// The length of the key bytes the first `terms` terms make; 0 when one of
// them is no text of a known length.
uint16_t KeyPrefixLength(const ExpressionKeyMatch &match, size_t terms);
