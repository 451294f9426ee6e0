// The table layer's services to field references. A field reference cell
// (tags 1-31 and 47) names a table field through the driver slot of its work
// area; whatever a value, a stream or a memo file does with the field goes
// through these operations, which the table driver that owns the work area
// answers. Until the table layer installs its services no table is open, and
// every operation on a field raises error 34 (work area not in use) with the
// area's number, as an operation on a closed work area does.
#pragma once

#include <cstdint>
#include <string>

struct CVar;

class IFieldRefServices {
 public:
  virtual ~IFieldRefServices() = default;

  // ---- Values ----
  // Changes a field reference into its value in place.
  virtual void FieldRefToValue(CVar &cell) = 0;
  // Changes a memo field reference into an owned string of its text.
  virtual void MemoFieldToString(CVar &cell) = 0;
  // Reads the field's text (from `offset`, at most `width` characters) into
  // `buffer`; sets the reference's blank bit when the field is blank.
  // Returns the number of characters read.
  virtual int32_t GetFieldRefText(const CVar &fieldRef, char *buffer, int32_t offset, int32_t width,
                                  int mode) = 0;
  // Stores the value into the referenced field; failures raise engine errors.
  virtual void AssignFieldRefValue(const CVar &fieldRef, const CVar &value) = 0;
  // The field's current value as display text.
  virtual std::string FormatFieldRefValue(const CVar &fieldRef) = 0;
  // The display placeholder of a memo, binary or OLE field (upper case when
  // it has content, lower case when blank).
  virtual std::string GetBlobPlaceholderText(const CVar &fieldRef) = 0;
  // The field's xBase type letter (C D G B M N F L).
  virtual char GetFieldRefTypeLetter(const CVar &fieldRef) = 0;
  // The field as a script names it: its work area's alias, "->" and the
  // field's name (the name alone when the area has no alias).
  virtual std::string GetFieldRefName(const CVar &fieldRef) = 0;

  // ---- Large-object data of memo and binary fields ----
  // Opens the field's data (mode 0 read and write, 1 read only); returns its
  // length in bytes.
  virtual uint32_t OpenBlobField(const CVar &fieldRef, int mode) = 0;
  // Reads up to `count` bytes from `offset`; returns the number read.
  virtual uint32_t ReadBlobField(const CVar &fieldRef, uint32_t offset, uint32_t count, void *buffer) = 0;
  // Writes `count` bytes (at most 65535) at `offset`; returns the engine
  // result, 0 for success.
  virtual uint16_t WriteBlobField(const CVar &fieldRef, uint32_t offset, uint32_t count, const void *data) = 0;
  // Sets the data's size (0 empties the field); returns the engine result.
  virtual uint16_t SetBlobFieldSize(const CVar &fieldRef, uint32_t size) = 0;
  // Releases the engine's handle of the field's data.
  virtual void FreeBlobField(const CVar &fieldRef) = 0;
  // The bytes a field's data carries before its contents (a typed binary
  // header): what an image reader skips. None unless the table layer says so.
  virtual uint32_t GetBlobFieldSubtype(const CVar &) { return 0; }

  // ---- Work areas and transactions ----
  // The work-area number of the driver in a slot; 0xFFFF when the slot is
  // -1 or holds no driver.
  virtual uint16_t GetSlotWorkArea(int16_t slot) = 0;
  // True when the area is at the end or the beginning of its table.
  virtual bool IsAreaEofOrBof(uint16_t workArea) = 0;
  // Inside a transaction: record the field's record (once per record), or
  // the area's current record before a memo field is rewritten. Nothing
  // outside a transaction.
  virtual void LogFieldRefChange(const CVar &fieldRef) = 0;
  virtual void LogAreaChange(uint16_t workArea) = 0;

  // ---- Engine results ----
  // Raises a non-zero engine result as its run-time error; returns for 0.
  virtual void RaiseEngineError(uint16_t code) = 0;
};

// The services in use.
IFieldRefServices &CurrentFieldRefServices();
// Makes `services` current, or with null the services of no open table;
// returns the services that were current. The caller keeps ownership.
IFieldRefServices *SetFieldRefServices(IFieldRefServices *services);

// The operations under the names the rest of the system calls them by.
inline void FieldRefToValue(CVar &cell) { CurrentFieldRefServices().FieldRefToValue(cell); }
inline void MemoFieldToString(CVar &cell) { CurrentFieldRefServices().MemoFieldToString(cell); }
inline int32_t GetFieldRefText(const CVar &fieldRef, char *buffer, int32_t offset, int32_t width, int mode) {
  return CurrentFieldRefServices().GetFieldRefText(fieldRef, buffer, offset, width, mode);
}
inline void AssignFieldRefValue(const CVar &fieldRef, const CVar &value) {
  CurrentFieldRefServices().AssignFieldRefValue(fieldRef, value);
}
inline std::string FormatFieldRefValue(const CVar &fieldRef) {
  return CurrentFieldRefServices().FormatFieldRefValue(fieldRef);
}
inline std::string GetBlobPlaceholderText(const CVar &fieldRef) {
  return CurrentFieldRefServices().GetBlobPlaceholderText(fieldRef);
}
inline char GetFieldRefTypeLetter(const CVar &fieldRef) { return CurrentFieldRefServices().GetFieldRefTypeLetter(fieldRef); }
inline std::string GetFieldRefName(const CVar &fieldRef) { return CurrentFieldRefServices().GetFieldRefName(fieldRef); }
inline uint32_t OpenBlobField(const CVar &fieldRef, int mode) {
  return CurrentFieldRefServices().OpenBlobField(fieldRef, mode);
}
inline uint32_t ReadBlobField(const CVar &fieldRef, uint32_t offset, uint32_t count, void *buffer) {
  return CurrentFieldRefServices().ReadBlobField(fieldRef, offset, count, buffer);
}
inline uint16_t WriteBlobField(const CVar &fieldRef, uint32_t offset, uint32_t count, const void *data) {
  return CurrentFieldRefServices().WriteBlobField(fieldRef, offset, count, data);
}
inline uint16_t SetBlobFieldSize(const CVar &fieldRef, uint32_t size) {
  return CurrentFieldRefServices().SetBlobFieldSize(fieldRef, size);
}
inline void FreeBlobField(const CVar &fieldRef) { CurrentFieldRefServices().FreeBlobField(fieldRef); }
inline uint32_t GetBlobFieldSubtype(const CVar &fieldRef) { return CurrentFieldRefServices().GetBlobFieldSubtype(fieldRef); }
inline uint16_t GetSlotWorkArea(int16_t slot) { return CurrentFieldRefServices().GetSlotWorkArea(slot); }
inline bool IsAreaEofOrBof(uint16_t workArea) { return CurrentFieldRefServices().IsAreaEofOrBof(workArea); }
inline void LogFieldRefChange(const CVar &fieldRef) { CurrentFieldRefServices().LogFieldRefChange(fieldRef); }
inline void LogAreaChange(uint16_t workArea) { CurrentFieldRefServices().LogAreaChange(workArea); }
inline void RaiseEngineError(uint16_t code) { CurrentFieldRefServices().RaiseEngineError(code); }
