// The argument lists of built-in functions and methods that take a variable
// number of arguments. Such a native function is declared with variable
// arguments and the right-to-left convention; after its declared arguments
// it receives the number of further arguments and each one as a value cell.
// The adapters here gather those cells into an array, so that the function
// itself is an ordinary C++ function (or interface operation) that reads
// `args[0]` to `args[argc - 1]`, and the argument-count checks with errors 58
// and 59 are written once.
#pragma once

#include "objects/class_descriptor.h"

#include <cstdarg>
#include <cstdint>
#include <vector>

struct CVar;

// The cells that follow the count `extra` in a variable-argument call.
std::vector<CVar *> CollectArguments(int32_t extra, va_list cells);

// Raises 58 (fewer than `least`) or 59 (more than `most`) with the limit as
// text; false when it raised (the raise may return, on a warning path).
bool CheckArgumentCount(int argc, int least, int most);

// A method (an operation of interface I taking the result cell, the argument
// count and the cells) as the native entry of a variable-argument method
// whose result is a value cell: the native call hands it the interface part,
// the result cell, the count and the cells.
template <auto Op, typename I = typename OperationOf<decltype(Op)>::Interface>
NativeEntry VarArgsMethodEntry() {
  struct Adapter {
    static void Call(void *part, CVar *result, int32_t extra, ...) {
      va_list cells;
      va_start(cells, extra);
      std::vector<CVar *> args = CollectArguments(extra, cells);
      va_end(cells);
      (static_cast<I *>(part)->*Op)(*result, extra, args.data());
    }
  };
  return NativeEntryOf(&Adapter::Call);
}

// A global function (taking the result cell, the count and the cells) as the
// native entry of a variable-argument built-in whose result is a value cell.
template <void (*Function)(CVar &result, int argc, CVar *const *args)>
NativeEntry VarArgsFunctionEntry() {
  struct Adapter {
    static void Call(CVar *result, int32_t extra, ...) {
      va_list cells;
      va_start(cells, extra);
      std::vector<CVar *> args = CollectArguments(extra, cells);
      va_end(cells);
      Function(*result, extra, args.data());
    }
  };
  return NativeEntryOf(&Adapter::Call);
}

// A constructor (taking the count and the cells, answering the new object's
// wrapper) as the native entry of a variable-argument "Class::Class".
template <ISupports *(*Function)(int argc, CVar *const *args)>
NativeEntry VarArgsConstructorEntry() {
  struct Adapter {
    static ISupports *Call(int32_t extra, ...) {
      va_list cells;
      va_start(cells, extra);
      std::vector<CVar *> args = CollectArguments(extra, cells);
      va_end(cells);
      return Function(extra, args.data());
    }
  };
  return NativeEntryOf(&Adapter::Call);
}

// The signature of a variable-argument method whose result is a value cell.
extern const NativeSignature kVarArgsValueSignature;
