// Session records and the forms they hold. Every form pointer kept here
// carries a reference of its own, so a handle never outlives its form: the
// form goes only after it has left every list.
#include "server/server_sessions.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include "foundation/interface_ids.h"
#include "platform/mfc/supports.h"

namespace {

// Null is let through, here and in the drop below, so callers can pass "no form" without testing
// first.
void HoldSessionForm(ISupports *form) {
  if (form) form->AddRef();
}

void DropSessionForm(ISupports *form) {
  if (form) form->Release();
}

// Only whether the interface exists matters; the pointer it gives is not used. A form object
// without it, such as a report, is held in the lists but never chosen as a replacement.
bool IsSessionFormWindow(ISupports *form) { return form && form->GetInterface(IID_CDefWind) != nullptr; }

}  // namespace

// The password is wiped before its buffer is freed. A plain memset here could be optimized away,
// since nothing reads the string afterwards.
ServerSession::~ServerSession() {
  explicit_bzero(password.data(), password.size());
  for (const ServerSessionForm &entry : forms) DropSessionForm(entry.form);
}

ServerSessions::~ServerSessions() {
  m_sessions.clear();
  DropSessionForm(m_currentForm);
}

ServerSession &ServerSessions::Enter(uint32_t sessionId) {
  std::unique_ptr<ServerSession> &slot = m_sessions[sessionId];
  if (!slot) slot = std::make_unique<ServerSession>();
  return *slot;
}

ServerSession *ServerSessions::Find(uint32_t sessionId) {
  const auto found = m_sessions.find(sessionId);
  return found == m_sessions.end() ? nullptr : found->second.get();
}

void ServerSessions::Delete(uint32_t sessionId) {
  const auto found = m_sessions.find(sessionId);
  if (found == m_sessions.end()) return;
  // Taken out of the map first: releasing its forms may call back here.
  std::unique_ptr<ServerSession> session = std::move(found->second);
  // The record lives on in the local until the function returns, so its forms are released only
  // after the map and m_current have stopped naming it. m_currentForm keeps its own reference and
  // may still be a form of the ended session.
  m_sessions.erase(found);
  if (m_current == session.get()) m_current = nullptr;
}

void ServerSessions::SetCurrentForm(ISupports *form) {
  if (form == m_currentForm) return;
  // The new form is held and stored before the old one is released, so code run by that release
  // already finds the new current form.
  HoldSessionForm(form);
  DropSessionForm(std::exchange(m_currentForm, form));
}

// A null form only clears the current one. A form already listed keeps its entry and handle, so
// pages that carry the handle still resolve.
void ServerSessions::FormOpened(ISupports *form) {
  SetCurrentForm(form);
  if (!m_current || !form) return;
  for (const ServerSessionForm &entry : m_current->forms)
    if (entry.form == form) return;
  HoldSessionForm(form);
  m_current->forms.push_back({form, IssueHandle()});
}

// Only the current form changes: the closed form stays listed and its handle resolves until
// FormDestroyed.
void ServerSessions::FormClosed(ISupports *form) {
  if (form != m_currentForm) return;
  SetCurrentForm(m_current ? FindReplacementForm(*m_current, form) : nullptr);
}

void ServerSessions::FormDestroyed(ISupports *form) {
  // Held for the walk: dropping the lists' references must not end it midway.
  HoldSessionForm(form);
  bool replaced = false;
  for (auto &[id, session] : m_sessions) {
    auto &forms = session->forms;
    const auto found = std::find_if(forms.begin(), forms.end(), [form](auto &e) { return e.form == form; });
    if (found == forms.end()) continue;
    // Chosen before the erase, because the search starts from the form's own place. When several
    // sessions list the form, the one with the highest id sets the final current form.
    ISupports *replacement = FindReplacementForm(*session, form);
    forms.erase(found);
    DropSessionForm(form);
    SetCurrentForm(replacement);
    replaced = true;
  }
  // Covers a current form that no session lists, such as one opened while no session was current.
  if (!replaced && form == m_currentForm) SetCurrentForm(nullptr);
  DropSessionForm(form);
}

ISupports *ServerSessions::FindSessionForm(uint32_t sessionId, uint32_t handle) {
  // The session switch stays in force even when the handle is not found. The returned form carries
  // no extra reference.
  m_current = Find(sessionId);
  if (!m_current) return nullptr;
  for (const ServerSessionForm &entry : m_current->forms)
    if (entry.handle == handle) return entry.form;
  return nullptr;
}

uint32_t ServerSessions::CurrentHandleOf(ISupports *form) const {
  if (!m_current) return 0;
  for (const ServerSessionForm &entry : m_current->forms)
    if (entry.form == form) return entry.handle;
  return 0;
}

ISupports *ServerSessions::FindReplacementForm(const ServerSession &session, ISupports *form) {
  const auto &forms = session.forms;
  const auto place = std::find_if(forms.begin(), forms.end(), [form](auto &e) { return e.form == form; });
  // With a, a report and c open, losing c steps back over the report to a. A form that is not
  // listed starts the walk at the end, so the last form window wins.
  for (auto before = place; before != forms.begin();) {
    --before;
    if (IsSessionFormWindow(before->form)) return before->form;
  }
  for (auto after = place; after != forms.end(); ++after)
    if (after->form != form && IsSessionFormWindow(after->form)) return after->form;
  return nullptr;
}

// The pointers are a copy without references of their own; the list may shrink while the caller
// closes them.
std::vector<ISupports *> ServerSessions::FormsOf(uint32_t sessionId) {
  std::vector<ISupports *> forms;
  if (ServerSession *session = Find(sessionId))
    for (const ServerSessionForm &entry : session->forms) forms.push_back(entry.form);
  return forms;
}

std::vector<uint32_t> ServerSessions::SessionIds() const {
  std::vector<uint32_t> ids;
  for (const auto &[id, session] : m_sessions) ids.push_back(id);
  return ids;
}

bool ServerSessions::HandleInUse(uint32_t handle) const {
  for (const auto &[id, session] : m_sessions)
    for (const ServerSessionForm &entry : session->forms)
      if (entry.handle == handle) return true;
  return false;
}

// A counter that skips 0 and the handles still in use when it wraps.
uint32_t ServerSessions::IssueHandle() {
  // After 0xFFFFFFFF the counter wraps to 0, which CurrentHandleOf uses for "no handle", so 1 is
  // tried next.
  do {
    ++m_lastHandle;
  } while (m_lastHandle == 0 || HandleInUse(m_lastHandle));
  return m_lastHandle;
}
