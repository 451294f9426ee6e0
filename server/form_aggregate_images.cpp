// The form's icon and background picture, both named by source texts that
// read only files and the program's own resource library.
#include <cstdint>
#include <string>
#include <vector>

#include "forms/image_source.h"
#include "foundation/resource_library.h"
#include "foundation/runtime_error.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/icon.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "script/vm/color_names.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"
#include "server/image_requests.h"

namespace {

constexpr int kErrorIconUnreadable = 187;
constexpr int kErrorIconResourceMissing = 265;
constexpr int kErrorBackgroundUnreadable = 233;
constexpr size_t kIconDirectoryBytes = 6;
constexpr size_t kIconEntryBytes = 16;
constexpr DWORD kIconFormatVersion = 0x00030000;
// The program's icon in its resource library, every form's until its Icon
// names another.
constexpr UINT kProgramIconId = 1;

uint32_t IconFileWord(const std::vector<uint8_t> &bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

// The whole file, through the file layer that reads the program's names;
// empty when it cannot be read.
std::vector<uint8_t> ReadIconFileBytes(const std::string &path) {
  std::vector<uint8_t> bytes;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  uint8_t block[4096];
  DWORD read = 0;
  while (ReadFile(file, block, sizeof block, &read, nullptr) && read > 0) bytes.insert(bytes.end(), block, block + read);
  CloseHandle(file);
  return bytes;
}

// The first image of an icon file; null when the file holds none.
HICON ReadIconFile(const std::string &path) {
  const std::vector<uint8_t> bytes = ReadIconFileBytes(path);
  if (bytes.size() < kIconDirectoryBytes + kIconEntryBytes || IconFileWord(bytes, 0, 2) != 0 ||
      IconFileWord(bytes, 2, 2) != 1 || IconFileWord(bytes, 4, 2) == 0)
    return nullptr;
  const uint32_t size = IconFileWord(bytes, kIconDirectoryBytes + 8, 4);
  const uint32_t offset = IconFileWord(bytes, kIconDirectoryBytes + 12, 4);
  if (offset > bytes.size() || size > bytes.size() - offset || size == 0) return nullptr;
  std::vector<uint8_t> image(bytes.begin() + offset, bytes.begin() + offset + size);
  return CreateIconFromResourceEx(image.data(), size, TRUE, kIconFormatVersion, 0, 0, 0);
}

}  // namespace

HICON LoadIconFromText(const char *text) {
  const ImageSourceSpec described = ParseImageSource(text);
  if (described.resource) {
    HICON icon = ResourceModule() ? LoadIconA(ResourceModule(), ResourceNameOf(described.name)) : nullptr;
    if (!icon) RaiseErrorText(kErrorIconResourceMissing, described.name.c_str());
    return icon;
  }
  HICON icon = ReadIconFile(described.name);
  if (!icon) RaiseErrorText(kErrorIconUnreadable, described.name.c_str());
  return icon;
}

HICON CFormAg::IconHandle() const {
  if (m_icon) return m_icon;
  return ResourceModule() ? LoadIconA(ResourceModule(), MAKEINTRESOURCEA(kProgramIconId)) : nullptr;
}

const char *CFormAg::Icon(const char *value, int set) {
  if (!set) return m_iconText.c_str();
  CheckClosedForChange();
  const std::string text = value ? value : "";
  // An empty text takes the program's default icon.
  HICON icon = text.empty() ? nullptr : LoadIconFromText(text.c_str());
  const HICON previous = m_iconOwned ? m_icon : nullptr;
  m_icon = icon;
  // Resource icons are shared while they live; only a file's is the form's.
  m_iconOwned = icon && !ParseImageSource(text.c_str()).resource;
  m_iconText = text;
  // A designed form's window shows the new icon at once; the old one goes
  // only once its class no longer names it.
  if (m_owner.HasWindow()) ShowNewIcon();
  if (previous) DestroyIcon(previous);
  return m_iconText.c_str();
}

void CFormAg::ShowNewIcon() {
  HWND window = m_owner.m_hWnd;
  ::SetClassLongPtrA(window, GCLP_HICON, reinterpret_cast<LONG_PTR>(IconHandle()));
  if (!::IsWindowVisible(window)) return;
  HWND focus = ::GetFocus();
  const bool heldFocus = focus && (focus == window || ::IsChild(window, focus));
  ::ShowWindow(window, SW_HIDE);
  ::ShowWindow(window, SW_SHOWNA);
  if (heldFocus) ::SetFocus(focus);
}

const char *CFormAg::Background(const char *value, int set) {
  if (!set) return m_background.c_str();
  const std::string text = value ? value : "";
  HBITMAP bitmap = nullptr;
  if (!text.empty()) {
    bitmap = ReadImageSourceBitmap(ParseImageSource(text.c_str()));
    if (!bitmap) {
      RaiseErrorText(kErrorBackgroundUnreadable, text.c_str());
      return m_background.c_str();
    }
  }
  if (m_backgroundBitmap) DeleteObject(m_backgroundBitmap);
  m_backgroundBitmap = bitmap;
  m_background = text;
  DeleteBackgroundBitmap();
  if (m_owner.HasWindow()) ::InvalidateRect(m_owner.SurfaceWindow(), nullptr, TRUE);
  return m_background.c_str();
}

void CFormAg::RenderHtmlImage(int32_t) {
  MakeFormDirectoryCurrent();
  COLORREF foreground = 0, background = 0;
  ParseColorText(m_owner.Color(nullptr, 0), &foreground, &background);
  StreamImageToClient(m_background.c_str(), background);
}
