// The child objects of a designed object: the objects its members hold,
// picked by their class, as a report's rendering collects its queries; and
// the re-linking that names each child after the member holding it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ISupports;

// The objects held by the members of `object` whose script class is
// `className` (compared without regard to case), in member order, each
// once; no references are added.
std::vector<ISupports *> CollectChildObjectsByClass(ISupports *object, const std::string &className);

// ---- Re-linking children to the members that hold them ----

// What re-linking does to a child of a kind a higher floor makes (the form
// controls' floor names a control after its member). Each such floor adds
// its own at start-up; a relinker leaves a child it does not know alone.
using ChildRelinker = void (*)(ISupports *parent, ISupports *child, int16_t memberNameId);
void AddChildRelinker(ChildRelinker relinker);

// For each of the object's own members that holds an object, in member
// order, interns the member's name and hands the child to every relinker.
// A script that stored a control under a member of its choosing thereby
// has the control go by that name; a child held by two members ends with
// the later one's.
void RelinkChildObjects(ISupports *object);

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
// children are re-linked first and their own members marked the same way.
void MarkChildProperties(ISupports *object, bool recurse);
