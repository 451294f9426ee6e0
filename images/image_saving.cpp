// Saving and web conversion. Web files are created only under names no file
// has yet (the temporary name's stem with the browser extension), so a file
// planted under that name in the temporary folder is never written through.
#include "images/image_saving.h"

#include <cstring>
#include <string>

#include "foundation/file_name.h"
#include "foundation/file_types.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/temporary_names.h"
#include "foundation/window_helpers.h"
#include "images/bmp_export.h"
#include "images/gif_export.h"
#include "images/image_reader.h"
#include "images/jpeg_bridge.h"
#include "images/xbm_export.h"
#include "platform/win32/kernel/file_management.h"

namespace {

constexpr int kSaveFailedError = 1;

class SavingScreenDc {
 public:
  SavingScreenDc() : m_dc(CreateDC("DISPLAY", nullptr, nullptr, nullptr)) {}
  ~SavingScreenDc() {
    if (m_dc) DeleteDC(m_dc);
  }
  HDC get() const { return m_dc; }

 private:
  HDC m_dc;
};

// A plain viewer of the bitmap `paint` fills, selected into a memory DC.
template <typename Paint>
std::unique_ptr<CImageViewer> CopyThroughBitmap(HBITMAP bitmap, HPALETTE palette, Paint paint) {
  if (!bitmap) return nullptr;
  SavingScreenDc screen;
  HDC memory = CreateCompatibleDC(screen.get());
  HGDIOBJ old = SelectObject(memory, bitmap);
  paint(memory);
  SelectObject(memory, old);
  DeleteDC(memory);
  auto copy = std::make_unique<CImageViewer>();
  if (!copy->SetFromBitmap(bitmap, palette)) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return copy;
}

// Replaces the name's extension.
void SetWebExtension(CFileName &name, const char *extension) {
  char text[CFileName::kMaxLength + 1];
  std::snprintf(text, sizeof text, "%s", static_cast<const char *>(name));
  StripFileExtension(text);
  name = text;
  name.Append(extension);
}

}  // namespace

bool IsWebImageFile(const char *name) {
  const int type = GetFileTypeFromExtension(name ? FindFileExtension(name) : nullptr);
  return type >= kFileTypeGif && type <= kFileTypeXbm;
}

std::unique_ptr<CImageViewer> MakeMonochromeCopy(CImageViewer &viewer) {
  if (!viewer.Dib()) return nullptr;
  const BITMAPINFOHEADER *dib = viewer.Dib();
  return CopyThroughBitmap(CreateBitmap(viewer.Width(), viewer.Height(), 1, 1, nullptr), nullptr, [&](HDC memory) {
    StretchDIBits(memory, 0, 0, viewer.Width(), viewer.Height(), 0, 0, viewer.Width(), viewer.Height(), viewer.Bits(),
                  reinterpret_cast<const BITMAPINFO *>(dib), DIB_RGB_COLORS, SRCCOPY);
  });
}

// The 8-bit target is a DIB section whose table is the image's palette (the
// default palette without one): the drawing layer keeps device bitmaps in
// true colour only, and an 8-bit section maps each pixel to its nearest
// entry as an 8-bit device bitmap with that palette realised would.
HBITMAP EightBitTarget(HPALETTE palette, int width, int height) {
  std::vector<uint8_t> storage(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  auto *info = reinterpret_cast<BITMAPINFO *>(storage.data());
  PALETTEENTRY entries[256]{};
  const UINT count = GetPaletteEntries(palette ? palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 256, entries);
  for (UINT i = 0; i < count; ++i) info->bmiColors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 8;
  info->bmiHeader.biClrUsed = 256;
  void *bits = nullptr;
  return CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

std::unique_ptr<CImageViewer> MakeEightBitCopy(CImageViewer &viewer) {
  if (!viewer.Dib()) return nullptr;
  return CopyThroughBitmap(EightBitTarget(viewer.Palette(), viewer.Width(), viewer.Height()), viewer.Palette(), [&](HDC memory) {
    HPALETTE previous = nullptr;
    if (viewer.Palette()) {
      previous = SelectPalette(memory, viewer.Palette(), TRUE);
      RealizePalette(memory);
    }
    viewer.PaintInto(memory, 0xFFFFFF, 0, 0, viewer.Width(), viewer.Height(), 0, 0, viewer.Width(), viewer.Height());
    if (viewer.Palette()) SelectPalette(memory, previous ? previous : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), TRUE);
  });
}

bool IsJpegOffered(const CImageViewer &viewer) {
  if (!viewer.Dib()) return false;
  if (viewer.Dib()->biBitCount > 7) return true;
  SavingScreenDc screen;
  return GetDeviceColorCount(screen.get()) == 256;
}

void AddImageSaveTypes(std::vector<int> &types, bool jpegOffered) {
  types.push_back(kFileTypeGif);
  if (jpegOffered) {
    types.push_back(kFileTypeJpg);
    types.push_back(kFileTypeJpeg);
  }
  types.push_back(kFileTypeXbm);
  types.push_back(kFileTypeBmp);
}

int WriteDibAsJpeg(const CImageViewer &viewer, const char *name, bool createNew) {
  // The DIB goes to the compressor directly rather than through a BMP file
  // in the temporary folder: the same picture, without writing and reading
  // the image once more.
  return viewer.Dib() ? DibToJpeg(viewer.Dib(), name, createNew) : 0;
}

int WriteDibAsXbmViaMono(const CImageViewer &viewer, const char *name, bool createNew) {
  std::unique_ptr<CImageViewer> mono = MakeMonochromeCopy(const_cast<CImageViewer &>(viewer));
  return mono ? WriteDibAsXbm(mono->Dib(), name, createNew) : 0;
}

int CImageViewer::SaveAs(const char *name) {
  if (!m_dib && HasImage()) GetDdb(nullptr, 0xFFFFFF);
  int saved = 0;
  // Why a picture was refused, when its format says so.
  const char *refusal = "";
  if (m_dib) {
    switch (GetFileTypeFromExtension(name ? FindFileExtension(name) : nullptr)) {
      case kFileTypeBmp:
        saved = WriteDibAsBmp(m_dibBlock, name);
        break;
      case kFileTypeGif:
        saved = WriteDibAsGif(m_dib, name);
        if (!saved && m_dib->biBitCount > 8) refusal = " (GIF holds only 1-, 4- and 8-bit pictures)";
        break;
      case kFileTypeJpg:
      case kFileTypeJpeg:
        if (m_dib->biBitCount > 7) {
          saved = WriteDibAsJpeg(*this, name);
        } else if (std::unique_ptr<CImageViewer> copy = MakeEightBitCopy(*this)) {
          saved = WriteDibAsJpeg(*copy, name);
        }
        break;
      case kFileTypeXbm:
        saved = m_dib->biBitCount == 1 ? WriteDibAsXbm(m_dib, name) : WriteDibAsXbmViaMono(*this, name);
        break;
      default:
        break;
    }
  }
  if (!saved) {
    RaiseErrorText(kSaveFailedError, (std::string(name ? name : "") + refusal).c_str());
    return 0;
  }
  RuntimeHost().RefreshNavigator();
  return 1;
}

int CImageViewer::SaveForWeb(CFileName &name, COLORREF background) {
  // The empty file the temporary name made is ours; it only reserved the stem.
  DeleteFileA(name);
  if (!m_dib && HasImage()) GetDdb(nullptr, background);
  if (!m_dib) return kNoFileType;
  auto tryGif = [&] {
    SetWebExtension(name, ".gif");
    return WriteDibAsGif(m_dib, name, true) == 1;
  };
  auto jpeg = [&](const CImageViewer &viewer) {
    SetWebExtension(name, ".jpg");
    return WriteDibAsJpeg(viewer, name, true) == 1 ? kFileTypeJpg : kNoFileType;
  };
  switch (m_dib->biBitCount) {
    case 1:
      if (tryGif()) return kFileTypeGif;
      SetWebExtension(name, ".xbm");
      return WriteDibAsXbm(m_dib, name, true) == 1 ? kFileTypeXbm : kNoFileType;
    case 4:
      if (tryGif()) return kFileTypeGif;
      if (std::unique_ptr<CImageViewer> copy = MakeEightBitCopy(*this)) return jpeg(*copy);
      SetWebExtension(name, ".xbm");
      return WriteDibAsXbmViaMono(*this, name, true) == 1 ? kFileTypeXbm : kNoFileType;
    case 8:
      if (tryGif()) return kFileTypeGif;
      return jpeg(*this);
    case 24:
      return jpeg(*this);
    default:
      return kNoFileType;
  }
}

bool ConvertImageFileForWeb(const char *source, CFileName &out, COLORREF background) {
  CImageReader reader;
  reader.SetName(source);
  reader.SetQuiet(true);
  bool converted = false;
  int32_t code = 0;
  std::unique_ptr<CImageViewer> decoder;
  if (reader.Open() && reader.ReadLength() && reader.DetectFormat(code, &decoder) == 0 && decoder) {
    SavingScreenDc screen;
    decoder->Load(reader, screen.get());
    if (decoder->HasImage() && MakeTempFileName(out, nullptr))
      converted = decoder->SaveForWeb(out, background) != kNoFileType;
  }
  decoder.reset();
  reader.Close();
  return converted;
}
