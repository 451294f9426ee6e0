// Member enumeration: the cursor through which scripts (for-in) and the
// tools walk the members of an object. A bag hands out a cursor over its
// member map; the cursor keeps the bag alive and skips deleted members. The
// script sees the cursor through a wrapper of its own, which answers the
// cursor's interface.
#pragma once

#include <cstddef>
#include <cstdint>

class CBDispatchBag;
class ISupports;
struct CVar;

// Interface 6.
class IEnumProps {
 public:
  // Moves to the first member: whether there is one.
  virtual int GoFirst() = 0;
  // Moves n members on: whether the cursor stands on a member.
  virtual int Skip(int n) = 0;
  virtual int AtEnd() = 0;
  // The current member's value into the cell.
  virtual void GetValue(CVar &cell) = 0;
  // The current member's name into the buffer (at most size - 1 characters
  // and a NUL): a named member's name, an element's number.
  virtual void GetName(char *buffer, size_t size) = 0;

 protected:
  ~IEnumProps() = default;
};

// A cursor over the bag's members at its first member, seen through its
// wrapper, with a reference for the caller.
ISupports *NewBagEnumerator(CBDispatchBag *bag);
