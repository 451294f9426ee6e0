// Firing events at scripts. Native code fires an event through one
// dispatcher, which finds the object's handler (a function or a code block
// assigned to the event member), packs the native arguments into script
// values and, by the event's delivery mode, calls the handler at once and
// answers its result, or queues the call on the script task queue. The
// designer and the source writer read the handlers back as text.
#pragma once

#include "script/vm/schedule_koral.h"

#include <cstdint>
#include <string>

class ISupports;

// Fires event n at the object with the native arguments its signature lists
// (numbers as long double, 16-bit integers and logicals as int, objects,
// value cells and texts as pointers). A call made at once answers the
// handler's result; otherwise (no handler, a queued call, a skipped call)
// the answer is null.
TaskResult FireEvent(int event, ISupports *object, ...);

// 0 for no object; otherwise whether the object reports a handler for n.
int HasEventHandler(ISupports *object, int event);
// 0: no event member n or it holds neither a function nor a code block;
// 1: it holds one and the object reports a handler; 2: it holds one but the
// object does not report it.
int GetEventHandlerState(ISupports *object, int event);

// Handler kinds of `GetEventHandlerName`.
constexpr int kHandlerIsFunction = 0;
constexpr int kHandlerIsCodeBlock = 1;

// The handler as text: a function's name (the part after "::" of a qualified
// one), or a code block's source without a leading ";". False when the
// member is missing or holds neither.
bool GetEventHandlerName(ISupports *object, int event, std::string &text, int &kind);

// The calls queued for each object and event, and the synchronous calls in
// progress, are forgotten (the run time's final clean-up).
void ClearEventState();
