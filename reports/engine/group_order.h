// The order a stream source's rows must come in for its groups to print
// together: its rowset's query ordered by the group fields, outer group
// first.
#pragma once

#include <string>
#include <vector>

class CStreamSource;

// The fields the query is ordered by: the group fields in group order, then
// the items of the query's own order that name none of them, so the order
// the query asked for still holds within each group.
std::vector<std::string> GroupOrderFields(const std::vector<std::string> &groupFields,
                                          const std::vector<std::string> &queryOrder);

// Orders the source's rowset by its groups, the query opened again when
// its order changes. True when the source has no rowset or no group field,
// or the rows now come in that order; false when a group's field is
// neither a plain name nor one of the rowset's fields, the rowset has no
// query to order, or the query cannot be opened in that order (its text
// and rows stay as they were).
bool OrderSourceByGroups(CStreamSource &source);
