// The object behind a metafile handle and the checks both players and the
// handle functions share.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/win32/gdi/metafile/metafile.h"
#include "platform/win32/gdi/objects.h"

struct MetafileObject : GdiObject {
  explicit MetafileObject(DWORD metafileType) : GdiObject(metafileType) {}
  std::vector<uint8_t> bytes;  // the whole metafile, header first
};

// The metafile behind a live handle of the type (OBJ_METAFILE or
// OBJ_ENHMETAFILE); null with ERROR_INVALID_HANDLE otherwise.
std::shared_ptr<MetafileObject> FindMetafile(HGDIOBJ handle, DWORD type);

// The bytes of a WMF or EMF whose header holds, cut to the size the header
// declares; nullopt when the header is not one. Records are not checked here.
std::optional<std::vector<uint8_t>> CheckedWmf(const uint8_t *data, size_t size);
std::optional<std::vector<uint8_t>> CheckedEmf(const uint8_t *data, size_t size);

// Writes a file whole or not at all (a twin renamed over the name).
bool WriteFileWhole(LPCSTR name, const std::vector<uint8_t> &bytes);

// Whether `size` bytes hold a whole DIB (header, colour table and the bits
// its header declares), so a player may hand it to StretchDIBits.
bool DibFitsRecord(const uint8_t *dib, size_t size, UINT usage);
// The bytes of a DIB's header and colour table; call after DibFitsRecord.
size_t DibHeaderBytes(const uint8_t *dib, UINT usage);
// A monochrome bitmap of a DIB checked by DibFitsRecord: the bitmap of a
// pattern brush that draws in the DC's text and background colours. Null
// when it cannot be made.
HBITMAP MonochromeOfDib(HDC hdc, const uint8_t *dib, UINT usage);
