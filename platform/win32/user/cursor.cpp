// The cursor table and the pointer state.
#include "platform/win32/user/cursor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/kernel/slot_table.h"
#include "platform/win32/user/display_backend.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/resource_group.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/window_thread.h"

namespace {

// Keeps the cursors in a handle table and the pointer's state in one PointerState, both made on
// first use. LoadCursorA and CreateCursor put records in the table, and SetCursor checks a handle
// against it before making it current and telling the display back end, if one is attached.
// SetCursorPos only injects a mouse move; the stored position is written by MovePointer and
// ClipCursor, both through Confine. The Win32 calls begin with RequireWindowThread, while
// GetCursorShape and MovePointer do not.
struct Cursor {
  CursorShape shape;
  // Set for standard and resource cursors, whose handles are cached and given out repeatedly.
  // DestroyCursor leaves such records alone.
  bool shared = false;
};

// Cursor handles are slots of their own table: bit 0 set, so they never
// equal a window handle.
using CursorTable = SlotTable<Cursor, 1, 14>;

CursorTable &Cursors() {
  static CursorTable table;
  return table;
}

// Adds the tag bit that ValueOf strips again. The pair only round-trips for table values with bit
// 0 clear: 4 becomes handle 5 and comes back as 4.
HCURSOR CursorHandleOf(uintptr_t value) { return reinterpret_cast<HCURSOR>(value | 1); }
uintptr_t ValueOf(HCURSOR cursor) { return reinterpret_cast<uintptr_t>(cursor) & ~uintptr_t{1}; }

struct StandardCursor {
  WORD id;
  POINT hotSpot;
};
// A row's index is also its place in PointerState::standard, which takes its length from this
// table.
constexpr StandardCursor kStandard[] = {
    {32512, {0, 0}},   {32513, {16, 16}}, {32514, {16, 16}}, {32515, {16, 16}}, {32516, {16, 0}},
    {32640, {16, 16}}, {32641, {16, 16}}, {32642, {16, 16}}, {32643, {16, 16}}, {32644, {16, 16}},
    {32645, {16, 16}}, {32646, {16, 16}}, {32648, {16, 16}}, {32649, {5, 0}},   {32650, {0, 0}},
    {32651, {0, 0}},
};

struct PointerState {
  HCURSOR current = nullptr;
  int showCount = 0;
  // The middle of a 1024 by 768 screen, written as a constant and not worked out from the system
  // metrics.
  POINT position{512, 384};
  // Empty means the whole screen, which ClipArea then measures anew at each call.
  std::optional<RECT> clip;
  std::array<HCURSOR, std::size(kStandard)> standard{};
};

PointerState &Pointer() {
  static PointerState state;
  return state;
}

RECT Screen() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

RECT ClipArea() { return Pointer().clip.value_or(Screen()); }

// Right and bottom are exclusive, hence the -1. std::clamp needs a lower bound no greater than the
// upper one, which ClipCursor ensures by refusing empty rectangles.
POINT Confine(POINT p) {
  RECT area = ClipArea();
  return POINT{std::clamp(p.x, area.left, area.right - 1), std::clamp(p.y, area.top, area.bottom - 1)};
}

// A cursor image resource: the hot spot (two words), then a one-bit DIB of
// twice the cursor's height, bottom row first: the XOR image, then the AND
// mask. Rows become the 16-bit padded, top-first planes CreateCursor takes.
std::shared_ptr<Cursor> CursorFromImage(const BYTE *bytes, DWORD size) {
  // Fields are little-endian and put together byte by byte, so the resource data needs no
  // alignment.
  auto word = [bytes](size_t at) { return WORD(bytes[at] | bytes[at + 1] << 8); };
  auto dword = [&word](size_t at) { return DWORD(word(at) | DWORD(word(at + 2)) << 16); };
  // Four hot-spot bytes, a 40-byte header and two 4-byte colours: with fewer than 52 bytes the
  // fixed fields below could be read past the end.
  if (size < 4 + 40 + 8) return nullptr;
  const size_t header = 4;
  int width = int(dword(header + 4));
  int doubled = int(dword(header + 8));
  DWORD headerSize = dword(header);
  // Accepts one bit per pixel, uncompressed, with a positive and even doubled height. The limits
  // on width, height and header size also keep the offset arithmetic below small.
  if (word(header + 14) != 1 || dword(header + 16) != 0 || width <= 0 || width > 256 || doubled <= 0 ||
      doubled % 2 || doubled > 512 || headerSize < 40 || headerSize > 124)
    return nullptr;
  int height = doubled / 2;
  // DIB rows are padded to 32 bits, while the planes kept here are padded to 16. A width of 48
  // gives a stride of 8 but a rowBytes of 6, so the last two bytes of each stored row are dropped.
  size_t stride = size_t((width + 31) / 32 * 4);
  size_t xorAt = header + headerSize + 8;  // two colour-table entries
  size_t andAt = xorAt + stride * size_t(height);
  // The AND mask comes last, so its end bounds all the reads. At 32 by 32 with a 40-byte header,
  // the XOR image starts at 52, the mask at 180, and 308 bytes are needed.
  if (andAt + stride * size_t(height) > size) return nullptr;
  size_t rowBytes = size_t((width + 15) / 16 * 2);
  auto cursor = std::make_shared<Cursor>();
  cursor->shape.hotSpot = POINT{word(0), word(2)};
  cursor->shape.size = SIZE{width, height};
  for (int row = 0; row < height; ++row) {
    // Turns the image over: with 32 rows and a stride of 4, row 0 is read from offset 124, the
    // last stored row.
    size_t from = size_t(height - 1 - row) * stride;
    cursor->shape.xorPlane.insert(cursor->shape.xorPlane.end(), bytes + xorAt + from, bytes + xorAt + from + rowBytes);
    cursor->shape.andPlane.insert(cursor->shape.andPlane.end(), bytes + andAt + from, bytes + andAt + from + rowBytes);
  }
  return cursor;
}

// Loaded cursors are shared per image resource, as the standard ones are.
HCURSOR LoadResourceCursor(HINSTANCE module, LPCSTR name) {
  GroupImage image;
  if (!FindGroupImage(module, name, true, GetSystemMetrics(SM_CXCURSOR), image)) return nullptr;
  // Keyed by the image resource that was chosen, not by the name asked for, so names that lead to
  // the same image share a handle.
  static std::map<HRSRC, HCURSOR> loaded;
  // Makes a null entry on first sight. A failed load leaves it null, so the next call tries again.
  HCURSOR &handle = loaded[image.resource];
  if (handle && Cursors().IsLive(ValueOf(handle))) return handle;
  std::shared_ptr<Cursor> cursor = CursorFromImage(image.bytes, image.size);
  if (!cursor) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  cursor->shared = true;
  uintptr_t value = Cursors().Insert(cursor);
  handle = value ? CursorHandleOf(value) : nullptr;
  return handle;
}

}  // namespace

// ---- LoadCursorA ----
HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
  RequireWindowThread("LoadCursorA");
  if (hInstance) return LoadResourceCursor(hInstance, lpCursorName);
  for (size_t i = 0; i < std::size(kStandard); ++i) {
    // A string name, or an id outside the table, matches no row and falls through to the error
    // below.
    if (!IS_INTRESOURCE(lpCursorName) || reinterpret_cast<ULONG_PTR>(lpCursorName) != kStandard[i].id) continue;
    HCURSOR &handle = Pointer().standard[i];
    if (!handle) {
      auto cursor = std::make_shared<Cursor>();
      int size = GetSystemMetrics(SM_CXCURSOR);
      // Only hot spot and size are recorded; the empty planes mark a standard cursor. SM_CXCURSOR
      // serves for both sides.
      cursor->shape = CursorShape{kStandard[i].hotSpot, SIZE{size, size}, {}, {}};
      cursor->shared = true;
      uintptr_t value = Cursors().Insert(cursor);
      // Nothing has been cached yet, so a later call can try again.
      if (!value) return nullptr;
      handle = CursorHandleOf(value);
    }
    return handle;
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

// ---- CreateCursor ----
HCURSOR CreateCursor(HINSTANCE, int xHotSpot, int yHotSpot, int nWidth, int nHeight, const void *pvANDPlane,
                     const void *pvXORPlane) {
  RequireWindowThread("CreateCursor");
  if (nWidth <= 0 || nHeight <= 0 || nWidth > 256 || nHeight > 256 || !pvANDPlane || !pvXORPlane) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Rows round up to 16 bits: 16 by 2 takes 4 bytes, 17 by 2 takes 8. Both of the caller's planes
  // must hold at least this many, as their length cannot be checked.
  size_t bytes = static_cast<size_t>((nWidth + 15) / 16 * 2) * static_cast<size_t>(nHeight);
  auto cursor = std::make_shared<Cursor>();
  cursor->shape.hotSpot = POINT{xHotSpot, yHotSpot};
  cursor->shape.size = SIZE{nWidth, nHeight};
  const BYTE *andPlane = static_cast<const BYTE *>(pvANDPlane);
  const BYTE *xorPlane = static_cast<const BYTE *>(pvXORPlane);
  // The planes are copied, so the caller may free its buffers after the call.
  cursor->shape.andPlane.assign(andPlane, andPlane + bytes);
  cursor->shape.xorPlane.assign(xorPlane, xorPlane + bytes);
  uintptr_t value = Cursors().Insert(cursor);
  return value ? CursorHandleOf(value) : nullptr;
}

// ---- DestroyCursor ----
BOOL DestroyCursor(HCURSOR hCursor) {
  RequireWindowThread("DestroyCursor");
  std::shared_ptr<Cursor> cursor = Cursors().Find(ValueOf(hCursor));
  // ValueOf drops bit 0, so an untagged value could still find a record; the tag needs its own
  // test.
  if (!cursor || (reinterpret_cast<uintptr_t>(hCursor) & 1) == 0) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  if (cursor->shared) return TRUE;
  Cursors().Remove(ValueOf(hCursor), [](const Cursor &) { return true; });
  // Keeps GetCursor from giving out a handle that is no longer live.
  if (Pointer().current == hCursor) Pointer().current = nullptr;
  return TRUE;
}

// ---- SetCursor ----
HCURSOR SetCursor(HCURSOR hCursor) {
  RequireWindowThread("SetCursor");
  // The null shape pointer makes this a pure liveness test. A refused handle leaves the current
  // cursor as it was.
  if (hCursor && !GetCursorShape(hCursor, nullptr)) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return nullptr;
  }
  if (DisplayBackEnd *display = AttachedDisplayBackEnd()) display->ShowCursor(hCursor);
  return std::exchange(Pointer().current, hCursor);
}

// ---- GetCursor ----
HCURSOR GetCursor() {
  RequireWindowThread("GetCursor");
  return Pointer().current;
}

// ---- ShowCursor ----
int ShowCursor(BOOL bShow) {
  RequireWindowThread("ShowCursor");
  // Calls nest: after two hides it takes two shows to get back to 0.
  return Pointer().showCount += bShow ? 1 : -1;
}

// ---- SetCursorPos ----
BOOL SetCursorPos(int X, int Y) {
  RequireWindowThread("SetCursorPos");
  // The position read by GetCursorPos does not change on this line; it follows when the injected
  // move is handled.
  InjectMouseMove(POINT{X, Y});
  return TRUE;
}

// ---- GetCursorPos ----
BOOL GetCursorPos(LPPOINT lpPoint) {
  RequireWindowThread("GetCursorPos");
  if (!lpPoint) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  *lpPoint = Pointer().position;
  return TRUE;
}

// ---- ClipCursor ----
BOOL ClipCursor(const RECT *lpRect) {
  RequireWindowThread("ClipCursor");
  if (!lpRect) {
    Pointer().clip.reset();
    return TRUE;
  }
  RECT screen = Screen();
  RECT clip{std::max(lpRect->left, screen.left), std::max(lpRect->top, screen.top),
            std::min(lpRect->right, screen.right), std::min(lpRect->bottom, screen.bottom)};
  // Catches inverted rectangles and ones wholly off the screen: left 2000 and right 2100 on a
  // 1024-wide screen become 2000 and 1024. The old clip then stays in force.
  if (clip.right <= clip.left || clip.bottom <= clip.top) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Stored before the next line, because Confine reads the clip from here.
  Pointer().clip = clip;
  Pointer().position = Confine(Pointer().position);
  return TRUE;
}

// ---- GetClipCursor ----
BOOL GetClipCursor(LPRECT lpRect) {
  RequireWindowThread("GetClipCursor");
  if (!lpRect) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  *lpRect = ClipArea();
  return TRUE;
}

// `shape` may be null when only liveness matters; otherwise it receives a copy that outlives the
// cursor.
bool GetCursorShape(HCURSOR cursor, CursorShape *shape) {
  if ((reinterpret_cast<uintptr_t>(cursor) & 1) == 0) return false;
  std::shared_ptr<Cursor> record = Cursors().Find(ValueOf(cursor));
  if (!record) return false;
  if (shape) *shape = record->shape;
  return true;
}

POINT MovePointer(POINT to) { return Pointer().position = Confine(to); }
