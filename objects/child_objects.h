// The child objects of a designed object: the objects its members hold,
// picked by their class, as a report's rendering collects its queries.
#pragma once

#include <string>
#include <vector>

class ISupports;

// The objects held by the members of `object` whose script class is
// `className` (compared without regard to case), in member order, each
// once; no references are added.
std::vector<ISupports *> CollectChildObjectsByClass(ISupports *object, const std::string &className);

// ---- The object tree as the designer's writer and paste walk it ----

// The object's "parent" member when it holds an object; null otherwise. No
// reference is added.
ISupports *GetParentObject(ISupports *object);
// For a control (an object answering interfaces 24 and 25): the name of the
// object-valued member of its parent that holds this very object, at most
// size - 1 characters; false when no member holds it.
bool FindNameInParent(ISupports *object, char *buffer, size_t size);
// Every object-valued member whose object's parent is `object` gets member
// flag 64 (a member holding a child); with `recurse` the children's own
// members are marked the same way.
void MarkChildProperties(ISupports *object, bool recurse);
