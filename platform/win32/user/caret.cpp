// The caret's state and its drawing over pictures of windows.
#include "platform/win32/user/caret.h"

#include <memory>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/wait.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/visible_region.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

// Holds the single caret and works out when it is lit and which pixels it inverts. The window
// calls change the shared record, and those that create, show or move the caret also restart its
// blink. CaretLitIn and NextCaretBlink derive the phase from the clock and the stored start time,
// so no timer runs here. DrawCaretOn paints over a picture without looking at focus or phase,
// which is left to its caller.
struct Caret {
  HWND owner = nullptr;
  HBITMAP bitmap = nullptr;
  SIZE size{0, 0};
  POINT position{0, 0};
  int hidden = 1;
  ULONGLONG blinkStart = 0;  // when the current on phase began
};

// A marker and not a real bitmap, so it must be kept away from GetObject and SelectObject.
const HBITMAP kGreyCaret = reinterpret_cast<HBITMAP>(1);
constexpr UINT kDefaultBlinkTime = 530;

Caret &TheCaret() {
  static Caret caret;
  return caret;
}

// Kept outside the Caret record, so it survives the creation and destruction of carets.
UINT blinkTime = kDefaultBlinkTime;

// A null window stands for whichever window owns the caret, but there must be an owner.
bool OwnedBy(HWND hwnd) { return TheCaret().owner && (!hwnd || TheCaret().owner == hwnd); }

void RestartBlink() { TheCaret().blinkStart = CurrentClock().Milliseconds(); }

// A caret a person could see: shown, and owned by the window that takes the
// keys.
bool MayLight() {
  const Caret &caret = TheCaret();
  return caret.owner && caret.hidden == 0 && GetFocus() == caret.owner;
}

}  // namespace

// ---- CreateCaret ----
BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight) {
  RequireWindowThread("CreateCaret");
  if (!WindowOrError(hWnd)) return FALSE;
  // Built aside, so a bad window or bitmap leaves the earlier caret as it was.
  Caret caret;
  caret.owner = hWnd;
  caret.bitmap = hBitmap;
  caret.size = SIZE{nWidth ? nWidth : GetSystemMetrics(SM_CXBORDER), nHeight ? nHeight : GetSystemMetrics(SM_CYBORDER)};
  if (hBitmap && hBitmap != kGreyCaret) {
    BITMAP info;
    if (!GetObject(hBitmap, sizeof info, &info)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    caret.size = SIZE{info.bmWidth, info.bmHeight};
  }
  TheCaret() = caret;
  // Must follow the assignment, which has just overwritten blinkStart with 0.
  RestartBlink();
  return TRUE;
}

// ---- DestroyCaret ----
BOOL DestroyCaret() {
  RequireWindowThread("DestroyCaret");
  if (!TheCaret().owner) return FALSE;
  TheCaret() = Caret{};
  return TRUE;
}

// ---- HideCaret ----
BOOL HideCaret(HWND hWnd) {
  RequireWindowThread("HideCaret");
  if (!OwnedBy(hWnd)) return FALSE;
  ++TheCaret().hidden;
  return TRUE;
}

// ---- ShowCaret ----
BOOL ShowCaret(HWND hWnd) {
  RequireWindowThread("ShowCaret");
  if (!OwnedBy(hWnd) || TheCaret().hidden == 0) return FALSE;
  // Hides nest: a new caret has count 1, one HideCaret makes it 2, and only the second ShowCaret
  // brings it into sight. The first still returns TRUE.
  if (--TheCaret().hidden == 0) RestartBlink();
  return TRUE;
}

// ---- SetCaretPos ----
BOOL SetCaretPos(int X, int Y) {
  RequireWindowThread("SetCaretPos");
  if (!TheCaret().owner) return FALSE;
  TheCaret().position = POINT{X, Y};
  RestartBlink();
  return TRUE;
}

// ---- GetCaretPos ----
BOOL GetCaretPos(LPPOINT lpPoint) {
  RequireWindowThread("GetCaretPos");
  if (!lpPoint) return FALSE;
  *lpPoint = TheCaret().owner ? TheCaret().position : POINT{0, 0};
  return TRUE;
}

// ---- SetCaretBlinkTime ----
BOOL SetCaretBlinkTime(UINT uMSeconds) {
  RequireWindowThread("SetCaretBlinkTime");
  blinkTime = uMSeconds;
  return TRUE;
}

// ---- GetCaretBlinkTime ----
UINT GetCaretBlinkTime() {
  RequireWindowThread("GetCaretBlinkTime");
  return blinkTime;
}

bool CaretLitIn(HWND topLevel) {
  if (!MayLight() || (TheCaret().owner != topLevel && !IsDescendant(topLevel, TheCaret().owner))) return false;
  // INFINITE keeps it lit; so does 0, which would blink faster than any
  // display shows.
  if (blinkTime == INFINITE || blinkTime == 0) return true;
  const ULONGLONG since = CurrentClock().Milliseconds() - TheCaret().blinkStart;
  // Even periods are lit. At 530 ms, 529 gives period 0 (lit), 530 gives 1 (dark) and 1060 gives 2
  // (lit).
  return (since / blinkTime) % 2 == 0;
}

std::optional<ULONGLONG> NextCaretBlink() {
  if (!MayLight() || blinkTime == INFINITE || blinkTime == 0) return std::nullopt;
  const ULONGLONG since = CurrentClock().Milliseconds() - TheCaret().blinkStart;
  // The end of the current period: 600 ms after the start, with a rate of 530, gives start + 1060.
  return TheCaret().blinkStart + (since / blinkTime + 1) * blinkTime;
}

void DrawCaretOn(Surface &picture, HWND hwnd, POINT corner) {
  const Caret &caret = TheCaret();
  if (!caret.owner || caret.hidden > 0 || (caret.owner != hwnd && !IsDescendant(hwnd, caret.owner))) return;
  POINT client = SurfaceOrigin(caret.owner, true);
  RECT box{client.x + caret.position.x, client.y + caret.position.y, 0, 0};
  box.right = box.left + caret.size.cx;
  box.bottom = box.top + caret.size.cy;
  Region area(box);
  // Clipped to what is visible of the owner, so the caret does not paint over whatever covers it.
  area.Intersect(VisibleRegion(caret.owner, true));
  HDC memory = nullptr;
  HGDIOBJ previous = nullptr;
  if (caret.bitmap && caret.bitmap != kGreyCaret) {
    memory = CreateCompatibleDC(nullptr);
    previous = SelectObject(memory, caret.bitmap);
  }
  for (const RECT &r : area.Rects())
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        // The box is in surface coordinates; subtracting the corner gives the pixel within the
        // picture, which may cover only part of the surface.
        int px = x - corner.x, py = y - corner.y;
        if (px < 0 || py < 0 || px >= picture.width() || py >= picture.height()) continue;
        uint32_t mask = kWhitePixel;
        // A checkerboard: where x + y is odd the mask is 0, and XOR with 0 leaves the pixel alone.
        if (caret.bitmap == kGreyCaret) mask = ((x + y) & 1) ? 0 : kWhitePixel;
        else if (memory) mask = PixelOfColor(GetPixel(memory, x - box.left, y - box.top));
        picture.Set(px, py, picture.Get(px, py) ^ mask);
      }
  if (memory) {
    // The bitmap belongs to the caller, so it is taken out of the DC before the DC is deleted.
    SelectObject(memory, previous);
    DeleteDC(memory);
  }
}

void ForgetCaretOwner(HWND hwnd) {
  // Destroying a window that is not the owner leaves the caret alone.
  if (TheCaret().owner == hwnd) TheCaret() = Caret{};
}
