// Names of the steps the application takes as it reaches its main loop and
// as it is destroyed, for a program that wants to watch them (the test
// build of velmo writes them to standard error). Nothing is written unless
// a sink is installed.
#pragma once

using RunTraceSink = void (*)(const char *step);

void SetRunTraceSink(RunTraceSink sink);
void TraceRunStep(const char *step);
