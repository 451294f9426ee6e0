// The image display window. A change of image goes through PushImage and
// PopImage: the old decoder and source wait aside until the new one is
// shown, and come back when it cannot be. A field reference has one owner at
// a time, handed between the two readers, so a BLOB is released once.
#include "images/show_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/engine/blob_files.h"
#include "foundation/file_name.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/file_name_manager.h"
#include "foundation/file_types.h"
#include "foundation/interface_ids.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/temporary_names.h"
#include "foundation/window_helpers.h"
#include "images/bmp_export.h"
#include "images/image_saving.h"
#include "images/metafile_export.h"
#include "platform/win32/gdi/print/print.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/paint.h"
#include "script/vm/save_bitmap.h"
#include "shell/frames/system_edit.h"

namespace {

constexpr int kOpenImageTitle = 32195, kSaveImageTitle = 31584;
constexpr int kSaveFailedError = 1;
// A file stored into an image field: a typed binary import of the image type.
constexpr uint32_t kImageFieldImportFlags = 32;
constexpr uint16_t kImageFieldBinaryType = 32769;
constexpr uint32_t kShownFileFlags = 1;

// "*" and the first type's extension.
std::string DefaultImagePattern(const std::vector<int> &types) {
  // With no types the pattern is a bare "*", which also keeps front() from being called on an
  // empty vector.
  return std::string("*") + (types.empty() ? "" : GetFileTypeExtension(types.front()));
}

}  // namespace

BEGIN_MESSAGE_MAP(CShowImage, CWnd)
  ON_COMMAND(kOpenImageFileCommand, OnOpenImageFile)
  ON_COMMAND(kSaveImageAsCommand, OnSaveImageAs)
  ON_COMMAND(kEditPasteCommand, OnPasteImage)
END_MESSAGE_MAP()

CShowImage::CShowImage() = default;

// The format code is taken only for a file or resource source. A field source keeps code 0, and
// Redetect passes that to DetectFormat.
CShowImage::CShowImage(bool isField, const ImageSourceDescriptor *source, const CVar *field) {
  m_reader.BindSource(isField, source ? source->name : nullptr, field);
  if (!m_reader.IsFieldSource() && source) m_formatCode = source->format;
}

// Both viewers are destroyed here, while the two readers, which are members, still exist. The file
// name is released from the copy in m_registeredName, so it does not depend on what the reader
// holds by then.
CShowImage::~CShowImage() {
  m_savedViewer.reset();
  UnregisterShownFile();
  m_viewer.reset();
}

// The object can hold an image before or without a window, so nothing is invalidated when there is
// no handle.
void CShowImage::Refresh() {
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

// A resource source counts as ready without being opened; files and fields must open. On success
// the reader stays open for Redetect, and the name is registered if it is a file's. On failure the
// viewer is left as it was, and the message names the source unless the reader is quiet.
int CShowImage::ReopenSource() {
  m_reader.Close();
  const bool ready = m_reader.IsResourceSource() || m_reader.Open();
  if (ready) {
    RegisterShownFile();
    return 1;
  }
  if (!m_reader.Quiet()) ShowErrorMessage(kImageFileMissingError, m_reader.Name(), m_hWnd);
  return 0;
}

int CShowImage::Redetect() {
  m_viewer.reset();
  int32_t code = static_cast<int32_t>(m_formatCode);
  // The order matters: the length is read before it is tested, and an empty source never reaches
  // DetectFormat. The code goes in as the expected format and is stored in m_formatCode only on
  // success, so a failure leaves the earlier code in place.
  const bool found = m_reader.ReadLength() && m_reader.Length() != 0 && m_reader.DetectFormat(code, &m_viewer) == 0;
  if (found) {
    m_formatCode = static_cast<uint32_t>(code);
    return 1;
  }
  m_viewer.reset();
  Refresh();
  // A field without a recognisable image is not reported, unlike a file or resource, which is
  // unless the reader is quiet.
  if (!m_reader.Quiet() && !m_reader.IsFieldSource()) ShowErrorMessage(kImageFormatUnknownError, m_reader.Name(), m_hWnd);
  return 0;
}

SIZE CShowImage::GetImageSize() const {
  return m_viewer ? SIZE{m_viewer->Width(), m_viewer->Height()} : SIZE{0, 0};
}

int CShowImage::InvalidateIfImage() {
  if (!m_viewer || !m_viewer->HasImage()) return 0;
  Refresh();
  return 1;
}

int CShowImage::RealizePaletteFor(HDC dc) {
  return m_viewer && m_viewer->HasImage() ? m_viewer->RealizePaletteIfNeeded(dc) : 0;
}

// Only the size of rect counts: the result is measured from 0, 0 whatever the origin of rect. An
// alignment outside 0, 2 and 3 falls through to the picture's own size at the top left, which is
// also how the -1 of an absent owner is handled.
RECT AlignedImageRect(int alignment, SIZE picture, const RECT &rect) {
  const int w = picture.cx, h = picture.cy;
  const int W = rect.right - rect.left, H = rect.bottom - rect.top;
  int x0 = 0, y0 = 0;
  if (alignment == 2) {
    // Each side is centred on its own, and a side that is too long starts at 0. A 50 x 30 picture
    // in 100 x 100 gets x0 = 25 and y0 = 35.
    if (w < W) x0 = (W - w) / 2;
    if (h < H) y0 = (H - h) / 2;
  }
  RECT dest{x0, y0, x0 + w, y0 + h};
  if (alignment == 0) {
    dest = RECT{0, 0, W, H};
  } else if (alignment == 3 && w > 0 && h > 0) {
    // W / w < H / h without division: the width limits the fit.
    int fw, fh;
    // For 200 x 100 in 100 x 100 the products are 10000 and 20000, so the width limits: fw = 100,
    // fh = 100 * 100 / 200 = 50, and y0 = 25 centres it as 0, 25, 100, 75. The products are 64-bit
    // because two large sides could overflow an int.
    if (static_cast<int64_t>(W) * h < static_cast<int64_t>(H) * w) {
      fw = W;
      fh = static_cast<int>(static_cast<int64_t>(h) * W / w);
    } else {
      fw = static_cast<int>(static_cast<int64_t>(w) * H / h);
      fh = H;
    }
    x0 += (W - fw) / 2;
    y0 += (H - fh) / 2;
    dest = RECT{x0, y0, x0 + fw, y0 + fh};
  }
  return dest;
}

// Works in three steps: the picture's size is adapted to a raster printer if dc is one, the
// destination is placed by the owner's alignment, and the part of it inside rect is returned. The
// viewer receives the whole destination, not the clipped part, so a picture that is cut off keeps
// its scale.
RECT CShowImage::LayoutImage(HDC dc, const RECT &rect) {
  int w = m_viewer ? m_viewer->Width() : 0, h = m_viewer ? m_viewer->Height() : 0;
  if (dc && GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER) {
    if (GetMapMode(dc) == MM_ANISOTROPIC) {
      POINT viewport{0, 0}, window{0, 0};
      GetViewportOrgEx(dc, &viewport);
      GetWindowOrgEx(dc, &window);
      SetViewportOrgEx(dc, window.x, window.y, nullptr);
      // The size is converted as two points and taken as their difference, so the origins drop out
      // and only the scale of the mapping remains. The viewport origin is put back before anything
      // is drawn.
      POINT size[2] = {{0, 0}, {w, h}};
      LPtoDP(dc, size, 2);
      SetViewportOrgEx(dc, viewport.x, viewport.y, nullptr);
      w = size[1].x - size[0].x;
      h = size[1].y - size[0].y;
    }
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // Scaling is needed only when the printer's resolution differs from the screen's; with equal
    // values the size stays as it is.
    if (GetDeviceCaps(dc, LOGPIXELSX) != GetDeviceCaps(screen, LOGPIXELSX)) {
      long double x = 1, y = 1;
      GetDeviceToScreenScale(dc, &x, &y);
      w = static_cast<int>(w * x);
      h = static_cast<int>(h * y);
    }
    DeleteDC(screen);
  }
  IImageProps *props = GetInterfaceAs<IImageProps>(this, IID_IImageProps);
  const int alignment = props ? props->GetImageAlignment() : -1;
  const RECT dest = AlignedImageRect(alignment, SIZE{w, h}, rect);
  if (m_viewer) m_viewer->SetDestRect(dest);
  RECT clip{std::max(dest.left, rect.left), std::max(dest.top, rect.top), std::min(dest.right, rect.right),
            std::min(dest.bottom, rect.bottom)};
  // A destination wholly outside rect would give a right edge before the left one. It is collapsed
  // to an empty rectangle instead.
  if (clip.right < clip.left) clip.right = clip.left;
  if (clip.bottom < clip.top) clip.bottom = clip.top;
  return clip;
}

void CShowImage::PaintImage(HDC dc, const RECT &rect) {
  if (!m_viewer) return;
  RECT clip = LayoutImage(dc, rect);
  // Clip regions are in device units while the layout is in logical ones, so the corners are
  // converted first. SelectClipRgn uses a copy of the region, which is why the handle can be
  // deleted right after it.
  LPtoDP(dc, reinterpret_cast<POINT *>(&clip), 2);
  HRGN region = CreateRectRgnIndirect(&clip);
  SelectClipRgn(dc, region);
  DeleteObject(region);
  // The state is saved after the clip is selected, so RestoreDC undoes what Draw changes but
  // leaves this clip selected in dc.
  const int saved = SaveDC(dc);
  if (GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER) {
    // On a printer the picture is drawn from origin 0, 0, and the viewer's own origin is put back
    // afterwards so that later drawing on the screen still uses it.
    const POINT origin = m_viewer->Origin();
    m_viewer->SetOrigin(0, 0);
    m_viewer->Draw(dc, nullptr);
    m_viewer->SetOrigin(origin.x, origin.y);
  } else {
    m_viewer->Draw(dc, nullptr);
  }
  RestoreDC(dc, saved);
  m_reader.Close();
}

int CShowImage::SaveViewerAs(const char *name) { return m_viewer ? m_viewer->SaveAs(name) : 0; }

bool CShowImage::IsJpegOffered() const { return m_viewer && ::IsJpegOffered(*m_viewer); }

void CShowImage::DeleteViewer() { m_viewer.reset(); }

// At most one name is registered at a time, and a second call does nothing until
// UnregisterShownFile has run. The name is copied because the reader may be bound to another file
// before the release, which must be given the same name.
void CShowImage::RegisterShownFile() {
  if (m_reader.IsFieldSource() || m_reader.IsResourceSource() || m_registeredName[0]) return;
  std::snprintf(m_registeredName, sizeof m_registeredName, "%s", m_reader.Name());
  if (m_registeredName[0]) GetFileNameManager()->Register(m_registeredName, kShownFileFlags);
}

void CShowImage::UnregisterShownFile() {
  if (!m_registeredName[0]) return;
  GetFileNameManager()->Release(m_registeredName);
  m_registeredName[0] = '\0';
}

// Starts a change of image; PopImage must end it. Both source flags are cleared so that the next
// name is opened as a plain file even when the window shows a field. The old name is unregistered
// so that ReopenSource can register the new one.
void CShowImage::PushImage() {
  m_savedViewer.reset();
  m_savedReader.TakeSourceOf(m_reader);
  // The field goes with the saved source; the reader holds it without owning it meanwhile.
  m_savedReader.SetOwnsField(m_reader.OwnsField());
  m_reader.SetOwnsField(false);
  m_savedViewer = std::move(m_viewer);
  m_viewer = std::make_unique<CImageViewer>();
  m_reader.SetSourceFlags(false, false);
  UnregisterShownFile();
}

// With restore false the new viewer stays, but the source flags and the field's ownership come
// back, so a window on a field remains one after a file was loaded. With restore true the reader
// is closed first, then the old source, ownership, registration and viewer return. Either way the
// saved reader gives up ownership, or the field would be released twice.
void CShowImage::PopImage(bool restore) {
  if (!restore) {
    m_savedViewer.reset();
    m_reader.SetSourceFlags(m_savedReader.IsFieldSource(), m_savedReader.IsResourceSource());
    m_reader.SetOwnsField(m_savedReader.OwnsField());
    m_savedReader.SetOwnsField(false);
    RegisterShownFile();
    return;
  }
  m_reader.Close();
  UnregisterShownFile();
  m_reader.TakeSourceOf(m_savedReader);
  m_reader.SetOwnsField(m_savedReader.OwnsField());
  m_savedReader.SetOwnsField(false);
  RegisterShownFile();
  m_viewer = std::move(m_savedViewer);
}

void CShowImage::StoreIntoField(const char *name) {
  std::unique_ptr<IBlobOwner> owner = WorkAreaBlobOwner(m_reader.Field());
  ImportFileToBlobField(*owner, m_reader.Field(), name, kImageFieldImportFlags, kImageFieldBinaryType, true);
}

int CShowImage::LoadImageFile(const char *name) {
  const uint32_t format = m_formatCode;
  PushImage();
  m_reader.SetName(name);
  // ReopenSource and Redetect show their messages here, before PopImage brings back the old name,
  // so the message names the file that failed.
  if (!ReopenSource() || !Redetect()) {
    PopImage(true);
    m_formatCode = format;
    Refresh();
    return 0;
  }
  PopImage(false);
  // The flags are restored by now, so this asks about the original source. The reader is closed
  // before the file is copied into the field, and ReadLength then takes the length from the field
  // instead of the file.
  if (m_reader.IsFieldSource()) {
    m_reader.Close();
    StoreIntoField(name);
    m_reader.ReadLength();
  }
  m_empty = false;
  return 1;
}

// `write` runs while the clipboard is open and returns whether it filled the file. The clipboard
// is closed before the image is loaded, so it is not held during decoding.
template <typename Write>
int CShowImage::LoadClipboardFile(Write write) {
  CFileName file;
  if (!MakeTempFileName(file, nullptr)) return 0;
  int loaded = 0;
  if (OpenClipboard(m_hWnd)) {
    const bool written = write(static_cast<const char *>(file));
    CloseClipboard();
    // The file goes at once, so the image is read from it now rather than
    // at the next paint, which would find nothing.
    if (written && LoadImageFile(file)) loaded = m_viewer->Load(m_reader, nullptr) == 0 ? 1 : 0;
  }
  // The reader must let go of the file first, since Windows does not delete a file that is open
  // without delete sharing.
  m_reader.Close();
  DeleteFileA(file);
  return loaded;
}

// Tries the formats in a fixed order, whatever order they were offered in: DIB, metafile picture,
// bitmap. Only the first one available is tried, with no fallback if it fails. The handles belong
// to the clipboard, so they are unlocked where needed but not freed.
int CShowImage::PasteImage() {
  int loaded = 0;
  if (IsClipboardFormatAvailable(CF_DIB)) {
    loaded = LoadClipboardFile([](const char *file) {
      HANDLE dib = GetClipboardData(CF_DIB);
      return dib && WriteDibAsBmp(static_cast<HGLOBAL>(dib), file) == 1;
    });
  } else if (IsClipboardFormatAvailable(CF_METAFILEPICT)) {
    loaded = LoadClipboardFile([](const char *file) {
      HANDLE handle = GetClipboardData(CF_METAFILEPICT);
      const auto *picture = handle ? static_cast<const METAFILEPICT *>(GlobalLock(static_cast<HGLOBAL>(handle))) : nullptr;
      const bool written = picture && WriteMetafilePictAsWmf(picture, file) == 1;
      if (picture) GlobalUnlock(static_cast<HGLOBAL>(handle));
      return written;
    });
  } else if (IsClipboardFormatAvailable(CF_BITMAP)) {
    loaded = LoadClipboardFile([](const char *file) {
      HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
      HPALETTE palette = IsClipboardFormatAvailable(CF_PALETTE) ? static_cast<HPALETTE>(GetClipboardData(CF_PALETTE)) : nullptr;
      return bitmap && SaveBitmapAsBmp(bitmap, palette, file) == 1;
    });
  }
  if (loaded) Refresh();
  return loaded;
}

int CShowImage::OpenImageFile() {
  std::vector<int> types;
  for (int type = 0; type < kFileTypeCount; ++type)
    if (GetFileTypeCategory(type) == kCategoryImages) types.push_back(type);
  const std::string pattern = DefaultImagePattern(types);
  CFileName chosen;
  char title[256];
  LoadResText(kOpenImageTitle, title, sizeof title);
  if (!FileNameDialogs().ShowFileDialog(chosen, m_reader.IsFieldSource() ? "" : m_reader.Name(), title, pattern.c_str(),
                                        kFileDialogOpen, types.data(), static_cast<int>(types.size())))
    return 0;
  if (m_reader.IsFieldSource()) {
    StoreIntoField(chosen);
  } else {
    m_reader.BindSource(false, chosen, nullptr);
  }
  // RegisterShownFile does nothing while a name is held, so the old name has to go before
  // ReopenSource can register the chosen one.
  UnregisterShownFile();
  ReopenSource();
  Redetect();
  m_empty = false;
  Refresh();
  return 1;
}

void CShowImage::SaveImageAs() {
  std::vector<int> types;
  AddImageSaveTypes(types, IsJpegOffered());
  const std::string pattern = DefaultImagePattern(types);
  CFileName chosen;
  char title[256];
  LoadResText(kSaveImageTitle, title, sizeof title);
  if (!FileNameDialogs().ShowFileDialog(chosen, "", title, pattern.c_str(), kFileDialogSave, types.data(),
                                        static_cast<int>(types.size())))
    return;
  // SaveViewerAs also returns 0 when there is no viewer, so that case raises the same error as a
  // failed write.
  if (SaveViewerAs(chosen) == 0) RaiseErrorText(kSaveFailedError, chosen);
}
