// Steps where the tests of this library make a write or a rename fail, to
// show that a failure at any of them leaves the tables as they were. Only
// code linked into a test program can set the hook; nothing a caller passes
// to the library reaches it.
#pragma once

using FaultHook = void (*)(const char *step);

void SetFaultHook(FaultHook hook);
// Calls the hook when one is set; the hook fails the step by throwing.
void FaultPoint(const char *step);
