// Small operations on the members of any object that answers `IBDispatch`,
// by name: check that a name is free, store a child object, read and write a
// member, add flag bits, and the change mark a write by name leaves in the
// object's parent. The designer, the source writer, the inspector and the
// built-in classes use them.
#pragma once

#include <cstdint>

class ISupports;
struct CVar;

// Interns the name; error 145 with the name when the object already has a
// member of that name. Returns the name id.
int16_t RequireFreeMemberName(ISupports *object, const char *name);
// ORs bits into an existing member's slot flags; nothing when it is missing.
void SetMemberFlags(ISupports *object, int16_t nameId, uint32_t bits);
// Finds or creates the member (present, shown, read-only) and stores the
// child without the read-only check.
void SetMemberObject(ISupports *object, ISupports *child, int16_t nameId);
// Whether the member exists; its value into the cell when it does.
bool GetMemberByName(ISupports *object, const char *name, CVar &cell);
// Whether the member exists; when it does, marks the object changed in its
// parent and stores the value with every check.
bool PutMemberByName(ISupports *object, const char *name, const CVar &cell);
// Sets (set non-zero) or clears bits in an existing member's slot flags 2.
void SetMemberFlags2ByName(ISupports *object, const char *name, uint32_t bits, int set);
// Finds or creates the member, stores the text, and marks the slot as a
// string member (not present, 0x80000).
void SetStringMemberByName(ISupports *object, const char *name, const char *text);
// Before a write by name: when the object's "parent" holds it under its
// "name" unchanged since load, the object's change marks are reset and the
// parent's member is marked changed.
void MarkChangedInParent(ISupports *object);
// Makes database session n current.
void SetCurrentSession(int32_t session);
