// Names of the data objects made for an owner (a form or report): the
// first free default name of a base word, or the name the maker was given;
// and a new object held under such a name.
#pragma once

#include <cstdint>
#include <string>

class IBDispatch;
class ISupports;

// Appends 1, 2, 3 ... to the base name until the owner's bag has no member
// of that name; the free name is written back into `name`.
void MakeUniqueMemberName(IBDispatch &owner, std::string &name);
// The name id of a new object's member: the first free default name of the
// base word when `unique` is set or no name was given, else the given name.
int16_t NameNewObject(bool unique, IBDispatch &owner, const char *nameArgument, const char *baseName);
// Holds a new data object as the owner's first free member of the base
// word, shown by its companion icon as the owner's other data objects are.
void HoldNewObjectInOwner(ISupports *owner, ISupports *object, const char *baseName);
// The name id under which `owner` holds the object whose interface `iid`
// answers `native` (the first such member); 0 when it holds none.
int16_t HeldMemberNameId(ISupports *owner, int iid, const void *native);
