// What the interpreter asks of the run-time object model, which lives on the
// floor above it: the class records behind `extends`, `super::` and
// `Class::member`, the `arguments` object of named calls, the Exception
// object a run-time error reaches a catch clause as, the EXTERN statement,
// the member walk of for-in and the filling of array literals. The object
// model installs its implementation when it starts; until then every call
// fails with run-time error 16.
#pragma once

#include <cstddef>
#include <cstdint>

class ISupports;
struct CVar;

class IObjectModelAccess {
 public:
  virtual ~IObjectModelAccess() = default;

  // ---- Classes ----
  // Replaces any record of the class; the base may be -1.
  virtual void RegisterClassBase(int16_t classId, int16_t baseId) = 0;
  // The base, or -1 when the class has none or is not registered.
  virtual int16_t GetClassBase(int16_t classId) = 0;
  // Whether `classId` is `ancestorId` or has it among its bases.
  virtual bool IsClassOrBase(int16_t classId, int16_t ancestorId) = 0;
  // The cell becomes a function reference to the first "class::member"
  // found from the class up its bases, bound to the object; error 289 with
  // the member's name when no class in the chain defines it.
  virtual void ResolveClassMember(CVar &cell, ISupports *object, int16_t classId, int16_t memberNameId) = 0;

  // ---- Calls ----
  // The function-name variable of a named call comes to hold the call's
  // `arguments` object: its member "arguments" holds "length" and the
  // `argc` values from `arguments` (name ids `lengthName` and
  // `argumentsName`).
  virtual void BuildArgumentsObject(CVar &variable, int argc, const CVar *arguments, int16_t lengthName,
                                    int16_t argumentsName) = 0;

  // ---- Objects the interpreter makes ----
  // A new Exception object (code 0, empty message) as its script face, with
  // a reference for the caller.
  virtual ISupports *CreateExceptionObject() = 0;

  // ---- Statements ----
  // OP_DECLARE_EXTERN: pops what the EXTERN statement's code pushed and
  // declares the function.
  virtual void DeclareExtern() = 0;
  // Puts an object's member enumerator on its first member; an enumerator
  // that is no member cursor stays as it is.
  virtual void RewindMembers(ISupports *enumerator) = 0;
  // The member cursor's current member name (at most size - 1 characters)
  // and a step to the next: 1 when a name was read, 0 at the end, -1 when
  // the object is no member cursor.
  virtual int NextMemberName(ISupports *enumerator, char *name, size_t size) = 0;
  // Appends `count` values to a script array (an object that answers
  // IArrayInfo); an array that refuses to grow says so itself and gets none.
  virtual void AppendElements(ISupports *array, const CVar *values, int count) = 0;
};

// The object model in force: the one installed, else one whose every call
// raises error 16. Global so that every named call reaches it inline.
extern IObjectModelAccess *theObjectModel;
inline IObjectModelAccess &ObjectModelAccess() { return *theObjectModel; }
// Installs the object model until it is replaced (null: none); the caller
// keeps it alive while it is installed. Returns the one installed before.
IObjectModelAccess *SetObjectModelAccess(IObjectModelAccess *access);
