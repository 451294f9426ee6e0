// The class manager: script classes form a single-inheritance tree (a class
// declaration may name one base; native classes have none). The manager
// records each class's base by name id and resolves a qualified member
// (class, "::", member) up that chain, which is how a script calls a method
// of a base class with super:: or Class::member.
#pragma once

#include <cstdint>

class ISupports;
struct CVar;

// Replaces any record of the class; the base may be -1.
void RegisterClassBase(int16_t classId, int16_t baseId);
// The base, or -1 when the class has none or is not registered.
int16_t GetClassBase(int16_t classId);
// The cell becomes a function reference to the first "class::member" found
// from the class up its bases, bound to the object; error 289 with the
// member's name when no class in the chain defines it.
void ResolveClassMember(CVar &cell, ISupports *object, int16_t classId, int16_t memberNameId);
// Whether `classId` is `ancestorId` or has it among its bases.
bool IsClassOrBase(int16_t classId, int16_t ancestorId);
// Forgets every record (the run time's final clean-up).
void FreeClassManager();
