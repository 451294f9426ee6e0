// The cached updates of the queries bound to a Database: while the
// database caches updates, each query's rowset keeps its changes in the
// engine until the script applies them, all in one transaction of the
// database (every query's or none), or abandons them.
#include <algorithm>

#include "data/access/database_object.h"
#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "objects/method_arguments.h"

namespace {

constexpr int32_t kCommitApplied = 0;
constexpr int32_t kAbandon = 1;
constexpr int32_t kApply = 3;

}  // namespace

void CDatabase::RegisterQuery(ISupports *query, int add) {
  if (add) {
    m_queries.push_back(query);
    return;
  }
  auto found = std::find(m_queries.begin(), m_queries.end(), query);
  if (found != m_queries.end()) m_queries.erase(found);
}

void CDatabase::ForEachCachingRowset(int32_t how) {
  // A query closed, or opened before updates were cached, has nothing here.
  for (ISupports *query : std::vector<ISupports *>(m_queries)) {
    CXenoRowSet *rowset = RowsetOf(QueryOf(query)->Rowset());
    if (rowset && rowset->CachesUpdates()) rowset->ApplyCachedUpdates(how);
  }
}

int32_t CDatabase::ApplyUpdates(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0) || !m_cacheUpdates || m_queries.empty()) return 0;
  BeginTrans(arguments);
  try {
    ForEachCachingRowset(kApply);
  } catch (...) {
    // What one query applied goes back with the others'.
    Rollback();
    throw;
  }
  Commit();
  ForEachCachingRowset(kCommitApplied);
  return 1;
}

int32_t CDatabase::AbandonUpdates(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0)) return 0;
  if (m_cacheUpdates) ForEachCachingRowset(kAbandon);
  return 1;
}
