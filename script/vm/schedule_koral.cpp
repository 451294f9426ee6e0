// The script task queue and the call-in stub. A task runs through a tiny
// program of its own, OP_CALL_STUB followed by the ends of code, in a nested
// activation: the stub pushes the callee, the arguments and their count and
// hands over to the call opcode, so a task's call is made exactly as a
// script's would be. An expression block called at once is entered directly
// instead, and the stub runs only when something is left to raise, which it
// raises where its call would have. Errors inside a task end that task only.
#include "script/vm/schedule_koral.h"

#include "foundation/database_layer_services.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "platform/mfc/supports.h"
#include "platform/win32/user/message_queue.h"
#include "foundation/name_table.h"
#include "script/compiler/opcodes.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_mode.h"
#include "script/compiler/variable_area.h"
#include "script/vm/calls.h"
#include "script/vm/command_strings.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/memory_block.h"
#include "script/vm/registers.h"
#include "script/vm/value_stack.h"
#include "foundation/frame_window_handles.h"

#include <exception>
#include <optional>
#include <utility>

namespace {
// A task whose stub runs now, and what the direct entry of its code block
// left for the stub to finish (null: the stub makes the call).
struct RunningTask {
  CKoralTask *task;
  NativeBlockRun *rest;
};
// The tasks whose stubs run now, innermost last: the stub names its task by
// its place here (p-code carries no addresses).
std::vector<RunningTask> &RunningTasks() {
  static std::vector<RunningTask> tasks;
  return tasks;
}

std::unique_ptr<CScheduleKoral> &Queue() {
  static std::unique_ptr<CScheduleKoral> queue;
  return queue;
}

uint32_t nextTaskNumber = 1;
int32_t queuedTaskDepth = 0;
TaskEndHook taskEndHook = nullptr;

void *BlockOf(uint32_t callee) {
  return callee > kMaxNameIdCodeRef ? GetMemoryBlockRegistry()->DataOf(callee) : nullptr;
}

// A task run at once whose callee is an expression block is entered
// without the stub: a report evaluates its texts this way for every row and
// column, and the stub's own frame and activation cost as much again as a
// short block. A closed object makes the stub do nothing; posted tasks keep
// the stub.
bool EntersBlockDirectly(const CKoralTask &task) {
  if (task.IsPosted()) return false;
  if (ISupports *object = task.Object()) {
    IBDispatch *dispatch = GetInterfaceAs<IBDispatch>(object, IID_IBDispatch);
    if (dispatch && dispatch->IsReleased()) return false;
  }
  return CanEnterExpressionBlock(task.Callee(), static_cast<int>(task.Arguments().size()));
}

// The stub's call of a block that was entered directly: what the call
// opcode leaves once the block has ended (its value where the marker lay,
// IP past the call, the mode outside command level), then what is left
// raised in the caller's mode.
void FinishNativeBlockRun(NativeBlockRun &run) {
  InterpreterRegisters &r = Registers();
  *PushValueSlot() = *run.value;
  CVar::Init(*run.value);
  r.ip += 3;
  CurrentRuntimeMode().flags[0] &= static_cast<uint8_t>(~kModeCommandLevel);
  if (run.thrown) std::rethrow_exception(std::exchange(run.thrown, nullptr));
  if (run.errorWord) {
    SetErrorWord(run.errorWord);
    SetErrorText(run.errorText.c_str());
    RaiseLastError();
  }
}

// Runs the task's call from the stub, or enters its block directly and
// leaves to the stub only what is left to raise.
bool RunTaskCall(CKoralTask &task, const uint16_t *stub, int stubBytes, CVar &result) {
  NativeBlockRun run;
  if (EntersBlockDirectly(task)) {
    // Cleared first, as the stub's run clears it: a call that fails leaves
    // nothing of what the cell held.
    CVar::Clear(result);
    EnterExpressionBlock(task.Callee(), task.Object(), task.Arguments(), run);
    if (run.Settled()) {
      result = *run.value;
      CVar::Init(*run.value);
      return true;
    }
    RunningTasks().back().rest = &run;
  }
  return ExecuteCompiledCode(reinterpret_cast<const uint8_t *>(stub), stubBytes, stubBytes,
                             kRunOwnScope | kRunKeepMode, result);
}

// The `this` variable's value, kept aside and put back.
class ThisAside {
 public:
  ThisAside() : m_variable(NameVariable(ThisNameId())) {
    if (!m_variable) return;
    CVar::Assign(*m_variable, *m_saved);
    CVar::Clear(*m_variable);
  }
  ~ThisAside() {
    if (m_variable) CVar::Assign(*m_saved, *m_variable);
  }
  ThisAside(const ThisAside &) = delete;
  ThisAside &operator=(const ThisAside &) = delete;

 private:
  CVar *m_variable;
  ScopedCell m_saved;
};
}  // namespace

// ---- CKoralTask ----
CKoralTask::CKoralTask(ISupports *object, uint32_t callee, TaskArguments arguments, int32_t *doneFlag, int32_t posted)
    : m_object(object),
      m_callee(callee),
      m_arguments(std::move(arguments)),
      m_doneFlag(doneFlag),
      m_posted(posted),
      m_number(nextTaskNumber++) {
  // Held while queued: an object closed meanwhile makes the task do nothing,
  // and one that would otherwise be gone stays readable until then.
  if (m_object) m_object->AddRef();
  if (void *block = BlockOf(m_callee)) GetMemoryBlockRegistry()->AddRef(block);
}

CKoralTask::~CKoralTask() {
  for (CVar *cell : m_arguments) FreeVarCell(cell);
  if (void *block = BlockOf(m_callee)) GetMemoryBlockRegistry()->Release(block);
  if (m_object) m_object->Release();
}

void CKoralTask::ClearDoneFlag() {
  if (m_doneFlag) *m_doneFlag = 0;
}

// ---- CScheduleKoral ----
TaskArguments CScheduleKoral::AllocArgCells(int n) {
  TaskArguments cells;
  for (int i = 0; i < n; ++i) cells.push_back(AllocVarCell());
  return cells;
}

uint32_t CScheduleKoral::Post(ISupports *object, uint32_t callee, TaskArguments arguments, int32_t *doneFlag) {
  auto task = std::make_unique<CKoralTask>(object, callee, std::move(arguments), doneFlag, 1);
  const uint32_t number = task->Number();
  m_tasks.push_back(std::move(task));
  if (HWND frame = GetFrameWindow()) PostMessageA(frame, kRunNextTaskMessage, 0, 0);
  return number;
}

TaskResult CScheduleKoral::RunNow(ISupports *object, uint32_t callee, TaskArguments arguments) {
  TaskResult result = std::make_unique<ScopedCell>();
  if (!RunNowInto(object, callee, std::move(arguments), **result)) return nullptr;
  return result;
}

bool CScheduleKoral::RunNowInto(ISupports *object, uint32_t callee, TaskArguments arguments, CVar &result) {
  // Run at once, never queued: the task lives on this frame (a report's
  // texts run one for every row and column, and a heap task apiece showed).
  std::optional<CKoralTask> task(std::in_place, object, callee, std::move(arguments), nullptr, 0);
  return RunTaskInto(task, result);
}

std::unique_ptr<CKoralTask> CScheduleKoral::Remove(uint32_t number) {
  for (auto at = m_tasks.begin(); at != m_tasks.end(); ++at) {
    if ((*at)->Number() != number) continue;
    std::unique_ptr<CKoralTask> task = std::move(*at);
    m_tasks.erase(at);
    task->ClearDoneFlag();
    return task;
  }
  return nullptr;
}

std::unique_ptr<CKoralTask> CScheduleKoral::TakeFirst() {
  std::unique_ptr<CKoralTask> task = std::move(m_tasks.front());
  m_tasks.pop_front();
  task->ClearDoneFlag();
  return task;
}

TaskResult CScheduleKoral::RunAll() {
  const bool wasPaused = m_paused != 0;
  Resume();
  TaskResult last;
  while (!m_tasks.empty()) {
    std::unique_ptr<CKoralTask> task = TakeFirst();
    last = RunTask(task);
  }
  if (wasPaused) Pause();
  return last;
}

TaskResult CScheduleKoral::RunNextTask() {
  if (m_paused || m_tasks.empty()) return nullptr;
  std::unique_ptr<CKoralTask> task = TakeFirst();
  TaskResult result = RunTask(task);
  if (!m_tasks.empty())
    if (HWND frame = GetFrameWindow()) PostMessageA(frame, kRunNextTaskMessage, 0, 0);
  return result;
}

void CScheduleKoral::RunText(const char *text) {
  ScopedCell result;
  bool ok;
  {
    ThisAside noThis;
    struct TopLevelCleared {
      int saved = Registers().topLevel;
      TopLevelCleared() { Registers().topLevel = 0; }
      ~TopLevelCleared() { Registers().topLevel = saved; }
    } cleared;
    ok = EvaluateText(text, *result);
  }
  if (!ok && GetErrorWord()) RaiseErrorText(GetErrorWord(), GetErrorText().c_str());
}

// The holder (a queued task's pointer, or the place a task run at once
// lives in) is emptied when the task is done, before the end hook runs.
template <class TaskHolder>
TaskResult CScheduleKoral::RunTask(TaskHolder &task) {
  TaskResult result = std::make_unique<ScopedCell>();
  if (!RunTaskInto(task, **result)) return nullptr;
  return result;
}

template <class TaskHolder>
bool CScheduleKoral::RunTaskInto(TaskHolder &task, CVar &result) {
  const uint32_t index = static_cast<uint32_t>(RunningTasks().size());
  const uint16_t stub[9] = {OP_CALL_STUB, static_cast<uint16_t>(index & 0xFFFF), static_cast<uint16_t>(index >> 16),
                            OP_END,       0,
                            OP_RETURN,    0,
                            OP_END,       0};
  bool ok = false;
  // The task's object outlives the task while the end hook looks at it.
  ISupports *owner = task->IsPosted() ? task->Object() : nullptr;
  if (owner) owner->AddRef();
  const bool counted = task->IsPosted();
  {
    // Undone on every way out: tasks do not nest through the queue, and the
    // interpreter's registers go back as they were.
    struct Activation {
      CScheduleKoral &queue;
      CKoralTask &task;
      const uint16_t *statement = Registers().statementPointer;
      bool wasRunning = queue.IsRunning() != 0;
      Activation(CScheduleKoral &q, CKoralTask &t, const uint16_t *stubCode) : queue(q), task(t) {
        if (task.IsPosted()) ++queuedTaskDepth;
        queue.Pause();
        ++Registers().callInDepth;
        Registers().statementPointer = stubCode;
        RunningTasks().push_back({&task, nullptr});
      }
      ~Activation() {
        RunningTasks().pop_back();
        --Registers().callInDepth;
        Registers().statementPointer = statement;
        if (wasRunning) queue.Resume();
        if (task.IsPosted()) {
          --queuedTaskDepth;
          DatabaseLayerServices().RestoreActiveSession();
        }
      }
    } activation(*this, *task, stub);
    try {
      ok = RunTaskCall(*task, stub, static_cast<int>(sizeof stub), result);
    } catch (const CEndApplicationException &) {
      throw;  // the application ends: that is not the task's to keep
    } catch (const CEndIntExecException &e) {
      // A throw or an error that a script try block outside the task takes:
      // its handler is already current and the values pushed since its try
      // are gone, so the native code between must be left, as from any
      // nested activation; kept here, the caller would go on with them.
      if (e.m_code == kEndExecUnwindNative) throw;
    } catch (const CUnCaughtException &e) {
      // A throw no try block took was reported by nothing yet: the task
      // reports it as the main loop would, and ends.
      ReportUnhandledException(e);
    } catch (const CException &) {
      // The error was reported where it was raised; it ends this task only.
    }
  }
  task.reset();
  // The hook runs after the task is gone, so that what it does is not put
  // off again; its errors were reported where they were raised.
  if (counted && queuedTaskDepth == 0 && taskEndHook) {
    try {
      taskEndHook(owner);
    } catch (const CEndApplicationException &) {
      if (owner) owner->Release();
      throw;
    } catch (const CException &) {
    }
  }
  if (owner) owner->Release();
  if (GetErrorWord())
    if (CVar *self = NameVariable(ThisNameId())) CVar::Clear(*self);
  return ok;
}

// ---- The application's queue ----
IKoralSchedule *GetTaskQueue() {
  if (!Queue()) Queue() = std::make_unique<CScheduleKoral>();
  return Queue().get();
}

TaskResult RunNextTask() {
  GetTaskQueue();
  return Queue()->RunNextTask();
}

void FreeTaskQueue() { Queue().reset(); }

int32_t TaskDepth() { return queuedTaskDepth; }

void SetTaskDepth(int32_t depth) { queuedTaskDepth = depth; }

void SetTaskEndHook(TaskEndHook hook) { taskEndHook = hook; }

// ---- OP_CALL_STUB ----
void CallStubOp(uint32_t taskIndex) {
  InterpreterRegisters &r = Registers();
  const RunningTask &running = RunningTasks().at(taskIndex);
  if (running.rest) return FinishNativeBlockRun(*running.rest);
  CKoralTask &task = *running.task;
  ISupports *object = task.Object();
  IBDispatch *dispatch = GetInterfaceAs<IBDispatch>(object, IID_IBDispatch);
  if (dispatch && dispatch->IsReleased()) {
    r.ip += 3;  // the object was closed while the task waited
    return;
  }
  {
    // Made in its slot: the same value a copy would leave, without a second
    // reference taken and dropped on the object and the block.
    CVar *slot = PushValueSlot();
    CVar::Init(*slot);
    CVar::SetCodeOrFunction(*slot, task.Callee(), object);
  }
  for (CVar *argument : task.Arguments()) {
    CVar *slot = PushValueSlot();
    CVar::Init(*slot);
    CVar::Assign(*argument, *slot);
  }
  PushRawInt(static_cast<int32_t>(task.Arguments().size()));
  // The call opcode takes its own instruction to be one word long; the stub's
  // is three.
  r.ip += 2;
  CallOp();
}
