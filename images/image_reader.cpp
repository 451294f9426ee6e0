// CImageReader: random-access reads over files, memory files, BLOB fields
// and bitmap resources, and the format search over the decoders.
#include "images/image_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/field_reference.h"
#include "foundation/temporary_names.h"
#include "images/image_viewer.h"
#include "platform/mfc/file_exception.h"
#include "platform/mfc/mem_file.h"
#include "platform/win32/kernel/file_management.h"

namespace {
// What a field source is called in messages.
constexpr char kFieldImageName[] = "(field image)";
// CopyToTempFile also uses this size as its end test: a read that returns fewer bytes than this
// ends the copy.
constexpr uint32_t kCopyChunk = 8192;

// Only fields with these type letters are read through the BLOB calls. ReadLength looks for a
// header on them alone, and ReadAt returns 0 for a field of another type.
bool IsBlobTypeLetter(char letter) { return letter == 'M' || letter == 'B' || letter == 'G'; }
}  // namespace

CImageReader::CImageReader() {
  Reset();
  m_file = std::make_unique<CFile>();
}

// Both flags must hold before the field is freed, so a reader that was only lent a field leaves it
// alone.
CImageReader::~CImageReader() {
  Close();
  if (m_fieldSource && m_ownsField) FreeBlobField(m_field);
}

// Leaves m_file, m_memoryFile and m_field as they are; the constructor runs this before it creates
// the plain CFile.
void CImageReader::Reset() {
  m_name[0] = '\0';
  m_length = 0;
  m_headerSkip = 0;
  m_fieldSource = m_ownsField = m_fileOpen = m_resourceSource = false;
  m_lastFormat = 0;
  m_module = nullptr;
  m_quiet = false;
}

void CImageReader::SetName(const char *name) { std::snprintf(m_name, sizeof m_name, "%s", name ? name : ""); }

// Clears the ownership flag, so SetOwnsField(true) has to come after this call. A null field makes
// the reader fall back to the name even when isField is true.
void CImageReader::BindSource(bool isField, const char *name, const CVar *field) {
  m_fieldSource = isField && field;
  if (m_fieldSource) {
    m_field = *field;
    SetName(kFieldImageName);
  } else {
    SetName(name);
  }
  m_fileOpen = false;
  m_ownsField = false;
}

// A file that is still open is closed before its object is replaced. m_fileOpen stays false for a
// memory file, so Close later returns 0 and does nothing to it.
void CImageReader::SetMemoryFile(CFile *memoryFile) {
  Close();
  m_file.reset(memoryFile);
  m_memoryFile = true;
}

void CImageReader::SetResource(HINSTANCE module, const char *name) {
  m_module = module;
  SetName(name);
  m_resourceSource = true;
  // DetectFormat takes this as its first guess when it is called with code 0, which is how the
  // resource decoder gets its turn before the search.
  m_lastFormat = kImageBitmapResource;
}

int CImageReader::Open() {
  // These sources need no opening by name, and success is reported without setting m_fileOpen.
  if (m_fieldSource || m_resourceSource || m_memoryFile) return 1;
  Close();
  CFileException error;
  m_fileOpen = m_file->Open(m_name, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary, &error);
  return m_fileOpen ? 1 : 0;
}

bool CImageReader::FieldAtEdge() const { return IsAreaEofOrBof(GetSlotWorkArea(CVar::FieldSlot(m_field))); }

// Returns 1 in every case; a source that cannot be measured shows up as length 0. Lengths above
// INT32_MAX are cut to it, since the member is signed.
int CImageReader::ReadLength() {
  m_headerSkip = 0;
  if (m_resourceSource) {
    m_length = 0;
  } else if (m_fieldSource) {
    m_length = FieldAtEdge() ? 0 : static_cast<int32_t>(std::min<uint32_t>(OpenBlobField(m_field, 1), INT32_MAX));
    if (m_length != 0 && IsBlobTypeLetter(GetFieldRefTypeLetter(m_field))) {
      m_headerSkip = static_cast<int32_t>(std::min<uint32_t>(GetBlobFieldSubtype(m_field), INT32_MAX));
      // A field of 74 bytes with an 8-byte header gives length 66 and skip 8. A header longer than
      // the field gives 0, not a negative length.
      m_length = std::max(0, m_length - m_headerSkip);
    }
  } else {
    try {
      m_length = static_cast<int32_t>(std::min<DWORD>(m_file->GetLength(), INT32_MAX));
    } catch (CException &) {
      m_length = 0;
    }
  }
  return 1;
}

uint32_t CImageReader::ReadAt(int64_t offset, void *buffer, uint32_t count) {
  if (m_resourceSource || offset < 0 || count == 0) return 0;
  // Callers count from the first image byte; the skip is 0 for anything but a BLOB field.
  const int64_t at = offset + m_headerSkip;
  if (m_fieldSource) {
    if (!IsBlobTypeLetter(GetFieldRefTypeLetter(m_field)) || FieldAtEdge() || at > UINT32_MAX) return 0;
    return ReadBlobField(m_field, static_cast<uint32_t>(at), count, buffer);
  }
  // Seek takes a signed LONG, so a larger offset would turn negative in the cast.
  if (at > INT32_MAX) return 0;
  try {
    m_file->Seek(static_cast<LONG>(at), CFile::begin);
    return m_file->Read(buffer, count);
  } catch (CException &) {
    return 0;
  }
}

// Returns 1 only when a file was open. The flag is cleared even if closing throws, so a second
// call does nothing.
int CImageReader::Close() {
  if (!m_fileOpen) return 0;
  try {
    m_file->Close();
  } catch (CException &) {
  }
  m_fileOpen = false;
  return 1;
}

// The caller owns the returned reader, which is not yet open, and must delete the file itself.
CImageReader *CImageReader::CopyToTempFile(int64_t offset, int64_t length) {
  std::vector<uint8_t> buffer(kCopyChunk);
  CFileName name;
  if (!MakeTempFileName(name, nullptr)) return nullptr;
  bool copied = false;
  {
    CFile out;
    CFileException error;
    // The name was made by creating the file; it is opened again as ours alone.
    if (out.Open(name, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error)) {
      try {
        int64_t left = length;
        for (;;) {
          uint32_t got = ReadAt(offset, buffer.data(), kCopyChunk);
          // For a length of 8242 the rounds write 8192 and then 50 bytes, although the second read
          // may have fetched a full chunk. A zero or negative length writes nothing and leaves an
          // empty file.
          const uint32_t wanted = static_cast<uint32_t>(std::min<int64_t>(got, std::max<int64_t>(left, 0)));
          if (wanted) out.Write(buffer.data(), wanted);
          offset += got;
          left -= wanted;
          if (got < kCopyChunk || left <= 0) break;
        }
        // Closing can throw as well, so the copy counts as made only after it.
        out.Close();
        copied = true;
      } catch (CException &) {
        out.Abort();
      }
    }
  }
  if (copied) {
    auto *reader = new CImageReader;
    reader->SetName(name);
    return reader;
  }
  // By now the block above has ended and the file object is gone, so no handle of ours holds the
  // file while it is deleted.
  DeleteFileA(name);
  return nullptr;
}

std::unique_ptr<CImageViewer> CreateImageDecoderOfCode(int32_t code);

std::unique_ptr<CImageViewer> CreateImageDecoder(CImageReader &reader, int32_t code) {
  std::unique_ptr<CImageViewer> decoder = CreateImageDecoderOfCode(code);
  if (!decoder) return nullptr;
  // ReadHeader's result is kept in the decoder; 0 means the data is not of this format.
  const int state = decoder->ReadHeader(reader);
  decoder->SetHeaderState(state);
  if (state == 0) return nullptr;
  return decoder;
}

// The old decoder is replaced even on failure, so the caller is left with null, not a stale one.
int MakeImageViewer(int32_t code, CImageReader &reader, std::unique_ptr<CImageViewer> &decoder) {
  decoder = CreateImageDecoder(reader, code);
  return decoder ? 0 : 1;
}

// A nonzero code is tried first, otherwise the last format. If that decoder refuses, the others
// are tried in code order and the first to accept wins, so the numbering decides between formats
// that would both accept. Only a hit in the search updates m_lastFormat.
int CImageReader::DetectFormat(int32_t &code, std::unique_ptr<CImageViewer> *decoder) {
  if (code == 0) code = m_lastFormat;
  const int32_t tried = code;
  std::unique_ptr<CImageViewer> found = tried ? CreateImageDecoder(*this, tried) : nullptr;
  if (!found) {
    code = 0;
    for (int32_t candidate = kImagePcx; candidate <= kImageGif; ++candidate) {
      // This one has already refused the data above.
      if (candidate == tried) continue;
      found = CreateImageDecoder(*this, candidate);
      if (found) {
        code = candidate;
        m_lastFormat = candidate;
        break;
      }
    }
  }
  if (decoder) *decoder = std::move(found);
  return code != 0 ? 0 : 1;
}

int GetImageFileTypeOfMemory(const uint8_t *data, size_t size) {
  int32_t code = 0;
  try {
    CImageReader reader;
    // The memory file reads the caller's bytes in place and never writes them.
    reader.SetMemoryFile(new CMemFile(const_cast<BYTE *>(data), static_cast<UINT>(std::min<size_t>(size, UINT32_MAX))));
    reader.ReadLength();
    reader.DetectFormat(code, nullptr);
  } catch (CException &) {
    code = 0;
  }
  return ImageFormatToFileType(code);
}
