// A stand-in engine library for the tests of the binder and of the error
// reporting: it exports by ordinal only the three error operations and
// answers them from a record the test fills, so a test can give any result
// any message, context entries and error stack.
#pragma once

#include <cstdint>

struct FakeStackEntry {
  uint16_t code;
  int32_t native;
  char text[128];
};

struct FakeEngineState {
  char message[128];        // the text of every code
  bool hasContext[21];
  char contexts[21][261];
  FakeStackEntry stack[8];  // entry 1 first
  int stackCount;
  int initCalls;            // DLLINITFUNCTION calls
};

// Exported by name; found with GetProcAddress.
extern "C" FakeEngineState *FakeEngineControl();
