// Copies between BLOB fields and files or streams, with the field's access
// ended on every path: the typed header of binary fields is written on the
// way in and left out on the way out, so an exported file is the imported
// one.
#include "data/engine/blob_files.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "data/engine/binary_header.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_values.h"
#include "data/engine/table_driver.h"
#include "data/engine/transaction_log.h"
#include "data/engine/work_areas.h"
#include "foundation/error_mappings.h"
#include "foundation/file_name_resolution.h"
#include "foundation/file_stream.h"
#include "foundation/file_types.h"
#include "foundation/html_writer.h"
#include "foundation/image_formats.h"
#include "foundation/runtime_error.h"
#include "foundation/scratch_files.h"
#include "foundation/settings_store.h"
#include "foundation/stream_koral.h"
#include "platform/mfc/file.h"
#include "platform/mfc/file_exception.h"
#include "platform/win32/kernel/path_functions.h"

namespace {

constexpr int kErrorNotMemo = 50;
constexpr int kErrorNotBinary = 51;
constexpr int kErrorNoBlobAccess = 236;
constexpr int kErrorReadOnlyField = 286;
constexpr int kErrorReadOnlyTable = 287;
constexpr int kErrorNotOle = 299;
constexpr int kErrorNoOleServer = 16;
constexpr uint8_t kBlobMemo = 1;
constexpr uint8_t kBlobBinary = 2;
constexpr uint8_t kBlobOle = 4;
constexpr uint32_t kPiece = 512;
// Streams longer than this go in larger pieces.
constexpr uint32_t kLargeStream = 32768;
constexpr uint32_t kLargePiece = 4096;
// What a binary import of data no image format is recognised in is typed as.
constexpr uint16_t kUnrecognisedBinaryType = kBinaryTypeImage;
// The OLE header an OLE field's data starts with, left out of an export.
constexpr uint32_t kOleHeaderBytes = 8;
constexpr int kTextFileType = 38;
constexpr int kSoundFileType = 31;
constexpr UINT kExportPrompt = 20588;
constexpr DWORD kResolveAppend = kResolveSearch | kResolveNoReserved;
constexpr DWORD kResolveServer = kResolveNoReserved;
constexpr DWORD kResolveCreate = kResolveWrite | kResolveNoReserved;
constexpr UINT kOpenAppend = CFile::modeReadWrite | CFile::shareExclusive;
constexpr UINT kOpenCreate = CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive;

// The file type binary data is written as: a sound's, its image format's
// (the image decoders test the whole data, which a TIFF's directory at its
// end needs), or none.
int BinaryFileType(IBlobOwner &owner, const CVar &reference) {
  const uint32_t skip = owner.BlobHeaderSize(reference);
  const uint32_t size = owner.BlobSize(reference) - skip;
  std::vector<uint8_t> data(size);
  data.resize(owner.ReadBlobBytes(reference, skip, size, data.data()));
  if (data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 && std::memcmp(data.data() + 8, "WAVE", 4) == 0)
    return kSoundFileType;
  return ImageFileTypeOfMemory(data.data(), data.size());
}

// Whether the image layer (or, without it, a signature) finds an image in a
// file's bytes; the file is read whole and left at its start.
bool FileHoldsImage(CFileStream &stream) {
  const uint32_t length = stream.SeekToEnd();
  stream.SeekToBegin();
  std::vector<uint8_t> data(length);
  data.resize(stream.Read(data.data(), length));
  stream.SeekToBegin();
  return ImageFileTypeOfMemory(data.data(), data.size()) != kNoFileType;
}

class DriverBlob : public IBlobOwner {
 public:
  explicit DriverBlob(CMerlaDriver &driver) : m_driver(driver) {}
  bool IsBlobOwnerReadOnly() override { return m_driver.IsReadOnly(); }
  std::string BlobFieldName(const CVar &reference) override { return m_driver.GetFieldName(reference, false); }
  bool BeginBlobAccess(const CVar &reference, bool write) override {
    m_driver.EnsureFetched();
    if (m_driver.AtPhantomRecord()) return false;
    // The import notes the change in a transaction's log itself.
    if (write && !m_driver.IsModified()) m_driver.LockRecordForEdit(true);
    m_driver.OpenBlob(reference, write ? kBlobOpenReadWrite : kBlobOpenReadOnly);
    return true;
  }
  void EndBlobAccess(const CVar &reference, bool write) override {
    if (!write) m_driver.FreeBlob(reference);
  }
  uint32_t BlobSize(const CVar &reference) override {
    uint32_t size = 0;
    if (const uint16_t result = m_driver.GetBlobSize(reference, size)) ReportEngineError(result, true);
    return size;
  }
  uint32_t ReadBlobBytes(const CVar &reference, uint32_t offset, uint32_t count, void *buffer) override {
    return m_driver.ReadBlobBytes(reference, offset, count, buffer);
  }
  uint16_t WriteBlobBytes(const CVar &reference, uint32_t offset, uint32_t count, const void *data) override {
    return m_driver.WriteBlobBytes(reference, offset, count, data);
  }
  uint16_t TruncateBlob(const CVar &reference, uint32_t size) override { return m_driver.TruncateBlob(reference, size); }
  void CommitBlobRecord() override { m_driver.CommitRecord(); }
  uint32_t BlobHeaderSize(const CVar &reference) override { return m_driver.GetBlobHeaderSize(reference); }
  void ImportBlob(const CVar &reference, IStreamKoral &stream, bool replace, uint16_t type, bool typed) override {
    m_driver.ImportBlob(reference, stream, replace, type, typed);
  }

 private:
  CMerlaDriver &m_driver;
};

void RaiseFileError(const CFileException &e, uint32_t openFlags, const std::string &name) {
  RaiseErrorText(FileErrorToRuntimeError(e.m_cause, openFlags), name.c_str());
}

// Ends the field's access however the copy leaves.
class BlobAccess {
 public:
  BlobAccess(IBlobOwner &owner, const CVar &reference, bool write) : m_owner(owner), m_reference(reference), m_write(write) {
    m_begun = owner.BeginBlobAccess(reference, write);
  }
  ~BlobAccess() {
    if (m_begun) m_owner.EndBlobAccess(m_reference, m_write);
  }
  BlobAccess(const BlobAccess &) = delete;
  BlobAccess &operator=(const BlobAccess &) = delete;
  bool Begun() const { return m_begun; }

 private:
  IBlobOwner &m_owner;
  const CVar &m_reference;
  bool m_write;
  bool m_begun = false;
};

// "C:\A\B\" for a directory, upper-cased for comparing.
std::string DirectoryKey(std::string directory) {
  if (directory.empty()) return directory;
  std::replace(directory.begin(), directory.end(), '/', '\\');
  if (directory.back() != '\\') directory += '\\';
  for (char &c : directory) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return directory;
}

std::string CurrentDirectoryText() {
  char buffer[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof buffer, buffer);
  return buffer;
}

// A server agent writes files for its requests only where it was told to.
bool MayServerWrite(const std::string &file) {
  std::vector<std::string> allowed = {CurrentDirectoryText(), TemporaryDirectory()};
  char listed[1024] = {};
  GetProfileText("Database", "ExportDirectories", "", listed, sizeof listed);
  for (const char *at = listed; *at;) {
    const char *end = std::strchr(at, ';');
    allowed.emplace_back(at, end ? static_cast<size_t>(end - at) : std::strlen(at));
    at = end ? end + 1 : at + std::strlen(at);
  }
  const std::string key = DirectoryKey(file);
  for (const std::string &directory : allowed) {
    const std::string prefix = DirectoryKey(directory);
    // The name must stay below the folder: no "..\" step leaves it.
    if (!prefix.empty() && key.compare(0, prefix.size(), prefix) == 0 && key.find("\\..\\", prefix.size() - 1) == std::string::npos)
      return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<IBlobOwner> WorkAreaBlobOwner(const CVar &reference) {
  CMerlaDriver *driver = GetSlotDriver(ReadFieldRef(reference).slot);
  if (!driver || !driver->IsOpen()) RaiseError(kErrorNoBlobAccess);
  return std::make_unique<DriverBlob>(*driver);
}

uint16_t CopyStreamIntoBlob(IBlobOwner &owner, const CVar &reference, IStreamKoral &stream, bool replace,
                            const EngineFieldDescriptor *headerField, uint16_t type, bool typed) {
  uint32_t at = replace ? 0 : owner.BlobSize(reference);
  if (at == 0)
    if (const uint16_t result = owner.TruncateBlob(reference, 0)) return result;
  const uint32_t length = stream.SeekToEnd();
  stream.SeekToBegin();
  if (headerField && CarriesBinaryHeader(*headerField)) {
    // Only a Koral binary field keeps a type of the caller's; the others
    // take the type the data's first bytes give.
    const bool given = typed && headerField->type == kKoralBinaryType;
    uint8_t head[kBinaryHeaderSize] = {};
    if (at == 0) {
      uint8_t first[10] = {};
      const uint32_t read = given ? 0 : stream.Read(first, sizeof first);
      stream.SeekToBegin();
      PutBinaryHeader(head, given ? StoredOfBinaryType(type) : DetectStoredType(first, read), length);
      if (const uint16_t result = owner.WriteBlobBytes(reference, 0, kBinaryHeaderSize, head)) return result;
      at = kBinaryHeaderSize;
    } else if (owner.ReadBlobBytes(reference, 0, kBinaryHeaderSize, head) == kBinaryHeaderSize &&
               IsBinaryHeader(head, at)) {
      // One header stays in front, its length now covering both parts.
      PutBinaryHeader(head, given ? StoredOfBinaryType(type) : StoredTypeOf(head), at - kBinaryHeaderSize + length);
      if (const uint16_t result = owner.WriteBlobBytes(reference, 0, kBinaryHeaderSize, head)) return result;
    }
  }
  const uint32_t piece = length > kLargeStream ? kLargePiece : kPiece;
  uint8_t buffer[kLargePiece];
  for (UINT read; (read = stream.Read(buffer, piece)) > 0; at += read)
    if (const uint16_t result = owner.WriteBlobBytes(reference, at, read, buffer)) return result;
  return 0;
}

void CMerlaDriver::ImportBlob(const CVar &reference, IStreamKoral &stream, bool replace, uint16_t type, bool typed) {
  EnsureFetched();
  const uint16_t number = ReadFieldRef(reference).number;
  if (const uint16_t result = OpenBlobFor(number, kBlobOpenReadWrite)) ReportEngineError(result, true);
  LogFieldRefChange(*this, reference);
  DriverBlob owner(*this);
  // Each piece written points the record at the value so far: a copy that
  // fails part way puts the field's old pointer back, so the record keeps
  // the value it had rather than a part of the new one.
  const FieldRefParts parts = ReadFieldRef(reference);
  const std::string pointer(reinterpret_cast<const char *>(m_recordBuffer) + parts.offset, parts.width);
  try {
    const EngineFieldDescriptor *field = IsStandardDatabase() ? FieldDescriptor(number) : nullptr;
    if (const uint16_t result = CopyStreamIntoBlob(owner, reference, stream, replace, field, type, typed))
      ReportEngineError(result, true);
  } catch (...) {
    FreeBlob(reference);
    std::memcpy(m_recordBuffer + parts.offset, pointer.data(), pointer.size());
    throw;
  }
  m_modified = true;
}

void CopyFileIntoBlobField(IBlobOwner &owner, const std::string &fileName, const CVar &reference, uint32_t flags,
                           uint16_t type) {
  CFileStream stream;
  CFileException error;
  if (!stream.Open(fileName.c_str(), CFile::modeRead | CFile::shareDenyWrite, &error))
    RaiseFileError(error, CFile::modeRead, fileName);
  bool typed = flags & kImportTyped;
  const FieldRefParts parts = ReadFieldRef(reference);
  try {
    // Data of no image format is typed as an image; a sound is told by the
    // import itself. An append keeps the type of the data it goes after.
    if ((flags & kImportBinary) && !typed && !(flags & kImportAppend) && BlobKindOf(parts) == kBlobBinary) {
      uint8_t head[kImageSignatureBytes] = {};
      const uint32_t read = stream.Read(head, sizeof head);
      if (DetectStoredType(head, read) == 0 && !FileHoldsImage(stream)) {
        typed = true;
        type = kUnrecognisedBinaryType;
      }
    }
    owner.ImportBlob(reference, stream, !(flags & kImportAppend), type, typed);
  } catch (CFileException &e) {
    RaiseFileError(e, CFile::modeRead, fileName);
  }
}

void ImportFileToBlobField(IBlobOwner &owner, const CVar &reference, const std::string &fileName, uint32_t flags,
                           uint16_t type, bool commit) {
  const FieldRefParts parts = ReadFieldRef(reference);
  const uint8_t kind = IsBlobFieldTag(parts.tag) ? BlobKindOf(parts) : 0;
  if ((flags & kImportMemo) && kind != kBlobMemo) RaiseError(kErrorNotMemo);
  if ((flags & kImportOle) && kind != kBlobOle) RaiseError(kErrorNotOle);
  if ((flags & kImportBinary) && kind != kBlobBinary) RaiseError(kErrorNotBinary);
  if (owner.IsBlobOwnerReadOnly()) RaiseError(kErrorReadOnlyTable);
  if (parts.flags & kFieldReadOnly) RaiseErrorText(kErrorReadOnlyField, owner.BlobFieldName(reference).c_str());
  // An OLE field holds an object its server makes from the file; with no
  // OLE server here the field is left as it is rather than the import
  // passing for done.
  if (flags & kImportOle) RaiseError(kErrorNoOleServer);
  BlobAccess access(owner, reference, true);
  if (!access.Begun()) return;
  CopyFileIntoBlobField(owner, fileName, reference, flags, type);
  if (commit) owner.CommitBlobRecord();
}

void ExportBlobFieldToFile(IBlobOwner &owner, uint32_t flags, const CVar &reference, const std::string &fileName) {
  const FieldRefParts parts = ReadFieldRef(reference);
  const bool binary = flags & kExportBinary;
  if (!IsBlobFieldTag(parts.tag)) RaiseError(binary ? kErrorNotBinary : kErrorNotMemo);
  if (binary && BlobKindOf(parts) != kBlobBinary) RaiseError(kErrorNotBinary);
  BlobAccess access(owner, reference, false);
  if (!access.Begun()) return;
  const bool append = flags & kExportAppend;
  const bool serving = GetHtmlWriter().IsServingRequest();
  const DWORD mode = append ? kResolveAppend : serving ? kResolveServer : kResolveCreate;
  const char *resolved = nullptr;
  if (!ResolveFileNameArgument(fileName.empty() ? nullptr : fileName.c_str(),
                               binary ? BinaryFileType(owner, reference) : kTextFileType, &resolved, mode,
                               kExportPrompt, false))
    return;
  const std::string name = resolved;
  const UINT openFlags = append ? kOpenAppend : kOpenCreate;
  if (serving && !MayServerWrite(name)) {
    CFileException denied;
    denied.m_cause = CFileException::accessDenied;
    RaiseFileError(denied, openFlags, name);
  }
  CFile file;
  CFileException error;
  if (!file.Open(name.c_str(), openFlags, &error)) RaiseFileError(error, openFlags, name);
  const uint32_t size = owner.BlobSize(reference);
  uint32_t at = BlobKindOf(parts) == kBlobOle ? std::min(kOleHeaderBytes, size) : owner.BlobHeaderSize(reference);
  char piece[kPiece];
  try {
    if (append) file.SeekToEnd();
    while (at < size) {
      const uint32_t read = owner.ReadBlobBytes(reference, at, std::min(kPiece, size - at), piece);
      if (read == 0) break;
      file.Write(piece, read);
      at += read;
    }
    file.Close();
  } catch (CFileException &e) {
    RaiseFileError(e, openFlags, name);
  }
}
