// BLOB fields and files: a file copied into the memo, binary or OLE field of
// the current record, and a field's data written out to a file. Work areas'
// table drivers and rowsets both own such fields; each answers the few
// questions the copies ask through IBlobOwner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct CVar;
struct EngineFieldDescriptor;
class IStreamKoral;

class IBlobOwner {
 public:
  virtual ~IBlobOwner() = default;
  virtual bool IsBlobOwnerReadOnly() = 0;
  virtual std::string BlobFieldName(const CVar &reference) = 0;
  // Opens the field of the current record for reading or, with write, for
  // changing it (locks and transaction notes included); false when there is
  // no record to reach: the copy then ends without a word.
  virtual bool BeginBlobAccess(const CVar &reference, bool write) = 0;
  // Lets the field go after a read; written data stays until the record is.
  virtual void EndBlobAccess(const CVar &reference, bool write) = 0;
  virtual uint32_t BlobSize(const CVar &reference) = 0;
  virtual uint32_t ReadBlobBytes(const CVar &reference, uint32_t offset, uint32_t count, void *buffer) = 0;
  // 0 or the engine's result.
  virtual uint16_t WriteBlobBytes(const CVar &reference, uint32_t offset, uint32_t count, const void *data) = 0;
  virtual uint16_t TruncateBlob(const CVar &reference, uint32_t size) = 0;
  virtual void CommitBlobRecord() = 0;
  // The bytes a reader skips before the field's data: 8 when it starts with
  // a typed binary header, else 0.
  virtual uint32_t BlobHeaderSize(const CVar &reference) = 0;
  // The stream into the field (after its data unless `replace`), with the
  // typed header where the field carries one; `type` counts only when
  // `typed`. Raises on failure.
  virtual void ImportBlob(const CVar &reference, IStreamKoral &stream, bool replace, uint16_t type, bool typed) = 0;
};

// Import flags.
constexpr uint32_t kImportMemo = 0x02;    // the field must be a memo
constexpr uint32_t kImportAppend = 0x04;  // append to the field's data, else replace it
constexpr uint32_t kImportOle = 0x10;     // the field must be an OLE field (refused after the checks)
constexpr uint32_t kImportTyped = 0x20;   // the binary type is the caller's
constexpr uint32_t kImportBinary = 0x40;  // the field must be a binary field
// Export flags.
constexpr uint32_t kExportAppend = 0x01;  // append to an existing file, else create or empty it
constexpr uint32_t kExportBinary = 0x02;  // the field must be a binary field

// The owner of a work area's field reference (error 236 when its area has none).
std::unique_ptr<IBlobOwner> WorkAreaBlobOwner(const CVar &reference);

// `type` is the binary type of a typed import (kImportTyped).
void ImportFileToBlobField(IBlobOwner &owner, const CVar &reference, const std::string &fileName, uint32_t flags,
                           uint16_t type, bool commit);
void CopyFileIntoBlobField(IBlobOwner &owner, const std::string &fileName, const CVar &reference, uint32_t flags,
                           uint16_t type);
// The import of IBlobOwner::ImportBlob for both owners: `headerField` is
// the field's descriptor when its table lies in a directory of tables (null
// otherwise); a field there that carries the typed binary header gets one
// before the data, and an append to data with a header keeps that one
// header, its length covering old and new data. Data without a header stays
// as it is. 0, or the first failing engine result.
uint16_t CopyStreamIntoBlob(IBlobOwner &owner, const CVar &reference, IStreamKoral &stream, bool replace,
                            const EngineFieldDescriptor *headerField, uint16_t type, bool typed);
// The name is resolved first (asked for when empty); while a server agent
// serves a request the file must lie inside the current directory, the
// temporary directory or a folder that "Database"/"ExportDirectories" lists
// (separated by ";"); else the file error of a denied access.
void ExportBlobFieldToFile(IBlobOwner &owner, uint32_t flags, const CVar &reference, const std::string &fileName);
