// Fuzz target: the object-file loader on any file named as a program's
// compiled twin: header, directory, public table, names, and the check of
// every block's code. A file it takes must hold code the interpreter may
// run, so what it takes is run, with no source beside it; one it refuses
// ends in an error, never in a read outside the file's parts. A run is
// bounded: the break check finds the user's Esc after a fixed number of its
// polls, and every loop passes a break check.
#include "fuzz/fuzz_runtime.h"
#include "platform/win32/kernel/clock.h"
#include "script/compiler/block_record.h"
#include "script/compiler/object_file_reader.h"
#include "script/vm/application_queue.h"
#include "script/vm/command_strings.h"
#include "script/vm/interpreter_host.h"
#include "script/vm/interpreter_startup.h"

#include <cstdio>
#include <string>

namespace {

// Each poll of the break check reads a clock that has always moved on, so
// every poll asks the queue; the queue answers Esc from its 64th ask.
class CFuzzRunClock : public Clock {
 public:
  ULONGLONG Milliseconds() const override { return ticks_ += 1000; }
  ULONGLONG Now() const override { return 0; }

 private:
  mutable ULONGLONG ticks_ = 0;
};

class CFuzzRunQueue : public IApplicationQueue {
 public:
  void Start() { asks_ = 0; }
  BOOL PeekMessage(MSG *, HWND, UINT, UINT, UINT) override { return FALSE; }
  LRESULT DispatchMessage(const MSG *) override { return 0; }
  void ClearTypeAhead() override {}
  void PullPendingKeys() override { ++asks_; }
  bool HasUnreadEscape() const override { return asks_ > kAsksBeforeEscape; }
  int KeyCount() const override { return HasUnreadEscape() ? 1 : 0; }
  void QueueKeystroke(uint16_t) override {}
  void SendKeystrokeTo(uint16_t, HWND) override {}
  void RemoveWindowMessages(HWND) override {}

 private:
  static constexpr int kAsksBeforeEscape = 64;
  int asks_ = 0;
};

// A program that quits ends its run, not the fuzzer.
class CFuzzRunHost : public CInterpreterHost {
 public:
  [[noreturn]] void ShutdownApplication() override { throw CEndApplicationException(0); }
};

// The interpreter the runs need, started once.
CFuzzRunQueue &StartRunning() {
  static CFuzzRunHost host;
  static CFuzzRunClock clock;
  static CFuzzRunQueue queue;
  static const bool started = [] {
    InitInterpreter(&host);
    SetCurrentClock(&clock);
    SetApplicationQueue(&queue);
    return true;
  }();
  (void)started;
  return queue;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StartFuzzRuntime();
  CFuzzRunQueue &queue = StartRunning();
  const std::string path = FuzzFolder() + "/PROG.JO";
  if (FILE *file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  for (int block : {-1, -2}) {
    ProgramLoadArea area;
    RunFuzzInput([&] { LoadProgramBlock(block, path.c_str(), true, area); });
    for (BlockRecord &record : area.blocks) UnloadBlock(record);
  }
  // DO of the program: its object file is taken when the check passes it.
  queue.Start();
  try {
    RunFuzzInput([&] { RunProgramFile(FuzzFolder() + "/prog.js"); });
  } catch (const CUserException &) {
    // The run ended as the application or the prompt would have.
  }
  std::remove(path.c_str());
  return 0;
}
