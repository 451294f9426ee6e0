// Metafile handles: a closed recording, a file read by name or bytes handed
// in all become an object in the GDI table that holds the metafile's bytes.
// The bytes are checked as a whole here (header, signature, sizes); the
// records themselves are checked one by one as they are played. A file is
// written to a twin beside it and renamed over the name, so a reader never
// finds half a metafile.
#include "platform/win32/gdi/metafile/metafile_handles.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/gdi/dib.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/metafile/recorder.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"

namespace {

std::optional<std::vector<uint8_t>> ReadWholeFile(LPCSTR name) {
  if (!name) return std::nullopt;
  HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read) bytes.insert(bytes.end(), chunk, chunk + read);
  CloseHandle(file);
  return bytes;
}

HGDIOBJ NewMetafileObject(DWORD type, std::vector<uint8_t> bytes) {
  auto object = std::make_shared<MetafileObject>(type);
  object->bytes = std::move(bytes);
  return InsertObject(object);
}

}  // namespace

bool WriteFileWhole(LPCSTR name, const std::vector<uint8_t> &bytes) {
  if (!name || !*name) return false;
  const std::string twin = std::string(name) + ".~tmp";
  HANDLE file = CreateFileA(twin.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  if (!ok || !MoveFileExA(twin.c_str(), name, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(twin.c_str());
    return false;
  }
  return true;
}

std::optional<std::vector<uint8_t>> CheckedWmf(const uint8_t *data, size_t size) {
  if (!data || size < sizeof(METAHEADER)) return std::nullopt;
  METAHEADER header;
  std::memcpy(&header, data, sizeof header);
  if ((header.mtType != 1 && header.mtType != 2) || header.mtHeaderSize != sizeof(METAHEADER) / 2 ||
      (header.mtVersion != 0x300 && header.mtVersion != 0x100))
    return std::nullopt;
  const size_t declared = static_cast<size_t>(header.mtSize) * 2;
  if (declared >= sizeof header && declared < size) size = declared;
  return std::vector<uint8_t>(data, data + size);
}

std::optional<std::vector<uint8_t>> CheckedEmf(const uint8_t *data, size_t size) {
  if (!data || size < sizeof(ENHMETAHEADER)) return std::nullopt;
  ENHMETAHEADER header;
  std::memcpy(&header, data, sizeof header);
  if (header.iType != 1 || header.dSignature != kEnhMetaSignature || header.nSize < sizeof header ||
      header.nSize > size)
    return std::nullopt;
  if (header.nBytes >= header.nSize && header.nBytes < size) size = header.nBytes;
  return std::vector<uint8_t>(data, data + size);
}

std::shared_ptr<MetafileObject> FindMetafile(HGDIOBJ handle, DWORD type) {
  std::shared_ptr<GdiObject> object = FindObject(handle);
  if (!object || object->type != type) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<MetafileObject>(object);
}

WORD PlaceableChecksum(const PLACEABLEMETAHEADER &header) {
  uint16_t words[11];
  std::memcpy(words, &header, sizeof words);
  WORD sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= words[i];
  return sum;
}

// ---- CreateMetaFile ----
HDC CreateMetaFile(LPCSTR file) {
  RequireDrawingThread();
  std::unique_ptr<MetafileRecorder> recorder = NewWmfRecorder();
  if (file) recorder->file = file;
  MetafileRecorder *kept = recorder.get();
  HDC hdc = NewMetafileDC(OBJ_METADC, std::move(recorder));
  if (hdc) kept->SetOwner(hdc);
  return hdc;
}

// Ends a recording: the metafile's bytes, written to its file when it has
// one. The DC is gone afterwards whatever the result.
static std::optional<std::vector<uint8_t>> CloseRecording(HDC hdc, DWORD dcType) {
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc || dc->type != dcType || !dc->recorder) {
    SetLastError(ERROR_INVALID_HANDLE);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes = dc->recorder->Finish(*dc);
  const std::string file = dc->recorder->file;
  DeleteDC(hdc);
  if (!file.empty()) {
    if (dcType == OBJ_METADC) bytes[0] = 2;  // mtType: on disk
    if (!WriteFileWhole(file.c_str(), bytes)) return std::nullopt;
    if (dcType == OBJ_METADC) bytes[0] = 1;
  }
  return bytes;
}

// ---- CloseMetaFile ----
HMETAFILE CloseMetaFile(HDC hdc) {
  RequireDrawingThread();
  std::optional<std::vector<uint8_t>> bytes = CloseRecording(hdc, OBJ_METADC);
  return bytes ? static_cast<HMETAFILE>(NewMetafileObject(OBJ_METAFILE, std::move(*bytes))) : nullptr;
}

// ---- GetMetaFile ----
// A plain metafile file; one with the placeable header is refused, as on
// Windows (the image reader strips that header first).
HMETAFILE GetMetaFile(LPCSTR file) {
  RequireDrawingThread();
  std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file);
  if (!bytes) return nullptr;
  return SetMetaFileBitsEx(static_cast<UINT>(bytes->size()), bytes->data());
}

// ---- CopyMetaFile ----
HMETAFILE CopyMetaFile(HMETAFILE metafile, LPCSTR file) {
  RequireDrawingThread();
  std::shared_ptr<MetafileObject> source = FindMetafile(metafile, OBJ_METAFILE);
  if (!source) return nullptr;
  std::vector<uint8_t> bytes = source->bytes;
  if (file) {
    bytes[0] = 2;
    if (!WriteFileWhole(file, bytes)) return nullptr;
    bytes[0] = 1;
  }
  return static_cast<HMETAFILE>(NewMetafileObject(OBJ_METAFILE, std::move(bytes)));
}

// ---- DeleteMetaFile ----
BOOL DeleteMetaFile(HMETAFILE metafile) {
  RequireDrawingThread();
  return FindMetafile(metafile, OBJ_METAFILE) && RemoveObject(metafile);
}

// ---- SetMetaFileBitsEx ----
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE *data) {
  RequireDrawingThread();
  std::optional<std::vector<uint8_t>> bytes = CheckedWmf(data, size);
  if (!bytes) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  (*bytes)[0] = 1;
  return static_cast<HMETAFILE>(NewMetafileObject(OBJ_METAFILE, std::move(*bytes)));
}

// ---- GetMetaFileBitsEx ----
// The size when `data` is null; else the bytes copied, 0 when they do not fit.
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID data) {
  RequireDrawingThread();
  std::shared_ptr<MetafileObject> source = FindMetafile(metafile, OBJ_METAFILE);
  if (!source) return 0;
  const UINT needed = static_cast<UINT>(source->bytes.size());
  if (!data) return needed;
  if (size < needed) return 0;
  std::memcpy(data, source->bytes.data(), needed);
  return needed;
}

// ---- CreateEnhMetaFile ----
// The reference device is the screen whatever DC is given: every DC here
// measures as the screen does.
HDC CreateEnhMetaFile(HDC, LPCSTR file, const RECT *frame, LPCSTR description) {
  RequireDrawingThread();
  HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  const SIZE device{GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES)};
  const SIZE millimetres{GetDeviceCaps(screen, HORZSIZE), GetDeviceCaps(screen, VERTSIZE)};
  DeleteDC(screen);
  std::unique_ptr<MetafileRecorder> recorder = NewEmfRecorder(frame, description, device, millimetres);
  if (file) recorder->file = file;
  MetafileRecorder *kept = recorder.get();
  HDC hdc = NewMetafileDC(OBJ_ENHMETADC, std::move(recorder));
  if (hdc) kept->SetOwner(hdc);
  return hdc;
}

// ---- CloseEnhMetaFile ----
HENHMETAFILE CloseEnhMetaFile(HDC hdc) {
  RequireDrawingThread();
  std::optional<std::vector<uint8_t>> bytes = CloseRecording(hdc, OBJ_ENHMETADC);
  return bytes ? static_cast<HENHMETAFILE>(NewMetafileObject(OBJ_ENHMETAFILE, std::move(*bytes))) : nullptr;
}

// ---- GetEnhMetaFile ----
HENHMETAFILE GetEnhMetaFile(LPCSTR file) {
  RequireDrawingThread();
  std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(file);
  if (!bytes) return nullptr;
  return SetEnhMetaFileBits(static_cast<UINT>(bytes->size()), bytes->data());
}

// ---- CopyEnhMetaFile ----
HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE metafile, LPCSTR file) {
  RequireDrawingThread();
  std::shared_ptr<MetafileObject> source = FindMetafile(metafile, OBJ_ENHMETAFILE);
  if (!source || (file && !WriteFileWhole(file, source->bytes))) return nullptr;
  return static_cast<HENHMETAFILE>(NewMetafileObject(OBJ_ENHMETAFILE, source->bytes));
}

// ---- DeleteEnhMetaFile ----
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
  RequireDrawingThread();
  return FindMetafile(metafile, OBJ_ENHMETAFILE) && RemoveObject(metafile);
}

// ---- SetEnhMetaFileBits ----
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE *data) {
  RequireDrawingThread();
  std::optional<std::vector<uint8_t>> bytes = CheckedEmf(data, size);
  if (!bytes) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return static_cast<HENHMETAFILE>(NewMetafileObject(OBJ_ENHMETAFILE, std::move(*bytes)));
}

// ---- GetEnhMetaFileBits ----
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE data) {
  RequireDrawingThread();
  std::shared_ptr<MetafileObject> source = FindMetafile(metafile, OBJ_ENHMETAFILE);
  if (!source) return 0;
  const UINT needed = static_cast<UINT>(source->bytes.size());
  if (!data) return needed;
  if (size < needed) return 0;
  std::memcpy(data, source->bytes.data(), needed);
  return needed;
}

// ---- GetEnhMetaFileHeader ----
// The header's size when `header` is null; else the bytes copied (at most 88).
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER *header) {
  RequireDrawingThread();
  std::shared_ptr<MetafileObject> source = FindMetafile(metafile, OBJ_ENHMETAFILE);
  if (!source) return 0;
  if (!header) return sizeof(ENHMETAHEADER);
  const UINT copied = std::min<UINT>(size, sizeof(ENHMETAHEADER));
  std::memcpy(header, source->bytes.data(), copied);
  return copied;
}

bool DibFitsRecord(const uint8_t *dib, size_t size, UINT usage) {
  // The header is parsed from a copy long enough for the largest header and
  // colour table, so a lying size field cannot send the parse past the record.
  constexpr size_t kLargestHeader = 4096 + 12 + 256 * 4;
  if (!dib || size < sizeof(BITMAPINFOHEADER)) return false;
  std::vector<uint8_t> head(kLargestHeader, 0);
  std::memcpy(head.data(), dib, std::min(size, kLargestHeader));
  std::optional<DibFormat> format =
      ParseDibHeader(reinterpret_cast<const BITMAPINFO *>(head.data()), usage, nullptr);
  return format && format->headerSize <= size && format->imageSize <= size - format->headerSize;
}

size_t DibHeaderBytes(const uint8_t *dib, UINT usage) {
  std::optional<DibFormat> format = ParseDibHeader(reinterpret_cast<const BITMAPINFO *>(dib), usage, nullptr);
  return format ? format->headerSize : 0;
}

HBITMAP MonochromeOfDib(HDC hdc, const uint8_t *dib, UINT usage) {
  const auto *info = reinterpret_cast<const BITMAPINFO *>(dib);
  std::optional<DibFormat> format = ParseDibHeader(info, usage, nullptr);
  if (!format) return nullptr;
  HBITMAP bitmap = CreateBitmap(format->width, format->height, 1, 1, nullptr);
  if (bitmap && !SetDIBits(hdc, bitmap, 0, static_cast<UINT>(format->height), dib + format->headerSize, info, usage)) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return bitmap;
}
