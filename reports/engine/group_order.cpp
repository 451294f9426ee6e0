// Ordering a stream source's rows by its groups through its query's SQL:
// the rows are read in that order, the table itself stays as it is.
#include "reports/engine/group_order.h"

#include <strings.h>

#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "data/access/sql_rewriting.h"
#include "foundation/interface_ids.h"
#include "foundation/scoped_cell.h"
#include "foundation/text_helpers.h"
#include "foundation/var.h"
#include "objects/wrapper_parts.h"
#include "reports/engine/report_group.h"
#include "reports/engine/stream_source.h"

namespace {

// The field an order item names, without its direction.
std::string OrderItemField(const std::string &item) {
  std::string field, direction;
  SplitTrailingKeyword(item.c_str(), &field, &direction);
  return field;
}

constexpr uint32_t kGroupOrderQuietLookup = 2;

bool RowsetNamesField(IRowSetProps &rowset, const std::string &name) {
  auto *fields = GetInterfaceAs<IIndex>(rowset.Fields(), IID_IIndex);
  if (!fields) return false;
  ScopedCell subscript;
  CVar::SetCString(*subscript, name.c_str());
  uint32_t position = 0;
  return fields->LinearIndex(1, &*subscript, &position, kGroupOrderQuietLookup) != 0;
}

// A group's field goes into the query's SQL text: only a plain name or a
// name among the rowset's fields (never one with a quote in it), so a
// groupBy text that came from elsewhere cannot add to the statement.
bool IsOrderableGroupField(IRowSetProps &rowset, const std::string &groupBy) {
  const std::string field = OrderItemField(groupBy);
  if (field.empty() || field.find('"') != std::string::npos) return false;
  return IsPlainIdentifier(field) || RowsetNamesField(rowset, field);
}

}  // namespace

std::vector<std::string> GroupOrderFields(const std::vector<std::string> &groupFields,
                                          const std::vector<std::string> &queryOrder) {
  std::vector<std::string> fields = groupFields;
  for (const std::string &item : queryOrder) {
    const std::string field = OrderItemField(item);
    bool grouped = false;
    for (const std::string &group : groupFields)
      grouped = grouped || strcasecmp(OrderItemField(group).c_str(), field.c_str()) == 0;
    if (!grouped) fields.push_back(item);
  }
  return fields;
}

bool OrderSourceByGroups(CStreamSource &source) {
  auto *rowset = GetInterfaceAs<IRowSetProps>(source.RowsetObject(), IID_IRowSetProps);
  if (!rowset) return true;
  std::vector<std::string> groupFields;
  for (CReportGroup *group : source.Groups()) {
    const std::string &groupBy = group->GroupByText();
    if (groupBy.empty()) continue;
    if (!IsOrderableGroupField(*rowset, groupBy)) return false;
    groupFields.push_back(groupBy);
  }
  if (groupFields.empty()) return true;
  CXenoQuery *query = QueryOf(rowset->Parent());
  if (!query) return false;
  // The order the query has now, read from its text as it stands.
  const OrderRewrite present =
      SetOrderFields(query->SqlText(), groupFields, [](const std::string &field, const std::string &) { return field; });
  std::vector<std::string> currentFields;
  bool changed = false;
  return query->SetOrderFields(GroupOrderFields(groupFields, present.currentFields), currentFields, changed);
}
