// The tool bar's buttons, images, layout, drawing and mouse. Its state lives
// in a record made at WM_NCCREATE and freed at WM_NCDESTROY, found through
// the window's extra bytes.
#include "platform/win32/comctl/toolbar.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/tooltip.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/kernel/resource.h"

namespace {

// Runs a bar of push, check and check-group buttons whose pictures come from bitmap strips
// numbered as one sequence. LayOutToolbar derives rectangles and row count from the buttons, and
// painting and hit tests read them. State changes from mouse and messages pass through
// SetToolbarState, which decides between repainting one button and a new layout. A press is
// tracked by the pressed index and mouse capture until release, when WM_COMMAND goes to the notify
// window. Tooltip tools are matched to buttons by command ID, so both must change together.
struct ToolbarImages {
  HBITMAP bitmap;  // the bar's own copy
  int first;       // index of its first image
  int count;
  HINSTANCE hInst;  // where it came from, for TB_REPLACEBITMAP
  UINT_PTR nID;
};

// LayOutToolbar gives rects the same length as buttons, so it has to run after buttons are added
// or removed and before the rectangles are used.
struct ToolbarState {
  std::vector<TBBUTTON> buttons;
  std::vector<RECT> rects;  // per button, in client coordinates (empty for hidden ones)
  std::vector<ToolbarImages> images;
  // Sum of the strips' counts, and so the first index of the next strip added.
  int imageCount = 0;
  SIZE imageSize{kToolbarDefaultImageWidth, kToolbarDefaultImageHeight};
  SIZE buttonSize{kToolbarDefaultImageWidth + 8, kToolbarDefaultImageHeight + 7};
  // Set by TB_SETPARENT; null means the real parent receives the notifications.
  HWND notify = nullptr;
  HWND tips = nullptr;
  // True for a tooltip the bar created itself and must destroy; one handed in through
  // TB_SETTOOLTIPS stays the caller's.
  bool ownsTips = false;
  int pressed = -1;  // the button held down by the mouse
  int rows = 1;
};

ToolbarState *ToolbarStateOf(HWND hwnd) { return reinterpret_cast<ToolbarState *>(GetWindowLongPtrA(hwnd, 0)); }

bool IsToolbarSeparator(const TBBUTTON &b) { return (b.fsStyle & TBSTYLE_SEP) != 0; }

// Separators are passed over, so one that carries the same ID as a button cannot be found in its
// place. The first match wins; -1 means none.
int ToolbarIndexOf(const ToolbarState &bar, WPARAM id) {
  for (size_t i = 0; i < bar.buttons.size(); ++i)
    if (bar.buttons[i].idCommand == int(id) && !IsToolbarSeparator(bar.buttons[i])) return int(i);
  return -1;
}

// Places the buttons in rows: a button that would pass the right edge of a
// wrapable bar, or that follows one with TBSTATE_WRAP, starts a new row.
void LayOutToolbar(HWND hwnd, ToolbarState &bar) {
  RECT client;
  GetClientRect(hwnd, &client);
  const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
  const bool wrapable = (style & TBSTYLE_WRAPABLE) != 0;
  const int top = (style & CCS_NODIVIDER) ? 0 : kToolbarTopMargin;
  int x = 0, y = top;
  // Clears every rectangle first, so the hidden buttons skipped below end up empty.
  bar.rects.assign(bar.buttons.size(), RECT{0, 0, 0, 0});
  bar.rows = bar.buttons.empty() ? 0 : 1;
  bool wrapNext = false;
  for (size_t i = 0; i < bar.buttons.size(); ++i) {
    const TBBUTTON &b = bar.buttons[i];
    if (b.fsState & TBSTATE_HIDDEN) continue;
    // A separator has no picture; its iBitmap is read as a width in pixels, with the default for 0
    // or less.
    const int width = IsToolbarSeparator(b) ? (b.iBitmap > 0 ? b.iBitmap : kToolbarSeparatorWidth) : bar.buttonSize.cx;
    // With buttons 24 wide and a client width of 60, the third would end at 72 and so starts row
    // two. The x > 0 test lets a button wider than the bar stay on its row instead of leaving an
    // empty one above it.
    if (x > 0 && (wrapNext || (wrapable && x + width > client.right))) {
      x = 0;
      y += bar.buttonSize.cy;
      ++bar.rows;
    }
    bar.rects[i] = RECT{x, y, x + width, y + bar.buttonSize.cy};
    x += width;
    // Takes effect on the next visible button. A hidden button is skipped before this line, so its
    // own wrap flag does nothing.
    wrapNext = (b.fsState & TBSTATE_WRAP) != 0;
  }
  // The tooltip keeps its own copy of the rectangles, so each layout sends them again. A tool is
  // found by window and ID, so it must have been added beforehand.
  if (bar.tips)
    for (size_t i = 0; i < bar.buttons.size(); ++i) {
      if (IsToolbarSeparator(bar.buttons[i])) continue;
      TOOLINFOA tool{sizeof(TOOLINFOA), 0, hwnd, UINT_PTR(bar.buttons[i].idCommand), bar.rects[i], nullptr, nullptr, 0};
      SendMessageA(bar.tips, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// Adds the tool with an empty rectangle, so a layout has to follow. The text is a callback: the
// tooltip asks for it when needed, and the WM_NOTIFY case passes the question on.
void AddToolbarTip(const ToolbarState &bar, HWND hwnd, const TBBUTTON &b) {
  if (!bar.tips || IsToolbarSeparator(b)) return;
  TOOLINFOA tool{sizeof(TOOLINFOA), 0, hwnd, UINT_PTR(b.idCommand), RECT{0, 0, 0, 0}, nullptr, LPSTR_TEXTCALLBACKA, 0};
  SendMessageA(bar.tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

// Call it while the button still has the ID it was added under, because that ID names the tool.
void RemoveToolbarTip(const ToolbarState &bar, HWND hwnd, const TBBUTTON &b) {
  if (!bar.tips || IsToolbarSeparator(b)) return;
  TOOLINFOA tool{sizeof(TOOLINFOA), 0, hwnd, UINT_PTR(b.idCommand), RECT{0, 0, 0, 0}, nullptr, nullptr, 0};
  SendMessageA(bar.tips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

// A copy of the bitmap, so the caller may delete or reuse its own.
HBITMAP CopyToolbarBitmap(HBITMAP source) {
  BITMAP info{};
  // GetObject fails for a handle that is not a bitmap, which the callers see as null.
  if (!source || !GetObject(source, sizeof info, &info)) return nullptr;
  HDC screen = GetDC(nullptr);
  // Made from the screen DC, because a fresh memory DC holds a monochrome bitmap and would give a
  // copy without colours.
  HBITMAP copy = CreateCompatibleBitmap(screen, info.bmWidth, info.bmHeight);
  HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
  HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, copy);
  BitBlt(to, 0, 0, info.bmWidth, info.bmHeight, from, 0, 0, SRCCOPY);
  // A bitmap can be selected into one DC at a time, so both are taken out before they are used
  // elsewhere.
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  ReleaseDC(nullptr, screen);
  return copy;
}

// With a module, nID is a resource ID; without one, it is a bitmap handle. Either way the result
// is a new bitmap that the bar must delete.
HBITMAP ToolbarBitmapFrom(HINSTANCE hInst, UINT_PTR nID) {
  return hInst ? LoadBitmapA(hInst, MAKEINTRESOURCEA(nID)) : CopyToolbarBitmap(reinterpret_cast<HBITMAP>(nID));
}

LRESULT AddToolbarBitmap(ToolbarState &bar, int count, const TBADDBITMAP *source) {
  if (!source || count <= 0) return -1;
  HBITMAP copy = ToolbarBitmapFrom(source->hInst, source->nID);
  if (!copy) return -1;
  // Strips of 5 and then 3 images get first indexes 0 and 5; the second call answers 5 and the
  // total is 8.
  bar.images.push_back(ToolbarImages{copy, bar.imageCount, count, source->hInst, source->nID});
  bar.imageCount += count;
  return bar.imageCount - count;
}

// A strip replaced keeps its first index; the strips after it move when
// the count changes.
BOOL ReplaceToolbarBitmap(ToolbarState &bar, const TBREPLACEBITMAP *request) {
  if (!request || request->nButtons <= 0) return FALSE;
  for (size_t k = 0; k < bar.images.size(); ++k) {
    ToolbarImages &strip = bar.images[k];
    // A strip is recognised by the module and ID it was added with, not by its copied bitmap.
    if (strip.hInst != request->hInstOld || strip.nID != request->nIDOld) continue;
    // The new bitmap is made before the old one is deleted, so a failure leaves the strip as it
    // was.
    HBITMAP copy = ToolbarBitmapFrom(request->hInstNew, request->nIDNew);
    if (!copy) return FALSE;
    DeleteObject(strip.bitmap);
    const int change = request->nButtons - strip.count;
    strip = ToolbarImages{copy, strip.first, request->nButtons, request->hInstNew, request->nIDNew};
    // With strips of 5, 3 and 4 images, replacing the middle one by 5 images moves the third from
    // index 8 to 10 and the total from 12 to 14.
    for (size_t later = k + 1; later < bar.images.size(); ++later) bar.images[later].first += change;
    bar.imageCount += change;
    return TRUE;
  }
  return FALSE;
}

// Draws image `index` with its top-left corner at (x, y); a disabled one is
// embossed: its dark pixels in the highlight colour one pixel down and
// right, then in the shadow colour.
void DrawToolbarImage(HDC dc, const ToolbarState &bar, int index, int x, int y, bool enabled) {
  for (const ToolbarImages &strip : bar.images) {
    // Strips cover adjoining ranges without overlap, so the first match is the one to draw; an
    // index outside them draws nothing.
    if (index < strip.first || index >= strip.first + strip.count) continue;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, strip.bitmap);
    // Images stand side by side in the strip: image 7 of a strip starting at 5, each 16 wide,
    // begins at x 32.
    const int sx = (index - strip.first) * bar.imageSize.cx;
    if (enabled) {
      BitBlt(dc, x, y, bar.imageSize.cx, bar.imageSize.cy, source, sx, 0, SRCCOPY);
    } else {
      // A mask: 1 where the image has the face or highlight colour, 0 on its drawing.
      HBITMAP mask = CreateBitmap(bar.imageSize.cx, bar.imageSize.cy, 1, 1, nullptr);
      HDC maskDc = CreateCompatibleDC(dc);
      HGDIOBJ oldMask = SelectObject(maskDc, mask);
      // Copying colour to monochrome turns pixels equal to the source DC's background colour into
      // 1 and the others into 0, so this colour chooses what counts as empty.
      SetBkColor(source, GetSysColor(COLOR_BTNFACE));
      BitBlt(maskDc, 0, 0, bar.imageSize.cx, bar.imageSize.cy, source, sx, 0, SRCCOPY);
      SetBkColor(source, GetSysColor(COLOR_BTNHIGHLIGHT));
      // SRCPAINT ors the second pass into the first, so face and highlight pixels are both 1 in
      // the end.
      BitBlt(maskDc, 0, 0, bar.imageSize.cx, bar.imageSize.cy, source, sx, 0, SRCPAINT);
      // Copying monochrome to colour paints 1 bits in the background colour and 0 bits in the text
      // colour. White and black keep the mask pure for the raster operation.
      const COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
      const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
      constexpr DWORD kMaskedPattern = 0xB8074A;  // the pattern where the mask is 0, the surface where it is 1
      HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
      BitBlt(dc, x + 1, y + 1, bar.imageSize.cx, bar.imageSize.cy, maskDc, 0, 0, kMaskedPattern);
      // The shadow copy comes second so that it lies over the offset highlight and leaves just its
      // lower right rim visible.
      SelectObject(dc, GetSysColorBrush(COLOR_BTNSHADOW));
      BitBlt(dc, x, y, bar.imageSize.cx, bar.imageSize.cy, maskDc, 0, 0, kMaskedPattern);
      SelectObject(dc, oldBrush);
      SetBkColor(dc, oldBk);
      SetTextColor(dc, oldText);
      // The mask has to leave its DC before it can be deleted.
      SelectObject(maskDc, oldMask);
      DeleteDC(maskDc);
      DeleteObject(mask);
    }
    SelectObject(source, old);
    DeleteDC(source);
    return;
  }
}

void PaintToolbar(HWND hwnd, ToolbarState &bar) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  if (!(GetWindowLongPtrA(hwnd, GWL_STYLE) & CCS_NODIVIDER)) {
    RECT divider{client.left, client.top, client.right, client.top + 2};
    DrawEdge(dc, &divider, EDGE_ETCHED, BF_TOP);
  }
  for (size_t i = 0; i < bar.buttons.size(); ++i) {
    const TBBUTTON &b = bar.buttons[i];
    RECT r = bar.rects[i];
    // The state is read as well as the rectangle, so a hidden button is skipped whatever its
    // rectangle holds.
    if ((b.fsState & TBSTATE_HIDDEN) || IsRectEmpty(&r)) continue;
    if (IsToolbarSeparator(b)) continue;
    // Held down and checked look alike here: both give the sunken edge and the shifted image.
    const bool down = (b.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0;
    const bool enabled = (b.fsState & TBSTATE_ENABLED) != 0;
    if ((b.fsState & TBSTATE_CHECKED) && !(b.fsState & TBSTATE_PRESSED)) {
      // A checked button's face is the dithered highlight, as a scroll track.
      static const WORD kDither[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
      HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kDither);
      HBRUSH dither = CreatePatternBrush(pattern);
      // A monochrome pattern brush takes its two colours from the DC when it paints, so both are
      // set before FillRect and put back after.
      const COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
      const COLORREF oldBk = SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      RECT face = r;
      InflateRect(&face, -2, -2);
      FillRect(dc, &face, dither);
      SetTextColor(dc, oldText);
      SetBkColor(dc, oldBk);
      DeleteObject(dither);
      DeleteObject(pattern);
    }
    DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT);
    const int shift = down ? 1 : 0;
    // Centres the image: 16 in a button 24 wide starts 4 pixels in, and 5 when down, which makes
    // the picture move with the press.
    const int x = r.left + (r.right - r.left - bar.imageSize.cx) / 2 + shift;
    const int y = r.top + (r.bottom - r.top - bar.imageSize.cy) / 2 + shift;
    DrawToolbarImage(dc, bar, b.iBitmap, x, y, enabled);
  }
  EndPaint(hwnd, &ps);
}

// The index must be valid. An unchanged state returns at once, so repeated mouse moves over a held
// button cause no repaint.
void SetToolbarState(HWND hwnd, ToolbarState &bar, int index, BYTE state) {
  if (bar.buttons[size_t(index)].fsState == state) return;
  // The exclusive or leaves the flags that differ; of these, only hidden and wrap can move other
  // buttons.
  const bool relayout = ((bar.buttons[size_t(index)].fsState ^ state) & (TBSTATE_HIDDEN | TBSTATE_WRAP)) != 0;
  bar.buttons[size_t(index)].fsState = state;
  if (relayout) LayOutToolbar(hwnd, bar);
  // After a new layout the whole bar is redrawn, as other buttons may have moved; otherwise this
  // button's rectangle is enough.
  InvalidateRect(hwnd, relayout ? nullptr : &bar.rects[size_t(index)], TRUE);
}

// Checks a check-group button and unchecks the others of its run (the
// check-group buttons around it, up to a separator or another kind).
void CheckInToolbarGroup(HWND hwnd, ToolbarState &bar, int index) {
  // The whole mask is compared because TBSTYLE_CHECKGROUP includes the TBSTYLE_CHECK bit; testing
  // for any bit would take in plain check buttons. The bounds test ends the search at both ends of
  // the bar.
  auto inGroup = [&](int i) {
    return i >= 0 && size_t(i) < bar.buttons.size() &&
           (bar.buttons[size_t(i)].fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP;
  };
  // With check-group buttons at 2, 3 and 4 and index 3, the run is 2 to 4: button 3 becomes
  // checked, 2 and 4 unchecked.
  int first = index, last = index;
  while (inGroup(first - 1)) --first;
  while (inGroup(last + 1)) ++last;
  for (int i = first; i <= last; ++i) {
    const BYTE state = bar.buttons[size_t(i)].fsState;
    SetToolbarState(hwnd, bar, i, i == index ? state | TBSTATE_CHECKED : state & ~TBSTATE_CHECKED);
  }
}

// Separators are reported like buttons, so a caller that wants something to press must rule them
// out, as the button-down case does.
int ToolbarHit(const ToolbarState &bar, POINT at) {
  for (size_t i = 0; i < bar.buttons.size(); ++i)
    if (!(bar.buttons[i].fsState & TBSTATE_HIDDEN) && PtInRect(&bar.rects[i], at)) return int(i);
  return -1;
}

HWND ToolbarNotifyWindow(HWND hwnd, const ToolbarState &bar) { return bar.notify ? bar.notify : GetParent(hwnd); }

// Mouse messages go to the bar, not to the tooltip window, so the tooltip learns of them through
// this relay.
void RelayToToolbarTips(HWND hwnd, const ToolbarState &bar, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!bar.tips) return;
  MSG msg{hwnd, message, wParam, lParam, 0, {0, 0}};
  SendMessageA(bar.tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

void ReleaseToolbarButton(HWND hwnd, ToolbarState &bar, POINT at) {
  const int index = bar.pressed;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to this window at once; that
  // handler would otherwise treat the release as a cancelled press.
  bar.pressed = -1;
  if (GetCapture() == hwnd) ReleaseCapture();
  // A button-up without a press that began on the bar ends here.
  if (index < 0 || size_t(index) >= bar.buttons.size()) return;
  TBBUTTON &b = bar.buttons[size_t(index)];
  const bool inside = PtInRect(&bar.rects[size_t(index)], at) != 0;
  SetToolbarState(hwnd, bar, index, b.fsState & ~TBSTATE_PRESSED);
  // Letting go outside the button cancels the click, and one disabled while held sends nothing
  // either.
  if (!inside || !(b.fsState & TBSTATE_ENABLED)) return;
  // Tested before the plain check style, whose bit a group button also has. A group button stays
  // checked when clicked again, while a plain one toggles.
  if ((b.fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP)
    CheckInToolbarGroup(hwnd, bar, index);
  else if (b.fsStyle & TBSTYLE_CHECK)
    SetToolbarState(hwnd, bar, index, b.fsState ^ TBSTATE_CHECKED);
  // Sent last, so the receiver already sees the new check state. The bar's record is not touched
  // afterwards in this click, as the receiver may change the buttons or destroy the window.
  SendMessageA(ToolbarNotifyWindow(hwnd, bar), WM_COMMAND, MAKEWPARAM(b.idCommand, BN_CLICKED),
               reinterpret_cast<LPARAM>(hwnd));
}

LRESULT InsertToolbarButtons(HWND hwnd, ToolbarState &bar, size_t at, const TBBUTTON *buttons, size_t count) {
  if (!buttons) return FALSE;
  // A position past the end appends.
  at = std::min(at, bar.buttons.size());
  bar.buttons.insert(bar.buttons.begin() + long(at), buttons, buttons + count);
  // The tools must exist before the layout below sends their rectangles.
  for (size_t i = 0; i < count; ++i) AddToolbarTip(bar, hwnd, buttons[i]);
  LayOutToolbar(hwnd, bar);
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT CALLBACK ToolbarProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ToolbarState *bar = ToolbarStateOf(hwnd);
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(new ToolbarState));
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    if (bar) {
      // The strips hold the bar's own bitmaps, which nothing else would delete.
      for (const ToolbarImages &strip : bar->images) DeleteObject(strip.bitmap);
      delete bar;
    }
    SetWindowLongPtrA(hwnd, 0, 0);
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  if (!bar) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
      if (GetWindowLongPtrA(hwnd, GWL_STYLE) & TBSTYLE_TOOLTIPS) {
        // Tips of a bar show also while its window is inactive (a floating bar
        // beside the active frame).
        bar->tips = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, hwnd, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
        bar->ownsTips = bar->tips != nullptr;
      }
      return 0;
    case WM_DESTROY:
      // The tooltip may already be gone, so the handle is tested first. Clearing it stops later
      // relays and layouts from sending to it.
      if (bar->ownsTips && IsWindow(bar->tips)) DestroyWindow(bar->tips);
      bar->tips = nullptr;
      return 0;
    case WM_SIZE:
      // A new width can change where a wrapable bar breaks its rows.
      LayOutToolbar(hwnd, *bar);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_PAINT: PaintToolbar(hwnd, *bar); return 0;
    case WM_ERASEBKGND: return TRUE;
    case WM_LBUTTONDOWN:
    // The class asks for double clicks, so the second of two quick presses arrives under this
    // message; handled as a plain press, it is not lost.
    case WM_LBUTTONDBLCLK: {
      RelayToToolbarTips(hwnd, *bar, message, wParam, lParam);
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int index = ToolbarHit(*bar, at);
      if (index < 0 || IsToolbarSeparator(bar->buttons[size_t(index)]) ||
          !(bar->buttons[size_t(index)].fsState & TBSTATE_ENABLED))
        return DefWindowProcA(hwnd, message, wParam, lParam);
      bar->pressed = index;
      // Capture brings the moves and the button-up here even when the mouse has left the bar.
      SetCapture(hwnd);
      SetToolbarState(hwnd, *bar, index, bar->buttons[size_t(index)].fsState | TBSTATE_PRESSED);
      return 0;
    }
    case WM_MOUSEMOVE: {
      RelayToToolbarTips(hwnd, *bar, message, wParam, lParam);
      if (bar->pressed < 0) return 0;
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const BYTE state = bar->buttons[size_t(bar->pressed)].fsState;
      // While held, the button rises when the mouse leaves it and sinks when it returns; the
      // pressed index stays, so the press is not over yet.
      const bool inside = PtInRect(&bar->rects[size_t(bar->pressed)], at) != 0;
      SetToolbarState(hwnd, *bar, bar->pressed, inside ? state | TBSTATE_PRESSED : state & ~TBSTATE_PRESSED);
      return 0;
    }
    case WM_LBUTTONUP:
      RelayToToolbarTips(hwnd, *bar, message, wParam, lParam);
      ReleaseToolbarButton(hwnd, *bar, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the capture, so the press is dropped and the button raised without a
      // WM_COMMAND.
      if (bar->pressed >= 0 && reinterpret_cast<HWND>(lParam) != hwnd) {
        const int index = bar->pressed;
        bar->pressed = -1;
        SetToolbarState(hwnd, *bar, index, bar->buttons[size_t(index)].fsState & ~TBSTATE_PRESSED);
      }
      return 0;
    case WM_NOTIFY: {
      // The tip asks the tool's window (this bar) for texts; the notify window knows them.
      auto *header = reinterpret_cast<NMHDR *>(lParam);
      if (header && header->hwndFrom == bar->tips)
        return SendMessageA(ToolbarNotifyWindow(hwnd, *bar), WM_NOTIFY, wParam, lParam);
      return 0;
    }
    case TB_BUTTONSTRUCTSIZE: return 0;
    case TB_ADDBUTTONSA:
      return InsertToolbarButtons(hwnd, *bar, bar->buttons.size(), reinterpret_cast<LPCTBBUTTON>(lParam), wParam);
    case TB_INSERTBUTTONA:
      return InsertToolbarButtons(hwnd, *bar, wParam, reinterpret_cast<LPCTBBUTTON>(lParam), 1);
    case TB_DELETEBUTTON: {
      if (wParam >= bar->buttons.size()) return FALSE;
      RemoveToolbarTip(*bar, hwnd, bar->buttons[wParam]);
      bar->buttons.erase(bar->buttons.begin() + long(wParam));
      // Deleting shifts the indexes behind it, so a remembered press could point at another
      // button.
      bar->pressed = -1;
      LayOutToolbar(hwnd, *bar);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TB_BUTTONCOUNT: return LRESULT(bar->buttons.size());
    case TB_GETBUTTON: {
      auto *out = reinterpret_cast<TBBUTTON *>(lParam);
      if (wParam >= bar->buttons.size() || !out) return FALSE;
      *out = bar->buttons[wParam];
      return TRUE;
    }
    case TB_COMMANDTOINDEX: return ToolbarIndexOf(*bar, wParam);
    case TB_GETITEMRECT: {
      auto *out = reinterpret_cast<RECT *>(lParam);
      // A hidden button answers FALSE, not an empty rectangle.
      if (wParam >= bar->buttons.size() || !out || (bar->buttons[wParam].fsState & TBSTATE_HIDDEN)) return FALSE;
      *out = bar->rects[wParam];
      return TRUE;
    }
    case TB_HITTEST: {
      auto *at = reinterpret_cast<const POINT *>(lParam);
      return at ? ToolbarHit(*bar, *at) : -1;
    }
    case TB_SETBUTTONSIZE:
      // At least one pixel each way, so that buttons and rows still advance when a size of 0 is
      // asked for.
      bar->buttonSize = SIZE{std::max<int>(1, LOWORD(lParam)), std::max<int>(1, HIWORD(lParam))};
      LayOutToolbar(hwnd, *bar);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TB_GETBUTTONSIZE: return MAKELONG(bar->buttonSize.cx, bar->buttonSize.cy);
    case TB_SETBITMAPSIZE:
      // Strips already added are cut in the new size from now on.
      bar->imageSize = SIZE{std::max<int>(1, LOWORD(lParam)), std::max<int>(1, HIWORD(lParam))};
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TB_ADDBITMAP: {
      const LRESULT first = AddToolbarBitmap(*bar, int(wParam), reinterpret_cast<const TBADDBITMAP *>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return first;
    }
    case TB_REPLACEBITMAP: {
      const BOOL done = ReplaceToolbarBitmap(*bar, reinterpret_cast<const TBREPLACEBITMAP *>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return done;
    }
    case TB_AUTOSIZE: {
      // The bar takes its parent's width and the height of its rows.
      HWND parent = GetParent(hwnd);
      const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
      if (!parent || (style & CCS_NORESIZE)) return 0;
      RECT area;
      GetClientRect(parent, &area);
      const int top = (style & CCS_NODIVIDER) ? 0 : kToolbarTopMargin;
      // Two rows of buttons 22 high without a divider give 0 + 44 + 2 = 46. The bar moves to the
      // parent's top left corner unless CCS_NOPARENTALIGN is set.
      SetWindowPos(hwnd, nullptr, 0, 0, area.right, top + bar->rows * bar->buttonSize.cy + 2,
                   SWP_NOZORDER | SWP_NOACTIVATE | ((style & CCS_NOPARENTALIGN) ? SWP_NOMOVE : 0));
      return 0;
    }
    case TB_GETROWS: return bar->rows;
    case TB_GETTOOLTIPS: return reinterpret_cast<LRESULT>(bar->tips);
    case TB_SETTOOLTIPS:
      if (bar->ownsTips && IsWindow(bar->tips) && bar->tips != reinterpret_cast<HWND>(wParam)) DestroyWindow(bar->tips);
      bar->tips = reinterpret_cast<HWND>(wParam);
      bar->ownsTips = false;
      // The new tooltip knows none of the buttons yet: tools are added first, then the layout
      // supplies their rectangles.
      for (const TBBUTTON &b : bar->buttons) AddToolbarTip(*bar, hwnd, b);
      LayOutToolbar(hwnd, *bar);
      return 0;
    case TB_SETPARENT: {
      // Taken before the change, so the answer is the parent when no notify window had been set.
      HWND old = ToolbarNotifyWindow(hwnd, *bar);
      bar->notify = reinterpret_cast<HWND>(wParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_SETCMDID: {
      if (wParam >= bar->buttons.size()) return FALSE;
      // The tool is known by its ID, so it is removed under the old one and added under the new.
      // The added tool has an empty rectangle until the layout that follows.
      RemoveToolbarTip(*bar, hwnd, bar->buttons[wParam]);
      bar->buttons[wParam].idCommand = int(lParam);
      AddToolbarTip(*bar, hwnd, bar->buttons[wParam]);
      LayOutToolbar(hwnd, *bar);
      return TRUE;
    }
    case TB_SETSTATE:
    case TB_GETSTATE:
    case TB_ENABLEBUTTON:
    case TB_CHECKBUTTON:
    case TB_PRESSBUTTON:
    case TB_HIDEBUTTON:
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN: {
      // These messages name the button by command ID, unlike TB_GETBUTTON or TB_DELETEBUTTON,
      // which take an index. An unknown ID answers -1.
      const int index = ToolbarIndexOf(*bar, wParam);
      if (index < 0) return -1;
      const BYTE state = bar->buttons[size_t(index)].fsState;
      auto change = [&](BYTE flag, bool on) {
        SetToolbarState(hwnd, *bar, index, on ? state | flag : state & ~flag);
        return TRUE;
      };
      switch (message) {
        // Replaces the whole state byte, so flags left out are cleared; the messages below change
        // one flag and keep the rest.
        case TB_SETSTATE: SetToolbarState(hwnd, *bar, index, BYTE(LOWORD(lParam))); return TRUE;
        case TB_GETSTATE: return state;
        case TB_ENABLEBUTTON: return change(TBSTATE_ENABLED, LOWORD(lParam) != 0);
        case TB_CHECKBUTTON: return change(TBSTATE_CHECKED, LOWORD(lParam) != 0);
        case TB_PRESSBUTTON: return change(TBSTATE_PRESSED, LOWORD(lParam) != 0);
        case TB_HIDEBUTTON: return change(TBSTATE_HIDDEN, LOWORD(lParam) != 0);
        case TB_ISBUTTONENABLED: return (state & TBSTATE_ENABLED) != 0;
        case TB_ISBUTTONCHECKED: return (state & TBSTATE_CHECKED) != 0;
        case TB_ISBUTTONPRESSED: return (state & TBSTATE_PRESSED) != 0;
        default: return (state & TBSTATE_HIDDEN) != 0;
      }
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterToolbarClass() {
  WNDCLASSA cls{};
  // Redraw on resize is left out of the style because WM_SIZE invalidates the whole bar itself.
  cls.style = CS_GLOBALCLASS | CS_DBLCLKS;
  cls.lpfnWndProc = ToolbarProcedure;
  cls.cbWndExtra = sizeof(LONG_PTR);
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = TOOLBARCLASSNAME;
  RegisterClassA(&cls);
}
