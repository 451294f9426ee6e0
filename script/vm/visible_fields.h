// What the run time reads of the table layer's field lists: whether a work
// area holds a table, and a walk over the fields a listing shows (the active
// SET FIELDS list when it is on, else the selected work area's fields).
// Until the table layer installs its own services no table is open in any
// work area and there are no fields to walk.
#pragma once

#include <cstdint>
#include <string>

struct CVar;

class IVisibleFields {
 public:
  virtual ~IVisibleFields() = default;
  // Whether a table driver occupies the work area.
  virtual bool IsAreaInUse(uint16_t workArea) = 0;
  // Restarts the walk: the first visible field's reference, null when there
  // is none.
  virtual const CVar *FirstVisibleField() = 0;
  // The field after the one the walk gave last; null at the end.
  virtual const CVar *NextVisibleField() = 0;
  // The field's name.
  virtual std::string GetFieldRefName(const CVar &fieldRef) = 0;
};

// The services in force.
IVisibleFields &VisibleFields();
// Installs services until they are replaced; null restores those of no open
// table. Returns the services installed before (null for the default).
IVisibleFields *SetVisibleFields(IVisibleFields *services);
