// The rowset's interfaces for locks, the lock holder, BLOB fields, its
// indexes, primary keys and value lists: what the data layer and the
// inspector ask of a rowset beyond its script properties.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mfc/supports.h"

class CMethodArguments;
class IStreamKoral;
struct CVar;

// Held-lock kinds: the low three bits; bit value 8 marks a lock released
// whenever the row's edits are discarded.
constexpr uint16_t kRecordLock = 1;
constexpr uint16_t kTableLock = 2;
constexpr uint16_t kAppendLock = 4;
constexpr uint16_t kLockGoesWithEdit = 8;
constexpr uint16_t kBlobEditLock = kRecordLock | kLockGoesWithEdit;

// Interface 144.
class IRowSetLock {
 public:
  virtual int32_t Refresh(const CMethodArguments &arguments) = 0;
  virtual int32_t RefreshRow(const CMethodArguments &arguments) = 0;
  virtual int32_t Unlock(const CMethodArguments &arguments) = 0;
  virtual int32_t LockRow(const CMethodArguments &arguments) = 0;
  virtual int32_t LockSet(const CMethodArguments &arguments) = 0;
  // One attempt at a lock of the kind: the engine's result.
  virtual uint16_t LockOnce(uint16_t kind) = 0;
  // With retry, takes the lock (retrying while another holds it); without,
  // releases the locks of the kind. 0 or the engine's result, with the
  // run-time error prepared for a refused lock.
  virtual uint16_t Lock(uint16_t kind, bool retry, bool passOn) = 0;

 protected:
  ~IRowSetLock() = default;
};

// Interface 154: who holds a lock of a table with a lock field.
class ILockInfo {
 public:
  // Kinds 0 to 2 read the field saved at the last refused lock, 3 to 5 the
  // current record's field as stored now; modulo 3: time, date, holder.
  virtual std::string LockInfo(int kind) = 0;
  // Whether the record was written by someone since this rowset read it.
  virtual bool RecordChanged() = 0;

 protected:
  ~ILockInfo() = default;
};

// Interface 155: the BLOB fields of the current row, by field number.
class IBlob {
 public:
  virtual void Assign(const CVar &reference, const CVar &value) = 0;
  virtual int32_t Read(uint16_t field, uint32_t offset, uint32_t length, char *buffer, bool convert,
                       bool closeAfter) = 0;
  virtual uint16_t Write(uint16_t field, uint32_t offset, uint32_t length, const void *data, bool convert) = 0;
  virtual uint16_t Open(uint16_t field, uint32_t *size, bool forWriting) = 0;
  virtual uint16_t OpenByReference(const CVar &reference, uint32_t *size, bool forWriting) = 0;
  virtual void Free(uint16_t field) = 0;
  virtual uint16_t Size(const CVar &reference, uint32_t &size) = 0;
  virtual int32_t Subtype(uint16_t field) = 0;
  virtual uint16_t Truncate(uint16_t field, uint32_t length) = 0;
  virtual int32_t Kind(uint16_t field) = 0;
  virtual uint16_t ReplaceFromStream(const CVar &reference, IStreamKoral &stream, bool keep, uint16_t binaryType,
                                     bool typed) = 0;
  // Whether the field has a binary type; the type in `type`.
  virtual bool BinaryType(const CVar &reference, uint16_t &type) = 0;
  virtual bool PrepareForEditing(const CVar &reference, bool readOnly) = 0;
  virtual void ReleaseEditHandle(const CVar &reference) = 0;

 protected:
  ~IBlob() = default;
};

// Interface 168.
class IRowSetIndex {
 public:
  // The IndexArray of the cursor's indexes (its script object, not counted).
  virtual ISupports *IndexList() = 0;
  virtual void PrimaryKeyFields(std::vector<std::string> &names) = 0;
  virtual const char *IndexName(const char *text, int set) = 0;
  // The number (from 1) of the index whose key fields best match the
  // field numbers (from 1), or -1.
  virtual int32_t BestIndex(const std::vector<uint16_t> &fields) = 0;

 protected:
  ~IRowSetIndex() = default;
};

// Interface 114.
class IPrimaryKey {
 public:
  virtual void KeyFields(std::vector<std::string> &names) = 0;
  virtual bool CreateKey(const std::vector<std::string> &fields) = 0;
  virtual bool DropKey() = 0;
  virtual void KeyCandidates(std::vector<std::string> &names) = 0;
  virtual bool IsParadoxTable() = 0;

 protected:
  ~IPrimaryKey() = default;
};

// Interface 183: the values the inspector offers for a property.
class IEnumStrings {
 public:
  virtual int32_t ValueCount(const char *property) = 0;
  virtual void Values(std::vector<std::string> &values, const char *property) = 0;

 protected:
  ~IEnumStrings() = default;
};
