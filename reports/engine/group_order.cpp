// Ordering a stream source's rows by its groups through its query's SQL:
// the rows are read in that order, the table itself stays as it is.
#include "reports/engine/group_order.h"

#include <strings.h>

#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "data/access/sql_rewriting.h"
#include "foundation/interface_ids.h"
#include "foundation/text_helpers.h"
#include "reports/engine/report_group.h"
#include "reports/engine/stream_source.h"

namespace {

// The field an order item names, without its direction.
std::string OrderItemField(const std::string &item) {
  std::string field, direction;
  SplitTrailingKeyword(item.c_str(), &field, &direction);
  return field;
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
  for (CReportGroup *group : source.Groups())
    if (!group->GroupByText().empty()) groupFields.push_back(group->GroupByText());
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
