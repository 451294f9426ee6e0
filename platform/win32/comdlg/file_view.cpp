// The file view and the file dialog's tool bar.
#include "platform/win32/comdlg/file_view.h"

#include "platform/win32/comctl/image_list.h"
#include "platform/win32/comctl/list_view.h"
#include "platform/win32/comctl/toolbar.h"
#include "platform/win32/comdlg/common_dialog_ids.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// The file view is a plain container window whose procedure keeps one child list at the size of
// its client area, hands the focus down to it and sends its notifications up to the dialog.
// CreateFileView builds the pair from the outside in: class, view, list, then the list's font and
// pictures. No handle is stored anywhere; the list is found again by its control id. The tool bar
// is built separately and shares only the dialog parent. Both kinds of picture are drawn with GDI
// calls at run time, so no bitmap resource is needed.
constexpr int kFileViewListId = 1;

LRESULT CALLBACK FileViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // The list is made after the view, so a size message that comes before it finds no child and
      // changes nothing; CreateFileView gives the list its first size itself.
      if (HWND list = FileViewList(hwnd)) MoveWindow(list, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (HWND list = FileViewList(hwnd)) SetFocus(list);
      return 0;
    case WM_NOTIFY:
    case WM_COMMAND:
      // The dialog answers for the list, as if the list were its own.
      return SendMessageA(GetParent(hwnd), message, wParam, lParam);
    // Claims the background as erased. The list covers the whole client area, so filling it first
    // would only flicker.
    case WM_ERASEBKGND: return TRUE;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// Runs on every CreateFileView; the lookup keeps a second view from registering the class again.
void RegisterFileViewClass() {
  WNDCLASSA existing;
  if (GetClassInfoA(nullptr, WC_FILEVIEWA, &existing)) return;
  WNDCLASSA cls{};
  cls.style = CS_GLOBALCLASS;
  cls.lpfnWndProc = FileViewProc;
  cls.lpszClassName = WC_FILEVIEWA;
  RegisterClassA(&cls);
}

// The up-one-folder picture, 16 x 15: a folder with an arrow pointing up
// out of it, on the button face (the bar draws the face colour as is).
HBITMAP UpOneLevelPicture() {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC because a new memory DC holds a monochrome bitmap, and a bitmap
  // compatible with that would lose the colours.
  HBITMAP picture = CreateCompatibleBitmap(screen, 16, 15);
  ReleaseDC(nullptr, screen);
  HGDIOBJ previous = SelectObject(dc, picture);
  RECT all{0, 0, 16, 15};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  HBRUSH folder = CreateSolidBrush(RGB(255, 255, 0));
  RECT body{1, 6, 12, 14};
  FillRect(dc, &body, folder);
  DeleteObject(folder);
  FrameRect(dc, &body, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The tip is at (10, 0), the head spans x 6 to 14 at y 4, and the shaft runs down to y 9, which
  // overlaps the folder body that starts at y 6.
  const POINT arrow[] = {{10, 0}, {14, 4}, {11, 4}, {11, 9}, {9, 9}, {9, 4}, {6, 4}};
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Polygon(dc, arrow, 7);
  SelectObject(dc, oldBrush);
  // The bitmap leaves the DC before the DC is deleted; the caller then owns it and must delete it.
  SelectObject(dc, previous);
  DeleteDC(dc);
  return picture;
}

// The file list's two pictures, 16 x 16 on the mask colour: a folder and a
// page.
constexpr COLORREF kFileViewMask = RGB(128, 0, 128);

HIMAGELIST FileViewPictures() {
  HIMAGELIST pictures = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 0);
  if (!pictures) return nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP strip = CreateCompatibleBitmap(screen, 32, 16);
  ReleaseDC(nullptr, screen);
  HGDIOBJ previous = SelectObject(dc, strip);
  RECT all{0, 0, 32, 16};
  HBRUSH mask = CreateSolidBrush(kFileViewMask);
  FillRect(dc, &all, mask);
  DeleteObject(mask);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  HBRUSH yellow = CreateSolidBrush(RGB(255, 224, 96));
  // The folder lies in the first 16 pixels of the strip and becomes image 0. The page, at x 19 to
  // 29, lies in the second 16 and becomes image 1.
  RECT tab{1, 2, 7, 5}, body{1, 4, 15, 14};
  FillRect(dc, &tab, yellow);
  FrameRect(dc, &tab, black);
  FillRect(dc, &body, yellow);
  FrameRect(dc, &body, black);
  DeleteObject(yellow);
  RECT page{19, 1, 29, 15};
  FillRect(dc, &page, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FrameRect(dc, &page, black);
  // Five grey text lines, one pixel high, at y 4, 6, 8, 10 and 12.
  for (int y = 4; y < 13; y += 2) {
    RECT line{21, y, 27, y + 1};
    FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  }
  // A bitmap can be selected into only one DC at a time, so the strip is released before the image
  // list reads it.
  SelectObject(dc, previous);
  DeleteDC(dc);
  // Pixels of exactly the mask colour turn transparent, so no drawing above may use that colour.
  // The image list copies the pixels, which lets the strip be deleted next.
  ImageList_AddMasked(pictures, strip, kFileViewMask);
  DeleteObject(strip);
  return pictures;
}

}  // namespace

HWND CreateFileView(HWND dialog, int id, const RECT &rect) {
  RegisterFileViewClass();
  HWND view = CreateWindowExA(0, WC_FILEVIEWA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN, rect.left,
                              rect.top, rect.right - rect.left, rect.bottom - rect.top, dialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (!view) return nullptr;
  // The list starts at the view's own origin, so only the width and height of the rectangle apply
  // here, not its position.
  HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_LIST | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0,
                              0, rect.right - rect.left, rect.bottom - rect.top, view,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFileViewListId)), nullptr, nullptr);
  // The caller gets a view with a list in it or null, never an empty view.
  if (!list) {
    DestroyWindow(view);
    return nullptr;
  }
  // A child window does not inherit its parent's font, so the dialog's is passed on.
  SendMessageA(list, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), FALSE);
  // The list owns its pictures and destroys them with itself.
  SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(FileViewPictures()));
  return view;
}

HWND FileViewList(HWND view) { return view ? GetDlgItem(view, kFileViewListId) : nullptr; }

// The CCS_ styles keep the bar at the given rectangle; a tool bar otherwise moves itself to an
// edge of its parent and takes the full width.
HWND CreateFileDialogToolbar(HWND dialog, int id, const RECT &rect) {
  HWND bar = CreateWindowExA(0, TOOLBARCLASSNAME, "",
                             WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER,
                             rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, dialog,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (!bar) return nullptr;
  // Must come before any bitmap or button is added, since it tells the bar which TBBUTTON layout
  // the caller uses.
  SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  HBITMAP picture = UpOneLevelPicture();
  // With a null instance the second field is read as a bitmap handle, not as a resource id.
  TBADDBITMAP source{nullptr, reinterpret_cast<UINT_PTR>(picture)};
  const LRESULT first = SendMessageA(bar, TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&source));
  DeleteObject(picture);  // the bar keeps its own copy
  TBBUTTON up{};
  // TB_ADDBITMAP answers the index of the first picture it added, which is what the button refers
  // to.
  up.iBitmap = static_cast<int>(first);
  up.idCommand = kFileDialogUpOneLevel;
  up.fsState = TBSTATE_ENABLED;
  up.fsStyle = TBSTYLE_BUTTON;
  SendMessageA(bar, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&up));
  return bar;
}
