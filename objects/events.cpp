// The event dispatcher. Queued calls are kept per object and per event, so
// that a call replacing the pending one (mouse moves) replaces only the same
// object's; and a synchronous call is refused only while the same event of
// the same object is already being handled, so one object's handler never
// silences another object's.
#include "objects/events.h"

#include "foundation/database_layer_services.h"
#include "foundation/dispatch.h"
#include "objects/dispatch_helpers.h"
#include "objects/event_table.h"
#include "foundation/name_table.h"
#include "foundation/var.h"
#include "script/compiler/variable_area.h"

#include <algorithm>
#include <cstdarg>
#include <map>
#include <utility>
#include <vector>

namespace {
using EventKey = std::pair<ISupports *, int>;

// The task number of each object's queued call of a replacing event; the
// task clears its entry when it leaves the queue. Only one task at a time
// refers to an entry (the one before is cancelled first), so an entry that
// reads 0 is referred to by none and may go.
std::map<EventKey, int32_t> &PendingCalls() {
  static std::map<EventKey, int32_t> pending;
  return pending;
}

// The synchronous calls in progress, innermost last.
std::vector<EventKey> &CurrentCalls() {
  static std::vector<EventKey> calls;
  return calls;
}

// Entries no queued task refers to any more.
void ForgetFinishedCalls() {
  std::map<EventKey, int32_t> &pending = PendingCalls();
  for (auto at = pending.begin(); at != pending.end();)
    at = at->second == 0 ? pending.erase(at) : std::next(at);
}

// The handler in the event member: a code block's handle or a function name
// id; 0 for none.
uint32_t HandlerOf(IBDispatch *dispatch, int event) {
  uint32_t handle;
  if (!dispatch->FindMember(EventNameId(event), &handle, 0)) return 0;
  ScopedCell value;
  {
    PrivilegedScope privileged(dispatch);
    dispatch->GetValue(handle, *value);
  }
  if (value->tag == TAG_FUNCTION || value->tag == TAG_CODEBLOCK) return CVar::GetCodeRef(*value);
  return 0;
}

// One argument cell from the firing function's native argument.
void FillArgument(int32_t type, CVar &cell, va_list &arguments) {
  switch (type) {
    case kEventArgNumber: CVar::SetFloat(cell, va_arg(arguments, long double)); return;
    case kEventArgInt32: CVar::SetInt(cell, va_arg(arguments, int32_t)); return;
    case kEventArgInt16: CVar::SetInt(cell, static_cast<int16_t>(va_arg(arguments, int))); return;
    case kEventArgObject: CVar::SetObject(cell, va_arg(arguments, ISupports *)); return;
    case kEventArgValue: CVar::Assign(*va_arg(arguments, CVar *), cell); return;
    case kEventArgLogical: CVar::SetLogical(cell, static_cast<int16_t>(va_arg(arguments, int)) != 0); return;
    case kEventArgText: {
      const char *text = va_arg(arguments, const char *);
      CVar::SetCString(cell, text ? text : "");
      return;
    }
    default: return;  // nothing taken: the cell stays empty
  }
}

// Marks a synchronous call in progress for the life of a scope, also when the
// handler throws; the session current before the call is current again after
// it, whichever one the handler switched to.
class CurrentCall {
 public:
  explicit CurrentCall(EventKey key) : m_session(DatabaseLayerServices().CurrentSession()) {
    CurrentCalls().push_back(key);
  }
  ~CurrentCall() {
    CurrentCalls().pop_back();
    DatabaseLayerServices().SwitchSession(m_session);
  }
  CurrentCall(const CurrentCall &) = delete;
  CurrentCall &operator=(const CurrentCall &) = delete;

 private:
  int32_t m_session;
};
}  // namespace

TaskResult FireEvent(int event, ISupports *object, ...) {
  if (!object) return nullptr;
  IBDispatch *dispatch = GetIBDispatch(object);
  if (!dispatch || !dispatch->HasEventHandler(event)) return nullptr;
  const uint32_t handler = HandlerOf(dispatch, event);
  if (!handler) return nullptr;

  const EventRecord &record = EventRecordOf(event);
  IKoralSchedule *queue = GetTaskQueue();
  TaskArguments cells = queue->AllocArgCells(record.signature->count - 1);
  va_list arguments;
  va_start(arguments, object);
  for (size_t i = 0; i < cells.size(); ++i) FillArgument(record.signature->types[i + 1], *cells[i], arguments);
  va_end(arguments);

  const EventKey key{object, event};
  if (record.flags == kEventCallAtOnce) {
    std::vector<EventKey> &current = CurrentCalls();
    if (std::find(current.begin(), current.end(), key) != current.end()) {
      for (CVar *cell : cells) FreeVarCell(cell);
      return nullptr;
    }
    CurrentCall call(key);
    return queue->RunNow(object, handler, std::move(cells));
  }

  if (record.flags != kEventQueueReplacing) {
    queue->Post(object, handler, std::move(cells), nullptr);  // nothing ever cancels these
    return nullptr;
  }
  ForgetFinishedCalls();
  int32_t &pending = PendingCalls()[key];
  if (pending) queue->Remove(static_cast<uint32_t>(pending));
  pending = static_cast<int32_t>(queue->Post(object, handler, std::move(cells), &pending));
  return nullptr;
}

int HasEventHandler(ISupports *object, int event) {
  IBDispatch *dispatch = GetIBDispatch(object);
  return dispatch ? dispatch->HasEventHandler(event) : 0;
}

int GetEventHandlerState(ISupports *object, int event) {
  IBDispatch *dispatch = GetIBDispatch(object);
  if (!dispatch || !HandlerOf(dispatch, event)) return 0;
  return dispatch->HasEventHandler(event) ? 1 : 2;
}

bool GetEventHandlerName(ISupports *object, int event, std::string &text, int &kind) {
  IBDispatch *dispatch = GetIBDispatch(object);
  uint32_t handle;
  if (!dispatch || !dispatch->FindMember(EventNameId(event), &handle, 0)) return false;
  ScopedCell value;
  {
    PrivilegedScope privileged(dispatch);
    dispatch->GetValue(handle, *value);
  }
  if (value->tag == TAG_FUNCTION) {
    const std::string name = NameText(CVar::GetFunctionIndex(*value));
    const size_t qualifier = name.find("::");
    text = qualifier == std::string::npos ? name : name.substr(qualifier + 2);
    kind = kHandlerIsFunction;
    return true;
  }
  if (value->tag == TAG_CODEBLOCK) {
    const char *source = CVar::GetCodeBlockSource(*value);
    text = source ? source : "";
    if (!text.empty() && text[0] == ';') text.erase(0, 1);
    kind = kHandlerIsCodeBlock;
    return true;
  }
  return false;
}

void ClearEventState() {
  PendingCalls().clear();
  CurrentCalls().clear();
}
