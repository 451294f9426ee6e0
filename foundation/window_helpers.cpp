// The window helpers over the window and drawing layers.
#include "foundation/window_helpers.h"

#include <algorithm>
#include <string>

#include "foundation/default_fonts.h"
#include "foundation/error_presenter.h"
#include "foundation/file_association.h"
#include "foundation/frame_window_handles.h"
#include "foundation/html_writer.h"
#include "foundation/interface_ids.h"
#include "foundation/message_format.h"
#include "foundation/runtime_host.h"
#include "foundation/setting_keys.h"
#include "foundation/settings_store.h"
#include "foundation/startup_switches.h"
#include "foundation/text_helpers.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/window_hooks.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/comdlg/file_title.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/version.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/win_help.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"

namespace {

constexpr UINT kRangeText = 31610;
constexpr DWORD kMaskedBrushRop = 0x00E20746;  // where the source is white: the brush; else the destination

// LineTo stops short of its end point, so a line from (0,0) to (5,0) paints x 0 to 4 and leaves
// the pixel at the end point alone. The pen is made for each call and must leave the device before
// it is deleted.
void Line(HDC device, POINT from, POINT to, int colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
  HGDIOBJ previous = SelectObject(device, pen);
  MoveToEx(device, from.x, from.y, nullptr);
  LineTo(device, to.x, to.y);
  SelectObject(device, previous);
  DeleteObject(pen);
}

using FreeResourcesFunction = int (*)(UINT);

}  // namespace

// SetCursor hands back the cursor it replaces, so one call both shows the wait cursor and fills
// the field the destructor restores from. The wait cursor is a shared system one, so nothing here
// destroys it.
CHourGlass::CHourGlass() : m_hPreviousCursor(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) { ShowCursor(TRUE); }

CHourGlass::~CHourGlass() {
  if (!m_hPreviousCursor) return;
  ShowCursor(FALSE);
  SetCursor(m_hPreviousCursor);
}

uint32_t GetDeviceColorCount(HDC device) {
  // A 4-bit device gives 16 and a 24-bit one 16777216. At 32 bits the remainder is 0 and the
  // answer is 1; without the remainder the shift would be as wide as the type, which C++ leaves
  // undefined.
  int bits = GetDeviceCaps(device, PLANES) * GetDeviceCaps(device, BITSPIXEL);
  return 1u << (static_cast<unsigned>(bits) % 32u);
}

DWORD GetPlatformId() {
  OSVERSIONINFOA version{};
  // GetVersionExA reads this size to learn which structure it was given, and fails when it is not
  // set.
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  return version.dwPlatformId;
}

bool IsNewShellAvailable() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  // NT 3.51 gives false and NT 4 true; Windows 95 is another platform and passes whatever its
  // version. If the query fails, the zeroed structure does not read as NT and the answer is true.
  return !(version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion < 4);
}

int GetFreeSystemResourcesPercent(UINT kind) {
  static const FreeResourcesFunction function = reinterpret_cast<FreeResourcesFunction>(
      GetProcAddress(GetModuleHandleA(nullptr), "GetFreeSystemResources"));
  // The function pointer is null when the program's module has no such export, so it is tested
  // before the call below.
  if (GetPlatformId() != VER_PLATFORM_WIN32_WINDOWS || !function) return 100;
  return function(kind);
}

void GetDeviceToScreenScale(HDC device, long double *x, long double *y) {
  // The screen's device context is only borrowed and goes back below. A 600 dpi printer against a
  // 96 dpi screen gives 6.25; the cast comes before the division so that the fraction is kept.
  HDC screen = GetDC(nullptr);
  *x = static_cast<long double>(GetDeviceCaps(device, LOGPIXELSX)) / GetDeviceCaps(screen, LOGPIXELSX);
  *y = static_cast<long double>(GetDeviceCaps(device, LOGPIXELSY)) / GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
}

void DrawTransparentBitmap(HDC device, HBITMAP bitmap, COLORREF background, COLORREF transparent, int x, int y,
                           int width, int height, int sourceX, int sourceY, bool hatched) {
  HDC source = CreateCompatibleDC(device);
  HDC mask = CreateCompatibleDC(device);
  HDC work = CreateCompatibleDC(device);
  // A bitmap can be selected into only one device context at a time, so the caller must not have
  // this one selected elsewhere.
  HGDIOBJ oldSource = SelectObject(source, bitmap);
  HBITMAP maskBitmap = CreateBitmap(width, height, 1, 1, nullptr);
  HGDIOBJ oldMask = SelectObject(mask, maskBitmap);
  // The mask: white where the source has the transparent colour.
  SetBkColor(source, transparent);
  // Copying colour to monochrome turns pixels equal to the source's background colour white and
  // all others black, which is why that colour is set first.
  BitBlt(mask, 0, 0, width, height, source, sourceX, sourceY, SRCCOPY);
  // This is made from the device and not from the work context, because a new memory context holds
  // a monochrome bitmap and would give a monochrome copy.
  HBITMAP workBitmap = CreateCompatibleBitmap(device, width, height);
  HGDIOBJ oldWork = SelectObject(work, workBitmap);
  BitBlt(work, 0, 0, width, height, source, sourceX, sourceY, SRCCOPY);
  // Copying monochrome to colour paints black bits in the text colour and white bits in the
  // background colour. With these two the mask arrives as pure black and white, which the masked
  // copy needs.
  SetTextColor(work, RGB(0, 0, 0));
  SetBkColor(work, RGB(255, 255, 255));
  HBRUSH fill = CreateSolidBrush(background);
  HGDIOBJ oldBrush = SelectObject(work, fill);
  // The work bitmap already holds the picture, so black mask pixels keep it and white ones take
  // the fill brush. For a row red, transparent, blue the mask is black, white, black and the
  // result red, background, blue.
  BitBlt(work, 0, 0, width, height, mask, 0, 0, kMaskedBrushRop);
  if (hatched) {
    // The hatching on the background colour as a brush of its own, so that
    // the mask still reads black and white.
    HDC pattern = CreateCompatibleDC(device);
    HBITMAP patternBitmap = CreateCompatibleBitmap(device, 8, 8);
    HGDIOBJ oldPattern = SelectObject(pattern, patternBitmap);
    HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, GetSysColor(COLOR_BTNTEXT));
    // The gaps between the hatch lines are painted in this colour, so the 8 by 8 tile is fully
    // covered.
    SetBkColor(pattern, background);
    HGDIOBJ oldHatch = SelectObject(pattern, hatch);
    PatBlt(pattern, 0, 0, 8, 8, PATCOPY);
    // The hatch and then the tile leave the pattern context before the tile is turned into a
    // brush.
    SelectObject(pattern, oldHatch);
    SelectObject(pattern, oldPattern);
    HBRUSH hatchedBrush = CreatePatternBrush(patternBitmap);
    // The second masked copy repaints just the white mask pixels, replacing the plain fill with
    // hatching; the picture's own pixels stay as they are.
    SelectObject(work, hatchedBrush);
    BitBlt(work, 0, 0, width, height, mask, 0, 0, kMaskedBrushRop);
    // A selected brush cannot be deleted, so the fill brush goes back in before the hatched one is
    // deleted.
    SelectObject(work, fill);
    DeleteObject(hatchedBrush);
    DeleteObject(hatch);
    DeleteObject(patternBitmap);
    DeleteDC(pattern);
  }
  // The device is touched only here, with the finished picture, so no intermediate step shows on
  // it.
  BitBlt(device, x, y, width, height, work, 0, 0, SRCCOPY);
  SelectObject(work, oldBrush);
  SelectObject(work, oldWork);
  SelectObject(mask, oldMask);
  SelectObject(source, oldSource);
  DeleteObject(fill);
  DeleteObject(workBitmap);
  DeleteObject(maskBitmap);
  DeleteDC(work);
  DeleteDC(mask);
  DeleteDC(source);
}

void DrawDitherRect(HDC device, const RECT &rect) {
  HBRUSH brush;
  HBITMAP pattern = nullptr;
  if (GetFormDesignerInternalSS()) {
    brush = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  } else {
    // Each row of a monochrome bitmap fills a whole WORD, whose low byte comes first and holds the
    // eight pixels. 0xAA sets x 0, 2, 4 and 6, 0x55 sets the odd ones, and every second row is
    // empty, so 16 of 64 pixels are set.
    static const WORD kRows[8] = {0xAA, 0x00, 0x55, 0x00, 0xAA, 0x00, 0x55, 0x00};
    pattern = CreateBitmap(8, 8, 1, 1, kRows);
    brush = CreatePatternBrush(pattern);
  }
  // A monochrome pattern's set bits take the background colour, its clear
  // bits the text colour.
  COLORREF oldText = SetTextColor(device, GetSysColor(COLOR_BTNFACE));
  COLORREF oldBack = SetBkColor(device, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ oldBrush = SelectObject(device, brush);
  PatBlt(device, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATCOPY);
  SelectObject(device, oldBrush);
  SetTextColor(device, oldText);
  SetBkColor(device, oldBack);
  DeleteObject(brush);
  if (pattern) DeleteObject(pattern);
}

void DrawHighlightLine(HDC device, POINT from, POINT to) { Line(device, from, to, COLOR_BTNHIGHLIGHT); }
void DrawShadowLine(HDC device, POINT from, POINT to) { Line(device, from, to, COLOR_BTNSHADOW); }
void DrawHighlightLine(HDC device, int x1, int y1, int x2, int y2) { DrawHighlightLine(device, {x1, y1}, {x2, y2}); }
void DrawShadowLine(HDC device, int x1, int y1, int x2, int y2) { DrawShadowLine(device, {x1, y1}, {x2, y2}); }

bool CheckIntegerRange(int32_t minimum, int32_t maximum, int32_t value, bool report, HWND owner) {
  if (value >= minimum && value <= maximum) return true;
  if (report) OrvikMessageBox(owner, FormatResourceText(kRangeText, minimum, maximum), "", MB_OK | MB_ICONEXCLAMATION, "", 0);
  return false;
}

CWnd *GetFocusedFormControl() {
  // GetParent also returns the owner of a popup window, so the walk can pass from a popup to the
  // window that owns it. Windows without a permanent object are stepped over.
  for (HWND window = GetFocus(); window; window = GetParent(window)) {
    CWnd *object = CWnd::FromHandlePermanent(window);
    if (object && object->GetInterface(IID_COrvikPanelObject)) return object;
  }
  return nullptr;
}

void FireBlurAfterKillFocus(CWnd &window) {
  // The default processing comes first, so the script's handler runs after the window has dealt
  // with losing the focus.
  window.Default();
  ISupports *object = window.GetPropertyBag();
  if (object && AfxWindowObjectHooks().fireBlur) AfxWindowObjectHooks().fireBlur(object);
}

void CenterWindowOnFrame(HWND dialog) {
  RECT around;
  int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  HWND frame = GetFrameWindow();
  if (frame && IsWindow(frame))
    GetWindowRect(frame, &around);
  else
    around = RECT{0, 0, screenWidth - 2, screenHeight - 2};
  RECT box;
  GetWindowRect(dialog, &box);
  int width = box.right - box.left, height = box.bottom - box.top;
  // With a frame from x 700 to 1000 and a dialog 400 wide, x is 700 + (300 - 400) / 2 = 650. On a
  // screen 1024 wide the right edge would be 1050, so x becomes 624.
  int x = around.left + (around.right - around.left - width) / 2;
  int y = around.top + (around.bottom - around.top - height) / 2;
  if (x + width > screenWidth) x = screenWidth - width;
  if (y + height > screenHeight) y = screenHeight - height;
  // This comes last so that a dialog larger than the screen keeps its top left corner visible:
  // 2000 wide on 1024 gives -976, then 0.
  x = std::max(x, 0);
  y = std::max(y, 0);
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SaveDesktopState(bool scriptPadOpen, bool navigatorOpen) {
  // A server agent keeps no desktop: its settings file is the application's.
  if (!IsServerAgent()) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (HWND frame = GetFrameWindow(); frame && GetWindowPlacement(frame, &placement)) {
      WriteIntSetting("Desktop", "Maximized", placement.showCmd == SW_SHOWMAXIMIZED);
      // The normal position is the restored one, so a maximized frame still saves the size it
      // returns to.
      const RECT &normal = placement.rcNormalPosition;
      WriteRectSetting("Desktop", "Position", normal.left, normal.top, normal.right, normal.bottom);
    }
    WriteIntSetting("ScriptPad", "Open", scriptPadOpen);
    WriteIntSetting("VelmoraExplorer", "Open", navigatorOpen);
  }
  // This stands outside the test above, so redrawing is turned on again for a server agent too.
  if (HWND client = GetFrameClientWindow()) SendMessageA(client, WM_SETREDRAW, TRUE, 0);
}

void HelpForDialog(CDialog &dialog) {
  if (const DWORD topic = dialog.GetHelpId()) RuntimeHost().ShowHelp(HELP_CONTEXT, topic);
}

HFONT GetStandardDialogFont() { return GetDefaultFont(kDefaultFontDialog); }

HFONT GetDefaultItalicFont() { return GetDefaultFont(kDefaultFontItalic); }

void ApplyDialogFontToChildren(HWND dialog) {
  const WPARAM font = reinterpret_cast<WPARAM>(GetStandardDialogFont());
  SendMessageA(dialog, WM_SETFONT, font, 0);
  // The walk covers direct children only; a child's own children are not reached. Windows do not
  // take ownership of a font set this way, so the shared font must outlive them.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    SendMessageA(child, WM_SETFONT, font, 0);
}

const char *FormatDocumentTitle(const char *applicationTitle, const char *fileName) {
  // The returned text lives in this one string, so the application title must not point at an
  // earlier result: it would be overwritten before it is appended.
  static std::string title;
  char fileTitle[MAX_PATH];
  // Zero means success. A negative answer for an invalid name and a positive one for a buffer too
  // small both lead to the fallback below.
  if (GetFileTitleA(fileName, fileTitle, sizeof fileTitle) == 0) {
    title = fileTitle;
  } else {
    title = TrimBlanks(fileName ? fileName : "");
    // Separators are searched for along with the dot, so a dot in a folder name is not taken for
    // an extension: in "A.B\C" the last match is the backslash and nothing is cut.
    const size_t dot = title.find_last_of(".\\/:");
    if (dot != std::string::npos && title[dot] == '.' && IsRegisteredExtension(title.c_str())) title.erase(dot);
  }
  title += " - ";
  title += applicationTitle;
  return title.c_str();
}

void InstallModalDialogRefusal() {
  // The writer is asked for at each check and not kept here, so one set after this call is the one
  // that counts.
  SetModalRefusal([] { return GetHtmlWriter().IsServingRequest(); });
}
