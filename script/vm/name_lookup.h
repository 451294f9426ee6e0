// Variables, names, members and elements on the value stack. A name is
// looked up in a fixed order: a field of the current work area first, then
// the name's variable, then its functions. There is no chain of scopes: a
// name has at most one variable cell at a time (a declaration in a called
// function saves the cell it hides on the save stack), so the variable found
// is always the newest declaration still alive. Assignment and calls consume
// two kinds of reference made here: a reference cell (tag 61) to a variable
// cell and a member reference (an object cell with a member handle).
#pragma once

#include "foundation/var.h"

#include <cstdint>

// `FindMember` flag: a call of the member follows.
constexpr uint32_t kFindForCall = 0x8000;

// The name's variable; a missing one is made (saved for the current frame,
// a pool cell of its own).
CVar *EnsureVariable(int16_t name);
// Turns a member reference into the member's current value; a fetched code
// block or function reference that is bound to nothing is bound to the
// owner. Whether the cell now holds an object-kind value.
bool FetchMemberValue(CVar &cell);
// Whether the cell holds an object with elements (an array).
bool HoldsElements(const CVar &cell);
// The cell a name reference (tag 46) designates: its variable, its field, or
// the null value.
CVar *ResolveNameReference(CVar &cell);
// A name reference to a variable (passed by reference). Inline: the
// dispatch loop pushes one for each variable a call passes by reference.
inline void SetVariableNameRef(CVar &cell, int16_t name) {
  cell.tag = TAG_NAMEREF;
  cell.w0.n = static_cast<uint16_t>(name);
  cell.w12.nameRef.field = nullptr;
  cell.w12.nameRef.isVariable = 1;
  cell.w12.nameRef.hasField = 0;
  cell.marks = 0;
  cell.readOnly = 0;
}
inline bool IsVariableNameRef(const CVar &cell) { return cell.tag == TAG_NAMEREF && cell.w12.nameRef.isVariable; }
inline int16_t NameRefId(const CVar &cell) { return static_cast<int16_t>(cell.w0.n & 0xFFFF); }
// Makes the object-kind cell a reference to member `handle` of its object;
// the cell keeps its reference of the object.
inline void MakeMemberRef(CVar &cell, uint32_t handle) {
  cell.tag = TAG_OBJECT;
  cell.w12.obj.member = handle;
  cell.record = nullptr;
  cell.marks = 0;
}
// Whether a member reference on the value stack names this member: an
// assignment to it is being evaluated, whose right side runs while the
// member (made for the assignment) holds nothing yet.
bool IsMemberAwaitingAssignment(const IBDispatch *dispatch, uint32_t handle);
// A function reference to the name, bound to no object. Inline: every call
// of a function by name pushes one.
inline void SetFunctionName(CVar &cell, int16_t name) {
  cell.tag = TAG_FUNCTION;
  cell.w0.n = static_cast<uint16_t>(name);
  cell.w12.bound.object = nullptr;
  cell.w12.bound.dispatch = nullptr;
  cell.marks = 0;
  cell.readOnly = 0;
}
// Whether the name has a procedure (its definition chain is not empty).
bool HasFunctions(int16_t name);

// ---- Opcode bodies, each working on the top of the stack ----
void PushNameValue(int16_t name);                           // OP_PUSH_VAR_COPY
void PushVariableValue(int16_t name);                       // OP_PUSH_VAR_VALUE
void PushVariableRef(int16_t name);                         // OP_PUSH_VAR_REF
void PushDefinedVariableRef(int16_t name);                  // OP_PUSH_VAR_REF_DEFINED
void TestUndefined(int16_t name);                           // OP_TEST_UNDEFINED
void PushNameRef(int16_t name);                             // OP_PUSH_NAME_REF
void DerefTop();                                            // OP_DEREF
void MemberRef(int16_t name, uint16_t forCall);             // OP_PUSH_MEMBER_REF
void MemberValue(int16_t name, uint16_t forCall);           // OP_PUSH_MEMBER_VALUE
// OP_ASSIGN of a statement whose target is a member reference and whose value
// is no object (an object may need its new parent told): the member's object
// stores the value with every check, then both cells go.
void AssignToMember();
void WithNameRef(int16_t name);                             // OP_PUSH_WITH_NAME_REF
void WithNameValue(int16_t name, uint16_t forCall);         // OP_PUSH_WITH_NAME_VALUE
void WithBegin();                                           // OP_WITH_BEGIN
void WithEnd();                                             // OP_WITH_END
void ElementRef(bool create);                               // OP_PUSH_ELEMENT_REF and _VALUE
void FillLiteral();                                         // OP_FILL_LITERAL
void ActivateContext();                                     // OP_ACTIVATE_CONTEXT
void ScopeMember(int16_t member, uint16_t kind);            // OP_SCOPE_MEMBER
void BindForm();                                            // OP_BIND_FORM
void ClassPrologue(int16_t classId);                        // OP_CLASS_PROLOGUE
void SetClassFileOfThis();                                  // OP_SET_CLASS_FILE

