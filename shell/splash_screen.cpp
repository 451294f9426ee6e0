// The splash screen: the picture of the resource library, read by the image
// readers, with its line of text, shown while the program starts.
#include "shell/splash_screen.h"

#include <memory>
#include <string>

#include "foundation/image_formats.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "images/image_reader.h"
#include "images/image_viewer.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/message_map.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"

namespace {

// The string ids of the bottom line, ended by 0.
constexpr UINT kSplashLines[] = {31201, 0};
constexpr UINT kSplashFontFace = 31221;
constexpr COLORREF kSplashTextColour = 0xE0E0E0;
constexpr int kSplashTextHeight = 10;
constexpr int kSplashTextLeft = 5;
constexpr int kSplashTextRise = 15;
constexpr int kSplashDialogTop = 5;
// The widest and tallest bitmap the drawing layer makes.
constexpr LONG kLargestBitmapSide = 16384;

}  // namespace

BEGIN_MESSAGE_MAP(CSplashScreen, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CSplashScreen::~CSplashScreen() {
  if (m_hWnd) DestroyWindow();
  if (m_image) ::DeleteObject(m_image);
}

uint64_t CSplashScreen::ColourCount(int planes, int bitsPerPixel) {
  const int64_t power = static_cast<int64_t>(planes) * bitsPerPixel;
  if (power <= 0) return 1;
  return power >= 64 ? UINT64_MAX : uint64_t{1} << power;
}

int CSplashScreen::BitmapIdFor(bool inDialog, uint64_t colourCount) {
  // A 256-colour display takes the 256-colour picture.
  const bool manyColours = colourCount > 256;
  if (inDialog) return manyColours ? 811 : 810;
  return manyColours ? 801 : 800;
}

BOOL CSplashScreen::Create(bool inDialog, CWnd *dialog) {
  HDC screen = ::GetDC(nullptr);
  const uint64_t colours = ColourCount(::GetDeviceCaps(screen, PLANES), ::GetDeviceCaps(screen, BITSPIXEL));
  const std::string name = "#" + std::to_string(BitmapIdFor(inDialog, colours));
  // Read by the image readers, as every other picture of the program is.
  // It becomes a screen bitmap only when the window is first painted: a run
  // whose windows nobody shows never pays for the conversion.
  CImageReader reader;
  reader.SetResource(ResourceModule(), name.c_str());
  std::unique_ptr<CImageViewer> picture;
  const bool read = MakeImageViewer(kImageBitmapResource, reader, picture) == 0 && picture->Load(reader, screen) == 0;
  ::ReleaseDC(nullptr, screen);
  const BITMAPINFOHEADER *dib = read ? picture->Dib() : nullptr;
  // The sizes a screen bitmap can be made in.
  if (!dib || dib->biWidth <= 0 || dib->biHeight <= 0 || dib->biWidth > kLargestBitmapSide ||
      dib->biHeight > kLargestBitmapSide)
    return FALSE;
  m_imageWidth = dib->biWidth;
  m_imageHeight = dib->biHeight;
  m_picture = std::move(picture);
  for (const UINT *id = kSplashLines; *id; ++id) ++m_lineCount;

  int areaWidth, left, top;
  if (inDialog && dialog) {
    RECT client;
    ::GetClientRect(dialog->GetSafeHwnd(), &client);
    areaWidth = client.right - client.left;
    top = kSplashDialogTop;
  } else {
    areaWidth = ::GetSystemMetrics(SM_CXSCREEN);
    top = (::GetSystemMetrics(SM_CYSCREEN) - m_imageHeight) / 2;
  }
  left = (areaWidth - m_imageWidth) / 2;
  const DWORD style = inDialog ? WS_CHILD | WS_VISIBLE : WS_POPUP;
  const char *windowClass = AfxRegisterWndClass(0, ::LoadCursorA(nullptr, IDC_ARROW));
  if (!CreateEx(0, windowClass, "", style, left, top, m_imageWidth + 1, m_imageHeight + 1,
                inDialog && dialog ? dialog->GetSafeHwnd() : nullptr, nullptr))
    return FALSE;
  ShowWindow(SW_SHOW);
  ::UpdateWindow(m_hWnd);
  return TRUE;
}

void CSplashScreen::DrawBitmap(HDC dc) {
  if (m_picture) {
    HDC screen = ::GetDC(nullptr);
    m_image = DibToCompatibleBitmap(screen, m_picture->Dib(), m_picture->Palette());
    ::ReleaseDC(nullptr, screen);
    m_picture.reset();
  }
  if (!m_image) return;
  HDC source = ::CreateCompatibleDC(dc);
  HGDIOBJ previous = ::SelectObject(source, m_image);
  ::BitBlt(dc, 0, 0, m_imageWidth, m_imageHeight, source, 0, 0, SRCCOPY);
  ::SelectObject(source, previous);
  ::DeleteDC(source);
}

void CSplashScreen::DrawText(CDC *dc) {
  if (!m_fontsReady) {
    char face[64] = "";
    LoadResText(kSplashFontFace, face, sizeof face);
    m_textFont.Attach(::CreateFont(kSplashTextHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, face));
    m_fontsReady = true;
  }
  const int mode = ::SetBkMode(*dc, TRANSPARENT);
  const COLORREF colour = ::SetTextColor(*dc, kSplashTextColour);
  HGDIOBJ previous = ::SelectObject(*dc, m_textFont.GetSafeHandle());
  for (uint16_t i = 0; i < m_lineCount; ++i) {
    char text[256] = "";
    LoadResText(kSplashLines[i], text, sizeof text);
    RECT box{kSplashTextLeft, m_imageHeight - kSplashTextRise, m_imageWidth, m_imageHeight};
    ::DrawText(*dc, text, -1, &box, DT_LEFT | DT_NOPREFIX);
  }
  ::SelectObject(*dc, previous);
  ::SetTextColor(*dc, colour);
  ::SetBkMode(*dc, mode);
}

void CSplashScreen::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  DrawBitmap(dc);
  CDC wrapper;
  wrapper.Attach(dc);
  DrawText(&wrapper);
  wrapper.Detach();
  ::EndPaint(m_hWnd, &paint);
}
