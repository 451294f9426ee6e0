// `ISetParent` (interface 192): an object that can be attached to an owner.
// Assigning such an object into a member of a form or report attaches it to
// that owner first, so that a control assigned to a form becomes the form's.
#pragma once

class ISupports;

class ISetParent {
 public:
  virtual void SetParent(ISupports *owner) = 0;

 protected:
  ~ISetParent() = default;
};
