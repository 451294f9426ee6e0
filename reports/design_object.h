// Interface 197: what the report designer asks of an object it shows before
// it lets the user delete it. Objects that belong to their owner for good
// (a report's printer, its page templates and stream sources) answer no.
#pragma once

#include <cstdint>

class CDesignObject {
 public:
  // Non-zero when the designer may delete the object.
  virtual int32_t CanDelete() = 0;

 protected:
  ~CDesignObject() = default;
};
