// Native functions: every built-in constructor, global function and native
// method, and every function an EXTERN statement declares from a library, is
// a `CExternFunction` declared under its script name and reached through the
// name table like a script procedure. A call converts each argument cell
// into the native form its type code asks for, calls the function, turns the
// native result back into a value cell and writes back the arguments passed
// by reference.
#pragma once

#include "objects/class_descriptor.h"
#include "objects/method_arguments.h"
#include "script/vm/calls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CLoadedDLL;
class IProcedureDatabase;

// Calling conventions. On a 32-bit stack the left-to-right convention
// (pascal) and the right-to-left ones (cdecl, stdcall) differ in argument
// order and in who removes the arguments; here all of them map onto the one
// C calling convention of x86-64, with the arguments in declaration order and
// removed by the caller. What remains of the difference is the order in which
// the arguments are converted, and that only right to left allows variable
// arguments.
constexpr int32_t kCallLeftToRight = 0;  // arguments converted last first; the first ends deepest
constexpr int32_t kCallRightToLeft = 1;  // the first argument on top; allows variable arguments
constexpr int32_t kCallStoredProcedure = 2;

// Type codes of arguments and results.
constexpr int32_t kTypeDouble = 0;
constexpr int32_t kTypeInt32 = 1;
constexpr int32_t kTypeUInt16 = 2;
constexpr int32_t kTypeWord = 3;       // an integer, a text or a cell's address, as the value is
constexpr int32_t kTypeObject = 4;
constexpr int32_t kTypeValue = 5;      // a resolved value cell; as a result, a hidden result cell
constexpr int32_t kTypeRawCell = 6;    // the argument cell on the value stack, unresolved
constexpr int32_t kTypeLogical = 7;
constexpr int32_t kTypeText = 8;       // a writable text
constexpr int32_t kTypeVoid = 9;
constexpr int32_t kTypeLongDouble = 12;
constexpr int32_t kTypeCodeBlock = 13;
constexpr int32_t kTypeInt8 = 16;
constexpr int32_t kTypeUInt8 = 17;
constexpr int32_t kTypeInt16 = 18;
constexpr int32_t kTypeUInt32 = 19;
constexpr int32_t kTypeFloat = 20;
constexpr int32_t kTypeInt16Ref = 21;  // 21 to 28: a pointer into the variable's cell
constexpr int32_t kTypeUInt16Ref = 22;
constexpr int32_t kTypeInt32Ref = 23;
constexpr int32_t kTypeUInt32Ref = 24;
constexpr int32_t kTypeFloatRef = 25;
constexpr int32_t kTypeDoubleRef = 26;
constexpr int32_t kTypeLongDoubleRef = 27;
constexpr int32_t kTypeLogicalRef = 28;
constexpr int32_t kTypeStringObject = 29;  // results only
constexpr int32_t kTypeDateObject = 30;    // results only

class CExternFunction : public INativeFunction {
 public:
  CExternFunction(int16_t nameId, int32_t convention, NativeEntry target, int32_t resultType,
                  std::vector<int32_t> argumentTypes, int32_t thisInterface, int32_t varArgs,
                  CLoadedDLL *library = nullptr, std::string exportName = std::string(),
                  std::shared_ptr<IProcedureDatabase> database = nullptr);
  ~CExternFunction() override;

  int16_t NameId() const { return static_cast<int16_t>(m_nameId); }
  int32_t ResultType() const { return m_resultType; }
  const std::vector<int32_t> &ArgumentTypes() const { return m_argumentTypes; }
  int32_t ArgumentWords() const { return m_argumentWords; }
  int32_t Convention() const { return m_convention; }
  int32_t ThisInterface() const { return m_thisInterface; }
  bool HasVarArgs() const { return m_varArgs != 0; }
  bool WritesBack() const { return m_writeBack != 0; }
  NativeEntry Target() const { return m_target; }
  CLoadedDLL *Library() const { return m_library; }
  const std::string &ExportName() const { return m_exportName; }
  // The database of a stored procedure (convention 2), else null.
  IProcedureDatabase *Database() const { return m_database.get(); }

  // The call opcode's hand-over: the `argc` argument cells lie on top of the
  // value stack; the converted result goes into `result`. `thisObject` is
  // the call's `this`, which a method needs.
  void Call(int argc, CVar &result, ISupports *thisObject) override;
  // A function with a direct form runs here from its call site, in one
  // layer; any other as every native function does.
  void CallAtSite(int argc, CVar &callee) override;

 private:
  uint16_t m_nameId;
  int32_t m_argumentWords;  // 4-byte words the arguments take on the native stack
  int32_t m_resultType;
  std::vector<int32_t> m_argumentTypes;
  int32_t m_convention;
  NativeEntry m_target;
  int32_t m_thisInterface;  // not 0: a method, given the `this` object's interface first
  int32_t m_varArgs;
  int32_t m_writeBack;      // an argument type needs writing back after the call
  CLoadedDLL *m_library;    // the library it comes from, or null
  std::string m_exportName;  // the export's name, its ordinal in decimal, or the procedure's name
  std::shared_ptr<IProcedureDatabase> m_database;
  DirectEntry m_direct = nullptr;  // the target's direct form, when the declaration has its entry's shape
  bool m_inWords = false;          // every argument and the result travel as one integer word each

  // Chooses the lean form of call the declaration allows: the target's
  // direct form when the declaration has the shape the target's entry was
  // made for, else a call in words when every value is an integer word and
  // nothing is written back.
  void ChooseCallForm();
  // The `this` object's interface part a method is given first (null for
  // a function): errors 257 without an object, 258 when it lacks the part.
  void *ThisPart(ISupports *thisObject) const;
  // A call through the direct form: the argument cells resolved as for the
  // target, no native forms.
  void CallDirect(int argc, CVar &result, ISupports *thisObject);
  // A call in words: each argument converted to its native form and passed
  // as one word.
  void CallInWords(int argc, CVar &result, ISupports *thisObject, void *part);
  // Any other call: each argument in its native form, passed in words when
  // the values allow, else described to libffi; by-reference types written
  // back.
  void CallInNativeForms(int argc, CVar &result, ISupports *thisObject, void *part);
  // A stored procedure's call: its query runs with the arguments bound.
  void CallStoredProcedure(int argc, CVar &result);
};

// Declares a built-in function (the system's own code) and returns the name
// id of its script name. `typeCount` counts the result's type with the
// arguments'; `types` gives the result's first. A declaration of a name that
// is already declared replaces the old one.
int16_t DeclareNativeFunction(const char *scriptName, int32_t convention, NativeEntry target, int32_t typeCount,
                              const int32_t *types, int32_t thisInterface, int32_t varArgs);
// Declares a function that a library exports (the EXTERN statement) and
// returns the name id of its script name. The library is loaded through
// loaded_dll.h (its errors are raised with the file name); the export is
// looked up by name, or by ordinal when `exportName` is a value below 0x10000
// (MAKEINTRESOURCE), or under the script name when it is null. Raises 182
// with the export name, or the ordinal in decimal, when the library lacks
// it, and 305 with the file name when the library's init entry refused the
// load without a message: the declaration has no library to look in. Answers
// -1 when such an error was ignored and nothing was declared.
int16_t DeclareLibraryFunction(const char *scriptName, int32_t convention, const char *libraryName,
                               const char *exportName, int32_t typeCount, const int32_t *types, int32_t varArgs);
// OP_DECLARE_EXTERN: pops what the EXTERN statement's code pushed and
// declares the function.
void DeclareExternOp();
// The function declared under the name, or null.
CExternFunction *FindNativeFunction(int16_t nameId);
// Deletes one function; it leaves its library's or its database's list too.
void DeleteNativeFunction(CExternFunction *function);
// Deletes every declared function (the run time's final clean-up).
void FreeNativeFunctions();
