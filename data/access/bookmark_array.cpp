// Saving and restoring the rowset positions of a report's queries through
// the rowsets' own bookmark and goto, so that every check of theirs runs.
#include "data/access/bookmark_array.h"

#include <cstdarg>

#include "data/access/query_object.h"
#include "data/access/rowset.h"
#include "foundation/interface_ids.h"
#include "objects/child_objects.h"
#include "objects/method_arguments.h"
#include "platform/mfc/supports.h"

namespace {

// Arguments as a script call would pass them.
CMethodArguments ArgumentsOf(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  return arguments;
}

}  // namespace

CBookMarkArray::~CBookMarkArray() {
  for (std::unique_ptr<CVar> &position : m_positions)
    if (position) CVar::Release(*position);
  for (ISupports *rowset : m_rowsets) rowset->Release();
}

void CBookMarkArray::Save(ISupports *report) {
  for (ISupports *query : CollectChildObjectsByClass(report, "Query")) {
    IQueryProps *props = GetInterfaceAs<IQueryProps>(query, IID_IQueryProps);
    ISupports *face = props ? props->Rowset() : nullptr;
    CXenoRowSet *rowset = face ? RowsetOf(face) : nullptr;
    if (!rowset || !rowset->Handle()) continue;
    std::unique_ptr<CVar> position;
    if (!rowset->EndOfSet()) {
      position = std::make_unique<CVar>();
      CVar::Init(*position);
      rowset->Bookmark(*position, ArgumentsOf(0));
    }
    face->AddRef();
    m_positions.push_back(std::move(position));
    m_rowsets.push_back(face);
  }
}

void CBookMarkArray::Restore() {
  for (size_t n = 0; n < m_rowsets.size(); ++n)
    if (m_positions[n]) RowsetOf(m_rowsets[n])->Goto(ArgumentsOf(1, m_positions[n].get()));
}
