// The sink of the application's step names.
#include "shell/run_trace.h"

namespace {
RunTraceSink sink = nullptr;
}

void SetRunTraceSink(RunTraceSink newSink) { sink = newSink; }

void TraceRunStep(const char *step) {
  if (sink) sink(step);
}
