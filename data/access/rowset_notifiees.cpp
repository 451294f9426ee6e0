// The rowset's notifiees: the aggregates of the controls bound to its field
// objects, forms showing it and queries following it as their master hear of
// each operation, so that a control follows the row, a detail runs again and
// each lets go of a field object or a rowset that is gone.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "data/access/rowset.h"
#include "data/access/rowset_notify.h"

namespace {

bool IsListedNotifiee(const std::vector<IRowSetNotifiee *> &list, IRowSetNotifiee *notifiee) {
  return std::find(list.begin(), list.end(), notifiee) != list.end();
}

}  // namespace

void CXenoRowSet::AddNotifiee(IRowSetNotifiee *notifiee, bool closeList) {
  if (!notifiee) return;
  std::vector<IRowSetNotifiee *> &list = closeList ? m_closeNotifiees : m_notifiees;
  if (!IsListedNotifiee(list, notifiee)) list.push_back(notifiee);
}

void CXenoRowSet::RemoveNotifiee(IRowSetNotifiee *notifiee) {
  if (m_droppingNotifiees) return;
  std::erase(m_notifiees, notifiee);
  std::erase(m_closeNotifiees, notifiee);
}

int32_t CXenoRowSet::NotifyNotifiees(int32_t code, bool force) {
  if (m_notifiees.empty()) return 1;
  if (!force && !m_notifyControls && code > kRowsetNoticeLastQuestion && code != kRowsetNoticeClosed &&
      code != kRowsetNoticeFieldsGone) {
    m_pendingNotice = code;
    return 1;
  }
  int32_t answer = 1;
  // A copy: a notifiee may take itself off (and go) while it is told.
  const std::vector<IRowSetNotifiee *> notifiees = m_notifiees;
  for (IRowSetNotifiee *notifiee : notifiees)
    if (IsListedNotifiee(m_notifiees, notifiee)) answer = notifiee->Notify(code);
  return answer;
}

int32_t CXenoRowSet::RefreshControls(const CMethodArguments &) {
  const int32_t code = m_pendingNotice >= 0 ? m_pendingNotice : kRowsetNoticeRefresh;
  m_pendingNotice = -1;
  return NotifyNotifiees(code, true) != 0;
}

void CXenoRowSet::DropNotifiees() {
  const std::vector<IRowSetNotifiee *> notifiees = std::move(m_notifiees);
  m_notifiees.clear();
  m_pendingNotice = -1;
  // Each lets go of its field object or master; taking itself off the list
  // meanwhile is nothing to do.
  m_droppingNotifiees = true;
  try {
    for (IRowSetNotifiee *notifiee : notifiees) notifiee->Notify(kRowsetNoticeFieldsGone);
  } catch (...) {
    m_droppingNotifiees = false;
    throw;
  }
  m_droppingNotifiees = false;
}

void CXenoRowSet::NotifyDestruction() {
  const std::vector<IRowSetNotifiee *> notifiees = std::move(m_closeNotifiees);
  m_closeNotifiees.clear();
  m_droppingNotifiees = true;
  for (IRowSetNotifiee *notifiee : notifiees) notifiee->Notify(kRowsetNoticeDestroyed);
  m_droppingNotifiees = false;
}
