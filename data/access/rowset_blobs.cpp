// The BLOB fields of a rowset's current row: opened in the engine on first
// use (for reading, or for writing when a value is stored), read, written,
// truncated and filled from a stream, and freed when the row's edits are
// discarded or written. A field's value reads as its whole text. Copies of
// BLOB fields to and from files reach the same open BLOBs through
// IBlobOwner, so one record of open fields serves both.
#include <algorithm>
#include <cstring>
#include <string>

#include "data/access/rowset.h"
#include "data/engine/binary_header.h"
#include "data/engine/blob_files.h"
#include "data/engine/engine_results.h"
#include "foundation/runtime_error.h"
#include "foundation/stream_koral.h"

namespace {

// These two are the open modes handed to the engine, while the three below are this class's own
// states. The numbers overlap with different meanings: 0 is read-write as a mode but closed as a
// state, so neither may stand in for the other.
constexpr uint16_t kBlobReadWrite = 0;
constexpr uint16_t kBlobReadOnly = 1;
constexpr uint8_t kBlobClosed = 0;
constexpr uint8_t kBlobWriting = 1;
constexpr uint8_t kBlobReading = 2;
// Counts the first try too, so a row that keeps changing on disk is opened at most three times,
// with two fresh reads between. The read-only fallback inside a try is not counted.
constexpr int kOpenAttempts = 3;
constexpr int kRowsetBlobsClosedError = 220;
constexpr int kEndOfSetError = 65;
constexpr int kUnusableValueError = 26;
// Engine field types and subtypes of BLOB fields.
constexpr uint16_t kSubtypeMemo = 0x16;
constexpr uint16_t kSubtypeBinary = 0x17;
constexpr uint16_t kSubtypeFormatted = 0x18;
constexpr uint16_t kSubtypeOle = 0x19;
constexpr uint16_t kSubtypeGraphic = 0x1A;
constexpr uint16_t kTypeOle = 0x208;
// The stored type of an image, which an OLE-like object's header holds.
constexpr uint16_t kStoredImage = 0x100;

}  // namespace

// The early return relies on m_openBlobs matching the number of states that are not closed: Open
// adds one when a state leaves closed, and Free takes one off when it returns. Without a cursor
// the engine call is skipped, but the record of open fields is still reset.
void CXenoRowSet::FreeAllBlobs() {
  if (!m_openBlobs) return;
  // One call with blob number 0 stands for the whole record, not a single field, so every state is
  // set to closed after it.
  if (m_cursor) EngineFreeBLOBField(m_cursor, m_record.data(), 0);
  std::fill(m_blobStates.begin(), m_blobStates.end(), kBlobClosed);
  m_openBlobs = 0;
}

// Makes sure the field's BLOB is open and, when size is given, asks the engine for its length. A
// BLOB that is already open keeps its present mode whatever forWriting says, so success does not
// promise a writable handle; Write and Truncate find that out from the engine's answer. An engine
// refusal to open is reported here and returned, but a number out of range is only returned.
uint16_t CXenoRowSet::Open(uint16_t field, uint32_t *size, bool forWriting) {
  if (!m_cursor) RaiseError(kRowsetBlobsClosedError);
  if (field >= m_blobStates.size()) return kEngNotApplicable;
  if (m_blobStates[field] == kBlobClosed) {
    uint16_t mode = forWriting ? kBlobReadWrite : kBlobReadOnly;
    uint16_t result = 0;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
      if (attempt == 0)
        EnsureCurrentRow();
      else
        ReadCurrentRow();
      // A retry comes only after kEngRecordChangedOnDisk, and re-reads the row first because the
      // open works from the record buffer, which is then out of date. Any other result ends the
      // loop.
      result = EngineOpenBLOBField(m_cursor, m_record.data(), EngineBlobNumber(field), mode);
      if (result == kEngCannotOpenForWriting && mode == kBlobReadWrite) {
        // The mode is kept outside the loop, so after this fallback later tries also ask for
        // read-only, and the state recorded below shows the mode really obtained.
        mode = kBlobReadOnly;
        result = EngineOpenBLOBField(m_cursor, m_record.data(), EngineBlobNumber(field), mode);
      }
      if (result != kEngRecordChangedOnDisk) break;
    }
    // An engine answer of already open counts as success: the state here was closed, so the field
    // is entered and counted now like a newly opened one.
    if (result == 0 || result == kEngBlobAlreadyOpen) {
      m_blobStates[field] = mode == kBlobReadWrite ? kBlobWriting : kBlobReading;
      ++m_openBlobs;
    } else {
      RowsetError(result);
      return result;
    }
  }
  if (!size) return 0;
  return EngineGetBLOBSize(m_cursor, m_record.data(), EngineBlobNumber(field), size);
}

uint16_t CXenoRowSet::OpenByReference(const CVar &reference, uint32_t *size, bool forWriting) {
  return Open(ReadFieldRef(reference).number, size, forWriting);
}

// Does nothing for a number out of range or a closed field, so callers may free after a failed
// open without upsetting the count.
void CXenoRowSet::Free(uint16_t field) {
  if (field >= m_blobStates.size() || m_blobStates[field] == kBlobClosed) return;
  EngineFreeBLOBField(m_cursor, m_record.data(), EngineBlobNumber(field));
  m_blobStates[field] = kBlobClosed;
  --m_openBlobs;
}

// Returns the number of bytes read. A failed open gives 0, the same as an empty field, so callers
// cannot tell the two apart from the return value.
int32_t CXenoRowSet::Read(uint16_t field, uint32_t offset, uint32_t length, char *buffer, bool convert,
                          bool closeAfter) {
  if (field >= m_blobStates.size()) return 0;
  const bool opened = m_blobStates[field] == kBlobClosed;
  if (Open(field, nullptr, false)) return 0;
  uint32_t read = 0;
  const uint16_t result =
      EngineReadBLOBBytes(m_cursor, m_record.data(), EngineBlobNumber(field), offset, length, buffer, &read);
  // Only a BLOB that this call opened is closed again. One that was open before, perhaps holding
  // written data, stays open even when closeAfter is true.
  if (opened && closeAfter) Free(field);
  // An offset past the end is an ordinary end of data for callers reading in pieces, so it is not
  // reported.
  if (result && result != kEngBlobOffsetBeyondSize) RowsetError(result);
  if (convert && IsTextMemo(ReadFieldRef(m_fieldRefs[field])))
    FromTableChars(buffer, buffer, static_cast<int32_t>(read));
  return static_cast<int32_t>(read);
}

// Writes and truncations need the BLOB open for writing; one the engine
// opened read-only is opened again for writing once.
uint16_t CXenoRowSet::Write(uint16_t field, uint32_t offset, uint32_t length, const void *given, bool convert) {
  if (uint16_t failed = Open(field, nullptr, true)) return failed;
  std::string converted;
  const void *data = given;
  // The conversion works on a copy because it overwrites its input and the caller's data is const.
  // The byte count is the same before and after, so length and offset still hold.
  if (convert && IsTextMemo(ReadFieldRef(m_fieldRefs[field]))) {
    converted.assign(static_cast<const char *>(given), length);
    ToTableChars(converted.data(), converted.data(), static_cast<int32_t>(length));
    data = converted.data();
  }
  uint16_t result = EngineWriteBLOBBytes(m_cursor, m_record.data(), EngineBlobNumber(field), offset, length, data);
  if (result == kEngBlobReadOnly) {
    // The field must be freed first, since Open leaves an open BLOB as it is and would not ask the
    // engine for write mode again.
    Free(field);
    if (Open(field, nullptr, true) == 0) {
      m_blobStates[field] = kBlobReading;
      result = EngineWriteBLOBBytes(m_cursor, m_record.data(), EngineBlobNumber(field), offset, length, data);
    }
  }
  // The row and field are marked as changed whatever the engine answered; only the returned result
  // tells whether the bytes were written.
  m_modified = true;
  m_changed[field] = 1;
  return result;
}

// Uses the same single reopening as Write when the BLOB turns out to be read-only, and marks the
// row changed in the same way.
uint16_t CXenoRowSet::Truncate(uint16_t field, uint32_t length) {
  if (uint16_t failed = Open(field, nullptr, true)) return failed;
  uint16_t result = EngineTruncateBLOB(m_cursor, m_record.data(), EngineBlobNumber(field), length);
  if (result == kEngBlobReadOnly) {
    Free(field);
    if (Open(field, nullptr, true) == 0) {
      m_blobStates[field] = kBlobReading;
      result = EngineTruncateBLOB(m_cursor, m_record.data(), EngineBlobNumber(field), length);
    }
  }
  m_modified = true;
  m_changed[field] = 1;
  return result;
}

uint16_t CXenoRowSet::Size(const CVar &reference, uint32_t &size) {
  size = 0;
  EnsureCurrentRow();
  // The blank mark is cleared first and set again only for a phantom record or a size of 0, so a
  // field whose open fails is left not blank.
  MarkFieldBlank(reference, false);
  if (AtPhantomRecord()) {
    MarkFieldBlank(reference, true);
    return 0;
  }
  const uint16_t field = ReadFieldRef(reference).number;
  if (field >= m_blobStates.size()) return kEngNotApplicable;
  const bool opened = m_blobStates[field] == kBlobClosed;
  const uint16_t result = Open(field, &size, false);
  if (opened) Free(field);
  if (result == 0 && size == 0) MarkFieldBlank(reference, true);
  return result;
}

void CXenoRowSet::Assign(const CVar &reference, const CVar &value) {
  RowsetError(WriteBlobValue(value, reference));
}

// A blank value empties the field, or leaves its contents alone when the additive mark is set.
// Values that are neither blank nor text are refused before the BLOB is touched.
uint16_t CXenoRowSet::WriteBlobValue(const CVar &value, const CVar &reference) {
  const FieldRefParts parts = ReadFieldRef(reference);
  const bool blank = value.tag >= TAG_BLANK_INT && value.tag <= TAG_BLANK;
  if (!blank && value.tag != TAG_STRING) return kUnusableValueError;
  uint32_t at = 0;
  // The additive mark keeps what the field holds and writes after it.
  if (parts.decimals) {
    // Open puts the present size into the write offset: with 10 bytes stored, added text starts at
    // offset 10. Without the mark the field is cut to 0 and the offset stays 0.
    if (uint16_t failed = Open(parts.number, &at, true)) return failed;
  } else if (uint16_t failed = Truncate(parts.number, 0)) {
    RowsetError(failed);
  }
  if (!blank) {
    const TextRecord *text = CVar::TextRecordOf(value);
    if (text->length > 0)
      RowsetError(Write(parts.number, at, static_cast<uint32_t>(text->length), text->text, true));
  }
  m_modified = true;
  m_changed[parts.number] = 1;
  return 0;
}

// The number must be below m_blobStates.size(), as it is used as an index before Open checks it.
// The text is cut to the bytes really read, and a failed read gives an empty text.
std::string CXenoRowSet::ReadBlobText(uint16_t field) {
  const bool opened = m_blobStates[field] == kBlobClosed;
  uint32_t size = 0;
  std::string text;
  if (Open(field, &size, false) == 0 && size) {
    text.resize(size);
    uint32_t read = 0;
    if (EngineReadBLOBBytes(m_cursor, m_record.data(), EngineBlobNumber(field), 0, size, text.data(), &read) == 0)
      text.resize(read);
    else
      text.clear();
  }
  if (opened) Free(field);
  if (IsTextMemo(ReadFieldRef(m_fieldRefs[field])))
    FromTableChars(text.data(), text.data(), static_cast<int32_t>(text.size()));
  return text;
}

// The buffer needs count + 1 bytes, because a zero is put after the last byte read: with a count
// of 100 it can land at index 100.
int32_t CXenoRowSet::ReadBlob(uint16_t number, uint32_t start, uint32_t count, char *buffer, bool convert) {
  buffer[0] = 0;
  EnsureCurrentRow();
  if (AtPhantomRecord()) return 0;
  const int32_t read = Read(number, start, count, buffer, convert, true);
  buffer[read] = 0;
  return read;
}

uint16_t CXenoRowSet::GetBlobSize(const CVar &reference, uint32_t &size) { return Size(reference, size); }

bool CXenoRowSet::IsBlobOpen(const CVar &reference) {
  const uint16_t number = ReadFieldRef(reference).number;
  return number < m_blobStates.size() && m_blobStates[number] != kBlobClosed;
}

// ---- Copies to and from files ----
std::string CXenoRowSet::BlobFieldName(const CVar &reference) {
  return m_descriptors[ReadFieldRef(reference).number].name;
}

bool CXenoRowSet::BeginBlobAccess(const CVar &reference, bool write) {
  if (!m_cursor) RaiseError(kRowsetBlobsClosedError);
  EnsureCurrentRow();
  // A phantom record has no stored BLOB to work on, except while a row is being appended, when the
  // copy may go ahead.
  if (AtPhantomRecord() && m_status != kRowAppending) return false;
  RowsetError(OpenByReference(reference, nullptr, write));
  return true;
}

void CXenoRowSet::EndBlobAccess(const CVar &reference, bool write) {
  // Written data stays open until the row is written.
  if (!write) Free(ReadFieldRef(reference).number);
}

// Unlike Size, this leaves the BLOB open and does not touch the blank mark, which suits a copy
// that goes on to read it.
uint32_t CXenoRowSet::BlobSize(const CVar &reference) {
  uint32_t size = 0;
  RowsetError(OpenByReference(reference, &size, false));
  return size;
}

// Copies get the raw bytes without character conversion, and the BLOB stays open between pieces
// until EndBlobAccess.
uint32_t CXenoRowSet::ReadBlobBytes(const CVar &reference, uint32_t offset, uint32_t count, void *buffer) {
  return static_cast<uint32_t>(
      Read(ReadFieldRef(reference).number, offset, count, static_cast<char *>(buffer), false, false));
}

uint16_t CXenoRowSet::WriteBlobBytes(const CVar &reference, uint32_t offset, uint32_t count, const void *data) {
  return Write(ReadFieldRef(reference).number, offset, count, data, false);
}

uint16_t CXenoRowSet::TruncateBlob(const CVar &reference, uint32_t size) {
  return Truncate(ReadFieldRef(reference).number, size);
}

uint32_t CXenoRowSet::BlobHeaderSize(const CVar &reference) {
  return static_cast<uint32_t>(Subtype(ReadFieldRef(reference).number));
}

// The flag is turned round here and again in ReplaceFromStream, so CopyStreamIntoBlob receives
// replace with its first meaning.
void CXenoRowSet::ImportBlob(const CVar &reference, IStreamKoral &stream, bool replace, uint16_t type, bool typed) {
  ReplaceFromStream(reference, stream, !replace, type, typed);
}

// ---- Kinds and binary types ----
int32_t CXenoRowSet::Kind(uint16_t field) {
  const EngineFieldDescriptor *descriptor = FieldDescriptor(field);
  if (!descriptor) return 3;
  switch (descriptor->subtype) {
    case kSubtypeMemo: return 3;
    // Off a directory of tables a binary field counts as an image, in step with BinaryType.
    case kSubtypeBinary: return OnDirectoryDatabase() ? 4 : 1;
    case kSubtypeFormatted: return 4;
    case kSubtypeOle: return 5;
    case kSubtypeGraphic: return 1;
    default: break;
  }
  if (descriptor->type == kTypeOle) return 5;
  if (descriptor->type == kKoralBinaryType) {
    uint16_t type = 0;
    // Here the kind depends on the data, so the current row's header is read and the answer can
    // differ from row to row.
    BinaryType(m_fieldRefs[field], type);
    return type == kBinaryTypeSound ? 2 : type == kBinaryTypeImage ? 1 : 4;
  }
  return 3;
}

// The stored type of the typed header the field's data starts with; false
// when it has none.
bool CXenoRowSet::ReadBinaryHeader(uint16_t field, uint16_t &stored) {
  uint32_t size = 0;
  // Size also refreshes the field's blank mark. Data shorter than a header is turned away before
  // any read.
  if (Size(m_fieldRefs[field], size) != 0 || size < kBinaryHeaderSize) return false;
  uint8_t head[kBinaryHeaderSize] = {};
  if (Read(field, 0, kBinaryHeaderSize, reinterpret_cast<char *>(head), false, true) !=
          static_cast<int32_t>(kBinaryHeaderSize) ||
      !IsBinaryHeader(head, size))
    return false;
  stored = StoredTypeOf(head);
  return true;
}

// Gives the length of the header before the real data, or 0 when there is none. A typed field
// accepts any stored type, but an OLE-like one only 0x100. The BLOB is not read for other fields.
int32_t CXenoRowSet::Subtype(uint16_t field) {
  const EngineFieldDescriptor *descriptor = FieldDescriptor(field);
  if (!descriptor) return 0;
  const bool typedField = CarriesBinaryHeader(*descriptor);
  // Off a directory of tables a binary field may hold an OLE-like object,
  // whose header is the typed header of an image.
  const bool oleLike = descriptor->subtype == kSubtypeBinary && !OnDirectoryDatabase();
  uint16_t stored = 0;
  if ((typedField || oleLike) && ReadBinaryHeader(field, stored) && (typedField || stored == kStoredImage))
    return kBinaryHeaderSize;
  return 0;
}

bool CXenoRowSet::BinaryType(const CVar &reference, uint16_t &type) {
  type = 0;
  const uint16_t field = ReadFieldRef(reference).number;
  const EngineFieldDescriptor *descriptor = FieldDescriptor(field);
  if (!descriptor) return false;
  if (descriptor->subtype == kSubtypeGraphic || (descriptor->subtype == kSubtypeBinary && !OnDirectoryDatabase())) {
    type = kBinaryTypeImage;
    return true;
  }
  if (descriptor->type != kKoralBinaryType) return false;
  uint16_t stored = 0;
  // A field without a header still returns true, with type left at 0.
  if (ReadBinaryHeader(field, stored)) type = BinaryTypeOfStored(stored);
  return true;
}

uint16_t CXenoRowSet::ReplaceFromStream(const CVar &reference, IStreamKoral &stream, bool keep, uint16_t binaryType,
                                        bool typed) {
  const uint16_t field = ReadFieldRef(reference).number;
  const EngineFieldDescriptor *descriptor = OnDirectoryDatabase() ? FieldDescriptor(field) : nullptr;
  const uint16_t result = CopyStreamIntoBlob(*this, reference, stream, !keep, descriptor, binaryType, typed);
  RowsetError(result);
  return result;
}

bool CXenoRowSet::PrepareForEditing(const CVar &reference, bool readOnly) {
  EnsureCurrentRow();
  if (AtPhantomRecord()) RaiseError(kEndOfSetError);
  // The lock comes before the open, so a refused lock leaves no BLOB opened for editing. Read-only
  // use takes no lock.
  if (!readOnly && Lock(kBlobEditLock, true, false) != 0) return false;
  return OpenByReference(reference, nullptr, !readOnly) == 0;
}

void CXenoRowSet::ReleaseEditHandle(const CVar &reference) {
  const uint16_t field = ReadFieldRef(reference).number;
  // Only a handle recorded as writing is freed; one open for reading is left for its other users.
  if (field < m_blobStates.size() && m_blobStates[field] == kBlobWriting) Free(field);
}
