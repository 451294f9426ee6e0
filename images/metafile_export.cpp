// Metafile files the image layer makes. The placeable header's box is the
// picture's extent (0.01 mm) in units of 1/1440 inch, one inch square when
// the clipboard gave no extent, and its checksum is the XOR of the ten
// words before it.
#include "images/metafile_export.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/file_name.h"
#include "foundation/temporary_names.h"
#include "images/image_output.h"
#include "images/image_saving.h"
#include "platform/win32/kernel/file_management.h"

int WriteMetafilePictAsWmf(const METAFILEPICT *picture, const char *name) {
  if (!picture || !picture->hMF) return 0;
  const UINT size = GetMetaFileBitsEx(picture->hMF, 0, nullptr);
  if (size == 0) return 0;
  std::vector<uint8_t> bits(size);
  if (GetMetaFileBitsEx(picture->hMF, size, bits.data()) != size) return 0;

  // 0.01 mm to 1/1440 inch: x 1440 / 2540 = x 72 / 127. The box's
  // coordinates are 16-bit, so a larger picture is cut to the largest box.
  constexpr long kLargestBox = 32767;
  long right = std::min(std::labs(picture->xExt) * 72 / 127, kLargestBox);
  long bottom = std::min(std::labs(picture->yExt) * 72 / 127, kLargestBox);
  if (right == 0 || bottom == 0) right = bottom = 1440;
  PLACEABLEMETAHEADER header{};
  header.key = kPlaceableKey;
  header.right = static_cast<short>(right);
  header.bottom = static_cast<short>(bottom);
  header.inch = 1440;
  header.checksum = PlaceableChecksum(header);

  CImageOutputFile file;
  if (!file.Create(name, false)) return 0;
  bool written = WriteInChunks(file, &header, sizeof header) == sizeof header &&
                 WriteInChunks(file, bits.data(), bits.size()) == bits.size();
  try {
    file.Close();
  } catch (CException &) {
    file.Abort();
    written = false;
  }
  if (!written) DeleteFileA(name);
  return written ? 1 : 0;
}

// A description is a list of texts ended by an empty one.
constexpr char kPlaceholderDescription[] = "xx\0";

bool MakeTextPlaceholderImage(CFileName &out, const char *text, COLORREF colour) {
  if (!text) text = "";
  const int length = static_cast<int>(std::strlen(text));
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  if (!screen) return false;
  HGDIOBJ font = GetStockObject(SYSTEM_FIXED_FONT);
  HGDIOBJ previousFont = SelectObject(screen, font);
  SIZE extent{0, 0};
  GetTextExtentPoint32(screen, text, length, &extent);
  SelectObject(screen, previousFont);
  const int side = std::max(extent.cx, extent.cy) + 8;
  // The frame in 0.01 mm from the screen's millimetres per pixel.
  const RECT frame{0, 0, side * GetDeviceCaps(screen, HORZSIZE) * 100 / GetDeviceCaps(screen, HORZRES),
                   side * GetDeviceCaps(screen, VERTSIZE) * 100 / GetDeviceCaps(screen, VERTRES)};
  CFileName emf;
  bool converted = false;
  if (MakeTempFileName(emf, nullptr)) {
    if (HDC record = CreateEnhMetaFile(screen, emf, &frame, kPlaceholderDescription)) {
      HPEN pen = CreatePen(PS_SOLID, 4, RGB(0, 0, 0));
      HBRUSH brush = CreateSolidBrush(colour);
      HGDIOBJ oldPen = SelectObject(record, pen), oldBrush = SelectObject(record, brush);
      Rectangle(record, 0, 0, side, side);
      SelectObject(record, font);
      SetBkMode(record, TRANSPARENT);
      const int x = std::max((side - extent.cx) / 2 + 4, 4);
      const int y = std::max((side - extent.cy) / 2 - extent.cy / 2 + 4, 4);
      TextOut(record, x, y, text, length);
      SelectObject(record, oldPen);
      SelectObject(record, oldBrush);
      HENHMETAFILE made = CloseEnhMetaFile(record);
      DeleteObject(pen);
      DeleteObject(brush);
      if (made) {
        DeleteEnhMetaFile(made);
        converted = ConvertImageFileForWeb(emf, out, colour);
      }
    }
    DeleteFileA(emf);
  }
  DeleteDC(screen);
  return converted;
}
