// Calls and returns: the call opcode's dispatch to code blocks, native
// functions, p-code functions and programs; returns with and without a
// value through the call marker; the binding of passed arguments to
// parameter names, by reference or by value; and the declarations of
// private and public variables and named constants.
#pragma once

#include "foundation/name_table.h"
#include "foundation/var.h"
#include "script/vm/name_lookup.h"
#include "script/vm/registers.h"
#include "script/vm/value_stack.h"

#include <cstdint>

struct CallPlan;
struct ProcRecord;

// A native function: a definition of kind 3 in a name's chain. The
// native-function layer makes them; the call opcode hands it the call with
// its arguments on the value stack.
class INativeFunction {
 public:
  virtual ~INativeFunction() = default;
  // Runs the call: `argc` arguments lie on top of the stack above the call
  // marker as they were pushed (names and members passed by reference not
  // yet read), the argument cursor at the first. The function leaves its result
  // in `result` (the call marker's cell, logical false on entry); the caller
  // drops the arguments afterwards. `thisObject` is the bound object or null.
  virtual void Call(int argc, CVar &result, ISupports *thisObject) = 0;
  // The whole call from its call site: `callee`, a function value naming
  // this function (bound to an object or not), lies below the `argc`
  // arguments on top of the stack, IP past the call. The call makes the
  // callee's cell its marker and leaves the result there, drops the arguments
  // and lets go of the value's object, however it ends. A function that can
  // run its body over the cells where they lie does all of it in one layer.
  virtual void CallAtSite(int argc, CVar &callee);

  // A shorter way through a call of at most kPlainValueArguments arguments
  // that are all numbers or logicals (a variable passed by name gives its
  // value's cell), for a built-in method whose body needs none of the native
  // call's set-up: it runs on `object` (the callee's bound object) and fills
  // `result` (logical false on entry), or answers false, having changed
  // nothing, when it cannot; the whole call then runs. Null for a function
  // without one.
  static constexpr int kPlainValueArguments = 4;
  using PlainValueCall = bool (*)(ISupports *object, const CVar *const *values, int argc, CVar &result);
  PlainValueCall PlainValueForm() const { return m_plainValueForm; }

 protected:
  void SetPlainValueForm(PlainValueCall form) { m_plainValueForm = form; }

 private:
  PlainValueCall m_plainValueForm = nullptr;
};

// Drops a native call's arguments, from `arguments` up: those that hold no
// reference (nearly all) need no release each.
inline void DropCallArguments(CVar *arguments) {
  InterpreterRegisters &r = Registers();
  CVar *cell = arguments;
  while (cell < r.sp && !CVar::HoldsReference(*cell)) ++cell;
  if (cell < r.sp)
    DropValuesTo(arguments);
  else if (r.sp > arguments)
    r.sp = arguments;
}

// Name-entry flags of parameter binding.
constexpr uint8_t kScopeByValue = 0x02;
constexpr uint8_t kScopeByReference = 0x04;
constexpr uint8_t kScopePassed = 0x08;
constexpr uint8_t kScopeProtected = 0x10;

// Stack room a call needs below the stack pointer.
constexpr uint32_t kCallStackReserve = 1362;
constexpr int kMaxCallArguments = 255;
// Parameter lists up to this long are kept on the native stack, and a plan
// holds no longer one.
constexpr int kInlineParameters = 85;

void CallOp();                       // OP_CALL
// A call of a p-code function or class constructor: a frame for the `argc`
// arguments on top of the stack (IP already past the calling instruction,
// the resume point), `thisObject` (or null) bound as `this`, the callee's
// block current at its entry.
void CallPcodeFunction(ProcRecord &definition, int argc, ISupports *thisObject);
// The frame of a function call (its own scope) for the `argc` arguments on
// top of the stack, with `thisObject` (or null) bound as `this`. The caller's
// block is left free to go unless the callee runs in it and keeps its pin.
// `plan`: the callee's, when it has one.
void PushFunctionFrame(int argc, ISupports *thisObject, bool calleeKeepsBlock = false,
                       const CallPlan *plan = nullptr);
void ReturnOp();                     // OP_RETURN, OP_RETURN_AT_END
void ReturnValueOp(uint16_t notify);  // OP_RETURN_VALUE
void BindParameters(uint16_t flags);  // OP_BIND_PARAMETERS
// Binds the `n` parameter names to the arguments the current frame
// published; a parameter without an argument gets a cell of its own.
// `unsaved`: the frame holds no entry of any of the names yet.
void BindParameterNames(const int16_t *names, int n, bool unsaved);
// Binds the plan's parameters, as BindParameterNames would, when each
// argument is either taken as it lies or a variable passed by name that the
// parameter can share as it is (none protected, none `this` or `super`,
// each name passed once and to no other parameter), with an argument for
// every parameter. False, having changed nothing, otherwise.
bool BindSharingParameters(const CallPlan &plan, CVar *arguments, int argc);
void DeclareVariables();             // OP_DECLARE_VAR
void DeclarePublicVariables();       // OP_DECLARE_PUBLIC
void SetNameConstant(int16_t name, uint16_t constant, uint16_t mustExist);  // OP_SET_NAME_CONST
void FinishObject();                 // OP_FINISH_OBJECT
void NotifyConstructed();            // OP_NOTIFY_CONSTRUCTED
// OP_QUIT: ends the application.
void QuitStatement();
// Raises error 169 naming the opcode: an instruction that never runs in code
// the compiler made.
[[noreturn]] void UnexpectedInstruction(uint16_t opcode);

// The cell a parameter receives for a passed argument: the caller's variable
// for a variable passed by reference, else the argument cell itself (a field
// read into it; with `binding` a string it does not own made its own).
CVar *ResolveArgumentValue(CVar &argument, bool binding);
// The value of an argument as it can be stored: a variable passed by
// reference gives its value, a member reference the member's.
void StorableArgument(const CVar &argument, CVar &out);
// The cell holding an argument's value when that value is a number or a
// logical (a variable passed by name gives its value): its storable value is
// the cell itself, holding no reference. Null for any other value. Inlined
// wherever it is used: the dispatch loop's call asks it of every argument.
[[gnu::always_inline]] inline const CVar *ArgumentNumber(const CVar &argument) {
  const CVar *source = &argument;
  if (IsVariableNameRef(argument))
    if (const CVar *variable = NameVariable(NameRefId(argument))) source = variable;
  const bool number = source->tag == TAG_INT || source->tag == TAG_FLOAT || source->tag == TAG_LOGICAL;
  return number ? source : nullptr;
}

// Defines a native function under the name: the definition goes to the end
// of the name's chain. The caller keeps the function alive until it
// undefines it.
void DefineNativeFunction(int16_t name, INativeFunction *function);
void UndefineNativeFunction(int16_t name, INativeFunction *function);
