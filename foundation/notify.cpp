// Subscriptions and delivery of change and owner-gone notices. A callback may
// subscribe or unsubscribe while a notice is delivered; delivery reads each
// slot afresh, so a sink removed during delivery is simply skipped.
#include "foundation/notify.h"

#include "foundation/interface_ids.h"

void *CNotify::GetInterface(int id) {
  return id == IID_INotify ? static_cast<INotify *>(this) : nullptr;
}

int CNotify::Advise(int kind, NotifyCallback callback, void *target) {
  auto sink = std::make_unique<Sink>(Sink{callback, target, kind & 0xFFFF});
  for (size_t i = 0; i < m_sinks.size(); ++i) {
    if (!m_sinks[i]) {
      m_sinks[i] = std::move(sink);
      return static_cast<int>(i);
    }
  }
  // The array grows five slots at a time.
  if (m_sinks.size() == m_sinks.capacity()) m_sinks.reserve(m_sinks.size() + 5);
  m_sinks.push_back(std::move(sink));
  return static_cast<int>(m_sinks.size() - 1);
}

void CNotify::Unadvise(int index) {
  if (index >= 0 && static_cast<size_t>(index) < m_sinks.size()) m_sinks[index].reset();
}

void CNotify::Suspend(int index, int resume) {
  if (index < 0 || static_cast<size_t>(index) >= m_sinks.size() || !m_sinks[index]) return;
  if (resume)
    m_sinks[index]->kind &= ~kNotifySuspended;
  else
    m_sinks[index]->kind |= kNotifySuspended;
}

int CNotify::IsEmpty() {
  for (const auto &sink : m_sinks)
    if (sink) return 0;
  return 1;
}

void CNotify::Notify(int code) { Deliver(kNotifyChanges, code | 1); }

void CNotify::NotifyOwnerGone() { Deliver(kNotifyOwnerGone, 2); }

void CNotify::Deliver(int kindBit, int code) {
  for (size_t i = 0; i < m_sinks.size(); ++i) {
    const Sink *sink = m_sinks[i].get();
    if (sink && (sink->kind & kindBit)) sink->callback(sink->target, m_owner, code);
  }
}
