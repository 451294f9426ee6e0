// Calls from native code into script code. Native code calls a function (by
// name) or a code block now, in a nested activation of the interpreter, or
// posts the call as a task on the application's script task queue, which
// runs one task each time the main frame receives its run-next-task message
// (4024). While a task runs the queue is paused, so that tasks a script
// posts run after it, from the main loop.
#pragma once

#include "platform/win32/user/user_types.h"
#include "foundation/var.h"
#include "foundation/scoped_cell.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class ISupports;

// The main frame's message that runs the next task.
constexpr UINT kRunNextTaskMessage = 4024;

// A call's argument cells: pool cells, owned by whoever holds the list.
using TaskArguments = std::vector<CVar *>;
// The result a call left, owned by the caller; null when there is none.
using TaskResult = std::unique_ptr<ScopedCell>;

class CKoralTask {
 public:
  // Adds a reference to the object and to a code block callee; takes the
  // argument cells over.
  CKoralTask(ISupports *object, uint32_t callee, TaskArguments arguments, int32_t *doneFlag, int32_t posted);
  // Frees the argument cells and drops the references.
  ~CKoralTask();
  CKoralTask(const CKoralTask &) = delete;
  CKoralTask &operator=(const CKoralTask &) = delete;

  ISupports *Object() const { return m_object; }
  // A code block's handle (above 0xFFFF) or a function name id.
  uint32_t Callee() const { return m_callee; }
  const TaskArguments &Arguments() const { return m_arguments; }
  uint32_t Number() const { return m_number; }
  bool IsPosted() const { return m_posted != 0; }
  // Clears the poster's done flag, when there is one.
  void ClearDoneFlag();

 private:
  ISupports *m_object;  // the call's `this`, or null; counted
  uint32_t m_callee;
  TaskArguments m_arguments;
  int32_t *m_doneFlag;  // the poster's, cleared when the task leaves the queue
  int32_t m_posted;
  uint32_t m_number;
};

class IKoralSchedule {
 public:
  virtual void Resume() = 0;
  virtual void Pause() = 0;
  virtual int IsRunning() = 0;
  // n fresh pool cells for the poster to fill.
  virtual TaskArguments AllocArgCells(int n) = 0;
  // Queues the call and posts the run-next-task message to the main frame;
  // returns the task's number.
  virtual uint32_t Post(ISupports *object, uint32_t callee, TaskArguments arguments, int32_t *doneFlag) = 0;
  // Runs the call at once.
  virtual TaskResult RunNow(ISupports *object, uint32_t callee, TaskArguments arguments) = 0;
  // The same with the result left in the caller's cell (cleared first):
  // true when the call ended without an error.
  virtual bool RunNowInto(ISupports *object, uint32_t callee, TaskArguments arguments, CVar &result) = 0;
  // Takes the task of that number out of the queue (its done flag cleared);
  // null when it is not queued.
  virtual std::unique_ptr<CKoralTask> Remove(uint32_t number) = 0;
  // Runs every queued task in order, then pauses again when the queue was
  // paused before; the last result.
  virtual TaskResult RunAll() = 0;
  // Runs a command text quietly, without `this`, and raises a pending error.
  virtual void RunText(const char *text) = 0;
  virtual int IsEmpty() = 0;
  // Frees every queued task.
  virtual void Clear() = 0;

 protected:
  ~IKoralSchedule() = default;
};

class CScheduleKoral final : public IKoralSchedule {
 public:
  CScheduleKoral() = default;
  CScheduleKoral(const CScheduleKoral &) = delete;
  CScheduleKoral &operator=(const CScheduleKoral &) = delete;

  void Resume() override { m_paused = 0; }
  void Pause() override { m_paused = 1; }
  int IsRunning() override { return m_paused == 0; }
  TaskArguments AllocArgCells(int n) override;
  uint32_t Post(ISupports *object, uint32_t callee, TaskArguments arguments, int32_t *doneFlag) override;
  TaskResult RunNow(ISupports *object, uint32_t callee, TaskArguments arguments) override;
  bool RunNowInto(ISupports *object, uint32_t callee, TaskArguments arguments, CVar &result) override;
  std::unique_ptr<CKoralTask> Remove(uint32_t number) override;
  TaskResult RunAll() override;
  void RunText(const char *text) override;
  int IsEmpty() override { return m_tasks.empty(); }
  void Clear() override { m_tasks.clear(); }

  // The main frame's handler of the run-next-task message.
  TaskResult RunNextTask();

 private:
  template <class TaskHolder>
  TaskResult RunTask(TaskHolder &task);
  template <class TaskHolder>
  bool RunTaskInto(TaskHolder &task, CVar &result);
  std::unique_ptr<CKoralTask> TakeFirst();

  std::deque<std::unique_ptr<CKoralTask>> m_tasks;  // first in, first out
  int32_t m_paused = 0;
};

// The application's task queue.
IKoralSchedule *GetTaskQueue();
// Runs the next queued task (nothing while the queue is paused) and posts the
// message again when more wait.
TaskResult RunNextTask();
// Frees the queue with its tasks (the run time's final clean-up).
void FreeTaskQueue();

// The queued (posted) tasks running now, one for each nesting level. A modal
// read sets it to 0 for its duration and back after.
int32_t TaskDepth();
void SetTaskDepth(int32_t depth);
// Called when the outermost queued task ends, with the task's object (null
// for none): the form window floor installs the hook that does what the
// task's form put off until then. Null: none.
using TaskEndHook = void (*)(ISupports *object);
void SetTaskEndHook(TaskEndHook hook);

// OP_CALL_STUB: calls the running task's callee with its arguments, or
// finishes the call of a block that was entered without the stub. The
// operand is the task's place among the tasks running now.
void CallStubOp(uint32_t taskIndex);
