// Interface 165: a rowset as the detail of a master rowset. The detail
// shows only the rows whose index key equals the master's link fields in
// the master's current row, applies that range again after the master
// moved, fills the link fields of its new rows from the master, and takes
// part in the master's checks and events.
#pragma once

#include <cstdint>

class ISupports;

class IRowSetLink {
 public:
  // Null unlinks; anything else must be a rowset that does not lead back
  // to this one.
  virtual ISupports *MasterRowset(ISupports *master, int set) = 0;
  // The master's field names, separated by commas; empty unlinks.
  virtual const char *MasterFields(const char *text, int set) = 0;
  virtual int32_t LinkOptions(int32_t value, int set) = 0;
  // The master moved: the range is applied again before the next row access.
  virtual int32_t MarkLinkPending() = 0;
  // Codes up to 10 run this rowset's can-check with that code; larger
  // codes fire the on-event of that number.
  virtual int32_t MasterChanged(int32_t code) = 0;
  // Adds the detail to this rowset's list, or removes it.
  virtual void RegisterDetail(IRowSetLink *detail, bool add) = 0;
  // Whether `from` is `to` or leads to it through its details.
  virtual bool LeadsTo(IRowSetLink *from, IRowSetLink *to) = 0;

 protected:
  ~IRowSetLink() = default;
};
