// Events that the VBX host reports: the control's wrapper is found by its
// number, and the handler the script gave the event is queued with the
// event's arguments, read through the pointers the host passes by the
// argument types of the event's information.
#include "objects/vb_dispatch.h"

#include "objects/vbx_support.h"
#include "foundation/var.h"
#include "script/vm/schedule_koral.h"

#include <utility>

namespace {
void ReadArgument(uint8_t type, const void *pointer, CVar &cell) {
  switch (type) {
    case VBX_ARG_SHORT: CVar::SetInt(cell, *static_cast<const int16_t *>(pointer)); break;
    case VBX_ARG_LONG: CVar::SetInt(cell, static_cast<int16_t>(*static_cast<const int32_t *>(pointer))); break;
    case VBX_ARG_FLOAT: CVar::SetFloat(cell, *static_cast<const float *>(pointer)); break;
    case VBX_ARG_LONG_DOUBLE: CVar::SetFloat(cell, *static_cast<const long double *>(pointer)); break;
    default: break;  // texts, objects and the rest stay empty
  }
}
}  // namespace

void FireVBXEvent(const VBXEVENTREPORT &report) {
  CVBDispatch *wrapper = GetVbxWrapper(report.id);
  if (!wrapper || !wrapper->EventsEnabled()) return;
  if (report.event < 0 || report.event >= wrapper->EventCount() || report.argCount < 0) return;
  const uint32_t handler = wrapper->HandlerOf(report.event);
  if (!handler) return;
  LPEVENTINFO info = VBXGetEventInfo(wrapper->Control(), report.event);
  IKoralSchedule *queue = GetTaskQueue();
  TaskArguments cells = queue->AllocArgCells(report.argCount);
  for (int k = 0; k < report.argCount; ++k) {
    const uint8_t type = info && k < info->argCount ? info->argTypes[k] : 0;
    ReadArgument(type, report.args[report.argCount - 1 - k], *cells[static_cast<size_t>(k)]);
  }
  queue->Post(wrapper, handler, std::move(cells), nullptr);
}
