// What every fuzz target starts once: the object model's String and Date
// objects, the string heaps, the name table and the loaded-code table of the
// script core, and errors that end the work at
// once as an exception (as a compile tool's errors do), so that one input's
// error never reaches a dialog.
#pragma once

#include "foundation/runtime_mode.h"
#include "fuzz/scratch_folder.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/string_heap.h"
#include "foundation/interpreter_exceptions.h"
#include "objects/object_services.h"
#include "script/compiler/loaded_code_table.h"

#include <cstdlib>
#include <string>

inline void StartFuzzRuntime() {
  static bool started = false;
  if (started) return;
  started = true;
  InstallObjectServices();
  InitStringHeaps();
  InitNameTable();
  InitLoadedCodeTable(0);
  SetRuntimeReady(true);
  static RuntimeModeRecord mode;
  PushRuntimeMode(mode);
  mode.flags[0] |= kModeEndRunOnError;
}

// Runs one input's work; the errors it raises end it.
template <typename Work>
void RunFuzzInput(Work work) {
  try {
    work();
  } catch (const CEndIntExecException &) {
  }
  SetErrorWord(0);
}

// A private folder for the files of the inputs, also the temporary folder;
// it lies in $TMPDIR when that is set, so that long runs can keep the files
// they write and remove for every input in memory, and goes when the run
// ends.
inline const std::string &FuzzFolder() {
  static const std::string folder = [] {
    const std::string &path = FuzzScratchFolder("velmora-fuzz");
    setenv("TMPDIR", path.c_str(), 1);
    return path;
  }();
  return folder;
}
