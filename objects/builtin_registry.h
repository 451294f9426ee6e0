// The built-in registry: the built-in script classes and global functions are
// native functions that the system's modules contribute without a central
// list. Each module keeps a static descriptor record per function and hands
// it over from a static initialiser, before the application starts; run-time
// start-up then declares every record to the language. A class's constructor
// is registered as "Class::Class", a global function under its plain name.
#pragma once

#include "objects/class_descriptor.h"

#include <cstdint>

struct BuiltinDescriptor {
  const char *name;
  NativeEntry function;
  // Bit 15: variable arguments with the right-to-left convention (clear:
  // left-to-right); bits 0 to 14: the number of type codes, the result's
  // included.
  uint16_t typeWord;
  const int32_t *types;  // the result's type first
};
constexpr uint16_t kBuiltinVarArgs = 0x8000;

// Adds the record to the registry (made by the first registration). Returns
// true, so that a module can write its registration as the initialiser of a
// static variable.
bool RegisterBuiltinDescriptor(const BuiltinDescriptor &record);
// Declares every registered record as a native function, in registration
// order. The records stay registered, so that the run time can be started
// again after its final clean-up (as each test does).
void DeclareRegisteredBuiltins();
