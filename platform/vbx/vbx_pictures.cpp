// Pictures of the VBX host: records of a bitmap (or the other kinds) that
// property values refer to by handle, and the reading of a picture file.
// Only Windows bitmap files are read; every size a file states is checked
// against the bytes it holds before the drawing layer sees them.
#include "platform/vbx/vbx_host.h"
#include "platform/vbx/vbx_pictures.h"

#include "platform/win32/gdi/dib.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"

#include <cstring>
#include <memory>
#include <vector>

struct VbxPicture {
  VBXPICTURE record;
};

namespace {

constexpr DWORD kMaxPictureFile = 64u << 20;
// Room past a file's end so that a header that lies about its colour table
// is read as zeros rather than beyond the buffer.
constexpr size_t kHeaderSlack = sizeof(BITMAPINFOHEADER) + 12 + 256 * sizeof(RGBQUAD);

std::vector<std::unique_ptr<VbxPicture>> &Pictures() {
  static std::vector<std::unique_ptr<VbxPicture>> pictures;
  return pictures;
}

bool ReadWholeFile(LPCSTR fileName, std::vector<uint8_t> &bytes) {
  HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  bool read = false;
  if (size != 0xFFFFFFFF && size <= kMaxPictureFile) {
    bytes.assign(size, 0);
    DWORD got = 0;
    read = ReadFile(file, bytes.data(), size, &got, nullptr) && got == size;
  }
  CloseHandle(file);
  return read;
}

HBITMAP BitmapFromFile(const std::vector<uint8_t> &bytes) {
  const size_t size = bytes.size();
  BITMAPFILEHEADER fileHeader;
  if (size < sizeof fileHeader + sizeof(BITMAPINFOHEADER)) return nullptr;
  std::memcpy(&fileHeader, bytes.data(), sizeof fileHeader);
  if (fileHeader.bfType != 0x4D42) return nullptr;  // "BM"
  // The header follows the 14-byte file header: copied to a place aligned
  // for it, with zeros past the file's end.
  std::vector<uint32_t> header((size - sizeof fileHeader + kHeaderSlack + 3) / 4, 0);
  std::memcpy(header.data(), bytes.data() + sizeof fileHeader, size - sizeof fileHeader);
  const auto *info = reinterpret_cast<const BITMAPINFO *>(header.data());
  const std::optional<DibFormat> format = ParseDibHeader(info, DIB_RGB_COLORS, nullptr);
  if (!format || sizeof fileHeader + format->headerSize > size || fileHeader.bfOffBits > size ||
      format->imageSize > size - fileHeader.bfOffBits)
    return nullptr;
  return CreateDIBitmap(nullptr, &info->bmiHeader, CBM_INIT, bytes.data() + fileHeader.bfOffBits, info,
                        DIB_RGB_COLORS);
}

void DeleteRecordObjects(const VBXPICTURE &record) {
  if (record.bitmap) DeleteObject(record.bitmap);
  if (record.palette) DeleteObject(record.palette);
}

}  // namespace

HPIC VBXCreatePicture(const VBXPICTURE *record) {
  if (!record || record->type == VBX_PIC_NONE || record->type > VBX_PIC_ICON) return nullptr;
  Pictures().push_back(std::make_unique<VbxPicture>(VbxPicture{*record}));
  return Pictures().back().get();
}

BOOL VBXGetPicture(HPIC picture, VBXPICTURE *record) {
  if (!picture || !record) return FALSE;
  for (const auto &kept : Pictures())
    if (kept.get() == picture) {
      *record = kept->record;
      return TRUE;
    }
  return FALSE;
}

int VBXGetPicFromFile(VBXPICTURE *record, LPCSTR fileName) {
  std::vector<uint8_t> bytes;
  if (!record || !fileName || !ReadWholeFile(fileName, bytes)) return -1;
  HBITMAP bitmap = BitmapFromFile(bytes);
  if (!bitmap) return -1;
  *record = VBXPICTURE{VBX_PIC_BITMAP, bitmap, nullptr};
  return 0;
}

void FreeAllPictures() {
  for (const auto &picture : Pictures()) DeleteRecordObjects(picture->record);
  Pictures().clear();
}
